// Every window the screenshots show, built in each of the five languages in the fonts the editor
// ships: each button and label that shows is as wide as its text needs (a wrapping label as
// high as its lines), so no caption of a dialog is cut in any language. The test run starts it
// at scale 1 and 1.5 (QT_SCALE_FACTOR).

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "shell/UPreferences.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qm {
namespace {

// The path of names from AWindow down to AWidget, for a message.
std::string PathOf(const QWidget* AWindow, const QWidget* AWidget)
{
    std::string path;
    for (const QWidget* at = AWidget; at && at != AWindow; at = at->parentWidget()) {
        const std::string name = at->objectName().isEmpty() ? at->metaObject()->className() : at->objectName().toStdString();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

// The buttons and labels of AWindow that show and are narrower (or, wrapping, lower) than their
// texts need.
std::vector<std::string> CutTexts(const QWidget* AWindow)
{
    std::vector<std::string> cut;
    for (const QWidget* widget : AWindow->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(AWindow) || widget->width() <= 0 || widget->height() <= 0) continue;
        std::ostringstream fault;
        if (const auto* label = qobject_cast<const QLabel*>(widget); label && !label->text().isEmpty()) {
            if (label->wordWrap() && label->height() < label->heightForWidth(label->width()))
                fault << label->height() << " px high, needs " << label->heightForWidth(label->width());
            else if (!label->wordWrap() && label->width() < label->sizeHint().width())
                fault << label->width() << " px wide, needs " << label->sizeHint().width();
            if (!fault.str().empty()) cut.push_back(PathOf(AWindow, widget) + " \"" + label->text().toStdString() + "\": " + fault.str());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty()) {
            if (button->width() < button->sizeHint().width())
                cut.push_back(PathOf(AWindow, widget) + " \"" + button->text().toStdString() + "\": " + std::to_string(button->width()) +
                              " px wide, needs " + std::to_string(button->sizeHint().width()));
        }
    }
    return cut;
}

class WindowTexts : public testing::TestWithParam<const char*> {
protected:
    void TearDown() override
    {
        std::filesystem::remove(TPreferences::DefaultFileName());
        SetLanguage("it");
    }
};

TEST_P(WindowTexts, EveryButtonAndLabelOfEveryWindowReadsWhole)
{
    const std::vector<std::string> args = {"--capture=test"};
    TFormMain form(&args);
    form.resize(1280, 800);
    form.show();
    form.SetInterfaceLanguage(GetParam());
    ASSERT_EQ(CurrentLanguage(), GetParam());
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
        for (const std::string& fault : CutTexts(widget.get())) ADD_FAILURE() << window.Name << ": " << fault;
        widget.reset();
        // A window may change the language for its picture; the next one is built in this one.
        if (CurrentLanguage() != GetParam()) form.RetranslateTo(GetParam());
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowTexts, testing::Values("it", "en", "de", "es", "fr"),
                         [](const testing::TestParamInfo<const char*>& AInfo) { return std::string(AInfo.param); });

} // namespace
} // namespace qm
