/*
 * Runs the choice of a weighing's lot against a private test database, first through the station
 * core and its view, then through the real station form. The lot typed in the field is resolved by
 * the field's exit into an id, a description and the state of the F1 button; the search statement
 * is executed to see which lots it offers; the search button passes a chosen lot to that same
 * exit. All tests share the lots inserted once at the start, so none of them changes those rows.
 * Yield control and the selected species are set by each test that depends on them.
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

// Selects the species in the station's species choice; -1 leaves none selected.
void escolheEspecie(StationFixture& station, int idEspecie)
{
    // An id that is not in the list leaves the index at -1, the same as asking for no species. The
    // position found in especies() is used directly as the choice's index, so both must keep the
    // same order.
    int indice = -1;
    for (int i = 0; i < station.core.especies().size(); ++i)
        if (station.core.especies()[i].value(QStringLiteral("ID_ESPECIE_GADO")).toInt() == idEspecie)
            indice = i;
    station.view.setIndex(ctl::cmbEspecie, indice);
}

// Writes the stored setting, for a test that opens the real form and has no station state to set.
// The database is shared by the whole class, so a test that turns it on has to turn it off again.
void utilizaRendimento(int rendimento)
{
    test::adminQuery(QStringLiteral("UPDATE korva.config_korva SET utiliza_rendimento = CAST(:R AS smallint)"))
        .bind(QStringLiteral("R"), rendimento)
        .exec();
}

} // namespace

// The lot of the weighing: the lot field's exit, the lot search statement and its button.
// Order 4 (line 1) belongs to the family "Dianteiro" (2); order 11 (line 4) has no family.
class LotSelectionTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the database and any station exist, so that everything built later sees the
        // same station name.
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("lot-selection"));
        // Besides the demo's lots 100 (operator and supervisor, both families), 200 and 300
        // (supervisor only): lots of the operator for each species, family and company, and one of
        // a user whose name begins with the operator's.
        exec(QStringLiteral("INSERT INTO korva_pcp.parametro_lote (id_parametro_lote, codigo_empresa, numero_lote, "
                            "descricao, origem, operacao) VALUES "
                            "(901, 1, 401, 'DIANTEIRO ESPECIAL', 'P', 'N'), (902, 1, 402, 'DIANTEIRO BUBALINO', 'P', 'N'), "
                            "(903, 1, 403, 'TRASEIRO ESPECIAL', 'P', 'N'), (904, 2, 404, 'DIANTEIRO FILIAL', 'P', 'N'), "
                            "(905, 1, 405, 'DIANTEIRO OUTRO USUARIO', 'P', 'N'), (906, 2, 406, 'SO NA FILIAL', 'P', 'N')"));
        // Lot 405 goes to 'operadora'. A comparison by prefix instead of the whole name would let
        // it into the lists expected for 'operador'.
        exec(QStringLiteral("INSERT INTO korva_pcp.parametro_lote_usuario (id_parametro_lote, usuario) VALUES "
                            "(901, 'operador'), (902, 'operador'), (903, 'operador'), (904, 'operador'), "
                            "(905, 'operadora'), (906, 'operador')"));
        // Only 402 is of species 2, so selecting that species must reduce the list to this one
        // lot.
        exec(QStringLiteral("INSERT INTO korva_pcp.parametro_lote_especie (id_parametro_lote, id_especie_gado) VALUES "
                            "(901, 1), (902, 2), (903, 1), (904, 1), (905, 1), (906, 1)"));
        // Lot 403 is in family 1 and the other listed lots in family 2. Lot 406 gets no family: it
        // serves the case without yield control, where only its company keeps it out.
        exec(QStringLiteral("INSERT INTO korva_pcp.familia_lote (id_familia, id_parametro_lote) VALUES "
                            "(2, 901), (2, 902), (1, 903), (2, 904), (2, 905)"));
        exec(QStringLiteral("UPDATE korva.config_korva SET versao_controle_estoque = 1, utiliza_rendimento = 0"));
    }
    void cleanupTestCase()
    {
        // Releases the database here, while the test is still running, and not when the test
        // object is destroyed.
        m_database.reset();
    }

    // Each row gives the settings and the typed text, then what the exit must leave behind. An
    // empty erro means that the operator must be told nothing.
    void lot_field_exit_data()
    {
        QTest::addColumn<int>("versao");
        QTest::addColumn<int>("rendimento");
        QTest::addColumn<int>("modo");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<bool>("botaoAntes"); // F1 enabled before the exit
        QTest::addColumn<double>("idLote");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<bool>("botaoDepois");
        QTest::addColumn<QString>("erro");
        const QString foraDaFamilia = QStringLiteral("Este Lote não pertence à Família Dianteiro!");

        // The blanks around the number are ignored: " 401 " finds the lot numbered 401, whose id
        // is 901. The field holds the number, the state holds the id.
        QTest::newRow("yield: lot of the family, scale mode opens F1")
            << 1 << 1 << int(ModoBalanca) << " 401 " << false << 901.0 << "DIANTEIRO ESPECIAL" << true << "";
        QTest::newRow("yield: lot of the family, manual mode opens F1")
            << 1 << 1 << int(ModoManual) << "100" << false << 1.0 << "LOTE DESOSSA BOVINOS" << true << "";
        // The same lot is accepted as in scale mode, but the reader mode does not open F1, which
        // stays disabled.
        QTest::newRow("yield: lot of the family, reader mode leaves F1")
            << 1 << 1 << int(ModoLeitor) << "401" << false << 901.0 << "DIANTEIRO ESPECIAL" << false << "";
        // A refused lot still shows its description, so the operator sees which lot was typed,
        // while the id becomes 0 and F1 is closed.
        QTest::newRow("yield: lot of another family")
            << 1 << 1 << int(ModoBalanca) << "403" << true << 0.0 << "TRASEIRO ESPECIAL" << false << foraDaFamilia;
        QTest::newRow("yield: lot without family")
            << 1 << 1 << int(ModoBalanca) << "200" << true << 0.0 << "LOTE REPROCESSO" << false << foraDaFamilia;
        // Lot 404 is in the right family but in company 2. It is not found at all, so the
        // description is emptied and the refusal is the one for a wrong family.
        QTest::newRow("yield: family's lot of another company")
            << 1 << 1 << int(ModoBalanca) << "404" << true << 0.0 << "" << false << foraDaFamilia;
        // The middle character is a letter O. The text must be treated as an unknown lot and not
        // end in a conversion error.
        QTest::newRow("yield: not a number") << 1 << 1 << int(ModoBalanca) << "4O1" << true << 0.0 << "" << false
                                             << foraDaFamilia;
        // Lot 403 is refused under yield control and accepted here. F1 keeps its value from before
        // the exit, since only yield control makes the exit change it.
        QTest::newRow("no yield: any lot of the company")
            << 1 << 0 << int(ModoBalanca) << "403" << false << 903.0 << "TRASEIRO ESPECIAL" << false << "";
        // Without yield control an unknown lot is silent: the id goes to 0 and the description is
        // emptied, but no message appears and F1 stays enabled.
        QTest::newRow("no yield: lot of another company")
            << 1 << 0 << int(ModoBalanca) << "406" << true << 0.0 << "" << true << "";
        QTest::newRow("no yield: unknown lot") << 1 << 0 << int(ModoBalanca) << "999" << true << 0.0 << "" << true
                                               << "";
        // Nothing happens: the previous lot (7, "ANTERIOR") stays.
        QTest::newRow("empty field") << 1 << 1 << int(ModoBalanca) << "  " << true << 7.0 << "ANTERIOR" << true << "";
        // Lot 403 would be refused with version 1. With version 2 the exit leaves the id, the
        // description and F1 as they were, even with yield control on.
        QTest::newRow("stock-control version 2")
            << 2 << 1 << int(ModoBalanca) << "403" << true << 7.0 << "ANTERIOR" << true << "";
    }
    // Plants a recognisable previous lot, runs the exit once and compares what it left in the
    // state, the view and the messages.
    void lot_field_exit()
    {
        QFETCH(int, versao);
        QFETCH(int, rendimento);
        QFETCH(int, modo);
        QFETCH(QString, lote);
        QFETCH(bool, botaoAntes);
        QFETCH(double, idLote);
        QFETCH(QString, descricao);
        QFETCH(bool, botaoDepois);
        QFETCH(QString, erro);
        // Declared before the station, so it is already there for messages raised while the
        // station opens and is destroyed after it.
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        station.core.state().versaoControleEstoque = versao;
        station.core.state().utiliza_rendimento = rendimento;
        // 7 is not the id expected for any resolved lot, and 0 stands for a refused one. Finding 7
        // afterwards therefore proves that the exit did not touch the lot.
        station.core.state().id_parametro_lote = 7;
        station.view.setCaption(ctl::lblDescricaoLote, QStringLiteral("ANTERIOR"));
        station.view.setIndex(ctl::cxRadioGroup1, modo);
        station.view.setEnabled(ctl::SpeedButton10, botaoAntes);
        station.view.setText(ctl::Edit4, lote);

        station.core.Edit4Exit();

        QCOMPARE(station.core.state().id_parametro_lote, idLote);
        QCOMPARE(station.view.caption(ctl::lblDescricaoLote), descricao);
        QCOMPARE(station.view.enabled(ctl::SpeedButton10), botaoDepois);
        if (erro.isEmpty()) {
            QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
        } else {
            // Exactly one message: a second one would mean that the refusal was repeated or that
            // another check ran after it.
            QCOMPARE(op.messages().size(), 1);
            QCOMPARE(op.lastMessage().kind, platform::MessageKind::Error);
            QCOMPARE(op.lastMessage().text, erro);
        }
    }

    // The expected numbers are in text order, because the test sorts what it reads before
    // comparing.
    void lot_search_statement_data()
    {
        QTest::addColumn<int>("linha");
        QTest::addColumn<int>("ordem");
        QTest::addColumn<int>("rendimento");
        QTest::addColumn<int>("especie"); // -1: none selected
        QTest::addColumn<QStringList>("lotes");
        // The other lots each fail one condition: 402 is of species 2, 403 of family 1, 404 of
        // company 2, 405 of another user, and 200 and 300 belong to the supervisor only.
        QTest::newRow("yield: the family's lots of the species") << 1 << 4 << 1 << 1 << QStringList{"100", "401"};
        QTest::newRow("yield: the other species") << 1 << 4 << 1 << 2 << QStringList{"402"};
        // Dropping the family condition adds only 403. The company, user and species conditions
        // still hold, so 404, 405, 406 and 402 stay out.
        QTest::newRow("no yield: every family") << 1 << 4 << 0 << 1 << QStringList{"100", "401", "403"};
        QTest::newRow("no yield: the other species") << 1 << 4 << 0 << 2 << QStringList{"402"};
        // With yield control an order without family matches no lot; the family condition is not
        // skipped. The next row shows the same order getting all families once yield control is
        // off.
        QTest::newRow("yield, order without family") << 4 << 11 << 1 << 1 << QStringList{};
        QTest::newRow("no yield, order without family") << 4 << 11 << 0 << 1 << QStringList{"100", "401", "403"};
        QTest::newRow("no species selected") << 1 << 4 << 0 << -1 << QStringList{};
    }
    // Executes the statement instead of comparing its text, so the conditions may be rewritten as
    // long as the same lots and column titles come out.
    void lot_search_statement()
    {
        QFETCH(int, linha);
        QFETCH(int, ordem);
        QFETCH(int, rendimento);
        QFETCH(int, especie);
        QFETCH(QStringList, lotes);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.open(linha, ordem));
        station.core.state().utiliza_rendimento = rendimento;
        // Must come before the statement and its values are requested, since the species is taken
        // from the current selection.
        escolheEspecie(station, especie);

        const QString sql = station.core.sqlBuscaLote();
        QVERIFY(sql.contains(QStringLiteral("/*PRG #5107*/")));
        QVERIFY(!sql.contains(QStringLiteral("operador"))); // the user's name is a bound value
        const StationCore::Parametros valores = station.core.parametrosBuscaLote();
        QVERIFY(valores.contains(qMakePair(QStringLiteral("USUARIO"), QVariant(QStringLiteral("operador")))));

        // Wrapped as a subquery, so the statement has to stay valid inside parentheses and give
        // its columns distinct, usable names.
        db::Query query(QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") pesquisa"));
        // The values are bound by name from the list that goes with the statement; a parameter
        // added to one must be added to the other.
        for (const auto& [nome, valor] : valores)
            query.bind(nome, valor);
        QStringList lidos;
        QStringList colunas;
        while (query.next()) {
            // The titles are taken once, from the first row. An empty result leaves them empty,
            // which is why they are compared only when lots are expected.
            if (colunas.isEmpty())
                for (int i = 0; i < query.record().count(); ++i)
                    colunas << query.record().fieldName(i);
            lidos << query.value(0).toString();
        }
        lidos.sort();
        QCOMPARE(lidos, lotes);
        if (!lotes.isEmpty())
            QCOMPARE(colunas, QStringLiteral("Número Lote,Descrição,Empresa,Origem,Operação").split(u','));
    }

    // An invalid QVariant stands for a cancelled search. The description tells whether the exit
    // ran: "ANTERIOR" survives only if it did not.
    void search_button_hands_the_lot_over_data()
    {
        QTest::addColumn<QVariant>("escolhido");
        QTest::addColumn<QString>("lote");
        QTest::addColumn<QString>("descricao");
        QTest::newRow("chosen lot replaces the typed one and runs the exit")
            << QVariant(QStringLiteral("401")) << "401" << "DIANTEIRO ESPECIAL";
        QTest::newRow("cancelled keeps the typed lot without the exit") << QVariant() << "100" << "ANTERIOR";
    }
    void search_button_hands_the_lot_over()
    {
        QFETCH(QVariant, escolhido);
        QFETCH(QString, lote);
        QFETCH(QString, descricao);
        test::ScriptedOperator op;
        StationFixture station;
        QVERIFY(station.choose(1, 4));
        station.core.state().utiliza_rendimento = 1;
        station.view.setText(ctl::Edit4, QStringLiteral("100"));
        station.view.setCaption(ctl::lblDescricaoLote, QStringLiteral("ANTERIOR"));
        // Zero is not expected for any of the three, so a search that was never opened fails the
        // comparisons below.
        int coluna = 0, colunaInicial = 0, operador = 0;
        // Takes the place of the search window: it records how the search was asked for and
        // answers at once with the row's choice.
        station.screen.pesquisa = [&](const QString&, const StationCore::Parametros&, int c, int ci, int o) {
            coluna = c;
            colunaInicial = ci;
            operador = o;
            return escolhido;
        };

        station.core.SpeedButton12Click();

        // value(0) gives an empty name when no focus was requested, so the comparison fails
        // cleanly instead of reading past the end of the list.
        QCOMPARE(station.view.focusRequests().value(0), ctl::Edit4);
        QCOMPARE(coluna, 1);
        // Column 2 is "Descrição", counting from 1 in the statement's order; the test with the
        // real form reads that title in the search window.
        QCOMPARE(colunaInicial, 2);
        QCOMPARE(operador, 1); // "Iniciado"
        QCOMPARE(station.view.text(ctl::Edit4), lote);
        QCOMPARE(station.view.caption(ctl::lblDescricaoLote), descricao);
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
    }

    // The station as the operator meets it with yield control: F3 in the lot field opens the
    // search, which is cancelled; "..." opens it again, a typed word leaves one lot, which replaces
    // the order's lot in the lot field, with its description.
    void lot_search_from_the_station()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        // The station's scale is pointed at the local server before the form is built, with the
        // port the server was actually given.
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                            "WHERE id_parametro_balanca_item = 1").arg(scale.server.serverPort()));
        exec(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'"));
        utilizaRendimento(1);

        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(4));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);

        // The results are only collected while the form runs and are checked after it closes. A
        // failing check inside a lambda would return from the lambda alone and leave the form
        // open.
        QString titulo, colunaInicial, operador, loteInicial, loteAposCancelar, lote, descricao;
        QStringList lotesListados;
        bool focoNoLote = false;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            // Stopped first, because the search opened below runs its own event loop, in which
            // another timeout would start this handler again.
            poll.stop();
            auto* campoLote = form.findChild<QLineEdit*>(ctl::Edit4);
            campoLote->setFocus();
            focoNoLote = form.focusWidget() == campoLote; // the window's focus, active or not
            loteInicial = campoLote->text(); // the order's lot
            // Scheduled before the key is pressed: the search is modal, so keyClick returns only
            // after the window has closed. The callback runs inside the window's event loop and
            // reads it before cancelling.
            QTimer::singleShot(0, &form, [&] {
                auto* dialog = qobject_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
                // Without a search window the collected texts stay empty and the comparisons at
                // the end report it.
                if (!dialog)
                    return;
                titulo = dialog->windowTitle();
                colunaInicial = dialog->ComboBox1->currentText();
                operador = dialog->ComboBox2->currentText();
                for (int i = 0; i < dialog->DBGrid1->model()->rowCount(); ++i)
                    lotesListados << dialog->DBGrid1->model()->index(i, 0).data().toString();
                dialog->B_Cancela->click();
            });
            QTest::keyClick(campoLote, Qt::Key_F3);
            loteAposCancelar = campoLote->text();

            QTimer::singleShot(0, &form, [&] {
                auto* dialog = qobject_cast<forms::TF_PesquisaGlobal5*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // "diant" matches "DIANTEIRO ESPECIAL" (401) and not "LOTE DESOSSA BOVINOS" (100),
                // whatever the case of the letters.
                QTest::keyClicks(dialog->Word_Search, QStringLiteral("diant"));
                dialog->B_Localizar->click(); // one lot left: chosen at once
            });
            QTest::mouseClick(form.findChild<QPushButton*>(ctl::SpeedButton3), Qt::LeftButton);
            lote = campoLote->text();
            descricao = form.findChild<QLabel*>(ctl::lblDescricaoLote)->text();
            // Ends form.exec(), so the checks below can run.
            form.B_Sair->click();
        });
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();
        // Restored before the first check, since a failing check leaves the method at once and
        // would keep yield control on in the shared database.
        utilizaRendimento(0);

        QVERIFY(focoNoLote);
        QCOMPARE(titulo.trimmed(), QStringLiteral("Pesquisa"));
        QCOMPARE(colunaInicial, QStringLiteral("Descrição"));
        QCOMPARE(operador, QStringLiteral("Iniciado"));
        lotesListados.sort();
        // The same two lots as the statement gives for the family and species 1, here seen in the
        // window's grid.
        QCOMPARE(lotesListados, (QStringList{"100", "401"}));
        QCOMPARE(loteInicial, QStringLiteral("100"));
        QCOMPARE(loteAposCancelar, loteInicial);
        QCOMPARE(lote, QStringLiteral("401"));
        QCOMPARE(descricao, QStringLiteral("DIANTEIRO ESPECIAL"));
        QVERIFY2(op.messages().isEmpty(), qPrintable(op.texts().join(u'|')));
    }
};

KORVA_TEST(LotSelectionTest)
#include "lot_selection_test.moc"
