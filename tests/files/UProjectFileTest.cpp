/*
 * Checks the project file end to end: the text the writer produces and the reader accepts, loading
 * with a base folder and a load report, saving to disk, cloning, and recognising a project file by
 * its contents. Most reader tests start from SmallProject, change one member of its JSON tree, and
 * check either the document read back or the exact message thrown. Format errors throw
 * EProjectFormat, while a missing or mistyped required value gives a plain ESpriteError with a
 * generic prefix. The disk tests work in a scratch folder, and one runs the test binary again as a
 * child killed part way through a save.
 */
#include "FailingWrite.h"
#include "files/UProjectFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <random>

#include <nlohmann/json.hpp>

#include "ProjectTestUtils.h"
#include "algorithms/UPngReader.h"
#include "files/UBase64.h"
#include "model/UPalette.h"
#include "support/ByteFiles.h"
#include "support/ChildTestProcess.h"
#include "support/PendingWrites.h"
#include "support/ScopedEnv.h"
#include "model/UHomeFolder.h"
#include "model/USelection.h"

namespace qm::test {
namespace {

using TJsonTree = nlohmann::ordered_json;

// A two-frame, two-layer 4 x 3 animation with three colours, as a JSON tree to edit.
TJsonTree SmallProject()
{
    TSpriteDocument doc(TDocumentKind::Animation, 4, 3);
    // Three opaque grey colours: 0xFF000000, 0xFF111111 and 0xFF222222.
    for (int i = 0; i < 3; ++i) doc.Palette().Add(0xFF000000u + static_cast<uint32_t>(i) * 0x111111u, "");
    // Adding layer "due" and a 100 ms frame makes two layers by two frames, so there are four
    // cels.
    doc.AddLayer("due", -1);
    doc.AddFrame(-1, 100);
    FillPattern(doc.Cel(0, 0), 1, 3);
    // ordered_json keeps member order, so Dump writes an edited tree back in the order the writer
    // used.
    return TJsonTree::parse(ProjectText(doc));
}

// Indents by two with plain line ends, unlike the writer's CRLF text; the reader accepts both.
std::string Dump(const TJsonTree& ATree) { return ATree.dump(2); }

// Catches TError, which defaults to the ESpriteError base. Callers pass EProjectFormat when the
// narrower type is required. An exception of any other type escapes and fails the test.
template <typename TError = ESpriteError>
void ExpectLoadError(const std::string& AText, const std::string& AMessage)
{
    try {
        LoadText(AText);
        ADD_FAILURE() << "loaded, expected: " << AMessage;
    } catch (const TError& e) {
        EXPECT_EQ(std::string(e.what()), AMessage);
    }
}

// Checks only the message prefix, and also that the error is not an EProjectFormat.
void ExpectLoadErrorStart(const std::string& AText, const std::string& APrefix)
{
    try {
        LoadText(AText);
        ADD_FAILURE() << "loaded, expected: " << APrefix;
    } catch (const ESpriteError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with(APrefix)) << e.what();
        EXPECT_EQ(dynamic_cast<const EProjectFormat*>(&e), nullptr) << "the generic failure is a plain ESpriteError";
    }
}

TEST(ProjectFile, EveryPartSurvivesAWriteAndReadAndWritesBackTheSameBytes)
{
    TScratchFolder folder;
    std::vector<std::unique_ptr<TSpriteDocument>> documents;
    documents.push_back(MakeRichAnimation(folder.Path));
    documents.push_back(MakeTilesetDocument());
    documents.push_back(MakeFontDocument());
    auto plain = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 5, 5);
    plain->SetNineSlices({TNineSlice::Create(-1, 1, 2, 1, 0)});
    documents.push_back(std::move(plain));
    for (const auto& doc : documents) {
        // Each document is written with no base and with the scratch folder. It must read back
        // equal, at version 9, and a second write must give the same bytes.
        for (const std::string& base : {std::string(), folder.Path}) {
            const std::string first = ProjectText(*doc, base);
            const auto read = LoadText(first, base);
            ExpectSameDocument(*doc, *read);
            EXPECT_EQ(read->LoadedFormatVersion(), 9);
            EXPECT_EQ(ProjectText(*read, base), first);
        }
    }
}

TEST(ProjectFile, WriterTextIsIndentedUtf8WithCrLfAndNoByteOrderMark)
{
    TScratchFolder folder;
    const std::string text = ProjectText(*MakeRichAnimation(folder.Path), folder.Path);
    // The writer's text uses two-space indents, CRLF line ends and raw UTF-8 ("è"), and starts
    // with the header members in a fixed order.
    EXPECT_TRUE(text.starts_with("{\r\n  \"format\": \"quillmere\",\r\n  \"version\": 9,\r\n  \"compatible\": 9,\r\n"
                                 "  \"kind\": \"animation\",\r\n  \"width\": 16,\r\n  \"height\": 12,\r\n  \"palette\": {\r\n"
                                 "    \"name\": \"Notte è scura\",\r\n"));
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') {
            ASSERT_EQ(text[i - 1], '\r') << "a line end without CR at " << i;
        }
    // The palette link and export paths are stored relative to the folder, climbing with ".." when
    // a path lies outside it.
    EXPECT_NE(text.find("\"paletteLink\": \"pal/main.gpl\""), std::string::npos);
    EXPECT_NE(text.find("\"path\": \"out/frame.png\""), std::string::npos);
    EXPECT_NE(text.find("\"path\": \"../elsewhere/anim.tres\""), std::string::npos);
    // Member order of the root object.
    std::vector<std::string> keys;
    const TJsonTree tree = TJsonTree::parse(text);
    for (const auto& [key, value] : tree.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"format", "version", "compatible", "kind", "width", "height", "palette",
                                              "paletteLink", "layers", "frames", "tags", "directions", "grids",
                                              "frameDataTypes", "exports"}));
}

TEST(ProjectFile, SharedCelsAreWrittenOnceByTheEarliestFrame)
{
    auto doc = MakeAnimation(7, 2, 4, 4);
    FillPattern(doc->Cel(0, 0), 2, 3);
    FillPattern(doc->Cel(1, 3), 5, 3);
    // Layer 0's cel of frame 0 is shared into frames 2 and 5. Layer 1's cel of frame 3 is shared
    // into frames 4 and 6.
    doc->LinkCels(0, {2, 5}, 0);
    doc->LinkCels(1, {4, 6}, 3);
    const TJsonTree tree = TJsonTree::parse(ProjectText(*doc));
    const auto& frames = tree["frames"];
    // A cel first seen in a frame is written as a Base64 block. Each later frame sharing it holds
    // the number of that earliest frame instead.
    EXPECT_TRUE(frames[0]["cels"][0].is_string());
    EXPECT_EQ(frames[2]["cels"][0], 0);
    EXPECT_EQ(frames[5]["cels"][0], 0);
    EXPECT_TRUE(frames[3]["cels"][1].is_string());
    EXPECT_EQ(frames[4]["cels"][1], 3);
    EXPECT_EQ(frames[6]["cels"][1], 3);
    EXPECT_TRUE(frames[1]["cels"][0].is_string());
    const auto read = LoadText(Dump(tree));
    // CelLinkGroup lists every frame of the group in ascending order, the source included.
    EXPECT_EQ(read->CelLinkGroup(0, 2), (std::vector<int32_t>{0, 2, 5}));
    EXPECT_EQ(read->CelLinkGroup(1, 6), (std::vector<int32_t>{3, 4, 6}));
    EXPECT_TRUE(read->Cel(1, 4).SameAs(&doc->Cel(1, 3)));
}

TEST(ProjectFile, CelLinksOnlyReachEarlierFrames)
{
    for (const int link : {1, 4, -1}) {
        TJsonTree tree = SmallProject();
        // Three copies of frame 1 make five frames, so 4 is a real frame that lies later than
        // frame 1.
        tree["frames"].push_back(tree["frames"][1]);
        tree["frames"].push_back(tree["frames"][1]);
        tree["frames"].push_back(tree["frames"][1]);
        // A link to the frame itself (1), to a later frame (4), or to -1 is rejected, and the
        // message echoes the number.
        tree["frames"][1]["cels"][0] = link;
        ExpectLoadError<EProjectFormat>(Dump(tree), "Collegamento di cel non valido: " + std::to_string(link));
    }
}

TEST(ProjectFile, HeaderRules)
{
    TJsonTree newer = SmallProject();
    // Version 12 still loads while "compatible" keeps the value the writer set. The compatible
    // number, not the version, decides whether the file can be read.
    newer["version"] = 12;
    EXPECT_EQ(LoadText(Dump(newer))->LoadedFormatVersion(), 12);
    // Once compatible is 10, past what the reader supports, loading fails with a message naming
    // the file's version, 12.
    newer["compatible"] = 10;
    ExpectLoadError<EProjectFormat>(Dump(newer), "Il file è stato salvato da una versione più recente di Quillmere "
                                                 "(formato 12): aggiorna Quillmere per aprirlo");
    TJsonTree noVersion = SmallProject();
    noVersion.erase("version");
    // A missing version reads as 0, which no reader supports.
    ExpectLoadError<EProjectFormat>(Dump(noVersion), "Versione del formato non supportata: 0");
    TJsonTree noCompatible = SmallProject();
    // Without "compatible", the version itself is compared: version 10 is refused and version 3
    // loads.
    noCompatible.erase("compatible");
    noCompatible["version"] = 10;
    ExpectLoadError<EProjectFormat>(Dump(noCompatible), "Il file è stato salvato da una versione più recente di "
                                                        "Quillmere (formato 10): aggiorna Quillmere per aprirlo");
    noCompatible["version"] = 3;
    EXPECT_EQ(LoadText(Dump(noCompatible))->LoadedFormatVersion(), 3);
    TJsonTree otherCase = SmallProject();
    otherCase["format"] = "Quillmere";
    // The format text is case-sensitive. An empty text, an array and a cut-off object all give the
    // same not-a-project message.
    for (const std::string& text : {Dump(otherCase), std::string(), std::string("[1, 2]"), std::string("{\"format\"")})
        ExpectLoadError<EProjectFormat>(text, "Il file non è un progetto Quillmere");
    // A byte-order mark is tolerated.
    EXPECT_NO_THROW(LoadText("\xEF\xBB\xBF" + Dump(SmallProject())));
}

TEST(ProjectFile, DocumentKindAndFrameCount)
{
    TJsonTree tree = SmallProject();
    // The kind name matches regardless of case.
    tree["kind"] = "Animation";
    EXPECT_EQ(LoadText(Dump(tree))->Kind(), TDocumentKind::Animation);
    tree["kind"] = "movie";
    ExpectLoadError<EProjectFormat>(Dump(tree), "Tipo di documento non valido: movie");
    tree["kind"] = "static";
    // A static document cannot hold SmallProject's two frames. A width of 5000 fails the size
    // check next, and its message gives both dimensions.
    ExpectLoadError(Dump(tree), "Un documento statico ha un solo frame");
    tree["width"] = 5000;
    ExpectLoadError(Dump(tree), "Dimensione non valida: 5000 x 3");
}

TEST(ProjectFile, RequiredValuesFailWithTheGenericMessage)
{
    const std::string prefix = "Il file del progetto non è valido: ";
    TJsonTree noWidth = SmallProject();
    noWidth.erase("width");
    // Each of these cases fails with the generic prefix: a missing width, a width given as text, a
    // layer that is not an object, a palette without colors, and a cel that is neither text nor a
    // number.
    ExpectLoadErrorStart(Dump(noWidth), prefix);
    TJsonTree textWidth = SmallProject();
    textWidth["width"] = "4";
    ExpectLoadErrorStart(Dump(textWidth), prefix);
    TJsonTree badLayer = SmallProject();
    badLayer["layers"][1] = 7;
    ExpectLoadErrorStart(Dump(badLayer), prefix);
    TJsonTree noColors = SmallProject();
    noColors["palette"].erase("colors");
    ExpectLoadErrorStart(Dump(noColors), prefix);
    TJsonTree badCel = SmallProject();
    badCel["frames"][1]["cels"][0] = true;
    ExpectLoadErrorStart(Dump(badCel), prefix);
    TJsonTree noLayers = SmallProject();
    noLayers["layers"] = TJsonTree::array();
    // Empty layer and frame arrays get their own EProjectFormat messages rather than the generic
    // one.
    ExpectLoadError<EProjectFormat>(Dump(noLayers), "Il progetto non ha layer");
    TJsonTree noFrames = SmallProject();
    noFrames["frames"] = TJsonTree::array();
    ExpectLoadError<EProjectFormat>(Dump(noFrames), "Il progetto non ha frame");
    TJsonTree fewCels = SmallProject();
    // Removing cel 1 from frame 1 leaves one cel for two layers.
    fewCels["frames"][1]["cels"].erase(1);
    ExpectLoadError<EProjectFormat>(Dump(fewCels), "Numero di cel diverso dal numero di layer");
    TJsonTree badDuration = SmallProject();
    badDuration["frames"][1]["duration"] = 0;
    ExpectLoadError(Dump(badDuration), "Durata del frame non valida: 0");
}

TEST(ProjectFile, CelBlocksMustDecodeToTheCanvasSize)
{
    TJsonTree tree = SmallProject();
    // The 4 x 3 canvas needs exactly 12 bytes, so 11 and 13 both fail the size check.
    const std::vector<uint8_t> short_(11, 1);
    tree["frames"][0]["cels"][0] = EncodeBytes(short_);
    ExpectLoadError<EProjectFormat>(Dump(tree), "Dimensione dei dati di un cel non valida");
    tree["frames"][0]["cels"][0] = EncodeBytes(std::vector<uint8_t>(13, 1));
    ExpectLoadError<EProjectFormat>(Dump(tree), "Dimensione dei dati di un cel non valida");
    // "@@@" is not Base64. The message keeps a fixed prefix and appends the decoder's own detail.
    tree["frames"][0]["cels"][0] = "@@@";
    try {
        LoadText(Dump(tree));
        ADD_FAILURE();
    } catch (const EProjectFormat& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Dati di un cel non leggibili: ")) << e.what();
    }
    tree["frames"][0]["cels"][0] = Base64Encode(std::vector<uint8_t>(12, 1));  // not a zlib stream
    try {
        LoadText(Dump(tree));
        ADD_FAILURE();
    } catch (const EProjectFormat& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Dati di un cel non leggibili: ")) << e.what();
    }
}

TEST(ProjectFile, PaletteLimitsAndVariants)
{
    TJsonTree tree = SmallProject();
    auto& palette = tree["palette"];
    // Seven more colours bring the palette to ten.
    for (int i = 0; i < 7; ++i) palette["colors"].push_back({{"color", "#102030FF"}, {"name", "x"}});
    palette["maxColors"] = 4;
    // A limit of 4 below the ten colours present rises to 10, while a limit of 300 is out of range
    // and refused.
    EXPECT_EQ(LoadText(Dump(tree))->Palette().MaxColors(), 10);
    palette["maxColors"] = 300;
    ExpectLoadError(Dump(tree), "Limite di colori non valido: 300");
    palette["maxColors"] = 255;
    // 10 + 246 = 256 colours is more than the limit of 255.
    for (int i = 0; i < 246; ++i) palette["colors"].push_back({{"color", "#102030FF"}});
    ExpectLoadError<EProjectFormat>(Dump(tree), "La palette ha troppi colori");

    TJsonTree variants = SmallProject();
    variants["palette"]["locked"] = true;
    // " Night\t" and the blank name are dropped, leaving night at index 0 and alba at index 1.
    // Variant colours start at palette index 1, so night's third entry, "#0000FFFF", reads as
    // 0xFF0000FF at index 3.
    variants["palette"]["variants"] = {
        {{"name", "night"}, {"colors", {"#FF0000FF", "#00FF00FF", "#0000FFFF", "#FFFFFFFF", "#000000FF"}}},
        {{"name", " Night\t"}, {"colors", {"#FFFFFFFF"}}},
        {{"name", "  "}},
        {{"name", "alba"}, {"colors", {"#abcdef80"}}}};
    const auto doc = LoadText(Dump(variants));
    const TPalette& read = doc->Palette();
    EXPECT_TRUE(read.Locked());
    ASSERT_EQ(read.VariantCount(), 2);
    EXPECT_EQ(read.GetVariantName(1), "alba");
    EXPECT_EQ(read.VariantColor(0, 3), 0xFF0000FFu);
    EXPECT_EQ(read.VariantColor(1, 1), 0x80ABCDEFu);
    // alba lists only index 1, so its index 2 shows the base colour.
    EXPECT_EQ(read.VariantColor(1, 2), read.GetColor(2));

    TJsonTree badGroup = SmallProject();
    // Index 4 lies past the palette's colours.
    badGroup["palette"]["groups"] = {{{"name", "g"}, {"indices", {1, 4}}}};
    ExpectLoadError<EProjectFormat>(Dump(badGroup), "Indice di gruppo non valido: 4");
    TJsonTree badColor = SmallProject();
    badColor["palette"]["colors"][0]["color"] = "#12345";
    ExpectLoadError<EProjectFormat>(Dump(badColor), "Colore non valido: #12345");
    TJsonTree bits = SmallProject();
    // Nine bits per channel is out of range.
    bits["palette"]["channelBits"] = 9;
    ExpectLoadError(Dump(bits), "Profondità per canale non valida: 9 bit");
}

TEST(ProjectFile, LayerFieldsReadLeniently)
{
    TJsonTree tree = SmallProject();
    // An opacity of 300 comes back as 44, which is 300 - 256. A visible flag given as text is
    // ignored, and the layer stays visible.
    tree["layers"][0]["opacity"] = 300;
    tree["layers"][0]["visible"] = "no";
    // Unlike the blend names, the layer kind is case-sensitive: "Reference" reads as a normal
    // layer.
    tree["layers"][1]["kind"] = "Reference";
    // An empty image gives an empty reference. A scale of 0 reads as 1, and a scale of 5000 is
    // capped at 1600.
    tree["layers"][1]["reference"] = {{"image", ""}, {"scale", 0}};
    auto doc = LoadText(Dump(tree));
    EXPECT_EQ(doc->GetLayer(0).Opacity(), 44);
    EXPECT_TRUE(doc->GetLayer(0).Visible());
    EXPECT_EQ(doc->GetLayer(1).Kind(), TLayerKind::Normal);
    tree["layers"][1]["kind"] = "reference";
    doc = LoadText(Dump(tree));
    EXPECT_TRUE(doc->GetLayer(1).IsReference());
    EXPECT_TRUE(doc->GetLayer(1).Reference().IsEmpty());
    EXPECT_EQ(doc->GetLayer(1).Reference().Scale, 1);
    tree["layers"][1]["reference"]["scale"] = 5000;
    EXPECT_EQ(LoadText(Dump(tree))->GetLayer(1).Reference().Scale, 1600);
    tree["layers"][0]["blend"] = "Screen";
    EXPECT_EQ(LoadText(Dump(tree))->GetLayer(0).BlendMode(), TBlendMode::Screen);
    tree["layers"][0]["blend"] = "darken";
    ExpectLoadError<EProjectFormat>(Dump(tree), "Fusione non valido: darken");
    tree["layers"][0]["blend"] = "normal";
    // Bytes 1, 2, 3 are not a PNG, so the error comes from the PNG reader as EPngFormat.
    tree["layers"][1]["reference"]["image"] = Base64Encode(std::vector<uint8_t>{1, 2, 3});
    try {
        LoadText(Dump(tree));
        ADD_FAILURE();
    } catch (const ESpriteError& e) {
        EXPECT_NE(dynamic_cast<const EPngFormat*>(&e), nullptr) << "a broken picture is reported by the PNG reader";
    }
}

TEST(ProjectFile, TagsNineSlicesAndDirections)
{
    TJsonTree tree = SmallProject();
    // from -3 clamps to 0, and to 9 clamps to the last frame, 1. "PINGPONG" matches regardless of
    // case, but facing matches only "nw" in lower case. An empty colour takes the default colour
    // for the tag's position.
    tree["tags"] = {{{"name", "a"}, {"from", -3}, {"to", 9}, {"direction", "PINGPONG"}, {"facing", "nw"}},
                    {{"name", "b"}, {"facing", "NW"}, {"color", ""}}};
    // Only the second slice survives. Its "fit" reads as TileFit, and the missing vertical mode
    // reads as Stretch.
    tree["nineSlice"] = {{{"cell", -1}, {"left", -4}, {"top", 1}, {"h", "tile"}, {"v", "Fit"}},
                         {{"cell", -1}, {"left", 2}, {"h", "fit"}}};
    // A count given as text reads as Four. "LEFT" does not match and falls back to Right, while
    // "names" and "numbers" read as NamesOnly and Numbers.
    tree["directions"] = {{"count", "4"}, {"drawn", "LEFT"}, {"mirrors", "names"}, {"names", "numbers"}};
    const auto doc = LoadText(Dump(tree));
    ASSERT_EQ(doc->TagCount(), 2);
    EXPECT_EQ(doc->GetTag(0).FromFrame(), 0);
    EXPECT_EQ(doc->GetTag(0).ToFrame(), 1);
    EXPECT_EQ(doc->GetTag(0).Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(doc->GetTag(0).Facing(), TFacing::NW);
    EXPECT_EQ(doc->GetTag(1).Facing(), TFacing::None);
    EXPECT_EQ(doc->GetTag(1).Color(), DefaultTagColors[1]);
    ASSERT_EQ(doc->NineSlices().size(), 1u);
    EXPECT_EQ(doc->NineSlices()[0].Left, 2);
    EXPECT_EQ(doc->NineSlices()[0].Horizontal, TNineSliceMode::TileFit);
    EXPECT_EQ(doc->NineSlices()[0].Vertical, TNineSliceMode::Stretch);
    EXPECT_EQ(doc->Directions().Count, TDirectionCount::Four);
    EXPECT_EQ(doc->Directions().DrawnSide, TDrawnSide::Right);
    EXPECT_EQ(doc->Directions().Mirrors, TMirrorMode::NamesOnly);
    EXPECT_EQ(doc->Directions().Naming, TDirectionNaming::Numbers);
    tree["tags"] = {{{"from", 1}, {"to", 0}}};
    // A tag whose end comes before its start is refused. An unknown direction is refused too, with
    // EProjectFormat.
    ExpectLoadError(Dump(tree), "Il tag finisce prima di cominciare");
    tree["tags"] = {{{"direction", "sideways"}}};
    ExpectLoadError<EProjectFormat>(Dump(tree), "Direzione non valido: sideways");
}

TEST(ProjectFile, SheetTilesetAndFontNeedAMatchingStaticSheet)
{
    const TJsonTree tileset = TJsonTree::parse(ProjectText(*MakeTilesetDocument()));
    TJsonTree wrongSize = tileset;
    // A column count that does not fit the canvas leaves the document with no sheet and not a
    // tileset, without an error.
    wrongSize["sheet"]["columns"] = 3;
    auto doc = LoadText(Dump(wrongSize));
    EXPECT_FALSE(doc->Sheet().IsSheet());
    EXPECT_FALSE(doc->IsTileset());
    TJsonTree huge = tileset;
    // A huge cell width and spacing also leave no sheet. So does a sheet on an animation.
    huge["sheet"]["cellWidth"] = 2000000000;
    huge["sheet"]["spacing"] = 2000000000;
    EXPECT_FALSE(LoadText(Dump(huge))->Sheet().IsSheet());
    TJsonTree animation = SmallProject();
    animation["sheet"] = {{"cellWidth", 2}, {"cellHeight", 3}, {"columns", 2}, {"rows", 1}};
    EXPECT_FALSE(LoadText(Dump(animation))->Sheet().IsSheet());

    TJsonTree font = TJsonTree::parse(ProjectText(*MakeFontDocument()));
    // Only two glyphs fit the font's two cells. The -9 reads as -1, the text "x" and the
    // one-number {66} are skipped, and {68, 3} does not fit.
    font["font"]["chars"] = {{65, -9}, "x", {66}, {67, 2}, {68, 3}};
    font["font"]["baseline"] = 99;
    font["font"]["lineHeight"] = 0;
    font["font"]["kerning"] = {{65, 67, 3}, {65, 67, 0}, {66, 65}};
    doc = LoadText(Dump(font));
    ASSERT_TRUE(doc->IsFont());
    ASSERT_EQ(doc->Font()->Count(), 2);  // two cells
    EXPECT_EQ(doc->Font()->GetGlyph(0), TFontGlyph::Create(65, -1));
    EXPECT_EQ(doc->Font()->GetGlyph(1), TFontGlyph::Create(67, 2));
    // A baseline of 99 is capped at 8, and a line height of 0 rises to 1. None of the kerning
    // entries survives.
    EXPECT_EQ(doc->Font()->Baseline(), 8);
    EXPECT_EQ(doc->Font()->LineHeight(), 1);
    EXPECT_TRUE(doc->Font()->Kernings().empty());
    // A character entry with text where a number belongs fails with the generic message.
    font["font"]["chars"] = {{65, "x"}};
    ExpectLoadErrorStart(Dump(font), "Il file del progetto non è valido: ");
}

TEST(ProjectFile, CloneIsAnEqualDocumentWithItsOwnIdentities)
{
    TScratchFolder folder;
    auto doc = MakeRichAnimation(folder.Path);
    // The source claims format version 4, yet the clone reports 9.
    doc->SetLoadedFormatVersion(4);
    const auto copy = CloneDocument(*doc);
    ExpectSameDocument(*doc, *copy);
    EXPECT_EQ(copy->LoadedFormatVersion(), 9);
    EXPECT_EQ(copy->Palette().LinkPath(), doc->Palette().LinkPath());
    // The copy gets fresh layer and frame ids. The effect's source layer and frame list point at
    // the copy's new ids, not the source's.
    for (int32_t l = 0; l < doc->LayerCount(); ++l) EXPECT_NE(copy->GetLayer(l).Id(), doc->GetLayer(l).Id());
    for (int32_t f = 0; f < doc->FrameCount(); ++f) EXPECT_NE(copy->GetFrame(f).Id(), doc->GetFrame(f).Id());
    const TLayerEffect& effect = copy->GetLayer(1).Effect();
    EXPECT_EQ(effect.SourceLayerId, copy->GetLayer(0).Id());
    EXPECT_EQ(effect.FrameIds, (std::vector<int32_t>{copy->GetFrame(1).Id(), copy->GetFrame(3).Id()}));
    EXPECT_NE(&copy->Cel(0, 0), &doc->Cel(0, 0));
}

// The copy a preview renders from shows what the document shows: the variant on show (the index
// view too) and the selection, which a plain clone leaves at their defaults.
TEST(ProjectFile, CloneAsShownKeepsTheShownVariantAndTheSelection)
{
    TScratchFolder folder;
    auto doc = MakeRichAnimation(folder.Path);
    ASSERT_GT(doc->Palette().VariantCount(), 0);
    auto selection = TSelection::Create(doc->Width(), doc->Height());
    selection->SelectRect(TRect{1, 1, 3, 2});
    doc->SetSelection(*selection);
    // Checked for a variant index, the index view and the base colours in turn.
    for (const int32_t shown : {0, TPalette::kIndexView, TPalette::kBaseColors}) {
        doc->SetActiveVariant(shown);
        const auto copy = CloneDocumentAsShown(*doc);
        ExpectSameDocument(*doc, *copy);
        EXPECT_EQ(copy->Palette().ActiveVariant(), shown);
        EXPECT_TRUE(copy->Selection().SameAs(&doc->Selection()));
        // A plain clone always returns to the base colours and an empty selection.
        EXPECT_EQ(CloneDocument(*doc)->Palette().ActiveVariant(), TPalette::kBaseColors);
    }
    EXPECT_TRUE(CloneDocument(*doc)->Selection().IsEmpty());
}

TEST(ProjectFile, PaletteLinkIsRestoredOnlyForGimpPaletteFiles)
{
    TScratchFolder folder;
    TJsonTree tree = SmallProject();
    tree["paletteLink"] = "pal/../colori.gpl";
    TProjectLoadReport report;
    auto doc = LoadProjectText(Dump(tree), folder.Path, &report);
    // With a folder, the link resolves and normalises: pal/../colori.gpl becomes
    // folder/colori.gpl. Without a folder the text is kept as written.
    EXPECT_EQ(doc->Palette().LinkPath(), folder / "colori.gpl");
    EXPECT_TRUE(report.Notes.empty());
    doc = LoadProjectText(Dump(tree), {}, &report);
    EXPECT_EQ(doc->Palette().LinkPath(), "pal/../colori.gpl");
    // The extension in any letter case.
    tree["paletteLink"] = "Colori.GPL";
    doc = LoadProjectText(Dump(tree), folder.Path, &report);
    EXPECT_EQ(doc->Palette().LinkPath(), folder / "Colori.GPL");
    EXPECT_TRUE(report.Notes.empty());
    // A link without the .gpl extension is dropped and adds one note that names ".gpl". A name
    // that only contains ".gpl" earlier in it counts as one of these.
    for (const char* link : {"colori.txt", "/etc/passwd", "colori.gpl.bak"}) {
        tree["paletteLink"] = link;
        TProjectLoadReport notes;
        doc = LoadProjectText(Dump(tree), folder.Path, &notes);
        EXPECT_FALSE(doc->Palette().Linked()) << link;
        ASSERT_EQ(notes.Notes.size(), 1u) << link;
        EXPECT_NE(notes.Notes[0].find(".gpl"), std::string::npos);
    }
}

TEST(ProjectFile, ReferencesToFilesOfAnyNameRoundTrip)
{
    TScratchFolder folder;
    auto doc = LoadProjectText(Dump(SmallProject()), folder.Path);
    // Linux file names are bytes: not UTF-8, line breaks, a "%".
    const std::string link = folder / "pal\xE9\r\n100%.gpl";
    doc->Palette().SetLinkPath(link);
    auto targets = TExportTargets::Create();
    TExportTarget target;
    target.Path = folder / "out\xFF\xFE/a\nb.png";
    targets->Add(target);
    doc->SetExportTargets(*targets);
    const std::string file = folder / "progetto.quillmere";
    SaveProjectFile(*doc, file);
    const std::string text = ReadWholeFile(file);
    // After an optional byte-order mark, the saved file must still parse as JSON despite these
    // names.
    EXPECT_TRUE(nlohmann::json::accept(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text));
    TProjectLoadReport report;
    const auto loaded = LoadProjectFile(file, &report);
    EXPECT_EQ(loaded->Palette().LinkPath(), link);
    ASSERT_EQ(loaded->ExportTargets().Count(), 1);
    EXPECT_EQ(loaded->ExportTargets().GetItem(0).Path, target.Path);
    EXPECT_TRUE(report.Notes.empty());
}

TEST(ProjectFile, ExportTargetsWritingOutsideTheProjectFolderAreMarked)
{
    TScratchFolder folder;
    fs::create_directories(folder / "progetto");
    fs::create_directories(folder / "altrove");
    // A link inside the project folder that leads out of it counts as outside.
    fs::create_directory_symlink(folder / "altrove", folder / "progetto/uscita");
    TJsonTree tree = SmallProject();
    tree["exports"] = {{{"kind", "png"}, {"path", "out/a.png"}},
                       {{"kind", "png"}, {"path", "../altrove/b.png"}},
                       {{"kind", "gif"}, {"path", "/tmp/c.gif"}},
                       {{"kind", "sheet"}, {"path", "uscita/d.png"}},
                       {{"kind", "sheet"}, {"path", "./sub/../e.png"}}};
    TProjectLoadReport report;
    const auto doc = LoadProjectText(Dump(tree), folder / "progetto", &report);
    ASSERT_EQ(doc->ExportTargets().Count(), 5);
    EXPECT_EQ(doc->ExportTargets().GetItem(0).Path, folder / "progetto/out/a.png");
    // Flagged: ../altrove, the absolute /tmp path, and the path through the link. ./sub/../e.png
    // normalises into the folder and is not flagged.
    EXPECT_EQ(report.OutsideExportTargets, (std::vector<int32_t>{1, 2, 3}));
    // Nothing of the mark is written.
    EXPECT_EQ(ProjectText(*doc, folder / "progetto").find("outside"), std::string::npos);
}

// A target path written from a home folder is kept so in the project file ("~/…", "~name/…") and
// read back as the home folder of whoever opens the file, wherever the project went; one whose
// account this computer lacks stays as written (never a folder of the project named so) and is
// written back the same. Paths stored by earlier releases, full or relative, read as they did; a
// folder of the project named "~…" is written so that it stays the project's.
TEST(ProjectFile, AHomeFolderPathIsKeptAsWrittenAndReadAsTheReadersHome)
{
    TScratchFolder folder;
    for (const char* name : {"home-a", "home-b", "game", "moved/deep"}) fs::create_directories(folder / name);
    const std::string root = HomeFolderOf("root");
    ASSERT_FALSE(root.empty());
    // Builds a png target with a given path and the home folder it was chosen from.
    const auto target = [](const std::string& APath, const std::string& AHome) {
        TExportTarget item = TExportTarget::Default(TExportKind::Png);
        item.Path = APath;
        item.Home = AHome;
        return item;
    };
    auto doc = LoadProjectText(Dump(SmallProject()), folder / "game");
    auto targets = TExportTargets::Create();
    {
        // HOME is set only for the save, so "~" expands to home-a there.
        const TScopedEnv home("HOME", folder / "home-a");
        targets->Add(target(folder / "home-a/tilde/x.png", "~"));
        targets->Add(target(root + "/r.png", "~root"));
        targets->Add(target("~qm-no-such-user/u.png", "~qm-no-such-user"));
        targets->Add(target(folder / "game/~art/a.png", ""));
        targets->Add(target(folder / "home-a/full.png", ""));
        doc->SetExportTargets(*targets);
        SaveProjectFile(*doc, folder / "game/p.quillmere");
    }
    const std::string text = ReadWholeFile(folder / "game/p.quillmere");
    // Stored as written: a path from a home folder keeps its "~" form, an unknown account keeps
    // its text, a project folder named "~art" gains "./", and a plain path outside becomes
    // relative.
    for (const std::string stored : {"~/tilde/x.png", "~root/r.png", "~qm-no-such-user/u.png", "./~art/a.png", "../home-a/full.png"})
        EXPECT_NE(text.find("\"path\": \"" + stored + "\""), std::string::npos) << stored << "\n" << text;
    // Moved elsewhere and opened by another account: "~" is that account's home.
    fs::copy_file(folder / "game/p.quillmere", folder / "moved/deep/p.quillmere");
    // Set for the rest of the test, so "~" now expands to home-b.
    const TScopedEnv home("HOME", folder / "home-b");
    TProjectLoadReport report;
    const auto loaded = LoadProjectFile(folder / "moved/deep/p.quillmere", &report);
    ASSERT_EQ(loaded->ExportTargets().Count(), 5);
    const auto at = [&](int32_t AIndex) { return loaded->ExportTargets().GetItem(AIndex); };
    EXPECT_EQ(at(0).Path, folder / "home-b/tilde/x.png");
    EXPECT_EQ(at(0).Home, "~");
    EXPECT_EQ(at(1).Path, root + "/r.png");
    EXPECT_EQ(at(1).Home, "~root");
    EXPECT_EQ(at(2).Path, "~qm-no-such-user/u.png");
    EXPECT_EQ(at(3).Path, folder / "moved/deep/~art/a.png");
    EXPECT_EQ(at(3).Home, "");
    // The relative path written from game/ resolves against moved/deep/, so it follows the project
    // to moved/home-a/full.png.
    EXPECT_EQ(at(4).Path, folder / "moved/home-a/full.png");
    // Every one of them but the project's own folder lies outside it: held, as any such path read.
    EXPECT_EQ(report.OutsideExportTargets, (std::vector<int32_t>{0, 1, 2, 4}));
    // Written back as they were written.
    SaveProjectFile(*loaded, folder / "moved/deep/p.quillmere");
    const std::string again = ReadWholeFile(folder / "moved/deep/p.quillmere");
    for (const std::string stored : {"~/tilde/x.png", "~root/r.png", "~qm-no-such-user/u.png", "./~art/a.png"})
        EXPECT_NE(again.find("\"path\": \"" + stored + "\""), std::string::npos) << stored;
    // What an earlier release stored reads as it did.
    TJsonTree tree = SmallProject();
    // Paths stored without a home tag read as before: relative ones against the folder and
    // normalised, absolute ones as written, and Home stays empty.
    tree["exports"] = {{{"kind", "png"}, {"path", "../../home/u/tilde/x.png"}}, {{"kind", "png"}, {"path", "out/x.png"}},
                       {{"kind", "png"}, {"path", "/abs/x.png"}}};
    const auto earlier = LoadProjectText(Dump(tree), folder / "game");
    EXPECT_EQ(earlier->ExportTargets().GetItem(0).Path, fs::path(folder / "game/../../home/u/tilde/x.png").lexically_normal().string());
    EXPECT_EQ(earlier->ExportTargets().GetItem(1).Path, folder / "game/out/x.png");
    EXPECT_EQ(earlier->ExportTargets().GetItem(2).Path, "/abs/x.png");
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(earlier->ExportTargets().GetItem(i).Home, "");
}

TEST(ProjectFile, SaveReplacesTheFileAtomicallyAndKeepsItsPermissions)
{
    TScratchFolder folder;
    auto doc = MakeRichAnimation(folder.Path);
    const std::string file = folder / "a.quillmere";
    SaveProjectFile(*doc, file);
    const std::string first = ReadWholeFile(file);
    EXPECT_EQ(first, ProjectText(*doc, folder.Path));
    // The mode set here must survive the next save, which replaces the file.
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    doc->GetLayer(0).SetName("rinominato");
    SaveProjectFile(*doc, file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left beside the project after a successful save.
    EXPECT_TRUE(test::TemporaryNames(folder.Path).empty());
    ExpectSameDocument(*doc, *LoadProjectFile(file));

    // A save that fails part-way (the disk fills up) leaves the old file whole and no temporary file.
    const std::string saved = ReadWholeFile(file);
    doc->GetLayer(0).SetName("mai salvato");
    // A 64-byte file size limit makes the write fail. Limited says the limit was applied, and
    // Raised says SaveProjectFile threw.
    const test::TLimitedWrite run = test::RunWithFileSizeLimit(64, [&] { SaveProjectFile(*doc, file); });
    ASSERT_TRUE(run.Limited) << "the write ran without its size limit";
    EXPECT_TRUE(run.Raised);
    EXPECT_EQ(ReadWholeFile(file), saved);
    EXPECT_TRUE(test::TemporaryNames(folder.Path).empty());

    // A link to the project stays a link; the file it names is replaced.
    const std::string link = folder / "collegamento.quillmere";
    fs::create_symlink(file, link);
    // Saving through a link keeps the link and replaces the file it points to.
    SaveProjectFile(*doc, link);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(LoadProjectFile(file)->GetLayer(0).Name(), "mai salvato");
    // A missing file throws std::system_error.
    EXPECT_THROW(LoadProjectFile(folder / "manca.quillmere"), std::system_error);
}

// A project whose file is a few megabytes: noise of 16 colours in every cel.
std::unique_ptr<TSpriteDocument> LargeNoisyProject()
{
    auto doc = MakeAnimation(8, 2, 384, 384);
    // Sixteen colours, each step 0x0F0F0F brighter than the last.
    for (int32_t i = 0; i < 16; ++i) doc->Palette().Add(0xFF000000u | static_cast<uint32_t>(i * 0x0F0F0F), "");
    // A fixed seed gives the same file on every run. Values from 1 to 16 in every pixel keep the
    // cels from compressing much.
    std::mt19937 random(98);
    for (int32_t f = 0; f < doc->FrameCount(); ++f)
        for (int32_t l = 0; l < doc->LayerCount(); ++l) {
            TPixelBuffer& cel = doc->Cel(l, f);
            for (int32_t y = 0; y < cel.Height(); ++y)
                for (int32_t x = 0; x < cel.Width(); ++x) cel.SetPixel(x, y, static_cast<uint8_t>(1 + random() % 16));
        }
    return doc;
}

// The test binary run again as an editor whose save of QM_PROJECT_SAVE_CHILD is killed part way:
// the system ends it (SIGXFSZ) once the file it writes passes a megabyte.
TEST(ProjectFileChild, Run)
{
    const char* path = std::getenv("QM_PROJECT_SAVE_CHILD");
    if (!path) GTEST_SKIP() << "only run as a child process";
    const auto doc = LargeNoisyProject();
    // A zero core limit keeps the killed child from writing a core dump.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // The default action for SIGXFSZ ends the process, so the parent sees death by that signal.
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit size{};
    ::getrlimit(RLIMIT_FSIZE, &size);
    // Allows 1 MiB, so the kill comes only part way through the save.
    size.rlim_cur = 1 << 20;
    // Exit code 3 means the limit could not be set, and 4 means the save finished. The parent
    // accepts neither, only death by SIGXFSZ.
    if (::setrlimit(RLIMIT_FSIZE, &size) != 0) std::_Exit(3);
    SaveProjectFile(*doc, path);
    std::_Exit(4);
}

// A save of level.quillmere killed while it writes leaves its partial hidden temporary file
// beside the project, the project whole, and the record the save made of its temporary file: the
// next save removes that file at once.
TEST(ProjectFile, TheTemporaryFileOfASaveKilledPartWayGoesAtTheNextSave)
{
    TScratchFolder scratch;
    const fs::path folder = scratch / "work";
    fs::create_directory(folder);
    const std::string file = (folder / "level.quillmere").string();
    const auto doc = LargeNoisyProject();
    SaveProjectFile(*doc, file);
    const std::string saved = ReadWholeFile(file);
    // The full save is over 1.5 MiB (3 << 19), more than the 1 MiB the child may write, so the
    // child cannot finish.
    ASSERT_GT(saved.size(), size_t{3} << 19) << "larger than what the killed save may write";
    // The child runs only ProjectFileChild.Run, with the project path in its environment.
    TChildTestProcess editor("ProjectFileChild.Run", "QM_PROJECT_SAVE_CHILD=" + file);
    ASSERT_GT(editor.Pid(), 0);
    const int status = editor.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::vector<std::string> left = TemporaryNames(folder);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".level.quillmere.")) << left[0];
    // The partial temporary file stopped exactly at the 1 MiB limit.
    EXPECT_EQ(fs::file_size(folder / left[0]), size_t{1} << 20);
    EXPECT_EQ(ReadWholeFile(file), saved);
    // The killed save left one record of its temporary file.
    EXPECT_EQ(PendingWriteRecords().size(), 1u);

    doc->GetLayer(0).SetName("salvato dopo");
    SaveProjectFile(*doc, file);
    // The next save deletes the recorded temporary file, leaving only the project, and clears the
    // record.
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"level.quillmere"});
    EXPECT_TRUE(PendingWriteRecords().empty());
    EXPECT_EQ(LoadProjectFile(file)->GetLayer(0).Name(), "salvato dopo");
}

// Beside t.quillmere, a backup of it, a copy of another project and an empty file, named as a
// save names its temporary files and untouched for two hours, stay through its saves: no record
// names them. So does ".level.quillmere.backup01.tmp" beside a save of level.quillmere, and another
// editor's temporary file of t.quillmere (an earlier release's, which records nothing), half
// written just now or long ago.
TEST(ProjectFile, ASaveLeavesTheUsersFilesNamedLikeItsTemporaryFilesAndAnotherEditorsOnes)
{
    TScratchFolder scratch;
    const fs::path folder = scratch / "work";
    fs::create_directory(folder);
    const auto doc = MakeAnimation(2, 1, 8, 8);
    SaveProjectFile(*doc, (folder / "t.quillmere").string());
    const std::string other = ProjectText(*MakeAnimation(3, 2, 16, 16));
    // Each planted name follows the temporary-file pattern, but no record names any of them.
    const std::vector<std::pair<std::string, std::string>> planted = {
        {".t.quillmere.backup01.tmp", ReadWholeFile((folder / "t.quillmere").string())},
        {".t.quillmere.abcdefgh.tmp", other},
        {".t.quillmere.empty000.tmp", ""},
        {".level.quillmere.backup01.tmp", "copia di prova"},
        {".t.quillmere.Wr1t1ng0.tmp", other.substr(0, other.size() / 2)},
    };
    for (const auto& [name, bytes] : planted) WriteWholeFile((folder / name).string(), bytes);
    for (const auto& [name, bytes] : planted) {
        // Two hours untouched, so age alone is not enough to remove them.
        ASSERT_TRUE(SetUntouchedFor(folder / name, std::chrono::hours(2))) << name;
    }

    // The half-written file is tried once fresh and once two hours old, and survives both.
    for (const std::chrono::hours age : {std::chrono::hours(0), std::chrono::hours(2)}) {
        ASSERT_TRUE(SetUntouchedFor(folder / ".t.quillmere.Wr1t1ng0.tmp", age));
        SaveProjectFile(*doc, (folder / "t.quillmere").string());
        SaveProjectFile(*doc, (folder / "level.quillmere").string());
        // The planted files plus t.quillmere and level.quillmere.
        EXPECT_EQ(FolderNames(folder).size(), planted.size() + 2);
        for (const auto& [name, bytes] : planted) EXPECT_EQ(ReadWholeFile((folder / name).string()), bytes) << name;
    }
    ExpectSameDocument(*doc, *LoadProjectFile((folder / "t.quillmere").string()));
}

TEST(ProjectFile, DeclaredSizesCannotAskForMemoryTheFileDoesNotCarry)
{
    // 1024 x 1024 pixels in 400 layers would be 400 MB of cels; the file carries a few bytes.
    TJsonTree tree = SmallProject();
    // 1024 x 1024 x 400 is 419,430,400 bytes. Each cel here carries 16 bytes, so the size check
    // fails before that memory is asked for.
    tree["width"] = 1024;
    tree["height"] = 1024;
    tree["layers"] = TJsonTree::array();
    TJsonTree cels = TJsonTree::array();
    for (int i = 0; i < 400; ++i) {
        tree["layers"].push_back(TJsonTree::object());
        cels.push_back(EncodeBytes(std::vector<uint8_t>(16, 0)));
    }
    tree["frames"] = {{{"cels", cels}}};
    ExpectLoadError<EProjectFormat>(Dump(tree), "Dimensione dei dati di un cel non valida");
    // Cel 0 of frame 0 links to frame 0 itself, which is not an earlier frame.
    tree["frames"][0]["cels"][0] = 0;
    ExpectLoadError<EProjectFormat>(Dump(tree), "Collegamento di cel non valido: 0");
    tree["frames"][0]["cels"].erase(0);
    ExpectLoadError<EProjectFormat>(Dump(tree), "Numero di cel diverso dal numero di layer");
    // With no "cels" member at all, the required-value path gives the generic message.
    tree["frames"][0].erase("cels");
    ExpectLoadErrorStart(Dump(tree), "Il file del progetto non è valido: ");
}

TEST(ProjectFile, NestingBeyondAnyRealProjectIsRefused)
{
    TJsonTree tree = SmallProject();
    std::string deep;
    // Six hundred nested arrays.
    for (int i = 0; i < 600; ++i) deep += "[";
    for (int i = 0; i < 600; ++i) deep += "]";
    // Brackets inside a string are text, not nesting, so this still loads.
    tree["layers"][0]["effect"] = {{"id", "e"}, {"values", {{"a", "[[[[ not nesting ]]]]"}}}};
    const std::string text = Dump(tree);
    EXPECT_NO_THROW(LoadText(text));
    // Swaps the closing brace for an extra member holding the deep arrays, and closes again.
    ExpectLoadError<EProjectFormat>(text.substr(0, text.size() - 1) + ", \"x\": " + deep + "}",
                                    "Il file non è un progetto Quillmere");
}

} // namespace
} // namespace qm::test

namespace qm::test {
namespace {

// A project is known by what the file holds, whatever its name: an object with the header the
// reader asks of every project ("format" "quillmere", "version", a document "kind", "width",
// "height"), in any order among the other members, after a byte order mark too; a file cut after
// the header still is one, and so is any file the program writes, however large. Nothing else
// is: a script's JSON that only says "quillmere", another format text or kind, the header deeper
// down or only past the first 64 KiB (nothing further is read), an array, a
// picture, a folder, a named pipe (which is not waited on).
TEST(ProjectFile, AProjectIsKnownByWhatTheFileHolds)
{
    TScratchFolder scratch;
    const std::string saved = ProjectText(*MakeAnimation(2, 2, 4, 4));
    // Pictures that do not compress, and a full palette: a file far larger than the bound.
    const auto big = MakeAnimation(4, 4, 128, 128);
    // 255 more colours, each named, to fill the palette.
    for (int32_t i = 0; i < 255; ++i) big->Palette().Add(0xFF000000u | static_cast<uint32_t>(i * 65793), "c" + std::to_string(i));
    uint32_t noise = 1;
    for (int32_t l = 0; l < 4; ++l)
        for (int32_t f = 0; f < 4; ++f)
            for (int32_t y = 0; y < 128; ++y)
                for (int32_t x = 0; x < 128; ++x) {
                    // A linear congruential step. Its top byte mod 255, plus 1, gives pixel values
                    // 1 to 255.
                    noise = noise * 1664525u + 1013904223u;
                    big->Cel(l, f).SetPixel(x, y, static_cast<uint8_t>(1 + (noise >> 24) % 255));
                }
    const std::string large = ProjectText(*big);
    // The large project runs past 256 KiB, well beyond the 64 KiB the check reads.
    ASSERT_GT(large.size(), size_t{256} << 10);
    // Header numbers written as 2.0 and 1e0 are still accepted as numbers.
    const std::string header = "\"kind\": \"static\", \"width\": 4, \"height\": 2.0, \"version\": 1e0";
    // 1 MiB of filler pushes the header past the 64 KiB read window.
    const std::string filler(size_t{1} << 20, 'x');
    const struct {
        const char* Name;
        std::string Bytes;
        bool Project;
    } rows[] = {
        {"hero.png", saved, true},
        {"large.json", large, true},
        {"bom.json", "\xEF\xBB\xBF" + saved, true},
        {"late.txt", "{\"layers\": [{\"format\": \"x\"}], " + header + ", \"format\": \"quillmere\"}", true},
        {"cut.bin", saved.substr(0, saved.find("\"palette\"")), true},
        {"script.json", "{\"format\": \"quillmere\", \"frames\": [{\"x\": 0}]}", false},
        {"far.json", "{\"notes\": \"" + filler + "\", \"format\": \"quillmere\", " + header + "}", false},
        {"kind.json", "{\"format\": \"quillmere\", \"kind\": \"tilemap\", \"width\": 4, \"height\": 2, \"version\": 1}", false},
        {"size.json", "{\"format\": \"quillmere\", \"kind\": \"static\", \"width\": 0, \"height\": 2, \"version\": 1}", false},
        {"other.quillmere", "{\"format\": \"Quillmere\", " + header + "}", false},
        {"deep.json", "{\"meta\": {\"format\": \"quillmere\", " + header + "}, \"frames\": []}", false},
        {"array.json", "[{\"format\": \"quillmere\", " + header + "}]", false},
        {"number.json", "{\"format\": 9, " + header + "}", false},
        {"object.json", "{\"format\": {\"quillmere\": true}, " + header + "}", false},
        {"empty.json", "", false},
        {"text.txt", "format: quillmere", false},
        {"png.png", "\x89PNG\r\n\x1A\n", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Name);
        WriteWholeFile(scratch / row.Name, row.Bytes);
        EXPECT_EQ(FileHoldsProject(scratch / row.Name), row.Project);
    }
    // A missing file, a folder and a named pipe all give false.
    EXPECT_FALSE(FileHoldsProject(scratch / "missing.quillmere"));
    fs::create_directory(scratch / "folder.quillmere");
    EXPECT_FALSE(FileHoldsProject(scratch / "folder.quillmere"));
    // Reading a FIFO with no writer could block, so this checks the pipe is not waited on.
    ASSERT_EQ(::mkfifo((scratch / "pipe.quillmere").c_str(), 0600), 0);
    EXPECT_FALSE(FileHoldsProject(scratch / "pipe.quillmere"));
}

} // namespace
} // namespace qm::test
