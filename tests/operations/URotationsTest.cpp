/*
 * Covers the rotation generator: the default options, the angle each step index gives, the
 * three-digit angle labels and tag names, how facings turn, where the centre of turning comes
 * from, the validation messages, and the frames, tags, canvas growth and undo step that generation
 * produces. Most tests build a small document and take options from the local Options helper. They
 * then call ValidateRotations, GenerateRotations or RunGenerateRotations and read back pixels
 * through RowsOf or GetPixel, along with tag fields. RunGenerateRotations is the path that goes
 * through the history: it records one undo step, and a refused run leaves the history as it was.
 */
#include <gtest/gtest.h>

#include "RenderOpsTestUtils.h"
#include "algorithms/UNormalMap.h"
#include "model/ULocalization.h"
#include "operations/URotations.h"

using namespace qm;
using namespace qm::test;

namespace {

// Starts from the stored defaults so only the angle count and method change; this helper uses
// Nearest rather than the default RotSprite, so quarter turns move indices exactly and pixel rows
// can be compared as text.
TRotationOptions Options(int32_t ACount, TRotateMethod AMethod = TRotateMethod::Nearest)
{
    TRotationOptions options = TRotationOptions::Default();
    options.Count = ACount;
    options.Method = AMethod;
    return options;
}

// Collects tag names in tag order so the whole list can be compared at once.
std::vector<std::string> TagNames(const TSpriteDocument& ADocument)
{
    std::vector<std::string> names;
    for (int32_t t = 0; t < ADocument.TagCount(); ++t) names.push_back(ADocument.GetTag(t).Name());
    return names;
}

} // namespace

TEST(Rotations, DefaultsAreTheStoredOnes)
{
    // Pins every default field, so a change to TRotationOptions::Default has to be matched here.
    const TRotationOptions options = TRotationOptions::Default();
    EXPECT_EQ(options.Count, 8);
    EXPECT_TRUE(options.Clockwise);
    EXPECT_EQ(options.StartAngle, 0);
    EXPECT_EQ(options.Method, TRotateMethod::RotSprite);
    EXPECT_FALSE(options.Cleanup);
    EXPECT_EQ(options.FromFrame, 0);
    EXPECT_EQ(options.ToFrame, 0);
    EXPECT_EQ(options.Output, TRotationOutput::TagPerAngle);
    EXPECT_EQ(options.Name, "rotazione");
    EXPECT_TRUE(options.Enlarge);
    EXPECT_EQ(options.SourceFacing, TFacing::None);
}

TEST(Rotations, AnglesStepBothWaysFromTheStart)
{
    TRotationOptions options = Options(8);
    std::vector<double> angles;
    // Angle(i) steps by 360 / Count from StartAngle, so eight angles are 45 degrees apart.
    for (int32_t i = 0; i < 8; ++i) angles.push_back(options.Angle(i));
    EXPECT_EQ(angles, (std::vector<double>{0, 45, 90, 135, 180, 225, 270, 315}));
    // Counter-clockwise steps go down and wrap into 0 to 360: step 1 from 0 is -45, which becomes
    // 315.
    options.Clockwise = false;
    EXPECT_EQ(options.Angle(1), 315);
    EXPECT_EQ(options.Angle(2), 270);
    options.StartAngle = 30;
    EXPECT_EQ(options.Angle(0), 30);
    // 30 - 45 = -15, wrapped to 345.
    EXPECT_EQ(options.Angle(1), 345);
    options = Options(3);
    // Three angles step by 120.
    EXPECT_EQ(options.Angle(1), 120);
    EXPECT_EQ(options.Angle(2), 240);
}

TEST(Rotations, LabelsRoundHalvesToEven)
{
    std::vector<std::string> labels;
    const TRotationOptions options = Options(16);
    // Sixteen steps of 22.5 degrees, with halves rounded to even and zero-padded to three digits:
    // 22.5 gives "022", 67.5 "068", 112.5 "112" and 157.5 "158".
    for (int32_t i = 0; i < 16; ++i) labels.push_back(RotationAngleLabel(options.Angle(i)));
    EXPECT_EQ(labels, (std::vector<std::string>{"000", "022", "045", "068", "090", "112", "135", "158", "180", "202",
                                                "225", "248", "270", "292", "315", "338"}));
    // 359.7 rounds to 360, which wraps to "000".
    EXPECT_EQ(RotationAngleLabel(359.7), "000");
    // With one tag per angle, each name is the base name, an underscore and the label.
    EXPECT_EQ(RotationTagNames(Options(2)), (std::vector<std::string>{"rotazione_000", "rotazione_180"}));
    TRotationOptions single = Options(4);
    single.Output = TRotationOutput::SingleTag;
    // With a single tag the name is used alone, trimmed of surrounding spaces and tabs.
    single.Name = "  giro \t";
    EXPECT_EQ(RotationTagNames(single), (std::vector<std::string>{"giro"}));
}

TEST(Rotations, FacingTurnsWithMultiplesOf45Only)
{
    // Each 45 degrees moves the facing one compass step in the order S, SW, W, NW, N: 315 is seven
    // steps, which ends at SE.
    EXPECT_EQ(RotatedFacing(TFacing::S, 45), TFacing::SW);
    EXPECT_EQ(RotatedFacing(TFacing::S, 90), TFacing::W);
    EXPECT_EQ(RotatedFacing(TFacing::S, 315), TFacing::SE);
    EXPECT_EQ(RotatedFacing(TFacing::N, 0), TFacing::N);
    // SW turned by 135 is three steps: W, NW, N.
    EXPECT_EQ(RotatedFacing(TFacing::SW, 135), TFacing::N);
    // Angles that are not multiples of 45, and the None facing, give None.
    EXPECT_EQ(RotatedFacing(TFacing::S, 120), TFacing::None);
    EXPECT_EQ(RotatedFacing(TFacing::None, 90), TFacing::None);
}

TEST(Rotations, CentreComesFromPivotCanvasOrSelection)
{
    // Results are in half pixels: the 3 x 3 centre (1.5, 1.5) comes back as (3, 3).
    TSpriteDocument square(TDocumentKind::Static, 3, 3);
    EXPECT_EQ(RotationCentre2(square), (TPoint{3, 3}));
    TSpriteDocument wide(TDocumentKind::Static, 4, 3);
    // The 4 x 3 centre (2, 1.5) would be (4, 3) but (4, 4) is expected, so both coordinates share
    // a parity; a quarter turn then maps pixel centres onto pixel centres.
    EXPECT_EQ(RotationCentre2(wide), (TPoint{4, 4}));
    TSelection selection(4, 3);
    selection.SelectRect({1, 0, 2, 2});
    wide.SetSelection(selection);
    // A selection takes over from the canvas: columns 1 to 2 and rows 0 to 2 give (3, 2), expected
    // as (3, 3).
    EXPECT_EQ(RotationCentre2(wide), (TPoint{3, 3}));
    auto grids = wide.Grids().Clone();
    grids->HasPivot = true;
    grids->Pivot = {2, 1};
    wide.SetGrids(*grids);
    // A pivot takes over from the selection and is doubled as it stands: (2, 1) gives (4, 2).
    EXPECT_EQ(RotationCentre2(wide), (TPoint{4, 2}));
    // A pivot stored far away is refused by the canvas limit, never turned with overflow.
    grids->Pivot = {2147483647, -2147483647};
    wide.SetGrids(*grids);
    // A pixel gives the check some content to turn, so the far pivot ends in the size refusal.
    wide.Cel(0, 0).SetPixel(1, 1, 1);
    EXPECT_EQ(ValidateRotations(wide, TRotationOptions::Default()), "Il canvas allargato supererebbe 4096 pixel");
}

TEST(Rotations, ValidationReportsTheFirstProblem)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(3, 3, 1);
    const auto check = [&](const TRotationOptions& AOptions) { return ValidateRotations(*document, AOptions); };
    // An empty message means the options are accepted.
    EXPECT_EQ(check(Options(8)), "");
    EXPECT_EQ(check(Options(1)), "Il numero di angoli va da 2 a 64");
    EXPECT_EQ(check(Options(65)), "Il numero di angoli va da 2 a 64");
    TRotationOptions options = Options(8);
    options.Name = "   ";
    EXPECT_EQ(check(options), "Serve un nome per l'animazione");
    options = Options(8);
    // The document has frames 0 and 1, so ending at frame 2 is out of range.
    options.ToFrame = 2;
    EXPECT_EQ(check(options), "I frame di partenza non sono validi");
    options.ToFrame = 1;
    // A single tag that holds one frame per angle is refused when two source frames are chosen.
    options.Output = TRotationOutput::SingleTag;
    EXPECT_EQ(check(options), "Un solo tag con un frame per angolo vale solo da un frame");
    // Frame 1 was added empty, so the range 1 to 1 has nothing to turn.
    options.FromFrame = 1;
    EXPECT_EQ(check(options), "I frame di partenza sono vuoti");
    options = Options(4);
    // Four angles make rotazione_000, _090, _180 and _270, so an existing rotazione_180 collides.
    document->AddTag("rotazione_180", 0, 0, TAnimDirection::Forward);
    EXPECT_EQ(check(options), "Esiste già il tag «rotazione_180»");
    document->DeleteTag(0);
    // Pixels in opposite corners make sure the content turned about the far pivot spreads wide.
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(0, 0).SetPixel(7, 7, 1);
    options.Count = 8;
    // Turning about a far pivot throws the content thousands of pixels away.
    auto grids = document->Grids().Clone();
    grids->HasPivot = true;
    grids->Pivot = {2100, 4};
    document->SetGrids(*grids);
    EXPECT_EQ(check(options), "Il canvas allargato supererebbe 4096 pixel");
    // Without enlarging, the canvas keeps its size, so the same far pivot is accepted.
    options.Enlarge = false;
    EXPECT_EQ(check(options), "");

    TSpriteDocument sheet(TDocumentKind::Static, 8, 8);
    sheet.SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    // A static document laid out as a sheet is refused.
    EXPECT_EQ(ValidateRotations(sheet, Options(8)),
              "Le rotazioni si generano nelle animazioni e negli sprite, non nei fogli, nei tileset e nei font");
}

TEST(Rotations, FrameLimitCountsEverySourceFrameAndAngle)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 2, 2);
    // Adds 9808 frames to the first, for 9809.
    for (int32_t f = 1; f < 9809; ++f) document->AddFrame(-1, 100);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    TRotationOptions options = Options(64);
    options.ToFrame = 2;
    // Sixty-four angles for source frames 0 to 2 add 192 frames: 9809 + 192 = 10001, one over the
    // limit.
    EXPECT_EQ(ValidateRotations(*document, options), "Troppi frame: al massimo 10000");
    document->DeleteFrame(9808);
    // After one deletion, 9808 + 192 = 10000, exactly the limit.
    EXPECT_EQ(ValidateRotations(*document, options), "");
}

TEST(Rotations, StaticSpriteBecomesAnAnimationOfTaggedTurns)
{
    TSpriteDocument document(TDocumentKind::Static, 4, 4);
    document.Cel(0, 0).Assign(*BufferFromRows({"....", ".12.", "....", "...."}));
    TRotationOptions options = Options(4);
    options.Enlarge = false;
    // The original frame stays at 0 and frames 1 to 4 hold the turns of 0, 90, 180 and 270
    // degrees, one tag each.
    GenerateRotations(document, options);
    EXPECT_EQ(document.Kind(), TDocumentKind::Animation);
    ASSERT_EQ(document.FrameCount(), 5);
    EXPECT_EQ(RowsOf(document.Cel(0, 0)), (std::vector<std::string>{"....", ".12.", "....", "...."}));
    EXPECT_EQ(RowsOf(document.Cel(0, 1)), RowsOf(document.Cel(0, 0)));
    // Quarter turns clockwise about the canvas centre (2, 2).
    EXPECT_EQ(RowsOf(document.Cel(0, 2)), (std::vector<std::string>{"....", "..1.", "..2.", "...."}));
    EXPECT_EQ(RowsOf(document.Cel(0, 3)), (std::vector<std::string>{"....", "....", ".21.", "...."}));
    EXPECT_EQ(RowsOf(document.Cel(0, 4)), (std::vector<std::string>{"....", ".2..", ".1..", "...."}));
    EXPECT_EQ(TagNames(document),
              (std::vector<std::string>{"rotazione_000", "rotazione_090", "rotazione_180", "rotazione_270"}));
    EXPECT_EQ(document.GetTag(3).FromFrame(), 4);
    EXPECT_EQ(document.GetTag(3).ToFrame(), 4);
}

TEST(Rotations, EnlargingMovesContentAndPivotByTheMargins)
{
    TSpriteDocument document(TDocumentKind::Animation, 64, 64);
    document.Cel(0, 0).SetPixel(63, 63, 3);
    auto grids = document.Grids().Clone();
    grids->HasPivot = true;
    grids->Pivot = {10, 10};
    document.SetGrids(*grids);
    TRotationOptions options = Options(2);
    // Turned 180 degrees about (10, 10), the pixel lands 44 pixels beyond the left and top edges.
    EXPECT_EQ(RotationEnlargeMargins(document, options), (TPoint{44, 44}));
    GenerateRotations(document, options);
    // 64 + 2 * 44 = 152; the pivot and the original pixel move by 44, to 54 and 107.
    EXPECT_EQ(document.Width(), 152);
    EXPECT_EQ(document.Height(), 152);
    EXPECT_EQ(document.Grids().Pivot, (TPoint{54, 54}));
    EXPECT_EQ(document.Cel(0, 0).GetPixel(107, 107), 3);
    EXPECT_EQ(document.Cel(0, 1).GetPixel(107, 107), 3);
    // Frame 2 is the 180-degree turn, which puts the pixel at -44 + 44 = 0.
    EXPECT_EQ(document.Cel(0, 2).GetPixel(0, 0), 3);
    EXPECT_EQ(CountNonZero(document.Cel(0, 2)), 1);
}

TEST(Rotations, FacingDocumentsNameTagsByDirection)
{
    TSpriteDocument document(TDocumentKind::Animation, 8, 8);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Eight;
    document.SetDirections(directions);
    document.Cel(0, 0).SetPixel(4, 2, 1);
    TRotationOptions options = Options(8);
    // With eight directions and the source facing south, each angle's tag gets a facing instead of
    // an angle in its name.
    options.SourceFacing = TFacing::S;
    ASSERT_TRUE(RotationFacingsMatch(document, options));
    GenerateRotations(document, options);
    // The facings follow RotatedFacing for steps of 45 degrees from S.
    const std::vector<TFacing> expected = {TFacing::S, TFacing::SW, TFacing::W, TFacing::NW,
                                           TFacing::N, TFacing::NE, TFacing::E, TFacing::SE};
    ASSERT_EQ(document.TagCount(), 8);
    for (int32_t t = 0; t < 8; ++t) {
        EXPECT_EQ(document.GetTag(t).Name(), "rotazione");
        EXPECT_EQ(document.GetTag(t).Facing(), expected[static_cast<size_t>(t)]);
    }
    // Generating again collides with the first direction's tag, shown by its display name.
    EXPECT_EQ(ValidateRotations(document, options), TranslateFmt("Esiste già il tag «%s»", document.TagDisplayName(0)));
    // Three angles cannot name eight directions: the tags are named by angle.
    options.Count = 3;
    EXPECT_FALSE(RotationFacingsMatch(document, options));
    // A single tag cannot name eight directions either, even with eight angles.
    options.Output = TRotationOutput::SingleTag;
    options.Count = 8;
    EXPECT_FALSE(RotationFacingsMatch(document, options));
}

TEST(Rotations, SourceTagLendsDirectionAndColourAndSingleTagSpansAll)
{
    auto document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 6, 6);
    // Two source frames; frame 1 lasts 40.
    document->AddFrame(-1, 40);
    document->Cel(0, 0).SetPixel(1, 1, 2);
    document->Cel(0, 1).SetPixel(4, 1, 2);
    TAnimTag& walk = document->AddTag("walk", 0, 1, TAnimDirection::PingPong);
    walk.SetColor(0xFF123456u);
    TRotationOptions options = Options(2);
    options.ToFrame = 1;
    options.Enlarge = false;
    // 2 + 2 angles * 2 source frames = 6 frames; tag 0 is walk, and new tag 2 holds the 180-degree
    // copies at frames 4 and 5.
    GenerateRotations(*document, options);
    ASSERT_EQ(document->FrameCount(), 6);
    // Frame 3 is the 0-degree copy of source frame 1 and keeps its duration.
    EXPECT_EQ(document->GetFrame(3).Duration(), 40);
    EXPECT_EQ(document->GetTag(2).FromFrame(), 4);
    EXPECT_EQ(document->GetTag(2).ToFrame(), 5);
    EXPECT_EQ(document->GetTag(2).Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(document->GetTag(2).Color(), 0xFF123456u);

    TSpriteDocument single(TDocumentKind::Animation, 6, 6);
    single.Cel(0, 0).SetPixel(1, 1, 2);
    options = Options(4);
    options.Output = TRotationOutput::SingleTag;
    options.Name = "giro";
    // One frame plus four turns, all in the one tag spanning frames 1 to 4.
    GenerateRotations(single, options);
    ASSERT_EQ(single.TagCount(), 1);
    EXPECT_EQ(single.GetTag(0).Name(), "giro");
    EXPECT_EQ(single.GetTag(0).FromFrame(), 1);
    EXPECT_EQ(single.GetTag(0).ToFrame(), 4);
}

TEST(Rotations, NormalsTurnTheirIndicesAndReferenceLayersStayBlank)
{
    TSpriteDocument document(TDocumentKind::Animation, 4, 4);
    document.AddLayer("normals", -1).SetKind(TLayerKind::Normals);
    document.AddLayer("ref", -1).SetKind(TLayerKind::Reference);
    document.Cel(0, 0).SetPixel(1, 1, 1);
    // Layer 1 is the normals layer and layer 2 the reference layer.
    document.Cel(1, 0).SetPixel(1, 1, 20);
    document.Cel(2, 0).SetPixel(2, 2, 9);
    TRotationOptions options = Options(4);
    options.Enlarge = false;
    GenerateRotations(document, options);
    // Frame 2 is the 90-degree turn: pixel (1, 1) moves to (2, 1) and its normal index is turned
    // as well, not copied.
    EXPECT_EQ(document.Cel(1, 2).GetPixel(2, 1), RotateNormalIndex(20, 90));
    EXPECT_NE(RotateNormalIndex(20, 90), 20);
    // The reference layer's cel in a generated frame stays empty even though frame 0 had a pixel
    // there.
    EXPECT_TRUE(document.Cel(2, 2).IsEmpty());
}

TEST(Rotations, RunIsOneStepAndAFailureLeavesEverythingAlone)
{
    TSpriteDocument document(TDocumentKind::Static, 16, 16);
    for (int32_t i = 0; i < 16; ++i) document.Cel(0, 0).SetPixel(i, 1, 4);
    THistory history(1 << 26);
    // The defaults use eight angles with enlarging, giving nine frames and a wider canvas.
    RunGenerateRotations(document, history, TRotationOptions::Default());
    EXPECT_EQ(history.UndoDescription(), "Genera le rotazioni");
    EXPECT_EQ(document.FrameCount(), 9);
    EXPECT_GT(document.Width(), 16);
    // A single undo brings back the size, the kind, the frame count and the empty tag list
    // together.
    history.Undo();
    EXPECT_EQ(document.FrameCount(), 1);
    EXPECT_EQ(document.Width(), 16);
    EXPECT_EQ(document.Kind(), TDocumentKind::Static);
    EXPECT_EQ(document.TagCount(), 0);

    TRotationOptions bad = TRotationOptions::Default();
    // Seventy angles are over the limit of 64, so the run throws before changing anything.
    bad.Count = 70;
    EXPECT_THROW(RunGenerateRotations(document, history, bad), ESpriteError);
    // The history is untouched: the undone step still waits to be redone.
    EXPECT_FALSE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(document.FrameCount(), 1);
}
