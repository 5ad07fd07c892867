// libFuzzer entry point of the Aseprite reader and document builder: any input either becomes
// a document or is refused with EAsepriteFormat; anything else escaping is a finding.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "files/UAsepriteReader.h"
#include "model/USpriteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    std::vector<qm::TAsepriteNote> notes;
    try {
        const auto document = qm::ReadAsepriteBytes(std::span<const uint8_t>(AData, ASize), "fuzz", notes);
        for (const qm::TAsepriteNote& note : notes) (void)qm::FormatAsepriteNote(note);
    } catch (const qm::EAsepriteFormat&) {
    }
    return 0;
}
