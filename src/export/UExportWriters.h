#pragma once
// The writers behind the export kinds. Each kind that has a writer registers one entry: the
// function that writes a target's files for one variant run, and the function that predicts
// those files. The table is filled once, on first use, by RegisterExportWriters (in
// UExportWriters.cpp): a new kind is wired by adding its module and one line there.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/UExportTargets.h"

namespace qm {

class TSpriteDocument;

struct TExportWriter {
    // Writes the files of ATarget derived from AOutput, the staged output path of one variant
    // run (the palette already shows the run's variant). Writes nothing outside AOutput's
    // folder.
    std::function<void(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)> Write;
    // The paths Write produces for AOutput, in writing order.
    std::function<std::vector<std::string>(const TSpriteDocument& ADocument, const TExportTarget& ATarget,
                                           const std::string& AOutput)>
        Files;
    // Set by kinds whose format may not keep every pixel as it is, and used in place of Write:
    // returns what the written picture lost (a GIF beyond 255 colours or with half-transparent
    // pixels).
    std::function<TPictureLoss(TSpriteDocument& ADocument, const TExportTarget& ATarget, const std::string& AOutput)>
        WriteCounted = {};
};

class TExportWriters {
public:
    void Set(TExportKind AKind, TExportWriter AWriter) { FWriters.at(static_cast<size_t>(AKind)) = std::move(AWriter); }
    // Null when the kind has no writer yet.
    const TExportWriter* Find(TExportKind AKind) const;

private:
    std::array<TExportWriter, 17> FWriters;
};

// The process-wide table, filled on first use.
const TExportWriters& ExportWriters();
// One Set per kind with a writer.
void RegisterExportWriters(TExportWriters& AWriters);

} // namespace qm
