#include "export/UBmFontExport.h"

#include <algorithm>
#include <filesystem>

#include <fmt/printf.h>

#include "algorithms/UCompositor.h"
#include "export/UBitmapText.h"
#include "export/UExportFiles.h"
#include "export/UFrameImages.h"
#include "export/USheetPacker.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Double quotes become apostrophes, control characters "_".
std::string BmFontValue(const std::string& AText)
{
    std::string result;
    for (const char c : AText) {
        if (c == '"')
            result += '\'';
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            result += '_';
        else
            result += c;
    }
    return result;
}

} // namespace

TBmFontFiles BmFontFiles(const std::string& APath)
{
    // The page is written under the very name the description gives it.
    const std::filesystem::path png(ChangePathExtension(APath, ".png"));
    return {(png.parent_path() / BmFontValue(png.filename().string())).string(), APath};
}

std::string BmFontQuote(const std::string& AText) { return "\"" + BmFontValue(AText) + "\""; }

void ExportBmFont(const TSpriteDocument& ADocument, const std::string& APath, int32_t AScale)
{
    const TBmFontFiles files = BmFontFiles(APath);
    TRgbaImage page;
    const std::string text = BmFontText(ADocument, PathFileName(files.Png), AScale, page);
    SaveRgbaPng(page, files.Png);
    WriteUtf8Text(files.Fnt, text);
}

std::string BmFontText(const TSpriteDocument& ADocument, const std::string& APageFileName, int32_t AScale,
                       TRgbaImage& APage)
{
    if (!ADocument.IsFont()) throw ESpriteError(Translate("Il documento non è un font bitmap"));
    const int64_t s = EffectiveScale(AScale);
    const TBitmapFont& font = *ADocument.Font();
    const TSheetLayout& layout = ADocument.Sheet();
    const TRgbaImage sheet = RenderFrame(ADocument, 0);
    const std::vector<TGlyphMetrics> metrics = MeasureGlyphs(sheet, layout, font);

    std::vector<int32_t> packedGlyphs;
    std::vector<TPoint> sizes;
    for (int32_t i = 0; i < font.Count(); ++i) {
        const TGlyphMetrics& m = metrics[static_cast<size_t>(i)];
        if (m.Empty) continue;
        CheckExportImageSize(m.Box.Width() * s, m.Box.Height() * s);
        packedGlyphs.push_back(i);
        sizes.push_back({static_cast<int32_t>(m.Box.Width() * s), static_cast<int32_t>(m.Box.Height() * s)});
    }
    TPoint pageSize;
    const std::vector<TPoint> positions =
        PackRects(sizes, TPackSettings{TExportSheetLayout::AutoPack, 0, 1, 0}, pageSize);
    APage = TRgbaImage(std::max(pageSize.X, 1), std::max(pageSize.Y, 1));
    std::vector<TPoint> placeOf(static_cast<size_t>(font.Count()));
    for (size_t k = 0; k < packedGlyphs.size(); ++k) {
        const int32_t glyph = packedGlyphs[k];
        placeOf[static_cast<size_t>(glyph)] = positions[k];
        const TRect cell = layout.CellRect(glyph);
        const TRect& box = metrics[static_cast<size_t>(glyph)].Box;
        for (int32_t i = 0; i < sizes[k].Y; ++i) {
            const int32_t sy = cell.Top + box.Top + static_cast<int32_t>(i / s);
            TAlphaColor* target = APage.Row(positions[k].Y + i);
            for (int32_t j = 0; j < sizes[k].X; ++j) {
                const int32_t sx = cell.Left + box.Left + static_cast<int32_t>(j / s);
                if (sx >= 0 && sy >= 0 && sx < sheet.Width && sy < sheet.Height)
                    target[positions[k].X + j] = sheet.GetPixel(sx, sy);
            }
        }
    }

    std::string text;
    text += fmt::sprintf("info face=%s size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 "
                         "padding=0,0,0,0 spacing=1,1\n",
                         BmFontQuote(PathBaseName(APageFileName)), layout.CellHeight * s);
    text += fmt::sprintf("common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0\n",
                         font.LineHeight() * s, font.Baseline() * s, APage.Width, APage.Height);
    text += fmt::sprintf("page id=0 file=%s\n", BmFontQuote(APageFileName));
    text += fmt::sprintf("chars count=%d\n", font.Count());
    for (int32_t i = 0; i < font.Count(); ++i) {
        const TGlyphMetrics& m = metrics[static_cast<size_t>(i)];
        const int32_t codePoint = font.GetGlyph(i).CodePoint;
        if (m.Empty) {
            text += fmt::sprintf("char id=%d x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15\n",
                                 codePoint, m.Advance * s);
        } else {
            const TPoint at = placeOf[static_cast<size_t>(i)];
            text += fmt::sprintf("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d page=0 "
                                 "chnl=15\n",
                                 codePoint, at.X, at.Y, m.Box.Width() * s, m.Box.Height() * s, m.Box.Left * s,
                                 m.Box.Top * s, m.Advance * s);
        }
    }
    std::vector<TKerningPair> kept;
    for (const TKerningPair& pair : font.Kernings())
        if (font.IndexOf(pair.First) >= 0 && font.IndexOf(pair.Second) >= 0) kept.push_back(pair);
    if (!kept.empty()) {
        text += fmt::sprintf("kernings count=%d\n", kept.size());
        for (const TKerningPair& pair : kept)
            text += fmt::sprintf("kerning first=%d second=%d amount=%d\n", pair.First, pair.Second, pair.Amount * s);
    }
    return text;
}

} // namespace qm
