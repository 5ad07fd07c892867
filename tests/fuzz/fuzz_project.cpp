// The project reader on arbitrary bytes: it either loads a document or refuses with an
// ESpriteError. A document it loads must write out, read back and write out again to the very
// same bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/UProjectFile.h"
#include "model/USpriteDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    const std::string_view text(reinterpret_cast<const char*>(AData), ASize);
    std::unique_ptr<qm::TSpriteDocument> document;
    try {
        qm::TProjectLoadReport report;
        document = qm::LoadProjectText(text, "/progetto", &report);
    } catch (const qm::ESpriteError&) {
        return 0;
    }
    const std::string first = qm::TProjectSerializer::SaveToText(*document, "/progetto");
    const auto again = qm::LoadProjectText(first, "/progetto");
    if (qm::TProjectSerializer::SaveToText(*again, "/progetto") != first) __builtin_trap();
    return 0;
}
