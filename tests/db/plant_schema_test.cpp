/*
 * Calls the plant's stored functions and inserts rows that make the server act, then checks
 * returned values, changed rows and refusal messages. Two sessions work on one database copy: the
 * admin one prepares and changes data, the operator one asks what depends on the logged-in user.
 * Cases that write hold a Transaction on the admin session and read back through that same
 * session, while pure reads go without one. Table-driven cases take their rows from the function
 * of the same name ending in _data.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "db/query.h"
#include "db/transaction.h"
#include "test_database.h"
#include "test_registry.h"

#include <QtTest>

using korva::db::DbError;
using korva::db::Query;
using korva::db::Transaction;

// The plant's stored code and the demo data set, on a copy of the migrated and seeded database.
// Every case works inside a transaction that is rolled back, so the cases stay independent.
class PlantSchemaTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::TestDatabase> m_database;
    QSqlDatabase m_admin;
    // A separate session logged in as the demo operator. It cannot see uncommitted changes made
    // through m_admin, so its cases rely on the loaded data alone.
    QSqlDatabase m_operator;

    // Runs as admin, so questions whose answer depends on the operator's login must build their
    // Query on m_operator instead.
    QVariant scalar(const QString& sql) { return Query(m_admin, sql).scalar(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<korva::test::TestDatabase>();
        m_admin = m_database->connectAdmin("plant_admin");
        m_operator = m_database->connectOperator("plant_operator");
    }
    void cleanupTestCase()
    {
        // Both handles are emptied before the names are closed, because a remaining copy would
        // keep its connection in use for Qt.
        m_admin = QSqlDatabase();
        m_operator = QSqlDatabase();
        korva::db::closeConnection("plant_admin");
        korva::db::closeConnection("plant_operator");
        m_database.reset();
    }

    // What the entry list shows the demo operator first: today's started orders of a 'D' line.
    void demo_operator_sees_todays_started_orders_on_a_deboning_line()
    {
        // Must run on the operator session: the line assignment is matched against session_user,
        // and the company check takes no user argument. A line without an assignment, or a table
        // not scheduled for today, drops out.
        Query query(m_operator,
                    "SELECT count(*) FROM korva_pcp.linha_producao l"
                    "  JOIN korva_pcp.usuario_linha_producao u ON u.id_linha_producao = l.id_linha_producao"
                    "  JOIN korva_pcp.tabela_pcp t ON t.id_linha_producao = l.id_linha_producao"
                    "  JOIN korva_pcp.ordem_producao o ON o.id_tabela_pcp = t.id_tabela_pcp"
                    " WHERE l.tipo_processo = 'D' AND l.ativa = 1 AND u.usuario = session_user"
                    "   AND korva.permissao_empresa(l.codigo_empresa) = 1 AND t.data_programacao = current_date"
                    "   AND korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(t.id_tabela_pcp) = 'Iniciada'"
                    "   AND korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(t.id_tabela_pcp) IN ('A', 'E')");
        // One matching order is enough, so additional demo orders do not break the case.
        QVERIFY(query.scalar().toInt() > 0);
        // The workstation's default scale item, through the unprefixed names the loader uses.
        Query scale(m_operator,
                    "SELECT pbi.comunicacao || ' ' || pbi.ip || ':' || pbi.ip_porta || ' ' || coalesce(b.rotina, 'G')"
                    "  FROM korva_pcp.parametro_balanca p"
                    "  LEFT JOIN parametro_balanca_item pbi ON pbi.id_parametro_balanca = p.id_parametro_balanca"
                    "  LEFT JOIN balanca b ON b.id_balanca = pbi.id_balanca"
                    " WHERE p.estacao = :estacao AND p.codigo_empresa = 1 AND coalesce(pbi.padrao, 1) = 1");
        // An item without a default flag counts as default, and routine G is also the result when
        // no scale or no routine is found. A missing item would make the joined text null and fail
        // the comparison.
        scale.bind(":estacao", "DESOSSA01");
        QCOMPARE(scale.scalar().toString(), QString("I 127.0.0.1:9101 G"));
    }

    void company_permission_is_per_user()
    {
        // Only the company is passed, so the user comes from the session. The demo operator may
        // work in company 1 but not in 2.
        QCOMPARE(Query(m_operator, "SELECT korva.permissao_empresa(1)").scalar().toInt(), 1);
        QCOMPARE(Query(m_operator, "SELECT korva.permissao_empresa(2)").scalar().toInt(), 0);
    }

    void box_number_follows_company_format_data()
    {
        QTest::addColumn<QString>("formato");
        QTest::addColumn<int>("imprimeEmpresa");
        QTest::addColumn<QString>("expected");
        // The next sequence value is 12345. Without a format it is padded to eight digits, and the
        // row below appends factory code 001 to that.
        QTest::newRow("no format") << QString() << 0 << "00012345";
        QTest::newRow("no format, factory code") << QString() << 1 << "00012345001";
        // Ten zeros as the format pad the same number to ten digits.
        QTest::newRow("own format") << "0000000000" << 0 << "0000012345";
    }
    void box_number_follows_company_format()
    {
        QFETCH(QString, formato);
        QFETCH(int, imprimeEmpresa);
        Transaction transaction(m_admin);
        // An empty format is bound as SQL null, which is how the rows without a format are meant
        // to reach the server. The update relies on company 1 already having a parameter row.
        Query(m_admin, "UPDATE korva_pcp.parametro_numero_etiqueta SET formato_numero_caixa = :f, imprime_empresa = :i"
                       " WHERE codigo_empresa = 1")
            .bind(":f", formato.isEmpty() ? QVariant() : QVariant(formato))
            .bind(":i", imprimeEmpresa)
            .exec();
        // The next value drawn after setval to 12344 is 12345. PostgreSQL does not roll setval
        // back, so later cases cannot count on a particular box number.
        Query(m_admin, "SELECT setval('korva_pcp.sq_numero_caixa', 12344)").exec();
        QTEST(scalar("SELECT korva_pcp.pkg_lote_entrada__gera_numero_caixa(1)").toString(), "expected");
    }

    void packaging_tare_data()
    {
        QTest::addColumn<int>("produto");
        QTest::addColumn<int>("pecas");
        QTest::addColumn<int>("caixas");
        QTest::addColumn<double>("tara");
        // Ten pieces weigh 0.180 more than one, which fits 0.020 per piece on top of 0.500 for the
        // box.
        QTest::newRow("one piece, one box") << 3 << 1 << 1 << 0.520;
        QTest::newRow("ten pieces") << 3 << 10 << 1 << 0.700;
        // A product without packaging must give exactly zero, since the tolerant comparison of
        // doubles leaves no margin around 0.0.
        QTest::newRow("no packaging registered") << 1 << 1 << 1 << 0.0;
    }
    void packaging_tare()
    {
        QFETCH(int, produto);
        QFETCH(int, pecas);
        QFETCH(int, caixas);
        QFETCH(double, tara);
        // The second argument, the product weight, is 0, so the gross weight that comes back is
        // the tare alone.
        Query query(m_admin, "SELECT korva_ven.peso_bruto_produto(:p, 0, :pc, :cx)");
        query.bind(":p", produto).bind(":pc", pecas).bind(":cx", caixas);
        QCOMPARE(query.scalar().toDouble(), tara);
    }

    void finishing_a_table_ends_its_activity()
    {
        Transaction transaction(m_admin);
        // Action E closes the activity of table 1. Its state then reads D, which is outside the A
        // and E that the operator's entry list accepts.
        Query(m_admin, "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(1, :motivo, 'E')")
            .bind(":motivo", "Produção Finalizada")
            .exec();
        QCOMPARE(scalar("SELECT korva_pcp.pkg_historico_horas_tabela_pcp__situacao_historico(1)").toString(), QString("D"));
        // A period without an end date is still running, so none may be left for the table.
        QCOMPARE(scalar("SELECT count(*) FROM korva_pcp.historico_horas_tabela_pcp"
                        " WHERE id_tabela_pcp = 1 AND data_fim IS NULL").toInt(), 0);
        // Table 5 was not touched and must still read as planned.
        QCOMPARE(scalar("SELECT korva_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(5)").toString(),
                 QString("Programada"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        // Each message is only a fragment that the server's error must contain. Where an id is
        // unknown, the fragment includes it, so the error has to name what was not found.
        QTest::newRow("unknown action") << "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(1, 'x', 'Z')"
                                        << "Ação inválida";
        QTest::newRow("unknown pallet") << "SELECT korva_pcp.pkg_pallet__desmontar_pallet(999, 1)" << "Pallet 999";
        QTest::newRow("unknown scale item")
            << "SELECT korva_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(999, 'COM4')" << "Balança 999";
        // The direction X is refused here; the stock movement case further down passes S and is
        // accepted.
        QTest::newRow("stock movement without direction")
            << "SELECT korva_pcp.pkg_lote_entrada__incluir_conta_corrente(localtimestamp, 'DES', 1, 1, 1, 200, '1',"
               " 0, 0, 0, 1, 1, 1, 1, 10, 0, 0, 'X', NULL)"
            << "Operação de estoque inválida";
        // The column list leaves out codigo_almoxarifado, and the insert itself has to be refused
        // for that.
        QTest::newRow("receipt item without warehouse")
            << "INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto,"
               " sequencial_produto, peso) VALUES (900, 1, 4, 10)"
            << "sem almoxarifado";
    }
    void refusals()
    {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        Transaction transaction(m_admin);
        try {
            Query(m_admin, sql).exec();
            // Reached only when no DbError was thrown, that is, when the server took the
            // statement.
            QFAIL("the server accepted it");
        } catch (const DbError& error) {
            // After an error PostgreSQL rejects further statements until the rollback, so only the
            // message is examined. It is also passed as the failure text, to show what the server
            // really said.
            QVERIFY2(QString(error.what()).contains(message), error.what());
        }
    }

    void receipt_item_gets_its_box_in_the_same_transaction()
    {
        Transaction transaction(m_admin);
        // Gross 10.6 less net 10 leaves 0.6, the tare expected on the box.
        Query(m_admin, "INSERT INTO korva_ven.item_recepcao_produto (id_item_recepcao_produto, id_recepcao_produto,"
                       " sequencial_produto, peso, peso_bruto, codigo_almoxarifado) VALUES (901, 1, 4, 10, 10.6, 10)")
            .exec();
        // The box is read before any commit and on the same connection, so the insert itself must
        // have created it.
        Query box(m_admin, "SELECT numero_caixa || ' ' || peso || ' ' || tara_total FROM korva_pcp.lote_entrada"
                           " WHERE id_item_recepcao_produto = 901");
        const QString row = box.scalar().toString();
        // The number depends on where the sequence stands, so only its eight digits are checked,
        // while weight and tare must match to three decimals. The anchors also reject a number
        // with a factory code appended.
        QVERIFY2(QRegularExpression("^\\d{8} 10\\.000 0\\.600$").match(row).hasMatch(), qPrintable(row));
    }

    void stock_movement_and_pallet_dismantling()
    {
        Transaction transaction(m_admin);
        // The company is set first because the movement below fetches it with get_empresa in the
        // same session.
        Query(m_admin, "SELECT korva.pkg_korva__set_empresa(1)").exec();
        Query(m_admin, "SELECT korva_pcp.pkg_lote_entrada__incluir_conta_corrente(localtimestamp, 'DES', 4, 12.3, 3,"
                       " 200, '00000004', 0, 0, 0, korva.pkg_korva__get_empresa(), 1, 10, 1, 10, 0, 0, 'S', NULL)")
            .exec();
        // Finds the movement by its box alone, so box 4 must have no earlier one in the demo data.
        // Direction S and 12.3 come back as S12.300.
        QCOMPARE(scalar("SELECT operacao || quantidade || '/' || quantidade2 FROM korva_ven.conta_corrente_produto"
                        " WHERE id_lote_entrada = 4").toString(), QString("S12.300/10.000"));
        Query(m_admin, "SELECT korva_pcp.pkg_pallet__desmontar_pallet(1, 1)").exec();
        // Dismantling detaches the boxes but keeps the pallet row, which gets a dismantling date
        // instead of being deleted.
        QCOMPARE(scalar("SELECT count(*) FROM korva_pcp.lote_entrada WHERE id_pallet = 1").toInt(), 0);
        QVERIFY(!scalar("SELECT data_desmontagem FROM korva_pcp.pallet WHERE id_pallet = 1").isNull());
    }

    void disqualified_lot_names_the_orders_markets()
    {
        // Before any disqualification the answer is empty, which shows that the UE below comes
        // from the inserted row.
        QCOMPARE(scalar("SELECT korva_pec.desclassifica_destino_abate(1, 12)").toString(), QString());
        Transaction transaction(m_admin);
        // There is no column list, so the two values depend on the column order of the table.
        Query(m_admin, "INSERT INTO korva_pec.lote_abate_desclassificacao VALUES (1, 2)").exec();
        QCOMPARE(scalar("SELECT korva_pec.desclassifica_destino_abate(1, 12)").toString(), QString("UE"));
        // The same lot with another order stays empty, so the result depends on the order as well
        // as on the lot.
        QCOMPARE(scalar("SELECT korva_pec.desclassifica_destino_abate(1, 1)").toString(), QString());
    }

    void chamber_hours_between_closing_and_opening()
    {
        // From 18:00 to 20:59 the next day is 26 hours 59 minutes. The expected 26 shows that
        // minutes are cut off rather than rounded, and that hours run on past 24.
        QCOMPARE(scalar("SELECT korva.horas(korva.diferenca_data_hora(timestamp '2026-01-01 18:00',"
                        " timestamp '2026-01-02 20:59'))").toInt(), 26);
    }
};

KORVA_TEST(PlantSchemaTest)
#include "plant_schema_test.moc"
