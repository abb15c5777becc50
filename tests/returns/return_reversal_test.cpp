/*
 * Checks the reversal of raw-material returns against a database, partly through the modal dialog
 * and partly by calling ReturnReversal or the server function directly. Before each test function
 * a transaction is opened and two returns are added to the demo's one, which gives three boxes of
 * known age; dropping the transaction afterwards takes the writes back. The outcome is judged by
 * the texts told to the operator and by the rows that are left. Refusals raised by the server run
 * in a savepoint, so that the outer transaction can still be queried.
 */
#include "db/db_error.h"
#include "db/transaction.h"
#include "devices/port_map.h"
#include "devices/pty_pair.h"
#include "returns/return_reversal.h"
#include "returns/return_weighing.h"
#include "returns/tf_pesagem_desossa_retorno_estorno.h"
#include "returns_fixture.h"
#include "scripted_operator.h"
#include "table_snapshot.h"
#include "test_registry.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

using namespace korva;
using returns::TF_PesagemDesossaRetornoEstorno;

namespace {

int returnsOfOrder1()
{
    return db::Query(QStringLiteral("SELECT count(*) FROM korva_pec.entrada_desossa_retorno WHERE id_ordem_producao = 1"))
        .scalar().toInt();
}

bool boxExists(const QString& numero)
{
    db::Query query(QStringLiteral("SELECT count(*) FROM korva_pcp.lote_entrada WHERE numero_caixa = :n"));
    query.bind(QStringLiteral("n"), numero);
    return query.scalar().toInt() > 0;
}

// Runs the dialog under exec() as the return screen does; `step` acts once it is the active
// window. A dialog still open afterwards is cancelled.
void runModal(TF_PesagemDesossaRetornoEstorno& dialog, const std::function<void()>& step)
{
    // The zero timer fires only when exec() below has started its event loop, so `step` finds the
    // dialog running. `step` is copied into the lambda, while the dialog is taken by reference; as
    // the timer's context object it cancels the call if it is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, step] {
        if (QTest::qWaitForWindowActive(&dialog))
            step();
        else
            QTest::qFail("the reversal dialog did not become active", __FILE__, __LINE__);
        // A failed check inside `step` returns from it with the dialog still open; without this,
        // exec() would not return.
        if (dialog.isVisible())
            dialog.reject();
    });
    dialog.exec();
}

} // namespace

// Reversing a raw-material return: its row and the box it created go, nothing else.
class ReturnReversalTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ReturnsDatabase> m_db;
    // Open from init() to cleanup() and not committed, so its end rolls back what the test wrote
    // through this connection.
    std::unique_ptr<db::Transaction> m_undo;
    test::ReturnListDouble m_list;
    QStringList m_boxes; // the order's returned boxes, newest first

    // A weighing of order 1 consuming the box, as another station's confirm does.
    static void weighBox(const QString& numeroCaixa)
    {
        db::Query(QStringLiteral("SELECT korva_pec.pkg_pesagem_desossa__gravar_peca(p_id_pesagem_desossa => "
                                 "nextval('korva_pec.sq_pesagem_desossa'), p_id_ordem_producao => 1, p_peso => 1, "
                                 "p_sequencial_produto => NULL, p_usuario => 'operador', p_forma_entrada => 'L', "
                                 "p_nome_terminal => 'DESOSSA02', p_id_lote_entrada => (SELECT id_lote_entrada "
                                 "FROM korva_pcp.lote_entrada WHERE numero_caixa = :n))"))
            .bind(QStringLiteral("n"), numeroCaixa)
            .exec();
    }

    // Writes a return without a screen. The server function creates the new box, and its number is
    // handed back so that a test can look for that box later.
    static QString recordReturn(double peso)
    {
        db::Query query(QStringLiteral("SELECT o_numero_caixa FROM korva_pec.pkg_entrada_desossa_retorno__grava_retorno("
                                       "1, 11, :peso, 1, 0, 1, 'DESOSSA01')"));
        query.bind(QStringLiteral("peso"), peso);
        return query.scalar().toString();
    }

private Q_SLOTS:
    void initTestCase() { m_db = std::make_unique<test::ReturnsDatabase>(); }
    void cleanupTestCase() { m_db.reset(); }
    void init()
    {
        QVERIFY(m_list.setCurrentOrder(1));
        m_undo = std::make_unique<db::Transaction>(db::database());
        // Three returns: the demo's box 00000012 and two more.
        m_boxes = QStringList{recordReturn(2), recordReturn(3), QStringLiteral("00000012")};
        // A braced list is evaluated from left to right, so the return of 2 is written first and
        // the one of 3 second. The swap turns [2, 3, 00000012] into [3, 2, 00000012], newest
        // first.
        std::swap(m_boxes[0], m_boxes[1]);
    }
    void cleanup() { m_undo.reset(); }

    void f5_reverses_only_the_newest_return_data()
    {
        QTest::addColumn<QString>("tipoLeitor");
        QTest::newRow("reader not typed") << "U";
        QTest::newRow("typed labels") << "L";
    }
    void f5_reverses_only_the_newest_return()
    {
        QFETCH(QString, tipoLeitor);
        test::ScriptedOperator scripted;
        returns::ReturnWeighing tela(m_list);
        devices::TParametrizacaoPeriferico parametros;
        parametros.TipoLeitor = tipoLeitor;
        TF_PesagemDesossaRetornoEstorno dialog(tela, parametros, 1);
        bool heldWhileRunning = false;
        runModal(dialog, [&] {
            QCOMPARE(dialog.edtEtiqueta->text(), m_boxes.first());
            QCOMPARE(dialog.lblPeso->text(), QStringLiteral("3.000"));
            // The reader choice is enabled for "U" and disabled for "L", where labels are typed.
            QCOMPARE(dialog.rdbEntradaLeitor->isEnabled(), tipoLeitor != QLatin1String("L"));
            heldWhileRunning = true;
            QTest::keyClick(&dialog, Qt::Key_F5);
        });
        QVERIFY(heldWhileRunning);
        QVERIFY(dialog.reversed());
        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("Estorno realizado com sucesso!")});
        QCOMPARE(returnsOfOrder1(), 2);
        QVERIFY(!boxExists(m_boxes[0]));
        QVERIFY(boxExists(m_boxes[1]));
        QVERIFY(boxExists(m_boxes[2]));
        QVERIFY(!tela.Estorno);
    }

    void a_return_and_its_reversal_leave_the_tables_as_before()
    {
        // Every stock and production table but the boxes' history, which keeps both events.
        QStringList tabelas = test::tablesOfSchemas(db::database(), {QStringLiteral("korva_pec"), QStringLiteral("korva_pcp"),
                                                                    QStringLiteral("korva_ven")});
        tabelas.removeAll(QStringLiteral("korva_pcp.historico_lote_entrada"));
        // Nor the label outbox: the return's label job stays, left out once the return is gone.
        tabelas.removeAll(QStringLiteral("korva_pec.etiqueta_pendente"));
        // The base picture is taken after init(), so it already holds three returns. The one of 4
        // recorded next is the newest, which is why the dialog offers its box without a label
        // being typed.
        const test::TableSnapshot antes = test::snapshotTables(db::database(), tabelas);
        const QString caixa = recordReturn(4);
        QVERIFY(boxExists(caixa));
        // Proves that the snapshot notices a return at all; without it, the empty difference at
        // the end could come from comparing the wrong tables.
        QVERIFY(!test::tableDifferences(antes, test::snapshotTables(db::database(), tabelas)).isEmpty());

        test::ScriptedOperator scripted;
        returns::ReturnWeighing tela(m_list);
        devices::TParametrizacaoPeriferico parametros;
        parametros.TipoLeitor = QStringLiteral("L");
        TF_PesagemDesossaRetornoEstorno dialog(tela, parametros, 1);
        runModal(dialog, [&] {
            QCOMPARE(dialog.edtEtiqueta->text(), caixa);
            QTest::keyClick(&dialog, Qt::Key_F5);
        });

        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("Estorno realizado com sucesso!")});
        const QStringList diferencas = test::tableDifferences(antes, test::snapshotTables(db::database(), tabelas));
        QVERIFY2(diferencas.isEmpty(), qPrintable(diferencas.join(u'\n')));
    }

    void a_typed_label_reverses_its_own_return()
    {
        test::ScriptedOperator scripted;
        returns::ReturnWeighing tela(m_list);
        devices::TParametrizacaoPeriferico parametros;
        parametros.TipoLeitor = QStringLiteral("L");
        TF_PesagemDesossaRetornoEstorno dialog(tela, parametros, 1);
        runModal(dialog, [&] {
            // F3 makes the label field writable. 00000012 is the oldest of the three boxes, so a
            // dialog that ignored the typed label and reversed the newest return would be caught
            // by the box checks at the end.
            QTest::keyClick(&dialog, Qt::Key_F3);
            QVERIFY(!dialog.edtEtiqueta->isReadOnly());
            QTest::keyClicks(dialog.edtEtiqueta, QStringLiteral("00000012"));
            QTest::keyClick(dialog.edtEtiqueta, Qt::Key_Return); // exit: the return is found
            QCOMPARE(dialog.lblPeso->text(), QStringLiteral("5.000"));
            QTest::keyClick(&dialog, Qt::Key_F5);
        });
        QCOMPARE(returnsOfOrder1(), 2);
        QVERIFY(!boxExists(QStringLiteral("00000012")));
        QVERIFY(boxExists(m_boxes[0]));
    }

    void a_label_from_the_serial_reader_chooses_its_return()
    {
        // A pseudo terminal plays the reader: the dialog opens its slave side as COM6 and the test
        // writes labels at the other end.
        devices::PtyPair reader;
        QVERIFY(reader.isValid());
        QTemporaryDir temp;
        const QByteArray previousTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp.path())); // PORT.INI of the closed port goes there
        devices::PortMap map(false);
        map.add(QStringLiteral("COM6"), reader.slavePath());
        devices::installPortMap(map);
        // Declared before the dialog, so the dialog is destroyed first, also after a failed check,
        // and its port closes while the map and the temporary folder still exist.
        const auto restore = qScopeGuard([&] {
            devices::installPortMap(devices::PortMap::fromEnvironment());
            qputenv("TMPDIR", previousTmp);
        });

        test::ScriptedOperator scripted;
        returns::ReturnWeighing tela(m_list);
        devices::TParametrizacaoPeriferico parametros;
        parametros.Parametrizado = true;
        parametros.TipoLeitor = QStringLiteral("S");
        parametros.PortaComunicacaoLeitor = QStringLiteral("COM6");
        parametros.BitsSegundosLeitor = 9600;
        parametros.BitsDadosLeitor = 8;
        parametros.BitsParadaLeitor = 1;
        // The carriage return ends a label: the bytes 00000012\r written below arrive in the field
        // as 00000012.
        parametros.StringFimLeitor = QStringLiteral("\r");
        TF_PesagemDesossaRetornoEstorno dialog(tela, parametros, 1);
        runModal(dialog, [&] {
            QVERIFY(dialog.rdbEntradaLeitor->isChecked());
            QCOMPARE(dialog.edtEtiqueta->text(), m_boxes.first()); // the newest until a label comes
            QVERIFY(reader.write(QByteArrayLiteral("00000012\r")));
            // The bytes come in through the event loop some time after the write, so the field is
            // polled for up to five seconds. The weight is compared only after the label has
            // changed.
            QTRY_COMPARE_WITH_TIMEOUT(dialog.edtEtiqueta->text(), QStringLiteral("00000012"), 5000);
            QCOMPARE(dialog.lblPeso->text(), QStringLiteral("5.000"));
            QTest::keyClick(&dialog, Qt::Key_F5);
        });
        QVERIFY(dialog.reversed());
        QVERIFY(!boxExists(QStringLiteral("00000012")));
        QVERIFY(boxExists(m_boxes[0]));
        QCOMPARE(scripted.texts(), QStringList{QStringLiteral("Estorno realizado com sucesso!")});
    }

    void refusals_remove_nothing_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("message");
        QTest::newRow("no label") << "" << ""
                                  << "Operação não permitida! Etiqueta não informada!";
        QTest::newRow("label of no return of the order") << "00000011" << ""
                                  << "Número de Etiqueta inexistente ou não foi lida na Conferência de Abate !";
        QTest::newRow("shipped") << "00000012" << "shipped" << "Operação não permitida! Esta Etiqueta já foi baixada no estoque!";
        QTest::newRow("cancelled") << "00000012" << "cancelled"
                                  << "Operação não permitida! Esta Etiqueta foi Cancelada ou Utilizada na Entada Desossa!";
    }
    void refusals_remove_nothing()
    {
        QFETCH(QString, label);
        QFETCH(QString, setUp);
        QFETCH(QString, message);
        // Shipping and cancelling are other modules' work, done here as the administrator and undone after.
        const auto restore = qScopeGuard([this] {
            // Both columns are cleared whichever row ran, also after a failed check, so the next
            // row starts with box 00000012 neither shipped nor cancelled.
            m_db->admin(QStringLiteral("UPDATE korva_pcp.lote_entrada SET expedido = 0, cancelado = 0 "
                                       "WHERE numero_caixa = '00000012'"));
        });
        if (setUp == u"shipped")
            m_db->admin(QStringLiteral("UPDATE korva_pcp.lote_entrada SET expedido = 1 WHERE numero_caixa = '00000012'"));
        if (setUp == u"cancelled")
            m_db->admin(QStringLiteral("UPDATE korva_pcp.lote_entrada SET cancelado = 1 WHERE numero_caixa = '00000012'"));
        test::ScriptedOperator scripted;
        returns::ReturnReversal reversal(1, 1);
        // Called without a dialog: estorna() must return false, tell the reason as its last text
        // and leave the three returns and their boxes in place.
        QVERIFY(!reversal.estorna(label));
        QCOMPARE(scripted.texts().last(), message);
        QCOMPARE(returnsOfOrder1(), 3);
        for (const QString& box : std::as_const(m_boxes))
            QVERIFY(boxExists(box));
    }

    void a_return_is_never_reversed_twice()
    {
        // The id is fixed once, before the first reversal. Taking the maximum again would find the
        // next older return, and the second call would reverse that one instead of being refused.
        const QVariant id = db::Query(QStringLiteral("SELECT max(id_entrada_desossa_retorno) FROM korva_pec.entrada_desossa_retorno"))
                                .scalar();
        const auto estorna = [&id] {
            db::Query(QStringLiteral("SELECT korva_pec.pkg_entrada_desossa_retorno__estorna_retorno(:id, 1)"))
                .bind(QStringLiteral("id"), id)
                .exec();
        };
        estorna();
        bool refused = false;
        {
            // PostgreSQL rejects further statements in a transaction after an error. The savepoint
            // confines the refusal: `again` goes out of scope uncommitted, which rolls back to it,
            // and the counts below can run.
            db::Transaction again(db::database(), db::Transaction::Savepoint);
            try {
                estorna(); // a second station on the same return
                again.commit();
            } catch (const db::DbError& error) {
                // Only the message that the return was already reversed counts as the refusal;
                // another database error leaves `refused` false and fails the test.
                refused = error.message().contains(QStringLiteral("já foi estornado"));
            }
        }
        QVERIFY(refused);
        QCOMPARE(returnsOfOrder1(), 2);
        QVERIFY(boxExists(m_boxes[1]));
        QVERIFY(boxExists(m_boxes[2]));
    }

    void a_box_consumed_meanwhile_keeps_its_return()
    {
        // The box was weighed after the dialog listed it: the server refuses and removes nothing.
        weighBox(m_boxes[0]);
        bool refused = false;
        {
            db::Transaction attempt(db::database(), db::Transaction::Savepoint);
            try {
                // The highest id belongs to the return of 3, whose box m_boxes[0] has just been
                // weighed. Should the call go through, the commit follows, `refused` stays false
                // and the test fails.
                db::Query(QStringLiteral("SELECT korva_pec.pkg_entrada_desossa_retorno__estorna_retorno("
                                         "(SELECT max(id_entrada_desossa_retorno) FROM korva_pec.entrada_desossa_retorno), 1)"))
                    .exec();
                attempt.commit();
            } catch (const db::DbError&) {
                refused = true;
            }
        }
        QVERIFY(refused);
        QCOMPARE(returnsOfOrder1(), 3);
    }
};

KORVA_TEST(ReturnReversalTest)
#include "return_reversal_test.moc"
