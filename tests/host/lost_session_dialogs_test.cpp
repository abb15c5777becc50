#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "control/tf_processar_contabilizacao_inconsistencia.h"
#include "db/connection_loss.h"
#include "db/query.h"
#include "devices/pty_pair.h"
#include "entry_list/tf_pesagem_desossa.h"
#include "host_harness.h"
#include "platform/report_document.h"
#include "returns/tf_pesagem_desossa_detalhe_estorno.h"
#include "scripted_operator.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "test_registry.h"

#include <QAbstractItemModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace korva;
using control::TF_ProcessarContabilizacaoInconsistencia;
using entry_list::TF_PesagemDesossa;
using returns::TF_PesagemDesossaDetalheEstorno;
using station::TF_PesagemDesossaDetalhe;

// The server ends the station's session while a dialog opened from the list is on screen: what
// the operator does next in it is refused with a message saying so, nothing is left half-done,
// and the same action then works on the session opened again, the dialog still on screen.
class LostSessionDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ScriptedOperator> m_operator;
    std::unique_ptr<test::HostHarness> m_host;

    bool toldLost() const
    {
        return m_operator->texts().contains(QString::fromUtf8(db::kConnectionLostMessage));
    }
    QString told() const { return m_operator->texts().join(u'|'); }

    QString scalar(const QString& sql) { return db::Query(m_host->session().connection(), sql).scalar().toString(); }

    // Box 00000011, consumed by a weighing of order 1, as "<cancelled> <weighings of it>": "1 1"
    // while the weighing stands, "0 0" once reversed.
    QString caixa11()
    {
        return scalar(QStringLiteral("SELECT cancelado || ' ' || (SELECT count(*) FROM korva_pec.pesagem_desossa p "
                                     "WHERE p.id_lote_entrada = 11) FROM korva_pcp.lote_entrada WHERE id_lote_entrada = 11"));
    }

    // The station of order 1 with its label reader on the pty; `scenario` runs in the station once
    // it is open, and the station and the list are left the way the operator leaves them.
    bool atStation(const devices::PtyPair& reader, const std::function<void(TF_PesagemDesossaDetalhe&)>& scenario)
    {
        m_host->session().admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = '%1', "
                                               "tipo_leitor = 'S', string_inicio_leitor = '', string_fim_leitor = E'\\r'")
                                    .arg(reader.slavePath()));
        m_host->session().admin("UPDATE korva_pcp.linha_producao SET forma_entrada_padrao = 'M' WHERE id_linha_producao = 1");
        // The demo returned part of box 11: without that return the box's weighing may be reversed.
        m_host->session().admin("DELETE FROM korva_pec.entrada_desossa_retorno WHERE id_lote_entrada_lido = 11");
        return m_host->runModalList([&](TF_PesagemDesossa& list) {
            const QModelIndex row = list.indexOfOrder(1).siblingAtColumn(TF_PesagemDesossa::ColProduto);
            test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(row).center());
            test::whenModal<TF_PesagemDesossaDetalhe>([&](TF_PesagemDesossaDetalhe& station) {
                QVERIFY(QTest::qWaitFor([&] { return station.opened(); }, 10000));
                scenario(station);
                test::click(station.B_Sair);
            });
            test::click(list.b_detalhe);
            test::pressKey(&list, Qt::Key_Escape);
        });
    }

    // Alt+F10 at the station and `step` in the reversal dialog; a dialog still open after it is
    // cancelled with F4. Returns how many more reversal dialogs that one key brought up after the
    // first (each cancelled with F4).
    static int inReversalDialog(TF_PesagemDesossaDetalhe& station,
                                const std::function<void(TF_PesagemDesossaDetalheEstorno&)>& step)
    {
        bool opened = false;
        bool stepDone = false;
        int more = 0;
        QTimer unasked;
        QObject::connect(&unasked, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TF_PesagemDesossaDetalheEstorno*>(QApplication::activeModalWidget());
            if (stepDone && dialog && dialog->isVisible()) {
                ++more;
                test::pressKey(dialog, Qt::Key_F4);
            }
        });
        test::whenModal<TF_PesagemDesossaDetalheEstorno>([&](TF_PesagemDesossaDetalheEstorno& dialog) {
            opened = true;
            step(dialog);
            if (dialog.isVisible())
                test::pressKey(&dialog, Qt::Key_F4);
            stepDone = true;
        });
        unasked.start(20);
        test::pressKey(&station, Qt::Key_F10, Qt::AltModifier);
        [&] { QVERIFY(opened); }();
        return more;
    }

    // The label as the reader sends it, and what the dialog makes of it.
    void readAndExpectTold(devices::PtyPair& reader, const QByteArray& label)
    {
        const qsizetype toldBefore = m_operator->messages().size();
        QVERIFY(reader.write(label + '\r'));
        QVERIFY2(QTest::qWaitFor([&] { return m_operator->messages().size() > toldBefore; }, 5000),
                 "the reader's label was not answered");
    }
    void readAndExpectShown(devices::PtyPair& reader, const QByteArray& label, TF_PesagemDesossaDetalheEstorno& dialog)
    {
        QVERIFY(!dialog.SpeedButton2->isEnabled()); // nothing on show yet: OK comes on with the label
        m_operator->clear();
        QVERIFY(reader.write(label + '\r'));
        QVERIFY2(QTest::qWaitFor([&] { return dialog.SpeedButton2->isEnabled() || !m_operator->texts().isEmpty(); }, 5000),
                 "the reader's label was not shown");
        QVERIFY2(m_operator->texts().isEmpty(), qPrintable(told()));
        QCOMPARE(dialog.Label4->text(), QStringLiteral("1001 - TRASEIRO BOVINO RESFRIADO"));
        QCOMPARE(dialog.Label16->text(), QStringLiteral("80.500"));
    }

    // A lost session told in the dialog: the dialog is still up with its reader open, and nothing
    // was reversed.
    void expectToldInDialog(TF_PesagemDesossaDetalheEstorno& dialog)
    {
        QVERIFY2(toldLost(), qPrintable(told()));
        QVERIFY(dialog.isVisible());
        QVERIFY2(dialog.ComLed3->styleSheet().contains(u"green"), "the dialog's reader was left closed");
        QCOMPARE(caixa11(), QStringLiteral("1 1"));
    }

    static void releaseAsSupervisor(control::TF_LoginLiberacaoPesagemDesossa& login)
    {
        test::click(login.Edit1);
        test::pressKey(&login, Qt::Key_A, Qt::ControlModifier);
        test::typeText(&login, "supervisor");
        test::click(login.Edit2);
        test::typeText(&login, "supervisor");
        test::pressKey(&login, Qt::Key_Return);
    }

    // Closing the demo's export order 12 at the list: the server's online accounting refuses the
    // posting and the inconsistency form comes up; `step` runs in it.
    void closeOrder12(TF_PesagemDesossa& list, const std::function<void(TF_ProcessarContabilizacaoInconsistencia&)>& step)
    {
        bool shown = false;
        const QModelIndex ordem = list.indexOfOrder(12).siblingAtColumn(TF_PesagemDesossa::ColProduto);
        QVERIFY(ordem.isValid());
        test::click(list.cxGrid1->viewport(), list.cxGrid1->visualRect(ordem).center());
        test::whenModal<control::TF_LoginLiberacaoPesagemDesossa>(releaseAsSupervisor);
        test::whenModal<TF_ProcessarContabilizacaoInconsistencia>([&](TF_ProcessarContabilizacaoInconsistencia& form) {
            shown = true;
            step(form);
        });
        test::click(list.B_Encerra);
        QVERIFY(shown);
    }

    int inconsistenciasDaSessao()
    {
        return scalar(QStringLiteral("SELECT count(*) FROM korva_fis.inconsistencia_contabilizacao")).toInt();
    }

private Q_SLOTS:
    void initTestCase() { qputenv("ClientName", "DESOSSA01"); }
    void init()
    {
        m_operator = std::make_unique<test::ScriptedOperator>();
        m_host = std::make_unique<test::HostHarness>();
    }
    void cleanup()
    {
        m_host.reset();
        m_operator.reset();
    }

    // The reversal dialog open at the station and the label from its reader: the session cut before
    // the label is read, or with the label shown and then read again or confirmed; a box label and a
    // hook rack's label (the rack's boxes are reversed by the dialog itself).
    void the_reversal_dialog_tells_the_loss_and_reverses_after_data()
    {
        QTest::addColumn<QByteArray>("label");
        QTest::addColumn<bool>("shownFirst");
        QTest::addColumn<int>("key");
        QTest::newRow("box, cut before reading") << QByteArray("00000011") << false << int(Qt::Key_unknown);
        QTest::newRow("box shown, read again") << QByteArray("00000011") << true << int(Qt::Key_unknown);
        QTest::newRow("box shown, OK") << QByteArray("00000011") << true << int(Qt::Key_F5);
        QTest::newRow("box shown, OK at once") << QByteArray("00000011") << true << int(Qt::Key_F8);
        QTest::newRow("hook rack shown, OK") << QByteArray("G1") << true << int(Qt::Key_F5);
    }
    void the_reversal_dialog_tells_the_loss_and_reverses_after()
    {
        QFETCH(QByteArray, label);
        QFETCH(bool, shownFirst);
        QFETCH(int, key);
        QTemporaryDir pasta;
        qputenv("TMPDIR", QFile::encodeName(pasta.path())); // the peripheral folder of the reader port
        const auto restoreTmp = qScopeGuard([] { qunsetenv("TMPDIR"); });
        devices::PtyPair reader;
        QVERIFY(reader.isValid());
        if (label.startsWith('G')) // hook rack 1 holds box 11 alone
            m_host->session().admin("UPDATE korva_pcp.lote_entrada SET id_gancheira = CASE id_lote_entrada WHEN 11 THEN 1 END "
                                    "WHERE id_gancheira = 1 OR id_lote_entrada = 11");
        bool closedByTheCut = false;
        bool reversedAfter = false;
        const bool ran = atStation(reader, [&](TF_PesagemDesossaDetalhe& station) {
            const int unasked = inReversalDialog(station, [&](TF_PesagemDesossaDetalheEstorno& dialog) {
                QVERIFY(dialog.chkLeitor->isChecked());
                QVERIFY(QTest::qWaitFor([&] { return dialog.ComLed3->styleSheet().contains(u"green"); }, 5000));
                if (shownFirst)
                    readAndExpectShown(reader, label, dialog);
                m_operator->clear();
                m_host->session().terminateSession();
                if (key == Qt::Key_unknown) {
                    readAndExpectTold(reader, label);
                    // What was shown before is gone: OK cannot stand for a label that was not read.
                    QVERIFY2(dialog.Label4->text().isEmpty(), qPrintable(dialog.Label4->text()));
                    QVERIFY(!dialog.SpeedButton2->isEnabled());
                } else {
                    test::pressKey(&dialog, key);
                }
                if (!dialog.isVisible()) {
                    closedByTheCut = true; // the station reverses the box once the dialog is closed
                    return;
                }
                expectToldInDialog(dialog);
                if (dialog.SpeedButton2->isEnabled()) {
                    // The rack is still on show; the reader still reads: a box of the rack is
                    // refused, and the rack's label is read again.
                    readAndExpectTold(reader, QByteArrayLiteral("00000011"));
                    QVERIFY(!dialog.SpeedButton2->isEnabled());
                }
                readAndExpectShown(reader, label, dialog);
                test::pressKey(&dialog, Qt::Key_F5);
                QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
            });
            // The failed reversal is not run again on its own: the key that started it is spent.
            QCOMPARE(unasked, 0);
            if (closedByTheCut) {
                QVERIFY2(toldLost(), qPrintable(told()));
                QCOMPARE(caixa11(), QStringLiteral("1 1"));
                QVERIFY(station.isVisible());
                const int unaskedAfter = inReversalDialog(station, [&](TF_PesagemDesossaDetalheEstorno& dialog) {
                    QVERIFY(QTest::qWaitFor([&] { return dialog.ComLed3->styleSheet().contains(u"green"); }, 5000));
                    readAndExpectShown(reader, label, dialog);
                    test::pressKey(&dialog, Qt::Key_F5);
                    QVERIFY(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));
                });
                QCOMPARE(unaskedAfter, 0);
            }
            // Told nothing but that the weighing was reversed.
            const QStringList texts = m_operator->texts();
            QVERIFY2(std::all_of(texts.begin(), texts.end(), [](const QString& text) {
                         return text.startsWith(u"Pesagem estornada.");
                     }),
                     qPrintable(told()));
            reversedAfter = caixa11() == u"0 0";
            QVERIFY(station.isVisible());
        });
        QVERIFY(ran);
        QVERIFY(reversedAfter);
    }

    // The inconsistency form on screen after a refused posting: the operator prints, closes with the
    // button or with Esc once the server ended the session.
    void the_accounting_form_tells_the_loss_and_goes_on_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("print") << "print";
        QTest::newRow("close") << "close";
        QTest::newRow("escape") << "escape";
    }
    void the_accounting_form_tells_the_loss_and_goes_on()
    {
        QFETCH(QString, action);
        QList<platform::ReportDocument> printed;
        const bool ran = m_host->runModalList([&](TF_PesagemDesossa& list) {
            closeOrder12(list, [&](TF_ProcessarContabilizacaoInconsistencia& form) {
                form.print = [&](const platform::ReportDocument& report) { printed << report; };
                QCOMPARE(form.cxGrid1->model()->rowCount(), 1);
                m_operator->clear();
                m_host->session().terminateSession();
                if (action == u"print") {
                    test::click(form.B_Imprime);
                    QVERIFY2(toldLost(), qPrintable(told()));
                    QVERIFY(printed.isEmpty());
                    QVERIFY(form.isVisible());
                    m_operator->clear();
                    test::click(form.B_Imprime);
                    QVERIFY2(m_operator->texts().isEmpty(), qPrintable(told()));
                    QCOMPARE(printed.size(), 1);
                    test::click(form.B_Sair);
                } else if (action == u"close") {
                    test::click(form.B_Sair);
                } else {
                    test::pressKey(&form, Qt::Key_Escape);
                }
            });
            // Closing after the printing's loss was told runs on the new session and tells nothing.
            QVERIFY2(action == u"print" ? m_operator->texts().isEmpty() : toldLost(), qPrintable(told()));
            QVERIFY(list.isVisible());
            QCOMPARE(inconsistenciasDaSessao(), 0);
            QCOMPARE(scalar(QStringLiteral("SELECT coalesce(situacao, '-') FROM korva_pcp.ordem_producao "
                                           "WHERE id_ordem_producao = 12")),
                     QStringLiteral("-"));

            // The same closing again on the new session: the form once more, cleared after it.
            m_operator->clear();
            int rowsAgain = 0;
            closeOrder12(list, [&](TF_ProcessarContabilizacaoInconsistencia& form) {
                rowsAgain = form.cxGrid1->model()->rowCount();
                test::click(form.B_Sair);
            });
            QCOMPARE(rowsAgain, 1);
            QVERIFY2(m_operator->texts().isEmpty(), qPrintable(told()));
            QCOMPARE(inconsistenciasDaSessao(), 0);
            test::click(list.B_Localiza);
            QVERIFY2(m_operator->texts().isEmpty(), qPrintable(told()));
            test::pressKey(&list, Qt::Key_Escape);
        });
        QVERIFY(ran);
        if (action == u"print")
            QVERIFY(!printed.value(0).isEmpty()); // the form's row, printed on the new session
    }
};

KORVA_TEST(LostSessionDialogsTest)
#include "lost_session_dialogs_test.moc"
