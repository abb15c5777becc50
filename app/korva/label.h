#pragma once

#include <QStringList>

// `korva label ...`: label tools (a label's preview as a PNG). Returns the process exit code.
// Needs a QGuiApplication: the preview draws text.
int runLabel(const QStringList& args);
