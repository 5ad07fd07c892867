#pragma once
// Undoable edits of a font document's bitmap font: any change of the font record, the advance
// of one glyph, the kerning of one pair, adding characters (which may grow the sheet) and
// removing one character (which shifts the following glyph cells).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/UCommand.h"

namespace qm {

class TBitmapFont;
class THistory;
class TSpriteDocument;

// Changes the working copy of a font in place.
using TFontEdit = std::function<void(TBitmapFont&)>;

// Swaps the document's font between two private copies.
class TFontCommand final : public ICommand {
public:
    // Takes over AAfter; the document's current font (or none) becomes the state undo returns to.
    TFontCommand(TSpriteDocument& ADocument, std::unique_ptr<TBitmapFont> AAfter, TText ADescription);
    ~TFontCommand() override;

    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    // 256 plus 8 bytes per glyph and 12 per kerning pair of each font held.
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TBitmapFont> FBefore;
    std::unique_ptr<TBitmapFont> FAfter;
    TText FDescription;
};

class TFontOps {
public:
    // Neither is owned.
    TFontOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    // Runs AEdit on a copy of the font and records it as one step when the copy differs;
    // answers whether a step was recorded. A document without a font raises ESpriteError.
    bool Edit(const std::string& ADescription, const TFontEdit& AEdit);
    // An advance below -1 (automatic) is stored as -1.
    bool SetAdvance(int32_t AIndex, int32_t AAdvance);
    // An amount of 0 removes the pair.
    bool SetKerning(int32_t AFirst, int32_t ASecond, int32_t AAmount);
    // Appends a glyph for every new code point of 32 or more (each once, in the order given),
    // adding sheet rows when the cells run out; answers how many were added.
    int32_t AddCharacters(const std::vector<int32_t>& ACodePoints);
    // Removes the glyph and moves the pixels of the following cells back by one cell; nothing
    // for a document without a font or an index outside the glyphs.
    void RemoveCharacter(int32_t AIndex);

private:
    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
