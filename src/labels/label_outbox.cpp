/*
 * Keeps the label jobs that wait for a workstation's printer, through the server's
 * pkg_etiqueta_pendente functions. A job enters by one of the two record overloads, either with
 * its finished bytes or as a request from which the label is made later. pending lists what a
 * workstation still has to print, and describe words a job for the operator. A job leaves the list
 * through markPrinted or discard, both of which take the id that record returned.
 */
#include "labels/label_outbox.h"

#include "db/query.h"

namespace korva::labels::outbox {

using db::Query;

double record(const NewJob& job)
{
    // The casts give the server a definite type for values that may arrive as an untyped null,
    // such as the weighing of a job that has none.
    Query registrar(QStringLiteral(
        "SELECT /*PRG #5107*/ korva_pec.pkg_etiqueta_pendente__registrar(CAST(:EMPRESA AS numeric), :TERMINAL, :PORTA,\n"
        "       :CONTEUDO, CAST(:PESAGEM AS numeric), CAST(:RETORNO AS numeric), :CAIXA, CAST(:SEGUNDA_VIA AS numeric))"));
    registrar.bind(QStringLiteral("EMPRESA"), job.codigoEmpresa)
        .bind(QStringLiteral("TERMINAL"), job.nomeTerminal)
        .bind(QStringLiteral("PORTA"), job.porta)
        .bind(QStringLiteral("CONTEUDO"), job.bytes)
        .bind(QStringLiteral("PESAGEM"), job.idPesagem == 0 ? QVariant() : QVariant(job.idPesagem))
        .bind(QStringLiteral("RETORNO"), job.idRetorno == 0 ? QVariant() : QVariant(job.idRetorno))
        .bind(QStringLiteral("CAIXA"), job.numeroCaixa.isEmpty() ? QVariant() : QVariant(job.numeroCaixa))
        .bind(QStringLiteral("SEGUNDA_VIA"), job.segundaVia ? 1 : 0);
    return registrar.scalar().toDouble();
}

// Stores no bytes, only what is needed to make the label. Just idRetorno uses 0 for "none";
// language, entry lot and reason are QVariants and carry their own null.
double record(const NewRequest& request)
{
    Query registrar(QStringLiteral(
        "SELECT /*PRG #5107*/ korva_pec.pkg_etiqueta_pendente__registrar_pedido(CAST(:EMPRESA AS numeric), :TERMINAL,\n"
        "       :PORTA, :CAIXA, CAST(:LAYOUT AS numeric), CAST(:IDIOMA AS numeric), CAST(:RETORNO AS numeric),\n"
        "       CAST(:LOTE_ENTRADA AS numeric), CAST(:MOTIVO AS numeric))"));
    registrar.bind(QStringLiteral("EMPRESA"), request.codigoEmpresa)
        .bind(QStringLiteral("TERMINAL"), request.nomeTerminal)
        .bind(QStringLiteral("PORTA"), request.porta)
        .bind(QStringLiteral("CAIXA"), request.numeroCaixa)
        .bind(QStringLiteral("LAYOUT"), request.idLayout)
        .bind(QStringLiteral("IDIOMA"), request.idIdioma)
        .bind(QStringLiteral("RETORNO"), request.idRetorno == 0 ? QVariant() : QVariant(request.idRetorno))
        .bind(QStringLiteral("LOTE_ENTRADA"), request.idLoteEntrada)
        .bind(QStringLiteral("MOTIVO"), request.idMotivoSegundaVia);
    return registrar.scalar().toDouble();
}

bool markPrinted(double id, const QString& porta, const QString& databaseName)
{
    // The connection can be chosen because the label generator prints in a session of its own; the
    // other functions here stay on the default one.
    Query marcar(QStringLiteral("SELECT /*PRG #5107*/ korva_pec.pkg_etiqueta_pendente__marcar_impressa("
                                "CAST(:ID AS numeric), :PORTA)"),
                 databaseName);
    marcar.bind(QStringLiteral("ID"), id).bind(QStringLiteral("PORTA"), porta);
    return marcar.scalar().toBool();
}

bool discard(double id)
{
    Query descartar(
        QStringLiteral("SELECT /*PRG #5107*/ korva_pec.pkg_etiqueta_pendente__descartar(CAST(:ID AS numeric))"));
    descartar.bind(QStringLiteral("ID"), id);
    return descartar.scalar().toBool();
}

QList<PendingJob> pending(const QString& nomeTerminal)
{
    Query pendentes(QStringLiteral(
        "SELECT /*PRG #5107*/ id_etiqueta_pendente, criada_em, conteudo, id_pesagem_desossa, numero, codigo_produto,\n"
        "       peso, numero_caixa, segunda_via_por, codigo_empresa, id_layout_exp, id_idioma, id_lote_entrada,\n"
        "       id_motivo_segunda_via\n"
        "  FROM korva_pec.pkg_etiqueta_pendente__pendentes(:TERMINAL)"));
    // Executed even when nothing waits, in which case the list comes back empty. Columns are read
    // by position, so the select list and the indexes below must change together.
    pendentes.bind(QStringLiteral("TERMINAL"), nomeTerminal).exec();
    QList<PendingJob> jobs;
    while (pendentes.next()) {
        PendingJob job;
        job.id = pendentes.value(0).toDouble();
        job.createdAt = pendentes.value(1).toDateTime();
        job.bytes = pendentes.value(2).toByteArray();
        // Nulls turn into 0 or an empty text in the plain fields, and describe relies on 0 here to
        // recognise a job of no weighing.
        job.idPesagem = pendentes.value(3).toDouble();
        job.numero = pendentes.value(4).toInt();
        job.codigoProduto = pendentes.value(5).toString();
        job.peso = pendentes.value(6).toDouble();
        job.numeroCaixa = pendentes.value(7).toString();
        job.segundaViaPor = pendentes.value(8).toString();
        job.codigoEmpresa = pendentes.value(9).toInt();
        job.idLayout = pendentes.value(10).toDouble();
        // These stay QVariants so that null survives: a null reason means a first label, which 0
        // could not express.
        job.idIdioma = pendentes.value(11);
        job.idLoteEntrada = pendentes.value(12);
        job.idMotivoSegundaVia = pendentes.value(13);
        jobs << job;
    }
    return jobs;
}

QDateTime serverNow()
{
    // clock_timestamp() moves on within a transaction, whereas now() would keep returning the
    // transaction's start. The cast drops the zone, leaving the time in the session's time zone.
    return Query(QStringLiteral("SELECT /*PRG #5107*/ CAST(clock_timestamp() AS timestamp)")).scalar().toDateTime();
}

QString describe(const PendingJob& job)
{
    // The weight is written with three decimals and a point, whatever the locale: 80.5 becomes
    // "80.500".
    QString text = job.idPesagem != 0 ? QStringLiteral("Pesagem %1 - produto %2 - %3 kg")
                                            .arg(job.numero)
                                            .arg(job.codigoProduto, QString::number(job.peso, 'f', 3))
                                      : QStringLiteral("Caixa %1 (retorno de matéria-prima)").arg(job.numeroCaixa);
    // Only a copy names its requester, so a first label ends without this suffix.
    if (!job.segundaViaPor.isEmpty())
        text += QStringLiteral(" (segunda via pedida por %1)").arg(job.segundaViaPor);
    return text;
}

} // namespace korva::labels::outbox
