// Scale frames as a device may send them, read with any layout the device tables can hold: the
// packet framer with the delimiters a station sets, the fixed-position parser and the fixed
// routine of every model must take any bytes and any smallint layout (negative, zero, beyond the
// frame, the ends of the range) without crashing, and must never make a weight that is not a
// number.
#include "devices/device_channel.h"
#include "devices/packet_framer.h"
#include "devices/t_balanca.h"
#include "devices/text_routines.h"
#include "devices/weight_acquisition.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

using namespace korva::devices;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void checkWeightText(const QString& text)
{
    check(!text.contains(QStringLiteral("inf")) && !text.contains(QStringLiteral("nan")));
}

// A station that accepts nothing but numbers as weights.
struct CheckingStation : WeighingStation {
    bool armed = true;
    double peso = 0;
    bool pesando() const override { return true; }
    bool novaPesagem() const override { return armed; }
    void setNovaPesagem(bool a) override { armed = a; }
    void setPesoGravar(double p) override
    {
        check(std::isfinite(p));
        peso = p;
    }
    double pesoGravar() const override { return peso; }
    double pesoMinimoBalanca() const override { return 1; }
    TareParts tares() const override { return {}; }
    double taraExibida() const override { return 0.5; }
    bool pesagemAutomatica() const override { return true; }
    bool pesagemManual() const override { return false; }
    bool leitorManual() const override { return false; }
    int modoEntrada() const override { return 3; }
    bool leitorUsb() const override { return false; }
    void setLeitorUsb(bool) override {}
    void showGross(const QString& text) override { checkWeightText(text); }
    void showNet(const QString& text, NetColour) override { checkWeightText(text); }
    void setWeightField(double weight) override { check(std::isfinite(weight)); }
    void setConfirmEnabled(bool) override {}
    void pressConfirm() override { armed = false; }
    void setReaderBox(bool) override {}
    void repaint() override {}
};

// Layout values as the smallint columns can hold them: mostly the small values real layouts use,
// often the edges of the range, otherwise any.
constexpr qint16 kEdges[] = {std::numeric_limits<qint16>::min(), -32767, -1000, -256, -255, -2, -1, 0, 1,
                             2, 3, 13, 255, 256, 1000, 4095, 4096, 32766, std::numeric_limits<qint16>::max()};

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    qint16 value()
    {
        const uint8_t selector = byte();
        if (selector < 0x80)
            return qint16(selector % 40);
        if (selector < 0xC0)
            return kEdges[selector % std::size(kEdges)];
        const auto low = byte();
        return qint16(uint16_t(low | (byte() << 8)));
    }
    QByteArray rest() const
    {
        return QByteArray(reinterpret_cast<const char*>(m_data + m_at), qsizetype(m_size - m_at));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The scale's packet reader as a station sets it from the layout's character codes.
QList<QByteArray> framed(qint16 inicio, qint16 fim, const QByteArray& bytes)
{
    PacketReader reader;
    reader.setStartString(delimiterText(inicio));
    reader.setStopString(delimiterText(fim));
    // A delimiter is the one byte its code names, none for code 0; a code beyond a byte names a
    // character no device sends, and then nothing is framed.
    const bool inByte = inicio >= 0 && inicio <= 0xFF && fim >= 0 && fim <= 0xFF;
    if (inByte) {
        check(reader.framer().startString() == (inicio == 0 ? QByteArray() : QByteArray(1, char(inicio))));
        check(reader.framer().stopString() == (fim == 0 ? QByteArray() : QByteArray(1, char(fim))));
    }
    QList<QByteArray> packets;
    QObject::connect(&reader, &PacketReader::packet,
                     [&packets](const QString& text) { packets.append(text.toLatin1()); });
    const qsizetype half = bytes.size() / 2;
    reader.receive(bytes.left(half));
    reader.receive(bytes.mid(half));
    check(inByte || packets.isEmpty());
    check(reader.framer().bufferedSize() <= PacketFramer::kDefaultMaximumSize + bytes.size());
    return packets;
}

struct ParserSettings {
    qint16 posicaoEstab, posicaoPeso, tamanho, decimais, utiliza, verificacoes;
    bool prt1;
};

ParserSettings readParserSettings(Input& in)
{
    ParserSettings s{};
    s.posicaoEstab = in.value();
    s.posicaoPeso = in.value();
    s.tamanho = in.value();
    s.decimais = in.value();
    s.utiliza = qint16(in.byte() % 3);
    s.verificacoes = in.value();
    s.prt1 = in.byte() % 2 == 1;
    return s;
}

void parse(const ParserSettings& s, const QByteArray& bytes)
{
    TBalanca parser;
    parser.setPosicaoCaracterEstabilizacao(s.posicaoEstab);
    parser.setCaracterPesoEstavel(QStringLiteral("S"));
    parser.setPosicaoInicioPeso(s.posicaoPeso);
    parser.setTamanhoPeso(s.tamanho);
    parser.setCasasDecimaisPeso(s.decimais);
    parser.setUtilizaEstabilizacaoBalanca(s.utiliza);
    parser.setQuantidadeVerificacoesPeso(s.verificacoes);
    parser.setUtilizaProtocoloPrt1(s.prt1);
    for (int i = 0; i < 2; ++i) {
        parser.processarString(QString::fromLatin1(bytes));
        check(std::isfinite(parser.Peso()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    FixedRoutineLayout layout;
    layout.inicioString = in.value();
    layout.fimString = in.value();
    layout.posicoesEstab = in.value();
    layout.posicoesPeso = in.value();
    layout.tamanhoString = in.value();
    layout.numeroDecimais = in.value();
    layout.caracterEstab = QStringLiteral("S");
    const ParserSettings settings = readParserSettings(in);
    const QByteArray bytes = in.rest();

    const QList<QByteArray> packets = framed(qint16(layout.inicioString), qint16(layout.fimString), bytes);
    parse(settings, bytes);

    CheckingStation station;
    for (const char* model : {"TOLEDO", "LIDER", "DIGITRON"}) {
        layout.balanca = QString::fromLatin1(model);
        WeightAcquisition acquisition(station, layout);
        acquisition.LeituraFixa(QString::fromLatin1(bytes));
        for (const QByteArray& packet : packets)
            acquisition.LeituraFixa(QString::fromLatin1(packet));
    }
    return 0;
}
