/*
 * Forwards a label job's progress calls to Qt widgets held by QPointer, so a call after the widget
 * is destroyed does nothing.
 */
#include "labels/progresso_etiquetas_widgets.h"

namespace korva::labels {

void BarraProgressaoWidget::iniciar(int maximo)
{
    if (!m_barra)
        return;
    m_barra->setRange(0, maximo);
    m_barra->setValue(0);
}

void BarraProgressaoWidget::avancar()
{
    if (m_barra)
        m_barra->setValue(m_barra->value() + 1);
}

void BarraStatusWidget::mostrar(const QString& texto)
{
    if (m_barra)
        m_barra->showMessage(texto);
}

} // namespace korva::labels
