// Every window the screenshots show, built in each of the five languages in the fonts the editor
// ships on the screen the screenshots are taken on: each button and label that shows is as wide
// as its text needs (a wrapping label as high as its lines), each combo box shows its current
// item whole, each group box its title and each window its title, so no caption of a dialog is
// cut in any language; no control covers another, and none lies where its window does not show
// it. The test run starts it at scale 1 and 1.5 (QT_SCALE_FACTOR).

#include "tests/screenshots/ScreenshotWindows.h"
#include "tests/screenshots/WindowProbe.h"

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UPreferences.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {
namespace {

class WindowTexts : public testing::TestWithParam<const char*> {
protected:
    void TearDown() override
    {
        std::filesystem::remove(TPreferences::DefaultFileName());
        SetLanguage("it");
    }
};

// Builds every window of the screenshots over a main window in the test's language and hands
// each, shown, to AProbe, which reports what it finds wrong with it.
void ProbeEveryWindow(const char* ALanguage, const std::function<std::vector<std::string>(const QWidget*)>& AProbe)
{
    const std::vector<std::string> args = {"--capture=test"};
    TFormMain form(&args);
    form.resize(1280, 800);
    form.show();
    form.SetInterfaceLanguage(ALanguage);
    ASSERT_EQ(CurrentLanguage(), ALanguage);
    ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), form.Theme()->GetTokens().Fonts.UIFamily)
        << "measured in a fallback font";
    auto sprite = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 48, 48);
    sprite->AddLayer("Body", -1);
    for (int32_t f = 1; f < 4; ++f) sprite->AddFrame(-1, 120);
    form.OpenDocument(std::move(sprite), "");
    std::vector<TScreenshotWindow> windows = ScreenshotWindows();
    for (const auto& window : RegisteredScreenshotWindows()) windows.push_back(window);
    ASSERT_GT(windows.size(), 100u);
    for (const auto& window : windows) {
        std::unique_ptr<QWidget> widget = window.Create(form);
        if (!widget) continue;
        widget->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        for (const std::string& fault : AProbe(widget.get())) ADD_FAILURE() << window.Name << ": " << fault;
        widget.reset();
        // A window may change the language for its picture; the next one is built in this one.
        if (CurrentLanguage() != ALanguage) form.RetranslateTo(ALanguage);
    }
}

TEST_P(WindowTexts, EveryButtonAndLabelOfEveryWindowReadsWhole)
{
    ProbeEveryWindow(GetParam(), CutTexts);
}

// No control lies over another, where one of them would hide part of the other or take its
// clicks, and every control shows inside its window, or inside a scroll area that scrolls to it.
TEST_P(WindowTexts, EveryControlOfEveryWindowShowsApartAndInsideItsWindow)
{
    ProbeEveryWindow(GetParam(), [](const QWidget* AWindow) {
        std::vector<std::string> faults = CoveredControls(AWindow);
        for (std::string& fault : UnreachableControls(AWindow)) faults.push_back(std::move(fault));
        return faults;
    });
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowTexts, testing::Values("it", "en", "de", "es", "fr"),
                         [](const testing::TestParamInfo<const char*>& AInfo) { return std::string(AInfo.param); });

} // namespace
} // namespace qm
