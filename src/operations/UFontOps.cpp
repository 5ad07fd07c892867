/*
 * Undoable edits of a document's bitmap font. TFontCommand holds two whole font snapshots: the
 * font present when it is constructed, and the new one it installs on Execute, so it has to be
 * built before the document changes. Edit clones the font, lets a callback change the copy, and
 * records a command only when the copy differs. Adding and removing glyphs also move sheet pixels,
 * so they go through TStructureCommand with a closure that does the work.
 */
#include "operations/UFontOps.h"

#include <algorithm>
#include <unordered_set>

#include "model/UBitmapFont.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "model/UStructureCommand.h"

namespace qm {

namespace {

constexpr int32_t kMaxSheetSide = 4096;

// A size estimate of 8 bytes per glyph and 12 per kerning pair; a null font counts as 0.
int64_t FontMemory(const TBitmapFont* AFont)
{
    if (AFont == nullptr) return 0;
    return 8 * static_cast<int64_t>(AFont->Count()) + 12 * static_cast<int64_t>(AFont->Kernings().size());
}

// The side of a sheet of ACount cells of ACell pixels, in 64 bits so no layout overflows.
int64_t SheetSide(int64_t ACount, int64_t ACell, int64_t ASpacing, int64_t AMargin)
{
    // Three 16-pixel cells with spacing 2 and margin 1 give 2 + 48 + 4 = 54.
    return 2 * AMargin + ACount * ACell + (ACount - 1) * ASpacing;
}

const TBitmapFont& RequireFont(const TSpriteDocument& ADocument)
{
    if (ADocument.Font() == nullptr) throw ESpriteError(Translate("Il documento non è un font bitmap"));
    return *ADocument.Font();
}

} // namespace

TFontCommand::TFontCommand(TSpriteDocument& ADocument, std::unique_ptr<TBitmapFont> AAfter, TText ADescription)
    : FDocument(ADocument),
      FBefore(ADocument.Font() != nullptr ? ADocument.Font()->Clone() : nullptr),
      FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
}

TFontCommand::~TFontCommand() = default;

void TFontCommand::Execute() { FDocument.SetFont(FAfter.get()); }

void TFontCommand::Undo() { FDocument.SetFont(FBefore.get()); }

// A fixed 256 plus both snapshots, since undo keeps both alive.
int64_t TFontCommand::MemorySize() const { return 256 + FontMemory(FAfter.get()) + FontMemory(FBefore.get()); }

bool TFontOps::Edit(const std::string& ADescription, const TFontEdit& AEdit)
{
    auto font = RequireFont(FDocument).Clone();
    AEdit(*font);
    // An edit that changes nothing records no command and returns false.
    if (font->SameAs(FDocument.Font())) return false;
    FHistory.Execute(std::make_unique<TFontCommand>(FDocument, std::move(font), ADescription));
    return true;
}

bool TFontOps::SetAdvance(int32_t AIndex, int32_t AAdvance)
{
    return Edit(Translate("Avanzamento del carattere"), [AIndex, AAdvance](TBitmapFont& AFont) {
        // A glyph that does not exist has no advance to change.
        if (AIndex < 0 || AIndex >= AFont.Count()) return;
        // The advance is clamped to at least -1, the value new glyphs get in AddCharacters.
        AFont.SetGlyph(AIndex, TFontGlyph::Create(AFont.GetGlyph(AIndex).CodePoint, std::max(-1, AAdvance)));
    });
}

bool TFontOps::SetKerning(int32_t AFirst, int32_t ASecond, int32_t AAmount)
{
    return Edit(Translate("Crenatura"),
                [AFirst, ASecond, AAmount](TBitmapFont& AFont) { AFont.SetKerning(AFirst, ASecond, AAmount); });
}

int32_t TFontOps::AddCharacters(const std::vector<int32_t>& ACodePoints)
{
    const TBitmapFont& font = RequireFont(FDocument);
    std::vector<int32_t> newCodes;
    std::unordered_set<int32_t> taken;
    for (const int32_t code : ACodePoints)
        if (code >= 32 && font.IndexOf(code) < 0 && taken.insert(code).second) newCodes.push_back(code);
    if (newCodes.empty()) return 0;

    const TSheetLayout old = FDocument.Sheet();
    // Columns are taken as at least 1 so the division cannot be by zero; 10 glyphs plus 3 new in 4
    // columns need (13 + 3) / 4 = 4 rows.
    const int64_t columns = std::max(old.Columns, 1);
    const int64_t needed = (static_cast<int64_t>(font.Count()) + static_cast<int64_t>(newCodes.size()) + columns - 1) / columns;
    // The sheet never loses rows.
    const int64_t rows = std::max<int64_t>(needed, old.Rows);
    // Both sides are checked in 64 bits before a layout is built; the width uses the unchanged
    // columns, so an already too-wide sheet is refused too.
    if (SheetSide(old.Columns, old.CellWidth, old.Spacing, old.Margin) > kMaxSheetSide ||
        SheetSide(rows, old.CellHeight, old.Spacing, old.Margin) > kMaxSheetSide)
        throw ESpriteError(TranslateFmt("Il foglio diventerebbe troppo grande (massimo %d)", kMaxSheetSide));
    const TSheetLayout layout = TSheetLayout::Create(old.CellWidth, old.CellHeight, old.Columns,
                                                     static_cast<int32_t>(rows), old.Spacing, old.Margin);

    // The closure captures the document by reference and everything else by value, so it does not
    // depend on this call's locals.
    TSpriteDocument& document = FDocument;
    FHistory.Execute(std::make_unique<TStructureCommand>(
        document, Translate("Aggiungi caratteri"), [&document, old, layout, newCodes]() {
            auto grown = document.Font()->Clone();
            for (const int32_t code : newCodes) grown->AddGlyph(TFontGlyph::Create(code, -1));
            if (layout.Rows != old.Rows) {
                // Taking the font and the sheet away drops the cuts of the cells; every cell
                // keeps its index in the taller sheet, so the cuts come back as they were.
                const TNineSlices slices = document.NineSlices();
                document.SetFont(nullptr);
                document.SetSheet(TSheetLayout::None());
                // Resizing from the top-left keeps every existing cell at the same pixels in the
                // taller canvas.
                document.Resize(layout.SheetWidth(), layout.SheetHeight(), TCanvasAnchor::TopLeft);
                document.SetSheet(layout);
                document.SetFont(grown.get());
                document.SetNineSlices(slices);
            } else {
                document.SetFont(grown.get());
            }
        }));
    return static_cast<int32_t>(newCodes.size());
}

void TFontOps::RemoveCharacter(int32_t AIndex)
{
    const TBitmapFont* font = FDocument.Font();
    if (font == nullptr || AIndex < 0 || AIndex >= font->Count()) return;
    // The description is built from the glyph while it still exists.
    const TText description =
        TText::TranslateFmt("Togli il carattere %s", CodePointToString(font->GetGlyph(AIndex).CodePoint));
    TSpriteDocument& document = FDocument;
    FHistory.Execute(std::make_unique<TStructureCommand>(document, description, [&document, AIndex]() {
        const TSheetLayout& sheet = document.Sheet();
        const int32_t count = document.Font()->Count();
        for (int32_t l = 0; l < document.LayerCount(); ++l) {
            TPixelBuffer& cel = document.Cel(l, 0);
            // On frame 0 of every layer, each later cell's pixels move back one cell. The target
            // is cleared first, so a cell whose copy comes back null ends up empty.
            for (int32_t j = AIndex; j + 1 < count; ++j) {
                const TRect to = sheet.CellRect(j);
                const auto next = cel.CopyRect(sheet.CellRect(j + 1));
                cel.FillRect(to, 0);
                if (next) cel.Paste(*next, to.Left, to.Top, false);
            }
            // The last cell is cleared because its content has moved up by one.
            cel.FillRect(sheet.CellRect(count - 1), 0);
            document.NotifyPixelsChanged(l, 0, document.Bounds());
        }
        auto smaller = document.Font()->Clone();
        // The glyph leaves the font only after the pixels moved, so index j then names the glyph
        // that used to be j + 1.
        smaller->DeleteGlyph(AIndex);
        document.SetFont(smaller.get());
    }));
}

} // namespace qm
