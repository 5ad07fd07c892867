// The working copy is kept from one edit to the next and refreshed only where the cel or the
// copy changed since. Whatever changes the cel in between (undo and redo, the cel's writing
// methods, writes through its raw rows, relinked and resized cels) and whatever the edits did
// (commit, cancel, restore), a new edit must start from exactly the cel's pixels, and strokes
// must commit exactly what a copy made at the press would give.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "ToolContextFixture.h"
#include "tools/UBucketTool.h"
#include "tools/UEraserTool.h"
#include "tools/UPencilTool.h"

namespace qm::test {
namespace {

class WorkingCopy : public TToolContextFixture {
protected:
    WorkingCopy() : TToolContextFixture(37, 23) {}

    int32_t Random(int32_t ACount) { return static_cast<int32_t>(Rng() % static_cast<uint32_t>(ACount)); }
    TPoint Point() { return {Random(Document->Width() + 4) - 2, Random(Document->Height() + 4) - 2}; }

    // An edit opened now starts from the cel exactly.
    void ExpectFreshEditMatchesCel()
    {
        ASSERT_TRUE(Context.BeginEdit());
        const TPixelBuffer& cel = Document->Cel(Context.EditLayer(), Context.EditFrame());
        ASSERT_TRUE(Context.Working()->SameAs(&cel)) << "the working copy missed a change of the cel";
        Context.CancelEdit();
    }

    // A change of the cel made outside any edit, by one of the ways code writes pixels.
    void ChangeCelOutsideEdits()
    {
        TPixelBuffer& cel = Document->Cel(Context.LayerIndex(), Context.FrameIndex());
        const uint8_t value = static_cast<uint8_t>(Random(8));
        switch (Random(7)) {
        case 0: cel.SetPixel(Random(cel.Width()), Random(cel.Height()), value); break;
        case 1: cel.FillRect(TRect::FromSize(Random(cel.Width()), Random(cel.Height()), 1 + Random(9), 1 + Random(9)), value); break;
        case 2: cel.RowData(Random(cel.Height()))[Random(cel.Width())] = value; break;
        case 3: cel.Data()[static_cast<size_t>(Random(static_cast<int32_t>(cel.ByteSize())))] = value; break;
        case 4: {
            auto patch = TPixelBuffer::Create(1 + Random(6), 1 + Random(6));
            patch->Clear(value);
            cel.Paste(*patch, Random(cel.Width()) - 2, Random(cel.Height()) - 2, Random(2) == 0);
            break;
        }
        case 5: {
            TIndexMap map = IdentityIndexMap();
            map[static_cast<size_t>(Random(8))] = value;
            cel.Remap(map);
            break;
        }
        default: {
            auto other = cel.Clone();
            other->SetPixel(Random(cel.Width()), Random(cel.Height()), value);
            cel.Assign(*other);
            break;
        }
        }
    }

    std::mt19937 Rng;
};

TEST_F(WorkingCopy, EveryEditStartsFromTheCelWhateverChangedItInBetween)
{
    Document->AddLayer("sopra", -1);
    Document->DuplicateFrameLinked(0);
    Document->AddFrame(-1, 100);
    TPencilTool pencil(Context);
    TEraserTool eraser(Context);
    TBucketTool bucket(Context);
    ITool* tools[] = {&pencil, &eraser, &bucket};
    for (uint32_t seed = 0; seed < 40; ++seed) {
        Rng.seed(seed);
        for (int32_t turn = 0; turn < 60; ++turn) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", turn " + std::to_string(turn));
            switch (Random(9)) {
            case 0:
            case 1:
            case 2: {
                // A stroke, committed or abandoned; its step must undo and redo exactly.
                ITool* tool = tools[Random(3)];
                Context.SetPrimaryIndex(static_cast<uint8_t>(1 + Random(7)));
                const TPixelBuffer& cel = Document->Cel(Context.LayerIndex(), Context.FrameIndex());
                const auto before = cel.Clone();
                TPoint p = Point();
                tool->PointerDown(TToolPointer::Create(p.X, p.Y, TPointerButton::Primary, {}));
                if (Context.IsEditing()) {
                    // Outside what the stroke changed, the working copy is the cel.
                    const TRect changed = Context.ChangedRect();
                    for (int32_t y = 0; y < cel.Height(); ++y)
                        for (int32_t x = 0; x < cel.Width(); ++x) {
                            if (!changed.Contains(x, y)) {
                                ASSERT_EQ(Working(x, y), before->GetPixel(x, y)) << x << ", " << y;
                            }
                        }
                }
                for (int32_t moves = Random(3); moves > 0; --moves) {
                    p = Point();
                    tool->PointerMove(TToolPointer::Create(p.X, p.Y, TPointerButton::Primary, {}));
                }
                if (Random(5) == 0) {
                    // The bucket has committed at the press; the others drop their stroke.
                    const bool open = Context.IsEditing();
                    tool->Cancel();
                    Context.CancelEdit();
                    if (open) {
                        EXPECT_TRUE(cel.SameAs(before.get()));
                    }
                } else {
                    tool->PointerUp(TToolPointer::Create(p.X, p.Y, TPointerButton::Primary, {}));
                    if (!cel.SameAs(before.get())) {
                        const auto after = cel.Clone();
                        History.Undo();
                        ASSERT_TRUE(cel.SameAs(before.get()));
                        History.Redo();
                        ASSERT_TRUE(cel.SameAs(after.get()));
                    }
                }
                break;
            }
            case 3:
                if (History.CanUndo()) History.Undo();
                break;
            case 4:
                if (History.CanRedo()) History.Redo();
                break;
            case 5: ChangeCelOutsideEdits(); break;
            case 6:
                Context.SetLayerIndex(Random(Document->LayerCount()));
                Context.SetFrameIndex(Random(Document->FrameCount()));
                break;
            case 7:
                // Working copy restored by hand, then dropped.
                if (Context.BeginEdit()) {
                    Context.Plot(Random(37), Random(23), 5);
                    Context.RestoreDirty();
                    Context.Plot(Random(37), Random(23), 6);
                    Context.CancelEdit();
                }
                break;
            default:
                if (Random(4) == 0) {
                    // Relinked or resized cels are other buffers: nothing kept may serve them.
                    if (Random(2) == 0)
                        Document->UnlinkCels(0, {1});
                    else
                        Document->Resize(30 + Random(10), 20 + Random(6), TCanvasAnchor::Center);
                }
                break;
            }
            ASSERT_NO_FATAL_FAILURE(ExpectFreshEditMatchesCel());
        }
    }
}

} // namespace
} // namespace qm::test
