// Choosing the backend. The SDL backend is the default; tests and headless runs of
// the program use the headless one (platform/headless/Headless.h).
#pragma once

namespace plat {

// Call before the first window or desktop query. TALELOOM_HEADLESS=1 in the
// environment does the same.
void UseHeadlessBackend();
bool IsHeadless();

}  // namespace plat
