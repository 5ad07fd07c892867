#pragma once
// A compiled PCRE2 pattern (UTF mode) that matches whole texts and hands out its groups.
// Matching is thread-safe: every call has its own match data.

#include <string>
#include <string_view>
#include <vector>

namespace qm {

class TRegex {
public:
    explicit TRegex(const char* APattern);
    ~TRegex();
    TRegex(const TRegex&) = delete;
    TRegex& operator=(const TRegex&) = delete;

    // True when the pattern matches ASubject; AGroups (when given) receives group 0 and every
    // capture group (empty for a group that took no part).
    bool Match(std::string_view ASubject, std::vector<std::string>* AGroups = nullptr) const;

private:
    void* FCode;
};

} // namespace qm
