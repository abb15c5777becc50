/*
 * Drives the entry list through its real widgets, with key presses and mouse clicks going in and
 * shown columns, captions, messages and database rows checked afterwards. One test database is
 * built before the first test and shared by all of them, so what a test writes stays for those
 * declared after it. A test that needs the screen creates the scripted operator first and the
 * window second, so messages raised while the list opens are recorded too. The window helper
 * replaces the screen's dialog hooks before showing it, then offers the gestures and readings that
 * the tests share.
 */
#include "control/tf_controle_parada_producao.h"
#include "db/databases.h"
#include "db/query.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using korva::test::ScriptedOperator;
using platform::Answer;

namespace {

using Screen = TF_PesagemDesossa;

// Decodes the literal as UTF-8, so accented texts such as "Concluída" compare equal to what the
// screen and the server give.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// The list as the operator opens it: shown, active, with the stop screen kept off the screen.
struct OpenList {
    // The showModal hook set in the constructor keeps the address of this object, so the object
    // has to stay where it was built.
    Screen screen;
    // Raised by the showModal hook each time the stop screen would have opened.
    int stopScreens = 0;
    // A QVERIFY in the constructor would leave just the constructor and let the test run on, so
    // the result is kept here and tests check it first. Without an active window hasFocus() is
    // false and the focus checks would fail for the wrong reason.
    bool active = false;
    // An empty size leaves the list maximised on the test screen; a size gives the list the
    // screen of a workstation.
    explicit OpenList(QSize size = {})
    {
        // A modal screen would hold up the test until somebody closed it. The hook has to be in
        // place before show(), so that it also covers anything that opens with the list.
        screen.paradaProducao()->showModal = [this](control::TF_ControleParadaProducao&) { ++stopScreens; };
        // Release is granted by default; a test that needs a refusal puts its own function here.
        screen.askRelease = [] { return true; };
        // A default QSize is -1 x -1 and therefore not valid, which is how "no size given" is told
        // from a real one such as 1280 x 770.
        if (size.isValid()) {
            // The maximised state has to go first, otherwise the window would be shown at the size
            // of the test screen and not at the size set next.
            screen.setWindowState(Qt::WindowNoState);
            screen.resize(size);
        }
        screen.show();
        screen.activateWindow();
        // Runs the event loop until the window is active, and gives false if the wait times out.
        active = QTest::qWaitForWindowActive(&screen);
    }

    // Captions come in toolbar order and keep their & mnemonic marks. Separators drop out by
    // themselves, because the widget behind them is not a QToolButton.
    QStringList visibleToolButtons() const
    {
        QStringList captions;
        for (QAction* action : screen.ToolBar1->actions())
            if (action->isVisible())
                if (auto* button = qobject_cast<QToolButton*>(screen.ToolBar1->widgetForAction(action)))
                    captions << button->text();
        return captions;
    }

    // Picks the line with the keyboard, as the operator does.
    bool chooseLine(int idLinha)
    {
        screen.cmbLinha->setFocus();
        // Home puts the search at the first entry whatever line is current, so the loop can go one
        // way only.
        QTest::keyClick(screen.cmbLinha, Qt::Key_Home);
        // The entry is compared before Down is pressed, so the first one is tested as well. Lines
        // passed on the way become current too and the screen reacts to them: a line in third
        // place is reached through the first two.
        for (int i = 0; i < screen.cmbLinha->count(); ++i) {
            if (screen.cmbLinha->currentData().toInt() == idLinha)
                return true;
            QTest::keyClick(screen.cmbLinha, Qt::Key_Down);
        }
        // The line is not in the box; the last entry is now the current one, not the line the list
        // started with.
        return false;
    }

    // Clicks the row as a user would and reports whether the list really made that order current.
    // False means either that the order is not listed or that the click selected something else.
    bool clickOrder(double idOrdemProducao)
    {
        const QModelIndex index = screen.indexOfOrder(idOrdemProducao);
        if (!index.isValid())
            return false;
        // The product column is shown on all three lines the tests visit; a hidden column would
        // give no rectangle to click.
        const QModelIndex visible = index.siblingAtColumn(Screen::ColProduto);
        // Scrolling comes before the rectangle is taken, because a row out of sight lies outside
        // the viewport and the click would miss it.
        screen.cxGrid1->scrollTo(visible);
        QTest::mouseClick(screen.cxGrid1->viewport(), Qt::LeftButton, {},
                          screen.cxGrid1->visualRect(visible).center());
        return screen.list().currentRow().value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble() == idOrdemProducao;
    }

    // Reads the colour from the model and not from painted pixels. An order that is not listed
    // gives the black of a default QBrush, so check that the order is there before trusting a
    // black result.
    QColor foregroundOf(double idOrdemProducao) const
    {
        const QModelIndex index = screen.indexOfOrder(idOrdemProducao).siblingAtColumn(Screen::ColProduto);
        return index.data(Qt::ForegroundRole).value<QBrush>().color();
    }

    // The shown columns from left to right.
    QList<int> columnsOnScreen() const
    {
        // Holds logical column numbers in visual order: if column 3 were moved to the front, the
        // result would begin with 3. The rising order of the numbers is what the column order test
        // relies on.
        QList<int> columns;
        const QHeaderView* header = screen.cxGrid1->header();
        for (int visual = 0; visual < header->count(); ++visual)
            if (!header->isSectionHidden(header->logicalIndex(visual)))
                columns << header->logicalIndex(visual);
        return columns;
    }

    // Asks the screen, not the header, and goes through the columns by number, so moved columns
    // make no difference. Expected lists compared with this one must be written in the order of
    // the enum.
    QList<int> visibleColumns() const
    {
        QList<int> columns;
        for (int column = 0; column < Screen::ColumnCount; ++column)
            if (screen.isColumnVisible(Screen::Column(column)))
                columns << column;
        return columns;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot whose name ends in
// _data fills the table of rows for the slot of the same name. The database is held by pointer so
// that initTestCase and cleanupTestCase decide when it starts and ends.
class EntryListScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

    // Works on the administrator's connection, apart from the one bound for the screen, which lets
    // a test prepare data or play another program. Results are dropped, so a SELECT sent here is
    // run for the effect of the function it calls.
    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("screen-admin")), sql).exec(); }
    static QVariant scalar(const QString& sql) { return db::Query(sql).scalar(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        // The database comes before its connections, and the admin connection before the first
        // call of admin(). The operator's connection is then bound under the name Data_Base, ahead
        // of the queries that name no connection.
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("screen-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("screen-main")));
        // Selects company 1, the company that the rows added below also carry.
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        // A table of the industrial line that production control has not started yet.
        admin(QStringLiteral("INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, descricao, "
                             "data_programacao, situacao, origem, operacao, prioridade) "
                             "VALUES (10, 1, 3, 'INDUSTRIALIZADOS TARDE', current_date, 'A', 'I', 'N', 2)"));
        admin(QStringLiteral("INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, "
                             "sequencial_produto, id_procedencia, id_processo, id_parametro_lote, data, quantidade, "
                             "codigo_unidade_medida) VALUES (20, 10, 1, 6, 2, 1, 1, current_date, 400, 'KG')"));
        admin(QStringLiteral("INSERT INTO korva_pcp.ordem_producao_terminal (id_ordem_producao, id_parametro_balanca) VALUES (20, 1)"));
    }
    void cleanupTestCase()
    {
        // Goes from the outside in: the name is unbound, then both connections are closed, and the
        // database goes last, when nothing is connected to it any more.
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("screen-main"));
        db::closeConnection(QStringLiteral("screen-admin"));
        m_database.reset();
    }

    void header_and_columns_follow_the_line_data()
    {
        // dateRow is the grid row of the date in the header: 1 while the process box is hidden, 2
        // when that box takes a row above it. grouped stands both for the grouped grid and for the
        // situation panel, which appear together.
        QTest::addColumn<int>("linha");
        QTest::addColumn<bool>("processo");
        QTest::addColumn<int>("dateRow");
        QTest::addColumn<bool>("grouped");
        QTest::addColumn<QList<int>>("columns");
        QTest::addColumn<QStringList>("buttons");
        const QStringList common{"I&niciar", "&Parar", "&Sair", "&Localizar", "&Imprime"};
        QTest::newRow("deboning")
            << 1 << false << 1 << false
            << QList<int>{Screen::ColOP, Screen::ColDescricaoOP, Screen::ColProcedencia, Screen::ColProduto,
                          Screen::ColDescricao, Screen::ColProgramada, Screen::ColRealizada, Screen::ColPlaca,
                          Screen::ColSituacaoTabela, Screen::ColDataAbate}
            << common + QStringList{"Encerrar Ordem"};
        // Same as deboning without the Placa and DataAbate columns.
        QTest::newRow("hanging carcasses")
            << 2 << false << 1 << false
            << QList<int>{Screen::ColOP, Screen::ColDescricaoOP, Screen::ColProcedencia, Screen::ColProduto,
                          Screen::ColDescricao, Screen::ColProgramada, Screen::ColRealizada, Screen::ColSituacaoTabela}
            << common + QStringList{"Encerrar Ordem"};
        // The group column takes the place of the two order columns, and the situation shown is
        // that of SituacaoOP instead of SituacaoTabela. This is the one line with the Finalizar
        // button.
        QTest::newRow("industrial, with stages")
            << 3 << true << 2 << true
            << QList<int>{Screen::ColGrupo, Screen::ColProcedencia, Screen::ColProduto, Screen::ColDescricao,
                          Screen::ColProgramada, Screen::ColRealizada, Screen::ColSituacaoOP}
            << common + QStringList{"Encerrar Ordem", "Finalizar"};
    }
    void header_and_columns_follow_the_line()
    {
        QFETCH(int, linha);
        QFETCH(bool, processo);
        QFETCH(int, dateRow);
        QFETCH(bool, grouped);
        QFETCH(QList<int>, columns);
        QFETCH(QStringList, buttons);
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        QVERIFY(list.chooseLine(linha));
        // Checks the line record the list works with, since the box alone could show a line that
        // was never loaded.
        QCOMPARE(list.screen.list().line().value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt(), linha);
        QCOMPARE(list.screen.cmbProcesso->isVisible(), processo);
        // The header holds its rows whole: the date is never cut off.
        QVERIFY(list.screen.AdrockDateTimeEdit1->geometry().bottom() < list.screen.pnlHeader->height());
        // getItemPosition insists on four outputs. Only the row matters here, so both spans go
        // into the same variable.
        int row = -1, column, span;
        auto* header = static_cast<QGridLayout*>(list.screen.pnlHeader->layout());
        header->getItemPosition(header->indexOf(list.screen.AdrockDateTimeEdit1), &row, &column, &span, &span);
        QCOMPARE(row, dateRow);
        QCOMPARE(list.screen.pnlSituacao->isVisible(), grouped);
        QCOMPARE(list.screen.isGrouped(), grouped);
        if (grouped) { // the group's caption spans the row
            // Group rows are the top level of the model. The first is table 7, because table 10
            // has not started and is listed only after chkProgramada is ticked.
            const QModelIndex group = list.screen.cxGrid1->model()->index(0, Screen::ColGrupo);
            QCOMPARE(group.data().toString(), QStringLiteral("7 - INDUSTRIALIZADOS"));
            QVERIFY(list.screen.cxGrid1->isFirstColumnSpanned(0, {}));
        }
        QCOMPARE(list.visibleColumns(), columns);
        QCOMPARE(list.visibleToolButtons(), buttons);
        // Guards against correct columns over an empty list.
        QVERIFY(!list.screen.list().rows().isEmpty());
        QVERIFY(scripted.messages().isEmpty());
    }

    void cell_colours_data()
    {
        QTest::addColumn<QString>("situacao");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<bool>("yield");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("font");
        QTest::addColumn<QColor>("background");
        // An invalid QColor means that no colour is set for the cell, and two invalid colours
        // compare equal.
        const QColor none;
        // The rows fix an order of precedence: selection wins over everything, then a closed order
        // is grey whatever the yield setting. Only for "P" does the yield setting count: with the
        // table "Iniciada" the font is dark green when it is on and black when it is off.
        QTest::newRow("selected") << "A" << "Iniciada" << true << true << QColor(Qt::white) << QColor(10, 36, 106);
        QTest::newRow("closed") << "A" << "Iniciada" << true << false << QColor(Qt::gray) << none;
        QTest::newRow("closed, yield off") << "A" << "Programada" << false << false << QColor(Qt::gray) << none;
        QTest::newRow("yield, in production, programmed") << "P" << "Programada" << true << false << QColor(Qt::black) << none;
        QTest::newRow("yield, in production, started") << "P" << "Iniciada" << true << false << QColor(Qt::darkGreen) << none;
        QTest::newRow("yield, in production, concluded") << "P" << text("Concluída") << true << false << none << none;
        QTest::newRow("in production, yield off") << "P" << "Iniciada" << false << false << QColor(Qt::black) << none;
        QTest::newRow("not yet weighed") << "" << "Iniciada" << true << false << none << none;
    }
    void cell_colours()
    {
        QFETCH(QString, situacao);
        QFETCH(QString, tabela);
        QFETCH(bool, yield);
        QFETCH(bool, selected);
        QFETCH(QColor, font);
        QFETCH(QColor, background);
        // The function is static and is given a hand-made row with just the two fields it is
        // tested on, so no window or query is needed.
        const entry_list::Row row{{QStringLiteral("SITUACAO"), situacao}, {QStringLiteral("SITUACAO_TABELA_PCP"), tabela}};
        const auto colours = Screen::cellColours(row, selected, yield);
        QCOMPARE(colours.font, font);
        QCOMPARE(colours.background, background);
    }

    void closing_an_order_greys_it_and_stays_on_it()
    {
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        int releases = 0;
        bool granted = false;
        // Replaces the release that the helper always grants. Both variables are captured by
        // reference, so setting granted later changes the answer of the hook already installed.
        list.screen.askRelease = [&] { ++releases; return granted; };
        QVERIFY(list.clickOrder(5));
        QVERIFY(!list.screen.b_imprime->isEnabled());

        QTest::mouseClick(list.screen.B_Encerra, Qt::LeftButton); // release refused: nothing happens
        QCOMPARE(releases, 1);
        // The situation is still null, so the refusal came before any write.
        QVERIFY(scalar(QStringLiteral("SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 5")).isNull());

        granted = true;
        QTest::mouseClick(list.screen.B_Encerra, Qt::LeftButton);
        QCOMPARE(scalar(QStringLiteral("SELECT situacao FROM korva_pcp.ordem_producao WHERE id_ordem_producao = 5")).toString(),
                 QStringLiteral("A"));
        // The order must still be current after closing, or the next press would act on another
        // one.
        QCOMPARE(list.screen.list().currentRow().value(QStringLiteral("ID_ORDEM_PRODUCAO")).toInt(), 5);
        QVERIFY(list.screen.b_imprime->isEnabled()); // a closed order can be printed
        // Moves the selection away, because a selected row is drawn in white and would hide the
        // grey of a closed order.
        QVERIFY(list.clickOrder(4));
        QCOMPARE(list.foregroundOf(5), QColor(Qt::gray));
        QVERIFY(scripted.messages().isEmpty());

        // Third press on the same order, with release still granted: this time the order's own
        // state stops it and the one message of the test appears.
        QVERIFY(list.clickOrder(5));
        QTest::mouseClick(list.screen.B_Encerra, Qt::LeftButton);
        QCOMPARE(scripted.texts(), QStringList{text("Ordem Já Encerrada ou Finalizada Automaticamente!")});
        // One log row for three presses: neither the refused attempt nor the repeated one left a
        // trace.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM korva_pec.pesagem_desossa_log WHERE id_ordem_producao = 5")).toInt(), 1);
    }

    void finishing_a_production_table_data()
    {
        // ordem is the order clicked, while the question names its production table: 10 belongs to
        // table 7, and 20 to table 10.
        QTest::addColumn<int>("ordem");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("changedElsewhere");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("serverHistory");
        QTest::addColumn<QString>("reason"); // of the table's latest activity period
        QTest::addColumn<QString>("listedAs");
        const QString question = text("Deseja desativar a Entrada da Produção da O.P. %1 ? ");
        QTest::newRow("answered no") << 10 << Answer::No << QString() << QStringList{question.arg(7)} << "A" << "" << "Ativa";
        QTest::newRow("finished") << 10 << Answer::Yes << QString() << QStringList{question.arg(7)} << "D" << text("Produção Finalizada") << "Desativada";
        // The other program finishes the table after the list has loaded it as active. The
        // operator's yes must not write over that: the latest reason stays "Outro programa", and
        // the list catches up with "Desativada".
        QTest::newRow("changed by another program")
            << 10 << Answer::Yes
            << "SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(7, 'Outro programa', 'E')"
            << QStringList{question.arg(7),
                           text("A OP 7 pode ter sido alterada por outro programa e não está com a situação correta! "
                                "Para prosseguir é necessário atualizar a tela.")}
            << "D" << "Outro programa" << "Desativada";
        // Table 10 has no history at all, which the test reads as empty strings.
        QTest::newRow("not started") << 20 << Answer::Yes << QString()
                                     << QStringList{question.arg(10), text("Atenção! A O. P. 10 não esta iniciada. Por favor, verifique!")}
                                     << QString() << QString() << "Programada";
    }
    void finishing_a_production_table()
    {
        QFETCH(int, ordem);
        QFETCH(Answer, answer);
        QFETCH(QString, changedElsewhere);
        QFETCH(QStringList, messages);
        QFETCH(QString, serverHistory);
        QFETCH(QString, reason);
        QFETCH(QString, listedAs);
        // Makes table 7 active again, since the row before may have finished it.
        admin(QStringLiteral("SELECT korva_pcp.pkg_historico_horas_tabela_pcp__ativa_desativa(7, NULL, 'A')"));
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        QVERIFY(list.chooseLine(3));
        QTest::mouseClick(list.screen.chkProgramada, Qt::LeftButton); // lists the tables not started too
        QVERIFY(list.clickOrder(ordem));
        // Taken from the list while the order is current; the history query below needs the table
        // and not the order.
        const int tabela = list.screen.list().currentRow().value(QStringLiteral("ID_TABELA_PCP")).toInt();
        // Has to come after the list is loaded, so that the screen works with an outdated
        // situation.
        if (!changedElsewhere.isEmpty())
            admin(changedElsewhere);

        // The question is asked and answered within the click, so the answer must be waiting
        // beforehand.
        scripted.answerNext(answer);
        QTest::mouseClick(list.screen.B_EncerrarOP, Qt::LeftButton);
        QCOMPARE(scripted.texts(), messages);
        // Only the warning about another program has its title checked. The "not started" text
        // begins with "Atenção!" and passes by, and the answers with a single message are kept out
        // by the size test.
        if (messages.size() > 1 && messages[1].startsWith(u"A OP"))
            QCOMPARE(scripted.messages()[1].title, text("Atenção!"));
        // The highest id is taken as the latest period.
        db::Query latest(QStringLiteral("SELECT situacao, motivo_parada FROM korva_pcp.historico_horas_tabela_pcp "
                                        "WHERE id_tabela_pcp = :t ORDER BY id_historico_horas_tabela_pcp DESC LIMIT 1"));
        latest.bind(QStringLiteral("t"), tabela);
        latest.exec();
        const bool any = latest.next();
        QCOMPARE(any ? latest.value(0).toString() : QString(), serverHistory);
        QCOMPARE(any ? latest.value(1).toString() : QString(), reason);
        // The order is clicked again so that the situation is read from its row as now listed,
        // whatever was current after the button.
        QVERIFY(list.clickOrder(ordem));
        QCOMPARE(list.screen.list().currentRow().value(QStringLiteral("SITUACAO_OP")).toString(), listedAs);
    }

    void places_of_production_data()
    {
        // The same text can come at two moments: while the list searches on opening, when the user
        // has no place, or on starting, when the place is 0. An empty placeOfUser means no row for
        // the user, which is why the place is a string and "0" is a case of its own.
        QTest::addColumn<QString>("placeOfUser");
        QTest::addColumn<QString>("searchMessage");
        QTest::addColumn<QString>("startMessage");
        const QString noPlace = text("Nenhum \"Local de Produção\" cadastrado para o usuário operador.\n"
                                     " Informe o Local de Produção nos Parâmetros para continuar !");
        QTest::newRow("user without a place") << QString() << noPlace << QString();
        QTest::newRow("user with place 0") << "0" << QString() << noPlace;
        QTest::newRow("user with place 1") << "1" << QString() << QString();
    }
    void places_of_production()
    {
        QFETCH(QString, placeOfUser);
        QFETCH(QString, searchMessage);
        QFETCH(QString, startMessage);
        // This runs once per data row, so the places are already there the second time. The user's
        // place is deleted and written anew, leaving one at most.
        admin(QStringLiteral("INSERT INTO korva_pcp.local_producao VALUES (0, 1, 'SEM LOCAL'), (1, 1, 'SALA DE DESOSSA') "
                             "ON CONFLICT DO NOTHING"));
        admin(QStringLiteral("DELETE FROM korva_pcp.local_producao_usuario"));
        if (!placeOfUser.isEmpty())
            admin(QStringLiteral("INSERT INTO korva_pcp.local_producao_usuario VALUES (%1, 1, 'operador')").arg(placeOfUser.toInt()));
        admin(QStringLiteral("UPDATE korva_pcp.parametros SET producao_por_local = 1 WHERE codigo_empresa = 1"));
        // A failed check returns from the test at once, and the guard still switches the setting
        // back for the tests that follow. Being declared before the window, it runs after the
        // window is gone.
        auto restore = qScopeGuard([] {
            admin(QStringLiteral("UPDATE korva_pcp.parametros SET producao_por_local = 0 WHERE codigo_empresa = 1"));
        });

        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        QCOMPARE(scripted.texts(), searchMessage.isEmpty() ? QStringList() : QStringList{searchMessage});
        // The list is empty exactly when the search complained, and the start button is then
        // disabled.
        QCOMPARE(list.screen.list().rows().isEmpty(), !searchMessage.isEmpty());
        QCOMPARE(list.screen.b_detalhe->isEnabled(), searchMessage.isEmpty());
        // Without a place there is no row to click, so the start cannot be tried.
        if (!searchMessage.isEmpty())
            return;

        int stations = 0;
        // Counts the stations instead of opening one.
        list.screen.openStation = [&](Screen&) { ++stations; };
        QVERIFY(list.clickOrder(1));
        QCOMPARE(list.screen.list().currentRow().value(QStringLiteral("DESCRICAO_LOCAL")).toString(),
                 placeOfUser == u"1" ? QStringLiteral("1 - SALA DE DESOSSA") : QStringLiteral("0 - SEM LOCAL"));
        QTest::mouseClick(list.screen.b_detalhe, Qt::LeftButton);
        QCOMPARE(stations, startMessage.isEmpty() ? 1 : 0);
        QCOMPARE(scripted.texts(), startMessage.isEmpty() ? QStringList() : QStringList{startMessage});
        if (!startMessage.isEmpty())
            QCOMPARE(scripted.lastMessage().kind, platform::MessageKind::Error);
    }

    void leaving_a_future_date_is_refused()
    {
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        list.screen.AdrockDateTimeEdit1->setFocus();
        // Setting the date in code stands in for typing; the refusal is expected once Enter leaves
        // the field.
        list.screen.AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(1));
        QTest::keyClick(list.screen.AdrockDateTimeEdit1, Qt::Key_Return); // Enter moves on: the date is left
        QCOMPARE(scripted.texts(), QStringList{text("Data ordem não pode ser maior que a atual !")});
        QVERIFY(list.screen.AdrockDateTimeEdit1->hasFocus());
        QCOMPARE(list.screen.list().data(), QDate::currentDate()); // today's orders stay listed
        QVERIFY(list.screen.indexOfOrder(1).isValid());

        list.screen.AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(-1));
        QTest::keyClick(list.screen.AdrockDateTimeEdit1, Qt::Key_Return);
        // Still the one message from before: yesterday was accepted silently.
        QCOMPARE(scripted.texts().size(), 1);
        QCOMPARE(list.screen.list().data(), QDate::currentDate().addDays(-1));
        QVERIFY(list.screen.indexOfOrder(6).isValid());
    }
    // The operator reads which cut a row is: at the size the list opens with on a 1280 x 800
    // workstation, every description and its title are shown whole.
    void descriptions_are_shown_in_full_at_opening_size_data()
    {
        QTest::addColumn<int>("linha");
        QTest::newRow("deboning") << 1;
        QTest::newRow("hanging carcasses") << 2;
        QTest::newRow("industrial, with stages") << 3;
    }
    void descriptions_are_shown_in_full_at_opening_size()
    {
        QFETCH(int, linha);
        ScriptedOperator scripted;
        // resize() does not count the window frame, so 770 leaves 30 of the 800 pixels for what
        // surrounds the window.
        OpenList list(QSize(1280, 770));
        QVERIFY(list.active);
        QVERIFY(list.chooseLine(linha));
        // Lets pending layout and resize events run, so that the widths measured below are the
        // final ones.
        QTest::qWait(20);
        QTreeView* grid = list.screen.cxGrid1;
        QHeaderView* header = grid->header();
        QVERIFY(!list.screen.list().rows().isEmpty());
        const QFontMetrics metrics(grid->font());
        for (const entry_list::Row& row : list.screen.list().rows()) {
            const QString description = row.value(QStringLiteral("DESCRICAO_PRODUTO")).toString();
            const QModelIndex cell = list.screen.indexOfOrder(row.value(QStringLiteral("ID_ORDEM_PRODUCAO")).toDouble())
                                         .siblingAtColumn(Screen::ColDescricao);
            QCOMPARE(cell.data().toString(), description);
            // The cell needs the width of the text plus 8 pixels: a description of 200 pixels asks
            // for 208. A row inside a closed group has an empty rectangle and fails here, so
            // groups must open expanded.
            QVERIFY2(grid->visualRect(cell).width() >= metrics.horizontalAdvance(description) + 8,
                     qPrintable(description));
        }
        // The size hint of the section covers the title, which can be wider than the texts below
        // it.
        QVERIFY(header->sectionSize(Screen::ColDescricao) >= header->sectionSizeHint(Screen::ColDescricao));
        QVERIFY(header->length() <= grid->viewport()->width()); // and no column is pushed out of sight
    }

    void column_order_is_kept_after_visiting_other_lines()
    {
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        QVERIFY(list.chooseLine(1));
        const QList<int> first = list.columnsOnScreen();
        // Rising logical numbers mean that the columns stand in the order of the enum.
        QVERIFY(std::is_sorted(first.begin(), first.end()));
        for (int linha : {2, 3, 2, 1}) {
            QVERIFY(list.chooseLine(linha));
            const QList<int> shown = list.columnsOnScreen();
            QVERIFY2(std::is_sorted(shown.begin(), shown.end()), qPrintable(QString::number(linha)));
        }
        QCOMPARE(list.columnsOnScreen(), first);
    }

    void disabled_toolbar_buttons_look_disabled()
    {
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        // Counts pixels of exactly this navy in the button as drawn; blended or greyed shades do
        // not count.
        const auto navyPixels = [](QWidget* button) {
            const QImage image = button->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixelColor(x, y) == QColor(0x00, 0x00, 0x80) ? 1 : 0;
            return count;
        };
        QVERIFY(list.clickOrder(4)); // an order in production: nothing to print
        QVERIFY(!list.screen.b_imprime->isEnabled());
        QVERIFY(list.screen.B_Localiza->isEnabled());
        // Shows that an enabled button does contain navy, without which the zero below would prove
        // nothing.
        QVERIFY(navyPixels(list.screen.B_Localiza) > 0);
        QCOMPARE(navyPixels(list.screen.b_imprime), 0);
    }

    void typing_a_date_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("listed"); // the date of the rows listed afterwards
        QTest::addColumn<QStringList>("messages");
        const QDate today = QDate::currentDate();
        const QDate yesterday = today.addDays(-1);
        // Last year's date is past on any day the test runs, and day and month differ: 1/2 read
        // month first would be 2 January.
        const QDate firstOfFebruary(today.year() - 1, 2, 1);
        const QString future = text("Data ordem não pode ser maior que a atual !");
        QTest::newRow("with slashes") << yesterday.toString(QStringLiteral("dd/MM/yyyy")) << yesterday << QStringList();
        QTest::newRow("digits only") << yesterday.toString(QStringLiteral("ddMMyyyy")) << yesterday << QStringList();
        QTest::newRow("one-digit day and month") << firstOfFebruary.toString(QStringLiteral("d/M/yyyy")) << firstOfFebruary
                                                 << QStringList();
        // A valid date that is refused for lying ahead, so the list stays on today.
        QTest::newRow("tomorrow") << today.addDays(1).toString(QStringLiteral("ddMMyyyy")) << today << QStringList{future};
        QTest::newRow("no such day") << "32/13/2026" << today << QStringList{text("Data inválida: 32/13/2026")};
        // Eight digits read as 30/02/2026, which no calendar has. The message repeats the text as
        // typed, without slashes.
        QTest::newRow("30 February") << "30022026" << today << QStringList{text("Data inválida: 30022026")};
        QTest::newRow("too short") << "1612" << today << QStringList{text("Data inválida: 1612")};
        // A short year is refused, not completed with a century.
        QTest::newRow("two-digit year") << "16/12/26" << today << QStringList{text("Data inválida: 16/12/26")};
    }
    void typing_a_date()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, listed);
        QFETCH(QStringList, messages);
        ScriptedOperator scripted;
        OpenList list;
        QVERIFY(list.active);
        QDateEdit* date = list.screen.AdrockDateTimeEdit1;
        // A quarter of the way in lies over the text, away from the buttons at the right edge. The
        // click may land on any part of the date, yet the typed text must replace all of it.
        QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() / 4, date->height() / 2));
        QVERIFY(date->hasFocus());
        QTest::keyClicks(date, typed);
        QTest::keyClick(date, Qt::Key_Return);
        QCOMPARE(scripted.texts(), messages);
        QCOMPARE(list.screen.list().data(), listed);
        if (messages.isEmpty()) {
            QCOMPARE(date->date(), listed);
            QVERIFY(!date->hasFocus()); // Enter moved on
        }
        // Holds after refusals too: a text such as 1612 must not stay in the field.
        QCOMPARE(date->text(), date->date().toString(QStringLiteral("dd/MM/yyyy")));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the moc output is included here, after the class
// is complete. Without it the slots could not be found and run.
KORVA_TEST(EntryListScreenTest)
#include "entry_list_screen_test.moc"
