// Recovery snapshots left by a dead editor, and their sidecars, on arbitrary bytes: the first
// two bytes give the sidecar's length, the sidecar follows, the rest is the snapshot. Listing
// the orphans never fails on them, the offer's texts are made for every entry, and loading the
// snapshot gives a document or an ESpriteError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "files/UFileCommands.h"
#include "files/URecoveryStore.h"
#include "model/USpriteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    static qm::TRecoveryStore store(qm::fuzz::ScratchFolder("recovery"));
    if (ASize < 2) return 0;
    const size_t sidecar = std::min<size_t>(ASize - 2, static_cast<size_t>(AData[0]) | (static_cast<size_t>(AData[1]) << 8));
    // A session nobody holds: no lock file, so its snapshots are orphans.
    const std::string stem = store.Folder() + "/0b5e55ed-dead-4ead-8ead-00000000dead_3";
    qm::fuzz::WriteBytes(stem + ".json", AData + 2, sidecar);
    qm::fuzz::WriteBytes(stem + ".quillmere", AData + 2 + sidecar, ASize - 2 - sidecar);
    for (const qm::TRecoveryEntry& entry : store.FindOrphans()) {
        (void)qm::RecoveryEntryTitle(entry);
        (void)qm::RecoveryEntryDetail(entry);
        (void)qm::RecoveryEntryName(entry);
        try {
            const std::unique_ptr<qm::TSpriteDocument> document = store.Load(entry);
            if (document->FrameCount() < 1) __builtin_trap();
        } catch (const qm::ESpriteError&) {
        }
    }
    return 0;
}
