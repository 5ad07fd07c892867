/*
 * Tests the transform-family effects at three levels: the order and descriptions they register,
 * which inks their settings switch on, and how each one renders through the Input, Render, Rows
 * and CountSet helpers that the test::EffectRows fixture is called on. The document-level tests
 * build a shape document with test::MakeShapeDocument, apply an effect, a combination or a redraw,
 * and then check two things together: the status text from WithLinkedFramesNote and which cels
 * IsCelLinked reports as shared. The comparison strings are checked whole, so any change to a
 * label, range, default or choice list shows up here.
 */
#include "effects/UEffectsTransform.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "EffectDocumentSupport.h"
#include "EffectRowInputs.h"
#include "EffectTestSupport.h"
#include "effects/UEffectOps.h"
#include "model/UPixelBuffer.h"

namespace qm {
namespace {

using test::DescribeFlags;
using test::DescribeParams;

// Adds nothing to test::EffectRows, so every test below shares its helpers and its palette.
class TransformEffects : public test::EffectRows {};

// Eight direction labels, matching the 0..7 range of the Choice parameters that use them; both
// cast-shadow's light and dissolve's direction expect this exact list.
const std::string kLights = "Nord;Nord-est;Est;Sud-est;Sud;Sud-ovest;Ovest;Nord-ovest";

// A 4 x 8 box at columns 4..7, rows 2..9 of a 20 x 20 zone.
std::vector<std::string> BoxRows()
{
    // Twenty rows of twenty empty cells; the box is written into them below.
    std::vector<std::string> rows(20, std::string(20, '.'));
    // Overwrites columns 4..7 of rows 2..9 with index 2, giving a solid 4 wide by 8 tall shape
    // whose bottom row is 9.
    for (int32_t y = 2; y < 10; ++y) rows[size_t(y)].replace(4, 4, "2222");
    return rows;
}

// Reads the transform family in registry order, so reordering the registration breaks the first
// expectation even if every effect is still present.
TEST_F(TransformEffects, DescribeThemselvesAsSpecified)
{
    std::vector<std::string> order;
    for (int32_t i = 0; i < EffectCount(); ++i)
        if (EffectAt(i).Family() == TEffectFamily::Transform) order.push_back(EffectAt(i).Id());
    EXPECT_EQ(order, (std::vector<std::string>{"cast-shadow", "mirror-reflection", "hit-flash", "dissolve", "shake",
                                               "bounce"}));
    EXPECT_EQ(DescribeFlags(*FindEffect("cast-shadow")), "Ombra proiettata|2|0010000|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("mirror-reflection")), "Riflesso capovolto|2|0010000|1|100");
    EXPECT_EQ(DescribeFlags(*FindEffect("hit-flash")), "Lampeggio da colpo|2|1010000|4|60");
    EXPECT_EQ(DescribeFlags(*FindEffect("dissolve")), "Dissolvenza|2|1011001|8|80");
    EXPECT_EQ(DescribeFlags(*FindEffect("shake")), "Tremolio|2|1111001|6|50");
    EXPECT_EQ(DescribeFlags(*FindEffect("bounce")), "Rimbalzo|2|1111001|10|70");

    // Each entry reads id, label, type, then min..max=default, then the choices or the default
    // colour; a trailing "@outline" or "@shadow" names the Bool parameter the colour belongs with.
    EXPECT_EQ(DescribeParams(*FindEffect("cast-shadow")),
              (std::vector<std::string>{"kind|Tipo|Choice|0..2=0|A terra, obliqua;Sotto la forma;Spostata",
                                        "ground|Linea del suolo|Point|3..3=3",
                                        "light|Luce da|Choice|0..7=7|" + kLights,
                                        "length|Lunghezza (%)|Int|10..200=60",
                                        "slant|Inclinazione (%)|Int|0..200=100",
                                        "density|Densità|Choice|0..3=1|25%;50%;75%;100%",
                                        "fade|Sfuma con la distanza|Bool|0..1=1",
                                        "color|Colore|Color|0..0=0|#2A2438"}));
    EXPECT_EQ(DescribeParams(*FindEffect("mirror-reflection")),
              (std::vector<std::string>{
                  "water|Linea dell'acqua|Point|3..3=3",
                  "gap|Distanza dalla linea (px)|Int|0..8=0",
                  "height|Altezza del riflesso (%)|Int|20..100=100",
                  "colors|Colori del riflesso|Choice|0..2=0|Tinti verso l'acqua;Più scuri;Uguali all'originale",
                  "amount|Quanto (%)|Int|0..100=45",
                  "wave|Onde (px)|Int|0..4=1",
                  "waveLength|Lunghezza delle onde (px)|Int|2..32=10",
                  "lines|Increspature (%)|Int|0..100=15",
                  "fade|Si dissolve verso il basso|Bool|0..1=1",
                  "tint|Colore dell'acqua|Color|0..0=0|#2E5C9A",
                  "lineColor|Colore delle increspature|Color|0..0=0|#9FD3EC"}));
    EXPECT_EQ(DescribeParams(*FindEffect("hit-flash")),
              (std::vector<std::string>{"sequence|Sequenza|Choice|0..2=1|Un lampo;Due lampi;Alternato",
                                        "outline|Contorno attorno|Bool|0..1=0",
                                        "color|Colore del lampo|Color|0..0=0|#FFFFFF",
                                        "outlineColor|Colore del contorno|Color|0..0=0|#F04848|@outline"}));
    EXPECT_EQ(DescribeParams(*FindEffect("dissolve")),
              (std::vector<std::string>{"way|Verso|Choice|0..1=0|Sparisce;Compare",
                                        "mode|Modo|Choice|0..3=0|Retinatura;Grani;Spazzata;Disintegrazione",
                                        "direction|Direzione|Choice|0..7=2|" + kLights}));
    EXPECT_EQ(DescribeParams(*FindEffect("shake")),
              (std::vector<std::string>{"amplitude|Ampiezza (px)|Int|1..4=1",
                                        "axis|Asse|Choice|0..2=0|Orizzontale;Verticale;Entrambi",
                                        "pattern|Andamento|Choice|0..1=0|Casuale;Regolare",
                                        "shakes|Scosse per ciclo|Int|1..8=2", "calm|Si calma|Bool|0..1=0"}));
    EXPECT_EQ(DescribeParams(*FindEffect("bounce")),
              (std::vector<std::string>{"height|Altezza (px)|Int|1..64=8", "bounces|Rimbalzi per ciclo|Int|1..4=1",
                                        "squash|Schiacciamento (%)|Int|0..50=20",
                                        "rest|Pausa a terra (frame)|Int|0..8=1", "shadow|Ombra a terra|Bool|0..1=1",
                                        "shadowColor|Colore dell'ombra|Color|0..0=0|#2A2438|@shadow"}));
}

// Each Inks list must grow and shrink with the settings; the indices refer to the parameter lists
// checked above.
TEST_F(TransformEffects, InksFollowTheSwitches)
{
    const TEffect& mirror = *FindEffect("mirror-reflection");
    TEffectSettings m = mirror.DefaultSettings();
    // With default settings the mirror needs the water tint and then the ripple colour, in that
    // order.
    EXPECT_EQ(mirror.Inks(m), (std::vector<TAlphaColor>{0xFF2E5C9Au, 0xFF9FD3ECu}));
    // Colours switched to "darker" (choice 1) drops the tint, so only the ripple colour remains.
    m.Values[3] = 1;
    EXPECT_EQ(mirror.Inks(m), (std::vector<TAlphaColor>{0xFF9FD3ECu}));
    // Ripples at 0 % drop the last ink as well, leaving none.
    m.Values[7] = 0;
    EXPECT_TRUE(mirror.Inks(m).empty());
    const TEffect& flash = *FindEffect("hit-flash");
    TEffectSettings f = flash.DefaultSettings();
    EXPECT_EQ(flash.Inks(f).size(), 1u);
    // Turning the outline switch on adds the outline colour after the flash colour.
    f.Values[1] = 1;
    EXPECT_EQ(flash.Inks(f), (std::vector<TAlphaColor>{0xFFFFFFFFu, 0xFFF04848u}));
    const TEffect& bounce = *FindEffect("bounce");
    TEffectSettings b = bounce.DefaultSettings();
    EXPECT_EQ(bounce.Inks(b).size(), 1u);
    // Turning off bounce's ground shadow removes its only ink.
    b.Values[4] = 0;
    EXPECT_TRUE(bounce.Inks(b).empty());
    EXPECT_TRUE(FindEffect("dissolve")->Inks(FindEffect("dissolve")->DefaultSettings()).empty());
    EXPECT_TRUE(FindEffect("shake")->Inks(FindEffect("shake")->DefaultSettings()).empty());
}

// Blank gives a zone with no shape pixels; every effect must then leave both buffers empty and
// must not report clipping.
TEST_F(TransformEffects, NothingWithoutAShape)
{
    for (const char* id : {"cast-shadow", "mirror-reflection", "hit-flash", "dissolve", "shake", "bounce"}) {
        const TEffect& effect = *FindEffect(id);
        auto input = Blank(effect, effect.DefaultSettings(), 12, 12);
        // Renders at least one frame even when the default settings have Frames at 0, so effects
        // without frames are checked too.
        for (int32_t f = 0; f < std::max(1, input->Settings.Frames); ++f) {
            const auto out = Render(effect, *input, f);
            EXPECT_TRUE(out->Paint().IsEmpty()) << id << " " << f;
            EXPECT_TRUE(out->Remove().IsEmpty()) << id << " " << f;
            EXPECT_FALSE(out->Clipped) << id;
        }
    }
}

TEST_F(TransformEffects, CastShadowKinds)
{
    const TEffect& shadow = *FindEffect("cast-shadow");
    TEffectSettings s = shadow.DefaultSettings();
    // Full density and no fade make every shadow pixel land, so whole rows can be compared
    // exactly.
    s.Values[5] = 3; // full density
    s.Values[6] = 0; // no fade
    // On the ground with light from the east: 0.35 x the figure's height below the ground line,
    // slanting to the west.
    s.Values[2] = static_cast<int32_t>(TLightDirection::East);
    s.Values[3] = 100;
    // Expects the ground shadow only on rows 10 and 11, just under the box's bottom row 9,
    // reaching past its left edge at column 4.
    auto ground = Rows(Render(shadow, *Input(shadow, s, BoxRows()))->Paint());
    for (int32_t y = 0; y < 20; ++y) {
        SCOPED_TRACE(y);
        if (y == 10) {
            EXPECT_EQ(ground[size_t(y)], ".6666...............");
        } else if (y == 11) {
            EXPECT_EQ(ground[size_t(y)], "66..................");
        } else {
            EXPECT_EQ(ground[size_t(y)], std::string(20, '.'));
        }
    }
    // Shifted by one pixel at "length" 10 (0.5 rounds to 0, raised to 1), away from the north-west.
    s.Values[0] = 2;
    s.Values[2] = static_cast<int32_t>(TLightDirection::NorthWest);
    s.Values[3] = 10;
    // Light from the north-west moves the copy by (+1, +1): the box at columns 4..7 and rows 2..9
    // becomes 5..8 and 3..10. With the shape excluded, that leaves column 8 on rows 3..9 and
    // columns 5..8 on row 10.
    auto shifted = Rows(Render(shadow, *Input(shadow, s, BoxRows()))->Paint());
    EXPECT_EQ(shifted[2], std::string(20, '.'));
    for (int32_t y = 3; y < 10; ++y) EXPECT_EQ(shifted[size_t(y)], "........6...........") << y;
    EXPECT_EQ(shifted[10], ".....6666...........");
    // Under the shape: an oval on the ground row + 1, never on the shape.
    s.Values[0] = 1;
    s.Values[3] = 200;
    // Kind 1 at length 200 keeps the shadow to rows 9..11 and clears it under the box's own
    // columns on row 9.
    auto oval = Rows(Render(shadow, *Input(shadow, s, BoxRows()))->Paint());
    for (int32_t y = 0; y < 20; ++y)
        if (y < 9 || y > 11) {
            EXPECT_EQ(oval[size_t(y)], std::string(20, '.')) << y;
        }
    EXPECT_EQ(oval[9].substr(4, 4), "....");
    // Row 10 holds ten pixels, columns 1..10, roughly centred on the box's columns 4..7.
    EXPECT_EQ(oval[10], ".6666666666.........");
    // Half density: every other pixel of the Bayer pattern.
    s.Values[5] = 1;
    // Renders the same settings twice, at half and at full density, so the two counts can be
    // compared.
    const auto half = Render(shadow, *Input(shadow, s, BoxRows()));
    const auto full = Rows(Render(shadow, *Input(shadow, [&] {
        TEffectSettings all = s;
        all.Values[5] = 3;
        return all;
    }(), BoxRows()))->Paint());
    int32_t fullCount = 0;
    // Counts the digit '6', the same digit the expected rows above use for the shadow ink.
    for (const std::string& row : full) fullCount += int32_t(std::count(row.begin(), row.end(), '6'));
    // Allows a quarter of the full count either way, so the test does not depend on the exact
    // pattern layout.
    EXPECT_NEAR(CountSet(half->Paint()), fullCount / 2.0, fullCount / 4.0);
}

TEST_F(TransformEffects, MirrorReflectionReadsRowsUpwards)
{
    const TEffect& mirror = *FindEffect("mirror-reflection");
    TEffectSettings s = mirror.DefaultSettings();
    // The shape is ten rows tall, so 20 % gives two reflected rows.
    s.Values[2] = 20; // every fifth source row
    s.Values[3] = 2;  // the original colours
    s.Values[5] = 0;  // no waves
    s.Values[7] = 0;  // no ripples
    s.Values[8] = 0;  // no fading
    std::vector<std::string> rows = {"..1111..", "..2222..", "..3333..", "..4444..", "..5555..",
                                     "..1221..", "..2332..", "..3443..", "..4554..", "..5115..",
                                     "........", "........", "........", "........"};
    auto out = Rows(Render(mirror, *Input(mirror, s, rows))->Paint());
    // The first reflected row mirrors source row 9 and the second mirrors row 4, five rows further
    // up.
    EXPECT_EQ(out[10], "..5115..");
    EXPECT_EQ(out[11], "..5555..");
    EXPECT_EQ(out[12], "........");
    // Full height, after a gap of one row.
    s.Values[2] = 100;
    // At 100 % every source row is reflected upwards from row 9. A gap of 1 leaves row 10 empty
    // and starts the reflection on row 11.
    s.Values[1] = 1;
    out = Rows(Render(mirror, *Input(mirror, s, rows))->Paint());
    EXPECT_EQ(out[10], "........");
    EXPECT_EQ(out[11], "..5115..");
    EXPECT_EQ(out[12], "..4554..");
    EXPECT_EQ(out[13], "..3443..");
    // Darker: one step down the palette group up to 50 %, two above; a colour outside any group
    // is mixed towards black.
    s.Values[1] = 0;
    s.Values[3] = 1;
    s.Values[4] = 50;
    const std::vector<std::string> three = {"..33..", "..33..", "......", "......"};
    // At 50 %, index 3 steps once down its palette group, to 2.
    EXPECT_EQ(Rows(Render(mirror, *Input(mirror, s, three))->Paint())[2], "..22..");
    s.Values[4] = 51;
    // One point past 50 % takes two steps, to 1.
    EXPECT_EQ(Rows(Render(mirror, *Input(mirror, s, three))->Paint())[2], "..11..");
    // Ripples on every row but the first: a dash of two pixels in four, fixed on the canvas.
    s.Values[3] = 2;
    s.Values[7] = 100;
    const std::vector<std::string> wide = {"22222222", "22222222", "22222222", "........", "........", "........"};
    auto input = Input(mirror, s, wide, 1, 0);
    // Ripples draw with the first ink, because "original colours" has dropped the tint.
    const char ripple = char('0' + input->Ink[0]);
    out = Rows(Render(mirror, *input)->Paint());
    // The first reflected row (row 3, from row 2) never carries ripples.
    EXPECT_EQ(out[3], "22222222");
    std::string dashes;
    // Dashes appear where (x + 2) % 4 is 0 or 1, which is columns 2, 3, 6 and 7. Because the
    // pattern depends on the column, it is fixed on the canvas and does not follow the shape.
    for (int32_t x = 0; x < 8; ++x) dashes += (1 + x + 1) % 4 <= 1 ? ripple : '2';
    EXPECT_EQ(out[4], dashes);
}

TEST_F(TransformEffects, HitFlashLightsItsFrames)
{
    const TEffect& flash = *FindEffect("hit-flash");
    TEffectSettings s = flash.DefaultSettings();
    // The outline switch is on, so the flash also rings the dot in the outline ink.
    s.Values[1] = 1;
    const std::vector<std::string> dot = {".....", ".....", "..2..", ".....", "....."};
    auto input = Input(flash, s, dot);
    const char lit = char('0' + input->Ink[0]);
    const char line = char('0' + input->Ink[1]);
    // Lit frames paint the dot in the flash ink and its four side neighbours in the outline ink;
    // diagonals stay empty.
    const std::vector<std::string> expected = {".....", std::string("..") + line + "..",
                                               std::string(".") + line + lit + line + ".",
                                               std::string("..") + line + "..", "....."};
    std::string pattern;
    // '*' marks a frame that paints something and '-' an empty frame, which makes the flash
    // sequence readable as one string.
    for (int32_t f = 0; f < 4; ++f) {
        const auto out = Render(flash, *input, f);
        pattern += out->Paint().IsEmpty() ? '-' : '*';
        if (!out->Paint().IsEmpty()) {
            EXPECT_EQ(Rows(out->Paint()), expected);
        }
    }
    // The default sequence, 1 ("two flashes"), lights frames 0 and 2 out of four.
    EXPECT_EQ(pattern, "*-*-");
    s.Values[0] = 0;
    input = Input(flash, s, dot);
    pattern.clear();
    for (int32_t f = 0; f < 4; ++f) pattern += Render(flash, *input, f)->Paint().IsEmpty() ? '-' : '*';
    // Sequence 0 lights only the first frame.
    EXPECT_EQ(pattern, "*---");
    s.Values[0] = 2;
    s.Frames = 6;
    input = Input(flash, s, dot);
    pattern.clear();
    for (int32_t f = 0; f < 6; ++f) pattern += Render(flash, *input, f)->Paint().IsEmpty() ? '-' : '*';
    // Sequence 2 alternates over however many frames are set, here six.
    EXPECT_EQ(pattern, "*-*-*-");
}

// The note a run's status carries when its frames share cels on the other layers.
std::string LinkedNote(int32_t AFirst, int32_t ALast)
{
    // Frame numbers are shown from 1, joined by an en dash, after a middle-dot separator. The
    // wording must match WithLinkedFramesNote exactly.
    return " \u00B7 Nei frame " + std::to_string(AFirst) + "–" + std::to_string(ALast) +
           " i cel degli altri livelli restano collegati: un ritocco su uno si vede su tutti (\"Scollega\" nella "
           "timeline li separa).";
}

TEST_F(TransformEffects, AddedFramesShareTheSourceCelsAndTheStatusSaysSo)
{
    // Each case is one run, and First/Last say which frames the expected note names.
    struct TCase {
        const char* Effect;
        int32_t Frames;  // of the document before the run
        int32_t At;
        TEffectFrameMode Mode;
        int32_t First, Last;  // the linked written frames the note names (shown from 1), 0 for none
    };
    // Added frames are linked copies: the hit flash inserted after its frame, or appended past
    // the end; a run over frames of their own adds none; the shake takes the same shape out of
    // every frame, so its source frames stay linked too; a still effect adds no frame.
    const TCase cases[] = {
        {"hit-flash", 1, 0, TEffectFrameMode::NewFrames, 1, 4},
        {"hit-flash", 3, 1, TEffectFrameMode::NewFrames, 2, 5},
        {"hit-flash", 2, 1, TEffectFrameMode::ExistingFrames, 2, 5},
        {"hit-flash", 4, 0, TEffectFrameMode::ExistingFrames, 0, 0},
        {"shake", 1, 0, TEffectFrameMode::NewFrames, 1, 6},
        {"cast-shadow", 1, 0, TEffectFrameMode::NewFrames, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Effect) + " on " + std::to_string(c.Frames) + " frames");
        const TEffect& effect = *FindEffect(c.Effect);
        auto doc = test::MakeShapeDocument(16, 12, c.Frames);
        TEffectSettings s = effect.DefaultSettings();
        s.FrameMode = c.Mode;
        // Applies the effect to layer 0 starting at frame c.At; the returned layer is expected to
        // be 1, the effect's own layer above the shape.
        const int32_t written = ApplyEffectToDocument(*doc, effect, s, 0, c.At);
        ASSERT_EQ(written, 1);
        const std::string status = WithLinkedFramesNote("Effetto applicato: x", *doc, written);
        // Cases with First at 0 expect the status to come back unchanged.
        EXPECT_EQ(status, "Effetto applicato: x" + (c.First > 0 ? LinkedNote(c.First, c.Last) : std::string()));

        // Every written frame has a cel of its own on the effect's layer; the source layer's
        // cels are shared exactly as the note says.
        const std::vector<int32_t>& ids = doc->GetLayer(written).Effect().FrameIds;
        // Cels on the effect layer are never linked, so each written frame can differ.
        for (int32_t id : ids) EXPECT_FALSE(doc->IsCelLinked(written, doc->IndexOfFrameId(id)));
        if (c.First > 0) {
            // First and Last count from 1, so the zero-based loop runs from First - 1 to Last - 1.
            for (int32_t f = c.First - 1; f < c.Last; ++f) ASSERT_TRUE(doc->IsCelLinked(0, f)) << f;
            // A pixel drawn on one of them shows on all of them.
            doc->Cel(0, c.Last - 1).SetPixel(0, 0, 4);
            for (int32_t f = c.First - 1; f < c.Last; ++f) EXPECT_EQ(doc->Cel(0, f).GetPixel(0, 0), 4) << f;
        } else {
            // Without a note, none of the frames the effect wrote may share the source layer's
            // cel.
            for (int32_t id : ids) EXPECT_FALSE(doc->IsCelLinked(0, doc->IndexOfFrameId(id)));
        }
    }
}

TEST_F(TransformEffects, CombinationsAndRedrawsThatAddFramesSayTheyAreLinked)
{
    // A combination of one hit flash inserts its frames as the effect alone does.
    const TEffectCombination flash{"Lampo", false, {{"hit-flash", "{}"}}};
    auto doc = test::MakeShapeDocument(16, 12, 1);
    // A one-frame document at frame 0 grows to four frames, as a single hit flash does.
    const int32_t written = ApplyCombinationToDocument(*doc, flash, 0, 0);
    ASSERT_EQ(doc->FrameCount(), 4);
    EXPECT_EQ(WithLinkedFramesNote("Combinazione applicata: Lampo", *doc, written),
              "Combinazione applicata: Lampo" + LinkedNote(1, 4));

    // A redraw with more frames inserts more linked copies.
    const TEffect& effect = *FindEffect("hit-flash");
    TEffectSettings more = effect.DefaultSettings();
    more.Frames = 6;
    // Redrawing the effect layer with six frames inserts two more linked copies, and the note
    // widens to frames 1–6.
    const int32_t redrawn = RegenerateInDocument(*doc, written, more);
    ASSERT_EQ(doc->FrameCount(), 6);
    EXPECT_EQ(WithLinkedFramesNote("Effetto ridisegnato: x", *doc, redrawn), "Effetto ridisegnato: x" + LinkedNote(1, 6));

    // Unlinked by the user, the frames need no note; nor does a layer without an effect.
    std::vector<int32_t> all(6);
    for (int32_t f = 0; f < 6; ++f) all[static_cast<size_t>(f)] = f;
    // Unlinks layer 0's cels in all six frames, which removes the reason for the note.
    doc->UnlinkCels(0, all);
    EXPECT_EQ(WithLinkedFramesNote("s", *doc, redrawn), "s");
    // Layer 0 is the source and carries no effect; index 7 is also expected to return the bare
    // status.
    EXPECT_EQ(WithLinkedFramesNote("s", *doc, 0), "s");
    EXPECT_EQ(WithLinkedFramesNote("s", *doc, 7), "s");
}

TEST_F(TransformEffects, DissolveRunsBetweenTheWholeShapeAndNothing)
{
    const TEffect& dissolve = *FindEffect("dissolve");
    // The shape has 24 pixels, four rows of six, in mixed indices, so a pixel that moves or
    // changes colour is caught.
    const std::vector<std::string> box = {"........", ".234523.", ".345234.", ".452345.", ".523452.", "........"};
    for (int32_t mode = 0; mode < 4; ++mode) {
        TEffectSettings s = dissolve.DefaultSettings();
        s.Values[1] = mode;
        // A fixed seed makes the random modes repeat from run to run.
        s.Seed = 31;
        auto input = Input(dissolve, s, box);
        const auto first = Render(dissolve, *input, 0);
        const auto last = Render(dissolve, *input, 7);
        EXPECT_EQ(Rows(first->Paint()), box) << mode;
        // Both ends of the run remove all 24 original pixels; what stays visible is painted back.
        EXPECT_EQ(CountSet(first->Remove()), 24);
        EXPECT_EQ(CountSet(last->Remove()), 24);
        // Mode 3, disintegration, is excluded because its pixels may still be flying on the last
        // frame.
        if (mode < 3) {
            EXPECT_TRUE(last->Paint().IsEmpty()) << mode;
        }
        // Appearing starts empty and ends whole.
        s.Values[0] = 1;
        input = Input(dissolve, s, box);
        if (mode < 3) {
            EXPECT_TRUE(Render(dissolve, *input, 0)->Paint().IsEmpty()) << mode;
        }
        EXPECT_EQ(Rows(Render(dissolve, *input, 7)->Paint()), box) << mode;
        // Gone pixels are never more than the frames before.
        s.Values[0] = 0;
        input = Input(dissolve, s, box);
        // Starts above the 24 shape pixels, so the first frame always passes the check.
        int32_t before = 25;
        for (int32_t f = 0; f < 8; ++f) {
            const auto out = Render(dissolve, *input, f);
            int32_t kept = 0;
            for (int32_t y = 0; y < 6; ++y)
                for (int32_t x = 0; x < 8; ++x)
                    kept += input->InShape(x, y) && out->Paint().GetPixel(x, y) == input->Source().GetPixel(x, y);
            if (mode < 3) {
                EXPECT_LE(kept, before) << mode << " " << f;
            }
            before = kept;
        }
    }
    // Disintegration: nothing stays in place from two thirds of the run on, yet pixels still fly.
    TEffectSettings s = dissolve.DefaultSettings();
    s.Values[1] = 3;
    s.Frames = 10;
    std::vector<std::string> big(14, std::string(14, '.'));
    for (int32_t y = 4; y < 12; ++y) big[size_t(y)].replace(3, 8, "23452345");
    auto input = Input(dissolve, s, big);
    // Frame 6 of 10 must still paint something, which shows pixels are in flight rather than gone.
    const auto late = Render(dissolve, *input, 6);
    bool flying = false;
    for (int32_t y = 0; y < 14; ++y)
        for (int32_t x = 0; x < 14; ++x) flying = flying || late->Paint().GetPixel(x, y) != 0;
    EXPECT_TRUE(flying);
    const auto end = Render(dissolve, *input, 9);
    // The last frame of the run is empty.
    EXPECT_TRUE(end->Paint().IsEmpty());
}

TEST_F(TransformEffects, ShakeMovesTheWholeShape)
{
    const TEffect& shake = *FindEffect("shake");
    TEffectSettings s = shake.DefaultSettings();
    s.Frames = 4;
    // Amplitude 2, horizontal axis, regular pattern and one shake per cycle give the offsets 0,
    // +2, 0, -2 over four frames, as in moved.
    s.Values[0] = 2;
    s.Values[2] = 1; // regular
    s.Values[3] = 1;
    const std::vector<std::string> dot = {".......", "...3...", "......."};
    const std::vector<std::string> moved = {"...3...", ".....3.", "...3...", ".3....."};
    for (int32_t f = 0; f < 4; ++f) {
        const auto out = Render(shake, *Input(shake, s, dot), f);
        EXPECT_EQ(Rows(out->Paint())[1], moved[size_t(f)]) << f;
        // The Remove buffer marks the dot's original place on every frame.
        EXPECT_EQ(Rows(out->Remove())[1], "...1...");
    }
    // Calming down: 2 x 0.25 on the last frame rounds to nothing.
    s.Values[4] = 1;
    EXPECT_EQ(Rows(Render(shake, *Input(shake, s, dot), 1)->Paint())[1], ".....3.");
    EXPECT_EQ(Rows(Render(shake, *Input(shake, s, dot), 3)->Paint())[1], "...3...");
    // Vertical and both axes: the regular vertical offset runs a quarter turn ahead.
    s.Values[4] = 0;
    s.Values[1] = 1;
    const std::vector<std::string> tall = {".", ".", "3", ".", "."};
    // On the vertical axis, frame 0 is already 2 rows down, where the horizontal offset is still
    // 0.
    EXPECT_EQ(Rows(Render(shake, *Input(shake, s, tall), 0)->Paint())[4], "3");
    // Frame 2 is 2 rows up.
    EXPECT_EQ(Rows(Render(shake, *Input(shake, s, tall), 2)->Paint())[0], "3");
    // Random offsets stay within the amplitude and depend on the seed only.
    s.Values[1] = 2;
    s.Values[2] = 0;
    std::vector<std::string> field(9, std::string(9, '.'));
    field[4][4] = '3';
    for (int32_t f = 0; f < 4; ++f) {
        const auto a = Render(shake, *Input(shake, s, field), f);
        const auto b = Render(shake, *Input(shake, s, field), f);
        // Two renders with the same settings and seed must give identical pixels.
        EXPECT_TRUE(a->Paint().SameAs(&b->Paint()));
        // The dot is neither lost nor duplicated on any frame.
        EXPECT_EQ(CountSet(a->Paint()), 1);
        for (int32_t y = 0; y < 9; ++y)
            for (int32_t x = 0; x < 9; ++x)
                if (a->Paint().GetPixel(x, y) != 0) {
                    EXPECT_LE(std::abs(x - 4), 2);
                    EXPECT_LE(std::abs(y - 4), 2);
                }
    }
}

// The lift of every frame, read from the sprite's lowest row, against the formula computed by
// Python (whose round() also goes to even).
TEST_F(TransformEffects, BounceLiftFollowsItsParabola)
{
    const TEffect& bounce = *FindEffect("bounce");
    struct TCase {
        int32_t Frames, Height, Bounces, Rest;
    };
    // Each case is Frames, Height, Bounces and Rest. Rest 8 on 8 frames exercises the 0.8 cap on
    // the ground share.
    const std::vector<TCase> cases = {{10, 8, 1, 1}, {12, 10, 2, 0}, {8, 5, 1, 8}, {16, 20, 3, 2}};
    std::string mine;
    std::string inputs;
    for (const TCase& c : cases) {
        TEffectSettings s = bounce.DefaultSettings();
        s.Frames = c.Frames;
        s.Values[0] = c.Height;
        s.Values[1] = c.Bounces;
        s.Values[3] = c.Rest;
        // Turns the ground shadow off, so the lowest painted pixel always belongs to the sprite.
        s.Values[4] = 0;
        std::vector<std::string> rows(40, std::string(12, '.'));
        // The sprite stands on row 37, so the lift is 37 minus its lowest painted row.
        for (int32_t y = 34; y < 38; ++y) rows[size_t(y)].replace(4, 4, "2332");
        for (int32_t f = 0; f < c.Frames; ++f) {
            const auto out = Render(bounce, *Input(bounce, s, rows), f);
            int32_t lowest = -1;
            for (int32_t y = 0; y < 40; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    if (out->Paint().GetPixel(x, y) != 0) lowest = y;
            // Frame values are space-separated with a trailing space, the same format the script
            // prints.
            mine += std::to_string(37 - lowest) + " ";
        }
        inputs += fmt::format("{} {} {} {}\n", c.Frames, c.Height, c.Bounces, c.Rest);
    }
    // Reads one case per line from the file named by its first argument. b is the phase within the
    // current bounce, g0 is the share spent resting on the ground, and the lift 4·H·u·(1−u) peaks
    // at H when u is 0.5. For case 10 8 1 1 at t = 5: b = 0.5 and g0 = 0.1, so u = 0.4/0.9 ≈ 0.444
    // and 32 × 0.444 × 0.556 ≈ 7.90, which rounds to 8.
    const std::string script = R"(
import sys, math
out = []
for line in open(sys.argv[1]):
    F, H, n, rest = map(int, line.split())
    for t in range(F):
        b = n * t / F
        b -= math.trunc(b)
        g0 = min(0.8, n * rest / F)
        u = 0.0 if b < g0 - 1e-9 else (b - g0) / (1 - g0)
        out.append(str(round(4 * H * u * (1 - u))))
print(' '.join(out) + ' ', end='')
)";
    const test::TPythonResult python = test::RunPython(script, inputs);
    // A failing interpreter is reported here instead of as a mismatched string.
    ASSERT_EQ(python.Status, 0);
    EXPECT_EQ(mine, python.Output);
}

TEST_F(TransformEffects, BounceSquashesOnTheGroundAndDrawsItsShadow)
{
    const TEffect& bounce = *FindEffect("bounce");
    TEffectSettings s = bounce.DefaultSettings();
    // Squash is set to 50 %.
    s.Values[2] = 50;
    std::vector<std::string> rows(20, std::string(16, '.'));
    for (int32_t y = 12; y < 16; ++y) rows[size_t(y)].replace(6, 4, "2222");
    auto input = Input(bounce, s, rows);
    // Frame 0 is taken as the frame on the ground, where the squash applies.
    const auto ground = Render(bounce, *input, 0);
    const auto grows = Rows(ground->Paint());
    // Squashed: wider (x 1.5) and flatter (x 0.5) than the drawing, standing on its bottom row.
    int32_t top = 20;
    int32_t left = 16;
    int32_t right = -1;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            if (grows[size_t(y)][size_t(x)] == '2') {
                top = std::min(top, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The 4-row sprite (rows 12..15) flattened by half keeps only rows 14 and 15, still resting on
    // row 15.
    EXPECT_EQ(top, 14);
    // Its width of 4 grows by half, to 6.
    EXPECT_EQ(right - left + 1, 6);
    // The shadow lies under the bottom row in its own ink.
    const char shade = char('0' + input->Ink[0]);
    // Row 16, just under the sprite's bottom row, holds the shadow ink.
    EXPECT_NE(grows[16].find(shade), std::string::npos);
    // The removed area is exactly the 4 by 4 original sprite.
    EXPECT_EQ(CountSet(ground->Remove()), 16);
}

} // namespace
} // namespace qm
