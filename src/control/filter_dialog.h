#pragma once

#include "services/form_dialog.h"

class QPushButton;
class QWidget;

namespace korva::control {

// Small modal dialog with the white toolbar strip and "&OK" / "&Cancela", the common frame of
// the login dialogs. Enter moves to the next control; subclasses give the keys their meaning.
class FilterDialog : public services::FormDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget* parent = nullptr);

    QPushButton* SpeedButton2 = nullptr; // "&OK"
    QPushButton* SpeedButton1 = nullptr; // "&Cancela"

protected:
    // The area below the toolbar where the subclass places its controls.
    QWidget* body() const { return m_body; }

private:
    QWidget* m_body = nullptr;
};

} // namespace korva::control
