// What the window offers its export parts: the export entry, which the export targets' part
// serves; the re-export of a project file, open or not; the occluder overlay after an export.

#include "mainwindow/UFormMain.h"

#include "mainwindow/parts/UExportTargetsPart.h"

namespace qm {

IExportEntry& TFormMain::Exports() { return *FExportTargets; }

void TFormMain::ReexportProjectFile(const std::string& AFileName)
{
    if (TDocumentSession* session = FindSessionByFile(FSessions, AFileName)) {
        SwitchToSession(session);
        FExportTargets->ActReexportAll();
        return;
    }
    FExportTargets->ReexportClosedFile(AFileName);
}

} // namespace qm
