#include "tests/screenshots/ScreenshotWindows.h"

namespace qm {

std::vector<TScreenshotWindow>& RegisteredScreenshotWindows()
{
    static std::vector<TScreenshotWindow> windows;
    return windows;
}

} // namespace qm
