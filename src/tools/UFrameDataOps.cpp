/*
 * Wraps frame-data and export-target changes in undoable commands that swap whole before and after
 * states. Each TFrameDataOps edit runs a lambda on a fresh capture of the frame data and compares
 * it with a second, untouched capture. Only a real change becomes a TFrameDataCommand, executed
 * through the history. Validation throws ESpriteError, either before Edit is called or inside the
 * lambda; in both cases the document is not yet touched.
 */
#include "tools/UFrameDataOps.h"

#include <string_view>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

bool IsBlankChar(char AChar)
{
    const auto c = static_cast<unsigned char>(AChar);
    // Space, every control byte and DEL count as blank. Bytes of 0x80 and above, such as UTF-8
    // sequences, do not.
    return c <= 0x20 || c == 0x7F;
}

bool IsBlankName(std::string_view AName)
{
    // An empty name has no non-blank byte, so it counts as blank.
    for (char c : AName)
        if (!IsBlankChar(c)) return false;
    return true;
}

} // namespace

// --- TFrameDataCommand ---

TFrameDataCommand::TFrameDataCommand(TSpriteDocument& ADocument, std::unique_ptr<TFrameDataState> AAfter,
                                     TText ADescription)
    : FDocument(ADocument), FBefore(ADocument.CaptureFrameData()), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
}

// Execute and Undo each restore a whole captured state, so redo after undo simply reapplies
// FAfter.
void TFrameDataCommand::Execute() { FDocument.RestoreFrameData(*FAfter); }

void TFrameDataCommand::Undo() { FDocument.RestoreFrameData(*FBefore); }

// The size estimate is both captures plus a fixed 64.
int64_t TFrameDataCommand::MemorySize() const { return FBefore->MemorySize() + FAfter->MemorySize() + 64; }

// --- TExportTargetsCommand ---

TExportTargetsCommand::TExportTargetsCommand(TSpriteDocument& ADocument, std::unique_ptr<TExportTargets> AAfter,
                                             TText ADescription)
    : FDocument(ADocument), FBefore(ADocument.ExportTargets().Clone()), FAfter(std::move(AAfter)),
      FDescription(std::move(ADescription))
{
}

void TExportTargetsCommand::Execute() { FDocument.SetExportTargets(*FAfter); }

void TExportTargetsCommand::Undo() { FDocument.SetExportTargets(*FBefore); }

int64_t TExportTargetsCommand::MemorySize() const
{
    // The estimate is 256 per target across both lists, plus 64.
    return 256 * (static_cast<int64_t>(FBefore->Count()) + FAfter->Count()) + 64;
}

// --- TFrameDataOps ---

void TFrameDataOps::CheckAllowed() const
{
    if (!FDocument.AllowsFrameData())
        throw ESpriteError(Translate("I fogli e i tileset non hanno dati di gioco dei frame"));
}

void TFrameDataOps::CheckTypeName(const TFrameDataState& AState, const std::string& AName, int32_t AIndex)
{
    if (IsBlankName(AName)) throw ESpriteError(Translate("Il nome del tipo non può essere vuoto"));
    const int32_t found = AState.Types().IndexOf(AName);
    // The type at AIndex may keep its own name. AIndex -1, as used for a new type, refuses any
    // name that already exists.
    if (found >= 0 && found != AIndex) throw ESpriteError(TranslateFmt("Esiste già un tipo di nome «%s»", AName));
}

std::unique_ptr<ICommand> TFrameDataOps::BuildCommand(const std::string& ADescription,
                                                      const TFrameDataEdit& AEdit) const
{
    CheckAllowed();
    // Two captures are taken: one for AEdit to change, and one left untouched for the comparison.
    auto edited = FDocument.CaptureFrameData();
    const auto unchanged = FDocument.CaptureFrameData();
    AEdit(*edited);
    // An edit that changed nothing, such as assigning identical data, yields no command and so no
    // undo step.
    if (edited->SameAs(unchanged.get())) return nullptr;
    // The command captures its before state from the document again, which is still unchanged
    // because AEdit only touched the capture.
    return std::make_unique<TFrameDataCommand>(FDocument, std::move(edited), ADescription);
}

bool TFrameDataOps::Edit(const std::string& ADescription, const TFrameDataEdit& AEdit)
{
    auto command = BuildCommand(ADescription, AEdit);
    if (!command) return false;
    FHistory.Execute(std::move(command));
    return true;
}

int32_t TFrameDataOps::AddType(const TFrameDataType& AType)
{
    // The new type goes at the end, so its index is the count before the edit.
    const int32_t index = FDocument.FrameDataTypes().Count();
    Edit(Translate("Nuovo tipo di dato"), [&](TFrameDataState& AState) {
        CheckTypeName(AState, AType.Name, -1);
        AState.Types().Add(AType);
    });
    return index;
}

void TFrameDataOps::EditType(int32_t AIndex, const TFrameDataType& AType)
{
    Edit(Translate("Modifica il tipo di dato"), [&](TFrameDataState& AState) {
        if (AIndex < 0 || AIndex >= AState.Types().Count()) return;
        CheckTypeName(AState, AType.Name, AIndex);
        // The old entry is copied before SetItem replaces it, because its name and kind drive the
        // per-frame updates.
        const TFrameDataType old = AState.Types().GetItem(AIndex);
        for (auto& data : AState.Data()) {
            // Elements of the old kind cannot keep a type of another kind, so they are dropped; a
            // rename with the same kind keeps them under the new name.
            if (old.Kind != AType.Kind)
                data->RemoveType(old.Name);
            else if (old.Name != AType.Name)
                data->RenameType(old.Name, AType.Name);
        }
        AState.Types().SetItem(AIndex, AType);
    });
}

void TFrameDataOps::DeleteType(int32_t AIndex)
{
    Edit(Translate("Elimina il tipo di dato"), [&](TFrameDataState& AState) {
        if (AIndex < 0 || AIndex >= AState.Types().Count()) return;
        const std::string name = AState.Types().GetItem(AIndex).Name;
        // Every frame loses its elements of the type before the type itself is removed.
        for (auto& data : AState.Data()) data->RemoveType(name);
        AState.Types().Delete(AIndex);
    });
}

void TFrameDataOps::SetFrameData(int32_t AFrame, const TFrameData& AData, const std::string& ADescription)
{
    // The frame index is checked against the document before Edit, so a bad index throws with
    // nothing captured.
    if (AFrame < 0 || AFrame >= FDocument.FrameCount())
        throw ESpriteError(TranslateFmt("Indice di frame non valido: %d", AFrame));
    Edit(ADescription, [&](TFrameDataState& AState) { AState.Data()[AFrame]->Assign(AData); });
}

void TFrameDataOps::CopyFromPrevious(int32_t AFrame)
{
    // Frame 0, and any frame outside the document, is refused with the same message.
    if (AFrame < 1 || AFrame >= FDocument.FrameCount())
        throw ESpriteError(Translate("Il primo frame non ha un frame precedente"));
    Edit(Translate("Copia i dati dal frame precedente"), [&](TFrameDataState& AState) {
        AState.Data()[AFrame]->Assign(*AState.Data()[AFrame - 1]);
    });
}

void TFrameDataOps::CopyToFrames(int32_t ASource, int32_t AFrom, int32_t ATo)
{
    const int32_t count = FDocument.FrameCount();
    // For example, with 5 frames, a source of 2 and a range of 0..4 pass the check. Frames 0, 1, 3
    // and 4 then receive frame 2's data.
    if (ASource < 0 || ASource >= count || AFrom < 0 || ATo >= count || AFrom > ATo)
        throw ESpriteError(Translate("Intervallo di frame non valido"));
    Edit(Translate("Copia i dati nei frame"), [&](TFrameDataState& AState) {
        const TFrameData& source = *AState.Data()[ASource];
        for (int32_t frame = AFrom; frame <= ATo; ++frame)
            if (frame != ASource) AState.Data()[frame]->Assign(source);
    });
}

void TFrameDataOps::SetExportTargets(const TExportTargets& ATargets, const std::string& ADescription)
{
    // A list equal to the current one adds no undo step.
    if (FDocument.ExportTargets().SameAs(&ATargets)) return;
    // The targets are cloned, so the command owns its after state and ATargets stays the caller's.
    FHistory.Execute(std::make_unique<TExportTargetsCommand>(FDocument, ATargets.Clone(), ADescription));
}

} // namespace qm
