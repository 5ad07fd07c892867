#pragma once
// The windows the screenshots show, each made ready to look at by a factory.

#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TFormMain;
class TSpriteDocument;

struct TScreenshotWindow {
    std::string Name;
    std::function<std::unique_ptr<QWidget>(TFormMain& AMain)> Create;
};

std::vector<TScreenshotWindow> ScreenshotWindows();

// A small animated slime on the default palette (a shadow, a body that squashes over four
// frames and its eyes, each on a layer of its own): the document the windows are shown over.
std::unique_ptr<TSpriteDocument> MakeScreenshotSprite();

// Shows one picture at its own size, untouched by the style's label margins.
class TPictureWidget : public QWidget {
public:
    explicit TPictureWidget(QPixmap APicture) : FPicture(std::move(APicture))
    {
        setFixedSize(FPicture.deviceIndependentSize().toSize());
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, FPicture); }

private:
    QPixmap FPicture;
};

// Windows of other areas, each listed by a file of its own (tests/screenshots/*Windows.cpp)
// through a static registrar:
//   static const TScreenshotRegistrar registrar({{"name", [](TFormMain& AMain) {...}}, ...});
std::vector<TScreenshotWindow>& RegisteredScreenshotWindows();

struct TScreenshotRegistrar {
    explicit TScreenshotRegistrar(std::vector<TScreenshotWindow> AWindows)
    {
        for (auto& window : AWindows) RegisteredScreenshotWindows().push_back(std::move(window));
    }
};

} // namespace qm
