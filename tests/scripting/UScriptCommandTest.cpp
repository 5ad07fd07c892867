/*
 * Runs Lua command scripts against an 8 × 8 animation through RunScriptCommand and checks what
 * reaches the document and the undo history. Each test writes a script into a temporary folder
 * with Script and then calls Run, which passes one fixed context; the first test reads that
 * context back as primaryColor 1. A run that only reads leaves the history empty, and a run that
 * writes becomes a single undo step. A failing or stopped run leaves the document as it was, and
 * some scripts are refused before their run function is ever called.
 */
#include <gtest/gtest.h>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptCommand.h"
#include "scripting/UScriptLibrary.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

class ScriptCommand : public ::testing::Test {
protected:
    TScriptInfo Script(const std::string& AId, const std::string& ACode) { return ReadScriptFile(FFolder, AId, ACode); }
    TScriptRunResult Run(const TScriptInfo& AInfo, const TLuaProgressEvent& AProgress = nullptr,
                         const std::string& AParams = "")
    {
        return RunScriptCommand(FDocument, FHistory, AInfo, AParams, {true, 0, 0, 1, 2}, AProgress, 0);
    }

    TTempFolder FFolder;
    TSpriteDocument FDocument{TDocumentKind::Animation, 8, 8};
    THistory FHistory{1 << 24};
};

TEST_F(ScriptCommand, ReadingOnlyRecordsNothing)
{
    FDocument.Palette().Add(0xFFFF0000u, "");
    const TScriptInfo info = Script("look", "print('top') return { kind = 'command', name = 'Guarda', "
                                            "params = {{id = 'k', kind = 'integer', default = 2}}, "
                                            "run = function(doc, p) print(doc.width, p.k, doc.primaryColor) end }");
    const TScriptRunResult result = Run(info, nullptr, R"({"k": 5})");
    EXPECT_FALSE(result.Changed);
    // "top" is printed by the chunk's top level when the file loads. The run line joins three
    // values with tabs: width 8, k = 5 taken from the JSON over its default of 2, and primary
    // colour 1 from the context.
    EXPECT_EQ(result.Output, (std::vector<std::string>{"top", "8\t5\t1"}));
    EXPECT_FALSE(FHistory.CanUndo());
}

TEST_F(ScriptCommand, ChangesBecomeOneNamedUndoStep)
{
    FDocument.Palette().Add(0xFFFF0000u, "");
    const TScriptInfo info = Script("paint", "return { kind = 'command', name = 'Dipingi', run = function(doc) "
                                             "doc:setPixel(1, 1, 2, 2, 1) doc:addLayer('Nuovo') end }");
    const TScriptRunResult result = Run(info);
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(FDocument.LayerCount(), 2);
    // Pixel (2, 2) of layer 1, frame 1 gets index 1. The script numbers layers and frames from 1,
    // while Cel takes 0-based ones.
    EXPECT_EQ(FDocument.Cel(0, 0).GetPixel(2, 2), 1);
    EXPECT_EQ(FHistory.UndoDescription(), "Dipingi");
    // One Undo reverts both the pixel and the new layer, so the whole run was recorded as a single
    // step.
    FHistory.Undo();
    EXPECT_EQ(FDocument.LayerCount(), 1);
    EXPECT_EQ(FDocument.Cel(0, 0).GetPixel(2, 2), 0);
}

TEST_F(ScriptCommand, FailuresAndStopsRestoreTheDocument)
{
    FDocument.Palette().Add(0xFFFF0000u, "");
    const TScriptInfo failing = Script("fail", "return { kind = 'command', run = function(doc) "
                                               "doc:setPixel(1, 1, 0, 0, 1) doc:addFrame() error('stop here') end }");
    try {
        Run(failing);
        FAIL();
    } catch (const ELuaScriptError& E) {
        EXPECT_EQ(E.Kind(), TLuaErrorKind::Runtime);
        EXPECT_EQ(E.Line(), 1);
    }
    // Both the pixel write and the added frame are rolled back, and nothing is pushed on the
    // history.
    EXPECT_EQ(FDocument.Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_EQ(FDocument.FrameCount(), 1);
    EXPECT_FALSE(FHistory.CanUndo());

    const TScriptInfo looping = Script("loop", "return { kind = 'command', run = function(doc) "
                                               "doc:setPixel(1, 1, 0, 0, 1) while true do end end }");
    try {
        // The progress callback asks to stop at once, which is the only way out of the endless
        // loop.
        Run(looping, [](TLuaRuntime&, bool& AStop) { AStop = true; });
        FAIL();
    } catch (const ELuaScriptError& E) {
        EXPECT_EQ(E.Kind(), TLuaErrorKind::Interrupted);
        EXPECT_STREQ(E.what(), "Script interrotto");
    }
    EXPECT_EQ(FDocument.Cel(0, 0).GetPixel(0, 0), 0);
    EXPECT_FALSE(FHistory.CanUndo());
}

TEST_F(ScriptCommand, RefusalsBeforeAnyLuaRuns)
{
    const TScriptInfo broken = Script("broken", "return { kind = 'command' }");
    EXPECT_EQ(ErrorOf([&] { Run(broken); }), "broken: un comando deve avere la funzione run(doc, params)");
    const TScriptInfo exporter = Script("exp", "return { kind = 'exporter', export = print }");
    EXPECT_EQ(ErrorOf([&] { Run(exporter); }), "«exp» non è un comando");
    // The script lists only static documents, while the fixture is an animation.
    const TScriptInfo still = Script("still", "return { kind = 'command', documents = {'static'}, run = print }");
    EXPECT_EQ(ErrorOf([&] { Run(still); }), "«still» non vale per questo documento");
    TScriptInfo changed = Script("changed", "return { kind = 'command', run = print }");
    // The file is rewritten after Script read it, so Run reads it again and refuses the new text.
    // This message carries no script id prefix.
    WriteFile(changed.FileName, "return { kind = 'command' }");
    EXPECT_EQ(ErrorOf([&] { Run(changed); }), "un comando deve avere la funzione run(doc, params)");
}

} // namespace
} // namespace qm::test
