/*
 * Writes the Godot animation export and checks an existing scene against it. ExportGodotAnimations
 * writes the SpriteFrames files and the AnimationLibrary text on every run. It writes the .tscn
 * scene only when asked to or when none stands in the final folder, and the .gd stub only when
 * none stands there. GodotAnimationSceneText builds nodes at the paths the library's tracks drive:
 * Sprite, Boxes/<type>/ShapeN, Points/<type>, Occluders/OccluderN and Player. MissingSceneNodes
 * reads those paths back through SceneNodePaths and AttributeValue and lists the ones a scene
 * lacks. A scale below 1 is treated as 1 throughout.
 */
#include "export/UGodotAnimationScene.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

#include <fmt/printf.h>

#include "export/UExportFiles.h"
#include "export/UGodotSpriteFrames.h"
#include "export/USpriteSheet.h"
#include "export/UGodotText.h"
#include "model/UAtomicFile.h"
#include "model/ULocalization.h"
#include "model/USpriteDocument.h"

namespace qm {

namespace {

// Any scale of 0 or less becomes 1. The result is int64 so that products with pixel coordinates
// are computed in 64 bits.
int64_t ScaleOf(int32_t AScale) { return AScale < 1 ? 1 : AScale; }

// The size of shape AShape of the box type: the first box number AShape of that type in any
// frame, scaled; (S, S) when no frame has one.
std::string BoxShapeSize(const TSpriteDocument& ADocument, const std::string& AType, int32_t AShape, int64_t s)
{
    // Frames are scanned in order, and the first frame holding at least AShape + 1 boxes of the
    // type decides the size.
    for (int32_t f = 0; f < ADocument.FrameCount(); ++f) {
        // The counter covers only boxes of AType and restarts at each frame. Because it compares
        // before it increments, AShape 0 matches the first such box: with boxes hit, hurt, hit and
        // AShape 1, the third box is taken.
        int32_t seen = 0;
        for (const TFrameBox& box : ADocument.GetFrame(f).Data().Boxes())
            if (box.TypeName == AType && seen++ == AShape)
                return GodotVector2Text(static_cast<double>(box.Rect.Width() * s),
                                        static_cast<double>(box.Rect.Height() * s));
    }
    // The fallback of one source pixel per side keeps the rectangle from having zero size.
    return GodotVector2Text(static_cast<double>(s), static_cast<double>(s));
}

// Reads exactly four hex digits starting at APos into ACode. A shorter number, or a non-hex
// character among the four, fails. The caller must make sure that four characters exist from APos.
bool ReadHex4(const std::string& AText, size_t APos, uint32_t& ACode)
{
    const char* first = AText.data() + APos;
    const auto [end, error] = std::from_chars(first, first + 4, ACode, 16);
    return error == std::errc() && end == first + 4;
}

// Encodes a code point of at most 0xFFFF, which is the most four hex digits can give, in one to
// three UTF-8 bytes. For example, 0xE9 becomes 0xC3 0xA9.
void AppendUtf8(std::string& AText, uint32_t ACode)
{
    if (ACode < 0x80) {
        AText += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
        AText += static_cast<char>(0xC0 | (ACode >> 6));
        AText += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
        AText += static_cast<char>(0xE0 | (ACode >> 12));
        AText += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AText += static_cast<char>(0x80 | (ACode & 0x3F));
    }
}

// The attribute's quoted value in a header line, with the escapes of GodotStringText read
// back (so a node named with a backslash matches its own path); empty when the attribute is
// absent or its value not closed.
std::string AttributeValue(const std::string& ALine, const std::string& AName)
{
    const std::string key = AName + "=\"";
    const size_t start = ALine.find(key);
    // The first occurrence of name=" in the line is used.
    if (start == std::string::npos) return {};
    std::string value;
    uint32_t code = 0;
    for (size_t i = start + key.size(); i < ALine.size(); ++i) {
        const char c = ALine[i];
        if (c == '"') return value;
        // Ordinary characters, and a backslash that ends the line, are kept as they stand.
        if (c != '\\' || i + 1 >= ALine.size()) {
            value += c;
            continue;
        }
        // Steps onto the escaped character. An escaped quote therefore never closes the value.
        const char next = ALine[++i];
        if (next == 't')
            value += '\t';
        else if (next == 'n')
            value += '\n';
        else if (next == 'u' && i + 4 < ALine.size() && ReadHex4(ALine, i + 1, code)) {
            AppendUtf8(value, code);
            // Skips the four digits, and the loop's ++i then moves past the last of them.
            i += 4;
        } else
            value += next;
    }
    // The line ended before a closing quote.
    return {};
}

} // namespace

bool GodotFileExists(const std::string& AFolder, const std::string& AName)
{
    std::error_code error;
    // symlink_status does not follow links, so a link is judged by itself.
    const auto status = std::filesystem::symlink_status(std::filesystem::path(JoinPath(AFolder, AName)), error);
    // Any reported error, like a not_found type, answers false.
    return !error && status.type() != std::filesystem::file_type::not_found;
}

std::vector<std::string> ExportGodotAnimations(const TSpriteDocument& ADocument, const TSheetExportOptions& ASheet,
                                               const std::string& ATarget, const TGodotAnimOptions& AOptions,
                                               const std::string& AFinalFolder, bool ARewriteScene)
{
    const TGodotAnimationFiles files = GodotAnimationFiles(ATarget);
    // The SpriteFrames export's own list of written files comes first, and the later files are
    // appended in writing order.
    std::vector<std::string> written = ExportGodotSpriteFrames(ADocument, ASheet, files.Frames);
    // ScaleOf returns AScale or 1, so narrowing back to int32 cannot overflow.
    const int32_t s = static_cast<int32_t>(ScaleOf(ASheet.Scale));
    WriteUtf8Text(files.Anims, GodotAnimationLibraryText(ADocument, s, AOptions));
    written.push_back(files.Anims);
    // Only the file name is tested, joined to AFinalFolder, because files.Scene may point into a
    // staging folder.
    if (ARewriteScene || !GodotFileExists(AFinalFolder, PathFileName(files.Scene))) {
        // The root node takes its name from the target's base name.
        WriteUtf8Text(files.Scene, GodotAnimationSceneText(ADocument, s, files, PathBaseName(ATarget), AOptions));
        written.push_back(files.Scene);
    }
    // ARewriteScene has no effect here: an existing script is never overwritten.
    if (!GodotFileExists(AFinalFolder, PathFileName(files.Script))) {
        WriteUtf8Text(files.Script, GodotAnimationScriptStub());
        written.push_back(files.Script);
    }
    return written;
}

std::string GodotAnimationSceneText(const TSpriteDocument& ADocument, int32_t AScale,
                                    const TGodotAnimationFiles& AFiles, const std::string& ARootName,
                                    const TGodotAnimOptions& AOptions)
{
    const int64_t s = ScaleOf(AScale);
    const TPoint pivot = ADocument.Grids().EffectivePivot(ADocument.Width(), ADocument.Height());
    const std::vector<TLibAnimation> animations = LibraryAnimations(ADocument);
    const std::vector<TTypeNodes> boxTypes =
        AOptions.Boxes ? FrameDataTypeNodes(ADocument, TFrameDataKind::Box) : std::vector<TTypeNodes>{};
    const std::vector<TTypeNodes> pointTypes =
        AOptions.Points ? FrameDataTypeNodes(ADocument, TFrameDataKind::Point) : std::vector<TTypeNodes>{};
    // One occluder node is created for each slot up to the largest number of polygons any single
    // frame has.
    const int32_t occluders = AOptions.Occluders ? FrameOccluders(ADocument, AOptions.OccluderTolerance).Max : 0;

    std::string text = "[gd_scene format=3]\n\n";
    // Resources are referenced by bare file name, so the scene expects them in its own folder.
    text += "[ext_resource type=\"Script\" path=" + GodotStringText(PathFileName(AFiles.Script)) + " id=\"1_script\"]\n";
    text += "[ext_resource type=\"SpriteFrames\" path=" + GodotStringText(PathFileName(AFiles.Frames)) +
            " id=\"2_frames\"]\n";
    text += "[ext_resource type=\"AnimationLibrary\" path=" + GodotStringText(PathFileName(AFiles.Anims)) +
            " id=\"3_anims\"]\n";
    if (!AOptions.Material.empty())
        text += "[ext_resource type=\"Material\" path=" + GodotStringText(AOptions.Material) + " id=\"4_material\"]\n";
    for (size_t b = 0; b < boxTypes.size(); ++b)
        for (int32_t j = 0; j < boxTypes[b].Count; ++j) {
            // The ids Shape_b_j must match the SubResource references written for the
            // CollisionShape2D nodes below.
            text += fmt::sprintf("\n[sub_resource type=\"RectangleShape2D\" id=\"Shape_%d_%d\"]\n", b, j);
            // Each instance of the scene gets its own shape copy, so the animated shape:size of
            // one instance does not change the others.
            text += "resource_local_to_scene = true\n";
            text += "size = " + BoxShapeSize(ADocument, boxTypes[b].Name, j, s) + "\n";
        }

    text += "\n[node name=" + GodotStringText(GodotNodeName(ARootName)) + " type=\"Node2D\"]\n";
    text += "script = ExtResource(\"1_script\")\n";

    text += "\n[node name=\"Sprite\" type=\"AnimatedSprite2D\" parent=\".\"]\n";
    if (!AOptions.Material.empty()) text += "material = ExtResource(\"4_material\")\n";
    text += "texture_filter = 1\n";
    text += "sprite_frames = ExtResource(\"2_frames\")\n";
    // The sprite starts on the SpriteFrames animation that the first library animation shows.
    if (!animations.empty()) text += "animation = " + GodotStringNameText(animations.front().Source) + "\n";
    text += "centered = false\n";
    // Together with centered = false, this puts the pivot at the node's origin. For example, a
    // pivot of (8, 16) at scale 2 gives an offset of (-16, -32).
    text += "offset = " + GodotVector2Text(static_cast<double>(-pivot.X * s), static_cast<double>(-pivot.Y * s)) + "\n";

    if (!boxTypes.empty()) {
        text += "\n[node name=\"Boxes\" type=\"Node2D\" parent=\".\"]\n";
        for (size_t b = 0; b < boxTypes.size(); ++b) {
            // There is one Area2D per box type, named by its deduplicated node name. Its Shape
            // children are indexed the way MissingSceneNodes and the library tracks expect.
            text += "\n[node name=" + GodotStringText(boxTypes[b].Node) + " type=\"Area2D\" parent=\"Boxes\"]\n";
            for (int32_t j = 0; j < boxTypes[b].Count; ++j) {
                text += fmt::sprintf("\n[node name=\"Shape%d\" type=\"CollisionShape2D\" parent=%s]\n", j,
                                     GodotStringText("Boxes/" + boxTypes[b].Node));
                text += fmt::sprintf("shape = SubResource(\"Shape_%d_%d\")\n", b, j);
                // Shapes start disabled, and the library's disabled tracks turn them on in frames
                // that have the box.
                text += "disabled = true\n";
            }
        }
    }
    if (!pointTypes.empty()) {
        text += "\n[node name=\"Points\" type=\"Node2D\" parent=\".\"]\n";
        for (const TTypeNodes& type : pointTypes) {
            text += "\n[node name=" + GodotStringText(type.Node) + " type=\"Marker2D\" parent=\"Points\"]\n";
            // Markers start hidden, and the visible tracks show them only in frames that have the
            // point.
            text += "visible = false\n";
        }
    }
    if (occluders > 0) {
        text += "\n[node name=\"Occluders\" type=\"Node2D\" parent=\".\"]\n";
        for (int32_t i = 0; i < occluders; ++i) {
            text += fmt::sprintf("\n[node name=\"Occluder%d\" type=\"LightOccluder2D\" parent=\"Occluders\"]\n", i);
            text += "visible = false\n";
        }
    }

    text += "\n[node name=\"Player\" type=\"AnimationPlayer\" parent=\".\"]\n";
    // The library is registered under the empty name, so its animations play by their bare names.
    text += "libraries = {\n&\"\": ExtResource(\"3_anims\")\n}\n";
    // Autoplay uses the library animation's Name, whereas the sprite's initial animation above
    // uses its Source.
    if (!animations.empty()) text += "autoplay = " + GodotStringNameText(animations.front().Name) + "\n";
    return text;
}

std::string GodotAnimationScriptStub()
{
    // The library's method track calls _quillmere_events on the root with an array of event names,
    // and this stub re-emits each name as a signal.
    return "extends Node2D\n"
           "\n"
           "## Written by Quillmere once: it is yours now, Quillmere will not overwrite it.\n"
           "## The AnimationPlayer calls _quillmere_events() on frames with game events.\n"
           "\n"
           "signal frame_event(name: StringName)\n"
           "\n"
           "\n"
           "func _quillmere_events(names: Array) -> void:\n"
           "\tfor event_name in names:\n"
           "\t\tframe_event.emit(event_name)\n";
}

std::vector<std::string> SceneNodePaths(const std::string& AText)
{
    std::vector<std::string> paths;
    size_t start = 0;
    // The <= test also processes a final line that has no newline.
    while (start <= AText.size()) {
        size_t end = AText.find('\n', start);
        if (end == std::string::npos) end = AText.size();
        const std::string line = AText.substr(start, end - start);
        if (line.starts_with("[node ")) {
            const std::string name = AttributeValue(line, "name");
            // A header without parent="..." is the root, recorded as ".".
            if (line.find("parent=\"") == std::string::npos)
                paths.push_back(".");
            else {
                const std::string parent = AttributeValue(line, "parent");
                // Children of the root take their bare name. Otherwise the path is parent/name, so
                // name="Shape0" parent="Boxes/Hit" gives Boxes/Hit/Shape0.
                paths.push_back(parent == "." ? name : parent + "/" + name);
            }
        }
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> MissingSceneNodes(const TSpriteDocument& ADocument, const std::string& AScene,
                                           const TGodotAnimOptions& AOptions)
{
    std::error_code error;
    // A missing file, or an error while testing for it, yields no missing nodes.
    if (!std::filesystem::exists(std::filesystem::path(AScene), error)) return {};
    std::string text = ReadWholeFile(AScene);
    // Removing carriage returns means CRLF files split at '\n' leave no '\r' on the header lines.
    std::erase(text, '\r');
    const std::vector<std::string> present = SceneNodePaths(text);

    // Sprite and Player are always required, and the root never is.
    std::vector<std::string> required = {"Sprite", "Player"};
    // The type lists, node names and counts come from the same helpers the library uses, so only
    // paths that the tracks actually drive are required.
    if (AOptions.Boxes)
        for (const TTypeNodes& type : FrameDataTypeNodes(ADocument, TFrameDataKind::Box))
            for (int32_t j = 0; j < type.Count; ++j) required.push_back(fmt::sprintf("Boxes/%s/Shape%d", type.Node, j));
    if (AOptions.Points)
        for (const TTypeNodes& type : FrameDataTypeNodes(ADocument, TFrameDataKind::Point))
            required.push_back("Points/" + type.Node);
    if (AOptions.Occluders) {
        const int32_t count = FrameOccluders(ADocument, AOptions.OccluderTolerance).Max;
        for (int32_t i = 0; i < count; ++i) required.push_back(fmt::sprintf("Occluders/Occluder%d", i));
    }
    std::vector<std::string> missing;
    // Missing paths keep the order in which they are required.
    for (const std::string& path : required)
        if (std::find(present.begin(), present.end(), path) == present.end()) missing.push_back(path);
    return missing;
}

} // namespace qm

namespace qm {

std::string MissingSceneNodesMessage(const std::string& AScene, const std::vector<std::string>& AMissing)
{
    std::string joined;
    // An empty list joins to an empty string.
    for (size_t i = 0; i < AMissing.size(); ++i) joined += (i > 0 ? ", " : "") + AMissing[i];
    return TranslateFmt("La scena %s non ha questi nodi, che le animazioni muovono: %s. Aggiungili a mano o riesporta con «Riscrivi anche la scena».",
                        PathFileName(AScene), joined);
}

} // namespace qm
