/*
 * Shows weighings as nine-column text rows and loads further pages as the view scrolls. Rows
 * arrive as a full replacement or as an appended tail, and both end in the one-row append. The
 * view drives canFetchMore and fetchMore, which go through the two callbacks and share
 * m_paginaLida so that one page is read per turn of the event loop.
 */
#include "station/screen/weighing_grid_model.h"

#include <QLocale>
#include <QTimer>

namespace korva::station {

namespace {

QStandardItem* cell(const QVariant& value, Qt::Alignment alignment = Qt::AlignLeft)
{
    auto* item = new QStandardItem(value.toString());
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setEditable(false);
    return item;
}

QVariant column(const Row& row, const char* name) { return row.value(QString::fromLatin1(name)); }

} // namespace

WeighingGridModel::WeighingGridModel(QObject* parent) : QStandardItemModel(0, 9, parent) {}

void WeighingGridModel::mostrar(const QList<Row>& pesagens)
{
    removeRows(0, rowCount());
    acrescentar(pesagens, 0);
}

void WeighingGridModel::acrescentar(const QList<Row>& pesagens, qsizetype aPartirDe)
{
    for (qsizetype i = aPartirDe; i < pesagens.size(); ++i)
        acrescentar(pesagens.at(i));
}

void WeighingGridModel::acrescentar(const Row& pesagem)
{
    const QString produto = column(pesagem, "CODIGO_PRODUTO").toString() + QStringLiteral(" - ")
                            + column(pesagem, "DESCRICAO_PRODUTO").toString();
    // Padded to four digits: 7 shows as 0007, while 12345 keeps its five.
    const QString numero = QStringLiteral("%1").arg(column(pesagem, "NUMERO").toInt(), 4, 10, QLatin1Char('0'));
    // English format whatever the system locale: 1234.5 shows as 1,234.500.
    const QString peso = QLocale(QLocale::English).toString(column(pesagem, "PESO").toDouble(), 'f', 3);
    appendRow({cell(produto), cell(column(pesagem, "ESPECIE")), cell(numero, Qt::AlignRight),
               cell(peso, Qt::AlignRight), cell(column(pesagem, "TIPIFICACAO")), cell(column(pesagem, "QUALIDADE")),
               cell(column(pesagem, "NUMERO_LOTE")), cell(column(pesagem, "FORMA_ENTRADA")),
               cell(column(pesagem, "ETIQUETA_RASTREABILIDADE"))});
}

bool WeighingGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && !m_paginaLida && haMais && haMais();
}

void WeighingGridModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !lerMais || m_paginaLida)
        return;
    // Set before lerMais, because the rows it inserts can make the view ask again at once; the
    // zero timer clears it when control is back in the event loop.
    m_paginaLida = true;
    QTimer::singleShot(0, this, [this] { m_paginaLida = false; });
    lerMais();
}

} // namespace korva::station
