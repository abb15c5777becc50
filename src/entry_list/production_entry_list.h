#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace korva::db {
class Query;
}

namespace korva::entry_list {

// A row of one of the list's queries: column name in upper case -> value.
using Row = QVariantMap;

// The production entry list without its widgets: the lines the user may work on, the chosen
// line's parameters and processes, the workstation's settings and the order rows of a line and
// date, with the rules that refuse a search, a station opening, a closing or a finishing.
//
// The station reads the list through this class: line() (Q_Linha's current row), parametros()
// (Q_Parametros), processo() (Q_Processo's current row), currentRow() (Q_PesagemDesossa's
// current row, moved by setCurrentOrder()), data(), nomeTerminal(), aliasTerminal(). Column
// names are those of the queries, in upper case (ID_TABELA_PCP, ID_ORDEM_PRODUCAO, SITUACAO,
// SITUACAO_TABELA_PCP, SITUACAO_HISTORICO, ...).
class ProductionEntryList {
public:
    static constexpr auto kIniciada = "Iniciada";
    static constexpr auto kProgramada = "Programada";
    static constexpr auto kAtiva = "Ativa";
    static constexpr auto kDesativada = "Desativada";

    // FormShow's reading: workstation name, lines, default line, places, yield control, stops.
    void open();

    // Lines (Q_Linha) and the chosen one.
    const QList<Row>& linhas() const { return m_linhas; }
    int linhaIndex() const { return m_linhaIndex; }
    const Row& line() const;
    // Chooses a line: reopens its processes (lines with production stages) and parameters.
    void selectLinha(int index);
    QVariant defaultLinhaId() const { return m_defaultLinhaId; }

    bool possuiEtapas() const;
    QString tipoProcesso() const;
    const QList<Row>& processos() const { return m_processos; }
    int processoIndex() const { return m_processoIndex; }
    void selectProcesso(int index) { m_processoIndex = index; }
    Row processo() const;

    const Row& parametros() const { return m_parametros; }
    bool controlaProducaoTerminal() const;
    bool utilizaControleParadas() const;
    QVariant utilizaRendimento() const { return m_utilizaRendimento; }
    bool yieldControl() const { return m_utilizaRendimento.toInt() == 1; }

    QString nomeTerminal() const { return m_nomeTerminal; }
    QString aliasTerminal() const { return m_aliasTerminal; }
    bool parametroBalanca() const { return m_parametroBalanca; }
    // Q_Parametro_Balanca: the workstation's PARAMETRO_BALANCA row with its default item's model
    // (empty without a row); the fixed scale routine reads its frame layout from it.
    const Row& parametroBalancaRow() const { return m_parametroBalancaRow; }
    double numeroDecimais() const { return m_numeroDecimais; }
    bool usandoLocalProducao() const { return m_usandoLocalProducao; }
    int localProducao() const { return m_localProducao; }

    // The search refusals, in their order; an empty text lets the search run.
    QString searchRefusal(const QDate& date) const;
    static QString futureDateRefusal(const QDate& date, const QDate& serverDate);
    QString noPlaceMessage() const;
    // The refusal of a user without a place when the company registers production per place.
    QString placeRefusal() const;

    struct Filter {
        bool active = false;     // the situation filter is shown (lines of type 'I')
        bool programada = false;
        bool ativa = true;
        bool desativada = true;
    };
    // Runs Q_PesagemDesossa for the chosen line and process; throws DbError.
    void search(const QDate& date, const Filter& filter);
    QDate data() const { return m_data; }
    const QList<Row>& rows() const { return m_rows; }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    // Moves to the row of the order; false when it is not listed.
    bool setCurrentOrder(double idOrdemProducao);
    Row currentRow() const;
    double totalProgramada() const;

    // Why the station may not open for the current row; empty when it may.
    QString stationRefusal() const;

    enum class CloseResult { Closed, AlreadyClosed };
    // Closes the current row's order after a release: log row and situation 'A', in one
    // transaction; an order already 'A' is left alone.
    CloseResult encerraOrdem(const QString& usuario);

    // The table's state as the server sees it now (same rule as SITUACAO_TABELA_PCP).
    QString situacaoTabelaAtual(double idTabelaPcp) const;
    // Ends the production entry of the table ("Produção Finalizada") and commits.
    void finalizaTabela(double idTabelaPcp);

    static QString formatQuantity(double value); // "##,###,##0"

private:
    void readParametros();
    void readPlaceOfProduction();
    void readScaleParameters();

    QString m_nomeTerminal;
    QString m_aliasTerminal;
    bool m_parametroBalanca = false;
    Row m_parametroBalancaRow;
    double m_numeroDecimais = 2;
    bool m_usandoLocalProducao = false;
    int m_localProducao = 0;
    QVariant m_utilizaRendimento;
    QVariant m_defaultLinhaId;

    QList<Row> m_linhas;
    int m_linhaIndex = -1;
    QList<Row> m_processos;
    int m_processoIndex = -1;
    Row m_parametros;

    QDate m_data;
    QList<Row> m_rows;
    int m_current = -1;
};

// All rows of an executed statement, column names in upper case.
QList<Row> fetchRows(db::Query& query);

} // namespace korva::entry_list
