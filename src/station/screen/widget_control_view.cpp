/*
 * Turns reads and writes of named control properties into calls on Qt widgets. A name is tried as
 * a radio group first, then as a widget through a cached search of the form. Writes to a name with
 * no widget are dropped, and reads of it get a default answer. Captions, colours and left
 * positions are also stored as they were set, so that a read returns the value the rules gave and
 * not what the widget displays.
 */
#include "station/screen/widget_control_view.h"

#include "forms/tnum_edit.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

namespace korva::station {

namespace {

// Name of the dynamic property in which set keeps the untranslated caption for get.
constexpr auto kSourceCaption = "korvaSourceCaption";
// The station form's translations hold the captions the rules set.
constexpr auto kTranslationContext = "korva::station::TF_PesagemDesossaDetalhe";

QColor colourOf(Colour colour)
{
    switch (colour) {
    case Colour::Window:
        return QColor(Qt::white);
    case Colour::ButtonFace:
        return QColor(0xe0, 0xe0, 0xe0);
    case Colour::Menu:
        return QColor(0xd4, 0xd0, 0xc8);
    case Colour::Red:
        return QColor(0xe0, 0x20, 0x20);
    case Colour::Green:
        return QColor(0x10, 0xb0, 0x30);
    case Colour::Yellow:
        return QColor(0xf0, 0xd0, 0x00);
    case Colour::Black:
        return QColor(Qt::black);
    }
    // Reached only for a number outside the enumeration, which set can produce by its cast; the
    // result is an invalid colour.
    return {};
}

// Decides which palette roles a colour goes to: these three paint the background, the others paint
// the text.
bool isBackground(Colour colour)
{
    return colour == Colour::Window || colour == Colour::ButtonFace || colour == Colour::Menu;
}

} // namespace

QWidget* WidgetControlView::widget(const QString& control) const
{
    auto cached = m_cache.constFind(control);
    // The cached pointer becomes null when its widget is destroyed, and a failed search is stored
    // as null too. Both cases search again, so a control created later is still found.
    if (cached != m_cache.cend() && *cached)
        return *cached;
    // findChild looks only at descendants, so the form's own name has to be compared separately.
    QWidget* found = m_form->objectName() == control ? m_form : m_form->findChild<QWidget*>(control);
    m_cache.insert(control, found);
    return found;
}

void WidgetControlView::applyColour(QWidget* w, Colour colour)
{
    // Starts from the widget's current palette so that the roles not touched here survive: a red
    // text stays red when the background is changed afterwards.
    QPalette palette = w->palette();
    const QColor c = colourOf(colour);
    if (isBackground(colour)) {
        palette.setColor(QPalette::Base, c);
        palette.setColor(QPalette::Button, c);
    } else {
        palette.setColor(QPalette::WindowText, c);
        palette.setColor(QPalette::ButtonText, c);
        palette.setColor(QPalette::Text, c);
    }
    w->setPalette(palette);
}

void WidgetControlView::set(const QString& control, Prop prop, const QVariant& value)
{
    // Only Index belongs to the button group, and an id without a button leaves the choice as it
    // was. Other properties, such as Enabled, fall through to the container widget of the same
    // name.
    if (auto* group = m_radioGroups.value(control)) {
        if (prop == Prop::Index) {
            if (QAbstractButton* button = group->button(value.toInt()))
                button->setChecked(true);
            return;
        }
    }
    QWidget* w = widget(control);
    if (!w)
        return;
    switch (prop) {
    case Prop::Enabled:
        w->setEnabled(value.toBool());
        break;
    case Prop::Visible:
        w->setVisible(value.toBool());
        break;
    case Prop::ReadOnly:
        // A combo box has no read-only state of its own, so the flag is kept as a dynamic property
        // that get reads back.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setReadOnly(value.toBool());
        else if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setProperty("readOnly", value.toBool());
        break;
    case Prop::Checked:
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setChecked(value.toBool());
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            box->setChecked(value.toBool());
        break;
    case Prop::Caption: {
        // The rules compare captions in the source language ("F1-&Abrir"): the widget shows the
        // caption in the active language and keeps the source for them.
        const QString source = value.toString();
        w->setProperty(kSourceCaption, source);
        // translate returns the source text itself when there is no translation, so the widget
        // gets a caption in either case.
        const QString shown = QCoreApplication::translate(kTranslationContext, source.toUtf8().constData());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(shown);
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(shown);
        else if (auto* box = qobject_cast<QGroupBox*>(w))
            box->setTitle(shown);
        break;
    }
    case Prop::Colour:
        // The enumeration value is remembered because get could not recover it from the palette.
        m_colours.insert(control, value.toInt());
        applyColour(w, Colour(value.toInt()));
        break;
    case Prop::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(value.toString());
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(value.toString());
        break;
    case Prop::Value:
        // The numeric edit is tried before the plain line edit so that its own setValue is used. A
        // spin box drops the fraction: 12.9 becomes 12.
        if (auto* num = qobject_cast<forms::TNumEdit*>(w))
            num->setValue(value.toDouble());
        else if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setValue(int(value.toDouble()));
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            edit->setText(QString::number(value.toDouble()));
        break;
    case Prop::Index:
        if (auto* combo = qobject_cast<QComboBox*>(w))
            combo->setCurrentIndex(value.toInt());
        break;
    case Prop::Left:
        // The form's layout places its controls (the "OP" button beside the label field makes
        // room by itself): the position asked for is remembered, not applied over the layout.
        w->setProperty("korvaLeft", value);
        break;
    case Prop::Maximum:
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            spin->setMaximum(int(value.toDouble()));
        break;
    }
}

QVariant WidgetControlView::get(const QString& control, Prop prop) const
{
    if (auto* group = m_radioGroups.value(control)) {
        // The checked id is the item index, or -1 when no button is checked.
        if (prop == Prop::Index)
            return group->checkedId();
    }
    QWidget* w = widget(control);
    // A fresh recorder supplies the answer, so a value written earlier under this name is not
    // returned: set dropped it.
    if (!w)
        return ControlRecorder().get(control, prop);
    switch (prop) {
    case Prop::Enabled:
        return w->isEnabled();
    case Prop::Visible:
        // isHidden tells whether this widget itself was hidden. isVisible would also be false
        // while the form or another parent is not on screen, and the rules would then read a wrong
        // state.
        return !w->isHidden();
    case Prop::ReadOnly:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->isReadOnly();
        return w->property("readOnly").toBool();
    case Prop::Checked:
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->isChecked();
        if (auto* box = qobject_cast<QGroupBox*>(w))
            return box->isChecked();
        return false;
    case Prop::Caption:
        // The source caption wins over the displayed one, so comparisons hold in any language. A
        // caption that never went through set is read from the widget as it stands.
        if (const QVariant source = w->property(kSourceCaption); source.isValid())
            return source.toString();
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            return button->text();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* box = qobject_cast<QGroupBox*>(w))
            return box->title();
        return QString();
    case Prop::Colour:
        // A control whose colour was never set here counts as Window.
        return m_colours.value(control, int(Colour::Window));
    case Prop::Text:
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentText();
        return QString();
    case Prop::Value:
        if (auto* num = qobject_cast<forms::TNumEdit*>(w))
            return num->Value();
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            return double(spin->value());
        // Text that is not a number in C notation reads as 0; "12,5" with a comma does so too.
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            return edit->text().toDouble();
        return 0.0;
    case Prop::Index:
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentIndex();
        return 0;
    case Prop::Left:
        // The remembered position is returned if one was set, otherwise the place the layout gave.
        return w->property("korvaLeft").isValid() ? w->property("korvaLeft").toInt() : w->x();
    case Prop::Maximum:
        if (auto* spin = qobject_cast<QSpinBox*>(w))
            return double(spin->maximum());
        return 0.0;
    }
    return {};
}

// Replaces the items of a combo box and keeps the chosen index if it still exists. With index 2
// chosen, a new list of four keeps 2, a list of two falls back to 0, and an empty list gives -1.
// Names that are not combo boxes are ignored.
void WidgetControlView::setItems(const QString& control, const QStringList& items)
{
    auto* combo = qobject_cast<QComboBox*>(widget(control));
    if (!combo)
        return;
    const int index = combo->currentIndex();
    // Clearing and refilling would otherwise emit index changes to the handlers while the list is
    // half built.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(index >= 0 && index < items.size() ? index : (items.isEmpty() ? -1 : 0));
}

int WidgetControlView::itemCount(const QString& control) const
{
    if (auto* group = m_radioGroups.value(control))
        return int(group->buttons().size());
    auto* combo = qobject_cast<QComboBox*>(widget(control));
    return combo ? combo->count() : 0;
}

void WidgetControlView::focus(const QString& control)
{
    // A disabled control is skipped, so the focus stays where it was; enable a control before
    // focusing it.
    if (QWidget* w = widget(control); w && w->isEnabled())
        w->setFocus(Qt::OtherFocusReason);
}

bool WidgetControlView::canFocus(const QString& control) const
{
    QWidget* w = widget(control);
    // As in get, hidden means hidden itself: a control inside a hidden parent still passes.
    return w && w->isEnabled() && !w->isHidden() && w->focusPolicy() != Qt::NoFocus;
}

} // namespace korva::station
