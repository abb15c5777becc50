#pragma once

#include "devices/parametrizacao_periferico.h"
#include "devices/t_balanca.h"

#include <QString>
#include <QVariantMap>

namespace korva::devices {

// The tare parts the station subtracts from a gross weight.
struct TareParts {
    double tara = 0;           // NumEdit1
    double taraGancheira = 0;  // edtTaraGancheira
    double taraBalancim = 0;   // edtTaraBalancim
    double taraRecipiente = 0; // vTaraTotalRecipiente
};

enum class NetColour { Red, Green, Yellow };

// The frame layout the fixed routine reads from the station's row of PARAMETRO_BALANCA as the
// production entry list loaded it, not from the scale item's overrides.
struct FixedRoutineLayout {
    int inicioString = 0;   // INICIO_STRING (character code)
    int fimString = 0;      // FIM_STRING (character code)
    int posicoesEstab = 0;  // POSICOES_ESTAB
    int posicoesPeso = 0;   // POSICOES_PESO
    int tamanhoString = 0;  // TAMANHO_STRING
    QString balanca;        // BALANCA (model name)
    QString caracterEstab;  // CARACTER_ESTAB
    int numeroDecimais = 2; // NUMERO_DECIMAIS, 2 when null

    // From the station row, column names in upper case (an empty row, no row, gives the defaults).
    static FixedRoutineLayout fromStationRow(const QVariantMap& row);
    // Reads the workstation's row for the company, the name matched whatever its case as the
    // entry list matches it; the defaults when the workstation has no row.
    static FixedRoutineLayout fromStation(int codigoEmpresa, const QString& nomeEstacao);
};

// What the acquisition reads from and writes to the weighing station. The station implements
// it over its fields and controls.
class WeighingStation {
public:
    virtual ~WeighingStation() = default;

    virtual bool pesando() const = 0;             // Pesando
    virtual bool novaPesagem() const = 0;         // Nova_Pesagem
    virtual void setNovaPesagem(bool armed) = 0;
    virtual void setPesoGravar(double net) = 0;   // Peso_Gravar
    virtual double pesoGravar() const = 0;
    virtual double pesoMinimoBalanca() const = 0; // PesoMinimoBalanca
    virtual TareParts tares() const = 0;
    virtual double taraExibida() const = 0;       // the value shown in Label19
    virtual bool pesagemAutomatica() const = 0;   // CheckBox1
    virtual bool pesagemManual() const = 0;       // ChkPesagemManual
    virtual bool leitorManual() const = 0;        // CheckBox2
    virtual int modoEntrada() const = 0;          // entry mode index 0..3
    virtual bool leitorUsb() const = 0;           // leitor_usb
    virtual void setLeitorUsb(bool set) = 0;

    virtual void showGross(const QString& text) = 0;                // Label8
    virtual void showNet(const QString& text, NetColour colour) = 0; // Label22
    virtual void setWeightField(double weight) = 0;                  // Edit2
    virtual void setConfirmEnabled(bool enabled) = 0;                // B_Confirma
    virtual void pressConfirm() = 0;                                 // B_ConfirmaClick
    // Ticks or unticks CheckBox2 and runs its click handler.
    virtual void setReaderBox(bool checked) = 0;
    // Lets the window repaint in the middle of a reading.
    virtual void repaint() = 0;
};

// Weights shown with "###0.000" and the process decimal separator.
QString formatWeight(double weight);

// Turns scale frames into displayed gross and net weights and, for an armed weighing, into the
// weight to record. Runs on the thread of the station's events.
class WeightAcquisition {
public:
    // The layout is the fixed routine's; a station always has one, the defaults when its
    // workstation has no PARAMETRO_BALANCA row.
    WeightAcquisition(WeighingStation& station, FixedRoutineLayout layout);

    void setParametros(const TParametrizacaoPeriferico& parametros) { m_parametros = parametros; }
    const TParametrizacaoPeriferico& parametros() const { return m_parametros; }
    const FixedRoutineLayout& fixedLayout() const { return m_layout; }
    TBalanca& objBalanca() { return m_objBalanca; }

    // Sets the parser from the parameter set (only for the generic routine).
    void ConfigurarObjBalanca();

    // One framed serial packet.
    void ComDataPacketBalancaPacket(const QString& Str);
    // All text of one TCP read: no framing, no format change and no capture-protocol confirm.
    void ssClientBalancaRead(const QString& text);
    // Socket errors raise nothing and show nothing.
    static void ssClientBalancaError(int& errorCode) { errorCode = 0; }

    void LeituraGenerica(const QString& vString);
    void LeituraFixa(const QString& Str);

    // The fixed routine's pair of consecutive stable readings.
    int contador() const { return m_contador; }
    double nPeso1() const { return m_nPeso1; }
    double nPeso2() const { return m_nPeso2; }
    double nPeso3() const { return m_nPeso3; }
    void resetPair();

private:
    void route(const QString& text);
    void leituraGenerica(const QString& vString);
    void pegarPeso();
    bool confirmaManualOuPrix() const;
    void habilitarConfirmaSomenteManual();
    double somaTaras(bool comRecipiente) const;
    void exibir(double bruto, double liquido, NetColour cor);

    WeighingStation& m_station;
    TParametrizacaoPeriferico m_parametros;
    FixedRoutineLayout m_layout;
    TBalanca m_objBalanca;
    QString m_linha;
    int m_contador = 0;
    double m_nPeso1 = 1;
    double m_nPeso2 = 2;
    double m_nPeso3 = 3;
};

} // namespace korva::devices
