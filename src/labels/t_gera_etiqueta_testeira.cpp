/*
 * Carries one label request from numbering to printer on a worker thread with its own database
 * session. For each copy, run numbers the box when needed, prints the primary layout and, if that
 * worked, the secondary one. A layout goes out either as a ZPL template or as a list of fields,
 * which is written to a temporary file or sent straight to the port. The methods share the job's
 * copy of the request and a few flags, so they must run one after another. dataBaseNameThread has
 * to name a usable connection before a method queries; run replaces it with the worker session's
 * name.
 */
#include "labels/t_gera_etiqueta_testeira.h"

#include "db/db_error.h"
#include "db/query.h"
#include "labels/etiqueta_zpl.h"
#include "labels/label_outbox.h"
#include "labels/layout_query.h"
#include "labels/parametros_etiqueta.h"
#include "labels/printer_port.h"
#include "labels/ui_thread.h"
#include "services/exception_handler.h"
#include "services/server_utilities.h"
#include "services/text_utilities.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSqlRecord>
#include <cmath>
#include <memory>

namespace korva::labels {
namespace {

Q_LOGGING_CATEGORY(lcLabels, "korva.labels")

constexpr int kMensagem = 20;
constexpr int kMensagemErroLayout = 9;
// Counts the stamped names tried after the plain one, so arquivoImpressao tests up to twelve names
// before it gives up.
constexpr int kTentativasArquivo = 11;
// Pause in milliseconds after a label that was printed or that needed no printing; a failed label
// skips it.
constexpr int kConfirmacaoMs = 800;

// Fifteen significant digits keep whole ids readable: with Qt's default of six, 1234567 would come
// out as 1.23457e+06.
QString idText(double id) { return QString::number(id, 'g', 15); }

// A box number as part of a file name: no folder separators.
QString nomeSeguro(const QString& text)
{
    QString safe = text;
    safe.replace(u'/', u'_');
    safe.replace(u'\\', u'_');
    return safe;
}

} // namespace

QMutex& labelJobLock()
{
    // A function-local static is built on first use, even when several threads arrive together,
    // and each caller gets the same mutex.
    static QMutex lock;
    return lock;
}

// An internal label job makes a single pass: a request for 5 keeps the 5 in
// quantidadeEtiquetasInternas and sets qtdEtiquetas to 1. The additional template parameters
// survive for internal labels only; other jobs drop them from their copy.
TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna) : m_etiqueta(etq)
{
    if (etqInterna) {
        m_etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = m_etiqueta.qtdEtiquetas;
        m_etiqueta.qtdEtiquetas = 1;
    } else {
        m_etiqueta.parametrosAdicionais.clear();
        m_etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread = m_etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("Data_Base");
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira()
{
    // run looks at the interruption request only between labels, so the wait lasts until the
    // current label is finished. The wait belongs here because run uses members of this class,
    // which are destroyed once this body ends.
    requestInterruption();
    wait();
}

TGeraEtiquetaTesteira* TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta& etq, bool etqInterna)
{
    auto job = std::make_unique<TGeraEtiquetaTesteira>(etq, etqInterna);
    // The source is taken on the calling thread, before the worker exists, because a Qt database
    // connection may be used only by the thread that made it. run opens its session from this
    // value.
    job->m_source = SessionSource::of(job->dataBaseNameThread);
    // Connected before start, so that even a very short job is deleted when it ends. The
    // unique_ptr owns the job until the thread runs; after release, this connection is what frees
    // it.
    services::connectGuarded(job.get(), &QThread::finished, job.get(), [done = job.get()] { done->deleteLater(); });
    job->start();
    return job.release();
}

void TGeraEtiquetaTesteira::mostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro)
{
    // The texts and flags stay in members after the call; EnviarArquivoImpressora returns
    // disparaSomErro as its result, so showing a message with the error sound is also what reports
    // the failure there.
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = somErro;
    // The namespace is needed because the member of the same name hides the function.
    labels::mensagemSincronizada(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::run()
{
    QMutex& lock = labelJobLock();
    // A job that uses the spooler neither waits for other jobs nor holds them up. Other jobs keep
    // the lock for their whole run, including the time a message waits for the operator.
    const bool locked = !m_etiqueta.usaSpoolImpressora;
    if (locked)
        lock.lock();
    m_processoTerminado = false;
    // The count is corrected before iniciarProgresso reads it, so a request for 0 labels shows "1
    // de 1" and makes one pass.
    m_etiqueta.iteracaoEtiquetas = 0;
    if (m_etiqueta.qtdEtiquetas <= 0)
        m_etiqueta.qtdEtiquetas = 1;
    try {
        iniciarProgresso();
        // The session lives inside the try block, so it is closed before the handlers below run
        // and before the job reports itself finished.
        WorkerSession session(m_source);
        dataBaseNameThread = session.name();
        for (int i = 0; i < m_etiqueta.qtdEtiquetas && !isInterruptionRequested(); ++i) {
            ++m_etiqueta.iteracaoEtiquetas;
            // A number given by the caller is used for the first label only. With 3 labels and
            // "00000012", the first keeps it and the second and third draw new numbers. "ISENTO",
            // in upper or lower case, is kept for all of them.
            if (m_etiqueta.numeroCaixa.toUpper() != u"ISENTO"
                && (m_etiqueta.numeroCaixa.isEmpty() || m_etiqueta.iteracaoEtiquetas > 1))
                m_etiqueta.numeroCaixa = GerarNumeroCaixa();
            validouEtq = true;
            m_etiqueta.retornoValidacaoTesteira = true;
            etiquetaImpressa = false;
            if (m_etiqueta.imprimeTesteira) {
                // The box is marked as a second copy before printing, so a layout statement that
                // reads the mark already sees it.
                if (m_etiqueta.seta2ViaImpressa)
                    registrarSegundaVia();
                bool impresso = ImprimirLayoutEtiqueta(false);
                if (impresso)
                    impresso = ImprimirLayoutEtiqueta(true);
                // Takes back the flag on the box when either layout failed; the row added by
                // registrarSegundaVia is not touched here.
                if (!impresso && m_etiqueta.seta2ViaImpressa)
                    marcarSegundaVia(0);
                // Reached only when the primary layout and, if there is one, the secondary were
                // both printed.
                if (impresso)
                    marcarNaFila();
            }
            m_etiqueta.retornoValidacaoTesteira = validouEtq;
            avancarProgresso();
            // Printed labels, and passes that only number the box, wait a moment and keep the
            // positive result. When printing was asked for and failed, the result turns false and
            // the loop goes on with the next label.
            if (etiquetaImpressa || !m_etiqueta.imprimeTesteira)
                QThread::msleep(kConfirmacaoMs);
            else
                m_etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    } catch (const JobAborted&) {
    } catch (const db::DbError& error) {
        qCWarning(lcLabels).noquote() << "label job ended:" << error.loggable();
        mostrarMensagem(error.message(), kMensagem, true);
    } catch (const PrinterError& error) {
        mostrarMensagem(error.message(), kMensagem, true);
    } catch (const std::exception& error) {
        relatarFalhaInesperada(QString::fromUtf8(error.what()));
    } catch (...) {
        relatarFalhaInesperada(QStringLiteral("falha desconhecida"));
    }
    // Set once the job has stopped using the request, on success and failure alike, because a
    // caller may watch it to learn that the work is over.
    m_processoTerminado = true;
    if (locked)
        lock.unlock();
}

// The printer took the label: its outbox row is marked, on the job's own session. A mark that
// fails leaves the row for its workstation, which sends the label again.
void TGeraEtiquetaTesteira::marcarNaFila()
{
    if (m_etiqueta.idEtiquetaPendente == 0)
        return;
    try {
        outbox::markPrinted(m_etiqueta.idEtiquetaPendente, m_etiqueta.portaImpressora, dataBaseNameThread);
    } catch (const db::DbError& error) {
        qCWarning(lcLabels).noquote() << "label printed, its outbox row not marked:" << error.loggable();
    }
}

// Whatever else ended the job is told to the operator; nothing leaves the thread, where it would
// end the process.
void TGeraEtiquetaTesteira::relatarFalhaInesperada(const QString& causa)
{
    qCWarning(lcLabels).noquote() << "label job ended:" << causa;
    // This runs inside run's handlers, so an exception escaping from here would also skip the
    // unlock at run's end.
    try {
        mostrarMensagem(QStringLiteral("Problemas na impressão da Etiqueta: ") + causa, kMensagem, true);
    } catch (...) {
        qCWarning(lcLabels) << "label job's failure could not be shown";
    }
}

void TGeraEtiquetaTesteira::iniciarProgresso()
{
    const int total = m_etiqueta.qtdEtiquetas;
    // The local shared_ptr keeps the control object alive during the call. The lambda captures
    // locals by reference, so it must have finished before this method returns.
    if (const auto status = m_etiqueta.BarraStatus)
        runOnUiThread([&] { status->mostrar(QStringLiteral("Etiquetas : 1 de %1").arg(total)); });
    if (const auto barra = m_etiqueta.BarraProgressao)
        runOnUiThread([&] { barra->iniciar(total); });
}

void TGeraEtiquetaTesteira::avancarProgresso()
{
    // Counts passes, whatever their outcome: after the second of 3 labels the text reads "2 de 3"
    // even if one of them failed.
    const QString texto =
        QStringLiteral("Etiquetas Impressas: %1 de %2").arg(m_etiqueta.iteracaoEtiquetas).arg(m_etiqueta.qtdEtiquetas);
    if (const auto barra = m_etiqueta.BarraProgressao)
        runOnUiThread([&] { barra->avancar(); });
    if (const auto status = m_etiqueta.BarraStatus)
        runOnUiThread([&] { status->mostrar(texto); });
}

void TGeraEtiquetaTesteira::marcarSegundaVia(int valor)
{
    // The flag is written into the statement as text, but it can only be 1 or 0, since any value
    // other than 1 becomes 0. The box is found by its number, so numeroCaixa must be settled
    // first.
    db::Query(QStringLiteral("UPDATE /*PRG #8214*/ KORVA_PCP.LOTE_ENTRADA SET SEGUNDA_VIA = %1 "
                             "WHERE NUMERO_CAIXA = :numero_caixa")
                  .arg(valor == 1 ? 1 : 0),
              dataBaseNameThread)
        .bind(QStringLiteral("numero_caixa"), m_etiqueta.numeroCaixa)
        .exec();
}

void TGeraEtiquetaTesteira::registrarSegundaVia()
{
    marcarSegundaVia(1);
    db::Query(QStringLiteral("INSERT /*PRG #8214*/ INTO KORVA_PCP.SEGUNDA_VIA (ID_LOTE_ENTRADA, ID_MOTIVO_SEGUNDA_VIA, "
                             "ESTACAO) VALUES (:id_lote_entrada, :id_motivo, :estacao)"),
              dataBaseNameThread)
        .bind(QStringLiteral("id_lote_entrada"), m_etiqueta.idLoteEntrada.isNull() ? QVariant()
                                                                                 : QVariant(m_etiqueta.idLoteEntrada.toDouble()))
        .bind(QStringLiteral("id_motivo"), m_etiqueta.idMotivoSegundaVia.isNull()
                                               ? QVariant()
                                               : QVariant(m_etiqueta.idMotivoSegundaVia.toDouble()))
        .bind(QStringLiteral("estacao"), m_etiqueta.nomeTerminal)
        .exec();
}

QString TGeraEtiquetaTesteira::GerarNumeroCaixa()
{
    // Reads the factory code of the production line. A failed query is not fatal: the code that
    // came with the request stays in place.
    try {
        m_etiqueta.codigoFabricaCodBar =
            db::Query(QStringLiteral("SELECT /*PRG #8214*/ CODIGO_FABRICA FROM KORVA_PCP.LINHA_PRODUCAO "
                                     "WHERE ID_LINHA_PRODUCAO = :linha"),
                      dataBaseNameThread)
                .bind(QStringLiteral("linha"), m_etiqueta.idLinhaProducao)
                .scalar()
                .toString();
    } catch (const db::DbError&) {
    }
    try {
        db::Query parametros(QStringLiteral(
            "SELECT /*PRG #8214*/ P.FORMATO_NUMERO_CAIXA, P.IMPRIME_EMPRESA, E.SIF\n"
            "  FROM KORVA_PCP.PARAMETRO_NUMERO_ETIQUETA P\n"
            "  JOIN KORVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA\n"
            " WHERE P.CODIGO_EMPRESA = (SELECT CODIGO_EMPRESA FROM KORVA_PCP.LINHA_PRODUCAO WHERE ID_LINHA_PRODUCAO = :linha)"),
            dataBaseNameThread);
        parametros.bind(QStringLiteral("linha"), m_etiqueta.idLinhaProducao);
        QString formato;
        bool imprimeEmpresa = false;
        if (parametros.next()) {
            formato = parametros.value(0).toString().trimmed();
            imprimeEmpresa = parametros.value(1).toInt() == 1;
        }
        // No parameter row, or a blank format, means eight digits and no factory code at the end.
        if (formato.isEmpty())
            formato = QStringLiteral("00000000");
        // FM removes the blank that to_char otherwise reserves for the sign. With format 00000000,
        // sequence value 1234 becomes "00001234". The format needs enough digits, as PostgreSQL
        // prints # signs for a number that does not fit.
        QString numero = db::Query(QStringLiteral("SELECT /*PRG #8214*/ to_char(nextval('korva_pcp.sq_numero_caixa'), "
                                                  "'FM' || :formato)"),
                                   dataBaseNameThread)
                             .bind(QStringLiteral("formato"), formato)
                             .scalar()
                             .toString();
        // The factory code is appended with at least three digits: code 7 turns "00001234" into
        // "00001234007". A code that is not a whole number gives an empty result instead of a
        // number without its suffix.
        if (imprimeEmpresa) {
            bool numeric = false;
            const int fabrica = m_etiqueta.codigoFabricaCodBar.trimmed().toInt(&numeric);
            if (!numeric)
                return {};
            numero += QStringLiteral("%1").arg(fabrica, 3, 10, QChar(u'0'));
        }
        return numero;
    } catch (const db::DbError& error) {
        qCWarning(lcLabels).noquote() << "box number not generated:" << error.loggable();
        return {};
    }
}

bool TGeraEtiquetaTesteira::ImprimirLayoutEtiqueta(bool secundario)
{
    double idLayout = m_etiqueta.idLayoutImpressao;
    if (secundario) {
        // No secondary layout counts as success, so the primary's result decides. Returning early
        // also leaves etiquetaImpressa as the primary set it.
        if (std::trunc(m_etiqueta.idLayoutImpressaoSecundaria) < 1)
            return true;
        idLayout = m_etiqueta.idLayoutImpressaoSecundaria;
    }
    db::Query layout(QStringLiteral("SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO, L.TIPO, "
                                    "L.ID_IDIOMA, L.SQL, L.ATIVO, COALESCE(L.NOVO_LAYOUT, 0) AS NOVO_LAYOUT\n"
                                    "  FROM KORVA_VEN.LAYOUT_EXP L WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT"),
                     dataBaseNameThread);
    layout.bind(QStringLiteral("ID_LAYOUT"), idLayout);
    if (!layout.next()) {
        mostrarMensagem(QStringLiteral("Verifique a existência do Layout Informado(%1)!").arg(idText(idLayout)), kMensagem,
                        true);
        // Ends the whole job, not just this label, since the remaining copies would ask for the
        // same layout. run catches it silently because the operator has already been told.
        throw JobAborted{};
    }
    const QString descricao = layout.value(1).toString();
    const QString sqlDoLayout = layout.value(6).toString();
    const int ativo = layout.value(7).toInt();
    const bool novoLayout = layout.value(8).toInt() == 1;
    const QString sqlFixa = m_etiqueta.sqlFixaImpressao.trimmed();
    const QString statement = sqlFixa.isEmpty() ? sqlDoLayout : sqlFixa;

    bool impresso = false;
    if (novoLayout) {
        impresso = imprimirModelo(idLayout, statement);
    } else {
        // Only field-list layouts are tested for being active. A null ATIVO reads as 0 and counts
        // as inactive.
        if (ativo == 0) {
            mostrarMensagem(QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!")
                                .arg(idText(idLayout)),
                            kMensagem, true);
            throw JobAborted{};
        }
        impresso = imprimirListaDeCampos(idLayout, descricao, statement);
    }
    // The last layout printed decides: a failed secondary sets this to false even though the
    // primary came out.
    etiquetaImpressa = impresso;
    return impresso;
}

bool TGeraEtiquetaTesteira::imprimirModelo(double idLayout, const QString& statement)
{
    // Errors are shown and turned into false here, so they cost this label only and run continues
    // with the next one.
    try {
        const TParametrosEtiquetaList parametros =
            parametrosDoCatalogo(m_etiqueta, statement, dataBaseNameThread, UsoParametros::Modelo);
        return ImprimirEtiquetaZPL(parametros, m_etiqueta.portaImpressora, m_etiqueta.sqlFixaImpressao.trimmed(), {},
                                   idLayout, dataBaseNameThread);
    } catch (const db::DbError& error) {
        mostrarMensagem(error.message(), kMensagem, true);
    } catch (const PrinterError& error) {
        mostrarMensagem(error.message(), kMensagem, true);
    }
    return false;
}

QString TGeraEtiquetaTesteira::pastaImpressao()
{
    return QDir(services::Get_PastaTemp()).filePath(QStringLiteral("KORVA"));
}

QString TGeraEtiquetaTesteira::arquivoImpressao()
{
    const QString pasta = pastaImpressao();
    QDir().mkpath(pasta);
    const QString base = QDir(pasta).filePath(QStringLiteral("etiqueta_") + nomeSeguro(m_etiqueta.numeroCaixa));
    QString nome = base;
    int tentativas = 0;
    // The plain name is tried first, then the name with the current date and time added. If the
    // twelfth check still finds a file, the job ends without a message.
    while (QFile::exists(nome)) {
        if (++tentativas > kTentativasArquivo)
            throw JobAborted{};
        nome = base + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
    }
    return nome;
}

bool TGeraEtiquetaTesteira::imprimirListaDeCampos(double idLayout, const QString& descricao, const QString& statement)
{
    const QString arquivo = arquivoImpressao();
    bool escrito = false;
    bool falhou = false;
    // Cleared for each layout, because a single field of type U switches the whole label from the
    // file to direct sending.
    Impressaodll = false;
    try {
        const TParametrosEtiquetaList parametros =
            parametrosDoCatalogo(m_etiqueta, statement, dataBaseNameThread, UsoParametros::ListaDeCampos);
        const QList<BoundParameter> bindings = [&] {
            LayoutParameters oferecidos;
            for (int i = 0; i < parametros.Count(); ++i) {
                const TParametrosEtiqueta* parametro = parametros.Get(i);
                const std::optional<QVariant> valor = valorTipado(*parametro);
                // A parameter whose text does not fit its type stops the label before its
                // statement runs; the handler below shows the message.
                if (!valor)
                    throw db::DbError(mensagemParametroInvalido(*parametro));
                oferecidos << qMakePair(parametro->nome, *valor);
            }
            return bindingsFor(statement, oferecidos, idLayout);
        }();
        const QSqlDatabase connection = layoutConnection(dataBaseNameThread);
        const LayoutColumns columns = statementColumns(connection, statement, bindings);
        QString selectList;
        for (const CampoLayout& campo : camposDoLayout(connection, idLayout)) {
            if (campo.tipo == u'U')
                Impressaodll = true;
            // An empty list so far tells the generator that this is the first column.
            selectList += AdicionarCampoLayoutGerador(campo, columns, selectList.isEmpty());
        }
        const LayoutResult layoutResult = runWrapped(connection, selectList, statement, bindings);
        const QStringList& names = layoutResult.names;
        const QList<QVariantList>& result = layoutResult.rows;

        // A label without data is a failure. The message lists each bound value so that the
        // operator can see which box was looked up.
        if (result.isEmpty()) {
            QString texto = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: ")
                                .arg(idText(idLayout));
            for (const BoundParameter& binding : bindings)
                texto += binding.placeholder + QStringLiteral(" = ") + textoDoCampo(binding.value) + u'\r';
            texto += QStringLiteral("Total parametros: ") + QString::number(bindings.size());
            mostrarMensagem(texto, kMensagem, true);
            falhou = true;
        } else if (Impressaodll) {
            QString texto;
            for (const QVariantList& values : std::as_const(result)) {
                // Rows and columns are joined with no separator. Columns with UNICODE in their
                // name hold hexadecimal text and are decoded first.
                for (int i = 0; i < names.size(); ++i) {
                    const QString valor = values.value(i).toString();
                    texto += names.at(i).contains(QStringLiteral("UNICODE"), Qt::CaseInsensitive)
                                 ? services::HexParaTexto(valor.toLocal8Bit())
                                 : valor;
                }
            }
            EnviarTextoImpressora(texto, m_etiqueta.portaImpressora);
            escrito = true;
        } else {
            QFile file(arquivo);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw PrinterError(file.errorString());
            for (const QVariantList& values : std::as_const(result)) {
                for (const QString& line : rowLines(names, values)) {
                    if (file.write(line.toUtf8() + "\r\n") < 0)
                        throw PrinterError(file.errorString());
                }
            }
            file.close();
            escrito = true;
        }
    } catch (const std::exception& error) {
        // Database and printer errors carry their own operator text; for anything else, what() is
        // taken as text in the local encoding.
        const QString message = dynamic_cast<const db::DbError*>(&error)
                                    ? static_cast<const db::DbError&>(error).message()
                                : dynamic_cast<const PrinterError*>(&error)
                                    ? static_cast<const PrinterError&>(error).message()
                                    : QString::fromLocal8Bit(error.what());
        mostrarMensagem(QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r%1 - %2!\r\r%3")
                            .arg(idText(idLayout), descricao, message),
                        kMensagemErroLayout, true);
        falhou = true;
    }

    if (idLayout != 0) {
        // Recorded for failed labels too. A failure to record is only logged and does not change
        // the label's result.
        try {
            services::AtualizaDataUtilizacaoLayout(dataBaseNameThread, idLayout);
        } catch (const db::DbError& error) {
            qCWarning(lcLabels).noquote() << "layout use not recorded:" << error.loggable();
        }
    }
    bool impresso = escrito && !falhou;
    // The negation matters: EnviarArquivoImpressora returns true when there was a problem. Direct
    // sending has already reached the printer and skips this step.
    if (impresso && !Impressaodll)
        impresso = !EnviarArquivoImpressora(arquivo, m_etiqueta.portaImpressora);
    QFile::remove(arquivo);
    Impressaodll = false;
    return impresso;
}

bool TGeraEtiquetaTesteira::EnviarArquivoImpressora(const QString& arquivo, const QString& porta)
{
    // Must be cleared first, because an earlier message may have left it true and it is this
    // method's return value.
    disparaSomErro = false;
    if (!QFile::exists(arquivo)) {
        disparaSomErro = true;
        return true;
    }
    QByteArray texto;
    QFile file(arquivo);
    if (!file.open(QIODevice::ReadOnly)) {
        mostrarMensagem(QStringLiteral("Problemas ao acessar o arquivo de impressão \"%1\"!").arg(arquivo), kMensagem, true);
    } else {
        const QByteArray content = file.readAll();
        if (file.error() != QFileDevice::NoError)
            mostrarMensagem(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo), kMensagem, true);
        // Splits at the line feed and drops the carriage return, so a file with lines A and B is
        // sent as "AB" with one line end after it.
        for (QByteArray line : content.split('\n')) {
            if (line.endsWith('\r'))
                line.chop(1);
            texto += line;
        }
        file.close();
    }
    // An empty file is no problem and gives false; a file that could not be opened also ends here,
    // but with true from its message.
    if (texto.isEmpty())
        return disparaSomErro;

    const PrinterPort port = resolvePrinterPort(porta, true);
    if (port.name.isEmpty()) {
        mostrarMensagem(portConnectionMessage(porta), kMensagem, true);
        return disparaSomErro;
    }
    PrinterOutput output(port);
    if (!output.open()) {
        mostrarMensagem(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta), kMensagem, true);
        return disparaSomErro;
    }
    if (!output.write(texto + "\r\n"))
        mostrarMensagem(QStringLiteral("Problemas ao enviar dados para a impressora !"), kMensagem, true);
    // The port is closed even after a failed write, so the operator may see both messages.
    if (!output.close())
        mostrarMensagem(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), kMensagem, true);
    return disparaSomErro;
}

} // namespace korva::labels
