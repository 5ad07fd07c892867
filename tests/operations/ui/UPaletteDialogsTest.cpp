/*
 * Tests the palette properties dialog and the palette library dialog against real palette files on
 * disk. The library fixture makes a temporary folder with builtin and personal subfolders, writes
 * GPL files into them and removes the folder after each test. TFormPalettePresets lists the loaded
 * presets, shows details and a preview for the selected one, and exposes the chosen preset and
 * apply mode. PalettePreviewGrid gives the preview's cell size and column count.
 */
#include "operations/ui/UFormPaletteProperties.h"
#include "model/UHistory.h"
#include "operations/UPaletteLibrary.h"
#include "operations/UPaletteOps.h"
#include "operations/UPalettePreset.h"
#include "operations/ui/OpsUiTestUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <filesystem>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

class PaletteProperties : public TItalianUiTest {};

class PaletteLibraryDialog : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        FRoot = MakeTestFolder("qm-palette-dialog");
        std::filesystem::create_directories(FRoot / "builtin");
        std::filesystem::create_directories(FRoot / "personal");
    }
    void TearDown() override { std::filesystem::remove_all(FRoot); }

    void Write(const char* AFolder, const char* AName, const std::string& AText)
    {
        // Each file starts with the GPL header and a Name line, followed by the given text.
        std::ofstream(FRoot / AFolder / (std::string(AName) + ".gpl")) << "GIMP Palette\nName: " << AName << "\n" << AText;
    }
    static std::string Colours(int ACount)
    {
        std::string text;
        // Colour i is written as red i, green 255 − i, blue 7, so any entry's colour follows from
        // its index.
        for (int i = 0; i < ACount; ++i) text += std::to_string(i) + " " + std::to_string(255 - i) + " 7 c\n";
        return text;
    }

    std::filesystem::path FRoot;
};

} // namespace

TEST_F(PaletteProperties, FieldsAndLimits)
{
    TPalette palette;
    for (int i = 0; i < 40; ++i) palette.Add(0xFF000000u | static_cast<TAlphaColor>(i), "");
    palette.SetPaletteName("Notte");
    TFormPaletteProperties form(nullptr, Theme(), palette);
    EXPECT_EQ(form.windowTitle(), "Proprietà della palette");
    EXPECT_EQ(form.size(), QSize(460, 236));
    auto* limit = Child<QSpinBox>(form, "Limit");
    EXPECT_EQ(limit->geometry(), QRect(160, 52, 92, 24));
    // The limit cannot go below the palette's 40 colours, so typing 12 still leaves MaxColors at
    // 40 or more.
    EXPECT_EQ(limit->minimum(), 40);
    TypeValue(limit, 12);
    EXPECT_GE(form.MaxColors(), 40);
    EXPECT_EQ(Child<QSpinBox>(form, "Bits")->maximum(), 8);
    const auto labels = form.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "ora 40 voci"; }));
    // The name comes back trimmed of its surrounding spaces.
    TypeText(Child<QLineEdit>(form, "Name"), "  Alba ");
    Click(Child<QCheckBox>(form, "Locked"));
    EXPECT_EQ(form.PaletteName(), "Alba");
    EXPECT_TRUE(form.Locked());
    EXPECT_EQ(form.ChannelBits(), 8);

    TPalette empty;
    TFormPaletteProperties blank(nullptr, Theme(), empty);
    // An empty palette still has a limit of at least 1.
    EXPECT_EQ(Child<QSpinBox>(blank, "Limit")->minimum(), 1);
}

TEST_F(PaletteProperties, ConfirmingUnchangedValuesRecordsNoStep)
{
    auto document = PaintedDocument(TDocumentKind::Static, 4, 4);
    document->Palette().SetPaletteName("Mare");
    THistory history(1 << 20);
    TPaletteOps ops(*document, history);
    // Return accepts the dialog unchanged, and SetProperties with the same values records no undo
    // step.
    const bool accepted = WithModal([](QDialog& ADialog) { TypeKey(ADialog, Qt::Key_Return); }, [&] {
        TFormPaletteProperties form(nullptr, Theme(), document->Palette());
        const bool ok = form.exec() == QDialog::Accepted;
        if (ok) ops.SetProperties(form.PaletteName(), form.MaxColors(), form.ChannelBits(), form.Locked());
        return ok;
    });
    EXPECT_TRUE(accepted);
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(PaletteLibraryDialog, EmptyLibrary)
{
    TPaletteLibrary library;
    library.Load((FRoot / "builtin").string(), (FRoot / "personal").string());
    TPalette current;
    TFormPalettePresets form(nullptr, Theme(), library, current);
    EXPECT_EQ(form.windowTitle(), "Libreria delle palette");
    EXPECT_EQ(form.size(), QSize(640, 440));
    EXPECT_EQ(Child<QLabel>(form, "Title")->text(), "Nessuna palette nella libreria");
    EXPECT_FALSE(Child<QPushButton>(form, "Apply")->isEnabled());
    // With no presets there is nothing to apply: Apply is disabled, Preset is null and the mode
    // stays NearestColor.
    EXPECT_EQ(form.Preset(), nullptr);
    EXPECT_EQ(form.Mode(), TPaletteApplyMode::NearestColor);
}

TEST_F(PaletteLibraryDialog, PresetLinesInformationAndMode)
{
    Write("builtin", "Web", "# Description: Colori del web\n# Source: https://example.org/palette\n" + Colours(3));
    // A personal template that has a bit depth and a colour limit but no colours.
    Write("personal", "Mia", "# Template: yes\n# Bits: 4\n# Colors: 32\n");
    TPaletteLibrary library;
    library.Load((FRoot / "builtin").string(), (FRoot / "personal").string());
    ASSERT_EQ(library.Count(), 2);
    TPalette current;
    current.Add(0xFFFF0000, "");
    TFormPalettePresets form(nullptr, Theme(), library, current);
    auto* list = Child<QListWidget>(form, "List");
    EXPECT_EQ(list->geometry(), QRect(16, 16, 220, 440 - 76));
    EXPECT_EQ(list->item(0)->text(), "Web");
    // Template and personal presets get suffixes in the list, and the first row is selected when
    // the form opens.
    EXPECT_EQ(list->item(1)->text(), "Mia  · modello  · personale");
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(Child<QLabel>(form, "Title")->text(), "Web");
    EXPECT_EQ(Child<QLabel>(form, "Source")->text(), "Origine: https://example.org/palette");
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "3 colori · colori liberi");
    EXPECT_TRUE(Child<QRadioButton>(form, "Nearest")->isChecked());
    EXPECT_TRUE(Child<QPushButton>(form, "Apply")->isEnabled());

    // Selecting the template switches the apply mode to KeepIndices and clears the source line.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "modello · fino a 32 voci · 4 bit per canale");
    EXPECT_EQ(Child<QLabel>(form, "Source")->text(), "");
    EXPECT_TRUE(Child<QRadioButton>(form, "Keep")->isChecked());
    EXPECT_EQ(form.Mode(), TPaletteApplyMode::KeepIndices);
    EXPECT_EQ(form.Preset(), &library.Presets(1));
}

TEST_F(PaletteLibraryDialog, PreviewCellsShrinkWithTheColourCount)
{
    int cell = 0, columns = 0;
    // 64 colours in 372 × 190 get 18 pixel cells in 18 columns. 255 colours shrink to cells of 13
    // in 24 columns, and even a 40 × 10 area keeps cells of 6.
    PalettePreviewGrid(64, 372, 190, cell, columns);
    EXPECT_EQ(cell, 18);
    EXPECT_EQ(columns, 18);
    PalettePreviewGrid(255, 372, 190, cell, columns);
    EXPECT_EQ(cell, 13);
    EXPECT_EQ(columns, 24);
    PalettePreviewGrid(255, 40, 10, cell, columns);
    EXPECT_EQ(cell, 6);

    Write("builtin", "Tanti", Colours(64));
    TPaletteLibrary library;
    library.Load((FRoot / "builtin").string(), "");
    TPalette current;
    TFormPalettePresets form(nullptr, Theme(), library, current);
    auto* preview = Child<QWidget>(form, "Preview");
    EXPECT_EQ(preview->geometry(), QRect(252, 134, 372, 190));
    QImage shot(preview->size(), QImage::Format_ARGB32);
    shot.fill(0);
    preview->render(&shot);
    // Entry 19 starts the second row of 18 cells of 18 (colour 18: 18, 237, 7).
    EXPECT_EQ(shot.pixel(9, 20 + 9), 0xFF12ED07u);
    // Cells are drawn 20 apart, so x 17 × 20 + 9 is the centre of entry 17, colour 17, 238, 7.
    EXPECT_EQ(shot.pixel(17 * 20 + 9, 9), 0xFF11EE07u);
}

TEST_F(PaletteLibraryDialog, BuiltInNamesShowInTheInterfaceLanguageAndPersonalOnesAsWritten)
{
    const std::string named = "# Group: Grigi: 1 2\n0 0 0\tNero\n133 133 133\tGrigio\n";
    Write("builtin", "Grigi 8", named);
    Write("personal", "Grigi", named);
    TPaletteLibrary library;
    library.Load((FRoot / "builtin").string(), (FRoot / "personal").string());
    ASSERT_EQ(library.Count(), 2);
    // The language is switched after loading. Built-in palette, colour and group names come out
    // translated, while personal ones stay as written; Italian is set back at the end for the
    // tests that follow.
    SetLanguage("en");
    TPalette current;
    TFormPalettePresets form(nullptr, Theme(), library, current);
    auto* list = Child<QListWidget>(form, "List");
    EXPECT_EQ(list->item(0)->text(), "Greys 8");
    EXPECT_EQ(Child<QLabel>(form, "Title")->text(), "Greys 8");
    const struct {
        int Row;
        std::vector<std::string> Names;  // palette, colours, group
    } rows[] = {{0, {"Greys 8", "Black", "Grey", "Greys"}}, {1, {"Grigi", "Nero", "Grigio", "Grigi"}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(row.Row)).center());
        // Clicking a row selects its preset, and BuildFor returns a palette carrying the names as
        // displayed.
        ASSERT_EQ(form.Preset(), &library.Presets(row.Row));
        const std::unique_ptr<TPalette> built = form.Preset()->BuildFor(current);
        EXPECT_EQ((std::vector<std::string>{built->Name(), built->GetName(1), built->GetName(2), built->GetGroup(0).Name}),
                  row.Names);
    }
    // The files keep the names they hold.
    EXPECT_EQ(library.Presets(0).Palette().GetName(1), "Nero");
    SetLanguage("it");
}
