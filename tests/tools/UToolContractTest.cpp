// Every basic pixel, selection and view tool, driven by seeded random gestures the way the
// editor window drives them (floating content committed and edits cancelled before a tool
// change or a document command, tools cancelled before undo), must keep the contract of the
// edit transaction:
// - a gesture changes the document only through a history step;
// - every step it adds undoes to exactly the state before it and redoes to the state after;
// - a view that recomposes only the Preview areas always shows the working copy;
// - the working copy has the document's size, floating content lives inside an edit, and no
//   tool raises for a refusal.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ToolContextFixture.h"
#include "model/ULayerRecords.h"
#include "model/USelection.h"
#include "model/USheetLayout.h"
#include "model/USpriteLayer.h"
#include "tools/UBucketTool.h"
#include "tools/UCloneStampTool.h"
#include "tools/UCurveTool.h"
#include "tools/UDitherBrushTool.h"
#include "tools/UEllipseTool.h"
#include "tools/UEraserTool.h"
#include "tools/UEyedropperTool.h"
#include "tools/UGradientTool.h"
#include "tools/ULassoTool.h"
#include "tools/ULineTool.h"
#include "tools/UMagicWandTool.h"
#include "tools/UMoveTool.h"
#include "tools/UPencilTool.h"
#include "tools/UPolygonTool.h"
#include "tools/URectangleTool.h"
#include "tools/UReplaceColorTool.h"
#include "tools/URulerTool.h"
#include "tools/USelectBoxTool.h"
#include "tools/USelectPolygonTool.h"
#include "tools/UShadeTool.h"
#include "tools/USkewTool.h"
#include "tools/UTransformTool.h"
#include "tools/UViewTools.h"

namespace qm::test {
namespace {

// Fixture that builds a fresh random document for each seed, takes byte snapshots of everything an
// undo step must restore, and checks that the working copy matches what a canvas fed only by
// Preview events would show. Document, Context and History come from the base fixture.
class ToolContract : public TToolContextFixture {
protected:
    // Returns a value from 0 to ACount - 1; ACount must be positive, since a zero count would
    // divide by zero. For example, Rng() giving 10 with ACount 3 yields 1.
    int32_t Random(int32_t ACount) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(ACount)); }

    // A small animation or sheet with two layers, a second frame linked to the first, random
    // pixels, a palette ramp and a reference picture kept on the bottom layer.
    void MakeDocument()
    {
        // The context is detached before the unique_ptr assignment below destroys the old
        // document, so it never holds a dangling pointer. The history is cleared so no step from
        // the previous seed can be undone onto the new document.
        Context.SetDocument(nullptr);
        History.Clear();
        // Plain documents measure 1 to 12 pixels per side; one seed in three is a sheet instead,
        // and the sheet's own size replaces these values.
        int32_t width = 1 + Random(12);
        int32_t height = 1 + Random(12);
        TSheetLayout sheet;
        if (Random(3) == 0) {
            sheet = TSheetLayout::Create(1 + Random(4), 1 + Random(4), 1 + Random(3), 1 + Random(3), Random(2),
                                         Random(2));
            width = sheet.SheetWidth();
            height = sheet.SheetHeight();
        }
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, width, height);
        // The six entries are opaque greys: i = 1 gives 0xFF1E1E1E and i = 6 gives 0xFFB4B4B4.
        for (uint32_t i = 1; i <= 6; ++i) Document->Palette().Add(0xFF000000u | (0x1E1E1Eu * i), "");
        Document->Palette().AddGroup("rampa", {1, 2, 3, 4});
        Document->AddLayer("sopra", -1);
        // Each pixel is 0 with probability 1/2 + 1/2 * 1/8 = 9/16, so fills and wands meet large
        // runs of equal colour.
        for (int32_t layer = 0; layer < 2; ++layer)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    Document->Cel(layer, 0).SetPixel(x, y, static_cast<uint8_t>(Random(2) ? 0 : Random(8)));
        // The linked frame is made after painting so that both frames start with the painted
        // pixels.
        Document->DuplicateFrameLinked(0);
        Document->GetLayer(0).SetReference(TReferenceImage::Create(2, 1, {0xFF3C3C3Cu, 0x40FFFFFFu}));
        if (sheet.IsSheet()) Document->SetSheet(sheet);
        Context.SetDocument(Document.get());
        // Tile wrapping is chosen at random per seed, like the sheet and the sizes.
        Context.SetWrapTiles(Random(2) == 0);
    }

    // Cels, selection and size: what an undo step must give back exactly.
    std::vector<uint8_t> State() const
    {
        // The sizes are stored as single bytes, which holds only because the documents built here
        // stay small.
        std::vector<uint8_t> state{static_cast<uint8_t>(Document->Width()), static_cast<uint8_t>(Document->Height())};
        // Cels are always appended frame by frame with the layer inner, so two snapshots compare
        // byte for byte.
        for (int32_t frame = 0; frame < Document->FrameCount(); ++frame)
            for (int32_t layer = 0; layer < Document->LayerCount(); ++layer) {
                const TPixelBuffer& cel = Document->Cel(layer, frame);
                state.insert(state.end(), cel.Data(), cel.Data() + cel.ByteSize());
            }
        // The selection mask is included so that gestures of the selection tools are checked by
        // undo and redo too.
        const TPixelBuffer& mask = Document->Selection().Mask();
        state.insert(state.end(), mask.Data(), mask.Data() + mask.ByteSize());
        return state;
    }

    // The working copy has the document's size, and a view fed only by Preview events shows it.
    void CheckViews()
    {
        // Outside an edit nothing may float, and the mirror is dropped so that the next edit
        // starts again from the cel.
        if (!Context.IsEditing()) {
            ASSERT_FALSE(Context.IsFloating());
            Shown.reset();
            return;
        }
        ASSERT_EQ(Context.Working()->Width(), Document->Width());
        ASSERT_EQ(Context.Working()->Height(), Document->Height());
        // Before any Preview event of this edit, the canvas still shows the cel, so the working
        // copy must equal it untouched.
        const TPixelBuffer& view = Shown ? *Shown : Document->Cel(Context.EditLayer(), Context.EditFrame());
        // Reading ByteSize bytes from the working copy relies on the two size checks above.
        ASSERT_TRUE(std::equal(view.Data(), view.Data() + view.ByteSize(), Context.Working()->Data()))
            << "the views were not told about every change of the working copy";
    }

    std::mt19937 Rng;
    // What the canvas would show for the edited cel.
    std::unique_ptr<TPixelBuffer> Shown;
};

TEST_F(ToolContract, RandomGesturesKeepTheEditTransactionContract)
{
    // The listener keeps Shown as a mirror of the canvas, using &Shown as its key for the later
    // Unsubscribe. The first Preview of an edit clones the cel, and every Preview copies only its
    // area, clipped to the buffer, from the working copy. For example, the area {2, 1, 5, 3}
    // copies columns 2 to 4 of rows 1 and 2. EditEnded drops the mirror.
    Context.Subscribe(&Shown, [this](TToolContext&, const TToolContextEvent& AEvent) {
        if (AEvent.Kind == TToolContextEventKind::EditEnded) Shown.reset();
        if (AEvent.Kind != TToolContextEventKind::Preview || !Context.IsEditing()) return;
        if (!Shown) Shown = Document->Cel(Context.EditLayer(), Context.EditFrame()).Clone();
        const TRect area = AEvent.Area.Intersect(Shown->Bounds());
        for (int32_t y = area.Top; y < area.Bottom; ++y)
            std::copy_n(Context.Working()->RowData(y) + area.Left, area.Width(), Shown->RowData(y) + area.Left);
    });

    // There are 26 instances; select box and skew appear twice with their flag set each way. The
    // vector owns them, and the loop only borrows raw pointers.
    const std::vector<std::shared_ptr<ITool>> tools = {
        std::make_shared<TPencilTool>(Context),          std::make_shared<TEraserTool>(Context),
        std::make_shared<TBucketTool>(Context),          std::make_shared<TEyedropperTool>(Context),
        std::make_shared<TLineTool>(Context),            std::make_shared<TRectangleTool>(Context),
        std::make_shared<TEllipseTool>(Context),         std::make_shared<THandTool>(Context),
        std::make_shared<TZoomTool>(Context),            std::make_shared<TReplaceColorTool>(Context),
        std::make_shared<TShadeTool>(Context),           std::make_shared<TCloneStampTool>(Context),
        std::make_shared<TDitherBrushTool>(Context),     std::make_shared<TGradientTool>(Context),
        std::make_shared<TPolygonTool>(Context),         std::make_shared<TCurveTool>(Context),
        std::make_shared<TSelectBoxTool>(Context, false), std::make_shared<TSelectBoxTool>(Context, true),
        std::make_shared<TLassoTool>(Context),           std::make_shared<TSelectPolygonTool>(Context),
        std::make_shared<TMagicWandTool>(Context),       std::make_shared<TMoveTool>(Context),
        std::make_shared<TTransformTool>(Context),       std::make_shared<TSkewTool>(Context, true),
        std::make_shared<TSkewTool>(Context, false),     std::make_shared<TRulerTool>(Context)};

    // Counts undo and redo round trips actually checked over 120 seeds of 120 turns each.
    int32_t verifiedSteps = 0;
    for (uint32_t seed = 0; seed < 120; ++seed) {
        Rng.seed(seed);
        MakeDocument();
        ITool* tool = tools[static_cast<size_t>(Random(static_cast<int32_t>(tools.size())))].get();
        const auto point = [&] {
            // Points reach up to three pixels outside each edge: the range runs from -3 to Width +
            // 2.
            return TPoint{Random(Document->Width() + 6) - 3, Random(Document->Height() + 6) - 3};
        };
        const auto modifiers = [&] {
            // One press or key in three carries random modifier bits from 0 to 7; the rest carry
            // none.
            return TToolModifiers::FromBits(static_cast<uint8_t>(Random(3) == 0 ? Random(8) : 0));
        };
        // What the window does before a document command (ACommit) or an undo.
        const auto settle = [&](bool ACommit) {
            if (ACommit) Context.CommitFloating("");
            tool->Cancel();
            Context.CancelEdit();
        };

        for (int32_t turn = 0; turn < 120; ++turn) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", turn " + std::to_string(turn) + ", " + tool->GetId());
            // The snapshot and MarkSaved together let Modified() tell whether this turn touched
            // the history.
            const std::vector<uint8_t> before = State();
            History.MarkSaved();
            // Kinds 0–8 are drags, 9–10 hovers, 11–12 keys, 13 a tool change, 14 an option change,
            // 15 context settings, 16–17 a document command and 18–19 undo or redo.
            const int32_t kind = Random(20);
            bool gesture = true;
            if (kind < 9) {
                const TPointerButton button = Random(4) == 0 ? TPointerButton::Secondary : TPointerButton::Primary;
                TPoint p = point();
                tool->PointerDown(TToolPointer::Create(p.X, p.Y, button, modifiers()));
                ASSERT_NO_FATAL_FAILURE(CheckViews());
                for (int32_t moves = Random(4); moves > 0; --moves) {
                    p = point();
                    tool->PointerMove(TToolPointer::Create(p.X, p.Y, button, modifiers()));
                    ASSERT_NO_FATAL_FAILURE(CheckViews());
                }
                // When the tool takes Escape mid-drag, the release is skipped, as the window would
                // do.
                if (Random(8) == 0 && tool->KeyDown(ToolKeys::Escape, {})) {
                    // The caller ends the drag; the release goes nowhere.
                } else {
                    tool->PointerUp(TToolPointer::Create(p.X, p.Y, button, modifiers()));
                }
            } else if (kind < 11) {
                const TPoint p = point();
                tool->PointerHover(TToolPointer::Create(p.X, p.Y, TPointerButton::Primary, modifiers()));
            } else if (kind < 13) {
                // 65 is sent as a raw key code alongside the named keys.
                static const uint16_t keys[] = {ToolKeys::Enter, ToolKeys::Escape, ToolKeys::Left, ToolKeys::Up,
                                                ToolKeys::Right, ToolKeys::Down, 65};
                tool->KeyDown(keys[Random(7)], modifiers());
            } else if (kind < 14) {
                // Choosing another tool.
                Context.CommitFloating("");
                // This uses the same order as settle(true), and also clears the overlay line so
                // the new tool starts without the old one's line.
                tool->Cancel();
                Context.CancelEdit();
                Context.ClearOverlayLine();
                tool = tools[static_cast<size_t>(Random(static_cast<int32_t>(tools.size())))].get();
                // The static_cast requires every tool in the list to derive from TToolBase.
                static_cast<TToolBase*>(tool)->SyncOptions();
                if (auto* stamp = dynamic_cast<TCloneStampTool*>(tool)) stamp->Capture(Random(2) == 0);
            } else if (kind < 15) {
                const auto& options = tool->GetOptions();
                // Values run from -1 to 6.
                if (!options.empty())
                    options[static_cast<size_t>(Random(static_cast<int32_t>(options.size())))]->SetValue(Random(8) - 1);
            } else if (kind < 16) {
                // Turns that are not gestures skip the history checks at the end of the turn,
                // because undo, redo or context changes are not steps a gesture added.
                gesture = false;
                Context.SetSymmetry(static_cast<TSymmetryMode>(Random(4)));
                Context.SetWrapCanvasX(Random(2) == 0);
                Context.SetWrapCanvasY(Random(2) == 0);
                Context.SetLayerIndex(Random(Document->LayerCount()));
                Context.SetFrameIndex(Random(Document->FrameCount()));
                Context.SetPrimaryIndex(static_cast<uint8_t>(Random(8)));
            } else if (kind < 18) {
                gesture = false;
                settle(true);
                const int32_t width = Document->Width();
                const int32_t height = Document->Height();
                auto selection = TSelection::Create(width, height);
                if (Random(2) == 0)
                    selection->SelectRect(
                        TRect::FromSize(Random(width), Random(height), 1 + Random(width), 1 + Random(height)));
                Document->SetSelection(*selection);
                TSpriteLayer& layer = Document->GetLayer(Random(Document->LayerCount()));
                switch (Random(4)) {
                case 0: layer.SetVisible(!layer.Visible()); break;
                case 1: layer.SetLocked(!layer.Locked()); break;
                case 2: layer.SetKind(static_cast<TLayerKind>(Random(3))); break;
                default: break;
                }
            } else {
                gesture = false;
                // Before undo or redo, floating content is not committed; the tool and the edit
                // are cancelled only.
                settle(false);
                if (Random(2) == 0 && History.CanUndo())
                    History.Undo();
                else if (History.CanRedo())
                    History.Redo();
            }

            // Views are checked after every turn, gesture or not.
            ASSERT_NO_FATAL_FAILURE(CheckViews());
            if (!gesture) continue;
            // A turn that left the history unmodified must have left cels, selection and size
            // byte-identical.
            if (!History.Modified()) {
                ASSERT_EQ(State(), before) << "the document changed outside the history";
            } else if (History.CanUndo() && !History.CanRedo()) {
                const std::vector<uint8_t> after = State();
                History.Undo();
                // After the undo, RedoDescription names the step just undone.
                ASSERT_EQ(State(), before) << "undo of " << History.RedoDescription();
                History.Redo();
                ASSERT_EQ(State(), after) << "redo of " << History.UndoDescription();
                ++verifiedSteps;
            }
        }
        // Any open edit is closed before MakeDocument replaces the document for the next seed.
        tool->Cancel();
        Context.CancelEdit();
    }
    // The listener captures this and Shown, so it is removed before the fixture is torn down.
    Context.Unsubscribe(&Shown);
    EXPECT_GT(verifiedSteps, 500) << "the gestures should commit often enough to test undo";
}

} // namespace
} // namespace qm::test
