#pragma once

#include <QSqlDatabase>
#include <QString>

class QSqlError;

namespace korva::db {

class DbError;

// What the operator reads when a statement meets a session the server has ended (terminated,
// restarted, network cut) and when the session cannot be opened again.
inline constexpr auto kConnectionLostMessage =
    "A conexão com o banco de dados foi perdida e a operação não foi concluída. "
    "Tente novamente: a conexão é refeita na próxima operação.";
inline constexpr auto kReconnectFailedMessage =
    "Sem conexão com o banco de dados: %1 Tente novamente em instantes; se persistir, avise o suporte.";

// True when the error means the session itself is gone, not that one statement was refused.
bool isConnectionLoss(const QSqlError& error);
// The same for an error already raised: a session found gone, or one that could not be opened again.
bool isConnectionLoss(const DbError& error);

// True when the connection was opened and not closed, but its session is gone: the driver saw it
// drop, whatever the words of the error that showed it.
bool sessionDropped(const QSqlDatabase& connection);

// A connection whose session was found gone is opened again on its next use (see database()).
// Every reopening starts a new generation, so a transaction begun before it knows it is over.
void markConnectionLost(const QSqlDatabase& connection);
bool isConnectionLost(const QSqlDatabase& connection);
void clearConnectionLost(const QSqlDatabase& connection);
quint64 connectionGeneration(const QSqlDatabase& connection);
void startNewGeneration(const QSqlDatabase& connection);

} // namespace korva::db
