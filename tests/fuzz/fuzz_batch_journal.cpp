// The batch journal (batch.json of the newest run folder) on arbitrary bytes, undone: "@A" and
// "@B" in the input stand for two scratch files, "#A" and "#B" for their current stamps, so
// that inputs reach the restore. Every journal gives one result per element (or one for the
// journal), never raises, and never writes outside the scratch folder: the open-file check
// holds back every path elsewhere.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "files/UBatchRunner.h"

namespace {

namespace fs = std::filesystem;

void ReplaceAll(std::string& AText, const std::string& AFrom, const std::string& ATo)
{
    for (size_t at = AText.find(AFrom); at != std::string::npos; at = AText.find(AFrom, at + ATo.size()))
        AText.replace(at, AFrom.size(), ATo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const fs::path scratch = qm::fuzz::ScratchFolder("batch");
    const fs::path root = scratch / "Batch";
    const fs::path files = scratch / "files";
    std::error_code error;
    fs::remove_all(root, error);
    fs::remove_all(files, error);
    const fs::path run = root / "20260101-120000";
    fs::create_directories(run / "files", error);
    fs::create_directories(files, error);
    const std::string a = (files / "a.quillmere").string();
    const std::string b = (files / "b.quillmere").string();
    qm::fuzz::WriteBytes(a, reinterpret_cast<const uint8_t*>("after a"), 7);
    qm::fuzz::WriteBytes(b, reinterpret_cast<const uint8_t*>("after b"), 7);
    qm::fuzz::WriteBytes((run / "files" / "a.quillmere").string(), reinterpret_cast<const uint8_t*>("before"), 6);
    qm::fuzz::WriteBytes((run / "files" / "b.quillmere").string(), reinterpret_cast<const uint8_t*>("before"), 6);

    std::string journal(reinterpret_cast<const char*>(AData), ASize);
    ReplaceAll(journal, "#A", qm::BatchFileStamp(a));
    ReplaceAll(journal, "#B", qm::BatchFileStamp(b));
    ReplaceAll(journal, "@A", a);
    ReplaceAll(journal, "@B", b);
    qm::fuzz::WriteBytes((run / qm::kBatchJournalName).string(), reinterpret_cast<const uint8_t*>(journal.data()),
                         journal.size());

    const std::string inside = files.string() + "/";
    const auto results = qm::UndoLastBatch(root.string(), [&](const std::string& APath) {
        const std::string normal = fs::path(APath).lexically_normal().string();
        return !(normal.starts_with(inside) && normal.find("/..") == std::string::npos);
    });
    for (const qm::TBatchResult& result : results) (void)qm::BatchStatusText(result);
    (void)qm::HasBatchBackups(root.string());
    qm::PruneBatchFolders(root.string(), 0);
    return 0;
}
