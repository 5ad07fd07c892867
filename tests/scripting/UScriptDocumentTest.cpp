/*
 * Checks the Lua view of a sprite document that PushDocument builds, both read-only and writable.
 * TDocFixture registers a getdoc function that pushes the document, attaching a TScriptEditState
 * only when writable, and then runs a chunk that stores the result in the global doc. Tests
 * evaluate snippets through Eval and Error, and an empty Error result means the snippet ran
 * cleanly. The reads cover fields, cels, selection, compose and packSheet. The writes cover
 * pixels, cels and the structure methods; their pixel notifications reach subscribers only when
 * State->Flush is called.
 */
#include <gtest/gtest.h>

#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "scripting/UScriptDocument.h"
#include "ScriptRunSupport.h"

namespace qm::test {
namespace {

struct TDocFixture : TScriptFixture {
    explicit TDocFixture(TSpriteDocument& ADocument, bool AWritable = false, TScriptDocContext AContext = {})
        : State(std::make_shared<TScriptEditState>(ADocument, AWritable, AContext))
    {
        // The lambda reads AWritableState at the moment getdoc is called, so only writable
        // fixtures hand the script edit methods and the shared State.
        Runtime().Register("getdoc", [this, &ADocument](TLuaRuntime& R) {
            PushDocument(R, ADocument, AWritableState ? State : nullptr);
            return 1;
        });
        // This must be set before the Run below, because that Run is what calls getdoc and reads
        // the flag.
        AWritableState = AWritable;
        Runtime().Run("doc = getdoc()", "t.lua", 0);
    }
    // This state is shared with the pushed document, so tests can call Flush and Modified on the
    // same state the script writes through.
    TScriptEditStatePtr State;
    bool AWritableState = false;
};

std::unique_ptr<TSpriteDocument> SmallAnimation()
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 16, 16);
    // Adds sixteen opaque colours whose green channel is the loop counter. For i = 1 this gives
    // 0xFF000100, which Lua sees as palette.colors[2] with hex "#000100".
    for (int i = 0; i < 16; ++i) doc->Palette().Add(0xFF000000u + static_cast<uint32_t>(i * 0x100), "");
    // Adds a second frame with duration 120, so frames[2].duration reads 120 and cel(1, 3) is out
    // of range.
    doc->AddFrame(-1, 120);
    doc->Cel(0, 0).SetPixel(2, 3, 5);
    // The tag spans frames 0..1, which Lua reports 1-based as from 1 and to 2.
    doc->AddTag("walk", 0, 1, TAnimDirection::PingPong);
    return doc;
}

TEST(ScriptDocument, FieldsAreCachedCopies)
{
    auto doc = SmallAnimation();
    TDocFixture f(*doc);
    EXPECT_EQ(f.Eval("return doc.kind .. doc.width .. 'x' .. doc.height"), "animation16x16");
    // doc.layers == doc.layers holds, so the table is built once and reused rather than made anew
    // on each read.
    EXPECT_EQ(f.Eval("return doc.layers == doc.layers and #doc.layers == 1 and doc.layers[1].name"), "Livello 1");
    EXPECT_EQ(f.Eval("local t = doc.tags[1] return t.name .. t.from .. t.to .. t.direction .. t.facing"),
              "walk12pingpong");
    EXPECT_EQ(f.Eval("return doc.palette.count .. doc.palette.colors[2].hex .. tostring(doc.palette.activeVariant)"),
              "16#000100nil");
    EXPECT_EQ(f.Eval("return doc.frames[2].duration .. tostring(doc.frames[1].mirrored) .. #doc.frames[1].data.boxes"),
              "120false0");
    // Each of these reads nil when the document has no sheet, font or selection and the fixture
    // was given no context.
    EXPECT_EQ(f.Eval("return tostring(doc.sheet) .. tostring(doc.font) .. tostring(doc.selection) .. "
                     "tostring(doc.activeLayer) .. tostring(doc.primaryColor) .. tostring(doc.secondaryColor)"),
              "nilnilnilnilnilnil");
    EXPECT_EQ(f.Eval("return doc.pivot.x .. ',' .. doc.pivot.y .. doc.iso.projection .. tostring(doc.directions.enabled)"),
              "8,162:1false");
    EXPECT_EQ(f.Eval("return doc.nothing"), "nil");
    // Only string keys are accepted, so a numeric index is an argument error rather than nil.
    EXPECT_EQ(f.Error("local x = doc[1]"), "t.lua, riga 1: argomento 2: atteso string, trovato number");
    EXPECT_EQ(f.Error("getmetatable(doc).__index(5, 'width')"), "t.lua, riga 1: argomento 1: atteso table, trovato number");
    // The read-only fixture exposes no edit methods.
    EXPECT_EQ(f.Eval("return doc.addLayer"), "nil");
}

TEST(ScriptDocument, CelsSelectionAndCompose)
{
    auto doc = SmallAnimation();
    TDocFixture f(*doc);
    // cel(1, 1) holds the index 5 written at (2, 3), and a cel row has 16 entries, one per column.
    EXPECT_EQ(f.Eval("local c = doc:cel(1, 1) return c.width .. c.kind .. c:get(2, 3) .. #doc:cel(1, 2):row(0)"),
              "16indexed516");
    // Layers and frames are numbered from 1; the document has one layer and two frames.
    EXPECT_EQ(f.Error("doc:cel(0, 1)"), "t.lua, riga 1: il livello 0 non esiste");
    EXPECT_EQ(f.Error("doc:cel(1, 3)"), "t.lua, riga 1: il frame 3 non esiste");
    // With no selection, every pixel counts as selected.
    EXPECT_EQ(f.Eval("return doc:isSelected()"), "true");
    TSelection selection(16, 16);
    // Here a TRect holds left, top, right and bottom with exclusive ends, so {1, 1, 4, 4} is 3
    // pixels wide, as selection.w shows.
    selection.SelectRect({1, 1, 4, 4});
    doc->SetSelection(selection);
    TDocFixture g(*doc);
    EXPECT_EQ(g.Eval("return tostring(doc:isSelected(-1, 0)) .. tostring(doc:isSelected(2, 2)) .. doc.selection.w"),
              "falsetrue3");
    // Trimming frame 1 leaves its single pixel at (2, 3), giving a 1 × 1 image placed at x 2, y 3.
    // The empty frame 2 trims to 1 × 1 at the origin.
    EXPECT_EQ(g.Eval("local i, x, y = doc:compose(1, {trim = true}) return i.width .. i.height .. x .. y"), "1123");
    EXPECT_EQ(g.Eval("local i, x, y = doc:compose(2, {trim = true}) return i.width .. i.height .. x .. y"), "1100");
    // A 16-pixel width comes out as 1024, that is 16 × 64, not 16 × 100.
    EXPECT_EQ(g.Eval("local i = doc:compose(1, {scale = 100}) return i.width"), "1024");
    // Options that are not a table are not refused, and the composed image is RGBA.
    EXPECT_EQ(g.Eval("return doc:compose(1, 'x').kind"), "rgba");
}

TEST(ScriptDocument, ComposeAndPackSheetCheckTheImageRuleBeforeDrawing)
{
    TSpriteDocument big(TDocumentKind::Animation, 4096, 4096);
    TDocFixture f(big);
    // The size is checked before anything is drawn: 4096 × 64 = 262144 on each side.
    EXPECT_EQ(f.Error("doc:compose(1, {scale = 64})"),
              "t.lua, riga 1: Dimensioni dell'immagine non valide: 262144 × 262144");
    EXPECT_EQ(f.Error("doc:packSheet({scale = 64, trim = true})"),
              "t.lua, riga 1: Dimensioni dell'immagine non valide: 262144 × 262144");
    big.AddFrame(-1, 100);
    big.AddFrame(-1, 100);
    big.AddFrame(-1, 100);
    big.AddFrame(-1, 100);
    // Five frames of width 4096 at scale 2, laid in one row, give 5 × 8192 = 40960 by 8192.
    EXPECT_EQ(f.Error("doc:packSheet({scale = 2})"), "t.lua, riga 1: Dimensioni dell'immagine non valide: 40960 × 8192");
}

TEST(ScriptDocument, PackSheetOptions)
{
    auto doc = SmallAnimation();
    TDocFixture f(*doc);
    // By default the two 16 × 16 frames sit in a row, making a 32 × 16 sheet with frame 2 at x 16
    // and no normal image.
    EXPECT_EQ(f.Eval("local s = doc:packSheet() return s.width .. 'x' .. s.height .. #s.frames .. s.frames[2].x .. "
                     "s.image.kind .. tostring(s.normalImage)"),
              "32x16216rgbanil");
    // With columns 0, the grid stacks the two frames in a single column, giving 16 × 32.
    EXPECT_EQ(f.Eval("local s = doc:packSheet({columns = 0, layout = 'grid'}) return s.width .. 'x' .. s.height"),
              "16x32");
    EXPECT_EQ(f.Error("doc:packSheet({layout = 'diagonal'})"), "t.lua, riga 1: disposizione sconosciuta: diagonal");
    EXPECT_EQ(f.Error("doc:packSheet({from = 3})"), "t.lua, riga 1: Intervallo di frame non valido");
    EXPECT_EQ(f.Error("doc:packSheet({spacing = 'x'})"), "t.lua, riga 1: campo «spacing»: atteso un intero");
    EXPECT_EQ(f.Eval("return tostring(doc:packSheet({normalMap = true}).normalImage)"), "nil");
    // The pixel at (2, 3) scaled by 2 crops to x 4, y 6, 2 wide, from a source 32 wide.
    EXPECT_EQ(f.Eval("local s = doc:packSheet({trim = true, scale = 2}) local fr = s.frames[1] "
                     "return fr.cropX .. fr.cropY .. fr.cropW .. fr.sourceW"),
              "46232");
}

TEST(ScriptDocument, ContextFieldsOfCommands)
{
    auto doc = SmallAnimation();
    // The context gives active layer 0 and frame 1, which Lua shows 1-based as 1 and 2, plus
    // colours 3 and 4.
    TDocFixture f(*doc, true, {true, 0, 1, 3, 4});
    EXPECT_EQ(f.Eval("return doc.activeLayer .. doc.activeFrame .. doc.primaryColor .. doc.secondaryColor"), "1234");
}

TEST(ScriptDocument, PixelWritesAreCollectedPerCel)
{
    auto doc = SmallAnimation();
    std::vector<TDocumentChange> changes;
    doc->Subscribe(&changes, [&](TSpriteDocument&, const TDocumentChange& AChange) { changes.push_back(AChange); });
    TDocFixture f(*doc, true);
    // The out-of-bounds writes at x -1 and x 999 are dropped without an error.
    EXPECT_EQ(f.Error("doc:setPixel(1, 1, 1, 1, 7) doc:setPixel(1, 1, 5, 3, 8) doc:setPixel(1, 1, -1, 0, 1) "
                      "doc:setPixel(1, 1, 999, 0, 1) doc:setPixel(1, 2, 0, 0, 0)"),
              "");
    // The writes reach the pixels but not the subscribers until Flush.
    EXPECT_TRUE(changes.empty());
    f.State->Flush();
    ASSERT_EQ(changes.size(), 1u);
    // The two writes on cel (1, 1), at (1, 1) and (5, 3), merge into one box from (1, 1) to (6, 4)
    // with exclusive ends. The write of 0 to frame 2 adds no second change.
    EXPECT_EQ(changes[0].Area, (TRect{1, 1, 6, 4}));
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(5, 3), 8);
    EXPECT_EQ(f.Error("doc:setPixel(1, 1, 0, 0, 300)"), "t.lua, riga 1: l'indice 300 non è nella palette (0..16)");

    TSpriteDocument still(TDocumentKind::Static, 4, 4);
    TDocFixture s(still, true);
    // Whatever this call returns, writing index 0 here must leave the state unmodified.
    s.Error("doc:setPixel(1, 1, 0, 0, 0)");
    EXPECT_FALSE(s.State->Modified());
}

TEST(ScriptDocument, SetCelWritesTheInsideAndChecksIndices)
{
    auto doc = SmallAnimation();
    TDocFixture f(*doc, true);
    std::vector<TDocumentChange> changes;
    doc->Subscribe(&changes, [&](TSpriteDocument&, const TDocumentChange& AChange) { changes.push_back(AChange); });
    // Each pixel holds 1 + x + 4y. Placed at (-2, -2), only the image's lower right 2 × 2 lands
    // inside the cel.
    EXPECT_EQ(f.Error("local img = quillmere.image(4, 4, 'indexed') for y = 0, 3 do for x = 0, 3 do "
                      "img:set(x, y, 1 + x + 4 * y) end end doc:setCel(1, 1, img, -2, -2)"),
              "");
    // Cel pixel (0, 0) takes image (2, 2), which is 1 + 2 + 8 = 11, and cel pixel (1, 1) takes
    // image (3, 3), which is 1 + 3 + 12 = 16. The pixels change before Flush is called.
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(0, 0), 11);
    EXPECT_EQ(doc->Cel(0, 0).GetPixel(1, 1), 16);
    f.State->Flush();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].Area, (TRect{0, 0, 2, 2}));
    // An image made without the 'indexed' kind is refused by setCel.
    EXPECT_EQ(f.Error("doc:setCel(1, 1, quillmere.image(2, 2))"), "t.lua, riga 1: serve un'immagine a indici");
    EXPECT_EQ(f.Error("local img = quillmere.image(2, 2, 'indexed') img:set(1, 1, 40) doc:setCel(1, 1, img)"),
              "t.lua, riga 1: l'indice 40 non è nella palette (0..16)");
    doc->GetLayer(0).SetLocked(true);
    // A locked layer refuses pixel writes, and the message carries the layer's name.
    EXPECT_EQ(f.Error("doc:setPixel(1, 1, 0, 0, 1)"), "t.lua, riga 1: il livello «Livello 1» è bloccato");
}

TEST(ScriptDocument, StructureMethods)
{
    auto doc = SmallAnimation();
    TDocFixture f(*doc, true);
    // addLayer returns the new layer's position, 2, above the existing layer.
    EXPECT_EQ(f.Eval("local before = #doc.layers return before .. doc:addLayer('Top') .. #doc.layers"), "122");
    EXPECT_EQ(f.Error("doc:addLayer('X', 0)"), "t.lua, riga 1: posizione del livello non valida: 0");
    EXPECT_EQ(f.Eval("return doc:duplicateLayer(1) .. #doc.layers"), "23");
    EXPECT_EQ(f.Error("doc:deleteLayer(5)"), "t.lua, riga 1: il livello 5 non esiste");
    // An opacity of 300 is clamped to 255 rather than refused.
    EXPECT_EQ(f.Error("doc:setLayer(1, {opacity = 300}) assert(doc.layers[1].opacity == 255)"), "");
    EXPECT_EQ(f.Error("doc:setLayer(1, {colour = 1})"), "t.lua, riga 1: campo sconosciuto: colour");
    EXPECT_EQ(f.Error("doc:setLayer(1, {[1] = true})"), "t.lua, riga 1: campo sconosciuto: 1");
    EXPECT_EQ(f.Error("doc:setLayer(1, 5)"), "t.lua, riga 1: argomento 3: attesa una tabella");
    // The name is already applied when the unknown blend is reported, as the next line checks.
    EXPECT_EQ(f.Error("doc:setLayer(1, {name = 'A', blend = 'add'})"), "t.lua, riga 1: fusione sconosciuta: add");
    EXPECT_EQ(doc->GetLayer(0).Name(), "A");
    // addFrame(1, 0) inserts at position 1 and returns 1. The duration of 0 reads back as 1, and
    // there are now 3 frames.
    EXPECT_EQ(f.Eval("return doc:addFrame(1, 0) .. doc.frames[1].duration .. #doc.frames"), "113");
    EXPECT_EQ(f.Error("doc:addFrame(9)"), "t.lua, riga 1: posizione del frame non valida: 9");
    EXPECT_EQ(f.Eval("return doc:duplicateFrame(2) .. #doc.frames"), "34");
    EXPECT_EQ(f.Error("doc:addTag('walk', 3, 2)"), "t.lua, riga 1: il tag finisce prima di cominciare");
    EXPECT_EQ(f.Error("doc:addTag('walk', 1, 2, 'loop')"), "t.lua, riga 1: direzione sconosciuta: loop");
    EXPECT_EQ(f.Eval("return doc:addTag('run', 1, 2)"), "2");
    EXPECT_EQ(f.Error("doc:deleteTag(7)"), "t.lua, riga 1: il tag 7 non esiste");
    // Durations are clamped to 65535.
    EXPECT_EQ(f.Eval("doc:setDuration(1, 999999) return doc.frames[1].duration"), "65535");
    // addColor appends index 17, black, after the sixteen existing colours.
    EXPECT_EQ(f.Eval("return doc:addColor() .. doc.palette.colors[17].hex"), "17#000000");
    // After addColor, the valid index range grows to 0..17.
    EXPECT_EQ(f.Error("doc:setColor(18, 1, 2, 3)"), "t.lua, riga 1: l'indice 18 non è nella palette (0..17)");
    EXPECT_EQ(f.Eval("doc:select(1, 2, 3, 4) local s = doc.selection return s.x .. s.y .. s.w .. s.h"), "1234");
    EXPECT_EQ(f.Eval("doc:deselect() return tostring(doc.selection)"), "nil");
    // Calling with a dot passes the wrong first argument, and that argument is checked against the
    // document type.
    EXPECT_EQ(f.Error("doc.addLayer(5, 'x')"), "t.lua, riga 1: argomento 1: atteso document, trovato number");
    EXPECT_EQ(f.Error("doc.setPixel({}, 1, 1, 0, 0, 1)"), "t.lua, riga 1: argomento 1: atteso document, trovato table");
    EXPECT_TRUE(f.State->Modified());

    TSpriteDocument still(TDocumentKind::Static, 4, 4);
    TDocFixture s(still, true);
    EXPECT_EQ(s.Error("doc:addFrame()"), "t.lua, riga 1: un documento statico ha un solo frame");
    // The one-frame check comes before the index check, so frame 9 reports the minimum rather than
    // a missing frame.
    EXPECT_EQ(s.Error("doc:deleteFrame(9)"), "t.lua, riga 1: il documento deve avere almeno un frame");
    EXPECT_EQ(s.Error("doc:deleteLayer(1)"), "t.lua, riga 1: il documento deve avere almeno un livello");
    still.Palette().SetLocked(true);
    // A locked palette refuses addColor.
    EXPECT_EQ(s.Error("doc:addColor()"), "t.lua, riga 1: La palette è bloccata");
}

TEST(ScriptDocument, FlushSkipsCelsOfDeletedLayers)
{
    auto doc = SmallAnimation();
    doc->AddLayer("two", -1);
    TDocFixture f(*doc, true);
    std::vector<TDocumentChange> changes;
    // The write to layer 2 is still pending when that layer is deleted.
    EXPECT_EQ(f.Error("doc:setPixel(2, 1, 0, 0, 1) doc:deleteLayer(2)"), "");
    // Subscribing only now keeps any notification from the delete itself out, so changes holds
    // only what Flush sends.
    doc->Subscribe(&changes, [&](TSpriteDocument&, const TDocumentChange& AChange) { changes.push_back(AChange); });
    f.State->Flush();
    EXPECT_TRUE(changes.empty());
}

} // namespace
} // namespace qm::test
