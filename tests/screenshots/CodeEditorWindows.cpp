// The Lua code editor: a script with its syntax colours, gutter, current line, bracket pair and
// an error line, then the completion popup with its help line after "doc:" and after a prefix.

#include "tests/screenshots/ScreenshotWindows.h"

#include "mainwindow/UFormMain.h"
#include "scripting/ui/UCodeEditor.h"

namespace qm {

namespace {

const char* const kSampleScript = R"lua(-- Esporta ogni frame come PNG con un file JSON di descrizione.
return {
  name = { it = "Frame e JSON", en = "Frames and JSON" },
  kind = "exporter",
  documents = { "animation", "sheet" },
  extension = ".json",
  params = {
    { id = "scale", kind = "int", label = "Scala", default = 2, min = 1, max = 8 },
  },
  export = function(doc, out, params)
    local frames = quillmere.json.array()
    for i = 1, #doc.frames do
      local img = doc:compose(i, { scale = params.scale })
      local name = string.format("%s_%02d.png", out.baseName, i)
      out:png(name, img)
      frames[#frames + 1] = { file = name, ms = doc.frames[i].duration }
    end
    --[[ La descrizione segue
         l'ordine dei frame. ]]
    out:text(out.fileName, quillmere.json.encode({ frames = frames, size = 0x10 }, 2))
  end,
}
)lua";

// Shared setup for all three screenshots: a themed 760 x 470 editor holding the sample script.
// Each caller then moves the caret or edits the text.
std::unique_ptr<TCodeEditor> SampleEditor(TFormMain& AMain)
{
    auto editor = std::make_unique<TCodeEditor>();
    editor->SetTheme(AMain.Theme());
    editor->resize(760, 470);
    editor->Code().SetText(kSampleScript);
    return editor;
}

} // namespace

static const TScreenshotRegistrar registrar({
    {"code-editor",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto editor = SampleEditor(AMain);
         editor->SetErrorLine(19);
         editor->Code().SetCaret({12, 30}, false);
         return editor;
     }},
    {"code-editor-completion",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto editor = SampleEditor(AMain);
         editor->Code().SelectRange({12, 22}, {12, 29});
         editor->Code().InsertText("", false);
         editor->ShowCompletion();
         return editor;
     }},
    {"code-editor-prefix",
     [](TFormMain& AMain) -> std::unique_ptr<QWidget> {
         auto editor = SampleEditor(AMain);
         // The caret goes to the end of the local frames line, and a new indented line ending in
         // the prefix "pa" is typed there.
         editor->Code().SetCaret({10, 0}, false);
         editor->Code().MoveEnd(false);
         editor->Code().InsertText("\n    local first = pa", false);
         editor->ShowCompletion();
         return editor;
     }},
});

} // namespace qm
