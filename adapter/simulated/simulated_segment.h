// The simulated segment: a seeded, deterministic stream of realistic LAN
// traffic behind the adapter boundary, the program's default frame source.
#pragma once

#include "adapter/adapter.h"

extern const AdapterDriver simulatedSegmentDriver;
