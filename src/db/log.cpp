/*
 * Defines the korva.db logging category that the module's messages use.
 */
#include "db/log.h"

namespace korva::db {
Q_LOGGING_CATEGORY(lcDb, "korva.db")
}
