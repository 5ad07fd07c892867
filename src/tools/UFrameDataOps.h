#pragma once
// Undoable changes of a document's frame data (the data types and every frame's boxes, points
// and events) and of its export target list. Frame-data operations edit a capture of the whole
// frame data and hand a command to the history only when the capture changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/UCommand.h"
#include "model/UExportTargets.h"
#include "model/UFrameData.h"

namespace qm {

class TSpriteDocument;
class THistory;

// Changes the capture it is given; AState.Data()[i] is the data of the document's frame i.
using TFrameDataEdit = std::function<void(TFrameDataState& AState)>;

class TFrameDataCommand final : public ICommand {
public:
    // Captures the document's frame data as the state before, so the command must be made
    // before the document's frame data changes. AAfter is owned from now on.
    TFrameDataCommand(TSpriteDocument& ADocument, std::unique_ptr<TFrameDataState> AAfter, TText ADescription);

    // Frames are found by id: frames added after the capture keep their data.
    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TFrameDataState> FBefore;
    std::unique_ptr<TFrameDataState> FAfter;
    TText FDescription;
};

class TExportTargetsCommand final : public ICommand {
public:
    // Clones the document's list as the state before; AAfter is owned from now on.
    TExportTargetsCommand(TSpriteDocument& ADocument, std::unique_ptr<TExportTargets> AAfter,
                          TText ADescription);

    void Execute() override;
    void Undo() override;
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override;

private:
    TSpriteDocument& FDocument;
    std::unique_ptr<TExportTargets> FBefore;
    std::unique_ptr<TExportTargets> FAfter;
    TText FDescription;
};

// The frame-data edits of the user interface and the frame-data tool. Every refusal raises
// ESpriteError before anything changes. Both references are borrowed and must outlive the
// object.
class TFrameDataOps {
public:
    TFrameDataOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory) {}

    TSpriteDocument& Document() const { return FDocument; }

    // Sheet and tileset documents carry no frame data.
    void CheckAllowed() const;
    // Refuses a name that is blank after trimming spaces and control characters, and a name
    // that another type than the one at AIndex already has. The untrimmed name is what counts.
    static void CheckTypeName(const TFrameDataState& AState, const std::string& AName, int32_t AIndex);

    // The command that makes the change AEdit makes on a capture, for the caller to execute
    // (ADescription already translated); null when nothing changed. An exception of AEdit
    // passes on and nothing is left behind.
    std::unique_ptr<ICommand> BuildCommand(const std::string& ADescription, const TFrameDataEdit& AEdit) const;
    // BuildCommand, then executes the command through the history; true when one ran.
    bool Edit(const std::string& ADescription, const TFrameDataEdit& AEdit);

    // The index the new type gets.
    int32_t AddType(const TFrameDataType& AType);
    // Elements of the type are removed everywhere when the kind changes, renamed when only
    // the name changes. An index outside the types changes nothing.
    void EditType(int32_t AIndex, const TFrameDataType& AType);
    void DeleteType(int32_t AIndex);
    // AData stays the caller's; ADescription is already translated.
    void SetFrameData(int32_t AFrame, const TFrameData& AData, const std::string& ADescription);
    void CopyFromPrevious(int32_t AFrame);
    // Copies frame ASource's data to every frame of AFrom..ATo except ASource itself.
    void CopyToFrames(int32_t ASource, int32_t AFrom, int32_t ATo);
    // Every kind of document has export targets, so no frame-data check here. ATargets stays
    // the caller's; nothing happens when the document's list equals it.
    void SetExportTargets(const TExportTargets& ATargets, const std::string& ADescription);

private:
    TSpriteDocument& FDocument;
    THistory& FHistory;
};

} // namespace qm
