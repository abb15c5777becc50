/*
 * Plays the operator in tests: it takes the place of the installed interaction, records what is
 * shown, asked or played, and replies from queues filled beforehand. The destructor puts the
 * previous interaction back, so nested operators must end in reverse order.
 */
#include "scripted_operator.h"

namespace korva::test {

ScriptedOperator::ScriptedOperator() : m_previous(platform::installOperatorInteraction(this)) {}

ScriptedOperator::~ScriptedOperator() { platform::installOperatorInteraction(m_previous); }

QStringList ScriptedOperator::texts() const
{
    QStringList all;
    for (const auto& message : m_messages)
        all << message.text;
    return all;
}

// Only the records are emptied; answers and prompts still queued stay for later messages.
void ScriptedOperator::clear()
{
    m_messages.clear();
    m_sounds.clear();
}

platform::Answer ScriptedOperator::show(const platform::Message& message)
{
    m_messages.append(message);
    if (message.playsErrorSound)
        m_sounds.append(platform::Sound::Error);
    return m_answers.isEmpty() ? message.defaultButton : m_answers.dequeue();
}

std::optional<QString> ScriptedOperator::prompt(const QString& title, const QString& label, const QString&, bool)
{
    // The prompt is stored as a question message, so its label also appears in texts().
    platform::Message asked;
    asked.kind = platform::MessageKind::Question;
    asked.title = title;
    asked.text = label;
    m_messages.append(asked);
    return m_prompts.isEmpty() ? std::nullopt : m_prompts.dequeue();
}

void ScriptedOperator::play(platform::Sound sound) { m_sounds.append(sound); }

} // namespace korva::test
