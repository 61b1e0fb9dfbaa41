#pragma once
// How many threads the software renderer may draw with.

namespace velorin::platform {

// VELORIN_RENDER_THREADS (1 to 16); 1 when it is unset or not a number in that range.
int renderThreadCount();

}  // namespace velorin::platform
