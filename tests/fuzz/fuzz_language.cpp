// The language-table loader on arbitrary bytes, followed by lookups and formatting through
// whatever translations it accepted: placeholders that do not fit must fall back, never crash.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/ULocalization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
    qm::ApplyTranslations("en", text);
    const nlohmann::ordered_json table = nlohmann::ordered_json::parse(text, nullptr, false);
    if (table.is_object()) {
        int checked = 0;
        for (const auto& [key, value] : table.items()) {
            if (++checked > 64) break;
            (void)qm::SourceTextOf(qm::Translate(key));
            (void)qm::FormatPrintf(qm::Translate(key), key, fmt::make_printf_args(7, std::string("x"), 2.5));
            (void)qm::TranslateFmt(key, std::string("testo"));
        }
    }
    (void)qm::TranslateFmt("Dimensione non valida: %d x %d", 3, 4);
    (void)qm::TranslateWithContext("Menu", "File");
    qm::ApplyTranslations("it", "");
    return 0;
}
