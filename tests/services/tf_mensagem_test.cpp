/*
 * Looks at the message dialogs from both sides. With a scripted operator installed, calls are
 * recorded instead of shown, so their text, size and sound can be compared. With the library's own
 * service, real modal dialogs open and a timer, started beforehand, presses a button in them,
 * because show() blocks until the dialog closes.
 */
#include "services/library_operator_interaction.h"
#include "services/mensagens.h"
#include "services/tf_erro.h"
#include "services/tf_mensagem.h"
#include "services/tf_mensagem_padrao.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace korva::services;
using korva::platform::Answer;
using korva::platform::MessageKind;
using korva::platform::Sound;

namespace {

// Clicks a button of the next modal dialog once it is shown.
void clickInNextDialog(const QString& buttonName)
{
    // The dialog does not exist yet when this is called, so a timer looks for it every 10 ms from
    // inside the dialog's own event loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, buttonName] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        // Deleted later rather than at once, because this code is running in the timer's own
        // signal.
        poll->deleteLater();
        // If the button is missing the dialog is closed instead, so the test fails on its answer
        // rather than waiting for ever.
        auto* button = dialog->findChild<QPushButton*>(buttonName);
        if (button)
            button->click();
        else
            dialog->close();
    });
    poll->start(10);
}

} // namespace

// The message dialogs: what callers ask of the service and what the real dialogs do.
class TF_MensagemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void messages_reach_the_service_with_size_and_sound()
    {
        korva::test::ScriptedOperator op;
        ExibirMensagem(QStringLiteral("Etiqueta já lida."), 28);
        ExibirMensagemPadrao(QStringLiteral("  Pesagem gravada.  "), 12, false);
        QCOMPARE(op.messages().size(), 2);
        QCOMPARE(op.messages().at(0).kind, MessageKind::MessageWindow);
        QCOMPARE(op.messages().at(0).fontSize, 28);
        QCOMPARE(op.messages().at(1).kind, MessageKind::StandardMessage);
        // The blanks around the text are gone by the time it reaches the service.
        QCOMPARE(op.messages().at(1).text, QStringLiteral("Pesagem gravada."));
        // Two messages, but one error sound in all.
        QCOMPARE(op.sounds(), QList<Sound>{Sound::Error});
    }

    void caption_hides_the_summary_even_when_set_visible()
    {
        korva::test::ScriptedOperator op;
        TF_Mensagem dialog;
        dialog.setSummaryValue(QStringLiteral("Peso Bruto:"), QStringLiteral("12.500"));
        // isHidden is asked because the dialog is not shown yet; isVisible would be false for each
        // label whatever its own setting.
        QVERIFY(!dialog.lblPesoBruto->isHidden());
        dialog.setPanelCaption(QStringLiteral("Caixa já consumida"), 20);
        // Showing the dialog must not bring the summary back, although a value was set before the
        // caption.
        dialog.show();
        for (QLabel* label : dialog.summaryLabels())
            QVERIFY(label->isHidden());
        QVERIFY(dialog.pnlMsgLinhas->isHidden());
        QCOMPARE(op.sounds(), QList<Sound>{Sound::Error});
        QTest::keyClick(&dialog, Qt::Key_F5);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void real_dialogs_return_the_button_used_data()
    {
        // kind is a position in the list of message kinds in the test: 0 and 1 are both message
        // windows, 2 the standard message, 3 the error dialog.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<Answer>("expected");
        QTest::newRow("panel yes") << 0 << "btnSim" << Answer::Yes;
        QTest::newRow("panel no") << 0 << "btnNao" << Answer::No;
        QTest::newRow("lines ok") << 1 << "btnOkLinhas" << Answer::Ok;
        QTest::newRow("standard ok") << 2 << "btnOk" << Answer::Ok;
        QTest::newRow("error dialog") << 3 << "B_OK" << Answer::Ok;
    }

    void real_dialogs_return_the_button_used()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(Answer, expected);
        LibraryOperatorInteraction service;
        korva::platform::Message message;
        message.text = QStringLiteral("Confirma?");
        message.kind = QList<MessageKind>{MessageKind::MessageWindow, MessageKind::MessageWindow,
                                          MessageKind::StandardMessage, MessageKind::ErrorDialog}
                           .at(kind);
        // Only kind 0 asks for the caption panel with Yes and No. Kind 1 leaves the buttons at
        // their default and gets the layout with btnOkLinhas.
        message.captionPanel = kind == 0;
        if (kind == 0)
            message.buttons = {Answer::Yes, Answer::No};
        // Armed before show(), which returns only once a button has closed the dialog.
        clickInNextDialog(button);
        QCOMPARE(service.show(message), expected);
        QVERIFY(!QApplication::activeModalWidget());
    }
};

KORVA_TEST(TF_MensagemTest)
#include "tf_mensagem_test.moc"
