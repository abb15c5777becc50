/*
 * Opens the module's message dialogs one by one with the cold room style applied and measures
 * whether gloved hands can use them. The openers feed a data-driven test: each row carries an
 * index into the list, and the dialog is inspected while it is modal. The style and the library's
 * operator interaction are installed once for the class and taken off at the end. The style sheet
 * test removes the style for a while, so it has to put it back before it ends.
 */
#include "cold_room_sizes.h"
#include "platform/operator_interaction.h"
#include "services/cold_room_style.h"
#include "services/library_operator_interaction.h"
#include "services/mensagens.h"
#include "test_registry.h"

#include <QtTest>

using namespace korva::services;
using korva::platform::Message;
using korva::platform::MessageKind;
using korva::platform::operatorInteraction;

namespace {

struct Opener {
    // Doubles as the name of the test row, so a failure tells which dialog is at fault.
    const char* name;
    std::function<void()> open;
};

// Built by hand because the error box is opened through show(), which takes a whole Message. It
// fills both the operator's text and the technical text.
Message errorDialog()
{
    Message message;
    message.kind = MessageKind::ErrorDialog;
    message.text = QStringLiteral("Não foi possível gravar a pesagem.");
    message.technicalText = QStringLiteral("ERROR: deadlock detected");
    return message;
}

// Every message dialog of the module, opened through the library's operator interaction.
const QList<Opener>& openers()
{
    // Built once, so the index stored in a row picks the same opener when the test runs.
    static const QList<Opener> list{
        {"information box", [] { operatorInteraction().information(QStringLiteral("Ordem encerrada.")); }},
        {"warning box", [] { operatorInteraction().warning(QStringLiteral("Balança indisponível."), QStringLiteral("Atenção!")); }},
        {"question box", [] { operatorInteraction().confirm(QStringLiteral("Deseja desativar a Entrada da Produção?")); }},
        {"text prompt", [] { operatorInteraction().prompt(QStringLiteral("Senha"), QStringLiteral("Digite a senha"), {}, true); }},
        {"message window, lines", [] { ExibirMensagem(QStringLiteral("Etiqueta já lida."), 10); }},
        {"message window, panel", [] { ExibirMensagemPainel(QStringLiteral("Confirma a pesagem?"), 10, {korva::platform::Answer::Yes, korva::platform::Answer::No}); }},
        {"standard message", [] { ExibirMensagemPadrao(QStringLiteral("Pesagem gravada."), 9, false); }},
        {"error dialog", [] { operatorInteraction().show(errorDialog()); }},
    };
    return list;
}

} // namespace

// The module's dialogs as the operator meets them in the cold room, with the style the library
// applies when it loads.
class ColdRoomStyleTest : public QObject {
    Q_OBJECT
    korva::platform::OperatorInteraction* m_previous = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        // Static, so the service outlives this method; the installed pointer is used until
        // cleanupTestCase puts the previous one back.
        static LibraryOperatorInteraction service;
        m_previous = korva::platform::installOperatorInteraction(&service);
        applyColdRoomStyle();
    }
    void cleanupTestCase()
    {
        removeColdRoomStyle();
        korva::platform::installOperatorInteraction(m_previous);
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
        int buttons = 0;
        QVERIFY(korva::test::inspectNextModal(openers().at(opener).open, [&](QWidget* dialog) {
            offences = korva::test::tooSmallForGloves(dialog, kColdRoomPointSize, kTouchHeight);
            // Buttons the dialog keeps hidden are not counted, as the operator cannot press them.
            for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
                buttons += button->isVisibleTo(dialog) ? 1 : 0;
        }));
        // A dialog without a visible button would have no button to be found too small, so the
        // size check alone could pass on it.
        QVERIFY(buttons > 0);
        QVERIFY2(offences.isEmpty(), qPrintable(offences.join(QStringLiteral("; "))));
    }

    void the_host_style_sheet_is_kept_and_given_back()
    {
        // Starts from no style at all, so that the host's sheet is in place before the style is
        // added to it.
        removeColdRoomStyle();
        const QString host = QStringLiteral("QLabel#hostTitle { color: red; }");
        qApp->setStyleSheet(host);
        applyColdRoomStyle();
        applyColdRoomStyle(); // once only
        QVERIFY(qApp->styleSheet().startsWith(host));
        // Two calls, one copy: a second copy would remain after a single removal and break the
        // exact comparison below.
        QCOMPARE(qApp->styleSheet().count(coldRoomStyleSheet()), 1);
        removeColdRoomStyle();
        QCOMPARE(qApp->styleSheet(), host);
        qApp->setStyleSheet({});
        // Back to the state initTestCase left, for the tests and the cleanup that follow.
        applyColdRoomStyle();
    }
};

KORVA_TEST(ColdRoomStyleTest)
#include "cold_room_style_test.moc"
