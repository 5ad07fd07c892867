// Stand-ins for parts of the window that other code provides: the film strip and timeline until the animation panel is built, and the question
// asked before a modified document is dropped until the file commands can save. This file goes
// when those land.

#include "mainwindow/UFormMain.h"

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "tools/UToolContext.h"
#include "views/UDocumentTabs.h"
#include "views/UFilmStrip.h"
#include "views/UTimelineView.h"

#include "views/UDockLayout.h"
#include <QMessageBox>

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

bool TFormMain::ConfirmDiscard()
{
    if (!FHistory || !FHistory->Modified()) return true;
    // Saving is not offered here: only dropping the changes or keeping the document.
    QMessageBox box(QMessageBox::Question, windowTitle(),
                    QString::fromStdString(Translate("Salvare le modifiche al documento?")),
                    QMessageBox::No | QMessageBox::Cancel, this);
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::No;
}

} // namespace qm
