/*
 * Wraps one PCRE2 pattern compiled with UTF checking for 8-bit text. The constructor compiles it
 * once and keeps the code as an opaque pointer. Each Match call creates its own match data from
 * that code, copies the offset pairs into strings and frees the data before returning.
 */
#include "scripting/UScriptRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <stdexcept>

namespace qm {

TRegex::TRegex(const char* APattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(APattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF, &error, &offset,
                          nullptr);
    // A pattern that fails to compile throws with its text, so every constructed TRegex holds
    // compiled code.
    if (!FCode) throw std::logic_error(std::string("bad pattern: ") + APattern);
}

TRegex::~TRegex() { pcre2_code_free(static_cast<pcre2_code*>(FCode)); }

bool TRegex::Match(std::string_view ASubject, std::vector<std::string>* AGroups) const
{
    auto* code = static_cast<pcre2_code*>(FCode);
    pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
    if (!data) throw std::bad_alloc();
    // Invalid UTF-8 in the subject simply does not match.
    const int found = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(ASubject.data()), ASubject.size(), 0, 0, data,
                                  nullptr);
    if (found > 0 && AGroups) {
        AGroups->clear();
        const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
        uint32_t count = pcre2_get_ovector_count(data);
        for (uint32_t i = 0; i < count; ++i) {
            const PCRE2_SIZE start = vector[2 * i];
            const PCRE2_SIZE end = vector[2 * i + 1];
            // An unset pair marks a group that took no part; it still gets an empty slot so that
            // group numbers keep their positions in AGroups.
            if (start == PCRE2_UNSET || end < start) AGroups->emplace_back();
            else AGroups->emplace_back(ASubject.substr(start, end - start));
        }
    }
    pcre2_match_data_free(data);
    return found > 0;
}

} // namespace qm
