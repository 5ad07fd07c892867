// The write methods of a command script's document object: each changes the live document with
// one document operation; the command runner makes the whole run one undo step.

#include <algorithm>

#include "algorithms/URgbaImage.h"
#include "model/ULocalization.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptDocument.h"
#include "scripting/UScriptImage.h"

namespace qm {

namespace {

// Rejects locked layers and layers whose IsColor is false, so the write methods that take it,
// setPixel and setCel, touch only unlocked colour layers; the layer name is passed through
// EscapedText before it goes into the message.
void CheckWritableLayer(const TSpriteDocument& ADocument, int32_t ALayer)
{
    const TSpriteLayer& layer = ADocument.GetLayer(ALayer);
    if (layer.Locked()) throw std::runtime_error(TranslateFmt("il livello «%s» è bloccato", EscapedText(layer.Name())));
    if (!layer.IsColor())
        throw std::runtime_error(TranslateFmt("il livello «%s» non è un livello di colori", EscapedText(layer.Name())));
}

std::runtime_error NotInPalette(int64_t AIndex, int32_t ACount)
{
    return std::runtime_error(TranslateFmt("l'indice %d non è nella palette (0..%d)", AIndex, ACount));
}

// Accepts 0 through Count inclusive, matching the Count + 1 entries of the script palette; with 16
// colours, 16 passes while 17 and -1 raise. The range check runs on the 64-bit value so the cast
// to uint8_t cannot wrap.
uint8_t ArgPaletteIndex(TLuaRuntime& R, const TSpriteDocument& D, int32_t AIndex)
{
    const int64_t value = R.ArgInteger(AIndex);
    if (value < 0 || value > D.Palette().Count()) throw NotInPalette(value, D.Palette().Count());
    return static_cast<uint8_t>(value);
}

// Reads four consecutive arguments as red, green, blue and alpha; the third argument to ArgByte is
// the fallback, 0 for the colour channels and 255 for alpha.
TAlphaColor ArgColor(TLuaRuntime& R, int32_t AIndex)
{
    const uint8_t r = ArgByte(R, AIndex, 0);
    const uint8_t g = ArgByte(R, AIndex + 1, 0);
    const uint8_t b = ArgByte(R, AIndex + 2, 0);
    const uint8_t a = ArgByte(R, AIndex + 3, 255);
    return MakeAlphaColor(r, g, b, a);
}

// Leaves AMode untouched and returns false for any name outside the three known ones, so the
// caller decides the error.
bool TryBlend(const std::string& AName, TBlendMode& AMode)
{
    if (AName == "normal") AMode = TBlendMode::Normal;
    else if (AName == "multiply") AMode = TBlendMode::Multiply;
    else if (AName == "screen") AMode = TBlendMode::Screen;
    else return false;
    return true;
}

// Inverse of TryBlend, used as the default so that a setLayer table without "blend" keeps the
// current mode.
std::string BlendText(TBlendMode AMode)
{
    return AMode == TBlendMode::Multiply ? "multiply" : AMode == TBlendMode::Screen ? "screen" : "normal";
}

// The cels a script adds to the document count against its memory cap while they are there:
// charged before a layer or frame is added, given back when one is deleted.
void ChargeCels(const TScriptDocumentObject& O, int32_t ALayers, int32_t AFrames)
{
    // Passes the totals the document will have, not the change: adding one layer to 3 charges for
    // 4 layers. Adders call it before the change so a cap error leaves the document as it was;
    // deleters call it after with zero deltas so the smaller counts give bytes back.
    const TSpriteDocument& D = *O.Document;
    O.State->ChargeGrowth(int64_t{D.LayerCount()} + ALayers, int64_t{D.FrameCount()} + AFrames);
}

using TWriteMethod = int32_t (*)(TLuaRuntime&, const TScriptDocumentObject&);

// Writes one palette index and returns nothing; coordinates off the canvas are ignored silently,
// but the layer lock and kind are checked first, so a locked layer still raises for them.
int32_t SetPixel(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t layer = ArgLayer(R, D, 2);
    const int32_t frame = ArgFrame(R, D, 3);
    const int64_t x = R.ArgInteger(4);
    const int64_t y = R.ArgInteger(5);
    const uint8_t index = ArgPaletteIndex(R, D, 6);
    CheckWritableLayer(D, layer);
    // Bounds are compared as 64-bit values before the cast to int32_t, so huge script numbers
    // cannot wrap into the canvas.
    if (x < 0 || y < 0 || x >= D.Width() || y >= D.Height()) return 0;
    TPixelBuffer& cel = D.Cel(layer, frame);
    const auto px = static_cast<int32_t>(x), py = static_cast<int32_t>(y);
    // Writing the same index again marks nothing, so no change notification is queued for it.
    if (cel.GetPixel(px, py) == index) return 0;
    cel.SetPixel(px, py, index);
    O.State->MarkPixels(layer, frame, TRect::FromSize(px, py, 1, 1));
    return 0;
}

// Copies an indexed image into a cel at (x, y), clipped to the canvas.
int32_t SetCel(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t layer = ArgLayer(R, D, 2);
    const int32_t frame = ArgFrame(R, D, 3);
    const TScriptImage& image = ImageAt(R, 4);
    // Clamping the offset to plus or minus 2^31 keeps x + width inside int64_t and every clipped
    // edge inside int32_t.
    const int64_t x = std::clamp<int64_t>(R.OptInteger(5, 0), -(1LL << 31), 1LL << 31);
    const int64_t y = std::clamp<int64_t>(R.OptInteger(6, 0), -(1LL << 31), 1LL << 31);
    if (image.Kind() != TScriptImageKind::Indexed) throw std::runtime_error(Translate("serve un'immagine a indici"));
    CheckWritableLayer(D, layer);
    const int32_t count = D.Palette().Count();
    // Every index is checked before any pixel is written, so a bad image leaves the cel unchanged.
    for (uint8_t index : image.Indices())
        if (index > count) throw NotInPalette(index, count);
    // Worked clip: x = -3, image width 10, canvas width 8 gives left 0 and right 7; canvas column
    // 0 reads image column 3, since the source column is px - x.
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(x + image.Width(), D.Width());
    const int64_t bottom = std::min<int64_t>(y + image.Height(), D.Height());
    if (right <= left || bottom <= top) return 0;
    TPixelBuffer& cel = D.Cel(layer, frame);
    for (int64_t py = top; py < bottom; ++py) {
        // Called once per row, so long copies pass through the script checkpoint regularly.
        ScriptCheckpoint();
        for (int64_t px = left; px < right; ++px)
            cel.SetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py),
                         image.GetIndex(static_cast<int32_t>(px - x), static_cast<int32_t>(py - y)));
    }
    // The whole clipped rectangle is marked, even where pixels kept their value.
    O.State->MarkPixels(layer, frame,
                        TRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                              static_cast<int32_t>(bottom)});
    return 0;
}

// Takes a 1-based position, defaulting to one past the last layer; with 3 layers the default 4
// inserts at index 3 and 4 is returned.
int32_t AddLayer(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int64_t position = R.OptInteger(3, D.LayerCount() + 1);
    if (position < 1 || position > D.LayerCount() + 1)
        throw std::runtime_error(TranslateFmt("posizione del livello non valida: %d", position));
    // The name is read only after the position is valid, so a bad position raises before a bad
    // name.
    const std::string name = R.ArgString(2);
    ChargeCels(O, 1, 0);
    D.AddLayer(name, static_cast<int32_t>(position - 1));
    DropDocumentCache(R, O);
    R.PushInteger(position);
    return 1;
}

int32_t DeleteLayer(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t layer = ArgLayer(R, D, 2);
    // The layer argument is read before this check, so an unknown layer is reported even when only
    // one layer exists.
    if (D.LayerCount() <= 1) throw std::runtime_error(Translate("il documento deve avere almeno un livello"));
    D.DeleteLayer(layer);
    ChargeCels(O, 0, 0);
    DropDocumentCache(R, O);
    return 0;
}

int32_t DuplicateLayer(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t layer = ArgLayer(R, D, 2);
    ChargeCels(O, 1, 0);
    D.DuplicateLayer(layer);
    DropDocumentCache(R, O);
    // Returns the 1-based number of the slot after the source: duplicating layer 2 (index 1)
    // returns 3.
    R.PushInteger(layer + 2);
    return 1;
}

int32_t MoveLayer(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t from = ArgLayer(R, D, 2);
    const int32_t to = ArgLayer(R, D, 3);
    // Both positions are 0-based and already range-checked by ArgLayer.
    D.MoveLayer(from, to);
    DropDocumentCache(R, O);
    return 0;
}

// Updates a layer from a table whose keys must all be known; absent keys keep the current value.
int32_t SetLayer(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t index = ArgLayer(R, D, 2);
    if (R.ArgType(3) != LUA_TTABLE) throw std::runtime_error(Translate("argomento 3: attesa una tabella"));
    lua_State* L = R.Current();
    LuaApi.lua_pushnil(L);
    // lua_next pops the previous key and pushes the next key and value; popping the value leaves
    // the key for the next step.
    while (LuaApi.lua_next(L, 3)) {
        R.Pop(1);
        // A copy: turning a number key into text in place would confuse the walk.
        LuaApi.lua_pushvalue(L, -1);
        const std::string key = R.DisplayAt(-1);
        R.Pop(1);
        if (key != "name" && key != "visible" && key != "locked" && key != "opacity" && key != "blend") {
            // Pops the key left by lua_next so the stack is balanced before the error leaves the
            // loop.
            R.Pop(1);
            throw std::runtime_error(TranslateFmt("campo sconosciuto: %s", EscapedText(key)));
        }
    }
    TSpriteLayer& layer = D.GetLayer(index);
    layer.SetName(R.TableString(3, "name", layer.Name()));
    layer.SetVisible(R.TableBoolean(3, "visible", layer.Visible()));
    layer.SetLocked(R.TableBoolean(3, "locked", layer.Locked()));
    // Opacity is clamped rather than refused: 300 becomes 255 and -5 becomes 0.
    layer.SetOpacity(static_cast<uint8_t>(std::clamp<int64_t>(R.TableInteger(3, "opacity", layer.Opacity()), 0, 255)));
    const std::string blend = R.TableString(3, "blend", BlendText(layer.BlendMode()));
    TBlendMode mode = TBlendMode::Normal;
    if (!TryBlend(blend, mode)) {
        // Name, visibility, lock and opacity have already been applied here, so the cache is
        // dropped before the error.
        DropDocumentCache(R, O);
        throw std::runtime_error(TranslateFmt("fusione sconosciuta: %s", blend));
    }
    layer.SetBlendMode(mode);
    DropDocumentCache(R, O);
    return 0;
}

void CheckAnimation(const TSpriteDocument& D)
{
    // Only animation documents may gain frames; addFrame and duplicateFrame call this first.
    if (D.Kind() != TDocumentKind::Animation) throw std::runtime_error(Translate("un documento statico ha un solo frame"));
}

int32_t AddFrame(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    CheckAnimation(D);
    const int64_t position = R.OptInteger(2, D.FrameCount() + 1);
    if (position < 1 || position > D.FrameCount() + 1)
        throw std::runtime_error(TranslateFmt("posizione del frame non valida: %d", position));
    // Duration defaults to 100 and is clamped to 1..65535, so 0 becomes 1.
    const int64_t duration = std::clamp<int64_t>(R.OptInteger(3, 100), 1, 65535);
    ChargeCels(O, 0, 1);
    D.AddFrame(static_cast<int32_t>(position - 1), static_cast<int32_t>(duration));
    DropDocumentCache(R, O);
    R.PushInteger(position);
    return 1;
}

int32_t DuplicateFrame(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    CheckAnimation(D);
    const int32_t frame = ArgFrame(R, D, 2);
    ChargeCels(O, 0, 1);
    D.DuplicateFrame(frame);
    DropDocumentCache(R, O);
    // As with layers, returns the 1-based number right after the source frame.
    R.PushInteger(frame + 2);
    return 1;
}

int32_t DeleteFrame(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    // Here the count check comes before the frame argument is read, unlike deleteLayer.
    if (D.FrameCount() <= 1) throw std::runtime_error(Translate("il documento deve avere almeno un frame"));
    D.DeleteFrame(ArgFrame(R, D, 2));
    ChargeCels(O, 0, 0);
    DropDocumentCache(R, O);
    return 0;
}

int32_t MoveFrame(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t from = ArgFrame(R, D, 2);
    const int32_t to = ArgFrame(R, D, 3);
    D.MoveFrame(from, to);
    DropDocumentCache(R, O);
    return 0;
}

int32_t SetDuration(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int32_t frame = ArgFrame(R, D, 2);
    const int64_t duration = std::clamp<int64_t>(R.ArgInteger(3), 1, 65535);
    D.SetFrameDuration(frame, static_cast<int32_t>(duration));
    DropDocumentCache(R, O);
    return 0;
}

int32_t AddTag(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    // Frames are arguments 3 and 4 and the name is argument 2, read last; a one-frame tag with
    // from equal to to is allowed.
    const int32_t from = ArgFrame(R, D, 3);
    const int32_t to = ArgFrame(R, D, 4);
    if (to < from) throw std::runtime_error(Translate("il tag finisce prima di cominciare"));
    const std::string direction = R.OptString(5, "forward");
    TAnimDirection value = TAnimDirection::Forward;
    if (direction == "reverse") value = TAnimDirection::Reverse;
    else if (direction == "pingpong") value = TAnimDirection::PingPong;
    else if (direction != "forward") throw std::runtime_error(TranslateFmt("direzione sconosciuta: %s", direction));
    const std::string name = R.ArgString(2);
    D.AddTag(name, from, to, value);
    DropDocumentCache(R, O);
    // Returns the tag count after the addition.
    R.PushInteger(D.TagCount());
    return 1;
}

int32_t DeleteTag(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int64_t tag = R.ArgInteger(2);
    // Tags are numbered 1..TagCount for scripts and passed 0-based to the document.
    if (tag < 1 || tag > D.TagCount()) throw std::runtime_error(TranslateFmt("il tag %d non esiste", tag));
    D.DeleteTag(static_cast<int32_t>(tag - 1));
    DropDocumentCache(R, O);
    return 0;
}

int32_t AddColor(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const TAlphaColor color = ArgColor(R, 2);
    // The colour is added with an empty name, and the index Add returns is handed back to the
    // script unchanged.
    const uint8_t index = D.Palette().Add(color, "");
    DropDocumentCache(R, O);
    R.PushInteger(index);
    return 1;
}

int32_t SetColor(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    const int64_t index = R.ArgInteger(2);
    // Only 1..Count can be set, so index 0 of the script palette stays out of reach; the range is
    // checked before the palette lock.
    if (index < 1 || index > D.Palette().Count()) throw NotInPalette(index, D.Palette().Count());
    if (D.Palette().Locked()) throw std::runtime_error(Translate("la palette è bloccata"));
    const TAlphaColor color = ArgColor(R, 3);
    D.Palette().SetColor(static_cast<int32_t>(index), color);
    DropDocumentCache(R, O);
    return 0;
}

// Builds a fresh selection the size of the canvas, lets AFill shape it and replaces the document's
// selection with it whole.
void ReplaceSelection(TSpriteDocument& D, const std::function<void(TSelection&)>& AFill)
{
    TSelection selection(D.Width(), D.Height());
    AFill(selection);
    D.SetSelection(selection);
}

int32_t Select(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    TSpriteDocument& D = *O.Document;
    // Arguments are x, y, width and height; the rectangle is built as left, top, right, bottom, so
    // x = 10 and w = 5 give a right edge of 15.
    const int64_t x = R.ArgInteger(2), y = R.ArgInteger(3), w = R.ArgInteger(4), h = R.ArgInteger(5);
    // Each edge is clamped to plus or minus 2^30, and width and height to plus or minus 2^31
    // before the sum, so no step overflows int64_t or int32_t.
    const auto bound = [](int64_t AValue) { return static_cast<int32_t>(std::clamp<int64_t>(AValue, -(1LL << 30), 1LL << 30)); };
    const TRect rect{bound(x), bound(y), bound(x + std::clamp<int64_t>(w, -(1LL << 31), 1LL << 31)),
                     bound(y + std::clamp<int64_t>(h, -(1LL << 31), 1LL << 31))};
    ReplaceSelection(D, [&](TSelection& ASelection) { ASelection.SelectRect(rect); });
    DropDocumentCache(R, O);
    return 0;
}

int32_t SelectAll(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    ReplaceSelection(*O.Document, [](TSelection& ASelection) { ASelection.SelectAll(); });
    DropDocumentCache(R, O);
    return 0;
}

int32_t Deselect(TLuaRuntime& R, const TScriptDocumentObject& O)
{
    CheckDocumentArg(R, O);
    // Nothing is added after construction, so the document receives the canvas-sized selection
    // just as the constructor leaves it.
    ReplaceSelection(*O.Document, [](TSelection&) {});
    DropDocumentCache(R, O);
    return 0;
}

} // namespace

void AddWriteMethods(TLuaRuntime& ARuntime, const TScriptDocumentObjectPtr& AObject)
{
    // The script name of each write method and the function behind it.
    const std::pair<const char*, TWriteMethod> methods[] = {
        {"setPixel", SetPixel},       {"setCel", SetCel},           {"addLayer", AddLayer},
        {"deleteLayer", DeleteLayer}, {"duplicateLayer", DuplicateLayer}, {"moveLayer", MoveLayer},
        {"setLayer", SetLayer},       {"addFrame", AddFrame},       {"duplicateFrame", DuplicateFrame},
        {"deleteFrame", DeleteFrame}, {"moveFrame", MoveFrame},     {"setDuration", SetDuration},
        {"addTag", AddTag},           {"deleteTag", DeleteTag},     {"addColor", AddColor},
        {"setColor", SetColor},       {"select", Select},           {"selectAll", SelectAll},
        {"deselect", Deselect}};
    for (const auto& entry : methods) {
        const TWriteMethod method = entry.second;
        // Every closure holds its own copy of the shared pointer, so the document object lives as
        // long as any of these functions.
        ARuntime.PushFunction([AObject, method](TLuaRuntime& R) { return method(R, *AObject); });
        // Stores the function under its name in the document table that AddWriteMethods expects on
        // top of the stack.
        ARuntime.SetField(entry.first);
    }
}

} // namespace qm
