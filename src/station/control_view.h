#pragma once

#include <QHash>
#include <QList>
#include <QString>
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

// The station's controls as the rules see them: set and read by control name (the widgets'
// object names). The form implements it over its widgets; tests use ControlRecorder.
class ControlView {
public:
    virtual ~ControlView() = default;

    virtual void set(const QString& control, Prop prop, const QVariant& value) = 0;
    // The property's value; for a property never set, the control's current state.
    virtual QVariant get(const QString& control, Prop prop) const = 0;
    virtual void focus(const QString& control) = 0;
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
// start visible and enabled, unchecked, empty, at 0.
class ControlRecorder : public ControlView {
public:
    void set(const QString& control, Prop prop, const QVariant& value) override
    {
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
        switch (prop) {
        case Prop::Enabled:
        case Prop::Visible:
            return true;
        case Prop::ReadOnly:
        case Prop::Checked:
            return false;
        case Prop::Caption:
        case Prop::Text:
            return QString();
        case Prop::Colour:
            return int(Colour::Window);
        case Prop::Value:
            return 0.0;
        case Prop::Index:
        case Prop::Left:
        case Prop::Maximum:
            return 0;
        }
        return {};
    }
    void focus(const QString& control) override { m_focus << control; }

    bool wasSet(const QString& control, Prop prop) const
    {
        return m_state.value(control).contains(prop);
    }
    const QList<QString>& focusRequests() const { return m_focus; }
    QString lastFocus() const { return m_focus.isEmpty() ? QString() : m_focus.constLast(); }

private:
    QHash<QString, QHash<Prop, QVariant>> m_state;
    QList<QString> m_focus;
};

} // namespace korva::station
