#pragma once

#include "station/list_context.h"

#include <QList>
#include <QStandardItemModel>

#include <functional>

namespace korva::station {

// The station's grid of the order's weighings, newest first. It holds the pages read so far; when
// the operator scrolls to its end the view asks for more and `lerMais` reads the next page.
class WeighingGridModel : public QStandardItemModel {
public:
    explicit WeighingGridModel(QObject* parent);

    void mostrar(const QList<Row>& pesagens); // the grid as these rows
    void acrescentar(const QList<Row>& pesagens, qsizetype aPartirDe); // rows from aPartirDe on, at the end

    std::function<bool()> haMais;
    std::function<void()> lerMais;

    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void acrescentar(const Row& pesagem);

    // One page per scroll: the view asks again while it lays out the page just read.
    bool m_paginaLida = false;
};

} // namespace korva::station
