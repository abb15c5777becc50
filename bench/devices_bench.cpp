/*
 * Times two steps between a scale's bytes and its weight: cutting a byte stream into packets, and
 * parsing a frame's text. Both benchmarks build simulated frames before the timed loop, so
 * building them costs the result nothing. They use different scale models and share no data.
 */
#include "devices/packet_framer.h"
#include "devices/scale_simulator.h"
#include "devices/t_balanca.h"

#include <benchmark/benchmark.h>

using namespace korva::devices;

namespace {

QByteArray stream(int frames)
{
    QByteArray bytes;
    // Weights step from 10.000 to 10.245 and start over after 50 frames.
    for (int i = 0; i < frames; ++i)
        bytes += scaleFrame(ScaleModel::Toledo, 10.0 + i % 50 * 0.005, i % 3 != 0) + "noise";
    return bytes;
}

void framer_throughput(benchmark::State& state)
{
    const QByteArray bytes = stream(1000);
    const qsizetype chunk = state.range(0);
    PacketFramer framer("\x02", "\r");
    qsizetype packets = 0;
    for (auto _ : state) {
        // One framer serves all chunks, so at chunk size 1 a packet spans many calls; mid()
        // shortens the last chunk to the bytes left.
        for (qsizetype at = 0; at < bytes.size(); at += chunk)
            packets += framer.feed(bytes.mid(at, chunk)).size();
    }
    benchmark::DoNotOptimize(packets);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(framer_throughput)->Arg(1)->Arg(16)->Arg(4096);

void parser_frames(benchmark::State& state)
{
    TBalanca parser;
    parser.setPosicaoCaracterEstabilizacao(1);
    parser.setCaracterPesoEstavel(QStringLiteral("S"));
    parser.setPosicaoInicioPeso(2);
    parser.setTamanhoPeso(7);
    parser.setCasasDecimaisPeso(3);
    parser.setUtilizaEstabilizacaoBalanca(1);
    QList<QVariant> frames;
    for (int i = 0; i < 64; ++i)
        frames << QString::fromLatin1(scaleFrame(ScaleModel::Generic, 10.0 + i * 0.01, i % 2 == 0));
    for (auto _ : state) {
        for (const QVariant& frame : frames)
            parser.processarString(frame);
        benchmark::DoNotOptimize(parser.Peso());
    }
    state.SetItemsProcessed(state.iterations() * frames.size());
}
BENCHMARK(parser_frames);

} // namespace

BENCHMARK_MAIN();
