#pragma once
// One document of each kind with a target of every export kind that suits it, each with a
// setting a user may change, and an exporter script: the tables of the tests that run every
// export again and again, from the console and from the window.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "export/FontTestSupport.h"
#include "export/TileExportTestSupport.h"
#include "model/UExportTargets.h"
#include "model/UNineSlice.h"

namespace qm::test {

// The kinds of one document, each a target with a setting the user may change.
struct TKindRow {
    TExportKind Kind;
    const char* Name;  // the file the target is named for
    std::function<void(TExportTarget&)> Change;
};

struct TDocumentRow {
    const char* Project;
    std::function<std::unique_ptr<TSpriteDocument>()> Make;
    std::vector<TKindRow> Kinds;
};

inline void ScaleByTwo(TExportTarget& ATarget) { ATarget.Scale = 2; }

inline std::unique_ptr<TSpriteDocument> EveryKindAnimation()
{
    auto document = MakeDocument(TDocumentKind::Animation, 4, 2, 2);
    document->Cel(0, 0).SetPixel(0, 0, 1);
    document->Cel(0, 1).SetPixel(3, 1, 2);
    document->GetLayer(0).SetName("Cielo");
    document->AddTag("walk", 0, 0, TAnimDirection::Forward);
    document->AddTag("run", 0, 1, TAnimDirection::Forward);
    const int32_t night = document->Palette().AddVariant("Notte", -1);
    document->Palette().SetVariantColor(night, 1, kBlue);
    return document;
}

inline std::unique_ptr<TSpriteDocument> EveryKindSheet()
{
    auto document = MakeDocument(TDocumentKind::Static, 4, 2);
    document->Cel(0, 0).FillRect({0, 0, 4, 2}, 1);
    document->SetSheet(TSheetLayout::Create(2, 2, 2, 1, 0, 0));
    return document;
}

inline std::unique_ptr<TSpriteDocument> EveryKindNineSlice()
{
    auto document = MakeDocument(TDocumentKind::Static, 6, 6);
    document->Cel(0, 0).FillRect({0, 0, 6, 6}, 1);
    document->SetNineSlices({TNineSlice::Create(-1, 2, 2, 2, 2)});
    return document;
}

inline const std::vector<TDocumentRow>& EveryKindDocuments()
{
    static const std::vector<TDocumentRow> rows = {
        {"anim",
         EveryKindAnimation,
         {{TExportKind::Png, "a.png", [](TExportTarget& T) { T.Frame = 1; T.Indexed = true; }},
          {TExportKind::Sheet, "s.png", [](TExportTarget& T) { T.TagName = "walk"; T.Spacing = 1; }},
          {TExportKind::Gif, "g.gif", ScaleByTwo},
          {TExportKind::Sequence, "q.png", ScaleByTwo},
          {TExportKind::GodotFrames, "f.tres", [](TExportTarget& T) { T.Layout = TExportSheetLayout::Vertical; }},
          {TExportKind::Aseprite, "a.aseprite", ScaleByTwo},
          {TExportKind::GodotPalette, "p.tres", ScaleByTwo},
          {TExportKind::GodotAnimations, "h.tres", ScaleByTwo},
          {TExportKind::GodotParallax, "bg.tscn", ScaleByTwo},
          {TExportKind::Script, "x.txt", ScaleByTwo}}},
        {"sheet", EveryKindSheet, {{TExportKind::SheetDocument, "d.png", ScaleByTwo}}},
        {"tiles",
         [] { return MakeTileDocument(TTileset()); },
         {{TExportKind::GodotTileset, "t.tres", ScaleByTwo},
          {TExportKind::MapPng, "m.png", ScaleByTwo},
          {TExportKind::Tiled, "u.tsx", ScaleByTwo},
          {TExportKind::Ldtk, "l.ldtk", ScaleByTwo}}},
        {"font", MakeFontDocument, {{TExportKind::BmFont, "n.fnt", ScaleByTwo}}},
        {"nine", EveryKindNineSlice, {{TExportKind::GodotStyleBox, "b.tres", ScaleByTwo}}},
    };
    return rows;
}

// The target of AKind named in AFolder (the script target runs kDumpScript), with the user's
// change when AChanged.
inline TExportTarget KindTarget(const TKindRow& AKind, const std::string& AFolder, bool AChanged)
{
    TExportTarget target = TExportTarget::Default(AKind.Kind);
    target.Path = AFolder + "/" + AKind.Name;
    if (AKind.Kind == TExportKind::Script) target.Script = "dump";
    if (AChanged) AKind.Change(target);
    return target;
}

// An exporter script ("dump"): the document's kind and the scale as text, and a few bytes in a
// folder of their own.
inline constexpr const char* kDumpScript = R"lua(
return {
  kind = "exporter", name = "Dump", extension = "txt",
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", doc.kind .. " " .. params.scale)
    out:bytes("bin/" .. params.baseName .. ".bin", "\0\1\2" .. params.scale)
  end,
}
)lua";

// An exporter script ("ex") with two parameters, speed (a whole number, 3 by default) and name
// ("hero"): its file tells the values it was given and the scale.
inline constexpr const char* kParamsScript = R"lua(
return {
  kind = "exporter", name = "Ex", extension = "txt",
  params = { { id = "speed", kind = "integer", default = 3, max = 10 },
             { id = "name", kind = "text", default = "hero" } },
  export = function(doc, out, params)
    out:text(params.baseName .. ".txt", params.name .. " " .. params.speed .. " " .. params.scale)
  end,
}
)lua";

} // namespace qm::test
