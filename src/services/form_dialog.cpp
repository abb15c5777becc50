#include "services/form_dialog.h"

#include <QApplication>
#include <QWindow>

namespace korva::services {

FormDialog::FormDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags) {}

void FormDialog::setVisible(bool visible)
{
    if (visible && isWindow())
        joinModalOwner();
    QDialog::setVisible(visible);
    if (!visible)
        leaveModalOwner();
}

void FormDialog::joinModalOwner()
{
    QWidget* owner = QApplication::activeModalWidget();
    if (owner && owner != this) {
        if (!parentWidget()) {
            setParent(owner, windowFlags()); // stays a window of its own, above its owner
            m_borrowedParent = true;
        }
        if (windowModality() == Qt::NonModal) {
            setWindowModality(Qt::ApplicationModal);
            m_madeModal = true;
        }
    }
    // Modality set on a window already on screen does not take effect: it is shown again.
    if (isVisible() && windowModality() != Qt::NonModal && QGuiApplication::modalWindow() != windowHandle())
        QDialog::setVisible(false);
}

void FormDialog::leaveModalOwner()
{
    if (m_madeModal) {
        setWindowModality(Qt::NonModal);
        m_madeModal = false;
    }
    if (m_borrowedParent) {
        m_borrowedParent = false;
        setParent(nullptr, windowFlags());
    }
}

} // namespace korva::services
