#pragma once

#include "entry_list/production_entry_list.h"
#include "station/list_context.h"

namespace korva::entry_list {

// The entry list as the station reads it.
class StationListContext : public station::ListContext {
public:
    explicit StationListContext(ProductionEntryList& list) : m_list(list) {}

    station::Row line() const override { return m_list.line(); }
    station::Row parametros() const override { return m_list.parametros(); }
    station::Row processo() const override { return m_list.processo(); }
    station::Row currentRow() const override { return m_list.currentRow(); }
    bool setCurrentOrder(double idOrdemProducao) override { return m_list.setCurrentOrder(idOrdemProducao); }
    QDate data() const override { return m_list.data(); }
    QString nomeTerminal() const override { return m_list.nomeTerminal(); }
    QString aliasTerminal() const override { return m_list.aliasTerminal(); }
    int localProducao() const override { return m_list.localProducao(); }

private:
    ProductionEntryList& m_list;
};

} // namespace korva::entry_list
