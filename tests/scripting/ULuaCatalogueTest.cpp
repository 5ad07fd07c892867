// The completion catalogue against what a live script runtime really installs, both ways.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "model/UBitmapFont.h"
#include "model/UPalette.h"
#include "model/USheetLayout.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "scripting/ULuaApi.h"
#include "scripting/ULuaCatalogue.h"
#include "scripting/UScriptDocument.h"
#include "scripting/UScriptEffect.h"
#include "ScriptRunSupport.h"
#include "ScriptTestSupport.h"

namespace qm::test {
namespace {

using TNames = std::set<std::string>;

// Collects the entry texts of one catalogue group so they can be compared with the keys of a live
// table. Keywords are left out unless they are asked for.
TNames GroupNames(const std::string& AKey, bool AWithKeywords = false)
{
    TNames names;
    for (const TEntry& entry : Catalogue().at(AKey))
        if (AWithKeywords || entry.Kind != TLuaItemKind::Keyword) names.insert(entry.Text);
    return names;
}

// Empty pieces are dropped, so an empty text gives an empty set and a trailing comma adds nothing.
TNames Split(const std::string& AText)
{
    TNames names;
    std::stringstream stream(AText);
    std::string name;
    while (std::getline(stream, name, ',')) if (!name.empty()) names.insert(name);
    return names;
}

// The string keys of a table reached by a Lua expression, sorted by the set.
TNames KeysOf(TScriptFixture& AFixture, const std::string& AExpression)
{
    // next walks the raw keys and ignores any __pairs, and tostring lets keys that are not strings
    // join the list too.
    return Split(AFixture.Eval("local names = {} for k in next, " + AExpression +
                               " do names[#names + 1] = tostring(k) end return table.concat(names, ',')"));
}

// The keys of a table in the registry (the method tables of the classes).
TNames RegistryKeys(TLuaRuntime& ARuntime, const std::string& AKey)
{
    lua_State* L = ARuntime.State();
    TNames names;
    // Pushes the registry table stored under AKey. lua_next needs a nil key to start, and
    // settop(-2) pops each value but keeps the key for the next turn. The last settop pops the
    // table, leaving the stack as it was found.
    LuaApi.lua_getfield(L, LUA_REGISTRYINDEX, AKey.c_str());
    EXPECT_EQ(LuaApi.lua_type(L, -1), LUA_TTABLE) << AKey;
    LuaApi.lua_pushnil(L);
    while (LuaApi.lua_next(L, -2) != 0) {
        names.insert(LuaApi.lua_tolstring(L, -2, nullptr));
        LuaApi.lua_settop(L, -2);
    }
    LuaApi.lua_settop(L, -2);
    return names;
}

// Every name that any group of the catalogue knows, and some that none should: the names a
// field reader is probed with.
std::string ProbeList()
{
    // These names may be fields without being in the catalogue. A field that an object has but its
    // group lacks therefore shows up as a difference.
    TNames names = {"name", "data", "image", "count", "x", "y", "other", "seed2", "length", "size"};
    for (const auto& [key, entries] : Catalogue())
        for (const TEntry& entry : entries) names.insert(entry.Text);
    std::string list;
    for (const std::string& name : names) list += "'" + name + "',";
    return "{" + list + "}";
}

// Lua that answers the probe names whose reading on AObject gives a value, joined by commas.
std::string FieldProbe(const std::string& AObject)
{
    // Only keys whose value is neither nil nor a function are kept, so methods reached through the
    // same index are not counted as fields.
    return "local found = {} for _, k in ipairs(" + ProbeList() + ") do if " + AObject +
           "[k] ~= nil and type(" + AObject + "[k]) ~= 'function' then found[#found + 1] = k end end "
           "return table.concat(found, ',')";
}

TEST(LuaCatalogue, HoldsTheGroupsInOrder)
{
    size_t total = 0;
    // The sum runs over CatalogueGroupOrder, so at() also checks that each key of that order is a
    // group.
    for (const std::string& key : CatalogueGroupOrder()) total += Catalogue().at(key).size();
    EXPECT_EQ(Catalogue().size(), 17u);
    // The 214 documented entries and the 16 more that the sandbox keeps.
    EXPECT_EQ(total, 230u);
    EXPECT_EQ(Catalogue().at("").size(), 51u);
    // Each descriptor entry's signature begins with " = ", the text that completion shows after a
    // field name.
    for (const TEntry& entry : Catalogue().at("descriptor")) EXPECT_EQ(entry.Signature.substr(0, 3), " = ") << entry.Text;
    // Entry 2 is the third of "quillmere.", which is image in the order the completion tests
    // expect.
    EXPECT_EQ(Catalogue().at("quillmere.").at(2).Signature, "(w, h [, \"indexed\"|\"rgba\"])");
}

TEST(LuaCatalogue, GlobalsAndLibrariesMatchTheSandbox)
{
    TScriptFixture f;
    TNames globals = KeysOf(f, "_G");
    // _G and _VERSION are removed from the live globals before they are compared with the global
    // group, whose key is "".
    globals.erase("_G");
    globals.erase("_VERSION");
    EXPECT_EQ(globals, GroupNames(""));
    // Each library's group key is the library's name followed by a dot.
    for (const char* library : {"string", "table", "math", "utf8", "os", "coroutine"})
        EXPECT_EQ(KeysOf(f, library), GroupNames(std::string(library) + ".")) << library;
    EXPECT_EQ(KeysOf(f, "quillmere"), GroupNames("quillmere."));
    EXPECT_EQ(KeysOf(f, "quillmere.json"), GroupNames("quillmere.json."));
}

TEST(LuaCatalogue, ClassesMatchTheirMethodsAndFields)
{
    TScriptFixture f;
    InstallEffectClasses(f.Runtime());
    EXPECT_EQ(RegistryKeys(f.Runtime(), "quillmere.methods.image"), GroupNames("img:"));
    EXPECT_EQ(RegistryKeys(f.Runtime(), "quillmere.methods.effectinput"), GroupNames("input:"));
    // The "out:" group covers the methods of both output classes, so their two registry tables are
    // merged before the comparison.
    TNames outputs = RegistryKeys(f.Runtime(), "quillmere.methods.output");
    const TNames effectOutputs = RegistryKeys(f.Runtime(), "quillmere.methods.effectoutput");
    outputs.insert(effectOutputs.begin(), effectOutputs.end());
    EXPECT_EQ(outputs, GroupNames("out:"));
    // The fields of an image are found by probing a 2 by 2 image made in the same runtime.
    EXPECT_EQ(Split(f.Eval("local img = quillmere.image(2, 2) " + FieldProbe("img"))), GroupNames("img."));
}

TEST(LuaCatalogue, DocumentMatchesTheCommandObject)
{
    auto doc = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, 8, 8);
    doc->Palette().Add(0xFF112233u, "");
    // A spritesheet with a font, so that every field has a value.
    doc->SetSheet(TSheetLayout::Create(4, 4, 2, 2, 0, 0));
    doc->SetFont(TBitmapFont::Create(4, 4).get());
    TScriptDocContext context;
    context.Valid = true;
    auto state = std::make_shared<TScriptEditState>(*doc, true, context);
    TScriptFixture f;
    TSpriteDocument* document = doc.get();
    // doc is declared before f, so the document outlives the runtime whose callback holds a raw
    // pointer to it. The shared edit state is copied into the callback.
    f.Runtime().Register("getdoc", [document, state](TLuaRuntime& R) {
        PushDocument(R, *document, state);
        return 1;
    });
    // The script keeps the document in the global doc and selects a range. The probes that follow
    // read that same global in the same runtime.
    f.Runtime().Run("doc = getdoc() doc:select(1, 1, 2, 2)", "t.lua", 0);
    EXPECT_EQ(KeysOf(f, "doc"), GroupNames("doc:"));
    EXPECT_EQ(Split(f.Eval(FieldProbe("doc"))), GroupNames("doc."));
}

TEST(LuaCatalogue, EffectInputFieldsMatch)
{
    TTempFolder folder;
    const std::string probe = FieldProbe("input");
    // The render function raises the probe's answer as its error message at level 0, which adds no
    // position, so the names come back through Render's error.
    const TScriptInfo info = ReadScriptFile(folder, "probe",
        "return { kind = 'effect', render = function(input, frame, out) error((function() " + probe + " end)(), 0) end }");
    ASSERT_EQ(info.Error, "");
    const TScriptEffect effect(info);
    TPalette palette;
    palette.Add(0xFFFF0000u, "");
    auto input = std::make_unique<TEffectInput>(TRect{0, 0, 2, 2}, TPixelBuffer::Create(2, 2), TPixelBuffer::Create(2, 2),
                                                palette, false);
    // The input's settings are the ones the effect normalizes from an empty set.
    input->Settings = effect.Normalized({});
    TEffectOutput output(2, 2);
    const std::string message = ErrorOf([&] { effect.Render(*input, 0, output); });
    // The names follow the last ": " of the message. Anything before that point is a prefix added
    // on the way out.
    const size_t colon = message.rfind(": ");
    ASSERT_NE(colon, std::string::npos) << message;
    EXPECT_EQ(Split(message.substr(colon + 2)), GroupNames("input."));
}

} // namespace
} // namespace qm::test
