/*
 * Drives the weighing form through a change of its reader's serial speed, with a pseudo-terminal
 * as the reader and a local TCP server as the scale. Both addresses are known only at run time, so
 * they are written to the parameter tables before the entry list and the form are built.
 * form.exec() blocks the test, so timers do the operator's part from inside: wait for the form,
 * press the reader button, answer the dialog, note the status line and leave. The checks run after
 * exec() returns.
 */
#include "db/databases.h"
#include "db/query.h"
#include "devices/pty_pair.h"
#include "devices/rotinas.h"
#include "devices/serial_settings.h"
#include "entry_list/production_entry_list.h"
#include "entry_list/station_list_context.h"
#include "scripted_operator.h"
#include "station/controls.h"
#include "station/screen/serial_port_dialog.h"
#include "station/screen/tf_pesagem_desossa_detalhe.h"
#include "tcp_scale.h"
#include "test_database.h"
#include "test_registry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace korva;

// "&Leitor" on a serial reader: the port's set-up, kept in PORT.INI, and the port opened again.
class ReaderPortSetupTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;
    QTemporaryDir m_tmp;

    // Finds its connection by name, so connectAdmin() has to have run.
    static void admin(const QString& sql) { db::Query(QSqlDatabase::database(QStringLiteral("reader-admin")), sql).exec(); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("ClientName", "DESOSSA01");
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path())); // the peripheral folder, PORT.INI in it
        m_database = std::make_unique<test::TestDatabase>();
        m_database->connectAdmin(QStringLiteral("reader-admin"));
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("reader-main")));
        db::Query(QStringLiteral("SELECT korva.pkg_korva__set_empresa(1)")).exec();
    }
    void cleanupTestCase()
    {
        // Undone in the reverse order of the set-up: the name is unbound, the connections close,
        // and then the database object goes.
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("reader-main"));
        db::closeConnection(QStringLiteral("reader-admin"));
        m_database.reset();
    }

    void the_set_up_is_kept_and_the_reader_opened_again_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<int>("baudRate");
        QTest::newRow("OK keeps the new speed") << true << 19200;
        QTest::newRow("Cancelar keeps the port as it was") << false << 9600;
    }
    void the_set_up_is_kept_and_the_reader_opened_again()
    {
        QFETCH(bool, confirm);
        QFETCH(int, baudRate);
        // An earlier row's file would let load() succeed below with that row's speed.
        QFile::remove(QDir(devices::PastaTemporariaPerifericos()).filePath("PORT.INI"));
        devices::PtyPair reader;
        QVERIFY(reader.isValid());
        test::TcpScale scale;
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca_item SET ip = '127.0.0.1', ip_porta = %1 "
                             "WHERE id_parametro_balanca_item = 1").arg(scale.server.serverPort()));
        // There is no WHERE, so every scale's parameters get this reader. 9600 is the starting
        // speed, the one the Cancelar row expects to find again.
        admin(QStringLiteral("UPDATE korva_pcp.parametro_balanca SET porta_leitor = '%1', tipo_leitor = 'S', "
                             "bits_segundos_leitor = 9600").arg(reader.slavePath()));

        test::ScriptedOperator op;
        entry_list::ProductionEntryList list;
        list.open();
        list.search(QDate::currentDate(), {});
        QVERIFY(list.setCurrentOrder(1));
        entry_list::StationListContext context(list);
        station::TF_PesagemDesossaDetalhe form(context);

        bool asked = false;
        QString statusAfter;
        QTimer poll;
        poll.setInterval(100);
        QObject::connect(&poll, &QTimer::timeout, &form, [&] {
            if (!form.opened())
                return;
            poll.stop();
            // Queued before the click, so that it can fire from the dialog's own event loop while
            // the click is still being handled. Without a dialog `asked` stays false and the test
            // fails.
            QTimer::singleShot(0, &form, [&] {
                auto* dialog = qobject_cast<station::SerialPortDialog*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                asked = dialog->cmbPorta->currentText() == reader.slavePath();
                // Chosen in both rows, so that Cancelar has a change to discard: 19200 is picked
                // and 9600 is expected in the file.
                dialog->cmbVelocidade->setCurrentIndex(dialog->cmbVelocidade->findData(19200));
                QTest::mouseClick(confirm ? dialog->btnOk : dialog->btnCancelar, Qt::LeftButton);
            });
            QTest::mouseClick(form.findChild<QPushButton*>(station::ctl::B_ConfLeitor), Qt::LeftButton);
            QTest::qWait(700); // the status line follows the channels every 500 ms
            statusAfter = form.findChild<QLabel*>(station::ctl::lblStatusLeitor)->text();
            form.B_Sair->click();
        });
        QTimer::singleShot(30000, &form, [&] { form.reject(); }); // never hang the run
        poll.start();
        form.exec();

        QVERIFY(asked);
        QCOMPARE(statusAfter, QStringLiteral("Leitor: conectado"));
        devices::SerialSettings kept;
        // The file must exist after Cancelar too, although it was removed at the start.
        QVERIFY(kept.load(QDir(devices::PastaTemporariaPerifericos()).filePath("PORT.INI")));
        QCOMPARE(kept.baudRate, baudRate);
        QVERIFY2(op.texts().isEmpty(), qPrintable(op.texts().join(u'|')));
    }
};

KORVA_TEST(ReaderPortSetupTest)
#include "reader_port_setup_test.moc"
