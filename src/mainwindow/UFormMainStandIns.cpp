// Stand-ins for parts of the window that other code provides: the document tab strip's place in
// the layout, and the film strip and timeline until the animation panel is built. This file goes
// when those land.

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
    // The document tabs above the tileset/map switch, as the layout places them.
    FDocTabs = new TDocumentTabs(FCentre);
    FDocTabs->setObjectName("DocTabs");
    FDocTabs->SetTheme(FTheme);
    FDocTabs->OnSelectTab = [this](TDocumentTabs&, int32_t AIndex) { TabSelect(AIndex); };
    FDocTabs->OnCloseTab = [this](TDocumentTabs&, int32_t AIndex) { TabClose(AIndex); };
    Dock(FDocTabs, TDockAlign::Top);
    StackInOrder({FDocTabs, FTabBar});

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
