#pragma once

#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "station/confirm.h"
#include "station/control_view.h"
#include "station/later_parts.h"
#include "services/mensagens.h"
#include "station/scale_side.h"
#include "station/station_core.h"
#include "station/station_operations.h"
#include "station/station_screen.h"
#include "test_database.h"

#include <QDate>
#include <QSqlDatabase>
#include <QStringList>
#include <QtTest>
#include <functional>

namespace korva::test {

// Test data is changed through the administrator's connection; the station runs as the operator.
inline constexpr auto kAdminConnection = "station-admin";
inline QSqlDatabase adminConnection() { return QSqlDatabase::database(QString::fromLatin1(kAdminConnection)); }
inline void exec(const QString& sql) { db::Query(adminConnection(), sql).exec(); }
inline db::Query adminQuery(const QString& sql) { return db::Query(adminConnection(), sql); }

// A test class's own copy of the demo plant, bound as the library's "Data_Base" through the
// operator's connection (company 1), with the administrator's connection for test data.
class StationDatabase {
public:
    explicit StationDatabase(const QString& operatorConnection) : m_operatorConnection(operatorConnection)
    {
        db::bindDatabase(QString::fromLatin1(db::kDataBase), m_database.connectOperator(m_operatorConnection));
        m_database.connectAdmin(QString::fromLatin1(kAdminConnection));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    ~StationDatabase()
    {
        db::unbindDatabase(QString::fromLatin1(db::kDataBase));
        db::closeConnection(m_operatorConnection);
        db::closeConnection(QString::fromLatin1(kAdminConnection));
    }
    StationDatabase(const StationDatabase&) = delete;
    StationDatabase& operator=(const StationDatabase&) = delete;

    const TestDatabase& database() const { return m_database; }

private:
    TestDatabase m_database;
    QString m_operatorConnection;
};

// Fails the running test when the rules asked of the controls what the form would refuse.
inline void failOnViolations(const station::ControlRecorder& view)
{
    if (!view.violations().isEmpty())
        QTest::qFail(qPrintable(QStringLiteral("the form refuses: ") + view.violations().join(QStringLiteral("; "))),
                     __FILE__, __LINE__);
}

// A recorder that fails the running test, when it goes, if the rules asked of it what the form
// refuses.
struct StrictControlRecorder : station::ControlRecorder {
    ~StrictControlRecorder() override { failOnViolations(*this); }
};

// The station's screen without widgets. It records what the rules asked of it; the weighing
// message reaches the scripted operator in the large-print window at its font size and, as the
// form's does when the operator closes it with its cancel button, sets Cancelou and logs Mensagem.
class RecordingScreen : public station::StationScreen {
public:
    struct MensagemPesagem {
        QString texto;
        int fonte = 0;
    };
    QList<MensagemPesagem> mensagensPesagem;
    QList<int> esperas;                 // the request-driven protocol's pauses, in ms
    QList<int> resumosEsperados;        // each showing of the label-reading summary: its expected count
    QStringList pedidos;                // the other requests, by name
    station::StationCore* core = nullptr; // set once the core exists
    // The operator's choice in the lookup dialog; null (cancelled) when unset.
    std::function<QVariant(const QString& sql, const Parametros& valores, int coluna, int colunaInicial, int operador)>
        pesquisa;
    // What the operator does in the reversal dialog; nothing (cancelled) when unset.
    std::function<void()> dialogoEstorno;
    // What else happens once "Peso Confirmado!" is shown.
    std::function<void()> aoIniciarTimer1;

    void mostrarMensagemPesagem(const QString& texto, int fonte) override
    {
        mensagensPesagem.append({texto, fonte});
        services::ExibirMensagem(texto, fonte);
        if (core) {
            core->state().Cancelou = true;
            core->GravaLog();
        }
    }
    void iniciarTimer1() override
    {
        pedidos << QStringLiteral("timer1");
        if (aoIniciarTimer1)
            aoIniciarTimer1();
    }
    void mensagemParada() override { pedidos << QStringLiteral("parada:atividade"); }
    void esperar(int ms) override { esperas << ms; }
    void processarMensagens() override {}
    void mostrarResumoLeitura(const QList<station::Row>&, int esperadas) override { resumosEsperados << esperadas; }
    void esconderResumoLeitura() override { pedidos << QStringLiteral("resumo:esconde"); }
    void desabilitarEstacao() override { pedidos << QStringLiteral("desabilita"); }
    void informaParada(double idTabelaPcp) override { pedidos << QStringLiteral("parada:informa:%1").arg(idTabelaPcp); }
    void abrirParada(double idTabelaPcp) override { pedidos << QStringLiteral("parada:abre:%1").arg(idTabelaPcp); }
    void pesagensMudaram() override {}
    QVariant pesquisar(const QString& sql, const Parametros& valores, int coluna, int colunaInicial, int operador) override
    {
        pedidos << QStringLiteral("pesquisa");
        return pesquisa ? pesquisa(sql, valores, coluna, colunaInicial, operador) : QVariant();
    }
    void mostrarImpressora() override { pedidos << QStringLiteral("impressora"); }
    void mostrarDialogoEstorno() override
    {
        pedidos << QStringLiteral("estorno");
        if (dialogoEstorno)
            dialogoEstorno();
    }
};

// Records what the station asked of the operations that later work fills.
class RecordingLaterParts : public station::LaterParts {
public:
    QStringList calls;
    void B_ConfirmaClick() override { calls << QStringLiteral("confirma"); }
    void estornaUltimaPesagem() override { calls << QStringLiteral("ultima"); }
    void estornaEtiqueta() override { calls << QStringLiteral("etiqueta"); }
    void LerCodigoBarraAcumulado(const QString& codigo) override { calls << QStringLiteral("leitura:") + codigo; }
    void validaProduto() override { calls << QStringLiteral("produto"); }
};

// A station core on the demo plant's entry list, with recorded controls and a device set without
// ports (a TCP scale with an address and a serial reader with a port unless a test changes them).
struct StationFixture {
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    station::ControlRecorder view;
    station::ParametersOnlyScaleSide scales;
    RecordingScreen screen;
    RecordingLaterParts later;
    station::StationCore core{context, view, scales, screen, later};

    StationFixture()
    {
        screen.core = &core;
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
    }
    ~StationFixture() { failOnViolations(view); }

    // Chooses the line and the order of the day (offset from today) without opening the station.
    bool choose(int idLinha, double idOrdem, int dias = 0)
    {
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == idLinha)
                list.selectLinha(i);
        list.search(QDate::currentDate().addDays(dias), {});
        return list.setCurrentOrder(idOrdem);
    }

    // Chooses and opens the station the way the list does.
    bool open(int idLinha, double idOrdem, int dias = 0)
    {
        if (!choose(idLinha, idOrdem, dias))
            return false;
        core.FormCreate();
        core.FormShow();
        return true;
    }
};

// A station core with the operations the host gives it (confirm, recording, labels, reading,
// pallets, reversal) on the demo plant, with a TCP scale address and a serial reader, no waits.
struct OperationsStation {
    entry_list::ProductionEntryList list;
    entry_list::StationListContext context{list};
    station::ControlRecorder view;
    station::ParametersOnlyScaleSide scales;
    RecordingScreen screen;
    station::StationOperations operations;
    station::StationCore core{context, view, scales, screen, operations};

    OperationsStation()
    {
        screen.core = &core;
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        operations.attach(core);
    }
    ~OperationsStation() { failOnViolations(view); }

    // Opens the station on order `idOrdem` of line `idLinha` today, in entry mode `modo`.
    bool open(double idOrdem, int modo, int idLinha = 1)
    {
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == idLinha)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        if (!list.setCurrentOrder(idOrdem))
            return false;
        core.FormCreate();
        core.FormShow();
        core.setModo(modo);
        return true;
    }
};

} // namespace korva::test
