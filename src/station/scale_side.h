#pragma once

#include "devices/parametrizacao_periferico.h"

#include <QString>
#include <QStringList>

namespace korva::station {

// The station's scale and reader devices as its rules use them. StationDevices is the real one;
// tests hand in a parameter set without ports.
class ScaleSide {
public:
    virtual ~ScaleSide() = default;

    // Opening step 7: the scale list, its first item, the parameter set of that item, the framer's
    // delimiters, the reader port (unless the workstation has no serial port), the channel list.
    virtual void abrir() = 0;
    virtual int quantidadeBalancas() const = 0;
    // The scale list's descriptions, the items of the scale choice.
    virtual QStringList nomesBalancas() const { return QStringList(quantidadeBalancas(), QString()); }
    virtual const devices::TParametrizacaoPeriferico& parametros() const = 0;
    // The operator (or the mode switch) chose the scale of the current item.
    virtual void cmbBalancaClick(int row) = 0;
    // Back to the first scale: framer detached, parameter set reloaded and, unless the
    // workstation has no serial port, the scale channel configured again.
    virtual void voltarPrimeiraBalanca() = 0;
    virtual void abrirLeitor() = 0;
    virtual void fecharLeitor() = 0;
    virtual bool balancaConectada() const = 0;
    virtual bool leitorConectado() const = 0;
    // The serial reader discards null characters (while a label is processed); its pending input cleared.
    virtual void descartarNulosLeitor(bool descartar) = 0;
    virtual void limparEntradaLeitor() = 0;
    // The scale reports a stable weight now.
    virtual bool pesoEstavel() const = 0;
    // Asks the scale for a weight (the request-driven protocol's read command).
    virtual void solicitarPeso() {}
    // Releases every port and socket.
    virtual void fechar() = 0;
};

// A scale side without devices: the parameter set is what the caller put in.
class ParametersOnlyScaleSide : public ScaleSide {
public:
    devices::TParametrizacaoPeriferico parametrosFixos;
    int balancas = 1;
    int leitorAberto = 0;
    bool estavel = false; // what pesoEstavel() answers

    void abrir() override {}
    int quantidadeBalancas() const override { return balancas; }
    const devices::TParametrizacaoPeriferico& parametros() const override { return parametrosFixos; }
    void cmbBalancaClick(int) override {}
    void voltarPrimeiraBalanca() override {}
    void abrirLeitor() override { ++leitorAberto; }
    void fecharLeitor() override { leitorAberto = 0; }
    bool balancaConectada() const override { return false; }
    bool leitorConectado() const override { return leitorAberto > 0; }
    void descartarNulosLeitor(bool) override {}
    void limparEntradaLeitor() override {}
    bool pesoEstavel() const override { return estavel; }
    void fechar() override {}
};

} // namespace korva::station
