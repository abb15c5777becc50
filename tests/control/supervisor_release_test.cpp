#include "control/credential_check.h"
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "control/tf_mensagens_pesagem_desossa.h"
#include "control/tf_verifica_senha.h"
#include "control/weighing_message_host.h"
#include "db/databases.h"
#include "db/query.h"
#include "scripted_operator.h"
#include "test_database.h"
#include "test_registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

using namespace korva;
using korva::test::ScriptedOperator;
using korva::test::TestDatabase;

namespace {

struct StationDouble : control::WeighingMessageHost {
    bool flag = true;
    int logs = 0;
    void setCancelou(bool cancelou) override { flag = cancelou; }
    bool cancelou() const override { return flag; }
    void GravaLog() override { ++logs; }
};

qint64 roleOid(const QString& role)
{
    db::Query query(QStringLiteral("SELECT oid::bigint FROM pg_roles WHERE rolname = :r"));
    query.bind(QStringLiteral("r"), role);
    return query.scalar().toLongLong();
}

// Sets an environment variable for the lifetime of the object and restores the previous state.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(m_name, value);
    }
    ~EnvironmentOverride()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_previous;
};

// Shows the dialog modally, as its callers do, and types into it once it is up.
template <typename Dialog, typename Typing>
int execTyping(Dialog& dialog, Typing typing)
{
    QTimer::singleShot(0, &dialog, [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        typing();
    });
    return dialog.exec();
}

bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

class SupervisorReleaseTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<TestDatabase>();
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("release-main")));
    }
    void cleanupTestCase()
    {
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("release-main"));
        m_database.reset();
    }

    void the_server_decides_on_the_credentials_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << "supervisor" << "supervisor" << true;
        QTest::newRow("user typed in capitals") << "SUPERVISOR" << "supervisor" << true;
        QTest::newRow("wrong password") << "supervisor" << "operador" << false;
        QTest::newRow("password case matters") << "supervisor" << "SUPERVISOR" << false;
        QTest::newRow("unknown user") << "ninguem" << "x" << false;
        QTest::newRow("empty user") << "" << "" << false;
        QTest::newRow("empty password") << "supervisor" << "" << false;
        // The cluster lets its administrator in by operating-system account without asking for a
        // password: a typed password was never checked, so it must not count.
        QTest::newRow("administrator, any password") << "korva_admin" << "qualquer" << false;
        QTest::newRow("administrator typed in capitals") << "KORVA_ADMIN" << "qualquer" << false;
        QTest::newRow("role without login") << "korva_user" << "korva_user" << false;
    }
    void the_server_decides_on_the_credentials()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(control::credentialsAccepted(user, password), accepted);
        // The check leaves no connection behind.
        for (const QString& name : QSqlDatabase::connectionNames())
            QVERIFY2(!name.startsWith(QStringLiteral("Database_Login")), qPrintable(name));
    }

    void an_empty_password_never_comes_from_the_environment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<bool>("passwordFile");
        QTest::newRow("PGPASSWORD") << QByteArray("PGPASSWORD") << false;
        QTest::newRow("password file") << QByteArray("PGPASSFILE") << true;
    }
    void an_empty_password_never_comes_from_the_environment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(bool, passwordFile);
        QTemporaryFile file;
        QByteArray value = "supervisor";
        if (passwordFile) {
            QVERIFY(file.open());
            file.write("*:*:*:supervisor:supervisor\n");
            file.flush();
            value = file.fileName().toLocal8Bit();
        }
        EnvironmentOverride environment(variable.constData(), value);
        QVERIFY(!control::credentialsAccepted(QStringLiteral("supervisor"), QString()));
        QVERIFY(!control::credentialsAccepted(QStringLiteral("supervisor"), QStringLiteral("errada")));
        QVERIFY(control::credentialsAccepted(QStringLiteral("supervisor"), QStringLiteral("supervisor")));
    }

    void release_login_refuses_the_administrator_typed_with_any_password()
    {
        control::TF_LoginLiberacaoPesagemDesossa login;
        const int result = execTyping(login, [&] {
            login.Edit1->selectAll();
            QTest::keyClicks(login.Edit1, QStringLiteral("korva_admin"));
            QTest::keyClick(login.Edit1, Qt::Key_Tab);
            QTest::keyClicks(login.Edit2, QStringLiteral("qualquer"));
            QTest::keyClick(login.Edit2, Qt::Key_Return);
        });
        QCOMPARE(result, int(QDialog::Accepted)); // OK closes the dialog either way
        QVERIFY(!login.Conected);
        QVERIFY(login.Username.isEmpty());
        QCOMPARE(login.UserCode, qint64(0));
    }

    void release_login_with_an_empty_password_refuses_although_the_station_has_one()
    {
        EnvironmentOverride environment("PGPASSWORD", "operador");
        control::TF_LoginLiberacaoPesagemDesossa login;
        execTyping(login, [&] {
            QCOMPARE(login.Edit1->text(), QStringLiteral("operador"));
            QTest::keyClick(login.Edit2, Qt::Key_Return);
        });
        QVERIFY(!login.Conected);
    }

    void credential_check_refuses_the_administrator_and_stays_open()
    {
        ScriptedOperator scripted;
        control::TF_VerificaSenha check;
        QVERIFY(showActive(check));
        check.Usuario->setFocus();
        check.Usuario->selectAll();
        QTest::keyClicks(check.Usuario, QStringLiteral("korva_admin"));
        QTest::keyClick(check.Usuario, Qt::Key_Return);
        QTest::keyClicks(check.Senha, QStringLiteral("qualquer"));
        QTest::keyClick(check.Senha, Qt::Key_Return);
        QVERIFY(!check.Conectou);
        QVERIFY(check.isVisible());
        QCOMPARE(scripted.texts(), QStringList{QString::fromUtf8("Senha e usuário não combinam !")});
    }

    void release_login_returns_the_accepted_user_and_its_code()
    {
        control::TF_LoginLiberacaoPesagemDesossa login;
        QVERIFY(showActive(login));
        QCOMPARE(login.Edit1->text(), QStringLiteral("operador"));
        QVERIFY(login.Edit2->hasFocus());
        login.Edit1->setText(QStringLiteral("supervisor"));
        QTest::keyClicks(login.Edit2, QStringLiteral("SuperVisor")); // reaches the server in lower case
        QCOMPARE(login.Edit2->text(), QStringLiteral("supervisor"));
        QTest::keyClick(login.Edit2, Qt::Key_Return);
        QVERIFY(login.Conected);
        QCOMPARE(login.Username, QStringLiteral("supervisor"));
        QCOMPARE(login.UserCode, roleOid(QStringLiteral("supervisor")));
        QCOMPARE(login.result(), int(QDialog::Accepted));
    }

    void release_login_refuses_quietly_and_esc_cancels()
    {
        ScriptedOperator scripted;
        control::TF_LoginLiberacaoPesagemDesossa login;
        login.show();
        QTest::keyClicks(login.Edit2, QStringLiteral("errada"));
        QTest::keyClick(login.Edit1, Qt::Key_Return);
        QVERIFY(!login.Conected);
        QVERIFY(scripted.texts().isEmpty());

        control::TF_LoginLiberacaoPesagemDesossa cancelled;
        cancelled.show();
        QTest::keyClicks(cancelled.Edit2, QStringLiteral("operador"));
        QTest::keyClick(cancelled.Edit1, Qt::Key_Escape);
        QVERIFY(!cancelled.Conected);
        QVERIFY(cancelled.isHidden());
    }

    void credential_check_keys_and_refusal()
    {
        ScriptedOperator scripted;
        control::TF_VerificaSenha check;
        QVERIFY(showActive(check));
        QCOMPARE(check.Usuario->text(), QStringLiteral("OPERADOR"));
        QVERIFY(check.Senha->hasFocus());

        QTest::keyClicks(check.Senha, QStringLiteral("errada"));
        QTest::keyClick(check.Senha, Qt::Key_Escape); // Esc in the password tries the login
        QVERIFY(!check.Conectou);
        QVERIFY(check.isVisible());
        QCOMPARE(scripted.texts(), QStringList{QString::fromUtf8("Senha e usuário não combinam !")});
        QCOMPARE(scripted.messages().first().kind, platform::MessageKind::Error);

        check.Usuario->setFocus();
        check.Usuario->setText(QStringLiteral("supervisor"));
        QTest::keyClick(check.Usuario, Qt::Key_Return); // Enter moves to the password
        QVERIFY(check.Senha->hasFocus());
        QCOMPARE(check.Usuario->text(), QStringLiteral("SUPERVISOR"));
        check.Senha->clear();
        QTest::keyClicks(check.Senha, QStringLiteral("SUPERVISOR"));
        QTest::keyClick(check.Senha, Qt::Key_Return);
        QVERIFY(check.Conectou);
        QVERIFY(check.isHidden());
        QCOMPARE(scripted.texts().size(), 1);
    }

    void weighing_message_closing_paths_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("released");
        QTest::addColumn<bool>("cancelou");
        QTest::addColumn<int>("logs");
        QTest::addColumn<bool>("open");
        QTest::newRow("Cancelar logs and forbids") << "cancelar" << false << true << 1 << false;
        QTest::newRow("window close forbids without log") << "close" << false << true << 0 << false;
        QTest::newRow("Esc forbids without log") << "esc" << false << true << 0 << false;
        QTest::newRow("release granted logs and allows") << "continuar" << true << false << 1 << false;
        QTest::newRow("release refused stays open") << "continuar" << false << false << 0 << true;
    }
    void weighing_message_closing_paths()
    {
        QFETCH(QString, action);
        QFETCH(bool, released);
        QFETCH(bool, cancelou);
        QFETCH(int, logs);
        QFETCH(bool, open);
        StationDouble station;
        control::TF_MensagensPesagemDesossa message(station);
        message.setReleaseRequest([&] { return released; });
        message.show();
        QVERIFY(!station.cancelou());
        if (action == u"cancelar")
            QTest::mouseClick(message.B_Cancelar, Qt::LeftButton);
        else if (action == u"close")
            message.close();
        else if (action == u"esc")
            QTest::keyClick(&message, Qt::Key_Escape);
        else
            QTest::mouseClick(message.B_Continuar, Qt::LeftButton);
        QCOMPARE(station.cancelou(), cancelou);
        QCOMPARE(station.logs, logs);
        QCOMPARE(message.isVisible(), open);
    }
};

KORVA_TEST(SupervisorReleaseTest)
#include "supervisor_release_test.moc"
