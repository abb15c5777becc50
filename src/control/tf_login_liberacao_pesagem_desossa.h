#pragma once

#include "control/tcf_login.h"

namespace korva::control {

// Supervisor release: any database user whose name and password the server accepts releases.
// The caller shows it modally and reads Conected (and Username, UserCode).
class TF_LoginLiberacaoPesagemDesossa : public TCF_Login {
    Q_OBJECT
public:
    explicit TF_LoginLiberacaoPesagemDesossa(QWidget* parent = nullptr);

    bool Conected = false;
    QString Username;
    qint64 UserCode = 0;

    void SpeedButton2Click(); // OK
    void SpeedButton1Click(); // Cancel

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace korva::control
