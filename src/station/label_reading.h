#pragma once

#include "station/label_text.h"
#include "station/list_context.h"

#include <QString>
#include <functional>

namespace korva::station {

class DestinationChecks;
class StationCore;

// The station's label entry: every label (reader packet, typed into the label field, handed over
// by the label-reading summary) is told by its first characters, checked against the stock and
// the selected order, and fills the station's state; an accepted box opens the weighing or
// presses confirm by the entry mode. A hook-rack label consumes each box of the rack in one
// transaction that a refused box rolls back whole.
//
// The label text is data only: it reaches statements as a bound value, and a text that cannot be
// a label (too long, control characters, undecodable bytes) is refused before any lookup.
class LabelReading {
public:
    LabelReading(StationCore& core, DestinationChecks& checks);

    // The label entry (DataPacketLeitorPacket) and its callers.
    void DataPacketLeitorPacket(const QString& Str);
    void LerCodigoBarraAcumulado(const QString& StringLida);
    void Edit6Exit();

    // Dispatch by label kind of the label in CodBarra.
    void ProcessarLeitura();
    // The box in CodBarra: validation, then the weighing opened (mode 3) or confirm pressed.
    void LerEtiquetaCaixa();
    // The same validation without opening the weighing or confirming; callers read v_erro.
    void validarEtiqueta();

    // The box number inside a box label: the NUMERO_CAIXA item of the barcode layout for the
    // label's length, widened by the factory code when the company prints it. `completo` false:
    // the provisional number (NUMERO_CAIXA item alone). Empty when the label has no layout.
    using NumeroCaixa = label_text::NumeroCaixa;
    NumeroCaixa numeroCaixa(const QString& etiqueta, bool completo);
    static NumeroCaixa numeroNaPosicao(const QString& etiqueta, int posicao, int digitos)
    {
        return label_text::numeroNaPosicao(etiqueta, posicao, digitos);
    }

    static constexpr int kTamanhoMaximoEtiqueta = label_text::kTamanhoMaximoEtiqueta;
    static bool etiquetaLegivel(const QString& etiqueta) { return label_text::etiquetaLegivel(etiqueta); }

    // ---- what other parts of the station fill
    // Pallet and grouped-by-lot labels ("P", "OP", "RP"), and the automatic dismantling of a
    // box's pallet.
    std::function<void()> lerEtiquetaPallet;
    std::function<void()> lerEtiquetaAgrupadaPorLote;
    std::function<void(double idPallet)> desmontarPallet;
    // The label-reading summary was closed with Cancel: its list is dropped at the next label.
    bool resumoLeituraCancelado = false;
    // The last hook rack or pallet read committed its weighings (false while none or when rolled
    // back): their labels, held until then, go to the printer.
    bool gancheiraGravada = false;

private:
    struct ParadaSilenciosa {};
    // Runs a public operation; the outermost one ends a silent stop, nested ones pass it on.
    template <typename F>
    void semParadaSilenciosa(F&& operacao);
    int m_profundidade = 0;

    void entradaEtiqueta(const QString& Str);
    void etiquetaRastreabilidade();
    void outraEtiqueta();
    void recusaEntrada(const QString& mensagem, int fonte);
    void finalProcessamento();
    void lerGancheira();
    void lerEtiquetaDeCaixa();
    bool quarteioAutomatico(Row* produto);
    bool recusaVencidaOuBloqueada(bool despacho);
    bool recusaAlmoxarifadoDevolucao();
    void despachaVersao1();
    void despachaVersao2();
    void recusaProdutoDiferente(const Row& caixa);
    void processaCaixa(bool completo);
    void processarLeitura();
    bool validaCaixa(bool completo);
    quint8 tipoPecaDaEtiqueta() const;
    bool recusaCaixaDeGancheira(const NumeroCaixa& numero);
    bool recusaDevolucaoEmAberto(const Row& caixa);
    bool recusaRastreioDivergente(const Row& caixa);
    bool recusaQuarteioForaDoLeitorBalanca(const Row& caixa);
    void copiaDadosDoProduto(const Row& caixa);
    bool recusaCaixaIndisponivel(const Row& caixa);
    bool recusaRecepcaoDiferente(const Row& caixa);
    bool aceitaDiretamente(const Row& caixa) const;
    void poeProdutoDaCaixa(const Row& caixa);
    void mostraPecasDaCaixa(const Row& caixa);
    bool leQuarteioDaCaixa(const NumeroCaixa& numero, const Row& caixa);
    bool recusaPesoInvalido(const Row& caixa);
    bool recusaPecasDemais(const Row& caixa);
    bool recusaSemProduto();
    bool validaMateriaPrimaVersao2();
    bool aplicaRegistroAbate();
    void entregaCaixa(bool completo);
    void abreAoFinal();
    Row ordemAtual() const;
    bool modoLeitura() const;
    void recusa(const QString& mensagem, int fonte, bool marcaGancheira = true);

    StationCore& m_core;
    DestinationChecks& m_checks;
};

} // namespace korva::station
