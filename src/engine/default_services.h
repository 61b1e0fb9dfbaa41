#pragma once
// The composition root: the real parts of the engine core and its tag modules.
#include "script/services/core_services.h"

namespace velorin {

// The parts the engine is built from today, with the minimal implementations of the subsystems that
// have not landed yet.
CCoreServices makeDefaultCoreServices();

}  // namespace velorin
