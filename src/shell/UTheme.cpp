/*
 * Keeps a fixed catalog of theme colour sets, with a translatable display name at the same index
 * in GNames. Full theme tokens are built by starting from the default tokens and swapping in a
 * row's colours and syntax colours. Lookups by an unknown id fall back to the first row. TTheme
 * keeps the current tokens and a list of per-owner handlers, each called on every SetTokens.
 */
#include "shell/UTheme.h"
#include "shell/UThemeCatalog.h"

#include "model/ULocalization.h"

#include <algorithm>

namespace qm {

namespace {

// One catalog row: the id as kept in the Theme preference, the interface colours and the syntax
// colours.
struct TCatalogEntry {
    const char* Id;
    TThemeColors Colors;
    TSyntaxColors Syntax;
};

// Row order matters: index 0 is the default and the fallback, and GNames must list the display
// names in the same order.
const TCatalogEntry GCatalog[] = {
    {"grafite", {0xFF1F1F1F, 0xFF272727, 0xFF303030, 0xFF3A3A3A, 0xFF242424, 0xFF1A1A1A, 0xFF3A3A3A, 0xFF333333, 0xFF3D3D3D, 0xFF4A4A4A, 0xFFE8E8E8, 0xFFA6A6A6, 0xFF2F6BD8, 0xFF2F6BD8, 0xFFFFFFFF, 0xFF7AAAFF, 0xFF2B3A55, 0x1AFFFFFF, 0x47FFFFFF}, {0xFF82AAFF, 0xFF5CC8C8, 0xFFE5B567, 0xFFF09A72, 0xFF9CCC84, 0xFF808080, 0xFFB4B4B4, 0x0FFFFFFF, 0x40FF4D4D, 0xFF8C8C8C}},
    {"light", {0xFFE4E4E4, 0xFFF2F2F2, 0xFFFAFAFA, 0xFFDCDCDC, 0xFFD0D0D0, 0xFFFFFFFF, 0xFFC4C4C4, 0xFFCFCFCF, 0xFFD8D8D8, 0xFFF2F2F2, 0xFF1C1C1C, 0xFF5E5E5E, 0xFF2F6BD8, 0xFF2F6BD8, 0xFFFFFFFF, 0xFF1F58C0, 0xFFCADCFA, 0x1A000000, 0x47000000}, {0xFF1F4FBF, 0xFF00787A, 0xFF935F00, 0xFFB04A20, 0xFF3A7A28, 0xFF8A8A8A, 0xFF505050, 0x0F000000, 0x40FF4D4D, 0xFF9A9A9A}},
    {"retro16", {0xFFB9B9C2, 0xFFCBCBD2, 0xFFDADAE0, 0xFFC2C2CA, 0xFFAFAFB8, 0xFFE8E8EC, 0xFF9A9AA6, 0xFFA9A9B2, 0xFFC6C6CE, 0xFFDADAE0, 0xFF24222E, 0xFF55536A, 0xFF5B4BA8, 0xFF5B4BA8, 0xFFFFFFFF, 0xFF4A3A98, 0xFFD6CFEF, 0x1A000000, 0x47000000}, {0xFF2B4FB8, 0xFF2A8044, 0xFF6A48A8, 0xFFC0342A, 0xFF9A7400, 0xFF7E7C8E, 0xFF46445A, 0x12000000, 0x40E0352A, 0xFF8A88A0}},
    {"monokai", {0xFF1E1F1C, 0xFF272822, 0xFF32332C, 0xFF3E3D32, 0xFF23241F, 0xFF1A1B17, 0xFF3B3C34, 0xFF2F302A, 0xFF3A3B34, 0xFF46473F, 0xFFF8F8F2, 0xFFA8A69A, 0xFFC71D5D, 0xFFF92672, 0xFFFFFFFF, 0xFFF92672, 0xFF49483E, 0x1AF8F8F2, 0x47F8F8F2}, {0xFFF92672, 0xFF66D9EF, 0xFFA6E22E, 0xFFAE81FF, 0xFFE6DB74, 0xFF75715E, 0xFFF8F8F2, 0x0FFFFFFF, 0x40F92672, 0xFF75715E}},
    {"dracula", {0xFF1E1F29, 0xFF282A36, 0xFF343746, 0xFF44475A, 0xFF21222C, 0xFF191A21, 0xFF3B3E51, 0xFF2E303E, 0xFF3A3C4E, 0xFF46495E, 0xFFF8F8F2, 0xFFA4ACCB, 0xFFBD93F9, 0xFFFF79C6, 0xFF282A36, 0xFFBD93F9, 0xFF44475A, 0x1AF8F8F2, 0x47F8F8F2}, {0xFFFF79C6, 0xFF8BE9FD, 0xFF50FA7B, 0xFFBD93F9, 0xFFF1FA8C, 0xFF6272A4, 0xFFFFB86C, 0x1244475A, 0x40FF5555, 0xFF6272A4}},
    {"gruvbox", {0xFF1D2021, 0xFF282828, 0xFF32302F, 0xFF3C3836, 0xFF242424, 0xFF1A1C1D, 0xFF3C3836, 0xFF32302F, 0xFF3C3836, 0xFF504945, 0xFFEBDBB2, 0xFFA89984, 0xFFD79921, 0xFFFABD2F, 0xFF1D2021, 0xFFFABD2F, 0xFF504945, 0x1AEBDBB2, 0x47EBDBB2}, {0xFFFB4934, 0xFF8EC07C, 0xFFFABD2F, 0xFFD3869B, 0xFFB8BB26, 0xFF928374, 0xFFFE8019, 0x123C3836, 0x40FB4934, 0xFF928374}},
    {"onedark", {0xFF21252B, 0xFF282C34, 0xFF2F343E, 0xFF3A3F4B, 0xFF23272E, 0xFF1D2026, 0xFF3B4048, 0xFF2C313A, 0xFF353B45, 0xFF414753, 0xFFD7DAE0, 0xFF9DA5B4, 0xFF3F69B8, 0xFF61AFEF, 0xFFFFFFFF, 0xFF61AFEF, 0xFF3E4451, 0x1AD7DAE0, 0x47D7DAE0}, {0xFFC678DD, 0xFF56B6C2, 0xFF61AFEF, 0xFFD19A66, 0xFF98C379, 0xFF5C6370, 0xFFABB2BF, 0x0FFFFFFF, 0x40E06C75, 0xFF5C6370}},
};

// TrNoop only marks the names for translation, so ThemeDisplayName returns the source text.
const char* const GNames[] = {TrNoop("Grafite"), TrNoop("Chiaro"), TrNoop("Retro 16 bit"), TrNoop("Monokai"),
                              TrNoop("Dracula"), TrNoop("Gruvbox"), TrNoop("One Dark")};

} // namespace

TThemeTokens DefaultThemeTokens()
{
    TThemeTokens tokens;
    // The untranslated display name, matching what ThemeTokensById stores for the first row.
    tokens.Name = "Grafite";
    tokens.Colors = GCatalog[0].Colors;
    tokens.Syntax = GCatalog[0].Syntax;
    // Overlay colours, metrics and fonts are not in the catalog, so every theme from
    // ThemeTokensById inherits these values.
    tokens.Overlay = {0xFF000000, 0xFFFFFFFF, 0xFFFF5A5A, 0xFF4AA3FF, 0xFFFFD34D, 0xFFFFFFFF, 0xFF000000,
                      0xFFFF4D4D, 0xFFFFD23F, 0xFF1A1A1A, 0xFF33D6FF, 0xFFFFA040, 0xFF3CC8E8};
    tokens.Metrics = {4, 8, 12, 16, 24, 32, 32, 40, 24, 24, 32, 36, 16, 2, 4, 6, 1};
    tokens.Fonts = {"Inter", "JetBrains Mono", 16, 13, 12, 11, 12};
    return tokens;
}

bool IsDarkTheme(const TThemeTokens& ATokens)
{
    const TAlphaColor c = ATokens.Colors.BgApp;
    // Weighted luma of the background's red, green and blue bytes, with alpha ignored. Below the
    // midpoint 128 counts as dark. Example: 0x1F in each channel gives a luma of 31, since the
    // weights sum to 1.
    const double luma = 0.2126 * ((c >> 16) & 0xFF) + 0.7152 * ((c >> 8) & 0xFF) + 0.0722 * (c & 0xFF);
    return luma < 128.0;
}

std::vector<std::string> ThemeIds()
{
    std::vector<std::string> ids;
    for (const auto& entry : GCatalog) ids.emplace_back(entry.Id);
    return ids;
}

int ThemeIndex(const std::string& AId)
{
    for (size_t i = 0; i < std::size(GCatalog); ++i)
        if (AId == GCatalog[i].Id) return static_cast<int>(i);
    // An unknown or empty id falls back to index 0, so its name and tokens are those of the first
    // row.
    return 0;
}

std::string ThemeDisplayName(const std::string& AId)
{
    return GNames[ThemeIndex(AId)];
}

TThemeTokens ThemeTokensById(const std::string& AId)
{
    const int index = ThemeIndex(AId);
    TThemeTokens tokens = DefaultThemeTokens();
    tokens.Name = GNames[index];
    tokens.Colors = GCatalog[index].Colors;
    tokens.Syntax = GCatalog[index].Syntax;
    return tokens;
}

void TTheme::Subscribe(const void* AOwner, THandler AHandler)
{
    // A null handler is ignored, and so is a second subscription from the same owner; the owner
    // pointer serves only as an identity key.
    if (!AHandler || IsSubscribed(AOwner)) return;
    // Serials start at 1 and only increase, so a re-subscription gets a serial the earlier one
    // never had.
    FHandlers.push_back({AOwner, ++FNextSerial, std::move(AHandler)});
}

void TTheme::Unsubscribe(const void* AOwner)
{
    const auto it = std::find_if(FHandlers.begin(), FHandlers.end(), [AOwner](const auto& h) { return h.Owner == AOwner; });
    // Only the first match is erased; Subscribe keeps owners unique, so there is at most one.
    if (it != FHandlers.end()) FHandlers.erase(it);
}

bool TTheme::IsSubscribed(const void* AOwner) const
{
    return std::any_of(FHandlers.begin(), FHandlers.end(), [AOwner](const auto& h) { return h.Owner == AOwner; });
}

void TTheme::SetTokens(const TThemeTokens& ATokens)
{
    // Tokens are stored before any handler runs, so handlers read the new values.
    FTokens = ATokens;
    std::vector<uint64_t> listed;
    listed.reserve(FHandlers.size());
    // Serials are listed up front and each is looked up again before its call. A subscription
    // removed by an earlier handler is therefore skipped, and one added during the loop waits for
    // the next SetTokens.
    for (const auto& subscription : FHandlers) listed.push_back(subscription.Serial);
    for (const uint64_t serial : listed) {
        const auto it = std::find_if(FHandlers.begin(), FHandlers.end(),
                                     [serial](const auto& h) { return h.Serial == serial; });
        if (it == FHandlers.end()) continue;
        // A copy: the handler may unsubscribe itself.
        const THandler handler = it->Handler;
        handler(*this);
    }
}

} // namespace qm
