/*
 * Tests the indexed palette: entries 1..Count, with index 0 always transparent, plus groups of
 * indices, named colour variants, a channel bit depth that quantises each colour, and a lock, a
 * link path and a colour limit that refuse some edits. Every edit fires the change handler with an
 * index map from old to new indices. The map is the identity unless entries were reordered, in
 * which case the remapped flag is set. Refusals throw ESpriteError or its palette-specific kinds
 * with translated messages. The fixture records each fired event so the tests can count and
 * inspect them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/ULocalization.h"
#include "model/UPalette.h"

using namespace qm;

namespace {

// One recorded change: the old-to-new index map passed to the handler and whether it reported a
// reordering.
struct TFired {
    TIndexMap Map{};
    bool Remapped = false;
};

// A palette of Count entries 1..Count whose colours are opaque greys of their index, with a
// recorder of every change event.
class PaletteTest : public ::testing::Test {
protected:
    // Entries get greys of 10, 20, … and names c1, c2, …. The events from filling are cleared so
    // each test counts only its own.
    void Fill(int32_t ACount)
    {
        for (int32_t i = 1; i <= ACount; ++i) Palette.Add(Grey(i * 10), "c" + std::to_string(i));
        Events.clear();
    }
    // Places the value in all three colour channels with full alpha, so Grey(20) is 0xFF141414.
    static TAlphaColor Grey(int32_t AValue)
    {
        const auto v = static_cast<TAlphaColor>(AValue);
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    // Index i's colour, for checks that entries moved.
    std::vector<TAlphaColor> Colors() const
    {
        std::vector<TAlphaColor> result;
        for (int32_t i = 1; i <= Palette.Count(); ++i) result.push_back(Palette.GetColor(i));
        return result;
    }
    // The handler is installed before any test body runs, so every edit a test makes is recorded.
    // Each event must come from this palette.
    void SetUp() override
    {
        Palette.SetOnChange([this](const TPalette& ASender, const TIndexMap& AMap, bool ARemapped) {
            EXPECT_EQ(&ASender, &Palette);
            Events.push_back({AMap, ARemapped});
        });
    }

    TPalette Palette;
    std::vector<TFired> Events;
};

// The map as the "old -> new" pairs that differ from the identity.
std::vector<std::pair<int, int>> Moves(const TIndexMap& AMap)
{
    // Scans all 256 slots, index 0 included, so a removed entry mapped to 0 shows up as a move.
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < 256; ++i)
        if (AMap[i] != i) result.emplace_back(i, AMap[i]);
    return result;
}

// Only TException is caught, so an exception of another type escapes and fails the test. A call
// that returns normally is reported as a failure without stopping the test.
template <typename TException, typename TFunc>
void ExpectRefused(TFunc AFunc, const std::string& AMessage)
{
    try {
        AFunc();
        ADD_FAILURE() << "no exception, expected " << AMessage;
    } catch (const TException& e) {
        EXPECT_EQ(std::string(e.what()), AMessage);
    }
}

} // namespace

// GetColor and DisplayColor answer 0 for index 0 even with no entries, while GetName(0) and any
// index above Count are refused.
TEST_F(PaletteTest, NewPaletteDefaults)
{
    EXPECT_EQ(Palette.Count(), 0);
    EXPECT_EQ(Palette.MaxColors(), 255);
    EXPECT_EQ(Palette.ChannelBits(), 8);
    // An active variant of −1 means no variant is in force, so the plain entry colours are shown.
    EXPECT_EQ(Palette.ActiveVariant(), -1);
    EXPECT_FALSE(Palette.Locked());
    EXPECT_FALSE(Palette.Linked());
    EXPECT_EQ(Palette.Name(), "");
    // Index 0 is transparent without any check, even on an empty palette.
    EXPECT_EQ(Palette.GetColor(0), 0u);
    EXPECT_EQ(Palette.DisplayColor(0), 0u);
    ExpectRefused<ESpriteError>([&] { Palette.GetName(0); }, "Indice di palette non valido: 0");
    ExpectRefused<ESpriteError>([&] { Palette.GetColor(1); }, "Indice di palette non valido: 1");
}

TEST(PaletteQuantize, ChannelExamples)
{
    // Each channel is reduced to the given bits and spread back over 0..255. For example, 200 at 4
    // bits becomes 204 and 100 at 3 bits becomes 109. At 1 bit, 127 drops to 0 and 128 rises to
    // 255, and 8 bits leave the value as it is.
    const struct { int bits; int in; int out; } cases[] = {
        {4, 200, 204}, {3, 100, 109}, {1, 127, 0}, {1, 128, 255}, {8, 123, 123}, {0, 128, 255}, {7, 255, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.in);
        EXPECT_EQ(TPalette::QuantizeChannel(static_cast<uint8_t>(c.in), c.bits), c.out);
    }
    // Each colour channel is quantised as above (1E→22, 90→88, C8→CC), while the alpha byte 0x80
    // passes through unchanged.
    EXPECT_EQ(TPalette::QuantizeColor(0x801E90C8u, 4), 0x802288CCu);  // alpha untouched
    // Luminance ignores alpha, and pure green weighs 0.587 of full white.
    EXPECT_DOUBLE_EQ(TPalette::Luminance(0x00FFFFFFu), 1.0);
    EXPECT_DOUBLE_EQ(TPalette::Luminance(0xFF00FF00u), 0.587);
}

TEST_F(PaletteTest, EntriesAreQuantisedAndEveryEditFiresTheIdentity)
{
    Palette.SetChannelBits(4);
    Events.clear();
    EXPECT_EQ(Palette.Add(0xFF1E90C8u, "a"), 1);
    EXPECT_EQ(Palette.GetColor(1), 0xFF2288CCu);
    // The stored colour is quantised at the palette's bit depth, so a channel value of 1 drops to
    // 0 at 4 bits.
    Palette.SetColor(1, 0xFF000001u);
    EXPECT_EQ(Palette.GetColor(1), 0xFF000000u);
    Palette.SetName(1, " name ");
    EXPECT_EQ(Palette.GetName(1), " name ");
    // Add, SetColor and SetName each fire once with the identity map, since none of them reorders.
    ASSERT_EQ(Events.size(), 3u);
    for (const auto& e : Events) {
        EXPECT_FALSE(e.Remapped);
        EXPECT_EQ(e.Map, IdentityIndexMap());
    }
    // IndexOf matches the full ARGB value, so transparent black does not find opaque black.
    EXPECT_EQ(Palette.IndexOf(0xFF000000u), 1);
    EXPECT_EQ(Palette.IndexOf(0x00000000u), -1);  // alpha counts
}

// Lowering the bit depth requantises entry colours and variant colours alike.
TEST_F(PaletteTest, ChannelBitsRequantisesEntriesAndVariants)
{
    Palette.Add(0xFF1E90C8u, "");
    Palette.AddVariant("night", -1);
    Palette.SetVariantColor(0, 1, 0xFF1E90C8u);
    Events.clear();
    Palette.SetChannelBits(4);
    EXPECT_EQ(Palette.GetColor(1), 0xFF2288CCu);
    EXPECT_EQ(Palette.VariantColor(0, 1), 0xFF2288CCu);
    // SetChannelBits fires even when the depth does not change, which gives two events in total.
    Palette.SetChannelBits(4);  // fires even when unchanged
    EXPECT_EQ(Events.size(), 2u);
    // Valid depths are 1 to 8 bits.
    ExpectRefused<ESpriteError>([&] { Palette.SetChannelBits(0); }, "Profondità per canale non valida: 0 bit");
    ExpectRefused<ESpriteError>([&] { Palette.SetChannelBits(9); }, "Profondità per canale non valida: 9 bit");
    // A locked palette refuses a depth change, and the depth stays at 4.
    Palette.SetLocked(true);
    ExpectRefused<EPaletteLocked>([&] { Palette.SetChannelBits(8); }, "La palette è bloccata");
    EXPECT_EQ(Palette.ChannelBits(), 4);
}

TEST_F(PaletteTest, WorkedMaps)
{
    const struct {
        const char* name;
        std::function<TIndexMap(TPalette&)> op;
        std::vector<std::pair<int, int>> moves;
        // A map holds, for each old index, its new index, with 0 for an entry that is gone. The
        // order vector holds the old index now standing at each position; 0 marks the inserted
        // entry.
        std::vector<int> order;  // old index now standing at each new index
    } cases[] = {
        {"Remove(2, 4)", [](TPalette& p) { return p.Remove(2, 4); }, {{2, 3}, {3, 2}, {4, 3}, {5, 4}}, {1, 3, 4, 5}},
        {"Remove(4, 0)", [](TPalette& p) { return p.Remove(4, 0); }, {{4, 0}, {5, 4}}, {1, 2, 3, 5}},
        {"Move(2, 4)", [](TPalette& p) { return p.Move(2, 4); }, {{2, 4}, {3, 2}, {4, 3}}, {1, 3, 4, 2, 5}},
        {"Move(4, 2)", [](TPalette& p) { return p.Move(4, 2); }, {{2, 3}, {3, 4}, {4, 2}}, {1, 4, 2, 3, 5}},
        {"Insert(3)", [](TPalette& p) { return p.Insert(3, 0xFF0000FFu, "new"); }, {{3, 4}, {4, 5}, {5, 6}},
         {1, 2, 0, 3, 4, 5}},
        {"Insert(6)", [](TPalette& p) { return p.Insert(6, 0xFF0000FFu, "new"); }, {}, {1, 2, 3, 4, 5, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Palette.Clear();
        Fill(5);
        // Remove(2, 4) removes entry 2 and points its users at entry 4, whose new index is 3, so
        // the map sends 2→3. Remove(4, 0) maps the removed entry to transparency.
        const TIndexMap map = c.op(Palette);
        EXPECT_EQ(Moves(map), c.moves);
        ASSERT_EQ(Events.size(), 1u);
        EXPECT_TRUE(Events[0].Remapped);
        EXPECT_EQ(Events[0].Map, map);
        std::vector<TAlphaColor> expected;
        // The expected colours are rebuilt from the order: an old index gives its grey, and 0
        // gives the inserted blue.
        for (int old : c.order) expected.push_back(old == 0 ? 0xFF0000FFu : Grey(old * 10));
        EXPECT_EQ(Colors(), expected);
    }
}

// Reorderings carry variant colours and group indices along through the same map. Index 5 in a
// group of a five-entry palette is valid, so groups reach the last entry.
TEST_F(PaletteTest, RemoveAndMoveCarryVariantsAndGroupsAlong)
{
    Fill(5);
    Palette.AddVariant("team", -1);
    Palette.SetVariantColor(0, 4, 0xFF123456u);
    Palette.AddGroup("ramp", {2, 4, 5});
    Palette.AddGroup("lone", {2});
    // Entry 2 maps to 0, so it leaves every group, which can leave a group empty. Entries 4 and 5
    // slide down to 3 and 4.
    Palette.Remove(2, 0);
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{3, 4}));
    EXPECT_TRUE(Palette.GetGroup(1).Indices.empty());
    EXPECT_EQ(Palette.VariantColor(0, 3), 0xFF123456u);
    // Moving 3 to 1 shifts the old 1 and 2 up by one, so the group {3,4} becomes {1,4}, and the
    // variant colour follows its entry to index 1.
    Palette.Move(3, 1);
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{1, 4}));
    EXPECT_EQ(Palette.VariantColor(0, 1), 0xFF123456u);
    EXPECT_EQ(Palette.GetColor(1), Grey(40));
    // Inserting at 1 shifts every index up: the group becomes {2,5}.
    Palette.Insert(1, 0xFF00FF00u, "");
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{2, 5}));
    // The new entry's colour is copied into each variant.
    EXPECT_EQ(Palette.VariantColor(0, 1), 0xFF00FF00u);
}

TEST_F(PaletteTest, RemoveRefusals)
{
    Fill(3);
    // The replacement must differ from the removed entry and be a valid index or 0. The removed
    // entry itself must be 1..Count.
    ExpectRefused<ESpriteError>([&] { Palette.Remove(2, 2); }, "La voce sostitutiva coincide con quella rimossa");
    ExpectRefused<ESpriteError>([&] { Palette.Remove(2, 4); }, "Indice di palette non valido: 4");
    ExpectRefused<ESpriteError>([&] { Palette.Remove(0, 1); }, "Indice di palette non valido: 0");
    // Insert positions run from 1 to Count+1, so 5 is refused with three entries.
    ExpectRefused<ESpriteError>([&] { Palette.Insert(5, 0, ""); }, "Posizione di inserimento non valida: 5");
    ExpectRefused<ESpriteError>([&] { Palette.Insert(0, 0, ""); }, "Posizione di inserimento non valida: 0");
    EXPECT_EQ(Palette.Count(), 3);
    // Refused calls neither change the palette nor fire events.
    EXPECT_TRUE(Events.empty());
}

// At the limit, Add, Insert and Duplicate are refused with EPaletteFull before anything fires.
TEST_F(PaletteTest, FullPaletteRefusesEveryGrowth)
{
    Fill(255);
    const std::string full = "La palette ha già 255 colori su 255";
    ExpectRefused<EPaletteFull>([&] { Palette.Add(0, ""); }, full);
    ExpectRefused<EPaletteFull>([&] { Palette.Insert(1, 0, ""); }, full);
    ExpectRefused<EPaletteFull>([&] { Palette.Duplicate(255); }, full);
    EXPECT_TRUE(Events.empty());
    // The limit cannot drop below the current entry count.
    ExpectRefused<ESpriteError>([&] { Palette.SetMaxColors(254); }, "Limite di colori non valido: 254");
    Palette.Clear();
    // Once the palette is cleared, any limit down to the new size is accepted.
    Palette.SetMaxColors(2);
    Fill(2);
    ExpectRefused<EPaletteFull>([&] { Palette.Add(0, ""); }, "La palette ha già 2 colori su 2");
}

TEST_F(PaletteTest, MaxColorsLimits)
{
    // Limits run from 1 to 255.
    ExpectRefused<ESpriteError>([&] { Palette.SetMaxColors(0); }, "Limite di colori non valido: 0");
    ExpectRefused<ESpriteError>([&] { Palette.SetMaxColors(256); }, "Limite di colori non valido: 256");
    // Setting the limit to its current value fires nothing.
    Palette.SetMaxColors(255);
    EXPECT_TRUE(Events.empty());
    Palette.SetLocked(true);  // the lock plays no part
    // The limit changes even while the palette is locked.
    Palette.SetMaxColors(16);
    EXPECT_EQ(Palette.MaxColors(), 16);
    // One event comes from SetLocked and one from SetMaxColors.
    EXPECT_EQ(Events.size(), 2u);
}

// A non-empty link path refuses only edits that would reorder existing entries. Colour edits and
// additions at the end still work.
TEST_F(PaletteTest, LinkFreezesOnlyTheOrder)
{
    Fill(3);
    Palette.SetLinkPath("/tmp/p.gpl");
    EXPECT_TRUE(Palette.Linked());
    const std::string linked = "La palette è collegata a un file: scollegala per riordinarla";
    // Insertion before the end, Duplicate of an entry that has others after it, Remove and Move
    // all throw EPaletteLinked.
    ExpectRefused<EPaletteLinked>([&] { Palette.Insert(1, 0, ""); }, linked);
    ExpectRefused<EPaletteLinked>([&] { Palette.Duplicate(1); }, linked);
    ExpectRefused<EPaletteLinked>([&] { Palette.Remove(1, 0); }, linked);
    ExpectRefused<EPaletteLinked>([&] { Palette.Move(1, 2); }, linked);
    Events.clear();
    // Moving an entry onto itself is no reordering, so it is allowed and fires nothing.
    EXPECT_EQ(Palette.Move(2, 2), IdentityIndexMap());
    EXPECT_TRUE(Events.empty());
    // Inserting at Count+1 and duplicating the last entry both append, which leaves every existing
    // index in place.
    EXPECT_EQ(Palette.Insert(4, 0xFF0000FFu, ""), IdentityIndexMap());
    EXPECT_EQ(Palette.Duplicate(4), 5);
    Palette.SetColor(1, 0xFFFF0000u);
    EXPECT_EQ(Palette.Add(0xFF00FF00u, ""), 6);
}

// The lock refuses colour, name and order edits with EPaletteLocked, variant colours included, and
// nothing fires.
TEST_F(PaletteTest, LockFreezesColoursAndOrder)
{
    Fill(3);
    Palette.AddVariant("v", -1);
    Palette.SetLocked(true);
    Events.clear();
    const std::string locked = "La palette è bloccata";
    ExpectRefused<EPaletteLocked>([&] { Palette.SetColor(1, 0); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.SetName(1, ""); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.Add(0, ""); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.Insert(1, 0, ""); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.Duplicate(1); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.Remove(1, 0); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.Move(1, 1); }, locked);
    ExpectRefused<EPaletteLocked>([&] { Palette.SetVariantColor(0, 1, 0); }, locked);
    // The lock is checked before the index.
    ExpectRefused<EPaletteLocked>([&] { Palette.SetColor(9, 0); }, locked);
    EXPECT_TRUE(Events.empty());
    // Groups, variants and the name stay editable.
    Palette.AddGroup("g", {1});
    // These three edits are allowed under the lock and fire one event each.
    Palette.AddVariant("w", 0);
    Palette.SetPaletteName("n");
    EXPECT_EQ(Events.size(), 3u);
}

// The copy is inserted right after its source, including the source's variant colour.
TEST_F(PaletteTest, DuplicateCopiesEntryAndVariantColours)
{
    Fill(3);
    Palette.AddVariant("v", -1);
    Palette.SetVariantColor(0, 2, 0xFF010203u);
    Events.clear();
    EXPECT_EQ(Palette.Duplicate(2), 3);
    EXPECT_EQ(Palette.Count(), 4);
    EXPECT_EQ(Palette.GetColor(3), Grey(20));
    EXPECT_EQ(Palette.GetName(3), "c2");
    EXPECT_EQ(Palette.VariantColor(0, 3), 0xFF010203u);
    // Duplicate fires twice: first a remap moving 3→4, then a plain change for the copied content.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_TRUE(Events[0].Remapped);
    EXPECT_EQ(Moves(Events[0].Map), (std::vector<std::pair<int, int>>{{3, 4}}));
    EXPECT_FALSE(Events[1].Remapped);
    ExpectRefused<ESpriteError>([&] { Palette.Duplicate(0); }, "Indice di palette non valido: 0");
}

// Group indices must be 1..Count. Repeats such as {6,6} are accepted, and AddGroup returns the new
// group's position.
TEST_F(PaletteTest, GroupsCheckTheirIndices)
{
    Fill(9);
    ExpectRefused<ESpriteError>([&] { Palette.AddGroup("g", {1, 0}); }, "Indice di palette non valido: 0");
    ExpectRefused<ESpriteError>([&] { Palette.AddGroup("g", {10}); }, "Indice di palette non valido: 10");
    EXPECT_EQ(Palette.AddGroup("", {4, 6, 8}), 0);
    EXPECT_EQ(Palette.AddGroup("", {6, 6}), 1);
    ExpectRefused<ESpriteError>([&] { Palette.GetGroup(2); }, "Gruppo di colori non valido: 2");
    ExpectRefused<ESpriteError>([&] { Palette.DeleteGroup(-1); }, "Gruppo di colori non valido: -1");
    ExpectRefused<ESpriteError>([&] { Palette.SetGroupIndices(0, {3, 12}); }, "Indice di palette non valido: 12");
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{4, 6, 8}));
    Palette.RenameGroup(1, "twice");
    EXPECT_EQ(Palette.GetGroup(1).Name, "twice");
    // Deleting a group leaves the palette entries alone.
    Palette.DeleteGroup(1);
    EXPECT_EQ(Palette.GroupCount(), 1);
    EXPECT_EQ(Palette.Count(), 9);
}

TEST_F(PaletteTest, ShiftAndFindInGroups)
{
    Fill(9);
    Palette.AddGroup("ramp", {4, 6, 8});
    Palette.AddGroup("other", {1, 6});
    int32_t group = 0;
    int32_t position = 0;
    // The first group holding the index answers, together with the index's position inside that
    // group.
    EXPECT_TRUE(Palette.FindInGroups(6, group, position));
    EXPECT_EQ(group, 0);
    EXPECT_EQ(position, 1);
    // A miss sets both outputs to −1.
    EXPECT_FALSE(Palette.FindInGroups(2, group, position));
    EXPECT_EQ(group, -1);
    EXPECT_EQ(position, -1);
    // Shifting moves along the first group holding the index and clamps at its ends. From 6, at
    // position 1 of {4,6,8}, a step of −5 stops at 4 and +1 reaches 8.
    EXPECT_EQ(Palette.ShiftInGroup(6, -5), 4);
    EXPECT_EQ(Palette.ShiftInGroup(6, 1), 8);
    EXPECT_EQ(Palette.ShiftInGroup(8, 1000), 8);
    // An index in no group, or index 0, is returned unchanged.
    EXPECT_EQ(Palette.ShiftInGroup(2, 1), 2);
    EXPECT_EQ(Palette.ShiftInGroup(0, 1), 0);
}

TEST_F(PaletteTest, SortGroupByLuminanceTiesByIndex)
{
    Fill(9);
    Palette.SetColor(5, 0xFF808080u);
    Palette.SetColor(9, 0xFF808080u);
    Palette.SetColor(2, 0xFF101010u);
    Palette.SetColor(3, 0xFF0000FFu);  // blue is darker than red at equal channel value
    Palette.SetColor(4, 0xFFFF0000u);
    Palette.AddGroup("g", {5, 2, 9});
    // Group h holds a repeated index to show that sorting keeps duplicates.
    Palette.AddGroup("h", {4, 9, 3, 5, 3});
    Palette.SortGroupByLuminance(0);
    Palette.SortGroupByLuminance(1);
    EXPECT_EQ(Palette.GetGroup(0).Indices, (std::vector<uint8_t>{2, 5, 9}));
    // Blue (3) sorts before red (4), and the equal greys 5 and 9 stay in index order.
    EXPECT_EQ(Palette.GetGroup(1).Indices, (std::vector<uint8_t>{3, 3, 4, 5, 9}));
}

TEST_F(PaletteTest, VariantNamesAreTrimmedAndUnique)
{
    Fill(2);
    // Names are trimmed when added, and the new variant's position is returned.
    EXPECT_EQ(Palette.AddVariant("  night\t", -1), 0);
    EXPECT_EQ(Palette.GetVariantName(0), "night");
    // Uniqueness ignores case, and an all-whitespace name counts as empty.
    ExpectRefused<ESpriteError>([&] { Palette.AddVariant("NIGHT", -1); }, "C'è già una variante «NIGHT»");
    ExpectRefused<ESpriteError>([&] { Palette.AddVariant(" \n ", -1); }, "La variante deve avere un nome");
    // The second argument must be −1 or an existing variant.
    ExpectRefused<ESpriteError>([&] { Palette.AddVariant("day", 1); }, "Variante non valida: 1");
    EXPECT_EQ(Palette.IndexOfVariant("Night"), 0);
    EXPECT_EQ(Palette.IndexOfVariant(" night"), -1);  // lookups do not trim
    Palette.RenameVariant(0, "Night");
    EXPECT_EQ(Palette.GetVariantName(0), "Night");
    Palette.SetVariantColor(0, 1, 0xFF00FF00u);
    // Giving variant 0 as source copies its colours into the new variant; index 0 stays
    // transparent.
    EXPECT_EQ(Palette.AddVariant("day", 0), 1);
    EXPECT_EQ(Palette.VariantColor(1, 1), 0xFF00FF00u);
    EXPECT_EQ(Palette.VariantColor(1, 0), 0u);
    // Renaming trims before the uniqueness check, so "night " clashes with the existing "Night".
    ExpectRefused<ESpriteError>([&] { Palette.RenameVariant(1, "night "); }, "C'è già una variante «night»");
    ExpectRefused<ESpriteError>([&] { Palette.RenameVariant(1, ""); }, "La variante deve avere un nome");
    ExpectRefused<ESpriteError>([&] { Palette.VariantColor(2, 1); }, "Variante non valida: 2");
    ExpectRefused<ESpriteError>([&] { Palette.VariantColor(0, 3); }, "Indice di palette non valido: 3");
    // Variants grow with the entries.
    Palette.Add(0xFF0000FFu, "");
    EXPECT_EQ(Palette.VariantColor(1, 3), 0xFF0000FFu);
}

TEST_F(PaletteTest, ActiveVariantFollowsDeletionsAndStaysValid)
{
    Fill(7);
    for (const char* name : {"a", "b", "c"}) Palette.AddVariant(name, -1);
    Events.clear();
    // Choosing the active variant fires no event.
    Palette.SetActiveVariant(2);
    EXPECT_TRUE(Events.empty());
    // Deleting a variant before the active one shifts the active index down with it.
    Palette.DeleteVariant(0);
    EXPECT_EQ(Palette.ActiveVariant(), 1);
    // Deleting the active variant itself resets the choice to −1.
    Palette.DeleteVariant(1);
    EXPECT_EQ(Palette.ActiveVariant(), -1);
    // −2 is a kept mode that deleting variants leaves in place.
    Palette.SetActiveVariant(-2);
    Palette.DeleteVariant(0);
    EXPECT_EQ(Palette.ActiveVariant(), -2);
    // In this mode DisplayColor gives 0xFF070000 for entry 7 and 0 for an index past Count.
    EXPECT_EQ(Palette.DisplayColor(7), 0xFF070000u);
    EXPECT_EQ(Palette.DisplayColor(8), 0u);
    // With no variants left, out-of-range values other than −2 fall back to −1.
    for (int32_t value : {-3, 0, 5}) {
        SCOPED_TRACE(value);
        Palette.SetActiveVariant(value);
        EXPECT_EQ(Palette.ActiveVariant(), -1);
    }
}

TEST_F(PaletteTest, DisplayColorShowsTheActiveVariant)
{
    Fill(2);
    Palette.AddVariant("v", -1);
    Palette.SetVariantColor(0, 2, 0xFFABCDEFu);
    EXPECT_EQ(Palette.DisplayColor(2), Grey(20));
    Palette.SetActiveVariant(0);
    // Once variant 0 is active, the variant colour replaces the entry colour for display, while
    // index 0 and indices past Count stay transparent.
    EXPECT_EQ(Palette.DisplayColor(2), 0xFFABCDEFu);
    EXPECT_EQ(Palette.DisplayColor(0), 0u);
    EXPECT_EQ(Palette.DisplayColor(3), 0u);
}

TEST_F(PaletteTest, AssignCloneAndSameContent)
{
    Fill(3);
    Palette.AddGroup("g", {1, 2});
    Palette.AddVariant("v", -1);
    Palette.AddVariant("w", -1);
    Palette.SetPaletteName("p");
    Palette.SetChannelBits(6);
    Palette.SetMaxColors(40);
    Palette.SetLinkPath("/x.gpl");
    Palette.SetLocked(true);
    Palette.SetActiveVariant(1);

    // Clone copies content together with the lock, link path, limit and bit depth.
    const auto copy = Palette.Clone();
    EXPECT_TRUE(copy->SameContent(&Palette));
    EXPECT_FALSE(copy->SameContent(nullptr));
    // The clone starts with no active variant and no change handler.
    EXPECT_EQ(copy->ActiveVariant(), -1);
    EXPECT_FALSE(copy->OnChange());
    EXPECT_TRUE(copy->Locked());
    EXPECT_EQ(copy->LinkPath(), "/x.gpl");
    EXPECT_EQ(copy->MaxColors(), 40);
    EXPECT_EQ(copy->ChannelBits(), 6);

    // Lock, link and active variant are no content.
    copy->SetLocked(false);
    copy->SetLinkPath("");
    copy->SetActiveVariant(0);
    // SameContent ignores the lock, the link path and the active variant, but any colour
    // difference counts.
    EXPECT_TRUE(copy->SameContent(&Palette));
    copy->SetVariantColor(1, 3, 0xFF000000u);
    EXPECT_FALSE(copy->SameContent(&Palette));

    // Assign ignores the target's lock and keeps a still valid active variant.
    TPalette target;
    target.AddVariant("a", -1);
    target.AddVariant("b", -1);
    target.AddVariant("c", -1);
    target.SetActiveVariant(1);
    target.SetLocked(true);
    // Assign overwrites a locked target and keeps its active variant 1, because the source also
    // has two variants.
    target.Assign(*copy);
    EXPECT_EQ(target.ActiveVariant(), 1);
    EXPECT_TRUE(target.SameContent(copy.get()));
    // Mode −2 survives assigning an empty palette, while variant 0 is reset to −1 because no
    // variant remains.
    target.SetActiveVariant(-2);
    target.Assign(TPalette());
    EXPECT_EQ(target.ActiveVariant(), -2);
    target.SetActiveVariant(0);
    target.Assign(TPalette());
    EXPECT_EQ(target.ActiveVariant(), -1);

    Events.clear();
    // Assign fires once, the handler stays this fixture's recorder, and Clear fires a second,
    // non-remap event.
    Palette.Assign(*copy);
    // Clear empties entries, groups and variants but keeps the palette name.
    Palette.Clear();
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_FALSE(Events[1].Remapped);
    EXPECT_EQ(Palette.Name(), "p");
    EXPECT_EQ(Palette.Count(), 0);
    EXPECT_EQ(Palette.GroupCount() + Palette.VariantCount(), 0);
}

// Lock, name and link path setters fire only when the value actually changes.
TEST_F(PaletteTest, PropertySettersFireOnlyOnChange)
{
    Palette.SetLocked(false);
    Palette.SetPaletteName("");
    Palette.SetLinkPath("");
    EXPECT_TRUE(Events.empty());
    Palette.SetLocked(true);
    Palette.SetPaletteName("x");
    Palette.SetLinkPath("y");
    EXPECT_EQ(Events.size(), 3u);
}

// Two stamps of missing files match whatever their size and time. Present files need an equal size
// and times within one millisecond.
TEST(PaletteFileStamp, SameAs)
{
    const TPaletteFileStamp missingA{false, 10, 1.0};
    const TPaletteFileStamp missingB{false, 99, 2.0};
    EXPECT_TRUE(missingA.SameAs(missingB));
    // Times count in days, so one millisecond is 1/86 400 000 of a day; 0.5 ms still matches and
    // 1.5 ms does not.
    const double ms = 1.0 / 86400000.0;
    const TPaletteFileStamp file{true, 10, 45000.0};
    EXPECT_TRUE(file.SameAs({true, 10, 45000.0 + 0.5 * ms}));
    EXPECT_FALSE(file.SameAs({true, 10, 45000.0 + 1.5 * ms}));
    EXPECT_FALSE(file.SameAs({true, 11, 45000.0}));
    // A present file never matches a missing one.
    EXPECT_FALSE(file.SameAs(missingA));
}

// Refusal messages go through the interface language in force, so this test switches to English.
TEST_F(PaletteTest, RefusalsAreTranslated)
{
    SetLanguage("en");
    ExpectRefused<ESpriteError>([&] { Palette.GetName(3); }, "Invalid palette index: 3");
    EXPECT_EQ(Translate("Nero"), "Black");
    // This fixture has no teardown that restores Italian, so the test resets it itself for the
    // tests that follow.
    SetLanguage("it");
}
