#pragma once

#include <QSqlDatabase>
#include <QString>

namespace korva::db {

// The library's named databases. Every query names its database ("Data_Base" for the connection
// adopted from the host); names match without regard to case. A name is bound to a Qt connection,
// so that two names can share one server session.
inline constexpr auto kDataBase = "Data_Base";

void bindDatabase(const QString& name, const QSqlDatabase& connection);
void unbindDatabase(const QString& name);
bool isBound(const QString& name);

// The connection bound to the name; throws DbError when nothing is bound or it is closed.
QSqlDatabase database(const QString& name = QString::fromLatin1(kDataBase));

} // namespace korva::db
