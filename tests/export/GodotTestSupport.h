#pragma once
// Documents and independent checks of the Godot export tests.

#include <string>

#include "export/ExportTestSupport.h"
#include "model/UFrameData.h"
#include "model/UGridSettings.h"
#include "support/TestPaths.h"

namespace qm::test {

inline std::string GodotGolden(const std::string& AName)
{
    return ReadText(std::filesystem::path(QM_TEST_DATA_DIR) / "godot" / AName);
}

// Adds the frame-data types hurt (box), hand (point) and step (event) and gives frame 0 a hurt
// box (1, 2)-(3, 4), a hand point at (2, 1) and the step event.
inline void AddHeroFrameData(TSpriteDocument& ADocument)
{
    TFrameDataTypes types;
    types.Add(TFrameDataType::Create("hurt", TFrameDataKind::Box, 0));
    types.Add(TFrameDataType::Create("hand", TFrameDataKind::Point, 1));
    types.Add(TFrameDataType::Create("step", TFrameDataKind::Event, 2));
    ADocument.SetFrameDataTypes(types);
    TFrameData& data = ADocument.GetFrame(0).Data();
    data.AddBox("hurt", {1, 2, 3, 4});
    data.SetPoint("hand", {2, 1});
    data.SetEvent("step", true);
}

inline void SetPivot(TSpriteDocument& ADocument, int32_t AX, int32_t AY)
{
    TGridSettings grids = ADocument.Grids();
    grids.HasPivot = true;
    grids.Pivot = {AX, AY};
    ADocument.SetGrids(grids);
}

// Two 4 x 4 frames of 100 and 50 ms (a red pixel at (1, 1) on frame 0), pivot (1, 4), tag run
// (0..1) and its mirrored twin run_left, the hero's frame data on frame 0.
inline std::unique_ptr<TSpriteDocument> RunDocument()
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 4, 2);
    document->GetFrame(1).SetDuration(50);
    document->Cel(0, 0).SetPixel(1, 1, 1);
    SetPivot(*document, 1, 4);
    document->AddTag("run", 0, 1, TAnimDirection::Forward);
    document->AddTag("run_left", 0, 1, TAnimDirection::Forward).SetMirrorExport(true);
    AddHeroFrameData(*document);
    return document;
}

// Python reads a Godot text resource or scene and, following every ext_resource it names
// (paths resolved next to the file that names them), checks: the file is LF-only UTF-8 ending
// with LF; no id is defined twice; every ExtResource("id") and SubResource("id") used is
// defined in the same file; every named file exists; every node's parent is an earlier node;
// every track path of an AnimationLibrary the scene uses addresses one of the scene's nodes.
// Prints "ok" or the faults found.
inline std::string GodotReferenceCheck(const std::string& APath)
{
    const char* program = R"PY(
import os, re, sys
faults = []
seen = set()
def attr(line, name):
    m = re.search(name + r'="((?:[^"\\]|\\.)*)"', line)
    return m.group(1) if m else None
def check(path):
    if path in seen: return
    seen.add(path)
    data = open(path, 'rb').read()
    if b'\r' in data or not data.endswith(b'\n'): faults.append(path + ': line ends')
    text = data.decode('utf-8')
    folder = os.path.dirname(path)
    ext, sub, nodes, libraries = {}, set(), [], []
    for line in text.split('\n'):
        if line.startswith('[ext_resource '):
            rid, rpath = attr(line, 'id'), attr(line, 'path')
            if rid in ext: faults.append(path + ': ext id twice ' + rid)
            ext[rid] = rpath
            target = os.path.join(folder, rpath)
            if not os.path.isfile(target): faults.append(path + ': missing file ' + rpath)
            else:
                if attr(line, 'type') == 'AnimationLibrary': libraries.append(target)
                if rpath.endswith('.tres') or rpath.endswith('.tscn'): check(target)
        elif line.startswith('[sub_resource '):
            rid = attr(line, 'id')
            if rid in sub: faults.append(path + ': sub id twice ' + rid)
            sub.add(rid)
        elif line.startswith('[node '):
            name, parent = attr(line, 'name'), attr(line, 'parent')
            if parent is None: nodes.append('.')
            else:
                if parent != '.' and parent not in nodes: faults.append(path + ': unknown parent ' + parent)
                nodes.append(name if parent == '.' else parent + '/' + name)
    for rid in re.findall(r'ExtResource\("([^"]*)"\)', text):
        if rid not in ext: faults.append(path + ': undefined ExtResource ' + rid)
    for rid in re.findall(r'SubResource\("([^"]*)"\)', text):
        if rid not in sub: faults.append(path + ': undefined SubResource ' + rid)
    for library in libraries:
        for node in re.findall(r'tracks/\d+/path = NodePath\("([^":]*)', open(library, encoding='utf-8').read()):
            if node != '.' and node not in nodes: faults.append(path + ': track of no node ' + node)
check(sys.argv[1])
print('\n'.join(faults) if faults else 'ok')
)PY";
    const TCommandResult r = RunCommand("/usr/bin/python3 -c " + ShellQuote(program) + " " + ShellQuote(APath));
    return r.Status == 0 ? r.Output : "python failed: " + r.Output;
}

} // namespace qm::test
