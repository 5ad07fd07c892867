#pragma once
// Batch and import commands: batches over project files (open ones through their own history),
// the undo of the last batch, the PNG sequence import and the Aseprite export. A running batch is
// stopped (after asking) before the window closes.

#include "mainwindow/UWindowPart.h"

#include <optional>
#include <string>
#include <vector>

namespace qm {

class TFormBatch;
class TPalette;
struct TBatchOptions;
struct TBatchResult;

class TBatchPart final : public TWindowPart {
public:
    explicit TBatchPart(IWindowHost& AHost) : TWindowPart(AHost) {}

    void AddMenuCommands(TMenuCommands& ACommands) override;
    // The batch window asks, stops its run and closes; the window stays when the user lets it go on.
    bool CloseRequested() override;

    std::string BatchFolder() const;
    void OpenBatch(const std::vector<std::string>& APaths);
    // The batch operation on a document open in a tab, through its history (not saved); nothing
    // for a file closed in the meantime, which the run then processes as a closed file.
    std::optional<TBatchResult> ApplyBatchToSession(const std::string& APath, const TBatchOptions& AOptions,
                                                    const TPalette* ANew);
    void ActUndoBatch();
    void ActImportPngSequence();
    void ActExportAseprite();
    // The batch window open now, or null.
    TFormBatch* BatchForm() const { return FBatchForm; }

private:
    TFormBatch* FBatchForm = nullptr;
};

} // namespace qm
