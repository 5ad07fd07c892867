// Stand-ins for parts of the window that other code provides: the film strip and timeline until
// the animation panel is built. This file goes when that lands.

#include "mainwindow/UFormMain.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"
#include "views/UDocumentTabs.h"
#include "views/UFilmStrip.h"
#include "views/UTimelineView.h"

#include "views/UDockLayout.h"

namespace qm {

void TFormMain::BuildSessionViews()
{
    // The frames and cels under the canvas, until the animation panel is built.
    FTimeline = new TTimelineView(FCentre);
    FTimeline->SetTheme(FTheme);
    FTimeline->SetContext(FContext);
    FTimeline->resize(100, 120);
    Dock(FTimeline, TDockAlign::Bottom);
    FFilmStrip = new TFilmStrip(FCentre);
    FFilmStrip->SetTheme(FTheme);
    FFilmStrip->SetContext(FContext);
    FFilmStrip->resize(100, FFilmStrip->PreferredHeight());
    Dock(FFilmStrip, TDockAlign::Bottom);
    StackInOrder({FFilmStrip, FTimeline});
}

} // namespace qm
