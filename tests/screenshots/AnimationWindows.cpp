// The animation panel under the canvas with an animation of several layers, frames of their own
// durations and two tags; the same window while frames are being recorded; and a directional
// animation with its direction section.

#include "tests/screenshots/NarrowWindow.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"

#include <QAction>
#include "mainwindow/parts/UAnimationPart.h"
#include "tests/support/WindowParts.h"
#include "model/UAnimTags.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "tools/UToolContext.h"

#include <QApplication>

namespace qm {

namespace {

// Pumps the event queue five times rather than once, so that work queued while earlier events are
// being handled also runs before the window is grabbed or closed.
void Settle()
{
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// A walking blob over a ground line, on three layers and eight frames.
std::unique_ptr<TSpriteDocument> WalkAnimation()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 48, 48);
    BuildDefaultPalette(doc->Palette());
    doc->GetLayer(0).SetName("sfondo");
    doc->AddLayer("corpo", -1);
    doc->AddLayer("ombra", -1);
    // The document starts with one frame, so this adds frames 1 to 7 for eight in all; frames 3
    // and 6 (f % 3 == 0) last 160 and the rest 90.
    for (int32_t f = 1; f < 8; ++f) doc->AddFrame(-1, f % 3 == 0 ? 160 : 90);
    for (int32_t f = 0; f < 8; ++f) {
        // The ground is row 40 of layer 0, index 3, drawn full width on every frame.
        for (int32_t x = 0; x < 48; ++x) doc->Cel(0, f).SetPixel(x, 40, 3);
        // The centre moves 4 pixels right per frame, from x 10 on frame 0 to x 38 on frame 7; odd
        // frames sit 3 pixels higher (y 25 instead of 28) for the bounce.
        const int32_t cx = 10 + f * 4, cy = 28 - (f % 2) * 3;
        // A filled disc of radius 6 (x² + y² ≤ 36) on layer 1, index 5 on even frames and 6 on odd
        // ones; at frame 7 it reaches x 44, still inside the 48-pixel canvas.
        for (int32_t y = -6; y <= 6; ++y)
            for (int32_t x = -6; x <= 6; ++x)
                if (x * x + y * y <= 36) doc->Cel(1, f).SetPixel(cx + x, cy + y, static_cast<uint8_t>(5 + f % 2));
        // The shadow is 11 pixels wide on layer 2, on row 39 just above the ground, and follows
        // the body's x but not its bounce.
        for (int32_t x = -5; x <= 5; ++x) doc->Cel(2, f).SetPixel(cx + x, 39, 1);
    }
    // The two tags split the eight frames into two runs with different directions.
    doc->AddTag("cammina", 0, 3, TAnimDirection::Forward);
    doc->AddTag("salta", 4, 7, TAnimDirection::PingPong);
    return doc;
}

// Settles first so the window is fully laid out, then keeps the grab as a pixmap in its own
// widget, so the picture survives the tab being closed afterwards.
std::unique_ptr<QWidget> Grab(TFormMain& AMain)
{
    Settle();
    QPixmap picture = AMain.grab();
    return std::make_unique<TPictureWidget>(picture);
}

std::unique_ptr<QWidget> AnimationPanel(TFormMain& AMain)
{
    AMain.OpenDocument(WalkAnimation(), "");
    Settle();
    // Selects frame 2, then frame 4 with the flag set, so the film strip is captured with a
    // selection on it.
    test::PartOf<TAnimationPart>(AMain).FilmStripSelect(2, false);
    test::PartOf<TAnimationPart>(AMain).FilmStripSelect(4, true);
    auto picture = Grab(AMain);
    // The tab is closed and the queue settled so the next screenshot starts from the main window
    // without this document.
    AMain.ActCloseTab();
    Settle();
    return picture;
}

// Nine layers, more than the timeline's rows show: the rows follow the current layer.
std::unique_ptr<QWidget> ManyLayers(TFormMain& AMain)
{
    auto doc = WalkAnimation();
    // Six more layers on top of the three from WalkAnimation make the nine that overflow the
    // timeline's rows.
    for (const char* name : {"luci", "nebbia", "erba", "nuvole", "pioggia", "titoli"}) doc->AddLayer(name, -1);
    AMain.OpenDocument(std::move(doc), "");
    Settle();
    // Layer 1 is made current so the rows have to follow it instead of showing the newest layers.
    AMain.Context()->SetLayerIndex(1);
    auto picture = Grab(AMain);
    AMain.ActCloseTab();
    Settle();
    return picture;
}

std::unique_ptr<QWidget> Recording(TFormMain& AMain)
{
    AMain.OpenDocument(WalkAnimation(), "");
    Settle();
    // Moves to frame 3 before recording starts, so the shot shows recording at that frame.
    AMain.Frames().GoToFrame(3);
    test::PartOf<TAnimationPart>(AMain).SetRecording(true);
    auto picture = Grab(AMain);
    // Recording is switched off before the tab closes so the state does not carry into later
    // shots.
    test::PartOf<TAnimationPart>(AMain).SetRecording(false);
    AMain.ActCloseTab();
    Settle();
    return picture;
}

std::unique_ptr<QWidget> Directions(TFormMain& AMain)
{
    auto doc = WalkAnimation();
    TDirectionSettings settings;
    // Eight directions gives the direction section its full set of facings.
    settings.Count = TDirectionCount::Eight;
    doc->SetDirections(settings);
    doc->GetTag(0).SetFacing(TFacing::E);
    // The second tag is renamed to the first tag's name, so both tags are "cammina", one facing
    // east and one facing south.
    doc->GetTag(1).SetName("cammina");
    doc->GetTag(1).SetFacing(TFacing::S);
    AMain.OpenDocument(std::move(doc), "");
    Settle();
    auto picture = Grab(AMain);
    AMain.ActCloseTab();
    Settle();
    return picture;
}

// Five layers on a 1024-pixel screen: the panel's row wraps where it must, each control whole;
// with the project panel open too.
std::unique_ptr<QWidget> NarrowAnimationPanel(TFormMain& AMain, const std::string& ALanguage, bool AProjectPanel)
{
    // Looked up by its menu path; it may be null, and every use below checks for that.
    QAction* project = AMain.FindAction("Finestra/Cartella di progetto");
    // Gets a setup that opens a five-layer document (three plus two) and a teardown that puts the
    // project panel back and closes the tab.
    return NarrowMainWindow(
        AMain, ALanguage,
        [&] {
            auto doc = WalkAnimation();
            doc->AddLayer("luci", -1);
            doc->AddLayer("nebbia", -1);
            AMain.OpenDocument(std::move(doc), "");
            // Triggers only when the action is unchecked, since triggering a checked action would
            // hide the panel instead of showing it.
            if (AProjectPanel && project && !project->isChecked()) project->trigger();
        },
        [&] {
            // Turns the panel off again only if it is on, so the window's panel state is left as
            // it was found.
            if (project && project->isChecked()) project->trigger();
            AMain.ActCloseTab();
        });
}

// The three narrow entries differ only in language and in whether the project panel is open.
const TScreenshotRegistrar registrar({
    {"main-window-1024-animation-panel-it", [](TFormMain& AMain) { return NarrowAnimationPanel(AMain, "it", false); }},
    {"main-window-1024-animation-panel-de", [](TFormMain& AMain) { return NarrowAnimationPanel(AMain, "de", false); }},
    {"main-window-1024-animation-panel-project-fr",
     [](TFormMain& AMain) { return NarrowAnimationPanel(AMain, "fr", true); }},
    {"main-window-animation-panel", AnimationPanel},
    {"main-window-frame-recording", Recording},
    {"main-window-timeline-many-layers", ManyLayers},
    {"main-window-directions", Directions},
});

} // namespace

} // namespace qm
