/*
 * Turns a new-document request into a document. It creates the document of the requested kind and
 * size, then adds a sheet layout, a font with one glyph per requested code point, or a template
 * tileset, each only when its flag is set. It always fills the palette last.
 */
#include "operations/UNewDocument.h"

#include "model/UBitmapFont.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USpriteDocument.h"
#include "model/UTileset.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPalettePreset.h"

namespace qm {

std::unique_ptr<TSpriteDocument> BuildNewDocument(const TNewDocumentRequest& ARequest, const TPalettePreset* APreset)
{
    auto document = std::make_unique<TSpriteDocument>(ARequest.Kind, ARequest.Width, ARequest.Height);
    if (ARequest.IsSheet) document->SetSheet(ARequest.Layout);
    if (ARequest.IsFont) {
        TBitmapFont font(ARequest.Layout.CellWidth, ARequest.Layout.CellHeight);
        font.SetBaseline(ARequest.Baseline);
        for (const int32_t code : ARequest.CodePoints) font.AddGlyph(TFontGlyph::Create(code, -1));
        document->SetFont(&font);
    }
    if (ARequest.IsTileset) {
        const auto tileset = BuildTemplateTileset(ARequest.Template, Translate("Terreno 1"));
        document->SetTileset(tileset.get());
    }
    // The default palette is built first, so the preset's BuildFor receives it as the palette to
    // build against; the preset's result then replaces it through Assign.
    BuildDefaultPalette(document->Palette());
    if (APreset) document->Palette().Assign(*APreset->BuildFor(document->Palette()));
    return document;
}

} // namespace qm
