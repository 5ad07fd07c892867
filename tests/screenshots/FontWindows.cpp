// The "Font" side panel of the real window with a small pixel font whose glyphs set the panel's
// sample text (two glyphs still empty, so the warning shows), and the font commands' dialogs.

#include "tests/screenshots/NarrowWindow.h"
#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "mainwindow/parts/UFontPart.h"
#include "tests/support/WindowParts.h"
#include "model/UBitmapFont.h"
#include "model/UPalette.h"
#include "model/USheetLayout.h"
#include "model/USpriteDocument.h"
#include "views/USidePanel.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

namespace qm {

namespace {

// Three-pixel-wide letters, five rows high, '#' for ink.
struct TGlyphPicture {
    // The character the glyph is registered for.
    char32_t Character;
    // Five strings of three characters each, read with Rows[y][x].
    const char* Rows[5];
};

// 'W' and 'Q' have only '.' rows, like the space, so they add glyphs without ink. The 30 entries
// fill the sheet cells in order.
const TGlyphPicture kGlyphs[] = {
    {U'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {U'V', {"#.#", "#.#", "#.#", "#.#", ".#."}},
    {U'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {U'R', {"##.", "#.#", "##.", "#.#", "#.#"}},
    {U'I', {"###", ".#.", ".#.", ".#.", "###"}}, {U'0', {"###", "#.#", "#.#", "#.#", "###"}},
    {U'1', {".#.", "##.", ".#.", ".#.", "###"}}, {U'2', {"##.", "..#", ".#.", "#..", "###"}},
    {U'3', {"##.", "..#", ".#.", "..#", "##."}}, {U'l', {"#..", "#..", "#..", "#..", ".##"}},
    {U'v', {"...", "#.#", "#.#", "#.#", ".#."}}, {U'e', {"...", ".#.", "###", "#..", ".##"}},
    {U'o', {"...", ".#.", "#.#", "#.#", ".#."}}, {U'c', {"...", ".##", "#..", "#..", ".##"}},
    {U'f', {".##", "#..", "##.", "#..", "#.."}}, {U'n', {"...", "##.", "#.#", "#.#", "#.#"}},
    {U't', {"#..", "##.", "#..", "#..", ".##"}}, {U's', {"...", ".##", ".#.", "..#", "##."}},
    {U'a', {"...", "##.", ".##", "#.#", ".##"}}, {U'h', {"#..", "#..", "##.", "#.#", "#.#"}},
    {U'q', {"...", ".##", "#.#", ".##", "..#"}}, {U'u', {"...", "#.#", "#.#", "#.#", ".##"}},
    {U'i', {".#.", "...", ".#.", ".#.", ".#."}}, {U'k', {"#..", "#.#", "##.", "#.#", "#.#"}},
    {U'j', {"..#", "...", "..#", "#.#", ".#."}}, {U'm', {"...", "##.", "###", "#.#", "#.#"}},
    {U'p', {"...", "##.", "#.#", "##.", "#.."}}, {U' ', {"...", "...", "...", "...", "..."}},
    {U'W', {"...", "...", "...", "...", "..."}}, {U'Q', {"...", "...", "...", "...", "..."}},
};

// With 30 glyphs and 8 columns, rows = (30 + 7) / 8 = 4, so the document is 6 x 8 = 48 pixels wide
// and 8 x 4 = 32 high.
std::unique_ptr<TSpriteDocument> SampleFont()
{
    constexpr int32_t kCell = 6, kCellHeight = 8, kColumns = 8;
    const int32_t count = static_cast<int32_t>(std::size(kGlyphs));
    const int32_t rows = (count + kColumns - 1) / kColumns;
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, kCell * kColumns, kCellHeight * rows);
    document->Palette().Add(0xFFE8743B, "arancio");
    // The layout is set on the document and also used below to place each glyph's pixels.
    const TSheetLayout layout = TSheetLayout::Create(kCell, kCellHeight, kColumns, rows, 0, 0);
    document->SetSheet(layout);
    TBitmapFont font(kCell, kCellHeight);
    for (int32_t i = 0; i < count; ++i) {
        // Glyph i is added in the same order as cell i of the layout.
        font.AddGlyph(TFontGlyph::Create(static_cast<int32_t>(kGlyphs[i].Character), -1));
        const TRect cell = layout.CellRect(i);
        // Each 3 x 5 picture is drawn at the cell's left edge one row below its top, using index
        // 1. The rest of the 6 x 8 cell stays at its initial value.
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 3; ++x)
                if (kGlyphs[i].Rows[y][x] == '#') document->Cel(0, 0).SetPixel(cell.Left + x, cell.Top + 1 + y, 1);
    }
    font.SetBaseline(6);
    font.SetLineHeight(8);
    font.SetSpacing(1);
    font.SetSpaceWidth(3);
    // Three kerning pairs, each -1: A then V, V then A, and T then A.
    font.SetKerning('A', 'V', -1);
    font.SetKerning('V', 'A', -1);
    font.SetKerning('T', 'A', -1);
    document->SetFont(&font);
    return document;
}

// Opens the sample font, refreshes the font panel, types "V" into the kerning field, lets events
// run and grabs the section. Then it closes the session again.
std::unique_ptr<QWidget> FontPanel(TFormMain& AMain)
{
    AMain.OpenDocument(SampleFont(), "");
    TDocumentSession* session = AMain.ActiveSession();
    test::PartOf<TFontPart>(AMain).UpdateFontPanel();
    // Looks up the kerning character field by its object name; if it is missing, the field is left
    // as it is.
    if (auto* kern = test::PartOf<TFontPart>(AMain).FontSection()->findChild<QLineEdit*>("FontKernChar")) kern->setText("V");
    QApplication::processEvents();
    // The grab copies the section, so the picture outlives the session closed next.
    auto picture = std::make_unique<TPictureWidget>(test::PartOf<TFontPart>(AMain).FontSection()->grab());
    AMain.CloseSession(session);
    return picture;
}

// The whole window on a 1024 x 768 screen with a font document, its panel's rows whole.
std::unique_ptr<QWidget> NarrowFontWindow(TFormMain& AMain, const std::string& ALanguage)
{
    // Captured by reference: the first lambda sets it and the second closes that same session.
    TDocumentSession* session = nullptr;
    // The language code, a setup step, a teardown step and the height 768 are handed to
    // NarrowMainWindow.
    return NarrowMainWindow(
        AMain, ALanguage,
        [&] {
            AMain.OpenDocument(SampleFont(), "");
            session = AMain.ActiveSession();
            if (auto* kern = test::PartOf<TFontPart>(AMain).FontSection()->findChild<QLineEdit*>("FontKernChar")) kern->setText("V");
        },
        [&] { AMain.CloseSession(session); }, 768);
}

// Five languages of the narrow window, then the panel on its own and two dialogs built by
// TFontPart.
std::vector<TScreenshotWindow> FontWindows()
{
    return {
        {"main-window-1024-font-it", [](TFormMain& AMain) { return NarrowFontWindow(AMain, "it"); }},
        {"main-window-1024-font-en", [](TFormMain& AMain) { return NarrowFontWindow(AMain, "en"); }},
        {"main-window-1024-font-de", [](TFormMain& AMain) { return NarrowFontWindow(AMain, "de"); }},
        {"main-window-1024-font-es", [](TFormMain& AMain) { return NarrowFontWindow(AMain, "es"); }},
        {"main-window-1024-font-fr", [](TFormMain& AMain) { return NarrowFontWindow(AMain, "fr"); }},
        {"main-font-panel", FontPanel},
        {"font-add-characters",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> { return TFontPart::NewAddCharactersDialog(nullptr, AMain.Theme()); }},
        {"font-export-bmfont",
         [](TFormMain& AMain) -> std::unique_ptr<QWidget> { return TFontPart::NewBmFontExportDialog(nullptr, AMain.Theme()); }},
    };
}

// The list is built once, when the registrar is initialised at static initialisation time.
const TScreenshotRegistrar registrar(FontWindows());

} // namespace

} // namespace qm
