#pragma once

#include "host_harness.h"
