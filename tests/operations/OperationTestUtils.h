#pragma once
// Helpers of the operation tests: a comparable picture of a whole document (structure, cels
// and their links) so an undo can be checked to give back exactly what was there.

#include <string>
#include <vector>

#include <fmt/format.h>

#include "model/DocumentTestUtils.h"
#include "model/UHistory.h"
#include "model/USpriteDocument.h"

namespace qm::test {

// One text per part of the document; two equal pictures mean the same layers, frames, cels,
// links, tags, sheet, tileset, font and nine-slices.
inline std::vector<std::string> DocumentPicture(const TSpriteDocument& ADocument)
{
    std::vector<std::string> picture;
    picture.push_back(fmt::format("kind {} size {}x{}", static_cast<int>(ADocument.Kind()), ADocument.Width(),
                                  ADocument.Height()));
    for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
        const TSpriteLayer& layer = ADocument.GetLayer(l);
        picture.push_back(fmt::format("layer {} id {} vis {} lock {} op {} blend {} kind {}", layer.Name(), layer.Id(),
                                      layer.Visible(), layer.Locked(), layer.Opacity(),
                                      static_cast<int>(layer.BlendMode()), static_cast<int>(layer.Kind())));
    }
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        const TSpriteFrame& frame = ADocument.GetFrame(f);
        std::string text = fmt::format("frame id {} dur {} data {}", frame.Id(), frame.Duration(),
                                       frame.Data().IsEmpty() ? "none" : "some");
        for (int32_t l = 0; l < ADocument.LayerCount(); ++l) {
            const TPixelBuffer& cel = ADocument.Cel(l, f);
            text += fmt::format(" | {}x{} group {} ", cel.Width(), cel.Height(), ADocument.CelLinkGroup(l, f).front());
            text.append(reinterpret_cast<const char*>(cel.Data()), cel.ByteSize());
        }
        picture.push_back(text);
    }
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) {
        const TAnimTag& tag = ADocument.GetTag(t);
        picture.push_back(fmt::format("tag {} {}..{} dir {} facing {}", tag.Name(), tag.FromFrame(), tag.ToFrame(),
                                      static_cast<int>(tag.Direction()), static_cast<int>(tag.Facing())));
    }
    const TSheetLayout& sheet = ADocument.Sheet();
    picture.push_back(fmt::format("sheet {} {} {} {} {} {} tileset {} font {} slices {}", sheet.CellWidth,
                                  sheet.CellHeight, sheet.Columns, sheet.Rows, sheet.Spacing, sheet.Margin,
                                  ADocument.IsTileset(), ADocument.IsFont(), ADocument.NineSlices().size()));
    return picture;
}

// Undoes and redoes the last step, checking that undo gives back ABefore and redo the state
// the step left.
inline void ExpectUndoRedoExact(TSpriteDocument& ADocument, THistory& AHistory,
                                const std::vector<std::string>& ABefore)
{
    const auto after = DocumentPicture(ADocument);
    AHistory.Undo();
    EXPECT_EQ(DocumentPicture(ADocument), ABefore);
    AHistory.Redo();
    EXPECT_EQ(DocumentPicture(ADocument), after);
}

// Fills a rectangle of one cel (in place: linked frames see it too).
inline void Paint(TSpriteDocument& ADocument, int32_t ALayer, int32_t AFrame, TRect ARect, uint8_t AIndex)
{
    ADocument.Cel(ALayer, AFrame).FillRect(ARect, AIndex);
}

// The message of the ESpriteError that AAction raises; empty when it raises none.
template <typename TAction>
std::string RefusalOf(TAction&& AAction)
{
    try {
        AAction();
    } catch (const ESpriteError& e) {
        return e.what();
    }
    return {};
}

} // namespace qm::test
