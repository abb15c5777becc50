#pragma once

#include <QDialog>

namespace korva::services {

// The base of every window the module opens. A window opened while a modal window is up belongs
// to that window while it is shown (it takes it as parent when it has none, and gives it back
// when hidden) and is made modal before it appears, so that it receives the operator's input
// instead of being blocked by the modal window below it. A window shown first and made modal
// afterwards (show, then exec) is shown again as a modal one.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

    void setVisible(bool visible) override;

private:
    void joinModalOwner();
    void leaveModalOwner();

    bool m_borrowedParent = false;
    bool m_madeModal = false;
};

} // namespace korva::services
