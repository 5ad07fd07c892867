#pragma once
// The documents of every kind that the window's export tests write with the base colours shown
// and with a palette variant shown, and how they read back what was written.

#include "export/FontTestSupport.h"
#include "export/TileExportTestSupport.h"

#include "MainWindowTestUtils.h"

#include "algorithms/UCompositor.h"
#include "files/UAsepriteReader.h"
#include "model/UGridSettings.h"
#include "model/UNineSlice.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

namespace qm::test {

// Colour 1 of the palette in its variant "Notte"; nothing else in the documents has it.
inline constexpr TAlphaColor kNight = 0xFFFF00FFu;

// An exporter script that writes the first frame as the script's document object composes it.
inline constexpr const char* kShownScript = R"lua(
return { kind = "exporter", name = "Shown", extension = "png",
  export = function(doc, out, params) out:png(params.baseName .. ".png", doc:compose(1)) end }
)lua";

// The document kinds of the window, each with pixels of palette colour 1 (red in the base
// colours) and a variant "Notte" that shows them magenta.
inline std::unique_ptr<TSpriteDocument> MakeKind(char AKind, const std::filesystem::path& AFolder)
{
    std::unique_ptr<TSpriteDocument> document;
    switch (AKind) {
    case 'P':
    case 'I':
    case 'N':
        document = MakeDocument(TDocumentKind::Static, 6, 6);
        document->Cel(0, 0).FillRect({1, 1, 5, 5}, 1);
        document->Cel(0, 0).SetPixel(0, 0, 2);
        break;
    case 'A':
        document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
        document->Cel(0, 0).SetPixel(1, 1, 1);
        document->Cel(0, 1).SetPixel(2, 2, 1);
        document->AddLayer("Colline", 1);
        document->Cel(1, 0).SetPixel(0, 3, 1);
        document->Cel(1, 1).SetPixel(3, 0, 2);
        document->AddTag("corsa", 0, 1, TAnimDirection::Forward);
        break;
    case 'S':
        document = MakeDocument(TDocumentKind::Static, 4, 2);
        document->Cel(0, 0).FillRect({0, 0, 3, 2}, 1);
        document->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
        break;
    case 'T': {
        TTileset tileset;
        tileset.Map().Resize(3, 2);
        tileset.Map().SetCell(0, 0, TMapCell::Create(0, 0, 0));
        tileset.Map().SetCell(2, 1, TMapCell::Create(3, 1, 0));
        tileset.GodotExport = TileExportSettings(AFolder.string(), "t");
        document = MakeTileDocument(tileset);
        break;
    }
    case 'F': document = MakeFontDocument(); break;
    }
    if (AKind == 'I') {
        const std::unique_ptr<TGridSettings> grids = document->Grids().Clone();
        grids->IsoEnabled = true;
        document->SetGrids(*grids);
    }
    if (AKind == 'N') document->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    const int32_t night = document->Palette().AddVariant("Notte", -1);
    document->Palette().SetVariantColor(night, 1, kNight);
    return document;
}

// Every file under the folder by the identity of its data: an export moves each file it writes
// into place, so a file written again, with the same bytes too, is another one.
inline std::map<std::string, std::pair<dev_t, ino_t>> FolderFiles(const std::filesystem::path& AFolder)
{
    std::map<std::string, std::pair<dev_t, ino_t>> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(AFolder)) {
        struct stat info {};
        if (entry.is_regular_file() && ::stat(entry.path().c_str(), &info) == 0)
            files[entry.path().string()] = {info.st_dev, info.st_ino};
    }
    return files;
}

// The opaque colours of a written picture, as an outside reader decodes it (ImageMagick; the
// program's own reader for an Aseprite file, whose palette it shows).
inline std::set<TAlphaColor> PictureColours(const std::string& AFile)
{
    std::set<TAlphaColor> colours;
    if (AFile.ends_with(".aseprite")) {
        std::vector<TAsepriteNote> notes;
        const auto read = LoadAsepriteFile(AFile, notes);
        for (int32_t f = 0; f < read->FrameCount(); ++f) {
            const TRgbaImage image = RenderFrame(*read, f);
            for (const TAlphaColor pixel : image.Pixels)
                if (pixel >> 24 == 255) colours.insert(pixel);
        }
        return colours;
    }
    if (!AFile.ends_with(".png") && !AFile.ends_with(".gif")) return colours;
    for (const TAlphaColor pixel : MagickPixels(AFile))
        if (pixel >> 24 == 255) colours.insert(pixel);
    return colours;
}

} // namespace qm::test
