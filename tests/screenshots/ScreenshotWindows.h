#pragma once
// The windows the screenshots show, each made ready to look at by a factory.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TFormMain;

struct TScreenshotWindow {
    std::string Name;
    std::function<std::unique_ptr<QWidget>(TFormMain& AMain)> Create;
};

std::vector<TScreenshotWindow> ScreenshotWindows();

} // namespace qm
