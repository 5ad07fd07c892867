/*
 * Wraps each user edit of the document's palette in an undoable command and hands it to the
 * history. Most edits go through Run, which builds a TPaletteCommand from a lambda that captures
 * its arguments by value; the last flag is true only for duplicate, remove, move and apply. Before
 * running, most operations compare the request with the current palette and return early when
 * nothing would change. Renaming a variant uses TVariantRenameCommand instead, so that the export
 * targets that name the variant are renamed in the same step. Link and reload edits replace the
 * whole palette through ReplaceWith.
 */
#include "operations/UPaletteOps.h"

#include <filesystem>

#include "algorithms/UPaletteMapping.h"
#include "model/UExportTargets.h"
#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"
#include "operations/UPaletteCommand.h"
#include "operations/UPaletteFiles.h"

namespace qm {

namespace {

// The export targets' fields that name a palette variant: a Single target's VariantName and the
// shown variant a Base target keeps. Each is passed to AVisit, which may change it.
template <typename TVisit>
void ForEachVariantReference(TExportTarget& ATarget, TVisit&& AVisit)
{
    // The visit order fixes the field numbers TVariantRenameCommand records: VariantName is field
    // 0 and ShownVariant is field 1.
    AVisit(ATarget.VariantName);
    AVisit(ATarget.ShownVariant);
}

// A variant's rename with every export target's reference to it, as one step: targets keep a
// variant by name, so the names they hold follow the variant, and an undo puts both back.
class TVariantRenameCommand final : public ICommand {
public:
    // FDescription is declared before FPalette, so it copies ADescription before FPalette's
    // initializer moves it; reordering the members would leave FDescription empty. The lambda owns
    // its copy of the name, and false means the palette step does not cover pixels.
    TVariantRenameCommand(TSpriteDocument& ADocument, int32_t AIndex, std::string AName, TText ADescription)
        : FDocument(ADocument), FIndex(AIndex), FDescription(ADescription),
          FPalette(ADocument, std::move(ADescription),
                   [&ADocument, AIndex, AName = std::move(AName)] { ADocument.Palette().RenameVariant(AIndex, AName); },
                   false)
    {
    }

    void Execute() override
    {
        // On a later run, such as a redo, the targets computed on the first run are set again
        // directly rather than searched again, because the variant then already carries its new
        // name.
        if (FAfter) {
            FPalette.Execute();
            FDocument.SetExportTargets(*FAfter);
            return;
        }
        // Which references name the variant is read before its name changes.
        std::unique_ptr<TExportTargets> before = FDocument.ExportTargets().Clone();
        // Each entry is a target index and a field number in ForEachVariantReference's order. For
        // example, (3, 1) means the ShownVariant of target 3.
        std::vector<std::pair<int32_t, int32_t>> references;  // target, field
        const TPalette& palette = FDocument.Palette();
        for (int32_t i = 0; i < before->Count(); ++i) {
            TExportTarget target = before->GetItem(i);
            int32_t field = 0;
            ForEachVariantReference(target, [&](std::string& AName) {
                // Empty names are skipped. A name counts only if it resolves to FIndex now, before
                // the rename; after the rename the old name would no longer resolve.
                if (!AName.empty() && palette.IndexOfVariant(AName) == FIndex) references.emplace_back(i, field);
                ++field;
            });
        }
        FPalette.Execute();
        // The name is read back from the palette rather than taken from the request, so the
        // targets receive whatever form RenameVariant actually stored.
        const std::string name = FDocument.Palette().GetVariantName(FIndex);
        // Only the recorded fields are rewritten in a copy of the old targets, and every other
        // field keeps its value.
        std::unique_ptr<TExportTargets> after = before->Clone();
        for (const std::pair<int32_t, int32_t>& reference : references) {
            TExportTarget target = after->GetItem(reference.first);
            int32_t field = 0;
            ForEachVariantReference(target, [&](std::string& AName) {
                if (field++ == reference.second) AName = name;
            });
            after->SetItem(reference.first, target);
        }
        FDocument.SetExportTargets(*after);
        // Both copies are kept: FBefore for Undo, and FAfter for the next Execute.
        FBefore = std::move(before);
        FAfter = std::move(after);
    }
    void Undo() override
    {
        // The targets are restored before the palette's own undo. FBefore is null if Execute never
        // ran, and then only the palette step is undone.
        if (FBefore) FDocument.SetExportTargets(*FBefore);
        FPalette.Undo();
    }
    std::string Description() const override { return FDescription.Shown(); }
    TText Name() const override { return FDescription; }
    int64_t MemorySize() const override
    {
        // Counts 256 bytes for each target in each of the two kept copies, added to the palette
        // step's own size.
        return FPalette.MemorySize() + (FBefore ? 256 * static_cast<int64_t>(FBefore->Count()) * 2 : 0);
    }

private:
    TSpriteDocument& FDocument;
    int32_t FIndex;
    TText FDescription;
    TPaletteCommand FPalette;
    std::unique_ptr<TExportTargets> FBefore;
    std::unique_ptr<TExportTargets> FAfter;
};

} // namespace

// The content comes from ANew, while the link path and lock come from ACurrent, so a file's
// palette can be taken in without unlinking or unlocking the document.
std::unique_ptr<TPalette> CloneWithLinkAndLock(const TPalette& ACurrent, const TPalette& ANew)
{
    auto result = ANew.Clone();
    result->SetLinkPath(ACurrent.LinkPath());
    result->SetLocked(ACurrent.Locked());
    return result;
}

TPaletteOps::TPaletteOps(TSpriteDocument& ADocument, THistory& AHistory) : FDocument(ADocument), FHistory(AHistory)
{
}

TPalette& TPaletteOps::Palette() const { return FDocument.Palette(); }

template <typename TEdit>
void TPaletteOps::Run(const TText& ADescription, TEdit&& AEdit, bool AWithPixels)
{
    FHistory.Execute(std::make_unique<TPaletteCommand>(FDocument, ADescription,
                                                       TPaletteCommand::TEdit(std::forward<TEdit>(AEdit)),
                                                       AWithPixels));
}

void TPaletteOps::ReplaceWith(const TPalette& APalette, const std::string& ADescription)
{
    // The copy is taken now, so later changes to APalette do not alter the step. It is held by
    // shared_ptr so the lambda stays copyable.
    std::shared_ptr<const TPalette> copy = APalette.Clone();
    TSpriteDocument* document = &FDocument;
    Run(ADescription, [document, copy] { document->RestorePaletteState(*copy, nullptr); }, false);
}

uint8_t TPaletteOps::AddColor(TAlphaColor AColor, const std::string& AName)
{
    uint8_t newIndex = 0;
    // newIndex is captured by reference and filled by Palette().Add when the history executes the
    // command.
    Run(Translate("Aggiungi colore"), [this, AColor, AName, &newIndex] { newIndex = Palette().Add(AColor, AName); },
        false);
    return newIndex;
}

uint8_t TPaletteOps::DuplicateColor(uint8_t AIndex)
{
    uint8_t newIndex = 0;
    Run(Translate("Duplica colore"), [this, AIndex, &newIndex] { newIndex = Palette().Duplicate(AIndex); }, true);
    return newIndex;
}

void TPaletteOps::SetColor(uint8_t AIndex, TAlphaColor AColor, const std::string& AName)
{
    const TPalette& palette = Palette();
    // The colour is compared after Quantize, so a colour that rounds to the stored value at the
    // palette's depth counts as unchanged and adds no step.
    if (palette.GetColor(AIndex) == palette.Quantize(AColor) && palette.GetName(AIndex) == AName) return;
    Run(Translate("Modifica colore"),
        [this, AIndex, AColor, AName] {
            Palette().SetColor(AIndex, AColor);
            Palette().SetName(AIndex, AName);
        },
        false);
}

void TPaletteOps::RenameColor(uint8_t AIndex, const std::string& AName)
{
    if (Palette().GetName(AIndex) == AName) return;
    Run(Translate("Rinomina colore"), [this, AIndex, AName] { Palette().SetName(AIndex, AName); }, false);
}

void TPaletteOps::RemoveColor(uint8_t AIndex, uint8_t AReplacement)
{
    Run(Translate("Rimuovi colore"), [this, AIndex, AReplacement] { Palette().Remove(AIndex, AReplacement); }, true);
}

void TPaletteOps::MoveColor(uint8_t AFrom, uint8_t ATo)
{
    // Moving a colour onto its own index adds no step.
    if (AFrom == ATo) return;
    Run(Translate("Sposta colore"), [this, AFrom, ATo] { Palette().Move(AFrom, ATo); }, true);
}

int32_t TPaletteOps::AddGroup(const std::string& AName, const std::vector<uint8_t>& AIndices)
{
    // The value stays -1 if the palette's AddGroup never runs.
    int32_t newIndex = -1;
    Run(Translate("Nuovo gruppo"),
        [this, AName, AIndices, &newIndex] { newIndex = Palette().AddGroup(AName, AIndices); }, false);
    return newIndex;
}

void TPaletteOps::DeleteGroup(int32_t AIndex)
{
    Run(Translate("Elimina gruppo"), [this, AIndex] { Palette().DeleteGroup(AIndex); }, false);
}

void TPaletteOps::RenameGroup(int32_t AIndex, const std::string& AName)
{
    if (Palette().GetGroup(AIndex).Name == AName) return;
    Run(Translate("Rinomina gruppo"), [this, AIndex, AName] { Palette().RenameGroup(AIndex, AName); }, false);
}

void TPaletteOps::SortGroup(int32_t AIndex)
{
    Run(Translate("Ordina gruppo"), [this, AIndex] { Palette().SortGroupByLuminance(AIndex); }, false);
}

void TPaletteOps::SetProperties(const std::string& AName, int32_t AMaxColors, int32_t AChannelBits, bool ALocked)
{
    const TPalette& palette = Palette();
    // All four properties must already match for the dialog to add no step.
    if (palette.Name() == AName && palette.MaxColors() == AMaxColors && palette.ChannelBits() == AChannelBits &&
        palette.Locked() == ALocked)
        return;
    Run(Translate("Proprietà della palette"),
        [this, AName, AMaxColors, AChannelBits, ALocked] {
            TPalette& target = Palette();
            // The lock is cleared first so that the palette's lock does not refuse the setters
            // that follow; it is then set to ALocked last. The channel depth changes before the
            // limit, and only when it differs.
            target.SetLocked(false);
            target.SetPaletteName(AName);
            if (AChannelBits != target.ChannelBits()) target.SetChannelBits(AChannelBits);
            target.SetMaxColors(AMaxColors);
            target.SetLocked(ALocked);
        },
        false);
}

void TPaletteOps::SetLocked(bool ALocked)
{
    if (Palette().Locked() == ALocked) return;
    Run(ALocked ? Translate("Blocca palette") : Translate("Sblocca palette"),
        [this, ALocked] { Palette().SetLocked(ALocked); }, false);
}

void TPaletteOps::LinkPalette(const std::string& APath, const TPalette* AFromFile)
{
    if (AFromFile) {
        // The clone carries the current link path, so APath must overwrite it afterwards. The
        // palette takes the file's colours and keeps its lock, all in one step.
        auto linked = CloneWithLinkAndLock(Palette(), *AFromFile);
        linked->SetLinkPath(APath);
        ReplaceWith(*linked, Translate("Collega la palette"));
        return;
    }
    // Without a file palette, only the link path changes and the colours stay.
    Run(Translate("Collega la palette"), [this, APath] { Palette().SetLinkPath(APath); }, false);
}

void TPaletteOps::UnlinkPalette()
{
    // An unlinked palette adds no step.
    if (!Palette().Linked()) return;
    Run(Translate("Scollega la palette"), [this] { Palette().SetLinkPath(std::string()); }, false);
}

void TPaletteOps::ReloadLinked(const TPalette& AFromFile, const std::string& ADescription)
{
    auto reloaded = CloneWithLinkAndLock(Palette(), AFromFile);
    // The comparison is made after copying link and lock, so only a difference in content produces
    // a step.
    if (reloaded->SameContent(&Palette())) return;
    ReplaceWith(*reloaded, ADescription);
}

int32_t TPaletteOps::AddVariant(const std::string& AName, int32_t ASource)
{
    int32_t newIndex = -1;
    Run(Translate("Nuova variante"),
        [this, AName, ASource, &newIndex] { newIndex = Palette().AddVariant(AName, ASource); }, false);
    return newIndex;
}

void TPaletteOps::DeleteVariant(int32_t AIndex)
{
    Run(Translate("Elimina la variante"), [this, AIndex] { Palette().DeleteVariant(AIndex); }, false);
}

// A target is listed once even when both of its fields name the variant. Only the file name of its
// Path is returned, without the folder.
std::vector<std::string> TPaletteOps::VariantTargetFiles(int32_t AIndex) const
{
    std::vector<std::string> files;
    const TExportTargets& targets = FDocument.ExportTargets();
    for (int32_t i = 0; i < targets.Count(); ++i) {
        TExportTarget target = targets.GetItem(i);
        bool named = false;
        ForEachVariantReference(target, [&](std::string& AName) {
            named = named || (!AName.empty() && Palette().IndexOfVariant(AName) == AIndex);
        });
        if (named) files.push_back(std::filesystem::path(target.Path).filename().string());
    }
    return files;
}

void TPaletteOps::RenameVariant(int32_t AIndex, const std::string& AName)
{
    // The current name is compared with the trimmed request, so a name that differs only by
    // surrounding blanks adds no step.
    if (Palette().GetVariantName(AIndex) == TrimBlanks(AName)) return;
    FHistory.Execute(std::make_unique<TVariantRenameCommand>(FDocument, AIndex, AName, Translate("Rinomina la variante")));
}

void TPaletteOps::SetVariantColor(int32_t AVariant, uint8_t AIndex, TAlphaColor AColor)
{
    const TPalette& palette = Palette();
    // As in SetColor, the new colour is compared after quantizing.
    if (palette.VariantColor(AVariant, AIndex) == palette.Quantize(AColor)) return;
    Run(Translate("Modifica colore della variante"),
        [this, AVariant, AIndex, AColor] { Palette().SetVariantColor(AVariant, AIndex, AColor); }, false);
}

void TPaletteOps::ApplyPalette(const TPalette& ANew, TPaletteApplyMode AMode, const TText& ADescription)
{
    // The map is built inside the lambda, against the palette as it is when the step runs: nearest
    // colours for NearestColor, and the overflow map for KeepIndices. The document then replaces
    // its palette and renumbers its pixels through that map.
    std::shared_ptr<const TPalette> copy = ANew.Clone();
    Run(ADescription,
        [this, copy, AMode] {
            const TIndexMap map = AMode == TPaletteApplyMode::NearestColor ? BuildNearestIndexMap(Palette(), *copy)
                                                                           : BuildOverflowIndexMap(Palette(), *copy);
            FDocument.ReplacePalette(*copy, map);
        },
        true);
}

} // namespace qm
