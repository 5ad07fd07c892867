#pragma once
// The main window as a 1024-pixel screen shows it, in one language: the shots that check that no
// message, label or control of the window is cut on a small screen.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <string>

namespace qm {

// Runs AShow with the main window 1024 x AHeight in ALanguage and returns the window's picture;
// the window takes back its size and language afterwards (AAfter undoes the rest).
inline std::unique_ptr<QWidget> NarrowMainWindow(TFormMain& AMain, const std::string& ALanguage,
                                                 const std::function<void()>& AShow,
                                                 const std::function<void()>& AAfter = {}, int AHeight = 700)
{
    const QSize size = AMain.size();
    const std::string language = CurrentLanguage();
    AMain.resize(1024, AHeight);
    if (ALanguage != language) AMain.RetranslateTo(ALanguage);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    AShow();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QPixmap picture = AMain.grab();
    if (AAfter) AAfter();
    if (ALanguage != language) AMain.RetranslateTo(language);
    AMain.resize(size);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return std::make_unique<TPictureWidget>(picture);
}

} // namespace qm
