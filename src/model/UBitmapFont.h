#pragma once
// What turns a sheet into a font: the character of each cell and its advance, kerning between
// ordered pairs of characters, and the font-wide metrics. Glyph i is drawn in sheet cell i.
// Also the text helpers every font feature shares. Texts are UTF-8; characters are code points.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

struct TFontGlyph {
    int32_t CodePoint = 0;
    int32_t Advance = 0;  // pixels the pen moves after drawing the glyph

    static TFontGlyph Create(int32_t ACodePoint, int32_t AAdvance) { return {ACodePoint, AAdvance}; }
    friend bool operator==(const TFontGlyph&, const TFontGlyph&) = default;
};

// First and Second in drawing order; Amount is added to the advance between them (never 0).
struct TKerningPair {
    int32_t First = 0;
    int32_t Second = 0;
    int32_t Amount = 0;
    friend bool operator==(const TKerningPair&, const TKerningPair&) = default;
};

class TBitmapFont {
public:
    TBitmapFont(int32_t ACellWidth, int32_t ACellHeight);
    static std::unique_ptr<TBitmapFont> Create(int32_t ACellWidth, int32_t ACellHeight);
    std::unique_ptr<TBitmapFont> Clone() const;
    void Assign(const TBitmapFont& ASource);
    // False for null.
    bool SameAs(const TBitmapFont* AOther) const;

    int32_t Count() const { return static_cast<int32_t>(FGlyphs.size()); }
    // Index 0..Count - 1, else std::out_of_range.
    TFontGlyph GetGlyph(int32_t AIndex) const;
    void SetGlyph(int32_t AIndex, const TFontGlyph& AGlyph);
    // The same code point may stand in two glyphs; the first counts. -1 when none.
    int32_t IndexOf(int32_t ACodePoint) const;
    void AddGlyph(const TFontGlyph& AGlyph);
    // Also drops the kerning of the glyph's code point once no glyph has it any more.
    void DeleteGlyph(int32_t AIndex);
    // Deletes glyphs from the end until at most max(0, ACount) remain.
    void Truncate(int32_t ACount);

    const std::vector<TKerningPair>& Kernings() const { return FKernings; }
    // 0 when the ordered pair has no kerning.
    int32_t Kerning(int32_t AFirst, int32_t ASecond) const;
    // An amount of 0 removes the pair.
    void SetKerning(int32_t AFirst, int32_t ASecond, int32_t AAmount);
    void ClearKernings() { FKernings.clear(); }

    int32_t Baseline() const { return FBaseline; }  // the row within a cell the glyphs stand on
    void SetBaseline(int32_t AValue) { FBaseline = AValue; }
    int32_t LineHeight() const { return FLineHeight; }
    void SetLineHeight(int32_t AValue) { FLineHeight = AValue; }
    int32_t Spacing() const { return FSpacing; }  // added between glyphs
    void SetSpacing(int32_t AValue) { FSpacing = AValue; }
    int32_t SpaceWidth() const { return FSpaceWidth; }
    void SetSpaceWidth(int32_t AValue) { FSpaceWidth = AValue; }
    bool Monospace() const { return FMonospace; }
    void SetMonospace(bool AValue) { FMonospace = AValue; }

private:
    std::vector<TFontGlyph> FGlyphs;
    std::vector<TKerningPair> FKernings;  // in the order they were added
    int32_t FBaseline;
    int32_t FLineHeight;
    int32_t FSpacing = 1;
    int32_t FSpaceWidth;
    bool FMonospace = false;
};

// The code points of a UTF-8 text, skipping carriage returns and line feeds. A high surrogate
// encoded on its own and followed by a low one joins it, a lone surrogate stays as it is, and
// every byte that starts no valid sequence reads as U+FFFD.
std::vector<int32_t> StringToCodePoints(const std::string& AText);
// UTF-8 of one code point; a value outside 0..0x10FFFF gives U+FFFD.
std::string CodePointToString(int32_t ACodePoint);
// "U+0041", at least four upper-case hexadecimal digits.
std::string CodePointLabel(int32_t ACodePoint);
// Characters for a new font: 0 = printable ASCII, 1 = ASCII and common accented Latin letters,
// 2 = the characters of AText. Code points below 32 are dropped and each stands only once, in
// order of first appearance; any other kind gives none.
std::vector<int32_t> FontCharacterSet(int32_t AKind, const std::string& AText);

} // namespace qm
