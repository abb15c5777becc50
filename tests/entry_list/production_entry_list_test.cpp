/*
 * Runs the production entry list, its screen and the weighing report against a test database, from
 * the search for a day's orders to the text of the printed PDF. The tests work on one shared
 * database that is filled once at the start, so a change made by one test is still there for those
 * that run later. Most open a list, search a date and pick an order by its id before they look at
 * the current row or ask for a refusal. Refusals come back as messages, and an empty message means
 * that the action is allowed.
 */
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "entry_list/weighing_report.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QDateEdit>
#include <QProcess>
#include <QToolButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace korva;
using entry_list::ProductionEntryList;
using korva::test::ScriptedOperator;

namespace {

// Names no connection, so it is for statements meant to run over the bound Data_Base; statements
// for the administrator pass their connection to db::Query themselves.
void exec(const QString& sql) { db::Query(sql).exec(); }

// One field of the rows as texts, in row order, so that a single comparison checks both the values
// and the sorting. A field that a row lacks gives an empty text.
QStringList column(const QList<entry_list::Row>& rows, const char* name)
{
    QStringList values;
    for (const auto& row : rows)
        values << row.value(QString::fromLatin1(name)).toString();
    return values;
}

// Turns a line's id into its position, which is what selectLinha takes. An id that is not in the
// list gives -1.
int lineIndex(const ProductionEntryList& list, int id)
{
    for (int i = 0; i < list.linhas().size(); ++i)
        if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == id)
            return i;
    return -1;
}

} // namespace

class ProductionEntryListTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::TestDatabase>();
        // The binding comes first because the statement below it names no connection of its own.
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("list-main")));
        exec(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)"));
        // Weighings of today's orders: 10.5 and 12.0 on order 2 (KG) and on order 3 (UN).
        // Written as the administrator: the module's role records weighings only through the recording routine.
        const QSqlDatabase admin = m_database->connectAdmin(QStringLiteral("list-admin"));
        db::Query(admin, QStringLiteral("INSERT INTO korva_pec.pesagem_desossa (id_pesagem_desossa, id_ordem_producao, "
                                        "numero, peso, sequencial_produto, id_especie_gado, nome_terminal) VALUES "
                                        "(9001, 2, 1, 10.5, 3, 1, 'DESOSSA01'), (9002, 2, 2, 12.0, 3, 1, 'DESOSSA01'), "
                                        "(9003, 3, 1, 10.5, 4, 1, 'DESOSSA01'), (9004, 3, 2, 12.0, 4, 1, 'DESOSSA01')"))
            .exec();
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        // Connections are closed by the names they were opened with. The administrator's is
        // already closed if a_user_without_a_place_cannot_search has run; if only other tests were
        // selected, it is closed here.
        db::closeConnection(QStringLiteral("list-main"));
        db::closeConnection(QStringLiteral("list-admin"));
        m_database.reset();
    }

    void registered_amount_by_unit_and_order_of_rows()
    {
        ProductionEntryList list;
        list.open();
        QCOMPARE(list.line().value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt(), 1);
        QCOMPARE(list.nomeTerminal(), QStringLiteral("DESOSSA01"));
        list.search(QDate::currentDate(), {});
        // Tables by priority, then table id, then product code.
        QCOMPARE(column(list.rows(), "ID_TABELA_PCP"), (QStringList{"1", "1", "1", "2", "2", "9"}));
        // Order 2 is measured in KG, so its registered amount is the sum of the weights: 10.5 +
        // 12.0 = 22.5.
        QVERIFY(list.setCurrentOrder(2));
        QCOMPARE(list.currentRow().value(QStringLiteral("PESADAS")).toDouble(), 22.5);
        // 22.5 has an exact binary form, so this is a true half: it goes up to 23, where rounding
        // to the even number would give 22.
        QCOMPARE(ProductionEntryList::formatQuantity(22.5), QStringLiteral("23"));
        // Order 3 has the same two weights but is measured in UN, so the pieces are counted: 2,
        // not 22.5.
        QVERIFY(list.setCurrentOrder(3));
        QCOMPARE(list.currentRow().value(QStringLiteral("PESADAS")).toDouble(), 2.0);
        QCOMPARE(list.currentRow().value(QStringLiteral("SITUACAO_TABELA_PCP")).toString(), QStringLiteral("Iniciada"));
        QCOMPARE(list.aliasTerminal(), QStringLiteral("Balança Desossa 01"));
        // Thousands are parted by commas, not by the dots of Brazilian usage.
        QCOMPARE(ProductionEntryList::formatQuantity(1234567), QStringLiteral("1,234,567"));
    }

    void situation_filter_of_industrial_lines_data()
    {
        QTest::addColumn<bool>("programada");
        QTest::addColumn<bool>("ativa");
        QTest::addColumn<bool>("desativada");
        QTest::addColumn<int>("rows");
        // The one order expected is an active one, which the loop at the end of the test confirms
        // for each row found.
        QTest::newRow("Ativa and Desativada") << false << true << true << 1;
        QTest::newRow("Programada only") << true << false << false << 0;
        // With no situation checked the search finds nothing; it does not fall back to showing
        // every order.
        QTest::newRow("none checked") << false << false << false << 0;
    }
    void situation_filter_of_industrial_lines()
    {
        QFETCH(bool, programada);
        QFETCH(bool, ativa);
        QFETCH(bool, desativada);
        QFETCH(int, rows);
        ProductionEntryList list;
        list.open();
        // Picked by id, because the position of a line depends on what the list has loaded.
        list.selectLinha(lineIndex(list, 3));
        QVERIFY(list.possuiEtapas());
        list.selectProcesso(-1); // all processes
        list.search(QDate::currentDate(), {true, programada, ativa, desativada});
        QCOMPARE(list.rows().size(), rows);
        for (const auto& row : list.rows())
            QCOMPARE(row.value(QStringLiteral("SITUACAO_OP")).toString(), QStringLiteral("Ativa"));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("message");
        QTest::newRow("tomorrow") << 1 << QString::fromUtf8("Data ordem não pode ser maior que a atual !");
        // The empty message is the accepted case: today is the last date that can be searched.
        QTest::newRow("today") << 0 << QString();
    }
    void refusals()
    {
        QFETCH(int, days);
        QFETCH(QString, message);
        ProductionEntryList list;
        list.open();
        QCOMPARE(list.searchRefusal(QDate::currentDate().addDays(days)), message);
    }

    void a_user_without_a_place_cannot_search()
    {
        // Plant parameters are the administrator's: the module's role only reads them.
        QSqlDatabase admin = m_database->connectAdmin(QStringLiteral("list-admin"));
        // Holds admin by reference, so it can be called only while that handle is still connected.
        const auto setByPlace = [&](int value) {
            db::Query(admin, QStringLiteral("UPDATE korva_pcp.parametros SET producao_por_local = :v WHERE codigo_empresa = 1"))
                .bind(QStringLiteral(":v"), value)
                .exec();
        };
        // The parameter has to be on when the list is opened. The refusal below still comes after
        // it is switched off again, so the list goes by what it read on opening.
        setByPlace(1);
        ProductionEntryList list;
        list.open();
        // Restored before the first check, because a failing QCOMPARE leaves the function at once
        // and the later tests would then run with the parameter on.
        setByPlace(0);
        // The handle is emptied before its connection is closed; Qt warns when a connection is
        // removed while a handle still refers to it.
        admin = QSqlDatabase();
        db::closeConnection(QStringLiteral("list-admin"));
        QCOMPARE(list.localProducao(), -1);
        QCOMPARE(list.searchRefusal(QDate::currentDate()),
                 QString::fromUtf8("Nenhum \"Local de Produção\" cadastrado para o usuário operador.\n"
                                   " Informe o Local de Produção nos Parâmetros para continuar !"));
    }

    void station_refuses_a_table_not_started()
    {
        ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate().addDays(-1), {});
        QVERIFY(list.setCurrentOrder(6)); // yesterday's table, entry finished
        QCOMPARE(list.stationRefusal(),
                 QString::fromUtf8("Operação não permitida! Esta Ordem de Produção não foi iniciada pelo Controle da Produção. "));
        // A new search on the same list replaces yesterday's rows, so the refusal follows the
        // order now selected and not the earlier one.
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        QCOMPARE(list.stationRefusal(), QString());
    }

    void closing_an_order_logs_once()
    {
        ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(4));
        // The close stays in the shared database. No other test here selects order 4, so the tests
        // do not depend on whether this one ran before them.
        QCOMPARE(list.encerraOrdem(QStringLiteral("operador")), ProductionEntryList::CloseResult::Closed);
        QCOMPARE(list.encerraOrdem(QStringLiteral("operador")), ProductionEntryList::CloseResult::AlreadyClosed);
        // An aggregate without grouping returns one row even when no log entry matches, so it is
        // the count, not next(), that proves the entry was written. A count of 1 after two calls
        // shows that the second call logged nothing.
        db::Query log(QStringLiteral("SELECT count(*), max(descricao), max(id_pesagem_desossa) FROM korva_pec.pesagem_desossa_log "
                                     "WHERE id_ordem_producao = 4"));
        QVERIFY(log.next());
        QCOMPARE(log.value(0).toInt(), 1);
        // The two blanks at the end belong to the expected text.
        QCOMPARE(log.value(1).toString(), QStringLiteral("ENCERRAMENTO MANUAL - SITUACAO ANTERIOR:  "));
        QCOMPARE(log.value(2).toInt(), 0);
        QCOMPARE(db::Query(QStringLiteral("SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 4")).scalar().toString(),
                 QStringLiteral("A"));
    }

    void screen_refuses_tomorrow_and_closes_with_release()
    {
        ScriptedOperator scripted;
        entry_list::TF_PesagemDesossa screen;
        // Answers the request for a release in place of the operator, so the screen has nobody to
        // wait for.
        screen.askRelease = [] { return true; };
        screen.show();
        QVERIFY(screen.b_detalhe->isEnabled());
        // isVisible() is true only for a widget whose window is shown, so these checks need the
        // show() above. B_EncerrarOP and B_Encerra are two different buttons, and just the second
        // is offered here.
        QVERIFY(!screen.B_EncerrarOP->isVisible());
        QVERIFY(screen.B_Encerra->isVisible());
        screen.AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(1));
        QVERIFY(!screen.B_LocalizaClick());
        QCOMPARE(scripted.texts().last(), QString::fromUtf8("Data ordem não pode ser maior que a atual !"));
        QCOMPARE(screen.list().data(), QDate::currentDate()); // the refused date does not replace the list
    }

    void weighing_report_as_pdf_data()
    {
        QTest::addColumn<bool>("analitico");
        QTest::addColumn<QStringList>("texts");
        // The analytic layout prints the single weights and the synthetic one their sum: 82.400 +
        // 79.950 = 162.350.
        QTest::newRow("analytic") << true << QStringList{"Analítico", "82.400 - 79.950 -", "Total Geral", "Página 1 de 1", "Tara Média"};
        QTest::newRow("synthetic") << false << QStringList{"Sintético", "Total Produto:", "162.350 Kg", "Página 1 de 1"};
    }
    void weighing_report_as_pdf()
    {
        QFETCH(bool, analitico);
        QFETCH(QStringList, texts);
        entry_list::WeighingReport report;
        const auto layout = analitico ? entry_list::WeighingReport::Layout::Analitico : entry_list::WeighingReport::Layout::Sintetico;
        QVERIFY(report.open(layout, {1, 7, QDate::currentDate().addDays(-2), false}));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("relatorio.pdf"));
        // writePdf returns the number of pages, so this check holds even where pdftotext is absent
        // and the rest is skipped.
        QCOMPARE(report.document(QImage(), QDateTime::currentDateTime()).writePdf(file), 1);
        QProcess pdftotext;
        // The -layout option keeps the columns of a printed line side by side, and the final dash
        // sends the text to standard output.
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // waitForFinished also returns false when the program could not be started, so a machine
        // without it skips the row instead of failing.
        if (!pdftotext.waitForFinished(10000) || pdftotext.exitCode() != 0)
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        for (const QString& expected : texts)
            QVERIFY2(text.contains(expected), qPrintable(expected + u'\n' + text));
        // Nothing weighed: nothing to print.
        QVERIFY(!report.open(layout, {1, 8, QDate::currentDate().addDays(1), false}));
    }

    void long_reports_number_their_pages()
    {
        platform::ReportDocument report(QStringLiteral("t"));
        // The footer is given the page and the total number of pages, so its text can be completed
        // only once the total is known.
        report.setPageFooter([](int page, int pages) {
            return platform::ReportBand(8).text(QRectF(0, 0, 100, 6), QStringLiteral("Página %1 de %2").arg(page).arg(pages));
        });
        // 120 lines of text, each 6 units high, take 720 units, enough to fill several pages.
        for (int i = 0; i < 120; ++i)
            report.addBand(platform::ReportBand(6).text(QRectF(0, 0, 100, 6), QStringLiteral("linha %1").arg(i)));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("longo.pdf"));
        const int pages = report.writePdf(file);
        QVERIFY(pages >= 3);
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
        if (!pdftotext.waitForFinished(10000) || pdftotext.exitCode() != 0)
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        // arg() replaces both %1 markers, so with 3 pages the text sought is "Página 3 de 3", the
        // footer of the last page.
        QVERIFY(text.contains(QStringLiteral("Página %1 de %1").arg(pages)));
        // The lines are numbered from 0, so 119 is the last of the 120 and shows that the end of
        // the report was printed.
        QVERIFY(text.contains(QStringLiteral("linha 119")));
    }
};

KORVA_TEST(ProductionEntryListTest)
#include "production_entry_list_test.moc"
