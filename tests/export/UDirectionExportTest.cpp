/*
 * Tests how a document with facing tags becomes an export copy. Each derived facing either gets
 * mirrored copies of the source frames, or, in names-only mode, a tag that reuses them and that
 * the sheet marks as flipped. The helper builds a four-frame east-facing walk. The tests check the
 * copy's frames, tags, frame data and palette, while the source keeps its four frames.
 */
#include "export/UDirectionExport.h"

#include "export/ExportTestSupport.h"
#include "export/UExportRunner.h"
#include "export/USpriteSheet.h"
#include "model/UDirectionTags.h"

namespace qm {
namespace {

using namespace qm::test;

// Each frame has one pixel at (0, 0) and durations run 100 to 103; frame 0 holds one box and one
// point, so a mirrored copy can be checked against all of them.
std::unique_ptr<TSpriteDocument> WalkingEast(TMirrorMode AMirrors)
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 4);
    for (int32_t f = 0; f < 4; ++f) {
        document->SetFrameDuration(f, 100 + f);
        document->Cel(0, f).SetPixel(0, 0, 1);
    }
    TFrameData data;
    data.AddBox("hit", {0, 0, 1, 2});
    data.SetPoint("hand", {1, 1});
    document->SetFrameData(0, data);
    TAnimTag& tag = document->AddTag("walk", 0, 3, TAnimDirection::PingPong);
    tag.SetFacing(TFacing::E);
    tag.SetColor(0xFF123456u);
    TDirectionSettings directions;
    directions.Count = TDirectionCount::Four;
    directions.Mirrors = AMirrors;
    document->SetDirections(directions);
    return document;
}

TEST(DirectionExport, NoCopyWhenNothingIsDirectional)
{
    auto still = MakeDocument(TDocumentKind::Static, 2, 2);
    // A copy is made only when the document has both direction settings and a tag with a facing;
    // each of these three documents lacks one of them.
    EXPECT_EQ(DirectionExportDocument(*still), nullptr);
    auto plain = MakeDocument(TDocumentKind::Animation, 2, 2, 2);
    plain->AddTag("walk", 0, 1, TAnimDirection::Forward).SetFacing(TFacing::E);
    EXPECT_EQ(DirectionExportDocument(*plain), nullptr);  // no direction settings
    auto untagged = WalkingEast(TMirrorMode::Frames);
    untagged->GetTag(0).SetFacing(TFacing::None);
    EXPECT_FALSE(HasFacingTags(*untagged));
    EXPECT_EQ(DirectionExportDocument(*untagged), nullptr);
}

TEST(DirectionExport, MirroredFramesAreAppendedForTheDerivedFacing)
{
    auto document = WalkingEast(TMirrorMode::Frames);
    // An east-facing tag with four directions derives exactly one facing here, west.
    const auto derived = DerivedDirections(*document);
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived[0].Facing, TFacing::W);
    // Adding a variant while variant 0 stays active checks that the copy keeps the source's active
    // variant.
    document->Palette().AddVariant("notte", -1);
    document->Palette().SetActiveVariant(0);
    auto copy = DirectionExportDocument(*document);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(document->FrameCount(), 4);  // the source is untouched
    EXPECT_EQ(document->GetTag(0).Name(), "walk");
    ASSERT_EQ(copy->FrameCount(), 8);
    ASSERT_EQ(copy->TagCount(), 2);
    EXPECT_EQ(copy->GetTag(0).Name(), DirectionalName("walk", TFacing::E, TDirectionNaming::Compass));
    EXPECT_EQ(copy->GetTag(0).Facing(), TFacing::None);
    const TAnimTag& west = copy->GetTag(1);
    EXPECT_EQ(west.Name(), DirectionalName("walk", TFacing::W, TDirectionNaming::Compass));
    EXPECT_EQ(west.FromFrame(), 4);
    EXPECT_EQ(west.ToFrame(), 7);
    EXPECT_EQ(west.Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(west.Color(), 0xFF123456u);
    EXPECT_FALSE(west.MirrorExport());
    for (int32_t f = 4; f < 8; ++f) {
        EXPECT_EQ(copy->GetFrame(f).Duration(), 100 + f - 4);
        EXPECT_TRUE(copy->GetFrame(f).Mirrored());
        // In a 4-pixel-wide cel a pixel at x 0 lands at 4 - 1 - 0 = 3, while below the box's x
        // span 0 to 1 becomes 3 to 4 and the point's x 1 becomes 4 - 1 = 3.
        EXPECT_EQ(copy->Cel(0, f).GetPixel(3, 0), 1);
        EXPECT_EQ(copy->Cel(0, f).GetPixel(0, 0), 0);
    }
    EXPECT_EQ(copy->GetFrame(4).Data().Boxes()[0].Rect, (TRect{3, 0, 4, 2}));
    EXPECT_EQ(copy->GetFrame(4).Data().Points()[0].Pos, (TPoint{3, 1}));
    EXPECT_EQ(copy->Palette().ActiveVariant(), 0);
}

TEST(DirectionExport, NamesOnlyAddsAMirrorExportTagThatTheSheetMarks)
{
    auto document = WalkingEast(TMirrorMode::NamesOnly);
    auto copy = DirectionExportDocument(*document);
    ASSERT_NE(copy, nullptr);
    // Names-only mode adds no frames: the second tag spans the same frames 0 to 3 and carries the
    // mirror-export flag instead.
    EXPECT_EQ(copy->FrameCount(), 4);
    ASSERT_EQ(copy->TagCount(), 2);
    EXPECT_TRUE(copy->GetTag(1).MirrorExport());
    EXPECT_EQ(copy->GetTag(1).FromFrame(), 0);
    EXPECT_EQ(copy->GetTag(1).ToFrame(), 3);
    std::string json;
    BuildSheet(*copy, TSheetExportOptions::Default(*copy), json);
    // The flag shows up in the sheet JSON as flipH true.
    EXPECT_NE(json.find("\"flipH\": true"), std::string::npos);
}

TEST(DirectionExport, TheRunnerResolvesADisplayNameOnTheCopy)
{
    auto document = WalkingEast(TMirrorMode::Frames);
    TTempDir folder;
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Path = (folder / "walk.png").string();
    // The west name exists only on the copy, so the runner has to build the copy before it can
    // find this tag.
    sheet.TagName = DirectionalName("walk", TFacing::W, TDirectionNaming::Compass);
    const TExportOutcome outcome = RunExportTarget(*document, sheet);
    ASSERT_TRUE(outcome.Ok()) << outcome.Error;
    EXPECT_NE(ReadText(folder / "walk.json").find("\"w\": 16"), std::string::npos);  // four frames of 4 pixels
    EXPECT_EQ(document->FrameCount(), 4);
}

} // namespace
} // namespace qm
