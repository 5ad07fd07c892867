/*
 * Builds the AnimationLibrary .tres text and the shared lists that the scene export also uses.
 * LibraryAnimations collects the document's animations and appends a flipped copy for each tag
 * whose mirror source is in the list. FrameDataTypeNodes and FrameOccluders give the box and point
 * node names and counts and the per-frame occluder polygons. GodotAnimationLibraryText writes the
 * OccluderPolygon2D sub-resources, then one Animation sub-resource per animation through
 * AnimationResource and TTrackWriter, then the _data dictionary sorted by name. Every track path
 * must equal a node path that GodotAnimationSceneText creates.
 */
#include "export/UGodotAnimations.h"

#include <algorithm>
#include <set>

#include <fmt/printf.h>

#include "algorithms/UOccluders.h"
#include "export/UExportFiles.h"
#include "export/UGodotSpriteFrames.h"
#include "export/UGodotText.h"
#include "model/USpriteDocument.h"
#include "model/UTextUtils.h"

namespace qm {

namespace {

// Builds the tracks of one animation, numbering them from 0.
class TTrackWriter {
public:
    // The writer keeps references, so AText and ATimes must outlive it. FCount numbers the Value
    // and Method tracks together, in call order.
    TTrackWriter(std::string& AText, const std::vector<double>& ATimes) : FText(AText), FTimes(ATimes) {}

    // One key per frame time, or a single key at 0 when ACollapse and every value is the first.
    void Value(const std::string& APath, const std::vector<std::string>& AValues, bool ACollapse)
    {
        // Works on copies, so collapsing never alters the shared frame times.
        std::vector<double> times = FTimes;
        std::vector<std::string> values = AValues;
        if (ACollapse && !values.empty() &&
            std::all_of(values.begin(), values.end(), [&](const std::string& v) { return v == values.front(); })) {
            times = {0.0};
            values.resize(1);
        }
        // Keeps the key times and values the same length. When fewer values than frames are given,
        // the later times are dropped.
        times.resize(values.size());
        const int32_t n = FCount++;
        FText += fmt::sprintf("tracks/%d/type = \"value\"\n", n);
        Common(n, APath, 0);
        Keys(times);
        FText += "\"update\": 1,\n";
        FText += "\"values\": [" + Join(values) + "]\n}\n";
    }

    // The path "." targets the root, where the script stub defines the called method. The key
    // times are given explicitly, because only frames with events get a key.
    void Method(const std::vector<double>& ATimes, const std::vector<std::string>& AValues)
    {
        const int32_t n = FCount++;
        FText += fmt::sprintf("tracks/%d/type = \"method\"\n", n);
        Common(n, ".", 1);
        Keys(ATimes);
        FText += "\"values\": [" + Join(AValues) + "]\n}\n";
    }

private:
    static std::string Join(const std::vector<std::string>& AItems)
    {
        std::string result;
        for (size_t i = 0; i < AItems.size(); ++i) {
            if (i > 0) result += ", ";
            result += AItems[i];
        }
        return result;
    }

    void Common(int32_t N, const std::string& APath, int32_t AInterp)
    {
        FText += fmt::sprintf("tracks/%d/imported = false\n", N);
        FText += fmt::sprintf("tracks/%d/enabled = true\n", N);
        FText += fmt::sprintf("tracks/%d/path = NodePath(%s)\n", N, GodotStringText(APath));
        FText += fmt::sprintf("tracks/%d/interp = %d\n", N, AInterp);
        FText += fmt::sprintf("tracks/%d/loop_wrap = true\n", N);
        FText += fmt::sprintf("tracks/%d/keys = {\n", N);
    }

    void Keys(const std::vector<double>& ATimes)
    {
        std::vector<std::string> times;
        std::vector<std::string> ones;
        for (const double t : ATimes) {
            times.push_back(GodotFloatText(t));
            ones.push_back("1");
        }
        FText += "\"times\": PackedFloat32Array(" + Join(times) + "),\n";
        // There is one transition entry per key, matching the number of times.
        FText += "\"transitions\": PackedFloat32Array(" + Join(ones) + "),\n";
    }

    std::string& FText;
    const std::vector<double>& FTimes;
    int32_t FCount = 0;
};

std::string OccluderId(int32_t AFrame, size_t AIndex, bool AFlip)
{
    // Ids are unique per frame, polygon index and flip. A flipped use of a polygon needs its own
    // id because its points differ: frame 3, index 1, flipped gives OccluderPolygon2D_f3_1_flip.
    return fmt::sprintf("OccluderPolygon2D_f%d_%d", AFrame, AIndex) + (AFlip ? "_flip" : "");
}

std::string OccluderPoints(const TSpriteDocument& ADocument, int32_t AFrame, const TPolygon& APolygon, bool AFlip,
                           int64_t s)
{
    // Points are made relative to the frame's unflipped pivot column and to the document's pivot
    // row.
    const int64_t x0 = FramePivotX(ADocument, AFrame, false);
    const int64_t py = ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height()).Y;
    std::vector<TPoint> points(APolygon.begin(), APolygon.end());
    // Mirroring x reverses the polygon's winding, and reversing the point order restores it.
    if (AFlip) std::reverse(points.begin(), points.end());
    std::string text;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) text += ", ";
        // For example, with x0 = 8, X = 10 and s = 2, the point lands at 4 unflipped and at -4
        // flipped.
        const int64_t x = AFlip ? (x0 - points[i].X) * s : (points[i].X - x0) * s;
        text += GodotFloatText(static_cast<double>(x)) + ", " +
                GodotFloatText(static_cast<double>((points[i].Y - py) * s));
    }
    return text;
}

struct TLibraryContext {
    // Shared by every AnimationResource call. Occluders stays empty unless the option is on.
    const TSpriteDocument& Document;
    int64_t S;
    TPoint Pivot;
    const TGodotAnimOptions& Options;
    std::vector<TTypeNodes> BoxTypes;
    std::vector<TTypeNodes> PointTypes;
    TFrameOccluderList Occluders;
};

void AnimationResource(std::string& AText, const TLibraryContext& C, const TLibAnimation& A, size_t AIndex)
{
    const TSpriteDocument& doc = C.Document;
    const int64_t s = C.S;
    const int64_t sign = A.Flip ? -1 : 1;
    std::vector<double> times;
    double length = 0;
    // Each time is the start of a frame, and length is the sum of the durations in seconds.
    // Durations of 100 and 150 ms give times 0 and 0.1 and a length of 0.25.
    for (const int32_t f : A.Frames) {
        times.push_back(length);
        length += doc.GetFrame(f).Duration() / 1000.0;
    }
    AText += fmt::sprintf("\n[sub_resource type=\"Animation\" id=\"Animation_%d\"]\n", AIndex);
    AText += "resource_name = " + GodotStringText(A.Name) + "\n";
    AText += "length = " + GodotFloatText(length) + "\n";
    AText += "loop_mode = 1\n";

    TTrackWriter tracks(AText, times);
    // A single value collapses to one key at time 0.
    tracks.Value("Sprite:animation", {GodotStringNameText(A.Source)}, true);
    std::vector<std::string> values;
    // The frame values are positions within the animation, not document frame numbers, and this
    // track is never collapsed.
    for (size_t k = 0; k < A.Frames.size(); ++k) values.push_back(std::to_string(k));
    tracks.Value("Sprite:frame", values, false);
    tracks.Value("Sprite:flip_h", {GodotBoolText(A.Flip)}, true);
    values.clear();
    for (const int32_t f : A.Frames)
        values.push_back(GodotVector2Text(static_cast<double>(-FramePivotX(doc, f, A.Flip) * s),
                                          static_cast<double>(-C.Pivot.Y * s)));
    tracks.Value("Sprite:offset", values, true);

    if (C.Options.Boxes) {
        for (const TTypeNodes& type : C.BoxTypes) {
            for (int32_t j = 0; j < type.Count; ++j) {
                // The size starts at one source pixel per side and then carries the last found
                // size into the frames without the box, so those frames repeat the previous size.
                std::string size = GodotVector2Text(static_cast<double>(s), static_cast<double>(s));
                std::vector<std::string> positions;
                std::vector<std::string> sizes;
                std::vector<std::string> disabled;
                for (const int32_t f : A.Frames) {
                    int32_t seen = 0;
                    const TFrameBox* found = nullptr;
                    for (const TFrameBox& box : doc.GetFrame(f).Data().Boxes())
                        if (box.TypeName == type.Name && seen++ == j) {
                            found = &box;
                            break;
                        }
                    if (found) {
                        const TRect& r = found->Rect;
                        const double x0 = FramePivotX(doc, f, false);
                        // The box centre is taken relative to the unflipped pivot, and sign
                        // mirrors x in a flipped animation. With Left 10, Right 14, x0 8 and s 2,
                        // the flipped x is (12 - 8) * 2 * -1 = -8.
                        positions.push_back(GodotVector2Text(((r.Left + r.Right) / 2.0 - x0) * s * sign,
                                                             ((r.Top + r.Bottom) / 2.0 - C.Pivot.Y) * s));
                        size = GodotVector2Text(static_cast<double>(int64_t{r.Width()} * s),
                                                static_cast<double>(int64_t{r.Height()} * s));
                        sizes.push_back(size);
                        disabled.push_back("false");
                    } else {
                        // A frame without the box parks its shape at (0, 0) and disables it.
                        positions.push_back(GodotVector2Text(0, 0));
                        sizes.push_back(size);
                        disabled.push_back("true");
                    }
                }
                const std::string path = fmt::sprintf("Boxes/%s/Shape%d", type.Node, j);
                tracks.Value(path + ":position", positions, true);
                tracks.Value(path + ":shape:size", sizes, true);
                tracks.Value(path + ":disabled", disabled, true);
            }
        }
    }

    if (C.Options.Points) {
        for (const TTypeNodes& type : C.PointTypes) {
            std::vector<std::string> positions;
            std::vector<std::string> visible;
            for (const int32_t f : A.Frames) {
                TPoint pos;
                // A frame without the point parks its marker at (0, 0) and hides it.
                if (doc.GetFrame(f).Data().TryGetPoint(type.Name, pos)) {
                    const int64_t x0 = FramePivotX(doc, f, false);
                    positions.push_back(GodotVector2Text(static_cast<double>((pos.X - x0) * s * sign),
                                                         static_cast<double>((pos.Y - C.Pivot.Y) * s)));
                    visible.push_back("true");
                } else {
                    positions.push_back(GodotVector2Text(0, 0));
                    visible.push_back("false");
                }
            }
            tracks.Value("Points/" + type.Node + ":position", positions, true);
            tracks.Value("Points/" + type.Node + ":visible", visible, true);
        }
    }

    if (C.Options.Occluders) {
        for (int32_t i = 0; i < C.Occluders.Max; ++i) {
            std::vector<std::string> occluders;
            std::vector<std::string> visible;
            for (const int32_t f : A.Frames) {
                // Frames is indexed by document frame and is filled whenever this option is on. A
                // frame with fewer polygons sets a null occluder and hides the node.
                if (C.Occluders.Frames[f].size() > static_cast<size_t>(i)) {
                    // The id has the same frame, index and flip as the sub-resource written in
                    // GodotAnimationLibraryText.
                    occluders.push_back("SubResource(\"" + OccluderId(f, i, A.Flip) + "\")");
                    visible.push_back("true");
                } else {
                    occluders.push_back("null");
                    visible.push_back("false");
                }
            }
            tracks.Value(fmt::sprintf("Occluders/Occluder%d:occluder", i), occluders, true);
            tracks.Value(fmt::sprintf("Occluders/Occluder%d:visible", i), visible, true);
        }
    }

    if (C.Options.Events) {
        const TFrameDataTypes& types = doc.FrameDataTypes();
        std::vector<double> keyTimes;
        std::vector<std::string> keyValues;
        for (size_t k = 0; k < A.Frames.size(); ++k) {
            std::vector<std::string> names;
            const TFrameData& data = doc.GetFrame(A.Frames[k]).Data();
            // Names follow the order of the document's type list. Only events equal to a defined
            // type name are kept, and a repeated event adds its name again.
            for (int32_t t = 0; t < types.Count(); ++t) {
                const std::string typeName = types.GetItem(t).Name;
                for (const std::string& event : data.Events())
                    if (event == typeName) names.push_back(GodotStringNameText(event));
            }
            // Frames without events get no key, and the method track is written only if some frame
            // has one.
            if (names.empty()) continue;
            keyTimes.push_back(times[k]);
            keyValues.push_back("{\n\"args\": [" + GodotArrayText(names) + "],\n\"method\": &\"_quillmere_events\"\n}");
        }
        if (!keyTimes.empty()) tracks.Method(keyTimes, keyValues);
    }
}

} // namespace

TGodotAnimationFiles GodotAnimationFiles(const std::string& ATarget)
{
    const std::string base = PathWithoutExtension(ATarget);
    // Every file name is derived from the target minus its extension: hero.png gives hero.png,
    // hero.tres, hero-anims.tres, hero.tscn and hero.gd.
    return {base + ".png", base + ".tres", base + "-anims.tres", base + ".tscn", base + ".gd"};
}

int32_t FramePivotX(const TSpriteDocument& ADocument, int32_t AFrame, bool AFlip)
{
    const int32_t px = ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height()).X;
    // A frame whose Mirrored state matches AFlip uses the pivot column as it is, and any other
    // frame uses the column mirrored across the width. With a width of 32 and px 10, a mirrored
    // frame with AFlip false gives 22.
    return ADocument.GetFrame(AFrame).Mirrored() == AFlip ? px : ADocument.Width() - px;
}

std::vector<TLibAnimation> LibraryAnimations(const TSpriteDocument& ADocument)
{
    std::vector<TLibAnimation> list;
    for (TGodotAnimation& animation : GodotAnimationsOf(ADocument))
        list.push_back({animation.Name, animation.Name, std::move(animation.Frames), false});
    const auto taken = [&](const std::string& AName) {
        return std::any_of(list.begin(), list.end(), [&](const TLibAnimation& A) { return A.Name == AName; });
    };
    for (int32_t m = 0; m < ADocument.TagCount(); ++m) {
        // A negative partner means that tag has no mirror source.
        const int32_t partner = MirrorSourceTag(ADocument, m);
        if (partner < 0) continue;
        const std::string partnerName = TrimBlanks(ADocument.GetTag(partner).Name());
        const auto source = std::find_if(list.begin(), list.end(),
                                         [&](const TLibAnimation& A) { return !A.Flip && A.Name == partnerName; });
        if (source == list.end()) continue;
        TLibAnimation copy = *source;
        copy.Flip = true;
        const std::string& stored = ADocument.GetTag(m).Name();
        // The untrimmed tag name is used, and a taken name becomes "name 2", "name 3" and so on.
        // The test covers every entry, including flipped copies added earlier.
        copy.Name = stored;
        for (int32_t n = 2; taken(copy.Name); ++n) copy.Name = fmt::sprintf("%s %d", stored, n);
        list.push_back(std::move(copy));
    }
    return list;
}

std::vector<TTypeNodes> FrameDataTypeNodes(const TSpriteDocument& ADocument, TFrameDataKind AKind)
{
    std::vector<TTypeNodes> list;
    // A document without frame data gives no types.
    if (!ADocument.AllowsFrameData()) return list;
    const TFrameDataTypes& types = ADocument.FrameDataTypes();
    for (int32_t t = 0; t < types.Count(); ++t) {
        const TFrameDataType type = types.GetItem(t);
        if (type.Kind != AKind) continue;
        TTypeNodes entry{type.Name, GodotNodeName(type.Name), 0};
        const std::string base = entry.Node;
        const auto taken = [&](const std::string& ANode) {
            return std::any_of(list.begin(), list.end(), [&](const TTypeNodes& E) { return E.Node == ANode; });
        };
        // Clashing node names get 2, 3 and so on appended without a space: two types that both map
        // to Hit become Hit and Hit2.
        for (int32_t n = 2; taken(entry.Node); ++n) entry.Node = base + std::to_string(n);
        // Only boxes are counted, by the largest number of boxes of the type in any single frame.
        // Point types keep a count of 0 and get one node each.
        if (AKind == TFrameDataKind::Box)
            for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
                const auto& boxes = ADocument.GetFrame(f).Data().Boxes();
                const auto count = std::count_if(boxes.begin(), boxes.end(),
                                                 [&](const TFrameBox& B) { return B.TypeName == type.Name; });
                entry.Count = std::max(entry.Count, static_cast<int32_t>(count));
            }
        list.push_back(std::move(entry));
    }
    return list;
}

TFrameOccluderList FrameOccluders(const TSpriteDocument& ADocument, int32_t ATolerance)
{
    TFrameOccluderList result;
    const TRect area = TRect::FromSize(0, 0, ADocument.Width(), ADocument.Height());
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        result.Frames.push_back(AlphaOccluders(ADocument, f, area, static_cast<double>(ATolerance)));
        // There is one entry per document frame, and Max is the largest number of polygons in any
        // frame.
        result.Max = std::max(result.Max, static_cast<int32_t>(result.Frames.back().size()));
    }
    return result;
}

std::string GodotAnimationLibraryText(const TSpriteDocument& ADocument, int32_t AScale,
                                      const TGodotAnimOptions& AOptions)
{
    // The scale is clamped the same way as ScaleOf. The box and point types are always computed,
    // and AnimationResource checks the options before using them.
    TLibraryContext context{ADocument,
                            AScale < 1 ? 1 : AScale,
                            ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height()),
                            AOptions,
                            FrameDataTypeNodes(ADocument, TFrameDataKind::Box),
                            FrameDataTypeNodes(ADocument, TFrameDataKind::Point),
                            {}};
    if (AOptions.Occluders) context.Occluders = FrameOccluders(ADocument, AOptions.OccluderTolerance);
    const std::vector<TLibAnimation> animations = LibraryAnimations(ADocument);

    std::string text = "[gd_resource type=\"AnimationLibrary\" format=3]\n";
    if (AOptions.Occluders) {
        // The set writes each id only once, so a frame used by several animations with the same
        // flip shares one polygon resource.
        std::set<std::string> written;
        for (const TLibAnimation& animation : animations)
            for (const int32_t f : animation.Frames)
                for (size_t i = 0; i < context.Occluders.Frames[f].size(); ++i) {
                    const std::string id = OccluderId(f, i, animation.Flip);
                    if (!written.insert(id).second) continue;
                    text += "\n[sub_resource type=\"OccluderPolygon2D\" id=\"" + id + "\"]\n";
                    text += "polygon = PackedVector2Array(" +
                            OccluderPoints(ADocument, f, context.Occluders.Frames[f][i], animation.Flip, context.S) +
                            ")\n";
                }
    }
    // Each sub-resource id is Animation_ followed by the animation's index in the list.
    for (size_t a = 0; a < animations.size(); ++a) AnimationResource(text, context, animations[a], a);

    text += "\n[resource]\n_data = {\n";
    std::vector<size_t> order(animations.size());
    for (size_t a = 0; a < order.size(); ++a) order[a] = a;
    // The _data entries are sorted by name with GodotKeyLess, but each entry still refers to its
    // animation's original index.
    std::sort(order.begin(), order.end(),
              [&](size_t A, size_t B) { return GodotKeyLess(animations[A].Name, animations[B].Name); });
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0) text += ",\n";
        text += GodotStringNameText(animations[order[i]].Name) + fmt::sprintf(": SubResource(\"Animation_%d\")", order[i]);
    }
    text += "\n}\n";
    return text;
}

} // namespace qm
