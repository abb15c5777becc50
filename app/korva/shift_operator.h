#pragma once

#include "platform/operator_interaction.h"

#include <QStringList>

// The operator of a scripted shift: every message is kept for the station's report and answered
// with its default button; text prompts are cancelled.
class ShiftOperator : public korva::platform::OperatorInteraction {
public:
    ShiftOperator() : m_previous(korva::platform::installOperatorInteraction(this)) {}
    ~ShiftOperator() override { korva::platform::installOperatorInteraction(m_previous); }
    ShiftOperator(const ShiftOperator&) = delete;
    ShiftOperator& operator=(const ShiftOperator&) = delete;

    korva::platform::Answer show(const korva::platform::Message& message) override
    {
        m_texts << (message.title.isEmpty() ? message.text : message.title + u' ' + message.text);
        return message.defaultButton;
    }
    std::optional<QString> prompt(const QString&, const QString& label, const QString&, bool) override
    {
        m_texts << label;
        return std::nullopt;
    }
    void play(korva::platform::Sound) override {}

    // The messages since the last call.
    QStringList take() { return std::exchange(m_texts, {}); }

private:
    korva::platform::OperatorInteraction* m_previous;
    QStringList m_texts;
};
