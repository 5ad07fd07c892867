#pragma once
// Who made the editor and where its users find help: the web site and the support address are
// build-time settings, empty unless the build gives them.

#include <string>

namespace qm {

struct TAuthorContact {
    std::string Name;
    std::string WebSite;       // base address ending in a slash, or empty
    std::string SupportEmail;  // or empty
};

// The build's settings at first; the program may replace them (tests do).
TAuthorContact& AuthorContact();

// The site's donation page in the interface language ("en" for a language that is not
// supported): base + code + "/donate/". Empty without a web site.
std::string DonatePageUrl();
std::string DonatePageUrlFor(const std::string& AWebSite, const std::string& ALanguage);

} // namespace qm
