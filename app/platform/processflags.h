#pragma once

namespace corvantis {

#ifdef CREATE_NO_WINDOW
// The Windows headers name the flag themselves; both must mean the same.
static_assert(CREATE_NO_WINDOW == 134217728);
#else
// Windows' process-creation flag that keeps a console program from opening a window.
constexpr unsigned long CREATE_NO_WINDOW = 134217728;
#endif

}  // namespace corvantis
