/*
 * Keeps the author's contact details in one static object and builds the donation page address
 * from the web site and the language.
 */
#include "shell/UAuthorInfo.h"

#include "model/ULocalization.h"

#ifndef QM_AUTHOR_WEB_SITE
#define QM_AUTHOR_WEB_SITE ""
#endif
#ifndef QM_SUPPORT_EMAIL
#define QM_SUPPORT_EMAIL ""
#endif

namespace qm {

TAuthorContact& AuthorContact()
{
    static TAuthorContact contact{"Quillmere Studio", QM_AUTHOR_WEB_SITE, QM_SUPPORT_EMAIL};
    return contact;
}

std::string DonatePageUrlFor(const std::string& AWebSite, const std::string& ALanguage)
{
    if (AWebSite.empty()) return {};
    std::string base = AWebSite;
    if (base.back() != '/') base += '/';
    // Unsupported languages fall back to "en".
    return base + (IsSupportedLanguage(ALanguage) ? ALanguage : std::string("en")) + "/donate/";
}

std::string DonatePageUrl()
{
    return DonatePageUrlFor(AuthorContact().WebSite, CurrentLanguage());
}

} // namespace qm
