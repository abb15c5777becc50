/*
 * Copies stored graphics files to a label printer port and writes one log row per file sent. The
 * chosen package numbers go into the IN-list table under key 1, one query reads the files of those
 * packages, and each file is sent and logged before the next. The package and layout lists read
 * the same table under key 99, which has to be filled before they run. The port last used is kept
 * in a small text file.
 */
#include "labels/pacotes_grf.h"

#include "db/query.h"
#include "labels/printer_port.h"
#include "services/server_utilities.h"

#include <QFile>

namespace korva::labels {
namespace {

// The file query repeats this key as a literal 1 in its SQL, so the two must change together.
constexpr int kChavePacotes = 1;
const QByteArray kPrefixo = "[PORTA] ";

struct ArquivoGrf {
    double id = 0;
    QString nome;
    QString descricaoPacote;
    QByteArray conteudo;
};

QList<ArquivoGrf> arquivosDosPacotes()
{
    db::Query query(QStringLiteral(
        "SELECT /*PRG #5107*/ G.ID_ARQUIVOS_GRF, G.NOME_ARQUIVO, P.DESCRICAO AS DESCRICAO_PACOTE, G.ARQUIVO\n"
        "  FROM KORVA_PCP.ARQUIVOS_GRF G\n"
        "  JOIN KORVA_PCP.PACOTE_GRF P ON P.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
        " WHERE G.ID_PACOTE_GRF IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 1 /* ClausulaIN */)\n"
        " ORDER BY G.ID_PACOTE_GRF, G.ID_ARQUIVOS_GRF"));
    // All rows are read into memory before the first file is sent, so the log inserts do not run
    // in the middle of this result.
    QList<ArquivoGrf> arquivos;
    while (query.next())
        arquivos << ArquivoGrf{query.value(0).toDouble(), query.value(1).toString(), query.value(2).toString(),
                               query.value(3).toString().toUtf8()};
    return arquivos;
}

void enviar(const ArquivoGrf& arquivo, const QString& porta)
{
    const bool prn = porta.trimmed().compare(QStringLiteral("PRN"), Qt::CaseInsensitive) == 0;
    // PRN matches in any case and with blanks around it; any other value is passed on untrimmed.
    const QString destino = prn ? QStringLiteral("etiqueta.txt") : porta;
    PrinterOutput output(resolvePrinterPort(destino));
    // The chain stops at the first step that fails. A failed close also counts as not sent, so no
    // log row is written for that file.
    const bool sent = output.open() && output.write(arquivo.conteudo + "\r\n") && output.close();
    if (prn)
        QFile::remove(destino);
    if (!sent)
        throw PrinterError(portConnectionMessage(porta));
}

void registrarEnvio(const ArquivoGrf& arquivo, const QString& porta)
{
    // clock_timestamp() gives the actual time of each insert, where now() would repeat the start
    // time for all files logged in one transaction.
    db::Query(QStringLiteral(
                  "INSERT /*PRG #5107*/ INTO KORVA_PCP.ARQUIVOS_GRF_IMPRESSAO (ID_ARQUIVOS_GRF_IMPRESSAO, ID_ARQUIVOS_GRF,\n"
                  "       DESCRICAO_PACOTE, NOME_ARQUIVO, DATA_IMPRESSAO, USUARIO_IMPRESSAO, ESTACAO_TRABALHO, PORTA_IMPRESSAO)\n"
                  "VALUES (nextval('korva_pcp.sq_arquivos_grf_impressao'), :id, :pacote, trim(:nome),\n"
                  "        clock_timestamp()::timestamp, trim(session_user), :estacao, :porta)"))
        .bind(QStringLiteral("id"), arquivo.id)
        .bind(QStringLiteral("pacote"), arquivo.descricaoPacote)
        .bind(QStringLiteral("nome"), arquivo.nome)
        .bind(QStringLiteral("estacao"), services::Get_NomeEstacao())
        .bind(QStringLiteral("porta"), porta)
        .exec();
}

} // namespace

std::optional<QString> lerPortaImpressao(const QString& arquivo)
{
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray linha = file.readLine();
    // The cut leaves the prefix's blank for trimmed() to remove: "[PORTA] LPT1" gives " LPT1",
    // then "LPT1". A shorter or empty first line gives an empty port, not nullopt.
    return QString::fromUtf8(linha.mid(7)).trimmed();
}

void gravarPortaImpressao(const QString& porta, const QString& arquivo)
{
    QFile::remove(arquivo);
    QFile file(arquivo);
    if (!file.open(QIODevice::WriteOnly) || file.write(kPrefixo + porta.toUtf8()) < 0)
        throw PrinterError(QStringLiteral("Problemas ao gravar o arquivo %1!").arg(arquivo));
}

QList<PacoteGrf> pacotesGrf()
{
    QList<PacoteGrf> pacotes;
    db::Query todos(QStringLiteral("SELECT /*PRG #5107*/ 0 AS SELECIONADO, P.ID_PACOTE_GRF, P.DESCRICAO\n"
                                   "  FROM KORVA_PCP.PACOTE_GRF P ORDER BY P.ID_PACOTE_GRF"));
    while (todos.next())
        pacotes << PacoteGrf{todos.value(1).toDouble(), todos.value(2).toString(), false};
    db::Query usados(QStringLiteral(
        "SELECT /*PRG #5107*/ EXG.ID_PACOTE_GRF FROM KORVA_VEN.LAYOUT_EXP_GRF EXG\n"
        " WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99 /* ClausulaIN */)\n"
        " ORDER BY EXG.ID_PACOTE_GRF"));
    QList<double> necessarios;
    while (usados.next())
        necessarios << usados.value(0).toDouble();
    // A package used by several layouts occurs several times in the list, which does not matter to
    // contains().
    for (PacoteGrf& pacote : pacotes)
        pacote.selecionado = necessarios.contains(pacote.id);
    return pacotes;
}

QList<QPair<double, QString>> layoutsUtilizados()
{
    db::Query query(QStringLiteral(
        "SELECT /*PRG #5107*/ LE.ID_LAYOUT_EXP, LE.DESCRICAO FROM KORVA_VEN.LAYOUT_EXP LE\n"
        " WHERE LE.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KORVA.CLAUSULA_IN WHERE CHAVE = 99 /* ClausulaIN */)\n"
        " ORDER BY LE.ID_LAYOUT_EXP"));
    QList<QPair<double, QString>> layouts;
    while (query.next())
        layouts << qMakePair(query.value(0).toDouble(), query.value(1).toString());
    return layouts;
}

int enviarPacotesGrf(const QList<double>& pacotes, const QString& porta)
{
    // Runs before the inserts so that numbers left from an earlier send do not add their packages
    // to this one.
    services::ExcluiClausulaIn(kChavePacotes);
    for (double pacote : pacotes)
        services::InsereClausulaIn(kChavePacotes, pacote);
    const QList<ArquivoGrf> arquivos = arquivosDosPacotes();
    for (const ArquivoGrf& arquivo : arquivos) {
        enviar(arquivo, porta);
        registrarEnvio(arquivo, porta);
    }
    return int(arquivos.size());
}

} // namespace korva::labels
