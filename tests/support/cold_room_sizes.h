#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace korva::test {

// What of a window a gloved operator could not read or touch: visible texts under the point size
// and visible buttons, check boxes and radio buttons under the height, one line per offence.
inline QStringList tooSmallForGloves(const QWidget* window, double points, int height)
{
    QStringList offences;
    const auto name = [](const QWidget* w) {
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
    };
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window))
            continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        const bool showsText = (label && !label->text().isEmpty()) || (button && !button->text().isEmpty())
            || qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)
            || qobject_cast<const QComboBox*>(w);
        const double shown = QFontInfo(w->font()).pointSizeF();
        if (showsText && shown < points - 0.01)
            offences << QStringLiteral("%1: %2 pt").arg(name(w)).arg(shown);
        if (button && w->height() < height)
            offences << QStringLiteral("%1: %2 px high").arg(name(w)).arg(w->height());
    }
    return offences;
}

// Runs `open`, which shows a modal dialog; once the dialog is on screen `inspect` looks at it and
// the dialog is closed. Returns false when no dialog came up.
inline bool inspectNextModal(const std::function<void()>& open, const std::function<void(QWidget*)>& inspect)
{
    bool seen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible())
            return;
        poll.stop();
        seen = true;
        QApplication::processEvents();
        inspect(dialog);
        dialog->close();
    });
    poll.start(10);
    open();
    poll.stop();
    return seen;
}

} // namespace korva::test
