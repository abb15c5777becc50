#pragma once

#include "forms/tfilter5.h"
#include "returns/label_reading_station.h"

#include <QList>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;

namespace korva::returns {

// A label read for a piece of the hook rack. Kept in memory only: nothing of it reaches the
// database until the weighing is confirmed.
struct EtiquetaLida {
    QVariant ID_REGISTRO_ABATE;
    int ID_ETIQUETA = 0; // read order, from 1
    QVariant ID_ESPECIE;
    QVariant ID_TIPIFICACAO;
    QVariant ID_QUALIDADE;
    QString CODBAR_ETIQUETA;
    QVariant BANDA;
    QVariant TIPO_PECA;
    QVariant ID_CARCACA_PESAGEM;
    QVariant ID_ENDERECO_ALMOXARIFADO;
    QVariant SEQUENCIAL_PRODUTO;
    QVariant ID_ORDEM_PRODUCAO;
};

// "Etiquetas Lidas": the labels read so far for the pieces of a hook rack, how many were read and
// how many remain. Shown without blocking, on top of the station; the operator ends the series
// with "&OK" (every piece read) or "&Cancela", and the station reads result() afterwards.
class TF_PesagemDesossaLeituraEtiqueta : public forms::TFilter5 {
    Q_OBJECT
public:
    explicit TF_PesagemDesossaLeituraEtiqueta(LabelReadingStation& station, QWidget* parent = nullptr);

    // The pieces announced on the hook rack.
    int qtd_registros = 0;

    // Appends a label with the next read order and refreshes the summary.
    void appendLabel(EtiquetaLida label);
    const QList<EtiquetaLida>& qEtq() const { return m_rows; }
    void AtualizaResumoEtiquetas();

    QTableView* DBGrid1 = nullptr;
    QLineEdit* edtCodBarManual = nullptr;
    QCheckBox* cbCodBarManual = nullptr;
    QLabel* lblGancheira = nullptr;
    QLabel* lblLidas = nullptr;
    QLabel* lblRestantes = nullptr;

    void SpeedButton2Click() override;
    void reject() override;

    static constexpr auto kCaption = "Etiquetas Lidas";

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildGrid();
    void buildManualEntry();
    void buildSummary();
    void setManualEntry(bool ticked);
    void edtCodBarManualExit();
    bool refocusesManualEntry() const;
    void refuseClosing();

    LabelReadingStation& m_station;
    QList<EtiquetaLida> m_rows;
    QStandardItemModel* m_model = nullptr;
};

} // namespace korva::returns
