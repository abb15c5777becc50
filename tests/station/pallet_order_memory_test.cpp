#include "db/databases.h"
#include "db/query.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/confirm.h"
#include "station/station_operations.h"
#include "station_fixture.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva;
using namespace korva::station;
using korva::test::exec;

// A pallet refused for its products' family selects again the order chosen before its label was
// read, also when loading its first box (as a hook-rail pallet would be) selected another order.
class PalletOrderMemoryTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::StationDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        m_database = std::make_unique<test::StationDatabase>(QStringLiteral("pallet-order-memory"));
        // Stock control version 2: a product typed selects the order of the table that makes it.
        // Yield control with no raw material in any family: every pallet box is foreign.
        exec(QStringLiteral("UPDATE korva.config_korva SET versao_controle_estoque = 2, utiliza_rendimento = 1"));
        exec(QStringLiteral("DELETE FROM korva_pcp.familia_materia_prima"));
        // The pallet's product is made by order 2 without check weighing: its boxes are read in "Leitor".
        exec(QStringLiteral("UPDATE korva_pcp.ordem_producao SET ignora_leitura_etiqueta = 0, "
                            "ignora_pesagem_conferencia = 1 WHERE id_ordem_producao = 2"));
        exec(QStringLiteral("INSERT INTO korva_pcp.pallet (id_pallet, codigo_empresa) VALUES (9921, 1)"));
        exec(QStringLiteral(
            "INSERT INTO korva_pcp.lote_entrada (id_lote_entrada, numero_caixa, sequencial_produto, peso, data_producao, "
            "data_validade, codigo_almoxarifado, id_parametro_lote, id_pallet) "
            "SELECT 99210 + b, lpad((99210 + b)::text, 8, '0'), 3, 20 + b, current_date - 1, current_date + 5, 10, 1, 9921 "
            "  FROM generate_series(1, 2) b"));
    }
    void cleanupTestCase() { m_database.reset(); }

    void a_refused_pallet_selects_the_order_chosen_before_it()
    {
        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        entry_list::StationListContext context{list};
        test::StrictControlRecorder view;
        ParametersOnlyScaleSide scales;
        test::RecordingScreen screen;
        StationOperations operations;
        StationCore core{context, view, scales, screen, operations};
        scales.parametrosFixos.balancaComunicacao = QStringLiteral("I");
        scales.parametrosFixos.balancaIP = QStringLiteral("127.0.0.1");
        scales.parametrosFixos.PortaComunicacaoLeitor = QStringLiteral("COM1");
        scales.parametrosFixos.TipoLeitor = QStringLiteral("S");
        list.open();
        operations.attach(core);
        for (int i = 0; i < list.linhas().size(); ++i)
            if (list.linhas()[i].value(QStringLiteral("ID_LINHA_PRODUCAO")).toInt() == 1)
                list.selectLinha(i);
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        core.FormCreate();
        core.FormShow();
        core.setModo(ModoLeitor);
        core.desligaLeitura();
        QCOMPARE(context.idOrdemProducao(), 1.0);
        op.clear();

        operations.LerCodigoBarraAcumulado(QStringLiteral("P9921"));

        QVERIFY2(op.texts().join(u'|').startsWith(QStringLiteral("O(s) Produto(s) ")), qPrintable(op.texts().join(u'|')));
        QCOMPARE(context.idOrdemProducao(), 1.0);
        QVERIFY(!core.state().ValidandoPallet);
    }
};

KORVA_TEST(PalletOrderMemoryTest)
#include "pallet_order_memory_test.moc"
