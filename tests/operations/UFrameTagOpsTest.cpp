/*
 * Tests the tag and direction operations of TFrameOps, together with the free direction queries,
 * on an animated document of six frames. A tag pairs a name with a facing. The tests expect a name
 * and facing other than None to occur only once, with range errors reported before such clashes.
 * RecognizeDirections and TagFacingGuesses read a facing from name suffixes.
 * DirectionalAnimationNames, FindDirectionTag and DerivedDirections report which facings are drawn
 * or can be mirrored under the document's direction settings. Each change is one History step, and
 * settings or renames that change nothing add none.
 */
#include <gtest/gtest.h>

#include "OperationTestUtils.h"
#include "model/UDirectionTags.h"
#include "operations/UFrameOps.h"

using namespace qm;
using namespace qm::test;

namespace {

// Template of the clash refusal; Taken puts a tag name in place of %s.
constexpr const char* kTaken = "C'è già un tag «%s» con questo orientamento";

struct TagOpsTest : testing::Test {
    std::unique_ptr<TSpriteDocument> Document = MakeAnimation(6, 1, 4, 4);
    THistory History{1 << 22};
    TFrameOps Ops{*Document, History};

    TAnimTag& Tag(int32_t AIndex) { return Document->GetTag(AIndex); }
    void AddFacing(const std::string& AName, int32_t AFrom, int32_t ATo, TFacing AFacing)
    {
        Document->AddTag(AName, AFrom, ATo, TAnimDirection::Forward).SetFacing(AFacing);
    }
};

std::string Taken(const std::string& AName)
{
    std::string text = kTaken;
    // Replaces the first %s with AName.
    return text.replace(text.find("%s"), 2, AName);
}

} // namespace

TEST_F(TagOpsTest, AddTagChecksRangeThenFacingUniqueness)
{
    // The range fails first, before any facing is looked at.
    EXPECT_EQ(RefusalOf([&] { Ops.AddTag("walk", 3, 2, TAnimDirection::Forward, TFacing::E); }),
              "Intervallo di frame non valido");
    const auto before = DocumentPicture(*Document);
    EXPECT_EQ(Ops.AddTag("walk", 0, 2, TAnimDirection::PingPong, TFacing::E), 0);
    EXPECT_EQ(Tag(0).Facing(), TFacing::E);
    EXPECT_EQ(Tag(0).Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(History.UndoDescription(), "Nuovo tag");
    ExpectUndoRedoExact(*Document, History, before);

    // A second "walk" facing E clashes. Facing None may repeat, and "Walk" counts as a different
    // name.
    EXPECT_EQ(RefusalOf([&] { Ops.AddTag("walk", 3, 4, TAnimDirection::Forward, TFacing::E); }), Taken("walk"));
    EXPECT_EQ(Ops.AddTag("walk", 3, 4, TAnimDirection::Forward, TFacing::None), 1);
    EXPECT_EQ(Ops.AddTag("walk", 5, 5, TAnimDirection::Forward, TFacing::None), 2);
    EXPECT_EQ(Ops.AddTag("Walk", 5, 5, TAnimDirection::Forward, TFacing::E), 3);
}

TEST_F(TagOpsTest, EditTagExcludesItselfFromTheUniqueCheck)
{
    AddFacing("walk", 0, 1, TFacing::E);
    AddFacing("walk", 2, 3, TFacing::W);
    const auto before = DocumentPicture(*Document);
    // Tag 0 is excluded from its own check, so it may keep its name and facing E.
    Ops.EditTag(0, "walk", 0, 2, TAnimDirection::Reverse, TFacing::E);
    EXPECT_EQ(Tag(0).ToFrame(), 2);
    EXPECT_EQ(Tag(0).Direction(), TAnimDirection::Reverse);
    EXPECT_EQ(History.UndoDescription(), "Modifica tag");
    ExpectUndoRedoExact(*Document, History, before);
    // Taking W clashes with tag 1.
    EXPECT_EQ(RefusalOf([&] { Ops.EditTag(0, "walk", 0, 1, TAnimDirection::Forward, TFacing::W); }), Taken("walk"));
    // An inverted range with a clashing facing gets the range message, so the range is checked
    // first here too.
    EXPECT_EQ(RefusalOf([&] { Ops.EditTag(0, "walk", 1, 0, TAnimDirection::Forward, TFacing::W); }),
              "Intervallo di frame non valido");

    Ops.DeleteTag(1);
    EXPECT_EQ(Document->TagCount(), 1);
    EXPECT_EQ(History.UndoDescription(), "Elimina tag");
}

TEST_F(TagOpsTest, SetDirectionsRecordsOnlyNewSettings)
{
    // Passing the current settings adds no step. The undo below shows that the count started as
    // None.
    Ops.SetDirections(Document->Directions());
    EXPECT_FALSE(History.CanUndo());
    TDirectionSettings settings;
    settings.Count = TDirectionCount::Four;
    settings.DrawnSide = TDrawnSide::Left;
    Ops.SetDirections(settings);
    EXPECT_TRUE(Document->Directions().SameAs(settings));
    EXPECT_EQ(History.UndoDescription(), "Direzioni");
    History.Undo();
    EXPECT_EQ(Document->Directions().Count, TDirectionCount::None);
}

TEST_F(TagOpsTest, RecognizeDirectionsRenamesTagsAndRaisesTheCount)
{
    Document->AddTag("walk_s", 0, 1, TAnimDirection::Forward);
    Document->AddTag("walk_e", 2, 3, TAnimDirection::Forward);
    Document->AddTag("walk_ne", 4, 5, TAnimDirection::Forward);
    AddFacing("run_w", 0, 0, TFacing::N);
    const auto before = DocumentPicture(*Document);
    // The three suffixed tags lose their suffix and gain the facing. run_w already faces N, so it
    // is skipped and keeps its full name. The diagonal NE lifts the count to Eight.
    EXPECT_EQ(Ops.RecognizeDirections(), 3);
    const TFacing expected[] = {TFacing::S, TFacing::E, TFacing::NE};
    for (int32_t t = 0; t < 3; ++t) {
        EXPECT_EQ(Tag(t).Name(), "walk");
        EXPECT_EQ(Tag(t).Facing(), expected[t]);
    }
    EXPECT_EQ(Tag(3).Name(), "run_w");
    EXPECT_EQ(Tag(3).Facing(), TFacing::N);
    EXPECT_EQ(Document->Directions().Count, TDirectionCount::Eight);
    EXPECT_EQ(History.UndoDescription(), "Riconosci le direzioni");
    ExpectUndoRedoExact(*Document, History, before);

    // A count of Eight is never lowered, and nothing left to recognise records nothing.
    Document->AddTag("idle_n", 0, 0, TAnimDirection::Forward);
    // Only idle_n is new, and the count stays at Eight even though N is a straight facing.
    EXPECT_EQ(Ops.RecognizeDirections(), 1);
    EXPECT_EQ(Document->Directions().Count, TDirectionCount::Eight);
    // Nothing is left to recognise, so the call returns 0 and adds no step.
    EXPECT_EQ(Ops.RecognizeDirections(), 0);
}

TEST_F(TagOpsTest, RecognizeDirectionsCountsOnNamingAndStraightFacings)
{
    Document->AddTag("idle", 0, 0, TAnimDirection::Forward);
    // A name without a suffix yields nothing and adds no step.
    EXPECT_EQ(Ops.RecognizeDirections(), 0);
    EXPECT_FALSE(History.CanUndo());

    Document->AddTag("run_2", 0, 0, TAnimDirection::Forward);
    // A digit suffix is not read under the starting naming. Once the naming is set to Numbers, 2
    // maps to W. The count then becomes Four, enough for a straight facing, and the naming is
    // kept.
    EXPECT_EQ(Ops.RecognizeDirections(), 0);
    TDirectionSettings numbers;
    numbers.Naming = TDirectionNaming::Numbers;
    Document->SetDirections(numbers);
    EXPECT_EQ(Ops.RecognizeDirections(), 1);
    EXPECT_EQ(Tag(1).Name(), "run");
    EXPECT_EQ(Tag(1).Facing(), TFacing::W);
    EXPECT_EQ(Document->Directions().Count, TDirectionCount::Four);
    EXPECT_EQ(Document->Directions().Naming, TDirectionNaming::Numbers);
}

TEST_F(TagOpsTest, CreateDirectionCopiesTheFirstDirectionalTagsTiming)
{
    auto still = std::make_unique<TSpriteDocument>(TDocumentKind::Static, 4, 4);
    THistory history(1 << 20);
    // A static document is refused.
    EXPECT_EQ(RefusalOf([&] { TFrameOps(*still, history).CreateDirection("walk", TFacing::S); }),
              "Le direzioni valgono per le animazioni");

    // With no "jump" tag, one frame is appended at 6 with a duration of 100, covered by a Forward
    // tag, which is tag 0.
    EXPECT_EQ(Ops.CreateDirection("jump", TFacing::N), 6);
    EXPECT_EQ(Document->FrameCount(), 7);
    EXPECT_EQ(Document->GetFrame(6).Duration(), 100);
    EXPECT_EQ(Tag(0).Direction(), TAnimDirection::Forward);
    EXPECT_EQ(Tag(0).FromFrame(), 6);
    EXPECT_EQ(History.UndoDescription(), "Nuova direzione");

    Document->AddTag("walk", 0, 5, TAnimDirection::Forward);
    Document->SetFrameDuration(1, 80);
    Document->SetFrameDuration(2, 80);
    Document->SetFrameDuration(3, 120);
    // This second "walk" is the first one with a facing. The tag over 0..5 without a facing is not
    // used as the model.
    Document->AddTag("walk", 1, 3, TAnimDirection::PingPong).SetFacing(TFacing::E);
    const auto before = DocumentPicture(*Document);
    // Three frames, matching the model's 1..3, are appended at 7..9 with durations 80, 80 and 120
    // and empty cels. The new tag copies PingPong and faces S.
    EXPECT_EQ(Ops.CreateDirection("walk", TFacing::S), 7);
    ASSERT_EQ(Document->FrameCount(), 10);
    EXPECT_EQ(Document->GetFrame(7).Duration(), 80);
    EXPECT_EQ(Document->GetFrame(9).Duration(), 120);
    EXPECT_TRUE(Document->Cel(0, 8).IsEmpty());
    const TAnimTag& added = Tag(Document->TagCount() - 1);
    EXPECT_EQ(added.FromFrame(), 7);
    EXPECT_EQ(added.ToFrame(), 9);
    EXPECT_EQ(added.Direction(), TAnimDirection::PingPong);
    EXPECT_EQ(added.Facing(), TFacing::S);
    ExpectUndoRedoExact(*Document, History, before);
    // E is already taken by the model tag.
    EXPECT_EQ(RefusalOf([&] { Ops.CreateDirection("walk", TFacing::E); }), Taken("walk"));
}

TEST_F(TagOpsTest, RenameAnimationRenamesOnlyItsDirectionalTags)
{
    AddFacing("walk", 0, 1, TFacing::S);
    AddFacing("walk", 2, 3, TFacing::E);
    Document->AddTag("walk", 0, 5, TAnimDirection::Forward);
    AddFacing("run", 4, 5, TFacing::S);

    // A name that is blank after trimming, a name that trims back to the same one, and an unknown
    // animation all change nothing.
    Ops.RenameAnimation("walk", "  \t ");
    Ops.RenameAnimation("walk", " walk ");
    Ops.RenameAnimation("missing", "new");
    EXPECT_FALSE(History.CanUndo());
    // Renaming onto an existing animation is refused.
    EXPECT_EQ(RefusalOf([&] { Ops.RenameAnimation("walk", "run"); }), "C'è già un'animazione «run»");

    const auto before = DocumentPicture(*Document);
    // The new name is trimmed. Only the two "walk" tags with a facing are renamed, not the "walk"
    // tag without one.
    Ops.RenameAnimation("walk", " stroll\n");
    EXPECT_EQ(Tag(0).Name(), "stroll");
    EXPECT_EQ(Tag(1).Name(), "stroll");
    EXPECT_EQ(Tag(2).Name(), "walk");
    EXPECT_EQ(History.UndoDescription(), "Rinomina animazione");
    ExpectUndoRedoExact(*Document, History, before);
}

TEST_F(TagOpsTest, DirectionQueriesFollowTheDrawnSide)
{
    AddFacing("walk", 0, 1, TFacing::E);
    Document->AddTag("idle", 2, 2, TAnimDirection::Forward);
    AddFacing("run", 3, 3, TFacing::SE);
    AddFacing("walk", 4, 4, TFacing::S);
    // Lists the names of tags with a facing, once each, in order of first appearance; idle has no
    // facing.
    EXPECT_EQ(DirectionalAnimationNames(*Document), (std::vector<std::string>{"walk", "run"}));

    int32_t index = 99;
    // W is not drawn, so 2 means it comes mirrored from tag 0 facing E. The result is 1 for a
    // drawn facing, and 0 with index -1 when none is found. The name match is case-sensitive.
    EXPECT_EQ(FindDirectionTag(*Document, "walk", TFacing::W, index), 2);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FindDirectionTag(*Document, "walk", TFacing::E, index), 1);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(FindDirectionTag(*Document, "walk", TFacing::N, index), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindDirectionTag(*Document, "Walk", TFacing::E, index), 0);

    // Under the document's starting settings nothing is derived.
    EXPECT_TRUE(DerivedDirections(*Document).empty());
    TDirectionSettings four;
    four.Count = TDirectionCount::Four;
    Document->SetDirections(four);
    // With four directions, walk facing E yields W from tag 0. run faces the diagonal SE and
    // walk's S mirrors to itself, so neither adds an entry.
    auto derived = DerivedDirections(*Document);
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(derived[0].Name, "walk");
    EXPECT_EQ(derived[0].Facing, TFacing::W);
    EXPECT_EQ(derived[0].SourceTag, 0);

    TDirectionSettings eightLeft;
    eightLeft.Count = TDirectionCount::Eight;
    eightLeft.DrawnSide = TDrawnSide::Left;
    Document->SetDirections(eightLeft);
    // With eight directions and drawn side Left, E and SE are not mirrored. With Right both are,
    // giving W from tag 0 and SW from tag 2.
    EXPECT_TRUE(DerivedDirections(*Document).empty());
    eightLeft.DrawnSide = TDrawnSide::Right;
    Document->SetDirections(eightLeft);
    derived = DerivedDirections(*Document);
    ASSERT_EQ(derived.size(), 2u);
    EXPECT_EQ(derived[1].Name, "run");
    EXPECT_EQ(derived[1].Facing, TFacing::SW);
    EXPECT_EQ(derived[1].SourceTag, 2);
}

TEST_F(TagOpsTest, FacingGuessesSkipTagsThatHaveAFacing)
{
    Document->AddTag("walk_down_right", 0, 0, TAnimDirection::Forward);
    AddFacing("run_e", 0, 0, TFacing::N);
    Document->AddTag("jump-S", 0, 0, TAnimDirection::Forward);
    Document->AddTag("idle", 0, 0, TAnimDirection::Forward);
    std::vector<std::string> bases;
    std::vector<TFacing> facings;
    TagFacingGuesses(*Document, bases, facings);
    // A suffix may be a pair of words, upper case, or joined by a hyphen. run_e already has a
    // facing, so it is returned whole with None, as is idle, which has no suffix.
    EXPECT_EQ(bases, (std::vector<std::string>{"walk", "run_e", "jump", "idle"}));
    EXPECT_EQ(facings, (std::vector<TFacing>{TFacing::SE, TFacing::None, TFacing::S, TFacing::None}));
}
