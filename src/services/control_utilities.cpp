/*
 * Tells whether a record has unsaved edits, and switches the input controls of a container on or
 * off. The two jobs share no state; the second walks the widget tree and goes no deeper once it
 * meets an input control.
 */
#include "services/control_utilities.h"

#include "db/record_source.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace korva::services {

bool RegistroAlterado(const db::RecordSource* source)
{
    using State = db::RecordSource::State;
    if (!source || source->state() == State::Closed || source->isEmpty())
        return false;
    for (int i = 0; i < source->fieldCount(); ++i) {
        const auto field = source->fieldState(i);
        if (field.isLargeObject && field.largeObjectModified)
            return true;
        // Values are compared as text, so a null and an empty string count as equal and changing
        // one into the other is not an edit.
        if (source->state() == State::Edit && field.newValue.toString() != field.oldValue.toString())
            return true;
        // A new record is not compared with old values: one non-null field is enough.
        if (source->state() == State::Insert && !field.newValue.isNull())
            return true;
    }
    return false;
}

namespace {

bool isSwitchedInput(QWidget* widget)
{
    return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)
           || qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget)
           || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

} // namespace

void HabilitaControles(QWidget* container, bool enable)
{
    if (!container)
        return;
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget)
            continue;
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            // An edit inside a spin or combo box follows its owner.
            if (!isSwitchedInput(container))
                edit->setReadOnly(!enable);
            continue;
        }
        if (isSwitchedInput(widget)) {
            // Qt disables a widget's children along with it, so the walk need not go inside.
            widget->setEnabled(enable);
            continue;
        }
        if (!widget->children().isEmpty())
            HabilitaControles(widget, enable);
    }
}

} // namespace korva::services
