#pragma once

#include "returns/label_reading_station.h"
#include "station/list_context.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>

namespace korva::returns {
class TF_PesagemDesossaLeituraEtiqueta;
}
namespace korva::station {
class TF_PesagemDesossaDetalhe;
}

namespace korva::entry_list {

// "Etiquetas Lidas" over the station while the traceability labels of a hook's pieces are read:
// the labels read so far, how many were read and how many remain. The station's reading tells
// it the list; the weighing (or the station) closes it.
class ResumoLeituraEtiquetas : public returns::LabelReadingStation {
public:
    explicit ResumoLeituraEtiquetas(station::TF_PesagemDesossaDetalhe& station);
    ~ResumoLeituraEtiquetas() override;

    bool manualEntryTicked() const override;
    bool readsLabels() const override;
    QString tipoLeitor() const override;
    void LerCodigoBarraAcumulado(const QString& barcode) override;

    void mostrar(const QList<station::Row>& etiquetas, int esperadas);
    // The pieces announced on the hook rack, changed while the summary is open.
    void atualizarEsperadas(int esperadas);
    void esconder();
    returns::TF_PesagemDesossaLeituraEtiqueta* formulario() const;

private:
    station::TF_PesagemDesossaDetalhe& m_station;
    QMetaObject::Connection m_pecas; // the hook count followed while the summary lives
    QPointer<returns::TF_PesagemDesossaLeituraEtiqueta> m_form;
};

} // namespace korva::entry_list
