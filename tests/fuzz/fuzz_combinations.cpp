// The effect combinations file (effect-combinations.json) on arbitrary bytes: it either reads
// or is refused with an ESpriteError. What it reads writes out and reads back to the same
// combinations, and every combination applies to a small document (its settings texts come
// from the file too) or is refused with an ESpriteError.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "effects/UEffectCombinations.h"
#include "effects/UEffectOps.h"
#include "effects/UEffectsBuiltin.h"
#include "model/USpriteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    static const bool registered = [] {
        qm::RegisterBuiltinEffects();
        return true;
    }();
    (void)registered;
    const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
    std::vector<qm::TEffectCombination> combinations;
    try {
        combinations = qm::CombinationsFromJson(text);
    } catch (const qm::ESpriteError&) {
        return 0;
    }
    const std::string first = qm::CombinationsToJson(combinations);
    if (qm::CombinationsFromJson(first) != combinations) __builtin_trap();
    // A few of them, each on a fresh 12 x 10 animation with a drawn frame.
    for (size_t i = 0; i < combinations.size() && i < 3; ++i) {
        if (combinations[i].Items.size() > 4) continue;
        qm::TSpriteDocument document(qm::TDocumentKind::Animation, 12, 10);
        document.Palette().Add(0xFF202020u, "");
        document.Palette().Add(0xFFE0C040u, "");
        for (int32_t y = 2; y < 8; ++y)
            for (int32_t x = 3; x < 9; ++x) document.Cel(0, 0).SetPixel(x, y, static_cast<uint8_t>(1 + (x + y) % 2));
        try {
            qm::ApplyCombinationToDocument(document, combinations[i], 0, 0);
        } catch (const qm::ESpriteError&) {
        }
    }
    return 0;
}
