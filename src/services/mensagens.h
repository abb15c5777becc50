#pragma once

#include "platform/operator_interaction.h"

#include <QString>

namespace korva::services {

// The message window in its text-panel form: the text word-wrapped at the font size, "&Ok <F5>",
// the error sound.
void ExibirMensagem(const QString& text, int fontSize);

// The standard message: the trimmed text at the font size with "Ok"; the error sound when
// `playErrorSound`.
void ExibirMensagemPadrao(const QString& text, int fontSize, bool playErrorSound);

// The message window with the text as the panel's caption and the given buttons (Yes = "&Sim",
// Ok = "&Ok <F5>", No = "&Não"); returns the button used. Plays the error sound.
platform::Answer ExibirMensagemPainel(const QString& caption, int fontSize,
                                      const QList<platform::Answer>& buttons = {platform::Answer::Ok});

// The message window's weighing summary (label and value per line) with the given buttons.
platform::Answer ExibirResumo(const QList<QPair<QString, QString>>& summary,
                              const QList<platform::Answer>& buttons);

} // namespace korva::services
