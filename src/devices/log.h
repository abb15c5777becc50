/*
 * Declares the logging categories that the device code writes to.
 */
#pragma once

#include <QLoggingCategory>

namespace korva::devices {
Q_DECLARE_LOGGING_CATEGORY(lcScale)
Q_DECLARE_LOGGING_CATEGORY(lcReader)
Q_DECLARE_LOGGING_CATEGORY(lcSim)
} // namespace korva::devices
