#pragma once

#include <QSqlDatabase>
#include <QStringList>

namespace korva::test {

// A weighing is written whole or not at all: its row with its number, the box it consumed and its
// order's kept totals.
// Checked on the weighings above `lastWeighingBefore` and the boxes firstBox .. firstBox + boxCount - 1
// (8 digits); returns what is broken, empty when every weighing is whole.
QStringList brokenWeighings(const QSqlDatabase& admin, qint64 lastWeighingBefore, qint64 firstBox, int boxCount);

// Weighings above `lastWeighingBefore`.
int weighingsSince(const QSqlDatabase& admin, qint64 lastWeighingBefore);

// Sessions of the admin's database other than its own: a killed station's session is gone once
// the server has finished with it (its transaction committed or rolled back).
bool waitForOtherSessionsToEnd(const QSqlDatabase& admin, int timeoutMs);

} // namespace korva::test
