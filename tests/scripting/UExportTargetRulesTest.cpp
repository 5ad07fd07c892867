#include <gtest/gtest.h>

#include "../export/ExportTestSupport.h"
#include "model/ULocalization.h"
#include "model/UTileset.h"
#include "model/UHomeFolder.h"
#include "scripting/UExportTargetRules.h"
#include "scripting/UScriptExporter.h"
#include "support/ScopedEnv.h"

#include <filesystem>

namespace qm {
namespace {

using test::MakeDocument;

class ExportTargetRules : public testing::Test {
protected:
    void SetUp() override
    {
        SetLanguage("it");
        InstallScriptExportHook();
    }
};

TScriptInfoPtr Exporter(const std::string& AId, const std::string& AName, std::vector<std::string> ADocuments,
                        const std::string& AExtension = ".txt")
{
    auto info = std::make_shared<TScriptInfo>();
    info->Id = AId;
    info->Name = AName;
    info->Documents = std::move(ADocuments);
    info->Extension = AExtension;
    return info;
}

TEST_F(ExportTargetRules, KindListKeepsTheTargetsOwnKindAndScript)
{
    auto image = MakeDocument(TDocumentKind::Static, 4, 4);
    TExportTarget tiled = TExportTarget::Default(TExportKind::Tiled);
    int32_t selected = -1;
    const std::vector<TScriptInfoPtr> scripts = {Exporter("csv", "CSV", {"animation"}), Exporter("any", "Tutto", {})};
    auto entries = ExportKindEntries(*image, tiled, scripts, selected);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(entries[static_cast<size_t>(selected)].Kind, TExportKind::Tiled);  // not allowed, still listed
    EXPECT_EQ(entries.front().Kind, TExportKind::Png);
    EXPECT_EQ(entries.back().Caption, "Script: Tutto");

    TExportTarget script = TExportTarget::Default(TExportKind::Script);
    script.Script = "CSV";
    entries = ExportKindEntries(*image, script, scripts, selected);
    EXPECT_EQ(entries[static_cast<size_t>(selected)].Script, "csv");
    script.Script = "gone";
    entries = ExportKindEntries(*image, script, scripts, selected);
    EXPECT_EQ(entries[static_cast<size_t>(selected)].Caption, "Script: gone");
    EXPECT_EQ(static_cast<size_t>(selected), entries.size() - 1);

    EXPECT_EQ(ExportEntryExtension(entries[static_cast<size_t>(selected)], scripts[0].get()), ".txt");
    EXPECT_EQ(PathWithExtension(" /a/b.png ", ".gif"), "/a/b.gif");
    EXPECT_EQ(PathWithExtension("  ", ".gif"), "");
}

TEST_F(ExportTargetRules, RowsFollowTheKind)
{
    TExportTargetRows rows = ExportTargetRowStates(TExportKind::Png, false, true, false);
    EXPECT_TRUE(rows.Frame && rows.Indexed && rows.NormalMap && rows.Scale);
    EXPECT_FALSE(rows.Tag || rows.Layout || rows.Cycles || rows.Params);
    rows = ExportTargetRowStates(TExportKind::GodotFrames, false, false, false);
    EXPECT_TRUE(rows.Shader && rows.Layout);
    EXPECT_FALSE(rows.Cycles || rows.NormalMap);
    EXPECT_TRUE(ExportTargetRowStates(TExportKind::GodotFrames, true, false, false).Cycles);
    rows = ExportTargetRowStates(TExportKind::GodotPalette, false, false, false);
    EXPECT_TRUE(rows.Cycles && rows.Tag && rows.Scene);
    EXPECT_EQ(rows.SceneCaption, "Scena dimostrativa (.tscn)");
    EXPECT_EQ(ExportTargetRowStates(TExportKind::Tiled, false, false, false).SceneCaption, "Mappa di prova (.tmx)");
    EXPECT_FALSE(ExportTargetRowStates(TExportKind::Aseprite, false, false, false).Scale);
    EXPECT_TRUE(ExportTargetRowStates(TExportKind::GodotAnimations, false, false, false).AnimData);
    EXPECT_TRUE(ExportTargetRowStates(TExportKind::Script, false, false, true).Params);
    EXPECT_FALSE(ExportTargetRowStates(TExportKind::Script, false, false, false).Params);
}

TEST_F(ExportTargetRules, TargetReadBackFromTheRows)
{
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 4, 3);
    int32_t tag = 0;
    const auto tags = TargetTagItems(*animation, "vanished", tag);
    EXPECT_EQ(tags.back(), "vanished");
    EXPECT_EQ(tag, 2 - 1);

    TExportTargetValues values;
    values.Entry = {TExportKind::GodotAnimations, "", ""};
    values.Extension = ".tres";
    values.Path = "rel/hero.png";
    values.Frame = 2;
    values.TagIndex = tag;
    values.TagText = "vanished";
    values.OccludersEnabled = true;
    values.Occluders = 1;
    values.Tolerance = 3;
    values.Cycles = {{"Water", 100}};
    values.ShaderEnabled = true;
    values.Shader = false;
    values.AnimDataEnabled = true;
    values.AnimPoints = true;
    values.VariantItems = {"a", "b", "c"};
    TExportTarget target = ExportTargetFromValues(*animation, values);
    EXPECT_EQ(target.Path, "rel/hero.tres");  // no project folder yet: as typed
    EXPECT_EQ(target.Frame, 1);
    EXPECT_EQ(target.TagName, "vanished");
    EXPECT_EQ(target.Occluders, TOccluderSource::Alpha);  // collisions stand for transparency here
    EXPECT_EQ(target.OccluderTolerance, 3);
    EXPECT_TRUE(target.Cycles.empty());  // no shader, no cycles
    EXPECT_TRUE(target.AnimPoints);
    values.Shader = true;
    EXPECT_EQ(ExportTargetFromValues(*animation, values).Cycles.size(), 1u);
    values.Entry = {TExportKind::Script, "csv", ""};
    values.ScriptParams = R"({"a":1})";
    values.Path = "";
    target = ExportTargetFromValues(*animation, values);
    EXPECT_EQ(target.Script, "csv");
    EXPECT_EQ(target.ScriptParams, R"({"a":1})");
    EXPECT_EQ(target.Path, "");
}

// The refusal of a typed "~name" whose account this computer lacks.
std::string TildeNameRefusal(const std::string& ATyped, const std::string& AAccount)
{
    return "«" + ATyped + "» non è un file: «~» all'inizio indica la cartella home dell'utente " + AAccount +
           ", che su questo computer non c'è; per un file con questo nome nella cartella del progetto scrivi «./" + ATyped + "»";
}

// The file typed for a target: an absolute path as it is; a relative one in the project's
// folder, or relative as typed while there is none (never the process's current folder); "~/"
// the home folder and "~name/" that account's, with or without a project folder, the "~" kept as
// typed for the project file and shown so again; a home folder not known here never becomes a
// folder of the project, and is refused when typed, as a path that names no file is.
TEST_F(ExportTargetRules, ATypedPathIsTheProjectFoldersAndTildeIsTheHomeFolder)
{
    const test::TScopedEnv home("HOME", "/home/u");
    auto sprite = MakeDocument(TDocumentKind::Static, 4, 4, 1);
    const std::string root = HomeFolderOf("root");
    ASSERT_FALSE(root.empty());
    const struct {
        const char* typed;
        const char* folder;
        std::string path;
        const char* home;
        std::string refusal;
    } cases[] = {{"godot/level.png", "", "godot/level.png", "", ""},
                 {" ./godot/../level ", "", "level.png", "", ""},
                 {"godot/level.png", "/p/game", "/p/game/godot/level.png", "", ""},
                 {"../level.png", "/p/game", "/p/level.png", "", ""},
                 {"/abs/level.png", "", "/abs/level.png", "", ""},
                 {"/abs/level.png", "/p/game", "/abs/level.png", "", ""},
                 {"~/tilde.png", "", "/home/u/tilde.png", "~", ""},
                 {"~/art/../tilde", "/p/game", "/home/u/tilde.png", "~", ""},
                 {"~root/x.png", "/p/game", root + "/x.png", "~root", ""},
                 {"~qm-no-such-user/x.png", "/p/game", "~qm-no-such-user/x.png", "~qm-no-such-user",
                  "Il percorso «~qm-no-such-user/x.png» comincia con la cartella home di qm-no-such-user, un utente che su "
                  "questo computer non c'è"},
                 {"~/", "/p/game", "/home/u", "~", "«~/» è una cartella, non un file: scrivi anche il nome del file d'uscita"},
                 {"~", "", "/home/u", "~", "«~» è una cartella, non un file: scrivi anche il nome del file d'uscita"},
                 {"~root", "", root, "~root", "«~root» è una cartella, non un file: scrivi anche il nome del file d'uscita"},
                 {"out/", "/p/game", "/p/game/out/", "", "«out/» è una cartella, non un file: scrivi anche il nome del file d'uscita"},
                 {"out/..", "/p/game", "/p/game/", "", "«out/..» è una cartella, non un file: scrivi anche il nome del file d'uscita"},
                 // One name after "~" whose account is not known here names nothing; the project
                 // folder's file of that name is typed as the project file stores it.
                 {"~x.png", "/p/game", "~x.png", "~x.png", TildeNameRefusal("~x.png", "x.png")},
                 {"~.png", "", "~.png", "~.png", TildeNameRefusal("~.png", ".png")},
                 {"./~x.png", "/p/game", "/p/game/~x.png", "", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " in " + c.folder);
        TExportTargetValues values;
        values.Entry = {TExportKind::Png, "", ""};
        values.Extension = ".png";
        values.Path = c.typed;
        values.ProjectFolder = c.folder;
        const TExportTarget target = ExportTargetFromValues(*sprite, values);
        EXPECT_EQ(target.Path, c.path);
        EXPECT_EQ(target.Home, c.home);
        EXPECT_EQ(TypedTargetPathRefusal(c.typed), c.refusal);
        // Shown again from its home folder, with the extension the kind gives it.
        if (*c.home && c.refusal.empty()) {
            EXPECT_EQ(TypedTargetPath(target), std::string(c.home) + "/" + std::filesystem::path(c.path).filename().string());
        }
    }
}

// A target that writes the colours of the variant shown when a one-off left it: the dialog
// shows that as an item of its own, selected, gives it back when the user keeps it, and turns
// it into the chosen variants when the user picks another item; the list says it too.
TEST_F(ExportTargetRules, TheColoursOfTheVariantShownStayUntilAnotherChoice)
{
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 4, 3);
    animation->Palette().AddVariant("Notte", -1);
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.ShownVariant = "Notte";
    int32_t index = -1, shownItem = -1;
    const std::vector<std::string> items = TargetVariantItems(*animation, sheet, index, shownItem);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items.back(), "Colori della variante «Notte» nei file della base");
    EXPECT_EQ(index, 4);
    EXPECT_EQ(shownItem, 4);
    EXPECT_EQ(ExportTargetSummary(sheet), "scala 1 · riga · colori della variante «Notte»");

    TExportTargetValues values;
    values.Entry = {TExportKind::Sheet, "", ""};
    values.Extension = ".png";
    values.Path = "hero.png";
    values.VariantItems = items;
    values.Variant = index;
    values.ShownItem = shownItem;
    values.ShownVariant = sheet.ShownVariant;
    TExportTarget read = ExportTargetFromValues(*animation, values);
    EXPECT_EQ(read.Variants, TExportVariants::Base);
    EXPECT_EQ(read.ShownVariant, "Notte");
    values.Variant = 0;
    read = ExportTargetFromValues(*animation, values);
    EXPECT_EQ(read.Variants, TExportVariants::Base);
    EXPECT_EQ(read.ShownVariant, "");
    values.Variant = 3;
    read = ExportTargetFromValues(*animation, values);
    EXPECT_EQ(read.Variants, TExportVariants::Single);
    EXPECT_EQ(read.VariantName, "Notte");
    EXPECT_EQ(read.ShownVariant, "");

    sheet.ShownVariant.clear();
    EXPECT_EQ(TargetVariantItems(*animation, sheet, index, shownItem).size(), 4u);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(shownItem, -1);
}

TEST_F(ExportTargetRules, ListDetailAndWarningTexts)
{
    auto animation = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
    TExportTarget png = TExportTarget::Default(TExportKind::Png);
    png.Path = "/p/out/a.png";
    png.Frame = 1;
    png.Indexed = true;
    EXPECT_EQ(ExportTargetSummary(png), "scala 1 · frame 2 · indicizzato");
    TExportTarget sheet = TExportTarget::Default(TExportKind::Sheet);
    sheet.Layout = TExportSheetLayout::AutoPack;
    sheet.Trim = true;
    sheet.TagName = "run";
    sheet.Variants = TExportVariants::Single;
    sheet.VariantName = "night";
    EXPECT_EQ(ExportTargetSummary(sheet), "scala 1 · impacchettato · ritagliato · tag «run» · variante «night»");

    // The list shows a path as the project file stores it: a folder of the project named "~x"
    // keeps its "./", never read as a home folder; any other "~" in it is a name like any other.
    const struct {
        const char* Path;
        const char* Base;
        const char* Shown;
    } paths[] = {{"/p/~x/y.png", "/p", "./~x/y.png"},
                 {"/p/~.png", "/p", "./~.png"},
                 {"/p/out/~x/y.png", "/p", "out/~x/y.png"},
                 {"/p/out/a.png", "/p", "out/a.png"},
                 {"/q/a.png", "/p", "../q/a.png"},
                 {"/p/out/a.png", "", "/p/out/a.png"},
                 {"out/a.png", "/p", "out/a.png"},
                 {"", "/p", "(nessun file)"}};
    for (const auto& row : paths) EXPECT_EQ(ExportTargetDisplayPath(row.Path, row.Base), row.Shown) << row.Path;
    EXPECT_EQ(ExportTargetListText(*animation, png, "/p"), "PNG   out/a.png");
    {
        TExportTarget stored = png;
        stored.Path = "/p/~x/y.png";
        EXPECT_EQ(ExportTargetListText(*animation, stored, "/p"), "PNG   ./~x/y.png");
        // Written from the home folder, it is shown as it was written.
        const test::TScopedEnv home("HOME", "/home/u");
        stored.Path = "/home/u/y.png";
        stored.Home = "~";
        EXPECT_EQ(ExportTargetListText(*animation, stored, "/p"), "PNG   ~/y.png");
    }
    TExportTarget tiled = TExportTarget::Default(TExportKind::Tiled);
    tiled.Path = "/q/map.tsx";
    EXPECT_TRUE(ExportTargetListText(*animation, tiled, "/p").ends_with("   (non vale per questo documento)"));

    TExportTargets targets;
    targets.Add(png);
    targets.Add(png);
    EXPECT_EQ(ExportTargetsWarning(*animation, targets), "Più destinazioni scrivono lo stesso file: a.png");
    targets.Delete(1);
    EXPECT_EQ(ExportTargetsWarning(*animation, targets), "");

    TExportOutcome outcome;
    EXPECT_TRUE(ExportTargetDetail(*animation, png, outcome).ends_with("\r\nNon ancora esportata in questa sessione."));
    // Not run because the user kept files that were there: named, with the way to be asked again.
    TExportOutcome kept;
    kept.Kept = {"/p/out/a.png", "/p/out/a.json"};
    EXPECT_TRUE(ExportTargetDetail(*animation, png, kept)
                    .ends_with("\r\nNon esportata: si è scelto di tenere i file che c'erano già (a.png, a.json). «Esporta "
                               "ora» chiede di nuovo se sostituirli; lo chiede anche il progetto riaperto."));
    EXPECT_TRUE(ExportTargetDetail(*animation, png, outcome).starts_with("File: a.png\r\nscala 1"));
    outcome.Ran = true;
    outcome.Files = {"/p/out/a.png"};
    EXPECT_NE(ExportTargetDetail(*animation, png, outcome).find("Esportata alle "), std::string::npos);
    outcome.Error = "disco pieno";
    EXPECT_TRUE(ExportTargetDetail(*animation, png, outcome).ends_with(": disco pieno"));

    EXPECT_EQ(DefaultNewTargetKind(*animation), TExportKind::Sheet);
    EXPECT_EQ(DefaultNewTargetKind(*MakeDocument(TDocumentKind::Static, 2, 2)), TExportKind::Png);
}

} // namespace
} // namespace qm
