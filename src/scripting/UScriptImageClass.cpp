// The Lua class "image": three read-only fields and ten methods over TScriptImage.

#include "model/ULocalization.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaRuntime.h"
#include "scripting/UScriptApi.h"
#include "scripting/UScriptImage.h"

namespace qm {

namespace {

// Reads the three fields width, height and kind; any other key gives nil.
int32_t ImageField(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    const std::string key = ARuntime.ArgString(2);
    if (key == "width") ARuntime.PushInteger(image.Width());
    else if (key == "height") ARuntime.PushInteger(image.Height());
    else if (key == "kind") ARuntime.PushString(ImageKindName(image.Kind()));
    else ARuntime.PushNil();
    return 1;
}

int32_t GetMethod(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    const int32_t x = CoordOf(ARuntime.ArgInteger(2));
    const int32_t y = CoordOf(ARuntime.ArgInteger(3));
    // An indexed image returns one integer index; an RGBA image returns whatever PushColor pushes
    // for the colour.
    if (image.Kind() == TScriptImageKind::Indexed) {
        ARuntime.PushInteger(image.GetIndex(x, y));
        return 1;
    }
    return PushColor(ARuntime, image.GetColor(x, y));
}

int32_t SetMethod(TLuaRuntime& ARuntime)
{
    TScriptImage& image = ImageAt(ARuntime, 1);
    // The arguments differ by kind: indexed takes (x, y, index=0) and RGBA takes (x, y, r=0, g=0,
    // b=0, a=255), so set(x, y, 255) writes opaque red.
    if (image.Kind() == TScriptImageKind::Indexed) {
        const int32_t x = CoordOf(ARuntime.ArgInteger(2));
        const int32_t y = CoordOf(ARuntime.ArgInteger(3));
        image.SetIndex(x, y, ArgByte(ARuntime, 4, 0));
        return 0;
    }
    const uint8_t r = ArgByte(ARuntime, 4, 0);
    const uint8_t g = ArgByte(ARuntime, 5, 0);
    const uint8_t b = ArgByte(ARuntime, 6, 0);
    const uint8_t a = ArgByte(ARuntime, 7, 255);
    const int32_t x = CoordOf(ARuntime.ArgInteger(2));
    const int32_t y = CoordOf(ARuntime.ArgInteger(3));
    // Packed as ARGB with alpha in the top byte; r=255, g=0, b=0, a=255 gives 0xFFFF0000.
    image.SetColor(x, y, (static_cast<TAlphaColor>(a) << 24) | (r << 16) | (g << 8) | b);
    return 0;
}

int32_t RowMethod(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    // The row number is passed through untruncated; RowBytes answers an empty string for rows
    // outside the image.
    ARuntime.PushBytes(image.RowBytes(ARuntime.ArgInteger(2)));
    return 1;
}

int32_t SubMethod(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    const int64_t x = ARuntime.ArgInteger(2);
    const int64_t y = ARuntime.ArgInteger(3);
    const int64_t w = ARuntime.ArgInteger(4);
    const int64_t h = ARuntime.ArgInteger(5);
    PushImage(ARuntime, image.Sub(x, y, w, h));
    return 1;
}

int32_t CopyMethod(TLuaRuntime& ARuntime, bool AOpaqueOnly)
{
    TScriptImage& image = ImageAt(ARuntime, 1);
    const TScriptImage& source = ImageAt(ARuntime, 2);
    // The offset defaults to 0, 0, so put(src) aligns the top-left corners.
    const int64_t x = ARuntime.OptInteger(3, 0);
    const int64_t y = ARuntime.OptInteger(4, 0);
    if (AOpaqueOnly) image.Paste(source, x, y);
    else image.Put(source, x, y);
    return 0;
}

int32_t RotatedMethod(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    const double angle = ARuntime.ArgNumber(2);
    int32_t dx = 0, dy = 0;
    PushImage(ARuntime, image.Rotated(angle, dx, dy));
    ARuntime.PushInteger(dx);
    ARuntime.PushInteger(dy);
    // Three results: the rotated image, then the shift of its top left relative to the original.
    return 3;
}

int32_t FlippedMethod(TLuaRuntime& ARuntime)
{
    const std::string axis = ARuntime.OptString(2, "h");
    // The axis is checked before the image argument; anything other than "h" or "v" raises with
    // the text escaped.
    if (axis != "h" && axis != "v") throw std::runtime_error(TranslateFmt("asse sconosciuto: %s", EscapedText(axis)));
    const TScriptImage& image = ImageAt(ARuntime, 1);
    PushImage(ARuntime, image.Flipped(axis == "h"));
    return 1;
}

int32_t ScaledMethod(TLuaRuntime& ARuntime)
{
    const TScriptImage& image = ImageAt(ARuntime, 1);
    PushImage(ARuntime, image.Scaled(ARuntime.ArgInteger(2)));
    return 1;
}

int32_t CloneMethod(TLuaRuntime& ARuntime)
{
    PushImage(ARuntime, ImageAt(ARuntime, 1).Clone());
    return 1;
}

} // namespace

void DefineImageClass(TLuaRuntime& ARuntime)
{
    // The put and paste lambdas share CopyMethod and differ only in the opaque-only flag.
    ARuntime.DefineClass("image", ImageField,
                         {TLuaMethod::Make("get", GetMethod), TLuaMethod::Make("set", SetMethod),
                          TLuaMethod::Make("row", RowMethod), TLuaMethod::Make("sub", SubMethod),
                          TLuaMethod::Make("put", [](TLuaRuntime& R) { return CopyMethod(R, false); }),
                          TLuaMethod::Make("paste", [](TLuaRuntime& R) { return CopyMethod(R, true); }),
                          TLuaMethod::Make("rotated", RotatedMethod), TLuaMethod::Make("flipped", FlippedMethod),
                          TLuaMethod::Make("scaled", ScaledMethod), TLuaMethod::Make("clone", CloneMethod)});
}

} // namespace qm
