/*
 * Drives the second-copy dialog through its real modal loop against a test database. The open
 * helper queues the scripted steps, ShowModal runs them from its event loop, and the checks follow
 * once the dialog has ended. A ScriptedOperator created afresh for each test records the messages
 * and sounds the dialog produces. Box 1 serves the normal cases, while box 2 is marked as shipped
 * before the first test.
 */
#include "labels/tf_impressao_2via.h"
#include "labels_fixture.h"
#include "platform/formats.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace korva;
using labels::TF_Impressao2Via;

// "Impressão Segunda Via ": the box to copy and the reason, which is required.
class SecondCopyDialogTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::LabelsDatabase> m_database;
    std::unique_ptr<test::ScriptedOperator> m_operator;

    // Opens the dialog modally for the box, runs the steps on it and returns its result.
    static int open(double idLoteEntrada, TF_Impressao2Via& dialog, const std::function<void()>& steps)
    {
        dialog.idLoteEntrada = idLoteEntrada;
        // ShowModal blocks until the dialog ends, so the steps must be queued before it and run
        // inside its event loop. Capturing by reference works because the dialog and the steps
        // belong to callers still waiting for open to return.
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitFor([&] { return dialog.isVisible(); }, 5000))
                return;
            steps();
            // A refused reason leaves the dialog open, and without this click ShowModal would
            // never return. The refused rows therefore get Rejected from here, while an accepted
            // reason has already closed the dialog and skips it.
            if (dialog.isVisible())
                dialog.SpeedButton1->click();
        });
        return dialog.ShowModal();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::LabelsDatabase>();
        // Comma for decimals and point for thousands: the weight expected as "81,200" depends on
        // it.
        platform::Formats::setSeparators(u',', u'.');
        test::LabelsDatabase::exec(QStringLiteral("UPDATE korva_pcp.lote_entrada SET expedido = 1 WHERE id_lote_entrada = 2"));
    }
    void cleanupTestCase() { m_database.reset(); }
    void init() { m_operator = std::make_unique<test::ScriptedOperator>(); }
    void cleanup() { m_operator.reset(); }

    void box_is_shown_with_its_details()
    {
        TF_Impressao2Via dialog;
        QString caixa, peso;
        // The details are copied out here and compared after open returns, because a failing
        // QCOMPARE returns only from the function it stands in, which would be the lambda.
        open(1, dialog, [&] {
            caixa = dialog.detalhe(QStringLiteral("NUMERO_CAIXA"));
            peso = dialog.detalhe(QStringLiteral("PESO_LIQUIDO"));
        });
        QCOMPARE(caixa, QStringLiteral("00000001"));
        QCOMPARE(peso, QStringLiteral("81,200"));
        QCOMPARE(m_operator->sounds(), QList<platform::Sound>{platform::Sound::Ok});
        QVERIFY(m_operator->texts().isEmpty());
    }

    void shipped_box_closes_the_dialog()
    {
        TF_Impressao2Via dialog;
        QCOMPARE(open(2, dialog, [] {}), int(QDialog::Rejected));
        QCOMPARE(m_operator->texts(), QStringList{"Número de Etiqueta inexistente ou já expedida!\rCaso a etiqueta for "
                                                  "expedida, utilize a reimpressão."});
    }

    void reason_is_required_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("description");
        QTest::newRow("known reason") << "1" << int(QDialog::Accepted) << QStringList{} << "ETIQUETA DANIFICADA";
        QTest::newRow("reason 0") << "0" << int(QDialog::Rejected)
                                  << QStringList{"É obrigatório informar o motivo da 2ª Via da Etiqueta!"} << "";
        QTest::newRow("blank reason") << " " << int(QDialog::Rejected)
                                      << QStringList{"É obrigatório informar o motivo da 2ª Via da Etiqueta!"} << "";
        // An unknown number yields two messages in this order: the failed lookup first, then the
        // same refusal that 0 and a blank get.
        QTest::newRow("unknown reason") << "99" << int(QDialog::Rejected)
                                        << QStringList{"Motivo Impressão 2ª Via não Localizado!",
                                                       "É obrigatório informar o motivo da 2ª Via da Etiqueta!"}
                                        << "";
    }
    void reason_is_required()
    {
        QFETCH(QString, reason);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        QFETCH(QString, description);
        TF_Impressao2Via dialog;
        QString shown;
        const int answer = open(1, dialog, [&] {
            dialog.edtMotivo->setFocus();
            QTest::keyClicks(dialog.edtMotivo, reason);
            dialog.SpeedButton2->click();
            // Taken after the confirming click, so it shows what the lookup left behind: the
            // description for reason 1, an empty text for the refused ones.
            shown = dialog.txtMotivo->text();
        });
        QCOMPARE(answer, result);
        QCOMPARE(m_operator->texts(), messages);
        QCOMPARE(shown, description);
    }
};

KORVA_TEST(SecondCopyDialogTest)
#include "second_copy_dialog_test.moc"
