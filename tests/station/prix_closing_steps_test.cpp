#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/controls.h"
#include "station/station_operations.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QLabel>
#include <QtTest>

using namespace korva;
using namespace korva::station;

// The request-driven ("Prix") scale: F5 asks the scale for a weight instead of recording one, or
// is refused while weighing is closed; either way the confirm's closing steps follow: the scale
// back to waiting after a refusal, and a keyboard reader's label field offered again.
class PrixClosingStepsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("prix-closing"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void f5_ends_with_the_closing_steps_data()
    {
        QTest::addColumn<bool>("aberta");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QList<int>>("esperas");
        QTest::addColumn<bool>("aguardando");
        QTest::newRow("weighing closed: refused, the scale back to waiting")
            << false << QStringList{"É Necessário abrir a pesagem! "} << QList<int>{3000} << true;
        // Empty lists are expectations too: one message or one pause in this row fails the
        // comparison.
        QTest::newRow("weighing open: the weight asked, no pause") << true << QStringList() << QList<int>() << false;
    }
    void f5_ends_with_the_closing_steps()
    {
        QFETCH(bool, aberta);
        QFETCH(QStringList, mensagens);
        QFETCH(QList<int>, esperas);
        QFETCH(bool, aguardando);
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        entry_list::StationListContext context{list};
        test::StrictControlRecorder view;
        ParametersOnlyScaleSide scales;
        test::RecordingScreen screen;
        StationOperations operations;
        StationCore core{context, view, scales, screen, operations};
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("L");
        scales.parametrosFixos.protocoloBalancaPrix = 1;
        list.open();
        // The core takes the operations by reference and the operations need the core, so this
        // link can only be made once both exist; it precedes FormCreate.
        operations.attach(core);
        // The line is matched by its id, not its position in the list, and chosen before the
        // search that has to find order 1.
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        core.FormCreate();
        core.FormShow();
        core.setModo(ModoLeitorBalanca);
        // The caption sets the case: the button names what F1 would do next, so "Encerrar" means
        // weighing is open and "Abrir" that it is closed.
        view.setCaption(ctl::SpeedButton10, aberta ? QStringLiteral("F1-E&ncerrar") : QStringLiteral("F1-&Abrir"));
        // These three start opposite to what a refusal must leave, so the checks below cannot pass
        // on values left from opening the station.
        view.setVisible(ctl::lblAguardandoPesagem, false);
        view.setEnabled(ctl::Edit6, false);
        core.state().erroUSB = false;
        // Drops whatever was said while the station opened, leaving only the confirm's messages to
        // compare.
        op.clear();

        operations.confirm().B_ConfirmaClick(false);

        QCOMPARE(op.texts(), mensagens);
        QCOMPARE(screen.esperas, esperas);
        QCOMPARE(view.visible(ctl::lblAguardandoPesagem), aguardando);
        if (aguardando) {
            QVERIFY(view.enabled(ctl::B_Confirma));
            QVERIFY(core.state().Pesando);
        }
        // A keyboard reader in a reader mode: the next label can be typed or scanned at once.
        QVERIFY(core.state().erroUSB);
        QVERIFY(view.enabled(ctl::Edit6));
    }

    void the_wait_reads_as_the_scale_operator_knows_it()
    {
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        TF_PesagemDesossaDetalhe form(context);
        auto* aguardando = form.findChild<QLabel*>(ctl::lblAguardandoPesagem);
        // Stops here if the form has no label of that name, before the pointer is used.
        QVERIFY(aguardando);
        QCOMPARE(aguardando->text(), QStringLiteral("Aguardando Pesagem ..."));
    }
};

KORVA_TEST(PrixClosingStepsTest)
#include "prix_closing_steps_test.moc"
