/*
 * Declares the logging category, so its users share one definition.
 */
#pragma once

#include <QLoggingCategory>

namespace korva::db {
Q_DECLARE_LOGGING_CATEGORY(lcDb)
}
