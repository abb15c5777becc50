/*
 * Puts the operator's messages and text questions on screen with Qt's stock dialogs. show turns a
 * message into a modal box through two small mapping functions, remembers which answer each button
 * stands for, and blocks until the box closes; prompt blocks the same way for one line of text. No
 * state is kept between calls.
 */
#include "platform/qt_operator_interaction.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace korva::platform {
namespace {

QMessageBox::StandardButton standardButton(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumerators listed above.
    return QMessageBox::Ok;
}

QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Error:
    case MessageKind::ErrorDialog: return QMessageBox::Critical;
    case MessageKind::Question: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}

} // namespace

Answer QtOperatorInteraction::show(const Message& message)
{
    QMessageBox box(iconOf(message.kind), message.title.isEmpty() ? QApplication::applicationDisplayName()
                                                                  : message.title,
                    message.text);
    QMap<QAbstractButton*, Answer> answers;
    for (Answer answer : message.buttons) {
        QAbstractButton* button = box.addButton(standardButton(answer));
        answers.insert(button, answer);
        if (answer == message.defaultButton)
            box.setDefaultButton(static_cast<QPushButton*>(button));
    }
    if (!message.technicalText.isEmpty())
        box.setDetailedText(message.technicalText);
    if (message.fontSize > 0) {
        QFont font = box.font();
        font.setPointSize(message.fontSize);
        box.setFont(font);
    }
    // exec blocks until the box closes, so the sound has to start before it.
    if (message.playsErrorSound)
        play(Sound::Error);
    box.exec();
    // When the box closes without a button from the map, the answer is Cancel if the message
    // offered it, otherwise the default button, so the caller still gets an answer.
    return answers.value(box.clickedButton(), message.buttons.contains(Answer::Cancel) ? Answer::Cancel
                                                                                       : message.defaultButton);
}

std::optional<QString> QtOperatorInteraction::prompt(const QString& title, const QString& label,
                                                     const QString& initial, bool secret)
{
    // Tells a cancelled dialog from an accepted empty text: the first gives nullopt, the second an
    // empty string.
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, label,
                                               secret ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    return ok ? std::optional<QString>(text) : std::nullopt;
}

void QtOperatorInteraction::play(Sound) { QApplication::beep(); }

} // namespace korva::platform
