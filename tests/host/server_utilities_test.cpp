/*
 * Exercises the service helpers against a live host session, comparing their answers with rows
 * read back through plain queries. One session is opened for the whole run and bound as the
 * database the helpers look up, so the tests share its server-side state, chiefly the current
 * company and the rows of clausula_in. A test that changes the binding or the company puts it back
 * before it ends, since later tests count on company 1. Tests with a "_data" partner run once per
 * row of that table.
 */
#include "db/db_error.h"
#include "db/query.h"
#include "services/server_utilities.h"
#include "host_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva::services;
using korva::db::DbError;
using korva::db::Query;

class ServerUtilitiesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::HostSession> m_session;

    // The condition is pasted into the WHERE as it stands, so callers pass complete SQL literals.
    // The count runs on the bound session and so sees the rows the helpers inserted there.
    int clausulaRows(const QString& condition)
    {
        return Query(QStringLiteral("SELECT count(*) FROM korva.clausula_in WHERE ") + condition).scalar().toInt();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<korva::test::HostSession>();
        // Binding comes before the first Query, which names no connection and depends on the bound
        // one.
        m_session->bindAsDataBase();
        Query("SELECT korva.pkg_korva__set_empresa(1)").exec();
    }
    void cleanupTestCase() { m_session.reset(); }

    void session_values()
    {
        QCOMPARE(Get_Usuario(), QString("operador"));
        QCOMPARE(Get_EmpresaAtual(), 1);
        const QDateTime server = Get_DataHoraServidor();
        QVERIFY(server.isValid());
        // The absolute difference accepts a server clock ahead or behind: 59 seconds pass, 60
        // fail. Both machines need roughly synchronised clocks.
        QVERIFY(qAbs(server.secsTo(QDateTime::currentDateTime())) < 60);
    }

    void nomeEmpresa_data()
    {
        QTest::addColumn<double>("codigo");
        QTest::addColumn<QString>("nome");
        // The codes are written as 0.0 and 1.0 because QTest checks that each value has exactly
        // the type its column was declared with.
        QTest::newRow("zero is every company") << 0.0 << "<Todas>";
        QTest::newRow("negative is every company") << -5.0 << "<Todas>";
        QTest::newRow("upper case") << 1.0 << QString::fromUtf8("FRIGORÍFICO DEMONSTRAÇÃO LTDA");
        // An unknown company gives empty text, not an exception. A null and an empty QString
        // compare equal, so either would pass.
        QTest::newRow("unknown") << 999.0 << "";
    }
    void nomeEmpresa()
    {
        QFETCH(double, codigo);
        QTEST(Get_NomeEmpresa(codigo), "nome");
    }

    void nomeEmpresa_for_all_companies_needs_no_server()
    {
        // Code 1 must fail while the database is unbound, which proves that the answer for -5 came
        // without a query.
        korva::db::unbindDatabase(korva::db::kDataBase);
        QCOMPARE(Get_NomeEmpresa(-5), QString("<Todas>"));
        QVERIFY_THROWS_EXCEPTION(DbError, Get_NomeEmpresa(1));
        m_session->bindAsDataBase();
    }

    void logotipo_of_current_company()
    {
        const auto logo = Get_Logotipo();
        QVERIFY(logo.has_value());
        QVERIFY(!logo->isNull());
        // The logo follows the company set in the server session, not an argument, so switching to
        // 2 changes the result of the same call.
        Query("SELECT korva.pkg_korva__set_empresa(2)").exec();
        QVERIFY(!Get_Logotipo().has_value()); // company 2 has no logo
        Query("SELECT korva.pkg_korva__set_empresa(1)").exec();
    }

    void valor()
    {
        const QString table = "KORVA_FIS.EMPRESA";
        // The arguments are table, wanted column, key column, extra filter and key value: here
        // RAZAO_SOCIAL of the row whose CODIGO_EMPRESA is 2.
        QCOMPARE(Get_Valor(table, "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 2).toString(),
                 QString::fromUtf8("Frigorífico Demonstração Filial Sul"));
        QVERIFY(Get_Valor(table, "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", 77).isNull());
        // The filter narrows the key instead of replacing it: no row has code 1 and code 2 at
        // once, so the result is null.
        QVERIFY(Get_Valor(table, "RAZAO_SOCIAL", "CODIGO_EMPRESA", "codigo_empresa = 1", 2).isNull());
        // The key always travels bound: text that would change the statement is just a value.
        QVERIFY_THROWS_EXCEPTION(DbError, Get_Valor(table, "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", "1 OR 1=1"));
        // Against a text column the quoted value is a legal comparison that matches no row, hence
        // null where the numeric key above raises an error.
        QVERIFY(Get_Valor(table, "RAZAO_SOCIAL", "NOME_FANTASIA", "", "x' OR 'a'='a").isNull());
    }

    void valor_with_two_matching_rows_gives_the_first_delivered()
    {
        // With "1" as key column and 1 as key the condition becomes 1 = 1, which holds for each
        // company row.
        const QVariant value = Get_Valor("KORVA_FIS.EMPRESA", "CODIGO_EMPRESA", "1", "", 1);
        // SQL promises no order without ORDER BY, so the expected code is read with the same
        // condition instead of being written down.
        const QVariant first = Query("SELECT CODIGO_EMPRESA FROM KORVA_FIS.EMPRESA WHERE 1 = 1").scalar();
        QCOMPARE(value.toInt(), first.toInt());
    }

    void valor_raises_server_errors_unchanged()
    {
        QVERIFY_THROWS_EXCEPTION(DbError, Get_Valor("KORVA_FIS.EMPRESA", "NAO_EXISTE", "CODIGO_EMPRESA", "", 1));
    }

    void configKorva()
    {
        QCOMPARE(Get_ConfigKorva("nome_instalacao").toString(), QString::fromUtf8("Frigorífico Demonstração"));
        QVERIFY_THROWS_EXCEPTION(DbError, Get_ConfigKorva("coluna_que_nao_existe"));
    }

    void sequencia_trims_the_name()
    {
        // The padded and the plain name must reach the same sequence: if the first call gives n,
        // the second gives n + 1. This holds only while nobody else draws from it in between.
        const double first = Get_Sequencia("  korva_pec.sq_pesagem_desossa ");
        QCOMPARE(Get_Sequencia("korva_pec.sq_pesagem_desossa"), first + 1);
    }

    void sequencia_error_names_the_sequence()
    {
        // Caught by hand because the message matters too: it must carry the name already trimmed.
        try {
            Get_Sequencia("  korva_pec.sq_nao_existe  ");
            QFAIL("an unknown sequence gave a value");
        } catch (const DbError& error) {
            QCOMPARE(error.message(), QString::fromUtf8("Sequence korva_pec.sq_nao_existe não existe!"));
        }
    }

    void clausulaIn_column_by_type_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("condition");
        QTest::newRow("double") << QVariant(12.5) << "numero = 12.5";
        QTest::newRow("int") << QVariant(42) << "numero = 42";
        QTest::newRow("short") << QVariant::fromValue<short>(7) << "numero = 7";
        // 200 lies above the signed byte range, so a value stored as signed would come back as -56
        // and miss the condition.
        QTest::newRow("byte") << QVariant::fromValue<uchar>(200) << "numero = 200";
        // A date without a time is stored as midnight of that day.
        QTest::newRow("date") << QVariant(QDate(2026, 3, 4)) << "data = '2026-03-04 00:00:00'";
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2026, 12, 31), QTime(23, 5, 9)))
                                       << "data = '2026-12-31 23:05:09'";
        QTest::newRow("text") << QVariant(QString("CX-01")) << "caracter = 'CX-01'";
    }
    void clausulaIn_column_by_type()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, condition);
        // Rows outlive the test that wrote them, so key 7 is emptied before each data row.
        ExcluiClausulaIn(7);
        InsereClausulaIn(7, value);
        // The first count shows the value landed in the column for its type, the second that a
        // single row was written.
        QCOMPARE(clausulaRows("chave = 7 AND " + condition), 1);
        QCOMPARE(clausulaRows("chave = 7"), 1);
    }

    void clausulaIn_refuses_other_types_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("boolean") << QVariant(true);
        QTest::newRow("null") << QVariant();
        // Refusal goes by the exact type, not the magnitude: 5 is refused as a 64-bit integer
        // although an int is accepted.
        QTest::newRow("64-bit integer") << QVariant(qlonglong(5));
        QTest::newRow("unsigned 32-bit") << QVariant(uint(5));
        QTest::newRow("signed byte") << QVariant::fromValue<signed char>(5);
    }
    void clausulaIn_refuses_other_types()
    {
        QFETCH(QVariant, value);
        ExcluiClausulaIn(7);
        try {
            InsereClausulaIn(7, value);
            QFAIL("the value was accepted");
        } catch (const DbError& error) {
            QCOMPARE(error.message(), QString::fromUtf8("Tipo de dado inválido!"));
        }
        QCOMPARE(clausulaRows("chave = 7"), 0);
    }

    void clausulaIn_delete_takes_only_its_key_and_rows_stay_in_the_session()
    {
        ExcluiClausulaIn(1);
        ExcluiClausulaIn(2);
        // A key may hold several rows; deleting key 1 must remove both of these and leave the one
        // under key 2.
        InsereClausulaIn(1, 10);
        InsereClausulaIn(1, 11);
        InsereClausulaIn(2, 20);
        ExcluiClausulaIn(1);
        QCOMPARE(clausulaRows("chave = 1"), 0);
        QCOMPARE(clausulaRows("chave = 2"), 1);

        QSqlDatabase other = m_session->database().connectOperator("other_session");
        QCOMPARE(Query(other, "SELECT count(*) FROM korva.clausula_in").scalar().toInt(), 0);
        // Qt wants no QSqlDatabase handle left on a connection when it is removed, so the local
        // copy is emptied first.
        other = QSqlDatabase();
        korva::db::closeConnection("other_session");
    }

    void parameters_in_order_and_consumed()
    {
        // The last argument is the position: USER NAME is left first with 2, LANGUAGE second with
        // 1, and the result lists LANGUAGE first.
        m_session->leaveParameter("USER NAME", "operador", 2);
        m_session->leaveParameter("LANGUAGE", "3", 1);
        Query("INSERT INTO korva.korva_session (name, n_value, c_value) VALUES ('OTHER', 0, 'x')").exec();

        QCOMPARE(SincronizaParametrosConexao(), QString("LANGUAGE=3\nUSER NAME=operador\n"));
        QCOMPARE(Query("SELECT count(*) FROM korva.korva_session WHERE name LIKE '*BDE*%'").scalar().toInt(), 0);
        QCOMPARE(Query("SELECT count(*) FROM korva.korva_session WHERE name = 'OTHER'").scalar().toInt(), 1);
        // The first call removed the parameters it returned, so a second one finds nothing.
        QCOMPARE(SincronizaParametrosConexao(), QString());
    }

    void layout_use_on_a_named_database()
    {
        QSqlDatabase admin = m_session->database().connectAdmin("layout_admin");
        Query(admin, "INSERT INTO korva_ven.layout_exp (id_layout_exp, descricao) VALUES (990001, 'teste')").exec();
        korva::db::bindDatabase("Gerador", m_session->connection());
        // Bound as "Gerador" but asked for as "gerador": the lookup of database names ignores
        // case.
        AtualizaDataUtilizacaoLayout("gerador", 990001);
        korva::db::unbindDatabase("Gerador");
        // Read through the admin connection, which sees the date only once the other session has
        // committed it.
        QVERIFY(!Query(admin, "SELECT data_utilizacao FROM korva_ven.layout_exp WHERE id_layout_exp = 990001")
                     .scalar()
                     .isNull());
        admin = QSqlDatabase();
        korva::db::closeConnection("layout_admin");
    }

    void nomeEstacao_data()
    {
        QTest::addColumn<QByteArray>("clientName");
        QTest::addColumn<bool>("usesComputerName");
        QTest::newRow("console session") << QByteArray("Console") << true;
        QTest::newRow("empty") << QByteArray("") << true;
        QTest::newRow("blank") << QByteArray("   ") << true;
        QTest::newRow("font name left by a bad client") << QByteArray("MS Sans Serif") << true;
        // The limit is four characters, counted after trimming: "pc1" falls back to the computer
        // name, " bal1 " does not.
        QTest::newRow("three characters") << QByteArray("pc1") << true;
        QTest::newRow("question mark") << QByteArray("bal?nca") << true;
        QTest::newRow("y with diaeresis") << QString::fromUtf8("balançaÿ").toLocal8Bit() << true;
        QTest::newRow("real client") << QByteArray("desossa01") << false;
        QTest::newRow("four characters after trim") << QByteArray(" bal1 ") << false;
    }
    void nomeEstacao()
    {
        QFETCH(QByteArray, clientName);
        QFETCH(bool, usesComputerName);
        qputenv("ClientName", clientName);
        // The fallback is the host name up to its first dot, cut to 15 characters:
        // "balanca-desossa-02.local" gives "BALANCA-DESOSSA". An accepted client name keeps its
        // blanks, so " bal1 " is expected as " BAL1 ".
        const QString expected = usesComputerName ? QSysInfo::machineHostName().section('.', 0, 0).left(15).toUpper()
                                                  : QString::fromLocal8Bit(clientName).toUpper();
        QCOMPARE(Get_NomeEstacao(), expected);
        qunsetenv("ClientName");
    }

    // Callers can append a file name directly to the folder.
    void pastaTemp_ends_with_separator() { QVERIFY(Get_PastaTemp().endsWith('/')); }
};

KORVA_TEST(ServerUtilitiesTest)
#include "server_utilities_test.moc"
