// The dialogs of the document operations, each on a small painted sample.

#include "tests/screenshots/ScreenshotWindows.h"

#include "files/UProjectFile.h"
#include "mainwindow/UFormMain.h"
#include "model/USpriteDocument.h"
#include "operations/UDefaultPalette.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UStampLibrary.h"
#include "operations/ui/UColorPicker.h"
#include "operations/ui/UFormArray.h"
#include "operations/ui/UFormCanvasSize.h"
#include "operations/ui/UFormColorEdit.h"
#include "operations/ui/UFormNewDocument.h"
#include "operations/ui/UFormNineSlice.h"
#include "operations/ui/UFormOnionSettings.h"
#include "operations/ui/UFormOutline.h"
#include "operations/ui/UFormPaletteProperties.h"
#include "operations/ui/UFormResize.h"
#include "operations/ui/UFormRotations.h"
#include "operations/ui/UFormStamps.h"

#include <QComboBox>
#include <QPushButton>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace qm {

namespace {

// The dialogs borrow their documents, which live until the program ends.
TSpriteDocument& Keep(std::unique_ptr<TSpriteDocument> ADocument)
{
    // Never cleared, so every document handed over stays alive until exit. Each shot adds its own,
    // so a later shot never frees an earlier dialog's document.
    static std::vector<std::unique_ptr<TSpriteDocument>> documents;
    documents.push_back(std::move(ADocument));
    return *documents.back();
}

// A 16 x 16 figure in the default palette: a round head, a body and two feet.
std::unique_ptr<TSpriteDocument> SampleSprite(TDocumentKind AKind)
{
    // The head is a 6 x 6 block in colour 5 with a 4 x 4 inside in colour 9 and two pixels of
    // colour 2 for eyes. Below it are an 8 x 5 body in colour 12 and two 2 x 3 feet in colour 3.
    auto document = std::make_unique<TSpriteDocument>(AKind, 16, 16);
    BuildDefaultPalette(document->Palette());
    TPixelBuffer& cel = document->Cel(0, 0);
    cel.FillRect({5, 1, 11, 7}, 5);
    cel.FillRect({6, 2, 10, 6}, 9);
    cel.SetPixel(7, 3, 2);
    cel.SetPixel(9, 3, 2);
    cel.FillRect({4, 7, 12, 12}, 12);
    cel.FillRect({5, 12, 7, 15}, 3);
    cel.FillRect({9, 12, 11, 15}, 3);
    return document;
}

// Copies the figure into the left third of a 48 x 16 canvas and selects only that 16 x 16 square,
// leaving 32 unpainted columns beside the selection. Only the wide document is kept; the sample
// dies here.
TSpriteDocument& SelectedSprite()
{
    auto document = SampleSprite(TDocumentKind::Static);
    auto wide = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 48, 16);
    BuildDefaultPalette(wide->Palette());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) wide->Cel(0, 0).SetPixel(x, y, document->Cel(0, 0).GetPixel(x, y));
    auto selection = TSelection::Create(48, 16);
    selection->SelectRect({0, 0, 16, 16});
    wide->SetSelection(*selection);
    return Keep(std::move(wide));
}

// Loads the built-in palettes on the first call only. The static keeps the library alive for the
// dialogs given its address.
const TPaletteLibrary& Library()
{
    static TPaletteLibrary library;
    static bool loaded = false;
    if (!loaded) {
        library.Load(BuiltInPaletteFolder(), "");
        loaded = true;
    }
    return library;
}

TRgbaImage PanelPicture()
{
    TRgbaImage picture(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool border = x < 3 || y < 3 || x >= 9 || y >= 9;
            const bool edge = x == 0 || y == 0 || x == 11 || y == 11;
            picture.Pixels[static_cast<size_t>(y * 12 + x)] = edge ? 0xFF3A2A1A : border ? 0xFFB07A40 : 0xFFE8C890;
        }
    return picture;
}

// Uses XDG_CONFIG_HOME when it is set, otherwise the temp folder. Stamps are written only when the
// folder does not exist yet, so an existing folder is used as it stands.
std::string StampFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const std::filesystem::path folder =
        std::filesystem::path(config ? config : std::filesystem::temp_directory_path().string()) / "shots-stamps";
    if (!std::filesystem::exists(folder)) {
        const std::unique_ptr<TSpriteDocument> sample = SampleSprite(TDocumentKind::Static);
        const TPalette& palette = sample->Palette();
        const char* names[] = {"albero", "casa", "fiore rosso", "nuvola", "roccia"};
        for (int i = 0; i < 5; ++i) {
            // Stamp i is (8+4i) x (8+2i): 8 x 8 for the first and 24 x 16 for the last. Its colour
            // is palette index 3+2i, so 3, 5, 7, 9 and 11. Pixels where (x+y+i) is divisible by 3
            // are left as the image was created.
            TRgbaImage picture(8 + 4 * i, 8 + 2 * i);
            for (int y = 0; y < picture.Height; ++y)
                for (int x = 0; x < picture.Width; ++x)
                    if ((x + y + i) % 3 != 0)
                        picture.Pixels[static_cast<size_t>(y * picture.Width + x)] = palette.GetColor(3 + i * 2);
            SaveStamp(folder.string(), names[i], picture);
        }
    }
    return folder.string();
}

// Puts nullptr first as the parent and forwards the rest to TForm's constructor, returning it as a
// QWidget.
template <typename TForm, typename... TArgs>
std::unique_ptr<QWidget> Make(TArgs&&... AArgs)
{
    return std::make_unique<TForm>(nullptr, std::forward<TArgs>(AArgs)...);
}

const TScreenshotRegistrar registrar({
    {"new-document", [](TFormMain& AMain) { return Make<TFormNewDocument>(AMain.Theme(), &Library()); }},
    {"new-document-tileset",
     [](TFormMain& AMain) {
         auto form = std::make_unique<TFormNewDocument>(nullptr, AMain.Theme(), &Library());
         form->SetIsTileset(true);
         return std::unique_ptr<QWidget>(std::move(form));
     }},
    {"new-document-font",
     [](TFormMain& AMain) {
         auto form = std::make_unique<TFormNewDocument>(nullptr, AMain.Theme(), &Library());
         form->SetDocumentType(TNewDocumentType::Font);
         form->findChild<QComboBox*>("Charset")->setCurrentIndex(2);
         return std::unique_ptr<QWidget>(std::move(form));
     }},
    {"resize",
     [](TFormMain& AMain) {
         // std::as_const hands the kept document over as const. &CloneDocument is passed as the
         // function the form copies documents with.
         return Make<TFormResize>(AMain.Theme(), std::as_const(Keep(SampleSprite(TDocumentKind::Static))),
                                  &CloneDocument, 0);
     }},
    {"scale", [](TFormMain& AMain) { return std::unique_ptr<QWidget>(CreateScaleForm(nullptr, AMain.Theme())); }},
    {"color-edit",
     [](TFormMain& AMain) {
         return Make<TFormColorEdit>(AMain.Theme(), std::string("Modifica il colore"), TAlphaColor(0xC0E07030),
                                     std::string("arancio"), 4);
     }},
    {"palette-properties",
     [](TFormMain& AMain) {
         return Make<TFormPaletteProperties>(AMain.Theme(),
                                             std::as_const(Keep(SampleSprite(TDocumentKind::Static))).Palette());
     }},
    {"palette-library",
     [](TFormMain& AMain) {
         return Make<TFormPalettePresets>(AMain.Theme(), Library(),
                                          std::as_const(Keep(SampleSprite(TDocumentKind::Static))).Palette());
     }},
    {"outline",
     [](TFormMain& AMain) {
         return Make<TFormOutline>(AMain.Theme(), TOutlineOptions::Default(), TOutlineFrames::Current, true);
     }},
    {"nine-slice",
     [](TFormMain& AMain) {
         TNineSlice slice = TNineSlice::Create(-1, 3, 3, 3, 3);
         // Only the horizontal mode is set to Tile, so the dialog shows the two directions with
         // different modes.
         slice.Horizontal = TNineSliceMode::Tile;
         return Make<TFormNineSlice>(AMain.Theme(), PanelPicture(), slice);
     }},
    {"rotations",
     [](TFormMain& AMain) {
         return Make<TFormRotations>(AMain.Theme(), std::as_const(Keep(SampleSprite(TDocumentKind::Animation))),
                                     &CloneDocument, 0, 0, 0, TRotationOptions::Default());
     }},
    {"array",
     [](TFormMain& AMain) { return Make<TFormArray>(AMain.Theme(), std::as_const(SelectedSprite()), &CloneDocument, 0, 0); }},
    {"canvas-size",
     [](TFormMain& AMain) {
         return Make<TFormCanvasSize>(AMain.Theme(), std::as_const(Keep(SampleSprite(TDocumentKind::Animation))));
     }},
    {"reference",
     [](TFormMain& AMain) {
         // A flat grey 64 x 48 image, so the dialog's controls, not the picture, carry the shot.
         TReferenceImage image = TReferenceImage::Create(64, 48, std::vector<TAlphaColor>(64 * 48, 0xFF808080));
         return Make<TFormReference>(AMain.Theme(), image, 32, 32);
     }},
    {"directions",
     [](TFormMain& AMain) { return Make<TFormDirections>(AMain.Theme(), TDirectionSettings::Default()); }},
    {"onion-settings",
     [](TFormMain& AMain) { return Make<TFormOnionSettings>(AMain.Theme(), TOnionSettings::Default()); }},
    {"stamp-create",
     [](TFormMain& AMain) {
         return Make<TFormStampCreate>(AMain.Theme(), std::as_const(SelectedSprite()), 0, 0, false,
                                       std::string("omino"));
     }},
    {"stamps", [](TFormMain& AMain) { return Make<TFormStamps>(AMain.Theme(), StampFolder()); }},
    {"stamps-empty",
     [](TFormMain& AMain) {
         // Points at a subfolder no stamp is saved into, for the dialog's look with no stamps.
         return Make<TFormStamps>(AMain.Theme(), StampFolder() + "/nessuno");
     }},
});

} // namespace

} // namespace qm
