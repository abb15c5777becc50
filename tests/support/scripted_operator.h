#pragma once

#include "platform/operator_interaction.h"

#include <QQueue>
#include <QStringList>

namespace korva::test {

// Records every message, prompt and sound and answers from a script; installs itself for its
// lifetime. A message with no scripted answer gets its default button; a prompt with none is
// cancelled.
class ScriptedOperator : public platform::OperatorInteraction {
public:
    ScriptedOperator();
    ~ScriptedOperator() override;

    void answerNext(platform::Answer answer) { m_answers.enqueue(answer); }
    void typeNext(const std::optional<QString>& text) { m_prompts.enqueue(text); }

    const QList<platform::Message>& messages() const { return m_messages; }
    QStringList texts() const;
    // The last message shown; a default Message when there was none.
    platform::Message lastMessage() const { return m_messages.isEmpty() ? platform::Message{} : m_messages.constLast(); }
    const QList<platform::Sound>& sounds() const { return m_sounds; }
    void clear();

    platform::Answer show(const platform::Message& message) override;
    std::optional<QString> prompt(const QString& title, const QString& label, const QString& initial,
                                  bool secret) override;
    void play(platform::Sound sound) override;

private:
    platform::OperatorInteraction* m_previous = nullptr;
    QQueue<platform::Answer> m_answers;
    QQueue<std::optional<QString>> m_prompts;
    QList<platform::Message> m_messages;
    QList<platform::Sound> m_sounds;
};

} // namespace korva::test
