/*
 * Drives the weighing reversal dialog by keyboard and mouse through the real chain of modal
 * windows: list, station, dialog. Each window blocks the code that opened it, so the handler for
 * the next window is registered before the key or click that opens it, and each handler closes its
 * own window to let the one below go on. Two tests type a label and then read box 11 back from the
 * database to see whether its weighing was reversed. The last one sets up a serial reader over a
 * pseudo-terminal and checks the settings file that results.
 */
#include "db/query.h"
#include "devices/pty_pair.h"
#include "devices/rotinas.h"
#include "devices/serial_settings.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "scripted_operator.h"
#include "station/screen/serial_port_dialog.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_registry.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace korva;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaDetalheEstorno;
using station::TF_PesagemDesossaDetalhe;

// The way to the weighing reversal dialog: the list under the host's exec(), the station opened
// for order 1, Alt+F10; the demo's box 00000011 was consumed by order 1's reader weighing.
class WeighingReversalDialogTest : public QObject {
    Q_OBJECT

    static bool inDialog(test::HostHarness& host, const std::function<void(TF_PesagemDesossaDetalheEstorno&)>& scenario)
    {
        // With no reader port and entry form 'M' the dialog comes up with chkManual ticked, so a
        // label can be typed without a device. Both updates come before the list opens.
        host.session().admin("UPDATE korva_pcp.parametro_balanca SET porta_leitor = NULL, tipo_leitor = 'L'");
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'M' WHERE id_linha_producao = 1");
        return host.runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            // Registered before the click on b_detalhe below, which does not return until the
            // station has closed.
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<TF_PesagemDesossaDetalheEstorno>([&](TF_PesagemDesossaDetalheEstorno& dialogo) {
                    scenario(dialogo);
                    // A failed QVERIFY inside the scenario returns only from the scenario, so the
                    // dialog may still be open here. F4 closes it without reversing anything;
                    // otherwise the Alt+F10 press below would never return and the test would
                    // hang.
                    if (dialogo.isVisible())
                        test::pressKey(&dialogo, Qt::Key_F4);
                });
                test::pressKey(&station, Qt::Key_F10, Qt::AltModifier);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
    }

    // Sums box 11 up as its cancelado flag and its number of weighings. "1 1" is the box consumed
    // by its one weighing, "0 0" the box free again with the weighing gone, so both halves of a
    // reversal are checked in one comparison.
    static QString caixa11(test::HostHarness& host)
    {
        db::Query q(host.session().connection(),
                    QStringLiteral("SELECT cancelado || ' ' || (SELECT count(*) FROM korva_pec.pesagem_desossa p WHERE "
                                   "p.id_lote_entrada = 11) FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11"));
        return q.scalar().toString();
    }

private Q_SLOTS:
    // Set before any test builds its host, with the terminal name the demo plant uses.
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }

    void a_typed_label_shown_and_reversed_data()
    {
        // tecla is the key pressed once the label is on show, comRetorno keeps the demo's return
        // of box 11, depois is the text expected from caixa11, and mensagens is the full list of
        // messages the operator gets.
        QTest::addColumn<int>("tecla");
        QTest::addColumn<bool>("comRetorno");
        QTest::addColumn<QString>("depois");
        QTest::addColumn<QStringList>("mensagens");
        // The station tells which weighing went with the label (the demo's weighing 1 of box 11).
        const QString estornada = QStringLiteral("Pesagem estornada.\rPesagem 1 - 1001 TRASEIRO BOVINO RESFRIADO - 80.500 kg");
        QTest::newRow("F5: reversed") << int(Qt::Key_F5) << false << "0 0" << QStringList{estornada};
        QTest::newRow("F8: reversed at once") << int(Qt::Key_F8) << false << "0 0" << QStringList{estornada};
        QTest::newRow("F4: nothing") << int(Qt::Key_F4) << false << "1 1" << QStringList();
        // The refusal leaves both halves untouched, hence "1 1" again, the same state as after F4
        // but with a message.
        QTest::newRow("F5 on a box with a return: refused")
            << int(Qt::Key_F5) << true << "1 1"
            << QStringList{"Esta pesagem tem retorno de matéria-prima! Estorne o retorno antes de estornar a pesagem."};
    }
    void a_typed_label_shown_and_reversed()
    {
        QFETCH(int, tecla);
        QFETCH(bool, comRetorno);
        QFETCH(QString, depois);
        QFETCH(QStringList, mensagens);
        test::ScriptedOperator op;
        test::HostHarness host;
        if (!comRetorno) // the demo returned part of box 11 as box 00000012
            host.session().admin("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 11");
        // Set only after the label details have been compared, so a run in which the dialog never
        // opened, or stopped half way, cannot pass.
        bool mostrou = false;
        const bool ran = inDialog(host, [&](TF_PesagemDesossaDetalheEstorno& dialogo) {
            QVERIFY(dialogo.chkManual->isChecked());
            QVERIFY(!dialogo.SpeedButton2->isEnabled());
            dialogo.edtEtiqueta->setFocus();
            test::typeText(&dialogo, QStringLiteral("00000011"));
            test::pressKey(&dialogo, Qt::Key_Return);
            // The button starts disabled, as checked above, so its becoming enabled tells that the
            // label was found and the details are filled in.
            QVERIFY(QTest::qWaitFor([&] { return dialogo.SpeedButton2->isEnabled(); }, 5000));
            QCOMPARE(dialogo.Label10->text(), QStringLiteral("00000011"));
            QCOMPARE(dialogo.Label16->text(), QStringLiteral("80.500"));
            QCOMPARE(dialogo.Label4->text(), QStringLiteral("1001 - TRASEIRO BOVINO RESFRIADO"));
            mostrou = true;
            test::pressKey(&dialogo, tecla);
            // The dialog closes in each of the four rows, even when the reversal is refused.
            QVERIFY(QTest::qWaitFor([&] { return !dialogo.isVisible(); }, 5000));
        });
        QVERIFY(ran);
        QVERIFY(mostrou);
        QCOMPARE(caixa11(host), depois);
        QCOMPARE(op.texts(), mensagens);
    }

    void f8_with_no_label_shown_reverses_nothing()
    {
        // A label shown, then one not found: the details are cleared, and F8 (OK even while OK is
        // disabled) must not reverse the label that is no longer on show.
        test::ScriptedOperator op;
        test::HostHarness host;
        const bool ran = inDialog(host, [&](TF_PesagemDesossaDetalheEstorno& dialogo) {
            dialogo.edtEtiqueta->setFocus();
            test::typeText(&dialogo, QStringLiteral("00000011"));
            test::pressKey(&dialogo, Qt::Key_Return);
            QVERIFY(QTest::qWaitFor([&] { return dialogo.SpeedButton2->isEnabled(); }, 5000));
            dialogo.edtEtiqueta->setFocus();
            test::typeText(&dialogo, QStringLiteral("00000099"));
            test::pressKey(&dialogo, Qt::Key_Return);
            // The wait ends when the failed lookup has disabled the button again; without it F8
            // could arrive while the first label is still loaded.
            QVERIFY(QTest::qWaitFor([&] { return !dialogo.SpeedButton2->isEnabled(); }, 5000));
            QVERIFY(dialogo.Label10->text().isEmpty());
            test::pressKey(&dialogo, Qt::Key_F8);
            // F8 still closes the dialog, so closing alone proves nothing; the state of box 11
            // below does.
            QVERIFY(QTest::qWaitFor([&] { return !dialogo.isVisible(); }, 5000));
        });
        QVERIFY(ran);
        QCOMPARE(caixa11(host), QStringLiteral("1 1"));
        // The failed lookup gives the only message. A reversal would have added "Pesagem
        // estornada." to the list.
        QCOMPARE(op.texts(), QStringList{QStringLiteral("Etiqueta não Encontrada !")});
    }

    void configurar_sets_the_serial_reader_up_and_opens_it_again()
    {
        QTemporaryDir pasta;
        // Changed before the host is built, so that the settings file lands in a folder of this
        // test's own, which QTemporaryDir deletes at the end.
        qputenv("TMPDIR", QFile::encodeName(pasta.path())); // the peripheral folder, PORT.INI in it
        devices::PtyPair leitor;
        QVERIFY(leitor.isValid());
        test::ScriptedOperator op;
        test::HostHarness host;
        host.session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'M' WHERE id_linha_producao = 1");
        // The handlers only note results in these variables, and the checks follow once the
        // windows have closed. A QVERIFY failing in a handler would return before the click that
        // closes its window.
        bool perguntou = false;
        bool conectado = false;
        int velocidadeGuardada = 0;
        const bool ran = host.runModalList([&](TF_PesagemDesossa& list) {
            // The reader's port is the slave end of the pseudo-terminal. It is written once the
            // list is running and before the station opens.
            host.session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = '%1', "
                                                "tipo_leitor = 'S', bits_segundos_leitor = 9600")
                                     .arg(leitor.slavePath()));
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                test::whenModal<TF_PesagemDesossaDetalheEstorno>([&](TF_PesagemDesossaDetalheEstorno& dialogo) {
                    QVERIFY(dialogo.btnConfigurar->isVisible());
                    test::whenModal<station::SerialPortDialog>([&](station::SerialPortDialog& porta) {
                        // The port dialog has to come up with the port from the database already
                        // selected.
                        perguntou = porta.cmbPorta->currentText() == leitor.slavePath();
                        // 19200 differs from the 9600 stored above, so finding it in the file
                        // proves that the operator's choice was saved.
                        porta.cmbVelocidade->setCurrentIndex(porta.cmbVelocidade->findData(19200));
                        test::click(porta.btnOk);
                    });
                    test::click(dialogo.btnConfigurar);
                    // Can be read straight after the click, because the click returns only when
                    // the port dialog has closed. Green shows the reader open with the new
                    // settings.
                    conectado = dialogo.ComLed3->styleSheet().contains(QStringLiteral("green"));
                    devices::SerialSettings guardadas;
                    // If the file is missing or unreadable the speed stays 0 and the comparison
                    // with 19200 fails.
                    if (guardadas.load(QDir(devices::PastaTemporariaPerifericos()).filePath(QStringLiteral("PORT.INI"))))
                        velocidadeGuardada = guardadas.baudRate;
                    test::click(dialogo.SpeedButton1);
                });
                test::pressKey(&station, Qt::Key_F10, Qt::AltModifier);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
        // Restored before the checks, since a failing one returns at once and would leave later
        // tests with a folder that no longer exists.
        qunsetenv("TMPDIR");
        QVERIFY2(ran, qPrintable(op.texts().join(u'|')));
        QVERIFY(perguntou);
        QVERIFY(conectado);
        QCOMPARE(velocidadeGuardada, 19200);
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
    }
};

KORVA_TEST(WeighingReversalDialogTest)
#include "weighing_reversal_dialog_test.moc"
