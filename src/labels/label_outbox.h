#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

namespace korva::labels {

// The label outbox (korva_pec.etiqueta_pendente) on the module's connection ("Data_Base"): a
// label job is written in the transaction of what it labels, sent after the commit and marked
// printed once the printer took it; a job left unmarked waits for its workstation.
namespace outbox {

// What a job labels, as the operator is told of it.
struct PendingJob {
    double id = 0;
    QDateTime createdAt; // the server's clock
    QByteArray bytes;
    double idPesagem = 0;
    int numero = 0;          // the weighing's number in its order
    QString codigoProduto;
    double peso = 0;
    QString numeroCaixa;
    QString segundaViaPor;   // who asked for the copy; empty for a first label
};

struct NewJob {
    int codigoEmpresa = 0;
    QString nomeTerminal;
    QString porta;
    QByteArray bytes;
    double idPesagem = 0;
    double idRetorno = 0;
    QString numeroCaixa;
    bool segundaVia = false; // the session's user is recorded as the one who asked for it
};

// Writes the job (in the caller's transaction, when there is one); returns its id.
double record(const NewJob& job);
// False when the job was already marked or discarded.
bool markPrinted(double id, const QString& porta);
// Discarded by the operator's choice; the session's user is logged with it.
bool discard(double id);
// The workstation's jobs still to print (of ended sessions and of this one), oldest first. Inside
// a transaction they stay locked until it ends; rows another transaction holds are passed over.
QList<PendingJob> pending(const QString& nomeTerminal);
// The server's clock now.
QDateTime serverNow();

// "Pesagem 12 - produto 1001 - 80.500 kg" (or the box of a job of no weighing).
QString describe(const PendingJob& job);

} // namespace outbox
} // namespace korva::labels
