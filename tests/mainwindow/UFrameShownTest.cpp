// The frame the canvas shows, the one the film strip and the status name and the one a pencil
// dab lands on are the same after every step of random sequences of pastes, flips, nudges,
// frame commands, strip clicks, saves and long runs of undo and redo, all through the window
// system as keys and a mouse give them. The pictures are read back from the screen (the X
// server's pixels when run under a real display, the backing store offscreen).

#include "mainwindow/UFormMain.h"
#include "MainWindowTestUtils.h"
#include "support/RealInput.h"
#include "support/WindowParts.h"

#include "algorithms/UCompositor.h"
#include "mainwindow/parts/UAnimationPart.h"
#include "mainwindow/parts/UFilesPart.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "tools/UToolContext.h"
#include "tools/UToolRegistry.h"
#include "views/UFilmStrip.h"
#include "views/UPixelCanvasView.h"
#include "views/core/UAnimationPanelRules.h"
#include "views/core/UPixelCanvasComposition.h"
#include "mainwindow/UWindowStatusBar.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <random>
#include <sstream>

namespace qm {
namespace {

class FrameShown : public test::TDocumentWindowTest {
protected:
    // A 4-frame animation of 24 x 24 pixels: each frame its own background colour with a
    // small mark at a place of its own, so no two frames look alike.
    void Open()
    {
        Folder = test::MakeTestFolder("qm-frame-shown");
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 24, 24);
        const uint32_t colours[] = {0xFFC02020u, 0xFF20A040u, 0xFF2040C0u, 0xFFC0A020u,
                                    0xFF802080u, 0xFF208080u, 0xFF404040u, 0xFFE0E0E0u};
        for (const uint32_t colour : colours) document->Palette().Add(colour, "");
        for (int32_t f = 1; f < 4; ++f) document->AddFrame(-1, 100);
        for (int32_t f = 0; f < 4; ++f) {
            TPixelBuffer& cel = document->Cel(0, f);
            cel.FillRect({0, 0, 24, 24}, static_cast<uint8_t>(f + 1));
            cel.FillRect({4 + f * 4, 6, 8 + f * 4, 12}, 7);
        }
        Start(std::move(document));
        Form->CanvasView()->setFocus();
        Settle();
    }
    void TearDown() override
    {
        test::TDocumentWindowTest::TearDown();
        std::error_code error;
        std::filesystem::remove_all(Folder, error);
    }

    TSpriteDocument& Doc() const { return *Form->Document(); }
    TPixelCanvasView& Canvas() const { return *Form->CanvasView(); }
    TFilmStrip& Strip() const { return *test::PartOf<TAnimationPart>(*Form).FilmStrip(); }

    // Every event, timer of no delay and repaint the steps set off, up to a bound.
    void Settle()
    {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {}) { test::RealKey(Form.get(), AKey, AModifiers); }

    // The widget's pixels as the screen holds them (logical size, a scale of 1).
    static QImage OnScreen(const QWidget& AWidget)
    {
        QWindow* window = AWidget.window()->windowHandle();
        const QPoint at = AWidget.mapTo(AWidget.window(), QPoint(0, 0));
        const QPixmap shot = window->screen()->grabWindow(window->winId(), at.x(), at.y(), AWidget.width(), AWidget.height());
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Whether the canvas, the strip, the status and the tools all stand on one frame; the
    // first disagreement as text, empty when they agree.
    std::string Disagreement()
    {
        Settle();
        const int32_t frame = Context->FrameIndex();
        std::ostringstream out;
        if (frame < 0 || frame >= Doc().FrameCount()) return "the context's frame is out of range";
        if (Canvas().ShownFrame() != frame) out << "canvas shows frame " << Canvas().ShownFrame() << "; ";
        const std::string status = Form->StatusBar().Frame()->text().toStdString();
        if (status != FramePositionText(&Doc(), frame)) out << "status says \"" << status << "\"; ";

        // The canvas's picture against the frame composed afresh (with the open edit, a floating
        // paste, in place of its cel), at the middle of every opaque pixel.
        TRgbaImage expected(Doc().Width(), Doc().Height());
        const TCanvasOverride over = CanvasEditOverride(Context, frame);
        CompositeFrameArea(Doc(), frame, Doc().Bounds(), expected, over.Layer, over.Cel, true);
        const QImage shown = OnScreen(Canvas());
        int32_t wrong = 0, compared = 0, opaque = 0;
        for (int32_t y = 0; y < Doc().Height(); ++y)
            for (int32_t x = 0; x < Doc().Width(); ++x) {
                const uint32_t want = expected.GetPixel(x, y);
                if ((want >> 24) != 0xFF) continue;
                ++opaque;
                const TPointF at = Canvas().DocToLocal(x + 0.5, y + 0.5);
                const QPoint p(static_cast<int>(at.X), static_cast<int>(at.Y));
                if (!shown.rect().contains(p)) continue;
                ++compared;
                if ((shown.pixel(p) & 0xFFFFFFu) != (want & 0xFFFFFFu)) ++wrong;
            }
        if (opaque > 0 && compared == 0) out << "no pixel of the canvas was on screen; ";
        if (wrong > 0) out << "canvas picture differs from frame " << frame << " at " << wrong << " pixels; ";

        // The strip marks the context's frame, and only it, as current.
        const QImage strip = OnScreen(Strip());
        const QRgb accent = QColor::fromRgba(Form->Theme()->GetTokens().Colors.Accent).rgb() & 0xFFFFFFu;
        for (int32_t f = 0; f < Doc().FrameCount(); ++f) {
            const QRectF thumb = Strip().ThumbRect(f);
            const QPoint p(static_cast<int>(thumb.left()) + 1, static_cast<int>(thumb.center().y()));
            if (!strip.rect().contains(p)) continue;
            const bool marked = (strip.pixel(p) & 0xFFFFFFu) == accent;
            if (marked != (f == frame)) out << "strip marks frame " << f << (marked ? "" : " not") << " as current; ";
        }
        return out.str();
    }

    // A pencil dab through the mouse lands on the context's frame and on no other; it is undone.
    std::string DabDisagreement()
    {
        Form->SelectTool(Form->Registry()->Find("pencil"));
        Settle();
        const int32_t frame = Context->FrameIndex();
        const int32_t layer = Context->LayerIndex();
        TPoint at{20, 20};
        const TSelection& selection = Doc().Selection();
        if (!selection.IsEmpty()) {
            const TRect bounds = selection.Bounds();
            at = {bounds.Left, bounds.Top};
            for (int32_t y = bounds.Top; y < bounds.Bottom; ++y)
                for (int32_t x = bounds.Left; x < bounds.Right; ++x)
                    if (selection.Contains(x, y)) {
                        at = {x, y};
                        y = bounds.Bottom;
                        break;
                    }
        }
        const uint8_t before = Doc().Cel(layer, frame).GetPixel(at.X, at.Y);
        Context->SetPrimaryIndex(before == 8 ? 6 : 8);
        std::vector<uint8_t> others;
        for (int32_t f = 0; f < Doc().FrameCount(); ++f) others.push_back(Doc().Cel(layer, f).GetPixel(at.X, at.Y));
        const TPointF local = Canvas().DocToLocal(at.X + 0.5, at.Y + 0.5);
        Click(&Canvas(), QPoint(static_cast<int>(local.X), static_cast<int>(local.Y)));
        Settle();
        std::ostringstream out;
        for (int32_t f = 0; f < Doc().FrameCount(); ++f) {
            const bool changed = Doc().Cel(layer, f).GetPixel(at.X, at.Y) != others[static_cast<size_t>(f)];
            if (changed != (f == frame)) out << "the dab " << (changed ? "changed" : "missed") << " frame " << f << "; ";
        }
        if (!out.str().empty()) return out.str();
        const std::string shown = Disagreement();
        Key(Qt::Key_Z, Qt::ControlModifier);
        if (Doc().Cel(layer, frame).GetPixel(at.X, at.Y) != before) out << "the dab was not undone; ";
        return shown + out.str();
    }

    // A click through the window system, never taken with the one before for a double click
    // (the clicks' times lie far apart).
    void Click(QWidget* AOver, QPoint AAt)
    {
        static ulong time = 100000000;
        time += 100000;
        QWindow* window = AOver->window()->windowHandle();
        const QPointF local = test::WindowPoint(AOver, AAt), global(AOver->mapToGlobal(AAt));
        QWindowSystemInterface::handleMouseEvent(window, time, local, global, Qt::LeftButton, Qt::LeftButton,
                                                 QEvent::MouseButtonPress);
        QCoreApplication::processEvents();
        QWindowSystemInterface::handleMouseEvent(window, time + 10, local, global, Qt::NoButton, Qt::LeftButton,
                                                 QEvent::MouseButtonRelease);
        QCoreApplication::processEvents();
    }
    void ClickThumb(int32_t AFrame) { Click(&Strip(), Strip().ThumbRect(AFrame).center().toPoint()); }
    void Save() { test::PartOf<TFilesPart>(*Form).SaveTo((Folder / "anim.quillmere").string()); }
    void Undos(int32_t ACount)
    {
        for (int32_t i = 0; i < ACount; ++i) Key(Qt::Key_Z, Qt::ControlModifier);
    }
    void Redos(int32_t ACount, bool AShiftZ = false)
    {
        for (int32_t i = 0; i < ACount; ++i)
            if (AShiftZ) Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            else Key(Qt::Key_Y, Qt::ControlModifier);
    }
    // A selection pasted, flipped and nudged on the last frame, saved, 80 undos and 80 redos,
    // then one more undo and redo.
    void TheCaseSeen()
    {
        ClickThumb(Doc().FrameCount() - 1);
        Canvas().setFocus();
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_C, Qt::ControlModifier);
        Key(Qt::Key_V, Qt::ControlModifier);
        Key(Qt::Key_H, Qt::ShiftModifier);
        Key(Qt::Key_Right);
        Save();
        Undos(80);
        Redos(80);
        Undos(1);
        Redos(1, true);
    }

    std::filesystem::path Folder;
};

TEST_F(FrameShown, CanvasStripStatusAndToolsAgreeThroughRandomSequences)
{
    Open();
    TheCaseSeen();
    ASSERT_EQ(Disagreement(), "") << "after the case seen";
    ASSERT_EQ(DabDisagreement(), "") << "after the case seen";

    std::mt19937 random(8101);
    const auto pick = [&](int32_t AFrom, int32_t ATo) { return std::uniform_int_distribution<int32_t>(AFrom, ATo)(random); };
    for (int32_t sequence = 0; sequence < 3; ++sequence) {
        for (int32_t step = 0; step < 40; ++step) {
            const int32_t kind = pick(0, 14);
            std::string what;
            switch (kind) {
            case 0:
                what = "paste";
                Key(Qt::Key_A, Qt::ControlModifier);
                Key(Qt::Key_C, Qt::ControlModifier);
                Key(Qt::Key_V, Qt::ControlModifier);
                break;
            case 1: what = "flip"; Key(pick(0, 1) ? Qt::Key_H : Qt::Key_V, Qt::ShiftModifier); break;
            case 2: what = "nudge"; Key(pick(0, 1) ? Qt::Key_Right : Qt::Key_Down); break;
            case 3: what = "enter"; Key(Qt::Key_Return); break;
            case 4: what = "new frame"; Key(Qt::Key_N, Qt::AltModifier); break;
            case 5:
                what = "delete frame";
                if (QAction* action = Form->FindAction("Animazione/Elimina i frame selezionati"); action->isEnabled()) action->trigger();
                break;
            case 6: what = "strip click"; ClickThumb(pick(0, Doc().FrameCount() - 1)); break;
            case 7: what = "undos"; Undos(pick(10, 80)); break;
            case 8: what = "redos"; Redos(pick(10, 80), pick(0, 1)); break;
            case 9: what = "save"; Save(); break;
            case 10: what = "frame key"; Key(pick(0, 1) ? Qt::Key_Left : Qt::Key_Right, Qt::AltModifier); break;
            case 11: what = "undo and redo"; Undos(1); Redos(1, true); break;
            case 12: what = "dab"; ASSERT_EQ(DabDisagreement(), "") << sequence << "/" << step; break;
            case 13:
                what = "pointer moves";
                test::RealMove(&Canvas(), QPoint(pick(0, Canvas().width() - 1), pick(0, Canvas().height() - 1)));
                test::RealMove(pick(0, 1) ? static_cast<QWidget*>(&Strip()) : &Canvas(), QPoint(5, 5));
                break;
            default: what = "the case seen"; TheCaseSeen(); break;
            }
            ASSERT_EQ(Disagreement(), "") << "sequence " << sequence << ", step " << step << ": " << what;
        }
        // The next sequence starts from the history this one left, on another frame.
        ClickThumb(sequence % Doc().FrameCount());
        Canvas().setFocus();
    }
}

} // namespace
} // namespace qm
