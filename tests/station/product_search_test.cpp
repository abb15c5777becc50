/*
 * Checks the product search of the weighing station against a seeded database. The list tests
 * write a row's settings to the database, choose an order, put the settings into the core's state
 * and then run the statement the core returns, comparing product codes. Other tests press the
 * search button with a lambda in the dialog's place, or ask the core about family, leftover and
 * started tables. The last one drives the real form and dialog through timers. They share one
 * database created at the start, so a setting written by one test stays until another overwrites
 * it.
 */
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "forms/tf_pesquisa_global5.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;
using korva::test::StationFixture;

namespace {

// The rows fill this struct by position: {1, 0, 1, 0, 1} is version 1 with exigeMateriaPrima and
// substitui on. Reordering the fields would change the meaning of those rows without a compile
// error.
struct Configuracao {
    int versao = 1;
    int rendimento = 0;
    int exigeMateriaPrima = 0;
    int reclassifica = 0;
    int substitui = 0;
};

// The company's and the lines' settings the entry list reads when it opens.
void gravaConfiguracao(const Configuracao& c)
{
    exec(QStringLiteral("UPDATE korva_pcp.parametros SET reclas_produtos_entr_desossa = %1, "
                        "exige_produto_materia_prima_op = %2 WHERE codigo_empresa = 1")
             .arg(c.reclassifica)
             .arg(c.exigeMateriaPrima));
    exec(QStringLiteral("UPDATE korva_pcp.linha_producao SET permitir_subst_mp_ent_prod = %1").arg(c.substitui));
}

// Sets the three switches the core keeps in its state. The other two, reclassifica and substitui,
// are not set here, so a row that turns them on depends on gravaConfiguracao having written them
// to the database.
void aplicaEstado(StationCore& core, const Configuracao& c)
{
    core.state().versaoControleEstoque = c.versao;
    core.state().utiliza_rendimento = c.rendimento;
    core.state().exigeMateriaPrimaOP = c.exigeMateriaPrima;
}

// The statement run the way the search dialog runs it; the first column of every row, sorted.
QStringList primeiraColuna(const QString& sql, const StationCore::Parametros& valores, QStringList* colunas = nullptr)
{
    // The statement becomes a derived table, so it has to be valid inside parentheses and its
    // column aliases become the names read below.
    db::Query query(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") pesquisa"));
    for (const auto& [nome, valor] : valores)
        query.bind(nome, valor);
    QStringList valoresLidos;
    while (query.next()) {
        // Column names are taken on the first row only, while the list is still empty. A result
        // without rows leaves colunas empty.
        if (colunas && colunas->isEmpty())
            for (int i = 0; i < query.record().count(); ++i)
                *colunas << query.record().fieldName(i);
        valoresLidos << query.value(0).toString();
    }
    // Sorting makes the comparison independent of row order, so the expected lists in the data
    // rows must be written in ascending text order.
    valoresLidos.sort();
    return valoresLidos;
}

} // namespace

// QTest stores column values as metatypes, so this must come before the first
// addColumn<Configuracao>. It stands outside the anonymous namespace because the macro specializes
// a Qt template.
Q_DECLARE_METATYPE(Configuracao)

// The product search of the station: the product list statement per configuration, the search
// button, and the product checks on family, leftover and started tables.
class ProductSearchTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("product-search"));
        // Compositions: picanha (2001) made of one dianteiro (on table 2); traseiro made of two
        // products; alcatra made of picanha, which table 2 does not produce.
        exec(QStringLiteral("INSERT INTO korva_ven.composicao (sequencial_produto, sequencial_produto_filho) "
                            "VALUES (3, 2), (1, 2), (1, 5), (4, 3)"));
        // The sheet of acém (an item of table 2): its dianteiro item may be replaced in production by
        // traseiro (1001) or retalho (2004); another dianteiro item, fixed, by picanha (2001).
        exec(QStringLiteral("INSERT INTO korva_pcp.ficha_tecnica (id_ficha_tecnica, sequencial_produto) VALUES (901, 5)"));
        exec(QStringLiteral("INSERT INTO korva_pcp.ficha_tecnica_item (id_ficha_tecnica_item, id_ficha_tecnica, "
                            "codigo_material, alteracao_producao) VALUES (901, 901, 1002, 1), (902, 901, 1002, 0)"));
        // Only item 901 has alteracao_producao 1, so 1001 and 2004 are expected as substitutes of
        // 1002. Product 2001 hangs on the fixed item 902 and may enter a list only through its
        // composition.
        exec(QStringLiteral("INSERT INTO korva_pcp.ficha_tecnica_item_sub (id_ficha_tecnica_item, codigo_material) "
                            "VALUES (901, 1001), (901, 2004), (902, 2001)"));
        // An open table of today on the deboning line that production control has not started.
        exec(QStringLiteral("INSERT INTO korva_pcp.tabela_pcp (id_tabela_pcp, codigo_empresa, id_linha_producao, "
                            "descricao, data_programacao, situacao, origem, operacao) "
                            "VALUES (901, 1, 1, 'NAO INICIADA', current_date, 'A', 'P', 'N')"));
        exec(QStringLiteral("INSERT INTO korva_pcp.ordem_producao (id_ordem_producao, id_tabela_pcp, codigo_empresa, "
                            "sequencial_produto, data, quantidade, codigo_unidade_medida) "
                            "VALUES (901, 901, 1, 6, current_date, 10, 'KG')"));
        // Order 5 is product 2003 on table 2. Marking it as a leftover is what lets the family
        // check be skipped and ProdutoEhSobra return true for 2003.
        exec(QStringLiteral("UPDATE korva_pcp.ordem_producao SET sobra = 1 WHERE id_ordem_producao = 5"));
    }
    void cleanupTestCase()
    {
        m_database.reset();
    }

    // Order 4: table 2 (products 1002 and 2003), product 1002, family "Dianteiro" (1002, 2003, 2004).
    // Order 11: line 4, table 8 without family, product 2004.
    void product_list_per_configuration_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<Configuracao>("config");
        QTest::addColumn<QStringList>("codigos"); // empty: no statement

        // The typed parameters allow brace lists for the configuration and the codes, which
        // operator<< cannot take directly.
        auto row = [](const char* name, int linha, int ordem, Configuracao c, QStringList codigos) {
            QTest::newRow(name) << linha << ordem << c << codigos;
        };
        row("version 2: the table's products", 1, 4, {2, 0, 0, 0, 0}, {"1002", "2003"});
        // Picanha joins because its single component, 1002, is on table 2. Traseiro (1001) stays
        // out although both of its components are there, and alcatra (2002) stays out because its
        // component 2001 is not produced by the table.
        row("version 2 with compositions", 1, 4, {2, 0, 0, 1, 0}, {"1002", "2001", "2003"});
        row("version 2 ignores family and substitutes", 1, 4, {2, 1, 1, 0, 1}, {"1002", "2003"});
        row("family", 1, 4, {1, 1, 0, 0, 0}, {"1002", "2003", "2004"});
        row("family without raw-material rule takes no substitutes", 1, 4, {1, 1, 0, 0, 1}, {"1002", "2003", "2004"});
        row("family restricted to the order's product", 1, 4, {1, 1, 1, 0, 0}, {"1002"});
        // The changeable substitutes of 1002 are 1001 and 2004, but only 2004 belongs to the
        // family, so 1001 drops out.
        row("family restricted, substitutes of the family", 1, 4, {1, 1, 1, 0, 1}, {"1002", "2004"});
        // Compositions are not held to the family: 2001 is not one of its products and is still
        // listed.
        row("family restricted with compositions", 1, 4, {1, 1, 1, 1, 0}, {"1002", "2001"});
        row("order's product", 1, 4, {1, 0, 1, 0, 0}, {"1002"});
        // Without yield control the family no longer filters, so 1001 comes back beside 2004.
        row("order's product and its changeable substitutes", 1, 4, {1, 0, 1, 0, 1}, {"1001", "1002", "2004"});
        row("order's product, compositions and substitutes", 1, 4, {1, 0, 1, 1, 1}, {"1001", "1002", "2001", "2004"});
        // With no family to search, the raw-material rule alone decides and leaves the product of
        // order 11.
        row("yield control without a family on the order", 4, 11, {1, 1, 1, 0, 0}, {"2004"});
        // Compositions and substitutes only extend a list. With version 1 and neither yield
        // control nor the raw-material rule there is no list to extend, so no statement is built.
        row("no configuration applies", 1, 4, {1, 0, 0, 1, 1}, {});
        row("no configuration applies without a family", 4, 11, {1, 1, 0, 0, 0}, {});
    }
    void product_list_per_configuration()
    {
        QFETCH(int, linha);
        QFETCH(int, ordem);
        QFETCH(Configuracao, config);
        QFETCH(QStringList, codigos);
        // The database settings go in before the station is built, because they are read as the
        // list opens; the core's own state is set after the order has been chosen.
        gravaConfiguracao(config);
        StationFixture station;
        QVERIFY(station.choose(linha, ordem));
        aplicaEstado(station.core, config);

        // The flag picks the form of the statement: true gives the two display columns for the
        // dialog, false the full product columns. Both must yield the same products.
        const QString pesquisa = station.core.sqlBuscaProduto(true);
        const QString produtos = station.core.sqlBuscaProduto(false);
        // An empty statement is the core's answer when no rule applies. The test ends here because
        // there is nothing to run.
        if (codigos.isEmpty()) {
            QVERIFY(pesquisa.isEmpty());
            QVERIFY(produtos.isEmpty());
            return;
        }
        QStringList colunas;
        QCOMPARE(primeiraColuna(pesquisa, station.core.parametrosBuscaProduto(pesquisa), &colunas), codigos);
        QCOMPARE(colunas, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        QVERIFY(pesquisa.contains(QStringLiteral("/*PRG #5107*/")));

        colunas.clear();
        // The full form runs unwrapped, with parameters requested for this statement rather than
        // reused from the search form.
        db::Query lista(produtos);
        for (const auto& [nome, valor] : station.core.parametrosBuscaProduto(produtos))
            lista.bind(nome, valor);
        QStringList lidos;
        while (lista.next()) {
            if (colunas.isEmpty())
                for (int i = 0; i < lista.record().count(); ++i)
                    colunas << lista.record().fieldName(i).toUpper();
            lidos << lista.value(QStringLiteral("codigo_produto")).toString();
        }
        lidos.sort();
        QCOMPARE(lidos, codigos);
        // Names are upper-cased before the comparison, but their order counts: adding, dropping or
        // moving a column fails here.
        QCOMPARE(colunas, QStringLiteral("FORMA_MOVIMENTACAO,SEQUENCIAL_PRODUTO,DESCRICAO,CODIGO_PRODUTO,TARA_CARRETILHA,"
                                         "TARA_GANCHEIRA,APURACAO_QUANTIDADE_EXPEDIDA,TARA_BALANCIM")
                              .split(u','));
    }

    void search_button_hands_the_product_over_data()
    {
        QTest::addColumn<Configuracao>("config");
        QTest::addColumn<QString>("digitado");
        // An invalid QVariant means the operator cancelled, which differs from choosing "0".
        QTest::addColumn<QVariant>("escolhido");
        QTest::addColumn<bool>("pesquisou");
        QTest::addColumn<QString>("produto");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<bool>("validou");
        // Version 1 with yield control lists the whole family, 1002, 2003 and 2004. Every row that
        // expects a search uses it, and the body relies on that.
        const Configuracao familia{1, 1, 0, 0, 0};
        QTest::newRow("chosen replaces the typed code") << familia << "1002" << QVariant(QStringLiteral("2003")) << true
                                                         << "2003" << "ACEM BOVINO RESFRIADO" << true;
        QTest::newRow("cancelled keeps the typed code") << familia << "1002" << QVariant() << true << "1002"
                                                         << "DIANTEIRO BOVINO RESFRIADO" << true;
        // A code outside the list stays in the field and is still passed on for validation; only
        // its description remains blank.
        QTest::newRow("typed code outside the family") << familia << "1001" << QVariant() << true << "1001" << ""
                                                        << true;
        // A chosen "0" is written to the field but ends the step: no description and no
        // validation.
        QTest::newRow("zero ends") << familia << "" << QVariant(QStringLiteral("0")) << true << "0" << "" << false;
        QTest::newRow("cancelled on an empty field") << familia << "" << QVariant() << true << "" << "" << false;
        // With no statement the dialog is not asked for, and 1001 gets its description because no
        // family restricts the lookup.
        QTest::newRow("no statement: typed code read as it is") << Configuracao{1, 0, 0, 0, 0} << "1001" << QVariant()
                                                                 << false << "1001" << "TRASEIRO BOVINO RESFRIADO"
                                                                 << true;
    }
    void search_button_hands_the_product_over()
    {
        QFETCH(Configuracao, config);
        QFETCH(QString, digitado);
        QFETCH(QVariant, escolhido);
        QFETCH(bool, pesquisou);
        QFETCH(QString, produto);
        QFETCH(QString, descricao);
        QFETCH(bool, validou);
        gravaConfiguracao(config);
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        aplicaEstado(station.core, config);
        station.view.setText(ctl::Edit3, digitado);

        QStringList listados;
        int coluna = 0, colunaInicial = 0, operador = 0;
        // Takes the place of the dialog. It runs the statement with the values the core supplied,
        // notes the column arguments and returns the row's answer, so SpeedButton1Click continues
        // as after a real dialog.
        station.screen.pesquisa = [&](const QString& sql, const StationCore::Parametros& valores, int c, int ci, int op) {
            listados = primeiraColuna(sql, valores);
            coluna = c;
            colunaInicial = ci;
            operador = op;
            return escolhido;
        };
        station.core.SpeedButton1Click();

        // The list is filled only inside the lambda, so a non-empty list shows that the search was
        // requested.
        QCOMPARE(!listados.isEmpty(), pesquisou);
        if (pesquisou) {
            QCOMPARE(listados, (QStringList{"1002", "2003", "2004"}));
            // Columns count from 1: the answer is taken from Código, the first, while searching
            // starts on Descrição, the second.
            QCOMPARE(coluna, 1);
            QCOMPARE(colunaInicial, 2);
            QCOMPARE(operador, 3); // "Contendo"
        }
        QCOMPARE(station.view.text(ctl::Edit3), produto);
        QCOMPARE(station.view.caption(ctl::lblDescricaoProduto), descricao);
        QCOMPARE(station.later.calls, validou ? QStringList{QStringLiteral("produto")} : QStringList{});
    }

    void product_belongs_to_the_family_data()
    {
        QTest::addColumn<Configuracao>("config");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<QString>("campo"); // the product field (leftover check)
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<bool>("pertence");
        QTest::newRow("yield control: outside the family") << Configuracao{1, 1, 0, 0, 0} << 4 << "" << "1001" << false;
        QTest::newRow("yield control: in the family") << Configuracao{1, 1, 0, 0, 0} << 4 << "" << "2004" << true;
        // With yield control off the family is still checked for an ordinary line: the field holds
        // 1002, which is no leftover, so 1001 is refused.
        QTest::newRow("not a leftover: outside the family") << Configuracao{1, 0, 0, 0, 0} << 4 << "1002" << "1001"
                                                            << false;
        // What matters is the product in the field, not the code being tested: 2003 is a leftover,
        // so even 1001 passes.
        QTest::newRow("leftover of the table is not checked") << Configuracao{1, 0, 0, 0, 0} << 4 << "2003" << "1001"
                                                              << true;
        QTest::newRow("version 2 is not checked") << Configuracao{2, 1, 0, 0, 0} << 4 << "" << "1001" << true;
        QTest::newRow("no family on the order") << Configuracao{1, 0, 0, 0, 0} << 11 << "" << "1001" << true;
    }
    void product_belongs_to_the_family()
    {
        QFETCH(Configuracao, config);
        QFETCH(int, ordem);
        QFETCH(QString, campo);
        QFETCH(QString, codigo);
        QFETCH(bool, pertence);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(ordem == 11 ? 4 : 1, ordem));
        aplicaEstado(station.core, config);
        station.view.setText(ctl::Edit3, campo);

        QCOMPARE(station.core.ProdutoPertenceFamilia(codigo), pertence);
        if (pertence) {
            QVERIFY(op.messages().isEmpty());
        } else {
            QCOMPARE(op.messages().size(), 1);
            QCOMPARE(op.lastMessage().kind, platform::MessageKind::MessageWindow);
            // The code is fixed in the expected text because both refused rows test 1001.
            QCOMPARE(op.lastMessage().text, QStringLiteral("O Produto 1001 não pertence à Família Dianteiro"));
            QCOMPARE(op.lastMessage().fontSize, 27);
        }
    }

    void leftover_and_started_table_data()
    {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("controleProducao");
        QTest::addColumn<bool>("sobra");
        QTest::addColumn<bool>("iniciada");
        QTest::newRow("leftover line of the table") << "2003" << 0 << true << true;
        QTest::newRow("leftover with production control") << "2003" << 1 << true << true;
        QTest::newRow("ordinary line") << "1002" << 1 << false << true;
        // Product 2004 has only the order on table 901, which has not started. Without production
        // control being ordered today is enough; with it, the same product is refused.
        QTest::newRow("product only on a table not started, no control") << "2004" << 0 << false << true;
        QTest::newRow("product only on a table not started, control") << "2004" << 1 << false << false;
        // Product 2002 is on table 1 while the station stands on table 2, so the lookup covers the
        // line's tables and not just the current one.
        QTest::newRow("product on another table of the line") << "2002" << 0 << false << true;
        QTest::newRow("product not ordered today on the line") << "9999" << 0 << false << false;
        // Text that is no number must give false from both checks rather than an error from the
        // database.
        QTest::newRow("not a number") << "12a" << 0 << false << false;
        QTest::newRow("empty field") << "" << 0 << false << false;
    }
    void leftover_and_started_table()
    {
        QFETCH(QString, campo);
        QFETCH(int, controleProducao);
        QFETCH(bool, sobra);
        QFETCH(bool, iniciada);
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        station.core.state().utiliza_controle_producao = controleProducao;
        station.view.setText(ctl::Edit3, campo);
        QCOMPARE(station.core.ProdutoEhSobra(), sobra);
        QCOMPARE(station.core.ExisteTabelaIniciadaProduto(), iniciada);
    }

    // The station as the operator meets it: "..." opens the search dialog on the order's product,
    // OK hands it to the product field.
    void search_dialog_from_the_station()
    {
        // The raw-material rule alone restricts the list to the order's product, hence the single
        // grid row expected at the end.
        gravaConfiguracao({1, 0, 1, 0, 0});
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        // Points the scale at the local test server, so the form connects to a listening port and
        // needs no device.
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                            "WHERE id_parametro_balanca_item = 1").arg(scale.server.serverPort()));
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));

        test::ScriptedOperator op;
        // The list is declared before the context and the form, so destruction runs in reverse and
        // the list outlives what was built on it.
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(4));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);

        QString titulo, colunaInicial, produto, descricao;
        // Starting at -1 tells a dialog that never appeared from one with an empty grid, which
        // would give 0.
        int linhas = -1;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            // The click below runs a nested event loop while the dialog is open. Stopping the
            // timer first keeps it from firing again and clicking a second time.
            poll.stop();
            // Queued before the click, because mouseClick returns only after the modal dialog
            // closes; the queued call then runs inside the dialog's own loop.
            QTimer::singleShot(0, &form, [&] {
                auto* dialog = qobject_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                titulo = dialog->windowTitle();
                colunaInicial = dialog->ComboBox1->currentText();
                linhas = dialog->DBGrid1->model()->rowCount();
                dialog->B_OK->click();
            });
            QTest::mouseClick(form.findChild<QPushButton*>(ctl::SpeedButton1), Qt::LeftButton);
            // By now the dialog has closed and the core has taken its answer, so the fields hold
            // the final values. They are copied before the form is left.
            produto = form.findChild<QLineEdit*>(ctl::Edit3)->text();
            descricao = form.findChild<QLabel*>(ctl::lblDescricaoProduto)->text();
            form.B_Sair->click();
        });
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QCOMPARE(titulo.trimmed(), QStringLiteral("Pesquisa"));
        QCOMPARE(colunaInicial, QStringLiteral("Descrição"));
        QCOMPARE(linhas, 1);
        QCOMPARE(produto, QStringLiteral("1002"));
        QCOMPARE(descricao, QStringLiteral("DIANTEIRO BOVINO RESFRIADO"));
    }
};

// Registers the class with the test runner. The .moc include after it is needed because a Q_OBJECT
// class is defined in a source file.
KORVA_TEST(ProductSearchTest)
#include "product_search_test.moc"
