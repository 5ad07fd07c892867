// The window-free rules of the layer, palette, clipboard and palette-link commands.

#include "operations/UEditingCommandRules.h"
#include "operations/UPaletteLink.h"
#include "operations/UPaletteLinkCheck.h"
#include "operations/UPaletteOps.h"

#include "PaletteTestUtils.h"

#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "views/core/UDocumentSession.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <functional>

namespace qm {
namespace {

using test::GreyOf;

class EditingRules : public testing::Test {
protected:
    void SetUp() override { SetLanguage("it"); }
};

TEST_F(EditingRules, LayerControlsConvertPercentAndPickTheLayerAfterADelete)
{
    EXPECT_EQ(LayerOpacityFromPercent(50), 128);  // 127.5 rounds to the even 128
    EXPECT_EQ(LayerOpacityFromPercent(100), 255);
    EXPECT_EQ(LayerOpacityFromPercent(0), 0);
    EXPECT_EQ(LayerOpacityFromPercent(1), 3);  // 2.55
    EXPECT_EQ(LayerOpacityPercent(128), 50);
    EXPECT_EQ(LayerOpacityPercent(255), 100);
    // Deleting the top of three leaves layer 1; the layer below the bottom one stays 0.
    EXPECT_EQ(LayerAfterDelete(2, 2), 1);
    EXPECT_EQ(LayerAfterDelete(1, 2), 1);
    EXPECT_EQ(LayerAfterDelete(0, 1), 0);
    EXPECT_EQ(LayerAfterDelete(0, 0), 0);
}

TEST_F(EditingRules, NewGroupRunsFromPrimaryToSecondary)
{
    EXPECT_EQ(NewGroupMembers(7, 3), (std::vector<uint8_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(NewGroupMembers(0, 5), (std::vector<uint8_t>{5}));
    EXPECT_EQ(NewGroupMembers(4, 0), (std::vector<uint8_t>{4}));
    EXPECT_TRUE(NewGroupMembers(0, 0).empty());
}

TEST_F(EditingRules, ExportNamesTakeTheChosenFiltersExtension)
{
    const struct {
        const char* Name;
        int32_t Filter;
        const char* Expected;
    } cases[] = {
        {"/p/bosco", 1, "/p/bosco.hex"},       {"/p/bosco", 0, "/p/bosco.gpl"},
        {"/p/bosco", 2, "/p/bosco.png"},       {"/p/bosco.HEX", 0, "/p/bosco.HEX"},
        {"/p/bosco.gpl", 2, "/p/bosco.gpl"},   {"/p/bosco.txt", 1, "/p/bosco.txt.hex"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompletePaletteExportName(c.Name, c.Filter), c.Expected) << c.Name;
}

TEST_F(EditingRules, ScrollOffsetsAreWholeNumbers)
{
    int32_t value = 0;
    EXPECT_TRUE(ParseWholeNumber(" -3 ", value));
    EXPECT_EQ(value, -3);
    EXPECT_TRUE(ParseWholeNumber("+12", value));
    EXPECT_EQ(value, 12);
    for (const char* bad : {"", " ", "1.5", "3a", "--1", "99999999999"}) EXPECT_FALSE(ParseWholeNumber(bad, value)) << bad;
}

TEST_F(EditingRules, ClipboardStampCountsOnlyColoursOfVisiblePixels)
{
    TRgbaImage picture(2, 1);
    picture.Pixels = {0xFF102030u, 0x7F405060u};
    const std::string stamp = ClipboardStampOf(picture);
    // Independently: MD5 of the six bytes 10 20 30 00 00 00.
    const unsigned char bytes[] = {0x10, 0x20, 0x30, 0, 0, 0};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    ASSERT_EQ(EVP_Digest(bytes, sizeof bytes, digest, &length, EVP_md5(), nullptr), 1);
    std::string expected = "2x1:";
    for (unsigned int i = 0; i < length; ++i) expected += fmt::format("{:02x}", digest[i]);
    EXPECT_EQ(stamp, expected);
    // The exact alpha of a shown pixel and the colour of a hidden one do not count.
    TRgbaImage other = picture;
    other.Pixels = {0x80102030u, 0x00FFFFFFu};
    EXPECT_EQ(ClipboardStampOf(other), stamp);
    other.Pixels = {0xFF102031u, 0x00FFFFFFu};
    EXPECT_NE(ClipboardStampOf(other), stamp);
}

class PasteRules : public EditingRules {
protected:
    PasteRules() : Document(TDocumentKind::Static, 64, 64) { test::FillPalette(Document.Palette(), 5); }
    // The window's clipboard after copying ABuffer at AOrigin under APalette.
    void Copy(const TPixelBuffer& ABuffer, TPoint AOrigin, const TPalette& APalette)
    {
        Own.Buffer = ABuffer.Clone();
        Own.Origin = AOrigin;
        Own.Palette = APalette.Clone();
        Own.Stamp = ClipboardStampOf(ClipboardPicture(ABuffer, APalette));
    }
    TSpriteDocument Document;
    TPixelClipboard Own;
};

TEST_F(PasteRules, TheWindowsOwnCopyKeepsItsIndicesAndPlace)
{
    TPixelBuffer copied(2, 1);
    copied.SetPixel(0, 0, 3);
    copied.SetPixel(1, 0, 5);
    Copy(copied, {10, 20}, Document.Palette());
    // The system clipboard still holds the same picture: the indices come from the window's copy.
    const TRgbaImage system = ClipboardPicture(copied, Document.Palette());
    for (const TRgbaImage* picture : {&system, static_cast<const TRgbaImage*>(nullptr)}) {
        const TPasteContent content = ResolvePaste(picture, Own, Document);
        ASSERT_EQ(content.Source, TPasteSource::OwnClipboard);
        EXPECT_EQ(content.Buffer->GetPixel(0, 0), 3);
        EXPECT_EQ(content.Buffer->GetPixel(1, 0), 5);
        EXPECT_EQ(content.Origin, (TPoint{10, 20}));
    }
    // Into a smaller document the copy starts at the corner.
    TSpriteDocument small(TDocumentKind::Static, 8, 8);
    test::FillPalette(small.Palette(), 5);
    EXPECT_EQ(ResolvePaste(nullptr, Own, small).Origin, (TPoint{0, 0}));
}

TEST_F(PasteRules, AnotherPaletteRemapsTheCopyToItsNearestColours)
{
    TPalette source;
    source.Add(GreyOf(5), "");        // index 1 ≈ target 5
    source.Add(GreyOf(1) + 1, "");    // index 2 ≈ target 1
    TPixelBuffer copied(2, 1);
    copied.SetPixel(0, 0, 1);
    copied.SetPixel(1, 0, 2);
    Copy(copied, {0, 0}, source);
    const TPasteContent content = ResolvePaste(nullptr, Own, Document);
    EXPECT_EQ(content.Buffer->GetPixel(0, 0), 5);
    EXPECT_EQ(content.Buffer->GetPixel(1, 0), 1);
}

TEST_F(PasteRules, AForeignPictureIsMappedAtTheCornerWithinTheSizeLimit)
{
    TPixelBuffer copied(1, 1);
    copied.SetPixel(0, 0, 2);
    Copy(copied, {30, 30}, Document.Palette());
    TRgbaImage foreign(3, 1);
    foreign.Pixels = {(GreyOf(4) & 0x00FFFFFFu) | 0x7F000000u, (GreyOf(4) & 0x00FFFFFFu) | 0x80000000u, GreyOf(2)};
    const TPasteContent content = ResolvePaste(&foreign, Own, Document);
    ASSERT_EQ(content.Source, TPasteSource::ForeignPicture);
    EXPECT_EQ(content.Origin, (TPoint{0, 0}));
    EXPECT_EQ(content.Buffer->GetPixel(0, 0), 0) << "alpha 127 is transparent";
    EXPECT_EQ(content.Buffer->GetPixel(1, 0), 4) << "alpha 128 takes a colour";
    EXPECT_EQ(content.Buffer->GetPixel(2, 0), 2);

    TRgbaImage wide;
    wide.Width = TPixelBuffer::kMaxSide + 1;  // only the size is looked at before refusing
    wide.Height = 1;
    EXPECT_EQ(ResolvePaste(&wide, Own, Document).Source, TPasteSource::ForeignTooLarge);
    EXPECT_FALSE(ResolvePaste(&wide, Own, Document).Buffer);
    const TRgbaImage largest(TPixelBuffer::kMaxSide, TPixelBuffer::kMaxSide);
    const TPasteContent accepted = ResolvePaste(&largest, Own, Document);
    ASSERT_EQ(accepted.Source, TPasteSource::ForeignPicture);
    EXPECT_EQ(accepted.Buffer->Width(), TPixelBuffer::kMaxSide);

    TPixelClipboard empty;
    EXPECT_EQ(ResolvePaste(nullptr, empty, Document).Source, TPasteSource::None);
}

// A document whose palette is linked to a GIMP file in a folder of its own.
class LinkRules : public EditingRules {
protected:
    void SetUp() override
    {
        EditingRules::SetUp();
        Path = Folder.File("bosco.gpl");
        WriteLinkedPalette(Path, MakeDocument()->Palette());
        Open();
        EXPECT_FALSE(Session->PaletteLinkBroken);
    }
    std::unique_ptr<TSpriteDocument> MakeDocument() const
    {
        auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 8, 8);
        test::FillPalette(document->Palette(), 6);
        document->Palette().SetPaletteName("bosco");  // as the file reads back
        document->Cel(0, 0).SetPixel(0, 0, 6);
        if (!Path.empty()) document->Palette().SetLinkPath(Path);
        return document;
    }
    // The document as saved, opened into a new session as the window does.
    void Open()
    {
        Session = std::make_unique<TDocumentSession>(MakeDocument(), "", 64 << 20, 1);
        const std::string notice = Check(true, false);
        EXPECT_EQ(notice.empty(), !Session->PaletteLinkBroken) << notice;
    }
    std::string Check(bool ADirect, bool AForce) { return CheckPaletteLinkOf(*Session, ADirect, AForce, Hooks()); }
    TLinkCheckHooks Hooks()
    {
        TLinkCheckHooks hooks;
        hooks.TakeOver = [this](const TPalette& AFile) {
            ++TakeOvers;
            TPaletteOps(Session->Document(), Session->History()).ReloadLinked(AFile, "Palette aggiornata dal file");
            return true;
        };
        hooks.AskConflict = [this](const std::string&) {
            ++Questions;
            return Answer;
        };
        return hooks;
    }
    // Rewrites the file with its first colour changed; the file's time moves on.
    void ChangeFile(TAlphaColor AFirst, int32_t ACount = 6)
    {
        TPalette palette;
        test::FillPalette(palette, ACount);
        palette.SetColor(1, AFirst);
        WriteLinkedPalette(Path, palette);
        MoveTimeOn();
    }
    // Every change on disk gets a later modification time than the one before, however coarse
    // the file system's clock.
    void MoveTimeOn()
    {
        std::filesystem::last_write_time(Path, std::filesystem::last_write_time(Path) + std::chrono::seconds(++Changes));
    }
    int32_t Changes = 0;
    test::TTempFolder Folder;
    std::string Path;
    std::unique_ptr<TDocumentSession> Session;
    int32_t TakeOvers = 0;
    int32_t Questions = 0;
    TLinkConflictChoice Answer = TLinkConflictChoice::KeepDocument;
};

TEST_F(LinkRules, AChangedFileIsTakenOverOnceAsOneUndoStep)
{
    ChangeFile(0xFF0000FFu);
    EXPECT_EQ(Check(false, false), "Palette aggiornata da bosco.gpl");
    EXPECT_EQ(Session->Document().Palette().GetColor(1), 0xFF0000FFu);
    EXPECT_EQ(Session->Document().Cel(0, 0).GetPixel(0, 0), 6) << "pixels keep their indices";
    EXPECT_EQ(Session->History().UndoDescription(), "Palette aggiornata dal file");
    EXPECT_EQ(Check(false, false), "") << "nothing changed since";
    EXPECT_EQ(TakeOvers, 1);
    EXPECT_EQ(Questions, 0);
}

TEST_F(LinkRules, AMissingOrDamagedFileKeepsTheDocumentsColoursAndSaysWhy)
{
    const std::vector<TAlphaColor> before = test::ColorsOf(Session->Document().Palette());
    std::filesystem::remove(Path);
    EXPECT_EQ(Check(false, false), "File della palette collegata non trovato: bosco.gpl (si usa la copia del documento)");
    EXPECT_TRUE(Session->PaletteLinkBroken);
    EXPECT_EQ(Check(false, false), "") << "said once until the file comes back";
    EXPECT_NE(Check(false, true), "") << "a reload says it again";

    test::WriteText(Path, "not a palette at all\n");
    MoveTimeOn();
    EXPECT_EQ(Check(false, false).rfind("Palette collegata non leggibile: ", 0), 0u);
    EXPECT_TRUE(Session->PaletteLinkBroken);

    ChangeFile(0xFF00FF00u, 4);  // the drawing uses colour 6
    EXPECT_EQ(Check(false, false), "Palette collegata non usata: Il file ha 4 colori, ma il disegno usa il colore 6");
    EXPECT_TRUE(Session->PaletteLinkBroken);
    EXPECT_EQ(test::ColorsOf(Session->Document().Palette()), before);
    EXPECT_FALSE(Session->History().CanUndo());

    ChangeFile(0xFF00FF00u);  // usable again: the link mends at the next check
    EXPECT_EQ(Check(false, false), "Palette aggiornata da bosco.gpl");
    EXPECT_FALSE(Session->PaletteLinkBroken);
}

TEST_F(LinkRules, AChangeOnDiskWhileThePaletteHasOwnEditsAsksFirst)
{
    TPaletteOps(Session->Document(), Session->History()).SetColor(2, 0xFFAA0000u, "c2");
    ChangeFile(0xFF0000FFu);
    // Kept: neither side is overwritten, the question is not repeated, saving asks again.
    EXPECT_EQ(Check(false, false), "Il file bosco.gpl è cambiato: il documento tiene i suoi colori");
    EXPECT_EQ(Questions, 1);
    EXPECT_EQ(TakeOvers, 0);
    EXPECT_EQ(Session->Document().Palette().GetColor(2), 0xFFAA0000u);
    EXPECT_EQ(LoadLinkedPalette(Path)->GetColor(1), 0xFF0000FFu);
    EXPECT_EQ(Check(false, false), "");
    EXPECT_EQ(Questions, 1);
    const TPaletteFileStamp stamp = ReadFileStamp(Path);
    EXPECT_EQ(DecideLinkSave(*Session, stamp, LoadLinkedPalette(Path).get()), TLinkSaveStep::Ask);

    // Another change on disk asks again; taking the file then replaces the colours.
    Answer = TLinkConflictChoice::UseFile;
    ChangeFile(0xFF00FF00u);
    EXPECT_EQ(Check(false, false), "Palette aggiornata da bosco.gpl");
    EXPECT_EQ(Questions, 2);
    EXPECT_EQ(Session->Document().Palette().GetColor(1), 0xFF00FF00u);
    EXPECT_EQ(DecideLinkSave(*Session, ReadFileStamp(Path), LoadLinkedPalette(Path).get()), TLinkSaveStep::InStep);
}

// Opened while its file was missing, damaged or too short, the document still knows which
// colours are its own edits when the file comes back changed.
TEST_F(LinkRules, AFileBrokenAtOpeningAsksWhenItComesBackUnderOwnEdits)
{
    const struct {
        const char* name;
        std::function<void()> breakFile;
    } cases[] = {
        {"missing", [this] { std::filesystem::remove(Path); }},
        {"unreadable", [this] { test::WriteText(Path, "not a palette at all\n"); MoveTimeOn(); }},
        {"too short", [this] { ChangeFile(0xFF00FF00u, 4); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakFile();
        Open();
        EXPECT_TRUE(Session->PaletteLinkBroken);
        TPaletteOps(Session->Document(), Session->History()).SetColor(2, 0xFFAA0000u, "c2");
        Questions = TakeOvers = 0;
        ChangeFile(0xFF0000FFu);
        EXPECT_EQ(Check(false, false), "Il file bosco.gpl è cambiato: il documento tiene i suoi colori");
        EXPECT_EQ(Questions, 1);
        EXPECT_EQ(TakeOvers, 0);
        EXPECT_EQ(Session->Document().Palette().GetColor(2), 0xFFAA0000u);
    }
}

// Saving writes the document's edits by itself only over the palette file the link last read
// or wrote, unchanged; a file the user changed since is asked about (the three choices), and so
// is a user's file in its place: one that is no palette, or one found while the link was broken.
TEST_F(LinkRules, SavingWritesOwnEditsOnlyOverItsOwnUnchangedFile)
{
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool readable;
        TLinkSaveStep step;
    } rows[] = {
        {"its own file, unchanged", [] {}, true, TLinkSaveStep::Write},
        {"edited by the user since", [this] { ChangeFile(0xFF0000FFu); }, true, TLinkSaveStep::Ask},
        {"edited while the link was broken", [this] {
             std::filesystem::remove(Path);
             Check(false, false);
             ChangeFile(0xFF0000FFu);
         }, true, TLinkSaveStep::Foreign},
        {"a user's file that is no palette", [this] {
             test::WriteText(Path, "{\"format\": \"quillmere\"}\n");
             MoveTimeOn();
         }, false, TLinkSaveStep::Foreign},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriteLinkedPalette(Path, MakeDocument()->Palette());
        Open();
        TPaletteOps(Session->Document(), Session->History()).SetColor(2, 0xFFAA0000u, "c2");
        row.prepare();
        EXPECT_EQ(DecideLinkSave(*Session, ReadFileStamp(Path), row.readable ? LoadLinkedPalette(Path).get() : nullptr),
                  row.step);
    }
    std::filesystem::remove(Path);
    EXPECT_EQ(DecideLinkSave(*Session, ReadFileStamp(Path), nullptr), TLinkSaveStep::Nothing);
}

} // namespace
} // namespace qm
