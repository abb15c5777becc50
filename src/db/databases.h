#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace korva::db {

// The library's named databases. Every query names its database ("Data_Base" for the connection
// adopted from the host); names match without regard to case. A name is bound to a Qt connection,
// so that two names can share one server session.
inline constexpr auto kDataBase = "Data_Base";

//
// A connection whose session the server ended is opened again on its next use; `setUp` then runs
// on it to restore what the session had (role, company, settings) before anything else does.
using SessionSetUp = std::function<void(const QSqlDatabase&)>;

void bindDatabase(const QString& name, const QSqlDatabase& connection, SessionSetUp setUp = {});
void unbindDatabase(const QString& name);
bool isBound(const QString& name);

// The connection bound to the name, opened again first when its session was lost; throws DbError
// when nothing is bound, it is closed, or it cannot be opened again.
QSqlDatabase database(const QString& name = QString::fromLatin1(kDataBase));

// Opens the connection again when its session was found lost, running the set-up of every name
// bound to it; throws DbError with kReconnectFailedMessage when the server does not take it back.
void reconnectIfLost(QSqlDatabase connection);

} // namespace korva::db
