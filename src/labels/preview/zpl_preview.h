#pragma once

#include "labels/preview/zpl_commands.h"

#include <QByteArray>

namespace korva::labels::preview {

// True when the job holds a ZPL label (^XA).
bool looksLikeZpl(const QByteArray& job);

// Reads a print job as a Zebra printer reads ZPL, into drawing commands per label. Carriage
// returns and line feeds are ignored, as the printer ignores them. Field data is UTF-8 after ^CI28
// and Latin-1 otherwise (the printer's default code page, approximated). Commands that change
// nothing on the image (^PQ, ^PR, ^MD, ...) are passed over; any other command not drawn is skipped
// and named once in the warnings. Never throws.
// Graphics downloaded with ~DG go to `memory` and ^XG recalls them from there (a job of its own
// when none is given).
ZplJob parseZpl(const QByteArray& job, StoredGraphics* memory = nullptr);

} // namespace korva::labels::preview
