/*
 * Implements the font model and its text helpers. Glyphs sit in a vector whose index is the sheet
 * cell, while kerning pairs are keyed by code point rather than by index, so moving glyphs never
 * touches them. DeleteGlyph keeps the two consistent: a code point's pairs go only when no
 * remaining glyph carries it. StringToCodePoints decodes UTF-8 one sequence at a time through
 * DecodeOne, then joins encoded surrogate pairs. CodePointToString encodes back, and
 * FontCharacterSet builds the starting character list of a new font from these helpers.
 */
#include "model/UBitmapFont.h"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/printf.h>

namespace qm {

namespace {

// U+FFFD, the result for every byte that starts no valid sequence.
constexpr int32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(int32_t ACode) { return ACode >= 0xD800 && ACode <= 0xDBFF; }
bool IsLowSurrogate(int32_t ACode) { return ACode >= 0xDC00 && ACode <= 0xDFFF; }

// Decodes one UTF-8 sequence at AText[APos] and advances APos past it. Encoded surrogates are
// accepted (they come from texts once held as UTF-16); overlong forms and stray bytes are not.
int32_t DecodeOne(const std::string& AText, size_t& APos)
{
    const auto byte = [&](size_t AIndex) { return static_cast<uint8_t>(AText[AIndex]); };
    const uint8_t lead = byte(APos);
    size_t length = 0;
    int32_t code = 0;
    // Bounds for the first continuation byte only. E0 needs A0 or more and F0 needs 90 or more,
    // which rejects overlong forms, and F4 allows at most 8F, which keeps results at or below
    // 0x10FFFF; for example E0 80 80 fails here and gives U+FFFD.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    if (lead < 0x80) {
        ++APos;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        ++APos;
        return kReplacement;
    }
    // A sequence cut off by the end of the text consumes only its lead byte, so the bytes after it
    // are decoded again on their own.
    if (APos + length > AText.size()) {
        ++APos;
        return kReplacement;
    }
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = byte(APos + k);
        const bool valid = k == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
        // possible lead: C3 41 gives U+FFFD and then 'A'.
        if (!valid) {
            ++APos;
            return kReplacement;
        }
        // Each continuation adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    APos += length;
    return code;
}

} // namespace

// The baseline sits a quarter of the cell height above the bottom, at least one row up and never
// above row 1. Height 16 gives 12, height 3 gives 2, and height 1 gives 1.
TBitmapFont::TBitmapFont(int32_t ACellWidth, int32_t ACellHeight)
{
    const int32_t quarter = ACellHeight / 4;
    FBaseline = std::max(1, ACellHeight - (quarter >= 1 ? quarter : 1));
    FLineHeight = ACellHeight + 1;
    FSpaceWidth = std::max(1, ACellWidth / 2);
}

std::unique_ptr<TBitmapFont> TBitmapFont::Create(int32_t ACellWidth, int32_t ACellHeight)
{
    return std::make_unique<TBitmapFont>(ACellWidth, ACellHeight);
}

std::unique_ptr<TBitmapFont> TBitmapFont::Clone() const
{
    // The 1 by 1 metrics from Create do not survive, since Assign overwrites every field.
    auto copy = Create(1, 1);
    copy->Assign(*this);
    return copy;
}

void TBitmapFont::Assign(const TBitmapFont& ASource)
{
    FGlyphs = ASource.FGlyphs;
    FKernings = ASource.FKernings;
    FBaseline = ASource.FBaseline;
    FLineHeight = ASource.FLineHeight;
    FSpacing = ASource.FSpacing;
    FSpaceWidth = ASource.FSpaceWidth;
    FMonospace = ASource.FMonospace;
}

bool TBitmapFont::SameAs(const TBitmapFont* AOther) const
{
    if (AOther == nullptr) return false;
    // Glyphs and kernings are compared in order, so the same pairs added in another order count as
    // different.
    return FGlyphs == AOther->FGlyphs && FKernings == AOther->FKernings && FBaseline == AOther->FBaseline &&
           FLineHeight == AOther->FLineHeight && FSpacing == AOther->FSpacing &&
           FSpaceWidth == AOther->FSpaceWidth && FMonospace == AOther->FMonospace;
}

TFontGlyph TBitmapFont::GetGlyph(int32_t AIndex) const
{
    if (AIndex < 0 || AIndex >= Count()) throw std::out_of_range(fmt::format("glyph index {} out of range", AIndex));
    return FGlyphs[static_cast<size_t>(AIndex)];
}

void TBitmapFont::SetGlyph(int32_t AIndex, const TFontGlyph& AGlyph)
{
    // Called only for its range check, so a bad index throws before anything is written.
    GetGlyph(AIndex);
    FGlyphs[static_cast<size_t>(AIndex)] = AGlyph;
}

int32_t TBitmapFont::IndexOf(int32_t ACodePoint) const
{
    const auto it = std::find_if(FGlyphs.begin(), FGlyphs.end(),
                                 [ACodePoint](const TFontGlyph& g) { return g.CodePoint == ACodePoint; });
    return it == FGlyphs.end() ? -1 : static_cast<int32_t>(it - FGlyphs.begin());
}

void TBitmapFont::AddGlyph(const TFontGlyph& AGlyph) { FGlyphs.push_back(AGlyph); }

void TBitmapFont::DeleteGlyph(int32_t AIndex)
{
    // The code point is read before the erase, because afterwards the index names another glyph.
    const int32_t codePoint = GetGlyph(AIndex).CodePoint;
    FGlyphs.erase(FGlyphs.begin() + AIndex);
    // A duplicate glyph still carrying the code point keeps its kerning alive.
    if (IndexOf(codePoint) >= 0) return;
    std::erase_if(FKernings,
                  [codePoint](const TKerningPair& p) { return p.First == codePoint || p.Second == codePoint; });
}

// Deleting through DeleteGlyph, one glyph at a time from the end, runs the kerning cleanup for
// each removed code point.
void TBitmapFont::Truncate(int32_t ACount)
{
    while (Count() > std::max(0, ACount)) DeleteGlyph(Count() - 1);
}

int32_t TBitmapFont::Kerning(int32_t AFirst, int32_t ASecond) const
{
    for (const auto& pair : FKernings)
        if (pair.First == AFirst && pair.Second == ASecond) return pair.Amount;
    return 0;
}

void TBitmapFont::SetKerning(int32_t AFirst, int32_t ASecond, int32_t AAmount)
{
    const auto it = std::find_if(FKernings.begin(), FKernings.end(), [&](const TKerningPair& p) {
        return p.First == AFirst && p.Second == ASecond;
    });
    // An amount of 0 is never stored, so Kerning's 0 for an absent pair stays unambiguous and each
    // ordered pair has at most one entry.
    if (it == FKernings.end()) {
        if (AAmount != 0) FKernings.push_back({AFirst, ASecond, AAmount});
    } else if (AAmount != 0) {
        it->Amount = AAmount;
    } else {
        FKernings.erase(it);
    }
}

std::vector<int32_t> StringToCodePoints(const std::string& AText)
{
    std::vector<int32_t> result;
    size_t pos = 0;
    while (pos < AText.size()) {
        int32_t code = DecodeOne(AText, pos);
        // A high surrogate joins only a low one that follows. Otherwise pos is left alone, so the
        // next value is decoded on its own. ED A0 BD ED B8 80 gives D83D and DE00, joined as
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (IsHighSurrogate(code) && pos < AText.size()) {
            size_t next = pos;
            const int32_t low = DecodeOne(AText, next);
            if (IsLowSurrogate(low)) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                pos = next;
            }
        }
        // Line breaks are dropped after decoding, so they never become glyphs.
        if (code != 10 && code != 13) result.push_back(code);
    }
    return result;
}

std::string CodePointToString(int32_t ACodePoint)
{
    // Surrogate values are in range and are encoded as three bytes, matching what DecodeOne
    // accepts.
    const auto code = static_cast<uint32_t>(ACodePoint < 0 || ACodePoint > 0x10FFFF ? kReplacement : ACodePoint);
    std::string result;
    const auto put = [&](uint32_t AByte) { result += static_cast<char>(AByte); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
    return result;
}

// The unsigned cast makes a negative value print as its 32-bit pattern, e.g. -1 as U+FFFFFFFF.
std::string CodePointLabel(int32_t ACodePoint) { return fmt::sprintf("U+%.4X", static_cast<uint32_t>(ACodePoint)); }

std::vector<int32_t> FontCharacterSet(int32_t AKind, const std::string& AText)
{
    std::vector<int32_t> candidates;
    if (AKind == 0 || AKind == 1)
        for (int32_t code = 32; code <= 126; ++code) candidates.push_back(code);
    if (AKind == 1) {
        const auto accented = StringToCodePoints("àáâäçèéêëìíîïñòóôöùúûüÿßÀÁÂÄÇÈÉÊËÌÍÎÏÑÒÓÔÖÙÚÛÜŸœŒæÆ¡¿«»€");
        candidates.insert(candidates.end(), accented.begin(), accented.end());
    }
    // Kind 2 replaces the list. Control characters other than line breaks are removed by the
    // filter below.
    if (AKind == 2) candidates = StringToCodePoints(AText);
    std::vector<int32_t> result;
    std::unordered_set<int32_t> seen;
    // The set removes repeats while the vector keeps the order of first appearance: "abca" gives
    // a, b, c.
    for (int32_t code : candidates)
        if (code >= 32 && seen.insert(code).second) result.push_back(code);
    return result;
}

} // namespace qm
