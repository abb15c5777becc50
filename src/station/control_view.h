#pragma once

#include "station/controls.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korva::station {

// The control properties the station's rules set and read.
enum class Prop {
    Enabled,  // bool
    Visible,  // bool
    ReadOnly, // bool
    Checked,  // bool (check boxes, switches)
    Caption,  // QString (buttons, labels' captions)
    Colour,   // Colour as int
    Text,     // QString (edits, large displays)
    Value,    // double (numeric edits, spin edits)
    Index,    // int (combo boxes, the mode choice)
    Left,     // int (horizontal position)
    Maximum,  // double (upper limit of a spin edit)
};

// The colours the rules name.
enum class Colour { Window, ButtonFace, Menu, Red, Green, Yellow, Black };

// The properties a control of that kind has on the form.
inline bool kindHas(ControlKind kind, Prop prop)
{
    switch (prop) {
    case Prop::Enabled:
    case Prop::Visible:
    case Prop::Colour:
    case Prop::Left:
        return true;
    case Prop::ReadOnly:
        return kind == ControlKind::Edit || kind == ControlKind::NumericEdit || kind == ControlKind::Combo;
    case Prop::Checked:
        return kind == ControlKind::Check;
    case Prop::Caption:
        return kind == ControlKind::Check || kind == ControlKind::RadioGroup || kind == ControlKind::Button
               || kind == ControlKind::Display || kind == ControlKind::Panel;
    case Prop::Text:
        return kind == ControlKind::Edit || kind == ControlKind::NumericEdit || kind == ControlKind::Display;
    case Prop::Value:
        return kind == ControlKind::NumericEdit || kind == ControlKind::SpinEdit;
    case Prop::Index:
        return kind == ControlKind::Combo || kind == ControlKind::RadioGroup;
    case Prop::Maximum:
        return kind == ControlKind::SpinEdit;
    }
    return false;
}

// The station's controls as the rules see them: set and read by control name (the widgets'
// object names). The form implements it over its widgets; tests use ControlRecorder.
class ControlView {
public:
    virtual ~ControlView() = default;

    virtual void set(const QString& control, Prop prop, const QVariant& value) = 0;
    // The property's value; for a property never set, the control's current state.
    virtual QVariant get(const QString& control, Prop prop) const = 0;
    virtual void focus(const QString& control) = 0;
    // The texts a combo offers; its index stays when still among them, else the first (none
    // when empty).
    virtual void setItems(const QString& control, const QStringList& items) = 0;
    virtual int itemCount(const QString& control) const = 0;
    // True when the control could take the focus now (visible and enabled).
    virtual bool canFocus(const QString& control) const
    {
        return get(control, Prop::Visible).toBool() && get(control, Prop::Enabled).toBool();
    }

    void setEnabled(const QString& c, bool on) { set(c, Prop::Enabled, on); }
    void setVisible(const QString& c, bool on) { set(c, Prop::Visible, on); }
    void setReadOnly(const QString& c, bool on) { set(c, Prop::ReadOnly, on); }
    void setChecked(const QString& c, bool on) { set(c, Prop::Checked, on); }
    void setCaption(const QString& c, const QString& text) { set(c, Prop::Caption, text); }
    void setColour(const QString& c, Colour colour) { set(c, Prop::Colour, int(colour)); }
    void setText(const QString& c, const QString& text) { set(c, Prop::Text, text); }
    void setValue(const QString& c, double value) { set(c, Prop::Value, value); }
    void setIndex(const QString& c, int index) { set(c, Prop::Index, index); }

    bool enabled(const QString& c) const { return get(c, Prop::Enabled).toBool(); }
    bool visible(const QString& c) const { return get(c, Prop::Visible).toBool(); }
    bool readOnly(const QString& c) const { return get(c, Prop::ReadOnly).toBool(); }
    bool checked(const QString& c) const { return get(c, Prop::Checked).toBool(); }
    QString caption(const QString& c) const { return get(c, Prop::Caption).toString(); }
    Colour colour(const QString& c) const { return Colour(get(c, Prop::Colour).toInt()); }
    QString text(const QString& c) const { return get(c, Prop::Text).toString(); }
    double value(const QString& c) const { return get(c, Prop::Value).toDouble(); }
    int index(const QString& c) const { return get(c, Prop::Index).toInt(); }
};

// A view without widgets: remembers what was set and the order of the focus requests. Controls
// start visible and enabled, unchecked, empty, at 0 (a combo without items at -1). What the form
// would not take is refused and kept in violations(): a name the form has no control of, a property
// its kind does not have, an index outside a combo's items.
class ControlRecorder : public ControlView {
public:
    void set(const QString& control, Prop prop, const QVariant& value) override
    {
        if (!accepts(control, prop))
            return;
        if (prop == Prop::Index) {
            const int index = value.toInt();
            if (index < -1 || index >= itemCount(control)) {
                refuse(QStringLiteral("%1: index %2 outside its %3 items").arg(control).arg(index).arg(itemCount(control)));
                return;
            }
        }
        m_state[control][prop] = value;
    }
    QVariant get(const QString& control, Prop prop) const override
    {
        const auto props = m_state.constFind(control);
        if (props != m_state.cend()) {
            const auto found = props->constFind(prop);
            if (found != props->cend())
                return *found;
        }
        const ControlSpec* spec = findControl(control);
        switch (prop) {
        case Prop::Enabled:
            return !(spec && (spec->starts & StartsDisabled));
        case Prop::Visible:
            return true;
        case Prop::ReadOnly:
            return spec && (spec->starts & StartsReadOnly);
        case Prop::Checked:
            return false;
        case Prop::Caption:
        case Prop::Text:
            if (prop == Prop::Text && m_items.contains(control))
                return currentItem(control);
            return QString();
        case Prop::Colour:
            return int(Colour::Window);
        case Prop::Value:
            return 0.0;
        case Prop::Index:
            if (spec && spec->kind == ControlKind::Combo)
                return itemCount(control) > 0 ? 0 : -1;
            return 0;
        case Prop::Left:
        case Prop::Maximum:
            return 0;
        }
        return {};
    }
    void focus(const QString& control) override
    {
        if (!findControl(control))
            refuse(QStringLiteral("%1: no such control on the form").arg(control));
        m_focus << control;
    }
    void setItems(const QString& control, const QStringList& items) override
    {
        const ControlSpec* spec = findControl(control);
        if (!spec || spec->kind != ControlKind::Combo) {
            refuse(QStringLiteral("%1: not a combo, it holds no items").arg(control));
            return;
        }
        const bool hadIndex = m_state.value(control).contains(Prop::Index);
        const int index = get(control, Prop::Index).toInt();
        m_items.insert(control, items);
        if (!hadIndex || index < 0 || index >= items.size())
            m_state[control][Prop::Index] = items.isEmpty() ? -1 : 0;
    }
    int itemCount(const QString& control) const override
    {
        if (const auto items = m_items.constFind(control); items != m_items.cend())
            return int(items->size());
        const ControlSpec* spec = findControl(control);
        return spec ? spec->fixedItems : 0;
    }
    QStringList items(const QString& control) const { return m_items.value(control); }

    bool wasSet(const QString& control, Prop prop) const
    {
        return m_state.value(control).contains(prop);
    }
    const QList<QString>& focusRequests() const { return m_focus; }
    QString lastFocus() const { return m_focus.isEmpty() ? QString() : m_focus.constLast(); }
    // What the form would have refused, in the order it was asked.
    const QStringList& violations() const { return m_violations; }

private:
    bool accepts(const QString& control, Prop prop)
    {
        const ControlSpec* spec = findControl(control);
        if (!spec) {
            refuse(QStringLiteral("%1: no such control on the form").arg(control));
            return false;
        }
        if (!kindHas(spec->kind, prop)) {
            refuse(QStringLiteral("%1: its kind has no property %2").arg(control).arg(int(prop)));
            return false;
        }
        return true;
    }
    void refuse(const QString& violation)
    {
        qWarning("ControlRecorder: %s", qPrintable(violation));
        m_violations << violation;
    }
    QString currentItem(const QString& control) const
    {
        const QStringList& items = m_items[control];
        const int index = get(control, Prop::Index).toInt();
        return index >= 0 && index < items.size() ? items[index] : QString();
    }

    QHash<QString, QHash<Prop, QVariant>> m_state;
    QHash<QString, QStringList> m_items;
    QList<QString> m_focus;
    QStringList m_violations;
};

} // namespace korva::station
