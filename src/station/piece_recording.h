#pragma once

#include "station/list_context.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace korva::station {

class DestinationChecks;
class StationCore;

// The values one recorded piece writes: the arguments of the server's recording routine, by name.
class PieceValues {
public:
    void set(const QString& nome, const QVariant& valor);
    QVariant value(const QString& nome) const;
    const QList<QPair<QString, QVariant>>& all() const { return m_valores; }

private:
    QList<QPair<QString, QVariant>> m_valores;
};

// Records one piece of a weighing on the server: the weighing row, the consumed box, the
// automatic quartering with its new box, a third party's composite box, the hook tare. The values
// are gathered from the station and handed to one server routine with every value bound, inside
// the caller's transaction.
class PieceRecording {
public:
    enum class Resultado { Gravada, Recusada };

    PieceRecording(StationCore& core, DestinationChecks& destino);

    // Piece i (1-based) of n. Recusada: a check refused and told the operator. Throws on a server
    // error, and when a hook piece's lot is not permitted.
    Resultado gravar(int i, int n, double idPesagem, double peso, double sequencialProduto);
    // One box of a set of boxes (a pallet's share, a grouped set's weighed box): the box and its
    // weight given, no quartering, composite box, hook tare, cover record or shipped check.
    Resultado gravarCaixaDoConjunto(double idPesagem, double peso, double sequencialProduto, double idLoteEntrada);

    // The label-reading summary: its current row and the row of a piece (ID_ETIQUETA); empty
    // rows when the summary is not open.
    std::function<Row()> resumoLinhaAtual;
    std::function<Row(int idEtiqueta)> resumoLinha;

    // The box number of a new box: the company's format applied to the next box sequence value,
    // the line in three digits appended when the company prints its factory code.
    static QString numeroCaixaNovo(int codigoEmpresa, double idLinhaProducao);
    // DATA_MOVIMENTO goes back one day while the day has not started yet (HH24:MI texts).
    static bool diaAnterior(const QString& horaInicioDia, const QString& horaTransacao);

private:
    bool quarteioAutomatico(const QString& codigoProduto);
    Row registroQuarteio(const QVariant& idRegistroAbate, int tipoPeca, const QVariant& banda,
                         const QString& numeroCaixa) const;
    const Row& loteEntrada() const;
    bool taresValidas(PieceValues& v);
    bool pecaDaGancheira(int i, int n, PieceValues& v);
    bool rendimentoEFamilia(PieceValues& v);
    bool preparaQuarteio(int n, PieceValues& v);
    void bindEspecie(PieceValues& v) const;
    QVariant enderecoAlmoxarifado() const;
    QVariant recipienteIndustrial(const char* coluna) const;
    void recusaTara(const QString& texto, const QString& foco);
    int executa(const PieceValues& v);

    StationCore& m_core;
    DestinationChecks& m_destino;
    Row m_quarteioAutomatico; // Q_VerificaQuarteioAutomatico while its product is the same
    QString m_produtoQuarteio;
    bool m_quarteioLido = false; // the row above was read (it may be empty)
};

} // namespace korva::station
