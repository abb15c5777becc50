#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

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
    // A label the generator makes (no bytes): what makes it again.
    int codigoEmpresa = 0;
    double idLayout = 0;
    QVariant idIdioma;
    QVariant idLoteEntrada;
    QVariant idMotivoSegundaVia; // not null: a second copy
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

// A label the label generator makes after the commit: the box, its layout and language; a reason
// makes it a second copy, recorded with the session's user.
struct NewRequest {
    int codigoEmpresa = 0;
    QString nomeTerminal;
    QString porta;
    QString numeroCaixa;
    double idLayout = 0;
    QVariant idIdioma;
    double idRetorno = 0;
    QVariant idLoteEntrada;
    QVariant idMotivoSegundaVia;
};

// Writes the job (in the caller's transaction, when there is one); returns its id.
double record(const NewJob& job);
double record(const NewRequest& request);
// False when the job was already marked or discarded. `databaseName`: a bound name or a Qt
// connection name (the label generator's own session).
bool markPrinted(double id, const QString& porta, const QString& databaseName = QStringLiteral("Data_Base"));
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
