#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"

namespace qm {

std::vector<TScreenshotWindow> ScreenshotWindows()
{
    return {};
}

} // namespace qm
