// Stand-in for a part of the window that other code provides: the central layout (the canvas
// with its tabs, film strip, timeline and palette) until the full layout is built.
// This file goes when that lands.

#include "mainwindow/UFormMain.h"

#include "tools/UToolContext.h"
#include "views/UDocumentTabs.h"
#include "views/UFilmStrip.h"
#include "views/UPaletteView.h"
#include "views/UPixelCanvasView.h"
#include "views/UTimelineView.h"

#include <QBoxLayout>

namespace qm {

void TFormMain::BuildSessionViews()
{
    auto* root = new QWidget(this);
    auto* columns = new QHBoxLayout(root);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    auto* centre = new QVBoxLayout();
    centre->setSpacing(0);
    columns->addLayout(centre, 1);

    FDocTabs = new TDocumentTabs(root);
    FDocTabs->setObjectName("DocTabs");
    FDocTabs->SetTheme(FTheme);
    FDocTabs->OnSelectTab = [this](TDocumentTabs&, int32_t AIndex) { TabSelect(AIndex); };
    FDocTabs->OnCloseTab = [this](TDocumentTabs&, int32_t AIndex) { TabClose(AIndex); };
    centre->addWidget(FDocTabs);

    FCanvasView = new TPixelCanvasView(root);
    FCanvasView->setObjectName("CanvasView");
    FCanvasView->SetTheme(FTheme);
    FCanvasView->SetContext(FContext);
    centre->addWidget(FCanvasView, 1);

    FFilmStrip = new TFilmStrip(root);
    FFilmStrip->SetTheme(FTheme);
    FFilmStrip->SetContext(FContext);
    FFilmStrip->setFixedHeight(FFilmStrip->PreferredHeight());
    centre->addWidget(FFilmStrip);

    FTimeline = new TTimelineView(root);
    FTimeline->SetTheme(FTheme);
    FTimeline->SetContext(FContext);
    FTimeline->setFixedHeight(120);
    centre->addWidget(FTimeline);

    FPaletteView = new TPaletteView(root);
    FPaletteView->SetTheme(FTheme);
    FPaletteView->SetContext(FContext);
    FPaletteView->setFixedWidth(264);
    columns->addWidget(FPaletteView, 0, Qt::AlignTop);

    setCentralWidget(root);
}

} // namespace qm
