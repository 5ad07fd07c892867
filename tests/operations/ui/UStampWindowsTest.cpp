/*
 * Tests the window that saves the selection as a custom stamp, the thumbnail tile, and the stamp
 * browser, all under the Italian UI fixture. The browser tests write real PNG files into a fresh
 * folder for each test and build a TFormStamps over it. They check that tiles are listed and
 * selected, what the buttons do, and how the rename and delete dialogs act on the files. Modal
 * dialogs are answered by callbacks queued before the click that opens them.
 */
#include "operations/ui/UFormStamps.h"
#include "operations/ui/UStampThumbnail.h"
#include "algorithms/UPngWriter.h"
#include "operations/ui/OpsUiTestUtils.h"
#include "model/ULocalization.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <filesystem>
#include <fstream>

using namespace qm;
using namespace qm::test;

namespace {

class StampCreate : public TItalianUiTest {};

class StampBrowser : public TItalianUiTest {
protected:
    void SetUp() override
    {
        TItalianUiTest::SetUp();
        // Each test gets its own folder, so the browser lists only the stamps that test saved.
        FFolder = MakeTestFolder("qm-stamp-browser");
    }
    void TearDown() override
    {
        // Drops the revealer a test installed, whose lambda captures a local string that dies with
        // the test.
        SetStampRevealer({});
        std::filesystem::remove_all(FFolder);
    }
    // Writes a stamp of one colour. AName becomes the file name, so "Rosa" is stored as Rosa.png.
    void Save(const char* AName, int AWidth, int AHeight)
    {
        TRgbaImage picture(AWidth, AHeight);
        std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0xFF20A040);
        SaveStamp(FFolder.string(), AName, picture);
    }
    std::string Folder() const { return FFolder.string(); }

    std::filesystem::path FFolder;
};

} // namespace

TEST_F(StampCreate, PreviewFollowsTheLayerChoice)
{
    // Only the lower layer gets paint, a 3 × 2 block at the origin, and the selection covers
    // exactly that block.
    auto document = PaintedDocument(TDocumentKind::Static, 8, 8);
    document->AddLayer("sopra", -1);
    document->Cel(0, 0).FillRect({0, 0, 3, 2}, 1);
    auto selection = TSelection::Create(8, 8);
    selection->SelectRect({0, 0, 3, 2});
    document->SetSelection(*selection);
    // The name " foglia/1 " comes back trimmed, with its slash replaced, as "foglia_1".
    TFormStampCreate form(nullptr, Theme(), *document, 0, 1, false, " foglia/1 ");
    EXPECT_EQ(form.windowTitle(), "Crea timbro personalizzato");
    EXPECT_EQ(form.width(), 420);
    EXPECT_EQ(Child<QWidget>(form, "Thumb")->geometry(), QRect(130, 16, 160, 160));
    EXPECT_EQ(Child<QLabel>(form, "Info")->geometry(), QRect(16, 180, 388, 20));
    EXPECT_EQ(Child<QLabel>(form, "Info")->text(), "3 × 2 pixel");
    EXPECT_EQ(form.StampName(), "foglia_1");
    EXPECT_EQ(form.Image().Pixels.front(), 0u);  // the upper layer is empty
    ASSERT_NE(ButtonNamed(form, "Salva"), nullptr);
    EXPECT_TRUE(ButtonNamed(form, "Salva")->isDefault());
    EXPECT_EQ(Child<QCheckBox>(form, "All")->toolTip(),
              "Senza: solo il livello attivo. Con: in ogni pixel il livello visibile più in alto.");

    // Ticking "All" composes the visible layers, so the lower layer's paint reaches pixel 0. The
    // thumbnail takes the selection's 3 × 2 size.
    Click(Child<QCheckBox>(form, "All"));
    EXPECT_TRUE(form.AllLayers());
    EXPECT_EQ(form.Image().Pixels.front(), 0xFFFF0000u);
    EXPECT_EQ(Child<TStampThumbnail>(form, "Thumb")->Bitmap().size(), QSize(3, 2));

    // An empty selection leaves nothing to save: the info line asks for a selection, the image is
    // 0 wide and the thumbnail has no bitmap.
    document->SetSelection(*TSelection::Create(8, 8));
    TFormStampCreate empty(nullptr, Theme(), *document, 0, 0, false, "x");
    EXPECT_EQ(Child<QLabel>(empty, "Info")->text(), "Seleziona la parte da salvare come timbro");
    EXPECT_EQ(empty.Image().Width, 0);
    EXPECT_TRUE(Child<TStampThumbnail>(empty, "Thumb")->Bitmap().isNull());
}

TEST_F(StampCreate, ThumbnailDrawsCaptionAndSelection)
{
    TStampThumbnail thumb(nullptr);
    thumb.SetTheme(Theme());
    thumb.resize(104, 122);
    TRgbaImage picture(2, 2);
    std::fill(picture.Pixels.begin(), picture.Pixels.end(), 0xFF0000FF);
    thumb.SetImage(picture);
    thumb.SetCaption("blu");
    thumb.SetSelected(true);
    // Cleared to zero, so each pixel checked below was painted by the thumbnail.
    QImage shot(thumb.size(), QImage::Format_ARGB32);
    shot.fill(0);
    thumb.render(&shot);
    // The picture fills the middle of the frame above the 18-pixel caption strip.
    EXPECT_EQ(shot.pixel(52, 52), 0xFF0000FFu);
    // A selected tile draws its left edge in the theme's accent colour.
    EXPECT_EQ(shot.pixel(1, 52), DefaultThemeTokens().Colors.Accent);
}

TEST_F(StampBrowser, EmptyFolderShowsTheHint)
{
    TFormStamps form(nullptr, Theme(), Folder());
    EXPECT_EQ(form.windowTitle(), "Timbri personalizzati");
    EXPECT_EQ(form.size(), QSize(616, 480));
    // No narrower than its two groups of buttons side by side.
    EXPECT_EQ(form.minimumSize(), QSize(616, 320));
    EXPECT_TRUE(Child<QLabel>(form, "Empty")->isVisibleTo(&form));
    EXPECT_TRUE(Child<QLabel>(form, "Empty")->text().startsWith("Nessun timbro salvato. Seleziona"));
    for (const char* name : {"Use", "Rename", "Delete"}) EXPECT_FALSE(Child<QPushButton>(form, name)->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(form, "Open")->isEnabled());
    // 616 − 16 margin − 104 button width gives x = 496. 480 − 44 gives y = 436.
    EXPECT_EQ(Child<QPushButton>(form, "Use")->mapTo(&form, QPoint(0, 0)), QPoint(616 - 16 - 104, 480 - 44));
    EXPECT_EQ(Child<QPushButton>(form, "Open")->width(), 140);
    // Margins of 16 on both sides give 616 − 32 = 584 wide. The height leaves 76 pixels for the
    // margins and the button row.
    EXPECT_EQ(Child<QScrollArea>(form, "Scroll")->geometry(), QRect(16, 16, 584, 480 - 76));
    EXPECT_EQ(form.SelectedName(), "");

    std::string revealed;
    // Records the path the browser asks to reveal and reports success. With nothing selected, that
    // path is the folder itself.
    SetStampRevealer([&](const std::string& APath) {
        revealed = APath;
        return true;
    });
    Click(Child<QPushButton>(form, "Open"));
    EXPECT_EQ(revealed, Folder());
    // Opening leaves the stamp folder in place as a directory.
    EXPECT_TRUE(std::filesystem::is_directory(FFolder));
}

// "Apri la cartella", "Rinomina…" and "Elimina" stand on the left, "Annulla" and "Usa" on the
// right: the two groups never lie over each other, in Italian and in German's longer captions,
// at the window's first size and at the smallest it can be made. The Italian window keeps its
// first size.
TEST_F(StampBrowser, TheTwoGroupsOfButtonsStayApartAtEveryWidth)
{
    for (const char* language : {"it", "de"}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        TFormStamps form(nullptr, Theme(), Folder());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        if (std::string(language) == "it") {
            EXPECT_EQ(form.size(), QSize(616, 480));
        }
        // Checks the window's first width, then 420, which lies below the minimum width.
        for (const int width : {form.width(), 420}) {
            form.resize(width, 400);
            // A resize below the minimum is clamped, so the test waits for the larger of the two.
            // For example, 420 in Italian ends at 616.
            ASSERT_TRUE(QTest::qWaitFor([&] { return form.width() == std::max(width, form.minimumWidth()); }, 3000));
            const QRect remove = Child<QPushButton>(form, "Delete")->geometry();
            const QRect cancel = Child<QPushButton>(form, "Cancel")->geometry();
            const QRect use = Child<QPushButton>(form, "Use")->geometry();
            EXPECT_LT(remove.right(), cancel.left()) << form.width();
            EXPECT_LT(cancel.right(), use.left());
            EXPECT_LE(use.right(), form.width() - 16);
        }
    }
    // Puts the fixture's language back for the tests that follow.
    SetLanguage("it");
}

TEST_F(StampBrowser, TilesSelectAndDoubleClickUses)
{
    // Tiles sort without regard to case: albero, casa, Rosa.
    Save("Rosa", 4, 4);
    Save("albero", 3, 5);
    Save("casa", 2, 2);
    TFormStamps form(nullptr, Theme(), Folder());
    ASSERT_EQ(form.Thumbs().size(), 3u);
    EXPECT_EQ(form.Thumbs()[0]->Caption(), "albero");
    EXPECT_EQ(form.Thumbs()[2]->Caption(), "Rosa");
    EXPECT_TRUE(form.Thumbs()[0]->Selected());
    // The second tile starts at x = 112, that is, one 104-pixel tile plus an 8-pixel gap.
    EXPECT_EQ(form.Thumbs()[1]->geometry(), QRect(112, 0, 104, 122));
    EXPECT_FALSE(Child<QLabel>(form, "Empty")->isVisibleTo(&form));
    for (const char* name : {"Use", "Rename", "Delete"}) EXPECT_TRUE(Child<QPushButton>(form, name)->isEnabled());

    QTest::mouseClick(form.Thumbs()[2], Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(form.SelectedName(), "Rosa");
    EXPECT_FALSE(form.Thumbs()[0]->Selected());
    EXPECT_EQ(form.SelectedFile(), (FFolder / "Rosa.png").string());

    std::string revealed;
    SetStampRevealer([&](const std::string& APath) {
        revealed = APath;
        return true;
    });
    // With a tile selected, Open reveals that stamp's file instead of the folder.
    Click(Child<QPushButton>(form, "Open"));
    EXPECT_EQ(revealed, form.SelectedFile());

    // The double click is queued to run inside exec()'s event loop. Double-clicking "casa" selects
    // it and accepts the dialog.
    QTimer::singleShot(0, [&] { QTest::mouseDClick(form.Thumbs()[1], Qt::LeftButton, Qt::NoModifier, QPoint(50, 50)); });
    const int result = form.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(form.SelectedName(), "casa");
}

TEST_F(StampBrowser, OversizedFileIsAnEmptyTileWithTheReason)
{
    // The file is written by WritePngRgba instead of SaveStamp, so an image 5000 pixels wide can
    // still be stored.
    std::filesystem::create_directories(FFolder);
    {
        std::vector<TAlphaColor> pixels(5000 * 10, 0xFFFFFFFF);
        std::ofstream out(FFolder / "enorme.png", std::ios::binary);
        WritePngRgba(out, 5000, 10, pixels);
    }
    TFormStamps form(nullptr, Theme(), Folder());
    ASSERT_EQ(form.Thumbs().size(), 1u);
    // The oversized file keeps a tile but gets no bitmap. Its tooltip names the stamp and gives
    // the reason.
    EXPECT_TRUE(form.Thumbs()[0]->Bitmap().isNull());
    EXPECT_TRUE(form.Thumbs()[0]->toolTip().startsWith("enorme: "));
    EXPECT_TRUE(form.Thumbs()[0]->toolTip().endsWith("Il timbro è troppo grande"));
}

TEST_F(StampBrowser, RenameAndDeleteThroughTheirDialogs)
{
    Save("luna", 2, 2);
    Save("sole", 2, 2);
    TFormStamps form(nullptr, Theme(), Folder());
    // Tiles are sorted, so index 1 is "sole".
    form.Select(1);
    // Renaming to the other stamp's name is refused with a message once the dialog has closed;
    // the list stays.
    std::string message;
    // Answers two modal dialogs in order: the rename dialog, then the message shown after it
    // closes.
    AnswerModals({[](QDialog& ADialog) {
                      EXPECT_EQ(ADialog.windowTitle(), "Rinomina il timbro");
                      TypeText(Child<QLineEdit>(ADialog, "Name"), "luna");
                      Click(ButtonNamed(ADialog, "Rinomina"));
                  },
                  [&](QDialog& AMessage) {
                      message = DescribeDialog(AMessage);
                      AMessage.accept();
                  }},
                 [&] { Click(Child<QPushButton>(form, "Rename")); });
    EXPECT_NE(message.find("Esiste già un timbro \"luna\""), std::string::npos) << message;
    // The refused rename leaves sole.png untouched.
    EXPECT_TRUE(std::filesystem::exists(FFolder / "sole.png"));

    WithModal(
        [](QDialog& ADialog) {
            TypeText(Child<QLineEdit>(ADialog, "Name"), "stella");
            Click(ButtonNamed(ADialog, "Rinomina"));
        },
        [&] {
            Click(Child<QPushButton>(form, "Rename"));
            return 0;
        });
    EXPECT_TRUE(std::filesystem::exists(FFolder / "stella.png"));
    // After a successful rename, the selection follows the stamp to its new name.
    EXPECT_EQ(form.SelectedName(), "stella");

    WithModal(
        [](QDialog& ADialog) {
            EXPECT_EQ(ADialog.windowTitle(), "Elimina il timbro");
            Click(ButtonNamed(ADialog, "Elimina"));
        },
        [&] {
            Click(Child<QPushButton>(form, "Delete"));
            return 0;
        });
    EXPECT_FALSE(std::filesystem::exists(FFolder / "stella.png"));
    ASSERT_EQ(form.Thumbs().size(), 1u);
    // After the delete, the selection moves to the one stamp left.
    EXPECT_EQ(form.SelectedName(), "luna");
}
