#pragma once
// The undoable frame, cel, tag and direction commands of a document. Every refusal raises
// ESpriteError before anything changes; a command that would change nothing records no step.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "model/UAnimTags.h"
#include "model/UCoreTypes.h"

namespace qm {

class ICommand;
class TFrameData;
class THistory;
class TSpriteDocument;
class TSpriteFrame;

class TFrameOps {
public:
    // Both are borrowed and must outlive the object.
    TFrameOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    // Frames. A negative AAfter means after the last frame; returns the new frame's index.
    int32_t AddFrame(int32_t AAfter, bool ACopyPrevious);
    // The copies follow ATo in the order of their sources; returns ATo + 1.
    int32_t DuplicateFrames(int32_t AFrom, int32_t ATo);
    int32_t DuplicateFramesLinked(int32_t AFrom, int32_t ATo);
    void LinkCels(int32_t ALayer, std::span<const int32_t> AFrames, int32_t ASource);
    void UnlinkCels(int32_t ALayer, std::span<const int32_t> AFrames);
    void DeleteFrames(int32_t AFrom, int32_t ATo);
    // ADest is clamped so the block fits; returns the block's first index after the move.
    int32_t MoveFrames(int32_t AFrom, int32_t ATo, int32_t ADest);
    void SetDurations(int32_t AFrom, int32_t ATo, int32_t ADuration);
    // Inserts independent copies of AFrames after AAfter; the frames stay the caller's.
    // Returns AAfter + 1.
    int32_t PasteFrames(std::span<const TSpriteFrame* const> AFrames, int32_t AAfter);
    void CopyPreviousFrame(int32_t AFrame);
    // Moves the pixels of the frame's editable layers and its frame data; what leaves the
    // canvas is lost.
    void ShiftFrame(int32_t AFrameIndex, int32_t DX, int32_t DY);
    void FlipFrames(int32_t AFrom, int32_t ATo, bool AHorizontal);
    void ResizeCanvas(int32_t AWidth, int32_t AHeight, TCanvasAnchor AAnchor);
    // APrevious is the frame of the previous capture, or -1. Returns the copy's index.
    int32_t RecordFrame(int32_t ACurrent, int32_t APrevious, bool AAtEnd);
    void ConvertToAnimation();

    // Tags and directions. AddTag returns the new tag's index.
    int32_t AddTag(const std::string& AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection, TFacing AFacing);
    void EditTag(int32_t AIndex, const std::string& AName, int32_t AFrom, int32_t ATo, TAnimDirection ADirection,
                 TFacing AFacing);
    void DeleteTag(int32_t AIndex);
    void SetDirections(const TDirectionSettings& ASettings);
    // Returns how many tags got a facing from their names.
    int32_t RecognizeDirections();
    // Appends the frames and tag of a new facing of animation AName; returns the first new
    // frame's index.
    int32_t CreateDirection(const std::string& AName, TFacing AFacing);
    void RenameAnimation(const std::string& AOld, const std::string& ANew);

    // "Intervallo di frame non valido" unless 0 <= AFrom <= ATo < FrameCount.
    void CheckRange(int32_t AFrom, int32_t ATo) const;
    // Refuses a facing tag of that name and facing other than tag AExclude.
    void CheckTagUnique(const std::string& AName, TFacing AFacing, int32_t AExclude) const;

private:
    void CheckAnimation() const;
    void RecordStructure(const std::string& ADescription, std::function<void()> AEdit);
    int32_t DuplicateRange(int32_t AFrom, int32_t ATo, bool ALinked, const std::string& ADescription);
    // The frame-data command applying AChange to frames AFrom..ATo; null when nothing changes.
    std::unique_ptr<ICommand> FrameDataPatch(int32_t AFrom, int32_t ATo, const std::string& ADescription,
                                             const std::function<void(TFrameData&)>& AChange) const;

    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
