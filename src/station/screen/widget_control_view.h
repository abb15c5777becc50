#pragma once

#include "station/control_view.h"

#include <QHash>
#include <QPointer>

class QButtonGroup;
class QWidget;

namespace korva::station {

// The control view over a form's widgets, found by object name. Radio groups are a container
// whose buttons are in a QButtonGroup with ids = item indexes.
class WidgetControlView : public ControlView {
public:
    explicit WidgetControlView(QWidget* form) : m_form(form) {}

    void addRadioGroup(const QString& name, QButtonGroup* group) { m_radioGroups.insert(name, group); }

    void set(const QString& control, Prop prop, const QVariant& value) override;
    QVariant get(const QString& control, Prop prop) const override;
    void focus(const QString& control) override;
    void setItems(const QString& control, const QStringList& items) override;
    int itemCount(const QString& control) const override;
    bool canFocus(const QString& control) const override;

private:
    QWidget* widget(const QString& control) const;
    void applyColour(QWidget* w, Colour colour);

    QWidget* m_form;
    QHash<QString, QButtonGroup*> m_radioGroups;
    mutable QHash<QString, QPointer<QWidget>> m_cache;
    QHash<QString, int> m_colours;
};

} // namespace korva::station
