#pragma once

#include "services/form_dialog.h"
#include <functional>

class QLabel;
class QPushButton;

namespace korva::control {

class WeighingMessageHost;

// The station's blocking message about a refused weighing. The weighing may be written
// afterwards only when the host's Cancelou is false.
class TF_MensagensPesagemDesossa : public services::FormDialog {
    Q_OBJECT
public:
    explicit TF_MensagensPesagemDesossa(WeighingMessageHost& station, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QPushButton* B_Continuar = nullptr;
    QPushButton* B_Cancelar = nullptr;

    void B_ContinuarClick();
    void B_CancelarClick();

    // The supervisor release asked by "&Continuar"; true when a user was accepted. By default the
    // release login dialog, shown modally.
    void setReleaseRequest(std::function<bool()> request) { m_releaseRequest = std::move(request); }

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    WeighingMessageHost& m_station;
    std::function<bool()> m_releaseRequest;
};

} // namespace korva::control
