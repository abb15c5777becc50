#pragma once

#include "labels/t_etiqueta.h"
#include "labels/worker_session.h"

#include <QMutex>
#include <QThread>
#include <atomic>

namespace korva::labels {

// The process-wide lock that keeps label jobs writing to ports from interleaving.
QMutex& labelJobLock();

// Prints the labels of one box or weighing on a thread of its own: numbers the box when needed,
// keeps the second-copy bookkeeping, prints the request's primary and secondary layouts and shows
// its problems to the operator (on the user-interface thread; the job waits for the answer). The
// job runs on a database session of its own, so a caller makes its request once the data the
// label reads is committed. The object deletes itself when the job ends.
class TGeraEtiquetaTesteira : public QThread {
    Q_OBJECT
    Q_PROPERTY(bool processoTerminado READ processoTerminado WRITE setProcessoTerminado)
public:
    // Creates the job and starts it; call on the user-interface thread. The caller may look at
    // processoTerminado only until it is true (a QPointer tells when the object is gone).
    static TGeraEtiquetaTesteira* CriarEtq(const TEtiqueta& etq, bool etqInterna = false);

    // A job that is not started (its operations run on the calling thread, on `dataBaseName`).
    explicit TGeraEtiquetaTesteira(const TEtiqueta& etq, bool etqInterna = false);
    ~TGeraEtiquetaTesteira() override;

    bool processoTerminado() const { return m_processoTerminado; }
    void setProcessoTerminado(bool value) { m_processoTerminado = value; }
    const TEtiqueta& etiqueta() const { return m_etiqueta; }

    // Sends a print file to the port as one line (its lines joined); shows each problem (font 20,
    // error sound) and returns true when there was one, or when the file is missing.
    bool EnviarArquivoImpressora(const QString& arquivo, const QString& porta);

    // The next box number of the request's production line's company; empty on any failure.
    QString GerarNumeroCaixa();

    // Prints the primary or the secondary layout; false when the label was not printed.
    bool ImprimirLayoutEtiqueta(bool secundario);

    // The folder of print files.
    static QString pastaImpressao();

protected:
    void run() override; // Execute

private:
    struct JobAborted {};

    void mostrarMensagem(const QString& texto, int tamanhoFonte, bool somErro);
    void relatarFalhaInesperada(const QString& causa);
    // The request's progress controls, on the user-interface thread: "Etiquetas : 1 de N" and the
    // bar at 0 of N; after each label the bar one further and "Etiquetas Impressas: I de N".
    void iniciarProgresso();
    void avancarProgresso();
    void marcarSegundaVia(int valor);
    void registrarSegundaVia();
    void marcarNaFila();
    bool imprimirModelo(double idLayout, const QString& statement);
    bool imprimirListaDeCampos(double idLayout, const QString& descricao, const QString& statement);
    QString arquivoImpressao();

    bool validouEtq = false;
    bool etiquetaImpressa = false;
    bool Impressaodll = false;
    QString mensagemSincronizada;
    int tamanhoFonteMsg = 0;
    bool disparaSomErro = false;
    int quantidadeEtiquetasInternas = 0;
    TEtiqueta m_etiqueta;
    QString dataBaseNameThread;
    std::atomic_bool m_processoTerminado{false};
    SessionSource m_source;
};

} // namespace korva::labels
