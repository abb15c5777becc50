#pragma once

#include <QString>

namespace korva::db {
class DbError;
}

namespace korva::station {

class Confirm;
class StationCore;

// A confirm the database server's going away left undone. The operator is told in plain words
// what happened and to press F5 once the server is back; the load stays on the scale. Meanwhile
// the scale presses no confirm. F5 opens the session again and confirms the weight on the scale
// again; a weighing whose commit went unanswered is first read from the database, so that it is
// never recorded twice.
class ConfirmRetry {
public:
    ConfirmRetry(StationCore& core, Confirm& confirm);

    bool pendente() const { return m_pendente; }
    // The confirm (F5, the button, the scale's press); with a confirm pending, F5 and the button
    // retry it and the scale's press waits.
    void confirma(bool pelaBalanca);

private:
    void executa(bool pelaBalanca);
    void retenta();
    bool servidorDeVolta();
    void jaGravada();
    void ficaPendente(const QString& oQueHouve);
    QString comoRetomar() const;

    StationCore& m_core;
    Confirm& m_confirm;
    bool m_pendente = false;
};

} // namespace korva::station
