#pragma once

#include <QString>
#include <functional>

namespace korva::labels {

// Runs the step on the application's user-interface thread and returns when it has run; on that
// thread itself it simply runs. What the step throws is thrown again on the calling thread. The user-interface thread must keep its event loop running while
// workers use this (waiting there for a worker that shows a message would never end).
void runOnUiThread(const std::function<void()>& step);

// The standard message (text, font size, error sound) shown from any thread: the calling thread
// waits until the operator closes it.
void mensagemSincronizada(const QString& texto, int tamanhoFonte, bool somErro);

} // namespace korva::labels
