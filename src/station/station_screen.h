#pragma once

#include "station/list_context.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace korva::station {

// What the station's rules ask of its screen beyond the controls: its windows and dialogs, its
// timers and its event loop. The form implements it with its widgets, the widget-free stations
// (tests, the shift) with what stands in for them. The core is given one at construction, so a
// rule never finds it missing.
class StationScreen {
public:
    using Parametros = QList<QPair<QString, QVariant>>;

    virtual ~StationScreen() = default;

    // The weighing message with only its close button, its text at `fonte` points. Closing it
    // sets Cancelou and logs Mensagem.
    virtual void mostrarMensagemPesagem(const QString& texto, int fonte) = 0;
    // Shows "Peso Confirmado!" for three seconds.
    virtual void iniciarTimer1() = 0;
    // The stop screen told that the station is in use (message 1025): its idle interval starts anew.
    virtual void mensagemParada() = 0;
    // The request-driven protocol's pause, and the window messages waiting to be handled.
    virtual void esperar(int ms) = 0;
    virtual void processarMensagens() = 0;

    // The label-reading summary of a hook's pieces: the labels read and the count expected; hidden.
    virtual void mostrarResumoLeitura(const QList<Row>& etiquetas, int esperadas) = 0;
    virtual void esconderResumoLeitura() = 0;

    // Every input control off but "&Sair".
    virtual void desabilitarEstacao() = 0;
    // The production stop screen: told the order's table; opened on it.
    virtual void informaParada(double idTabelaPcp) = 0;
    virtual void abrirParada(double idTabelaPcp) = 0;
    // The weighings grid or its totals were read again.
    virtual void pesagensMudaram() = 0;
    // The lookup dialog: statement, its values, 1-based returned column, preselected column and
    // operator; the chosen value, null when cancelled.
    virtual QVariant pesquisar(const QString& sql, const Parametros& valores, int coluna, int colunaInicial,
                               int operador) = 0;
    // "&Impressora": the label printer's port.
    virtual void mostrarImpressora() = 0;
    // The reversal dialog (Alt+F10), shown modally: it fills the station's record of the label to
    // reverse and confirms it, or reverses a hook rack's boxes itself.
    virtual void mostrarDialogoEstorno() = 0;
};

} // namespace korva::station
