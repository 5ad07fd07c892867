/*
 * Proposes an export path whose predicted files no other target of the document writes: it tries
 * the given path first, then numbered siblings beside it. For each candidate it predicts the
 * target's files and compares them with every other target's predicted files.
 */
#include "export/UExportProposal.h"

#include <filesystem>
#include <unordered_set>

#include "export/UExportFiles.h"
#include "export/UExportRunner.h"
#include "model/UResolvedPath.h"
#include "model/USpriteDocument.h"

namespace qm {

std::string DistinctExportPath(const TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& APath)
{
    if (APath.empty()) return {};
    const TExportTargets& targets = ADocument.ExportTargets();
    const std::filesystem::path proposed(APath);
    const std::string stem = proposed.stem().string();
    const std::string extension = proposed.extension().string();
    // A bounded search: past it the first proposal stands, and the export's own checks ask.
    for (int32_t number = 1; number <= 1000; ++number) {
        TExportTarget candidate = ATarget;
        // The first try keeps APath exactly as given. Later tries add a number to the stem, so
        // "out/hero.png" becomes "out/hero-3.png" on the third try.
        candidate.Path = number == 1 ? APath : (proposed.parent_path() / (stem + "-" + std::to_string(number) + extension)).string();
        std::unordered_set<std::string> files;
        // Paths are compared after ResolvedPath, so two spellings of one location count as one
        // file.
        for (const std::string& file : ExportTargetFiles(ADocument, candidate)) files.insert(ResolvedPath(file));
        bool taken = false;
        for (int32_t i = 0; i < targets.Count() && !taken; ++i) {
            const TExportTarget other = targets.GetItem(i);
            // A target of the same kind whose path SameFolder matches is skipped, because this
            // export would update it rather than clash with it.
            if (other.Kind == candidate.Kind && SameFolder(other.Path, candidate.Path)) continue;
            for (const std::string& file : ExportTargetFiles(ADocument, other))
                if (files.contains(ResolvedPath(file))) taken = true;
        }
        if (!taken) return candidate.Path;
    }
    // When all 1000 candidates are taken, the first proposal is returned unchanged.
    return APath;
}

} // namespace qm
