/*
 * Defines the device logging categories under names that logging rules can filter.
 */
#include "devices/log.h"

namespace korva::devices {
Q_LOGGING_CATEGORY(lcScale, "korva.devices.scale")
Q_LOGGING_CATEGORY(lcReader, "korva.devices.reader")
Q_LOGGING_CATEGORY(lcSim, "korva.devices.sim")
} // namespace korva::devices
