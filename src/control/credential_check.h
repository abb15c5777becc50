#pragma once

#include <QString>

namespace korva::control {

// Whether the database accepts the user name and password: a second connection to the server
// and database of the named connection is opened with them and closed at once. Only a password
// the server has checked counts: an empty password, or a role the server lets in whatever
// password is given, is refused. The password goes only to the server's authentication; it is
// not kept, logged or shown.
bool credentialsAccepted(const QString& user, const QString& password,
                         const QString& databaseName = QStringLiteral("Data_Base"));

// The role a typed user name logs in as: a name typed all in capitals (as the ERP's users are
// used to) is the unquoted, lower-case role; any other spelling is taken exactly.
QString roleNameFor(const QString& typedUser);

// USER_ID of the user in the database's user list; 0 when the user is not listed.
qint64 userCode(const QString& user, const QString& databaseName = QStringLiteral("Data_Base"));

} // namespace korva::control
