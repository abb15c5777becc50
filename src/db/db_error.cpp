#include "db/db_error.h"

namespace korva::db {

DbError::DbError(const QString& message, const QString& marker, const QString& sqlState)
    : std::runtime_error(message.toStdString()), m_message(message), m_marker(marker),
      m_sqlState(sqlState)
{
}

} // namespace korva::db
