// Labels per second of the demo plant's box label (ZPL template, demo box 00000004): filled from
// its statement and sent to a printer, over a loopback raw network printer and into a file, at
// each resolution; the template filling alone; and whole label generator jobs, which pause after
// each printed label for the operator's confirmation. Runs in a private PostgreSQL cluster of its
// own. Google Benchmark: items_per_second is labels per second (median of the repetitions).
#include "bench_cluster.h"
#include "db/databases.h"
#include "db/query.h"
#include "labels/etiqueta_zpl.h"
#include "labels/t_gera_etiqueta_testeira.h"
#include "scripted_operator.h"
#include "test_database.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <memory>

using namespace korva;
using labels::TipoDados;
using labels::TParametrosEtiquetaList;

namespace {

constexpr double kBoxLabel = 1;
const QString kBox = QStringLiteral("00000004");

// A raw network printer on the loopback interface that takes every job and keeps only its size,
// on a thread of its own.
class PrinterDrain {
public:
    PrinterDrain()
    {
        m_thread.reset(QThread::create([this] { serve(); }));
        m_thread->start();
        while (m_port == 0 && !m_failed)
            QThread::msleep(1);
    }
    ~PrinterDrain()
    {
        m_thread->requestInterruption();
        m_thread->wait();
    }
    QString port() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port.load()); }
    qint64 bytes() const { return m_bytes; }

private:
    void serve()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0)) {
            m_failed = true;
            return;
        }
        m_port = server.serverPort();
        while (!QThread::currentThread()->isInterruptionRequested()) {
            if (!server.waitForNewConnection(50))
                continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            while (socket->waitForReadyRead(2000))
                m_bytes += socket->readAll().size();
            m_bytes += socket->readAll().size();
        }
    }

    std::unique_ptr<QThread> m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic_bool m_failed{false};
    std::atomic<qint64> m_bytes{0};
};

TParametrosEtiquetaList caixa()
{
    TParametrosEtiquetaList list;
    list.Add(QStringLiteral("NUMERO_CAIXA"), kBox, TipoDados::String);
    return list;
}

QString resolucao(const benchmark::State& state) { return QString::number(state.range(0)); }

void template_label_to_network_printer(benchmark::State& state)
{
    PrinterDrain printer;
    const TParametrosEtiquetaList parametros = caixa();
    for (auto _ : state)
        labels::ImprimirEtiquetaZPL(parametros, printer.port(), {}, resolucao(state), kBoxLabel);
    state.SetItemsProcessed(state.iterations());
    state.counters["bytes_per_label"] = double(printer.bytes()) / double(state.iterations());
}
BENCHMARK(template_label_to_network_printer)->DenseRange(1, 3)->ArgName("resolucao")->Repetitions(5)
    ->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

void template_label_to_file(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString port = folder.filePath(QStringLiteral("zebra.prn"));
    const TParametrosEtiquetaList parametros = caixa();
    for (auto _ : state)
        labels::ImprimirEtiquetaZPL(parametros, port, {}, resolucao(state), kBoxLabel);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(template_label_to_file)->Arg(1)->ArgName("resolucao")->Repetitions(5)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// The filling of the 600 dpi template with the box's row, without the database or the printer.
void template_filling(benchmark::State& state)
{
    db::Query layout(QStringLiteral("SELECT layout_etiqueta_600dpi, sql FROM korva_ven.layout_exp WHERE id_layout_exp = 1"));
    layout.next();
    const QString modelo = layout.value(0).toString();
    db::Query row(layout.value(1).toString());
    row.bind(QStringLiteral("NUMERO_CAIXA"), kBox);
    row.exec();
    row.next();
    QStringList names;
    QVariantList values;
    for (int i = 0; i < row.record().count(); ++i) {
        names << row.record().fieldName(i);
        values << row.value(i);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(labels::preencherModelo(modelo, names, values));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(template_filling)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A whole job of the label generator for the box (printed and confirmed), on its own thread and
// session, as a screen starts it.
void generator_job(benchmark::State& state)
{
    PrinterDrain printer;
    labels::TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = int(state.range(0));
    e.numeroCaixa = kBox;
    e.portaImpressora = printer.port();
    e.idLayoutImpressao = kBoxLabel;
    e.codigoEmpresa = 1;
    for (auto _ : state) {
        QPointer<labels::TGeraEtiquetaTesteira> job = labels::TGeraEtiquetaTesteira::CriarEtq(e);
        while (!job.isNull())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(generator_job)->Arg(1)->ArgName("labels")->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    BenchCluster cluster;
    if (!cluster.up()) {
        std::fprintf(stderr, "the private cluster could not be made\n");
        return 1;
    }
    try {
        test::ScriptedOperator op;
        test::TestDatabase database;
        db::bindDatabase(QString::fromLatin1(db::kDataBase), database.connectOperator(QStringLiteral("bench-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
        qputenv("ClientName", "DESOSSA01");
        benchmark::RunSpecifiedBenchmarks();
        db::unbindDatabase(QString::fromLatin1(db::kDataBase));
        db::closeConnection(QStringLiteral("bench-main"));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_label_generator: %s\n", error.what());
        return 1;
    }
    benchmark::Shutdown();
    return 0;
}
