/*
 * Runs the return screen under exec() and plays the operator in it. whenActive() is called before
 * a window opens, waits for it with a timer, sends keys from inside its event loop and closes it
 * if the step has not. The peripherals are simulated at the far end of real connections: a TCP
 * scale on loopback, pseudo terminals for the serial scale and reader, and a file or a captured
 * request for the printer. Where a test opens a db::Transaction, the screen's writes join it and
 * are rolled back at the end. Several observations are stored and compared after exec() has
 * returned.
 */
#include "control/tf_verifica_senha.h"
#include "db/transaction.h"
#include "devices/parametrizacao_periferico.h"
#include "devices/port_map.h"
#include "devices/pty_pair.h"
#include "devices/scale_simulator.h"
#include "forms/tf_pesquisa_global5.h"
#include "labels/tf_impressao_2via.h"
#include "returns/tf_pesagem_desossa_retorno.h"
#include "returns/tf_pesagem_desossa_retorno_estorno.h"
#include "returns_fixture.h"
#include "scripted_operator.h"
#include "tcp_scale.h"
#include "test_registry.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTableView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace korva;
using returns::TF_PesagemDesossaRetorno;

namespace {

// Runs `step` once a modal window of type T is up and active, from inside its exec().
template <typename T>
void whenActive(std::function<void(T&)> step)
{
    // The timer and the counter live on the heap because whenActive() returns before the window
    // appears. The two ways out of the lambda, window found and limit reached, both stop the timer
    // and free the two.
    auto* poll = new QTimer(qApp);
    auto* tries = new int(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, tries, step] {
        // The cast gives null while another kind of window is the active modal one. So a handler
        // for a nested dialog, set from inside the screen's own handler, keeps waiting until that
        // dialog is on top.
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (window && window->isVisible() && QApplication::activeWindow() != window)
            window->activateWindow();
        if (window && window->isVisible() && QApplication::activeWindow() == window) {
            // Stopped before the step runs: the step presses keys and waits, which runs event
            // loops, and a timer still going would enter this lambda again and start the step
            // twice.
            poll->stop();
            poll->deleteLater();
            delete tries;
            step(*window);
            // Closes a window the step left open, also after a failed check, so that its exec()
            // returns.
            if (window->isVisible())
                window->reject();
        } else if (++*tries > 500) {
            poll->stop();
            poll->deleteLater();
            delete tries;
            QTest::qFail("the modal window did not come up", __FILE__, __LINE__);
        }
    });
    // At 20 ms a tick, the 500 tries allowed above make a limit of about ten seconds.
    poll->start(20);
}

int returnsOf(double idLoteEntrada)
{
    // Counts by the box that was read, not by the new box a return creates, so several returns
    // from one box add up.
    db::Query query(QStringLiteral("SELECT count(*) FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = :id"));
    query.bind(QStringLiteral("id"), idLoteEntrada);
    return query.scalar().toInt();
}

} // namespace

// The return screen as the operator meets it: opened modally, a TCP scale on loopback, labels typed.
class ReturnScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ReturnsDatabase> m_db;
    test::ReturnListDouble m_list;

    devices::TParametrizacaoPeriferico parametros(quint16 porta) const
    {
        devices::TParametrizacaoPeriferico p;
        // The stored parameters are loaded first and the test's own settings go over them. "I"
        // goes with the IP address and port, and the port belongs to the scale of the running
        // test; the serial test later changes it to "S" with a COM port.
        devices::CarregarParametrizacaoPeriferico(1, QStringLiteral("DESOSSA01"), 0, p);
        p.balancaComunicacao = QStringLiteral("I");
        p.balancaIP = QStringLiteral("127.0.0.1");
        p.balancaIpPorta = porta;
        p.TipoLeitor = QStringLiteral("L");
        p.TempoEspera = 0;
        return p;
    }

private Q_SLOTS:
    void initTestCase() { m_db = std::make_unique<test::ReturnsDatabase>(); }
    void cleanupTestCase() { m_db.reset(); }
    // One function moves the list to order 2, so order 1 is set again before each of them.
    void init() { QVERIFY(m_list.setCurrentOrder(1)); }

    void a_return_weighed_on_the_scale_is_recorded_labelled_and_reversed()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        test::ScriptedOperator scripted;
        db::Transaction undo(db::database()); // the screen's writes join it and are undone
        // The 0.5 is the tare: the load of 12.75 must give a net weight of 12.250.
        TF_PesagemDesossaRetorno screen(m_list, parametros(scale.server.serverPort()), 0.5,
                                        QStringLiteral("tcp://127.0.0.1:9100"));
        QList<returns::ReturnLabelRequest> labels;
        // Takes the place of the screen's own label output, so the request is kept in `labels` and
        // nothing has to listen at the printer address.
        screen.gerarEtiqueta() = [&](const returns::ReturnLabelRequest& request) { labels.append(request); };
        bool reached = false;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            QCOMPARE(form.btnAbrirPesagem->text(), QStringLiteral("F1-&Abrir Pesagem"));
            QVERIFY(form.lblPesagemDesativada->isVisible());
            QVERIFY(form.chkManual->isChecked());
            QTest::keyClick(&form, Qt::Key_F1);
            QCOMPARE(form.btnAbrirPesagem->text(), QStringLiteral("F1-E&ncerrar Pesagem"));
            QCOMPARE(form.edtProduto->text(), QStringLiteral("1001"));
            QCOMPARE(form.lblDescricaoProduto->text(), QStringLiteral("TRASEIRO BOVINO RESFRIADO"));
            form.edtManualID->setFocus();
            QTest::keyClicks(form.edtManualID, QStringLiteral("00000011"));
            // Return leaves the field and looks up box 00000011: its weight of 80.500 appears and
            // the weighing begins, after which the scale connection is awaited.
            QTest::keyClick(form.edtManualID, Qt::Key_Return);
            QCOMPARE(form.lblPesoEtiqueta->text(), QStringLiteral("80.500"));
            QVERIFY(form.core().Pesando);
            QTRY_VERIFY_WITH_TIMEOUT(scale.connected() == 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(form.lblPesoBruto->text(), QStringLiteral("0.000"), 5000); // unloaded
            // The load goes on only after the empty reading has been shown, so the screen sees the
            // weight rise from 0.000 and does not start loaded.
            scale.simulator.apply(QStringLiteral("load 12.75"));
            QTRY_VERIFY_WITH_TIMEOUT(form.btnConfirma->isEnabled(), 5000);
            QCOMPARE(form.lblPesoLiquido->text(), QStringLiteral("12.250"));
            QTest::keyClick(&form, Qt::Key_F5);
            QCOMPARE(form.lblMensagem->text(),
                     QStringLiteral("Etiqueta : 00000011. Peso Liquido: 12.25, Gravada com Sucesso"));
            QVERIFY(!form.btnConfirma->isEnabled());
            // The demo's return was there before, so the new one makes two rows. Row 0 is the
            // newest and column 4 holds the net weight.
            QCOMPARE(form.grdRetornos->model()->rowCount(), 2);
            QCOMPARE(form.grdRetornos->model()->index(0, 4).data().toString(), QStringLiteral("12.250"));

            // Ctrl+F2: the reversal dialog, F5 there reverses the newest return.
            whenActive<returns::TF_PesagemDesossaRetornoEstorno>([&](returns::TF_PesagemDesossaRetornoEstorno& dialog) {
                QCOMPARE(dialog.lblPeso->text(), QStringLiteral("12.250"));
                QTest::keyClick(&dialog, Qt::Key_F5);
            });
            // This key press comes back only when the reversal dialog has closed, so the grid is
            // checked after the reversal: from two rows to one.
            QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier);
            QCOMPARE(form.grdRetornos->model()->rowCount(), 1);
            QCOMPARE(form.btnAbrirPesagem->text(), QStringLiteral("F1-E&ncerrar Pesagem")); // reopened
            reached = true;
        });
        screen.exec();
        QVERIFY(reached);
        // The one request belongs to the recorded return; the reversal asks for no label. Box 11
        // is back to its single earlier return.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().portaImpressora, QStringLiteral("tcp://127.0.0.1:9100"));
        QCOMPARE(returnsOf(11), 1);
        // Recording shows its success in lblMensagem, so the reversal's message is the one text
        // told to the operator.
        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("Estorno realizado com sucesso!")});
    }

    // A label the reader delivers while the weighing is closed is still there, and read, once F1
    // opens the weighing.
    void a_label_read_before_f1_is_kept()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        test::ScriptedOperator scripted;
        db::Transaction undo(db::database());
        TF_PesagemDesossaRetorno screen(m_list, parametros(scale.server.serverPort()), 0.5,
                                        QStringLiteral("tcp://127.0.0.1:9100"));
        QString etiqueta, peso;
        bool pesando = false;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            QCOMPARE(form.btnAbrirPesagem->text(), QStringLiteral("F1-&Abrir Pesagem"));
            // Hands the label straight to the reader's packet handler, without a serial port,
            // while the weighing is closed. F1 must then take it up: the field is filled, the
            // weight of 80.500 shown and the weighing begun, with nothing typed.
            form.ComDataPacketLeitorPacket(QStringLiteral("00000011"));
            QTest::keyClick(&form, Qt::Key_F1);
            etiqueta = form.edtManualID->text();
            peso = form.lblPesoEtiqueta->text();
            pesando = form.core().Pesando;
            form.close();
        });
        screen.exec();
        QCOMPARE(etiqueta, QStringLiteral("00000011"));
        QCOMPARE(peso, QStringLiteral("80.500"));
        QVERIFY(pesando);
    }

    void the_tare_is_typed_only_once_weighing_is_opened()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        test::ScriptedOperator scripted;
        TF_PesagemDesossaRetorno screen(m_list, parametros(scale.server.serverPort()), 0.5, QString());
        bool reached = false;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            // Until F1 opens the weighing the tare field is disabled, and F8, which moves the
            // focus there, must have no effect.
            QVERIFY(!form.edtTara->isEnabled());
            QTest::keyClick(&form, Qt::Key_F8);
            QVERIFY(!form.edtTara->hasFocus());
            QTest::keyClick(&form, Qt::Key_F1);
            QVERIFY(form.edtTara->isEnabled());
            QTest::keyClick(&form, Qt::Key_F8);
            QVERIFY(form.edtTara->hasFocus());
            reached = true;
        });
        screen.exec();
        QVERIFY(reached);
    }

    void the_new_box_label_goes_to_the_printer_once_recorded()
    {
        test::TcpScale scale;
        QVERIFY(scale.server.isListening());
        test::ScriptedOperator scripted;
        // Switches label printing on for product 1001, the product of order 1, before the screen
        // is created.
        m_db->admin(QStringLiteral("UPDATE korva_ven.produto SET imprimir_etiqueta_producao = 1 WHERE codigo_produto = 1001"));
        QTemporaryDir folder;
        // A file path is passed as the printer port, so the label ends up in a file.
        // gerarEtiqueta() is not replaced here, which leaves the screen's own label output to run.
        const QString printer = folder.filePath(QStringLiteral("zebra.prn"));
        TF_PesagemDesossaRetorno screen(m_list, parametros(scale.server.serverPort()), 0, printer);
        QString numero;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            QTest::keyClick(&form, Qt::Key_F1);
            form.chkPesagemAuto->setChecked(true);
            form.edtManualID->setFocus();
            QTest::keyClicks(form.edtManualID, QStringLiteral("00000011"));
            QTest::keyClick(form.edtManualID, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(scale.connected() == 1, 5000);
            scale.simulator.apply(QStringLiteral("load 2.5"));
            // Automatic weighing: the stable load confirms by itself.
            QTRY_VERIFY_WITH_TIMEOUT(form.grdRetornos->model()->rowCount() == 2, 5000);
            // The number of the new box is known only after recording, so it is read from the
            // newest row to be looked for in the label.
            numero = form.grdRetornos->model()->index(0, 0).data().toString();
            // The file may appear later than the row does, so it is awaited inside the step, where
            // the screen's event loop is still running.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(printer), 10000);
        });
        screen.exec();
        QFile file(printer);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString zpl = QString::fromUtf8(file.readAll());
        // In ZPL the text of a field stands between ^FD and ^FS, so this matches a whole field and
        // not digits inside a longer text. With a tare of 0, the load of 2.5 is printed as 2.500
        // kg.
        QVERIFY2(zpl.contains(QStringLiteral("^FD") + numero + QStringLiteral("^FS")), qPrintable(zpl));
        QVERIFY(zpl.contains(QStringLiteral("Peso: 2.500 kg")));
        QVERIFY2(scripted.texts().isEmpty(), qPrintable(scripted.texts().join(u'|')));
    }

    void f3_lists_the_weighed_products_and_the_boxes_consumed()
    {
        test::ScriptedOperator scripted;
        devices::TParametrizacaoPeriferico p;
        p.TerminalSemPortaSerial = 1;
        p.TipoLeitor = QStringLiteral("L");
        TF_PesagemDesossaRetorno screen(m_list, p, 0, {});
        QStringList boxRow;
        QStringList products;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            QVERIFY(!form.btnPesquisaEtiqueta->isEnabled()); // weighing closed
            QTest::keyClick(&form, Qt::Key_F1);
            whenActive<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& search) {
                QCOMPARE(search.DBGrid1->model()->rowCount(), 1);
                // Keeps the row as header=value pairs, such as Peso=80.5, so a column can be
                // checked without relying on its position; only Serial is expected to come first.
                for (int column = 0; column < search.DBGrid1->model()->columnCount(); ++column)
                    boxRow << search.DBGrid1->model()->headerData(column, Qt::Horizontal).toString() + u'='
                                  + search.DBGrid1->model()->index(0, column).data().toString();
                search.DBGrid1->setCurrentIndex(search.DBGrid1->model()->index(0, 0));
                search.B_OK->click();
            });
            // The focused field decides what F3 searches: the consumed boxes here, the weighed
            // products further down with edtProduto.
            form.edtManualID->setFocus();
            QTest::keyClick(form.edtManualID, Qt::Key_F3);
            QCOMPARE(form.edtManualID->text(), QStringLiteral("00000011"));
            QCOMPARE(form.lblPesoEtiqueta->text(), QStringLiteral("80.500"));

            form.activateWindow(); // the offscreen platform does not give the focus back by itself
            QVERIFY(QTest::qWaitForWindowActive(&form));
            form.edtProduto->setFocus();
            form.edtProduto->clear();
            whenActive<forms::TF_PesquisaGlobal5>([&](forms::TF_PesquisaGlobal5& search) {
                for (int row = 0; row < search.DBGrid1->model()->rowCount(); ++row)
                    products << search.DBGrid1->model()->index(row, 0).data().toString();
                search.DBGrid1->setCurrentIndex(search.DBGrid1->model()->index(0, 0));
                search.B_OK->click();
            });
            QTest::keyClick(form.edtProduto, Qt::Key_F3);
            QCOMPARE(form.edtProduto->text(), QStringLiteral("1001"));
            QCOMPARE(form.lblDescricaoProduto->text(), QStringLiteral("TRASEIRO BOVINO RESFRIADO"));

            form.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            form.edtProduto->clear();
            form.edtManualID->setFocus();
            QTest::keyClick(form.edtManualID, Qt::Key_F3); // no product: refused before any search
        });
        screen.exec();
        QCOMPARE(boxRow.first(), QStringLiteral("Serial=00000011"));
        // The expected total is asked of the database, since returns recorded by functions that
        // ran before this one may add to it.
        const QString retornado = m_db->value(QStringLiteral("SELECT sum(peso_retorno)::float8 FROM korva_pec.entrada_desossa_retorno "
                                                             "WHERE id_lote_entrada_lido = 11")).toString();
        QVERIFY2(boxRow.contains(QStringLiteral("Peso Retornado=") + retornado), qPrintable(boxRow.join(u'|')));
        QVERIFY(boxRow.contains(QStringLiteral("Peso=80.5")));
        QCOMPARE(products, QStringList{QStringLiteral("1001")});
        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("É Necessário Informar o Produto!")});
    }

    void with_the_capture_protocol_f5_asks_the_serial_scale_and_its_answer_records()
    {
        devices::PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir temp;
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path())); // PORT.INI of the closed port goes there
        devices::PortMap map(false);
        map.add(QStringLiteral("COM5"), pty.slavePath());
        devices::installPortMap(map);
        // Stands before the screen, so the screen and its open port are gone before the port map
        // and TMPDIR are changed back.
        const auto restore = qScopeGuard([&] {
            devices::installPortMap(devices::PortMap::fromEnvironment());
            qputenv("TMPDIR", previousTmp);
        });

        test::ScriptedOperator scripted;
        db::Transaction undo(db::database());
        // Port 0 plays no part, as the communication is switched to serial just below.
        devices::TParametrizacaoPeriferico p = parametros(0);
        p.Parametrizado = true;
        p.balancaComunicacao = QStringLiteral("S");
        p.PortaComunicacao = QStringLiteral("COM5");
        p.BitsSegundos = 9600;
        p.BitsDados = 8;
        p.BitsParada = 1;
        p.Paridade = devices::ppNenhum;
        // With this protocol the scale answers on request: the command value 5 goes out as the
        // single byte 0x05, which is checked after exec().
        p.protocoloBalancaPrix = 1;
        p.ComandoLeituraPrix = 5;
        TF_PesagemDesossaRetorno screen(m_list, p, 0, {});
        screen.gerarEtiqueta() = [](const returns::ReturnLabelRequest&) {};
        QByteArray command;
        // The test checks a difference and not a fixed count, so earlier returns of box 11 do not
        // matter.
        const int before = returnsOf(11);
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            QVERIFY(!form.chkPesagemAuto->isEnabled()); // no automatic weighing with the protocol
            QTest::keyClick(&form, Qt::Key_F1);
            form.edtManualID->setFocus();
            QTest::keyClicks(form.edtManualID, QStringLiteral("00000011"));
            QTest::keyClick(form.edtManualID, Qt::Key_Return);
            // Confirm is enabled although no weight has been read, because F5 only sends the
            // request; the return is written when the answer of 3.25 comes in.
            QVERIFY(form.btnConfirma->isEnabled());
            QVERIFY(form.lblAguardandoPesagem->isVisible());
            QTest::keyClick(&form, Qt::Key_F5);
            command = pty.read(2000);
            QCOMPARE(returnsOf(11), before); // nothing yet: the scale answers first
            QVERIFY(pty.write(devices::scaleFrame(devices::ScaleModel::Generic, 3.25, true)));
            QTRY_COMPARE_WITH_TIMEOUT(returnsOf(11), before + 1, 5000);
        });
        screen.exec();
        QCOMPARE(command, QByteArray(1, '\x05'));
        QCOMPARE(m_db->value(QStringLiteral("SELECT peso_retorno::float8 FROM korva_pec.entrada_desossa_retorno "
                                            "WHERE id_lote_entrada_lido = 11 ORDER BY id_entrada_desossa_retorno DESC LIMIT 1")).toDouble(),
                 3.25);
        QVERIFY2(scripted.texts().isEmpty(), qPrintable(scripted.texts().join(u'|')));
    }

    void second_copy_needs_a_supervisor_with_the_right_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("right to print it") << "supervisor" << "supervisor" << true << QStringList{};
        QTest::newRow("without the right")
            << "operador" << "operador" << false
            << QStringList{QStringLiteral("Usuário sem permissão para emitir segunda via de etiqueta! Verifique as "
                                          "permissões no cadastro de funcionário!")};
    }
    void second_copy_needs_a_supervisor_with_the_right()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, printed);
        QFETCH(QStringList, messages);
        test::ScriptedOperator scripted;
        devices::TParametrizacaoPeriferico p;
        p.TerminalSemPortaSerial = 1;
        p.TipoLeitor = QStringLiteral("L");
        TF_PesagemDesossaRetorno screen(m_list, p, 0, QStringLiteral("ZEBRA"));
        QList<returns::ReturnLabelRequest> labels;
        screen.gerarEtiqueta() = [&](const returns::ReturnLabelRequest& request) { labels.append(request); };
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            whenActive<control::TF_VerificaSenha>([&](control::TF_VerificaSenha& login) {
                login.Usuario->setText(user);
                login.Senha->setText(password);
                // The second-copy dialog opens only for a user with the right. For the other row
                // its handler is not set, as it would wait for a window that does not come and
                // mark the test as failed.
                if (printed)
                    whenActive<labels::TF_Impressao2Via>([&](labels::TF_Impressao2Via& copy) {
                        QTest::keyClicks(copy.edtMotivo, QStringLiteral("2"));
                        copy.SpeedButton2->click();
                    });
                login.SpeedButton2Click();
            });
            QTest::keyClick(&form, Qt::Key_F10);
        });
        screen.exec();
        QCOMPARE(scripted.texts(), messages);
        QCOMPARE(labels.size(), printed ? 1 : 0);
        if (!printed)
            return;
        // Finds the newest return of order 1 and joins it to the box it created, not to the one
        // that was read, since the copy is printed for the new box.
        db::Query newest(QStringLiteral(
            "SELECT l.numero_caixa, l.id_lote_entrada FROM korva_pec.entrada_desossa_retorno r JOIN korva_pcp.lote_entrada l "
            "ON l.id_lote_entrada = r.id_lote_entrada_retorno WHERE r.id_ordem_producao = 1 "
            "ORDER BY r.id_entrada_desossa_retorno DESC LIMIT 1"));
        QVERIFY(newest.next());
        const returns::ReturnLabelRequest& copy = labels.first();
        QCOMPARE(copy.numeroCaixa, newest.value(0).toString()); // the grid's current row, the newest
        QCOMPARE(copy.idLoteEntrada.toDouble(), newest.value(1).toDouble());
        // The request must be marked as a second copy and carry the reason typed in the dialog, 2.
        QVERIFY(copy.seta2ViaImpressa);
        QCOMPARE(copy.idMotivoSegundaVia.toInt(), 2);
        QCOMPARE(copy.codigoEmpresa.toInt(), 1);
        QCOMPARE(copy.portaImpressora, QStringLiteral("ZEBRA"));
        QCOMPARE(copy.idLayoutImpressao, 1.0);
    }

    void the_reversal_dialog_gets_the_serial_reader_of_an_open_weighing()
    {
        // Closing the weighing for the reversal opens the screen's reader again; the dialog must
        // still find the port free and take the labels it reads.
        devices::PtyPair reader;
        QVERIFY(reader.isValid());
        QTemporaryDir temp;
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path())); // PORT.INI of the closed ports goes there
        devices::PortMap map(false);
        map.add(QStringLiteral("COM6"), reader.slavePath());
        devices::installPortMap(map);
        const auto restore = qScopeGuard([&] {
            devices::installPortMap(devices::PortMap::fromEnvironment());
            qputenv("TMPDIR", previousTmp);
        });
        test::ScriptedOperator scripted;
        db::Transaction undo(db::database());
        devices::TParametrizacaoPeriferico p = parametros(1);
        p.TerminalSemPortaSerial = 1; // no scale: only the reader is exercised
        p.Parametrizado = true;
        p.TipoLeitor = QStringLiteral("S");
        p.PortaComunicacaoLeitor = QStringLiteral("COM6");
        p.BitsSegundosLeitor = 9600;
        p.BitsDadosLeitor = 8;
        p.BitsParadaLeitor = 1;
        p.StringFimLeitor = QStringLiteral("\r");
        TF_PesagemDesossaRetorno screen(m_list, p, 0, {});
        QString lida;
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            // F6 is pressed only if the screen starts with manual entry on, because this test
            // needs the labels to come from the serial reader.
            if (form.chkManual->isChecked())
                QTest::keyClick(&form, Qt::Key_F6);
            QTest::keyClick(&form, Qt::Key_F1);
            QCOMPARE(form.btnAbrirPesagem->text(), QStringLiteral("F1-E&ncerrar Pesagem"));
            whenActive<returns::TF_PesagemDesossaRetornoEstorno>([&](returns::TF_PesagemDesossaRetornoEstorno& dialog) {
                // Written once the dialog is active. The bytes go to whoever has COM6 open, so the
                // label appears in the dialog only if the screen has let the port go.
                QVERIFY(reader.write(QByteArrayLiteral("00000012\r")));
                QTRY_COMPARE_WITH_TIMEOUT(dialog.edtEtiqueta->text(), QStringLiteral("00000012"), 5000);
                lida = dialog.edtEtiqueta->text();
                // Leaves the dialog without pressing F5, so no return is reversed and no text to
                // the operator is expected.
                QTest::keyClick(&dialog, Qt::Key_F4);
            });
            QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier);
        });
        screen.exec();
        QCOMPARE(lida, QStringLiteral("00000012"));
        QVERIFY2(scripted.texts().isEmpty(), qPrintable(scripted.texts().join(u'|')));
    }

    void reversal_without_returns_says_so()
    {
        QVERIFY(m_list.setCurrentOrder(2)); // nothing returned under this order
        test::ScriptedOperator scripted;
        devices::TParametrizacaoPeriferico p;
        p.TerminalSemPortaSerial = 1;
        p.TipoLeitor = QStringLiteral("L");
        TF_PesagemDesossaRetorno screen(m_list, p, 0, {});
        whenActive<TF_PesagemDesossaRetorno>([&](TF_PesagemDesossaRetorno& form) {
            // No handler for a further dialog is set: with nothing to reverse or to copy, both
            // keys must end in a message before a window opens.
            QTest::keyClick(&form, Qt::Key_F2, Qt::ControlModifier);
            QTest::keyClick(&form, Qt::Key_F10);
        });
        screen.exec();
        // The same text is expected twice, once for Ctrl+F2 and once for F10.
        QCOMPARE(scripted.texts(), (QStringList{QStringLiteral("ATENÇÃO! Não existe(m) pesagem(s) para esta operação."),
                                                QStringLiteral("ATENÇÃO! Não existe(m) pesagem(s) para esta operação.")}));
    }
};

KORVA_TEST(ReturnScreenTest)
#include "return_screen_test.moc"
