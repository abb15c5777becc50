#include "cold_room_sizes.h"
#include "control/tf_login_liberacao_pesagem_desossa.h"
#include "control/tf_verifica_senha.h"
#include "db/databases.h"
#include "forms/tf_preview.h"
#include "services/cold_room_style.h"
#include "test_database.h"
#include "test_registry.h"

#include <QPainter>
#include <QPrinter>
#include <QtTest>

using namespace korva;

namespace {

struct Opener {
    const char* name;
    std::function<void()> open;
};

const QList<Opener>& openers()
{
    static const QList<Opener> list{
        {"supervisor release", [] { control::TF_LoginLiberacaoPesagemDesossa login; login.exec(); }},
        {"password check", [] { control::TF_VerificaSenha check; check.exec(); }},
        {"report preview", [] {
             forms::TF_Preview preview;
             preview.Execute([](QPrinter* printer) {
                 QPainter painter(printer);
                 painter.drawText(100, 100, QStringLiteral("Pesagens"));
             });
         }},
    };
    return list;
}

} // namespace

// The login dialogs and the preview as shown with the style the library applies: readable and
// touchable with gloves, nothing cut off.
class ColdRoomDialogsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestDatabase> m_database;

private Q_SLOTS:
    void initTestCase()
    {
        m_database = std::make_unique<test::TestDatabase>();
        db::bindDatabase(QStringLiteral("Data_Base"), m_database->connectOperator(QStringLiteral("cold-room-main")));
        services::applyColdRoomStyle();
    }
    void cleanupTestCase()
    {
        services::removeColdRoomStyle();
        db::unbindDatabase(QStringLiteral("Data_Base"));
        db::closeConnection(QStringLiteral("cold-room-main"));
        m_database.reset();
    }

    void dialogs_are_readable_and_touchable_with_gloves_data()
    {
        QTest::addColumn<int>("opener");
        for (int i = 0; i < openers().size(); ++i)
            QTest::newRow(openers().at(i).name) << i;
    }
    void dialogs_are_readable_and_touchable_with_gloves()
    {
        QFETCH(int, opener);
        QStringList offences;
        QStringList cut;
        QVERIFY(test::inspectNextModal(openers().at(opener).open, [&](QWidget* dialog) {
            offences = test::tooSmallForGloves(dialog, services::kColdRoomPointSize, services::kTouchHeight);
            // Every control lies whole inside its parent.
            for (QWidget* w : dialog->findChildren<QWidget*>()) {
                if (w->isVisibleTo(dialog) && !w->isWindow() && w->parentWidget()
                    && !w->parentWidget()->rect().contains(w->geometry()) && !w->inherits("QAbstractScrollArea")
                    && w->parentWidget()->inherits("QAbstractScrollArea") == false)
                    cut << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
            }
        }));
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QStringLiteral("; "))));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    }
};

KORVA_TEST(ColdRoomDialogsTest)
#include "cold_room_dialogs_test.moc"
