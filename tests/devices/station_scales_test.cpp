/*
 * Checks how a workstation's scale settings go from database rows to open ports. Rows are inserted
 * into a test database, then read back through the peripheral loader, the fixed routine's layout
 * or StationScales, which builds the channels and switches between them. Pseudo-terminal pairs
 * stand behind the COM names, so a test can write as the scale and read what the program sends.
 * The database, the port map and the rows already inserted are shared by the whole class, so the
 * tests use different station ids and names.
 */
#include "db/connection_settings.h"
#include "db/databases.h"
#include "db/query.h"
#include "devices/port_map.h"
#include "devices/pty_pair.h"
#include "devices/rotinas.h"
#include "devices/station_scales.h"
#include "devices/t_balanca.h"
#include "devices/weight_acquisition.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace korva::devices;
using korva::db::Query;

namespace {

// Must agree with the company code 1 written as a literal in the INSERT of station().
constexpr int kEmpresa = 1;

void exec(const QString& sql) { Query(sql).exec(); }

// A station row with a generic serial layout; items are added by each test.
void station(int id, const QString& estacao)
{
    // Tests that leave an item column null expect the value from here, for example 10 for sleep.
    // The text values are partly in lower case or longer than one character on purpose: 'modelo
    // posto' is expected back as MODELO POSTO, and 'ST' as S.
    Query(QStringLiteral("INSERT INTO korva_pcp.parametro_balanca (id_parametro_balanca, codigo_empresa, estacao, "
                         "balanca, porta, sleep, caracter_estab, paridade, controle_fluxo, bits_parada, "
                         "bits_segundos) VALUES (:ID, 1, :ESTACAO, 'modelo posto', 'com1', 10, 'ST', "
                         "'ímpar', 'XONXOFF', 1.5, 9600)"))
        .bind(QStringLiteral("ID"), id)
        .bind(QStringLiteral("ESTACAO"), estacao)
        .exec();
}

// Adds one scale to a station. A null QVariant as model leaves the item without a scale model, and
// an empty porta is stored as NULL, not as empty text. The extra columns and values are pasted
// into the SQL, so both strings must begin with a comma and list the same number of entries in the
// same order.
void item(int id, int stationId, const QVariant& model, int padrao, const QString& comunicacao,
          const QString& porta, const QString& extraColumns = {}, const QString& extraValues = {})
{
    Query(QStringLiteral("INSERT INTO korva_pcp.parametro_balanca_item (id_parametro_balanca_item, "
                         "id_parametro_balanca, id_balanca, descricao_balanca, padrao, comunicacao, porta%1) "
                         "VALUES (:ID, :STATION, :MODEL, :DESC, :PADRAO, :COM, :PORTA%2)")
              .arg(extraColumns, extraValues))
        .bind(QStringLiteral("ID"), id)
        .bind(QStringLiteral("STATION"), stationId)
        .bind(QStringLiteral("MODEL"), model)
        .bind(QStringLiteral("DESC"), QStringLiteral("Balança %1").arg(id))
        .bind(QStringLiteral("PADRAO"), padrao)
        .bind(QStringLiteral("COM"), comunicacao)
        .bind(QStringLiteral("PORTA"), porta.isEmpty() ? QVariant() : QVariant(porta))
        .exec();
}

// Loads into a record that already holds a wrong waiting time, so a loader that returned early
// without clearing the record would leave 999 behind. An itemId of 0 asks for the default item;
// another value asks for that item.
TParametrizacaoPeriferico load(const QString& estacao, int itemId)
{
    TParametrizacaoPeriferico p;
    p.TempoEspera = 999; // must be reset by the loader
    CarregarParametrizacaoPeriferico(kEmpresa, estacao, itemId, p);
    return p;
}

} // namespace

// The pairs and the database live as long as the class object, and rows are not removed between
// tests. A new test needs station and item ids that are not yet used here, and its own station
// name.
class StationScalesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<korva::test::TestDatabase> m_database;
    QTemporaryDir m_tmp;
    // The test holds the master end of each pair and plays the scale; the slave end is what the
    // program opens as a COM port.
    PtyPair m_com1;
    PtyPair m_com3;
    PtyPair m_com4;

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the database is created, so that temporary files made from then on by code
        // that honours TMPDIR land in m_tmp and go away with it.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_database = std::make_unique<korva::test::TestDatabase>();
        korva::db::bindDatabase(QString::fromLatin1(korva::db::kDataBase), m_database->connectAdmin(QStringLiteral("devices")));
        // From here on COM1, COM3 and COM4 lead to the slave ends, so the tests can use Windows
        // port names on pseudo-terminals.
        PortMap map(false);
        map.add(QStringLiteral("COM1"), m_com1.slavePath());
        map.add(QStringLiteral("COM3"), m_com3.slavePath());
        map.add(QStringLiteral("COM4"), m_com4.slavePath());
        installPortMap(map);
        // The one scale model the items refer to. Its values differ from those of the station and
        // the items, which lets a test tell where a loaded value came from: 4 for forma_envio_peso
        // can only be the model's, 7 is the item's.
        exec(QStringLiteral("INSERT INTO korva_pcp.balanca (id_balanca, nome_modelo_balanca, rotina, forma_envio_peso, "
                            "posicao_inicio_seq_pesagem, tamanho_seq_pesagem) VALUES "
                            "(901, 'toledo', 'f', 4, 5, 6)"));
    }
    void cleanupTestCase()
    {
        // Teardown goes from the users to the thing used: the name is unbound and the connection
        // closed before the database object is destroyed, because an open connection would outlive
        // the database it points to.
        installPortMap(PortMap::fromEnvironment());
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        korva::db::closeConnection(QStringLiteral("devices"));
        m_database.reset();
    }

    // Follows single fields to their source. An item column that is set wins; a null one falls
    // back to the station row or, for fields kept with the scale model, to the balanca row.
    void item_values_win_over_station_and_model()
    {
        station(10, QStringLiteral("PREC"));
        item(101, 10, 901, 1, QStringLiteral("S"), QStringLiteral("com3"),
             QStringLiteral(", forma_envio_peso, caracter_zerada, comando_leitura_balanca, protocolo_captura_peso"),
             QStringLiteral(", 7, 'ZX', 5, 1"));
        const TParametrizacaoPeriferico p = load(QStringLiteral("PREC"), 0);
        QVERIFY(p.Parametrizado);
        QCOMPARE(p.PortaComunicacao, QStringLiteral("COM3"));  // item, upper-cased
        QCOMPARE(p.TempoEspera, 10);                           // station, item null
        QCOMPARE(p.CaracterEstab, QStringLiteral("S"));        // first character only
        QCOMPARE(p.CaracterOsc, QStringLiteral("Z"));
        QCOMPARE(p.Paridade, ppImpar);
        // The station row says 'XONXOFF', and the loaded record is expected to hold cfNenhum all
        // the same.
        QCOMPARE(p.ControleFluxo, cfNenhum);
        QCOMPARE(p.BitsParada, 1.5);
        QCOMPARE(p.Balanca, QStringLiteral("TOLEDO"));
        QCOMPARE(p.TipoRotinaBalanca, QStringLiteral("F"));
        QCOMPARE(p.FormaEnvioPeso, 7);                         // item over model
        QCOMPARE(p.PosicaoInicioIndicadorPesagem, 5);          // model, item null
        QCOMPARE(p.TamanhoIndicadorPesagem, 6);
        // The item's comando_leitura_balanca of 5 and its protocolo_captura_peso of 1 arrive here;
        // the protocol value is expected in two fields of the record.
        QCOMPARE(p.ComandoLeituraPrix, qint16(5));
        QCOMPARE(p.protocoloBalancaPrix, qint16(1));
        QCOMPARE(p.protocoloCapturaPeso, qint16(1));
        QCOMPARE(p.balancaComunicacao, QStringLiteral("S"));
        QCOMPARE(p.id_parametro_balanca_item.toInt(), 101);
        QCOMPARE(p.id_parametro_balanca.toInt(), 10);
        QCOMPARE(p.UtilizaEstabilizacaoBalanca, 0);            // null column reads as 0
    }

    void default_item_rule_data()
    {
        QTest::addColumn<QString>("estacao");
        QTest::addColumn<int>("itemId");
        QTest::addColumn<bool>("parametrizado");
        QTest::addColumn<QString>("balanca");
        QTest::addColumn<QString>("rotina");
        QTest::newRow("item without model falls back to the station")
            << "SEMMODELO" << 0 << true << "MODELO POSTO" << "G";
        // The station has items but none is marked as default, and with itemId 0 nothing is
        // chosen: the station's own values are not used as a substitute, unlike for a station that
        // has no items at all.
        QTest::newRow("no default item") << "SEMPADRAO" << 0 << false << "" << "";
        QTest::newRow("chosen item even if not default") << "SEMPADRAO" << 121 << true << "TOLEDO" << "F";
        QTest::newRow("station without items") << "SEMITENS" << 0 << true << "MODELO POSTO" << "G";
        QTest::newRow("unknown station") << "NENHUMA" << 0 << false << "" << "";
    }
    void default_item_rule()
    {
        QFETCH(QString, estacao);
        QFETCH(int, itemId);
        QFETCH(bool, parametrizado);
        QFETCH(QString, balanca);
        QFETCH(QString, rotina);
        // The rows are inserted once, together with the first data row, because repeating the
        // inserts would repeat the ids. The later data rows rely on the first having run before
        // them.
        if (QTest::currentDataTag() == QByteArray("item without model falls back to the station")) {
            station(11, QStringLiteral("SEMMODELO"));
            item(111, 11, QVariant(), 1, QStringLiteral("S"), QStringLiteral("COM1"));
            station(12, QStringLiteral("SEMPADRAO"));
            item(121, 12, 901, 0, QStringLiteral("S"), QStringLiteral("COM1"));
            item(122, 12, 901, 0, QStringLiteral("S"), QStringLiteral("COM3"));
            station(13, QStringLiteral("SEMITENS"));
        }
        const TParametrizacaoPeriferico p = load(estacao, itemId);
        QCOMPARE(p.Parametrizado, parametrizado);
        QCOMPARE(p.Balanca, balanca);
        QCOMPARE(p.TipoRotinaBalanca, rotina);
        // A failed lookup still resets the record: the waiting time goes from 999 to 0, and the
        // stability character rule is on. That differs from a row that was found with a null
        // column, where the rule reads as 0.
        if (!parametrizado) {
            QCOMPARE(p.TempoEspera, 0);
            QCOMPARE(p.UtilizaEstabilizacaoBalanca, 1);
        }
    }

    // The workstation's name comes in upper case and the entry list matches the station row
    // whatever the case it was stored in: the scale set, the scale list and the fixed routine's
    // layout find the same row.
    void station_row_is_found_whatever_the_case_of_its_name_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lower case") << 60 << "desossa60";
        QTest::newRow("mixed case") << 61 << "Desossa61";
    }
    void station_row_is_found_whatever_the_case_of_its_name()
    {
        QFETCH(int, id);
        QFETCH(QString, stored);
        station(id, stored);
        // Gives the station row a complete fixed layout, so that the values checked below can only
        // come from this row and not from defaults.
        Query(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET balanca = 'DIGITRON', inicio_string = 0, "
                             "fim_string = 13, posicoes_estab = 1, posicoes_peso = 2, tamanho_string = 6, "
                             "numero_decimais = 3 WHERE id_parametro_balanca = :ID"))
            .bind(QStringLiteral("ID"), id)
            .exec();
        item(id * 10 + 1, id, 901, 1, QStringLiteral("S"), QStringLiteral("COM3"));
        // The lookups use DESOSSA60 while the row holds desossa60, so a plain comparison of the
        // names would find nothing.
        const QString nome = stored.toUpper();

        const FixedRoutineLayout layout = FixedRoutineLayout::fromStation(kEmpresa, nome);
        QCOMPARE(layout.balanca, QStringLiteral("DIGITRON"));
        QCOMPARE(layout.fimString, 13);
        QCOMPARE(layout.tamanhoString, 6);
        QCOMPARE(layout.numeroDecimais, 3);
        const TParametrizacaoPeriferico p = load(nome, 0);
        QVERIFY(p.Parametrizado);
        QCOMPARE(p.id_parametro_balanca.toInt(), id);
        StationScales scales(kEmpresa, nome);
        // The query is opened before the list is built from it. The station has one item with a
        // model, so one row and one channel are expected.
        scales.abrirQryBalanca();
        QCOMPARE(scales.qryBalanca().size(), 1);
        scales.CriarListaDeBalancas();
        QCOMPARE(scales.FListaDeBalanca().size(), std::size_t(1));
    }

    // The items are inserted out of order on purpose: the default one is second, one is reached by
    // address and not by serial port, and the last has no model. The list must sort, number and
    // filter them.
    void scale_list_numbers_distinct_endpoints_and_builds_channels()
    {
        station(20, QStringLiteral("LISTA"));
        item(201, 20, 901, 0, QStringLiteral("S"), QStringLiteral("COM3"));
        item(202, 20, 901, 1, QStringLiteral("S"), QStringLiteral("COM1"));
        item(203, 20, 901, 0, QStringLiteral("I"), QString(), QStringLiteral(", ip, ip_porta"),
             QStringLiteral(", '127.0.0.1', 9101"));
        // Repeats COM1 but has no scale model, so it must add neither a row nor a channel.
        item(204, 20, QVariant(), 0, QStringLiteral("S"), QStringLiteral("COM1"));
        StationScales scales(kEmpresa, QStringLiteral("LISTA"));
        scales.abrirQryBalanca();
        QList<int> items;
        QList<int> indices;
        for (const ScaleListRow& row : scales.qryBalanca()) {
            items << row.ID_PARAMETRO_BALANCA_ITEM;
            indices << row.INDICE.toInt();
        }
        // Because item 202 leads the list, its COM1 gets index 0 although item 201 with COM3 was
        // inserted first.
        QCOMPARE(items.first(), 202);                      // the default scale first
        QCOMPARE(items.size(), 3);                         // the item without a model is not listed
        QCOMPARE(indices, (QList<int>{0, 1, 2}));          // COM1, COM3, 127.0.0.1:9101
        QVERIFY(scales.cmbBalancaEnabled());

        scales.CriarListaDeBalancas();
        QList<DeviceChannel::Kind> kinds;
        for (DeviceChannel* c : scales.FListaDeBalanca())
            kinds << c->kind();
        QCOMPARE(kinds, (QList<DeviceChannel::Kind>{DeviceChannel::Kind::Serial, DeviceChannel::Kind::Serial,
                                                     DeviceChannel::Kind::Tcp}));
        // A second call must find the channels already there: three remain, not six, and no port
        // gets two channels.
        scales.CriarListaDeBalancas(); // once per station
        QCOMPARE(scales.FListaDeBalanca().size(), std::size_t(3));
    }

    void station_without_scales_is_warned()
    {
        // Must exist before the list is built, since it stands in for the operator and records the
        // message shown. The station row itself names a port, but without items that does not
        // count as a scale.
        korva::test::ScriptedOperator operador;
        station(30, QStringLiteral("VAZIA"));
        StationScales scales(kEmpresa, QStringLiteral("VAZIA"));
        scales.CriarListaDeBalancas();
        QVERIFY(scales.FListaDeBalanca().empty());
        QCOMPARE(operador.texts(),
                 QStringList{QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique.")});
    }

    // Walks through choosing two scales in turn. The numbers given to cmbBalancaClick are list
    // positions: 0 is item 401 on COM1, the default, and 1 is item 402 on COM3, which uses the
    // capture protocol.
    void choosing_a_scale_moves_the_framer_and_keeps_the_other_port_open()
    {
        korva::test::ScriptedOperator operador;
        station(40, QStringLiteral("ESCOLHA"));
        item(401, 40, 901, 1, QStringLiteral("S"), QStringLiteral("COM1"));
        item(402, 40, 901, 0, QStringLiteral("S"), QStringLiteral("COM3"),
             QStringLiteral(", protocolo_captura_peso, comando_leitura_balanca, inicio_string, fim_string"),
             QStringLiteral(", 1, 5, 2, 3"));
        StationScales scales(kEmpresa, QStringLiteral("ESCOLHA"));
        scales.abrirQryBalanca();
        scales.CriarListaDeBalancas();
        QCOMPARE(scales.FListaDeBalanca().size(), std::size_t(2));
        TBalanca parser;
        ScaleChoice first = scales.cmbBalancaClick(0, true, parser);
        // Item 401 has no capture protocol, so automatic weighing is offered and ticked. For item
        // 402 below it is hidden, and the notice that a weighing is awaited appears in its place.
        QCOMPARE(first.automaticChecked, true);
        QCOMPARE(scales.ComPortBalanca(), scales.FListaDeBalanca().at(0));
        QVERIFY(scales.ComPortBalanca()->isConnected());

        ScaleChoice second = scales.cmbBalancaClick(1, true, parser);
        QCOMPARE(second.aguardandoPesagemVisible, true);
        QCOMPARE(second.automaticVisible, false);
        // The one packet reader moves to the second channel, while the first channel stays
        // connected and is not closed by the change.
        QCOMPARE(scales.ComDataPacketBalanca().channel(), scales.FListaDeBalanca().at(1));
        QVERIFY(static_cast<SerialChannel*>(scales.FListaDeBalanca().at(0))->isConnected());
        QCOMPARE(scales.parametroPeriferico().id_parametro_balanca_item.toInt(), 402);

        // Packets of the chosen scale only, with the item's delimiters.
        QSignalSpy packets(&scales.ComDataPacketBalanca(), &PacketReader::packet);
        // Both scales talk, but the reader listens to COM3 alone, so one packet arrives. The x
        // ahead of the start code 2 is dropped, and the packet keeps both delimiters.
        m_com1.write("\x02" "S001000\x03");
        m_com3.write("x\x02" "S002000\x03");
        QTRY_COMPARE(packets.count(), 1);
        QCOMPARE(packets.at(0).at(0).toString(), QStringLiteral("\x02" "S002000\x03"));

        // The capture protocol's read command goes to the chosen port.
        m_com3.read(50);
        // The item's read command is 5, which goes out as the single byte 0x05.
        scales.solicitarPeso();
        QCOMPARE(m_com3.read(1000), QByteArray("\x05"));
        QVERIFY(operador.texts().isEmpty());
    }

    // The item is stored with COM3, where nobody talks, while a scale sends on COM4. Detection
    // must move the channel to COM4 and write the new port back to the item.
    void detection_stores_the_port_that_answers()
    {
        korva::test::ScriptedOperator operador;
        station(50, QStringLiteral("DETECTA"));
        item(501, 50, 901, 1, QStringLiteral("S"), QStringLiteral("COM3"),
             QStringLiteral(", detectar_porta_serial"), QStringLiteral(", 1"));
        // Loaded once, before detection changes the row, so p still describes COM3 in the second
        // half of the test.
        const TParametrizacaoPeriferico p = load(QStringLiteral("DETECTA"), 0);

        {
            // The scale on COM4 talks all the time the detection runs.
            std::atomic<bool> talking{true};
            // The frames are repeated without end because the test cannot know at which moment
            // detection listens on COM4; a single frame could be sent too early.
            std::thread scale([&] {
                while (talking) {
                    m_com4.write("S012.345\r\n");
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
            // Stops and joins the thread on the early return of a failed QCOMPARE as well.
            // Destroying a thread that is still joinable would end the whole program, so this
            // guard must be declared after the thread, to run before its destructor.
            const auto stop = qScopeGuard([&] {
                talking = false;
                scale.join();
            });
            SerialChannel porta;
            porta.setPortName(QStringLiteral("COM3"));
            DetectarPortaSerialBalanca(p, porta);
            QCOMPARE(porta.portName(), QStringLiteral("COM4"));
        }
        // Read straight from the table, so that the test sees the stored port and not the state of
        // the channel object.
        QCOMPARE(Query(QStringLiteral("SELECT porta FROM korva_pcp.parametro_balanca_item "
                                      "WHERE id_parametro_balanca_item = 501"))
                     .scalar()
                     .toString(),
                 QStringLiteral("COM4"));
        QVERIFY(operador.texts().isEmpty());

        // Nobody answers: the operator is told.
        m_com4.discardPending();
        // Frames still waiting on COM4 were discarded first, as they would pass for an answer. Now
        // no port talks, and exactly one message is expected.
        SerialChannel silent;
        silent.setPortName(QStringLiteral("COM3"));
        DetectarPortaSerialBalanca(p, silent);
        QCOMPARE(operador.texts(),
                 QStringList{QStringLiteral("Atenção! Balança não localizada! Verifique se a Balança está "
                                            "ligada e conectada na Estação de Trabalho!!")});
    }
};

KORVA_TEST(StationScalesTest)
#include "station_scales_test.moc"
