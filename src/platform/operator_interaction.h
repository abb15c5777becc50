#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace korva::platform {

// Everything the system says to or asks of the operator goes through this service: the production
// implementation shows the dialogs, tests install a scripted one that records each message and
// answers from a script.

enum class Answer { Ok, Cancel, Yes, No, Abort, Retry, Ignore };

enum class MessageKind {
    Information,     // platform standard box, information icon
    Warning,         // platform standard box, warning icon
    Error,           // platform standard box, error icon
    Question,        // platform standard box, question icon
    MessageWindow,   // the large-print message window (ExibirMensagem)
    StandardMessage, // the standard message dialog (ExibirMensagemPadrao)
    ErrorDialog,     // the application error dialog (translated text and technical text)
};

enum class Sound { Ok, Error, Beep };

struct Message {
    MessageKind kind = MessageKind::Information;
    QString title;
    QString text;
    QString technicalText;      // ErrorDialog: the raw message behind the translation
    int fontSize = 0;           // 0: the dialog's own size
    bool playsErrorSound = false;
    QList<Answer> buttons{Answer::Ok};
    Answer defaultButton = Answer::Ok;
    // MessageWindow: the text is the caption of the message panel (large print, the station's
    // single messages and questions) rather than the multi-line label of ExibirMensagem.
    bool captionPanel = false;
    // MessageWindow without a caption: the weighing summary, label and value per line
    // ("Produto:", "Número Caixa:", "Peso Bruto:", "Tara:", "Peso Líquido:").
    QList<QPair<QString, QString>> summary;
};

class OperatorInteraction {
public:
    virtual ~OperatorInteraction() = default;

    // Shows the message modally and returns the button used.
    virtual Answer show(const Message& message) = 0;
    // Asks for a line of text; nullopt when cancelled. A secret prompt never echoes the text.
    virtual std::optional<QString> prompt(const QString& title, const QString& label,
                                          const QString& initial = {}, bool secret = false) = 0;
    virtual void play(Sound sound) = 0;

    // Conveniences over show().
    void information(const QString& text, const QString& title = {});
    void warning(const QString& text, const QString& title = {});
    void error(const QString& text, const QString& title = {});
    bool confirm(const QString& text, const QString& title = {}); // Yes/No; true for Yes
    Answer askYesNoCancel(const QString& text, const QString& title = {});
};

// The installed service. Until one is installed, a service that shows Qt message boxes.
OperatorInteraction& operatorInteraction();
// Installs a service (not owned); nullptr restores the default. Returns the previous one.
OperatorInteraction* installOperatorInteraction(OperatorInteraction* service);
// The service installed, or nullptr while the default is in use.
OperatorInteraction* installedOperatorInteraction();

} // namespace korva::platform
