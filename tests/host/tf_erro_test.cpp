/*
 * Drives the error dialog with no person at the screen: a ScriptedOperator created before the call
 * to Translate records what would have been shown, and the checks read it back. One host session
 * serves the whole run as the bound database, so a test that unbinds it has to bind it again
 * before the next one. The last test leaves the dialog aside and checks that a guarded handler
 * turns any thrown type into one call to the application's exception handler.
 */
#include "db/databases.h"
#include "db/db_error.h"
#include "services/exception_handler.h"
#include "services/tf_erro.h"
#include "host_fixture.h"
#include "scripted_operator.h"
#include "test_registry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QtTest>

using korva::services::TF_Erro;
using korva::platform::MessageKind;

// The error dialog as the application's exception handler, with the server's translation.
class TF_ErroTest : public QObject {
    Q_OBJECT
    std::unique_ptr<korva::test::HostSession> m_session;

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<korva::test::HostSession>();
        m_session->bindAsDataBase();
    }
    void cleanupTestCase()
    {
        // The name is unbound while the session still exists, so it does not stay bound to a
        // destroyed one.
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        m_session.reset();
    }

    void shows_the_server_wording_and_the_raw_text_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        // The quoted column name is lifted out of the server text and shown in capitals: "peso"
        // becomes PESO.
        QTest::newRow("not null") << "ERROR:  null value in column \"peso\" of relation \"x\" violates not-null constraint"
                                  << "O campo PESO deve ser preenchido.";
        // The "ERRO: " prefix and everything from the line break on are dropped from the wording
        // shown, while the technical text keeps them.
        QTest::newRow("raised on purpose") << "ERRO: Ordem de produção encerrada.\nCONTEXT: PL/pgSQL"
                                           << "Ordem de produção encerrada.";
    }

    void shows_the_server_wording_and_the_raw_text()
    {
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        korva::test::ScriptedOperator op;
        TF_Erro dialog;
        dialog.Translate(nullptr, raw);
        QCOMPARE(op.messages().size(), 1);
        QCOMPARE(op.lastMessage().kind, MessageKind::ErrorDialog);
        QCOMPARE(op.lastMessage().text, shown);
        QCOMPARE(op.lastMessage().technicalText, raw);
        QCOMPARE(dialog.sMensagemTecnica, raw);
    }

    void accounting_run_errors_never_open_the_dialog()
    {
        korva::test::ScriptedOperator op;
        TF_Erro dialog;
        QString runFor;
        // The hook receives the raw message with its prefix, not the shortened wording the dialog
        // would show.
        dialog.setAccountingRunHook([&](const QString& message) { runFor = message; });
        const QString raw = QStringLiteral("ERRO: falha em CTB_ONLINE lote 12");
        dialog.Translate(nullptr, raw);
        QVERIFY(op.messages().isEmpty());
        QCOMPARE(runFor, raw);
    }

    void lost_connection_shows_the_raw_message()
    {
        // With no database bound under this name there is nobody to ask for a wording, so the raw
        // text has to come through unchanged.
        korva::db::unbindDatabase(QString::fromLatin1(korva::db::kDataBase));
        korva::test::ScriptedOperator op;
        TF_Erro dialog;
        dialog.Translate(nullptr, QStringLiteral("server closed the connection unexpectedly"));
        // Bound again before the comparison: a failing QCOMPARE returns at once and would leave
        // the later tests without a database.
        m_session->bindAsDataBase();
        QCOMPARE(op.lastMessage().text, QStringLiteral("server closed the connection unexpectedly"));
    }

    void copies_five_lines_of_technical_information()
    {
        TF_Erro dialog;
        dialog.Memo1->setPlainText(QStringLiteral("Registro já cadastrado."));
        dialog.sMensagemTecnica = QStringLiteral("duplicate key value violates unique constraint \"pk\"");
        dialog.CopiarInformacoesTecnicas();
        // The blank line between the two sections survives the split as an empty string, which
        // makes five entries.
        const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
        QCOMPARE(lines, (QStringList{QStringLiteral("****** Mensagem Exibida ******"),
                                     QStringLiteral("Registro já cadastrado."), QString(),
                                     QStringLiteral("****** Mensagem Técnica ******"),
                                     dialog.sMensagemTecnica}));
    }

    void guarded_handlers_report_and_carry_on_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("database error") << 0 << "relation \"x\" does not exist";
        QTest::newRow("standard exception") << 1 << "bad value";
        QTest::newRow("anything else") << 2 << "Erro desconhecido.";
    }

    void guarded_handlers_report_and_carry_on()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QStringList reported;
        // The handler holds a reference to the local list, so it is removed below before the
        // comparison can return from the test.
        korva::services::setApplicationExceptionHandler(
            [&](QObject*, const QString& message) { reported << message; });
        QObject sender;
        auto handler = korva::services::guarded(&sender, [kind] {
            if (kind == 0)
                throw korva::db::DbError(QStringLiteral("relation \"x\" does not exist"));
            if (kind == 1)
                throw std::runtime_error("bad value");
            // An int carries no text of its own, so the report falls back to the fixed "Erro
            // desconhecido.".
            throw 42;
        });
        handler();
        handler(); // the second run reports again: nothing was left half-done
        korva::services::setApplicationExceptionHandler({});
        QCOMPARE(reported, (QStringList{expected, expected}));
    }
};

// The moc output is included after this line because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same file.
KORVA_TEST(TF_ErroTest)
#include "tf_erro_test.moc"
