/*
 * Keeps a small window over the station that lists the traceability labels read so far against the
 * number expected. The station drives it through two callbacks installed at construction, one that
 * shows the current list and one that closes the window, while a change of the hook count
 * refreshes the expected number. The window in turn asks this object about the reader and passes
 * typed barcodes back to the station. The callbacks capture this object, so they have to be taken
 * down before it goes.
 */
#include "entry_list/label_reading_summary.h"

#include "returns/tf_pesagem_desossa_leitura_etiqueta.h"
#include "services/exception_handler.h"
#include "station/controls.h"
#include "station/destination_checks.h"
#include "station/label_reading.h"
#include "station/station_core.h"
#include "station/station_operations.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"

#include <QSpinBox>

namespace korva::entry_list {

namespace {

returns::EtiquetaLida etiquetaLida(const station::Row& linha)
{
    // A column the row does not have becomes a null value, or an empty text for the barcode.
    returns::EtiquetaLida lida;
    lida.ID_REGISTRO_ABATE = linha.value(QStringLiteral("ID_REGISTRO_ABATE"));
    lida.ID_ESPECIE = linha.value(QStringLiteral("ID_ESPECIE"));
    lida.ID_TIPIFICACAO = linha.value(QStringLiteral("ID_TIPIFICACAO"));
    lida.ID_QUALIDADE = linha.value(QStringLiteral("ID_QUALIDADE"));
    lida.CODBAR_ETIQUETA = linha.value(QStringLiteral("CODBAR_ETIQUETA")).toString();
    lida.BANDA = linha.value(QStringLiteral("BANDA"));
    lida.TIPO_PECA = linha.value(QStringLiteral("TIPO_PECA"));
    lida.ID_CARCACA_PESAGEM = linha.value(QStringLiteral("ID_CARCACA_PESAGEM"));
    lida.ID_ENDERECO_ALMOXARIFADO = linha.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
    lida.SEQUENCIAL_PRODUTO = linha.value(QStringLiteral("SEQUENCIAL_PRODUTO"));
    lida.ID_ORDEM_PRODUCAO = linha.value(QStringLiteral("ID_ORDEM_PRODUCAO"));
    return lida;
}

} // namespace

ResumoLeituraEtiquetas::ResumoLeituraEtiquetas(station::TF_PesagemDesossaDetalhe& station) : m_station(station)
{
    // The hook count changed while the labels are read: the summary counts the new number of pieces.
    if (auto* pecas = station.findChild<QSpinBox*>(station::ctl::SpinGancheira))
        m_pecas = services::connectGuarded(pecas, &QSpinBox::valueChanged, &station,
                                           [this](int esperadas) { atualizarEsperadas(esperadas); });
    station.fecharResumoLeitura = [this] { esconder(); };
    station.abrirResumoLeitura = [this](const QList<station::Row>& etiquetas, int esperadas) {
        mostrar(etiquetas, esperadas);
    };
}

ResumoLeituraEtiquetas::~ResumoLeituraEtiquetas()
{
    // The connection is bound to the station, which can outlive this object; without the
    // disconnect a later change of the count would call into a destroyed summary.
    QObject::disconnect(m_pecas);
    m_station.fecharResumoLeitura = nullptr;
    m_station.abrirResumoLeitura = nullptr;
    // The station owns the window as its parent and may have deleted it already; the QPointer is
    // then null and the delete does nothing.
    delete m_form;
}

returns::TF_PesagemDesossaLeituraEtiqueta* ResumoLeituraEtiquetas::formulario() const { return m_form.data(); }

bool ResumoLeituraEtiquetas::manualEntryTicked() const
{
    return m_station.core().view().checked(station::ctl::CheckBox2);
}

bool ResumoLeituraEtiquetas::readsLabels() const
{
    const int modo = m_station.core().modo();
    return modo == station::ModoLeitor || modo == station::ModoLeitorBalanca;
}

QString ResumoLeituraEtiquetas::tipoLeitor() const { return m_station.core().scales().parametros().TipoLeitor; }

void ResumoLeituraEtiquetas::LerCodigoBarraAcumulado(const QString& barcode)
{
    m_station.core().later().LerCodigoBarraAcumulado(barcode);
}

void ResumoLeituraEtiquetas::mostrar(const QList<station::Row>& etiquetas, int esperadas)
{
    // Labels are only ever appended to the window, so a list shorter than the one shown means
    // another reading has begun and the window is built anew.
    if (m_form && m_form->qEtq().size() > etiquetas.size())
        esconder();
    if (!m_form) {
        m_form = new returns::TF_PesagemDesossaLeituraEtiqueta(*this, &m_station);
        // "&Cancela": the labels read are dropped at the next label.
        QObject::connect(m_form, &QDialog::rejected, &m_station, [this] {
            // operations() may be null, and then there is no reading to mark.
            if (station::StationOperations* operacoes = m_station.operations())
                operacoes->leitura().resumoLeituraCancelado = true;
            m_station.core().resumoLeituraAberto = false;
        });
    }
    m_form->qtd_registros = esperadas;
    // Starts after the labels already shown: with 3 in the window and 5 in the list, those at 3
    // and 4 are added.
    for (qsizetype i = m_form->qEtq().size(); i < etiquetas.size(); ++i)
        m_form->appendLabel(etiquetaLida(etiquetas.at(i)));
    m_form->AtualizaResumoEtiquetas();
    m_form->show();
    m_form->raise();
}

void ResumoLeituraEtiquetas::atualizarEsperadas(int esperadas)
{
    if (!m_form)
        return;
    m_form->qtd_registros = esperadas;
    m_form->AtualizaResumoEtiquetas();
}

void ResumoLeituraEtiquetas::esconder()
{
    m_station.core().resumoLeituraAberto = false;
    // deleteLater lets a handler of the window that is still running finish. The pointer is
    // cleared at once, so the next mostrar creates a new window instead of using the dying one.
    if (m_form)
        m_form->deleteLater();
    m_form = nullptr;
}

} // namespace korva::entry_list
