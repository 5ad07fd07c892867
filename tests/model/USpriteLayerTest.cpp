/*
 * Tests TSpriteLayer: defaults and ids on creation, which setters fire the OnChange callback and
 * only on a real difference, copying properties between layers, editability by visibility, lock
 * and kind, and the hand-edited mark on an effect. TChangeCounter hooks the callback and counts
 * its calls, and each test reads that count after a series of setter calls.
 */
#include <gtest/gtest.h>

#include "model/USpriteLayer.h"

using namespace qm;

namespace {

// Counts the layer's change events.
struct TChangeCounter {
    int Count = 0;
    void Attach(TSpriteLayer& ALayer)
    {
        ALayer.SetOnChange([this](TSpriteLayer&) { ++Count; });
    }
};

TLayerEffect SomeEffect()
{
    TLayerEffect effect;
    effect.EffectId = "outline";
    return effect;
}

} // namespace

TEST(SpriteLayer, CreationDefaultsAndIds)
{
    TSpriteLayer a("Sfondo");
    TSpriteLayer b("Primo piano");
    // Ids come from one counter shared by all layers, so two layers made in a row differ by 1.
    EXPECT_EQ(b.Id(), a.Id() + 1);
    EXPECT_GT(a.Id(), 0);
    EXPECT_EQ(a.Name(), "Sfondo");
    EXPECT_TRUE(a.Visible());
    EXPECT_FALSE(a.Locked());
    EXPECT_EQ(a.Opacity(), 255);
    EXPECT_EQ(a.BlendMode(), TBlendMode::Normal);
    EXPECT_EQ(a.Kind(), TLayerKind::Normal);
    EXPECT_TRUE(a.Reference().IsEmpty());
    EXPECT_TRUE(a.Effect().IsEmpty());
    EXPECT_TRUE(a.Parallax().IsDefault());
    EXPECT_FALSE(a.OnChange());

    TChangeCounter counter;
    counter.Attach(a);
    a.SetOpacity(77);
    a.SetKind(TLayerKind::Normals);
    // Clone takes a fresh id above every earlier one, while CloneWithId keeps a's id. Both copy
    // the properties but not the callback.
    auto clone = a.Clone();
    auto same = a.CloneWithId();
    EXPECT_NE(clone->Id(), a.Id());
    EXPECT_GT(clone->Id(), b.Id());
    EXPECT_EQ(same->Id(), a.Id());
    EXPECT_TRUE(clone->SameProps(a));
    EXPECT_TRUE(same->SameProps(a));
    EXPECT_FALSE(clone->OnChange());
    EXPECT_FALSE(same->OnChange());
}

TEST(SpriteLayer, SettersFireOnlyOnChange)
{
    TSpriteLayer layer("L");
    TChangeCounter counter;
    counter.Attach(layer);
    layer.SetVisible(true);
    layer.SetOpacity(255);
    layer.SetName("L");
    layer.SetParallax(TLayerParallax::Default());
    layer.SetEffect(TLayerEffect{});
    layer.SetReference(TReferenceImage{});
    // Each setter here is given the value already held, so none of them fires.
    EXPECT_EQ(counter.Count, 0);

    layer.SetOpacity(128);
    EXPECT_EQ(counter.Count, 1);
    layer.SetName("l"); // names compare case-sensitively
    layer.SetLocked(true);
    layer.SetBlendMode(TBlendMode::Screen);
    layer.SetKind(TLayerKind::Reference);
    // Four real changes after the first make the count 5.
    EXPECT_EQ(counter.Count, 5);

    auto image = TReferenceImage::Create(1, 1, {0xFF000000});
    // The same image, an equal effect and an equal parallax are each set twice, and each pair
    // fires once: 5 + 3 = 8.
    layer.SetReference(image);
    layer.SetReference(image);
    layer.SetEffect(SomeEffect());
    layer.SetEffect(SomeEffect());
    TLayerParallax parallax;
    parallax.RepeatX = true;
    layer.SetParallax(parallax);
    layer.SetParallax(parallax);
    EXPECT_EQ(counter.Count, 8);
    EXPECT_EQ(layer.Name(), "l");
    EXPECT_TRUE(layer.Reference().SameAs(image));
}

TEST(SpriteLayer, AssignPropsFiresOnceAndKeepsIdentity)
{
    TSpriteLayer target("A");
    TSpriteLayer source("A");
    TChangeCounter counter;
    counter.Attach(target);
    // Equal properties fire nothing.
    target.AssignProps(source);
    EXPECT_EQ(counter.Count, 0);

    source.SetName("B");
    source.SetOpacity(10);
    source.SetVisible(false);
    source.SetEffect(SomeEffect());
    // Several differing properties fire a single notification. The target keeps its own id and its
    // callback.
    target.AssignProps(source);
    EXPECT_EQ(counter.Count, 1);
    EXPECT_TRUE(target.SameProps(source));
    EXPECT_NE(target.Id(), source.Id());
    EXPECT_TRUE(target.OnChange());
}

TEST(SpriteLayer, EditabilityFollowsVisibilityLockAndKind)
{
    // Only a visible, unlocked layer of kind Normal or Normals is editable.
    const struct { const char* name; bool visible, locked; TLayerKind kind; bool editable; } cases[] = {
        {"normal", true, false, TLayerKind::Normal, true},
        {"normals", true, false, TLayerKind::Normals, true},
        {"reference", true, false, TLayerKind::Reference, false},
        {"hidden", false, false, TLayerKind::Normal, false},
        {"locked", true, true, TLayerKind::Normal, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSpriteLayer layer("x");
        layer.SetVisible(c.visible);
        layer.SetLocked(c.locked);
        layer.SetKind(c.kind);
        EXPECT_EQ(layer.IsEditable(), c.editable);
        EXPECT_EQ(layer.IsReference(), c.kind == TLayerKind::Reference);
        EXPECT_EQ(layer.IsNormals(), c.kind == TLayerKind::Normals);
        EXPECT_EQ(layer.IsColor(), c.kind == TLayerKind::Normal);
    }
}

TEST(SpriteLayer, MarkEffectHandEditedOnce)
{
    TSpriteLayer layer("L");
    TChangeCounter counter;
    counter.Attach(layer);
    // With no effect set, marking does nothing and fires nothing.
    layer.MarkEffectHandEdited();
    EXPECT_EQ(counter.Count, 0);
    layer.SetEffect(SomeEffect());
    EXPECT_EQ(counter.Count, 1);
    layer.MarkEffectHandEdited();
    EXPECT_EQ(counter.Count, 2);
    EXPECT_TRUE(layer.Effect().HandEdited);
    // A second mark on an already marked effect fires nothing more.
    layer.MarkEffectHandEdited();
    EXPECT_EQ(counter.Count, 2);
}
