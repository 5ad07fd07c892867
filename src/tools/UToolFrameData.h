#pragma once
// The frame-data tool: draws, moves and resizes boxes, places and drags points, toggles events
// and deletes boxes and points of the current frame, always for the frame-data type chosen in
// the context. A gesture edits a private copy of the frame's data, shown as the context's
// preview frame data, and ends as one undo step. Never writes pixels.

#include <cstdint>
#include <memory>
#include <string>

#include "model/UFrameData.h"
#include "tools/UToolBase.h"

namespace qm {

enum class TFrameDataMode { Idle, Creating, Moving, Resizing, MovingPoint };

class TFrameDataTool final : public TToolBase {
public:
    explicit TFrameDataTool(TToolContext& AContext);
    // Takes the working copy off the context's preview when it is shown there.
    ~TFrameDataTool() override;

    bool GetWritesPixels() const override { return false; }
    std::vector<TToolKeyHint> GetKeyHints() const override;
    void PointerDown(const TToolPointer& P) override;
    void PointerMove(const TToolPointer& P) override;
    void PointerUp(const TToolPointer& P) override;
    // Escape during a gesture drops it.
    bool KeyDown(uint16_t AKey, TToolModifiers AModifiers) override;
    void Cancel() override;

    TFrameDataMode Mode() const { return FMode; }

private:
    bool CanEdit();
    bool CurrentType(TFrameDataType& AType);
    TPoint ClampToCanvas(const TToolPointer& P) const;
    // Topmost (last drawn) box holding pixel P; -1 when none.
    static int32_t BoxAt(const TFrameData& AData, const TToolPointer& P);
    // Last point within the 2 x 2 pixels around its corner; -1 when none.
    static int32_t PointAt(const TFrameData& AData, const TToolPointer& P);
    void BeginWorking();
    void Commit(const TFrameData& AData, const std::string& ADescription);
    void EndWorking(bool ACommit, const std::string& ADescription = {});

    void PressBox(const TToolPointer& P, const TFrameDataType& AType);
    void PressPoint(const TToolPointer& P, const TFrameDataType& AType);
    void PressEvent(const TFrameDataType& AType);
    void DeleteAt(const TToolPointer& P);

    std::unique_ptr<TFrameData> FWorking;
    TFrameDataMode FMode = TFrameDataMode::Idle;
    TPoint FStart;
    TPoint FAnchor;
    TRect FOriginal;
    int32_t FIndex = -1;
    std::string FTypeName;
    // Identifier of the frame whose data the working copy holds: the gesture commits into that
    // frame even when another one became current meanwhile.
    int32_t FFrameId = 0;
};

} // namespace qm
