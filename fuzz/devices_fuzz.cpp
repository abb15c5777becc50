// Scale frames and reader packets as a device may send them: the framer, the fixed-position
// parser and the fixed routine of every model must take any bytes without crashing.
#include "devices/packet_framer.h"
#include "devices/t_balanca.h"
#include "devices/weight_acquisition.h"

#include <cstddef>
#include <cstdint>

using namespace korva::devices;

namespace {

struct NullStation : WeighingStation {
    bool armed = true;
    double peso = 0;
    bool pesando() const override { return true; }
    bool novaPesagem() const override { return armed; }
    void setNovaPesagem(bool a) override { armed = a; }
    void setPesoGravar(double p) override { peso = p; }
    double pesoGravar() const override { return peso; }
    double pesoMinimoBalanca() const override { return 1; }
    TareParts tares() const override { return {}; }
    double taraExibida() const override { return 0.5; }
    bool pesagemAutomatica() const override { return false; }
    bool pesagemManual() const override { return false; }
    bool leitorManual() const override { return false; }
    int modoEntrada() const override { return 3; }
    bool leitorUsb() const override { return false; }
    void setLeitorUsb(bool) override {}
    void showGross(const QString&) override {}
    void showNet(const QString&, NetColour) override {}
    void setWeightField(double) override {}
    void setConfirmEnabled(bool) override {}
    void pressConfirm() override {}
    void setReaderBox(bool) override {}
    void repaint() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The first bytes choose the layout; the rest is the stream.
    const auto position = qint16(data[0] % 40);
    const auto length = qint16(data[1] % 20);
    const QByteArray bytes(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));

    PacketFramer framer(QByteArray(1, char(data[2] % 8)), QByteArray(1, char(data[3] % 16)), 256);
    const qsizetype half = bytes.size() / 2;
    QList<QByteArray> packets = framer.feed(bytes.left(half));
    packets += framer.feed(bytes.mid(half));
    if (framer.bufferedSize() > 256 + bytes.size())
        __builtin_trap();

    TBalanca parser;
    parser.setPosicaoCaracterEstabilizacao(position);
    parser.setPosicaoInicioPeso(qint16(position + 1));
    parser.setTamanhoPeso(length);
    parser.setCasasDecimaisPeso(qint16(data[2] % 5));
    parser.setUtilizaEstabilizacaoBalanca(qint16(data[3] % 3));
    parser.setQuantidadeVerificacoesPeso(qint16(data[3] % 4));
    parser.processarString(QString::fromLatin1(bytes));

    NullStation station;
    for (const char* model : {"TOLEDO", "LIDER", "DIGITRON"}) {
        FixedRoutineLayout layout;
        layout.balanca = QString::fromLatin1(model);
        layout.inicioString = data[2] % 8;
        layout.fimString = data[3] % 16;
        layout.posicoesEstab = position;
        layout.posicoesPeso = position;
        layout.tamanhoString = length;
        layout.caracterEstab = QStringLiteral("S");
        WeightAcquisition acquisition(station, layout);
        acquisition.LeituraFixa(QString::fromLatin1(bytes));
        for (const QByteArray& packet : packets)
            acquisition.LeituraFixa(QString::fromLatin1(packet));
    }
    return 0;
}
