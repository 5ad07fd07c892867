/*
 * Holds the animation panel's rules as free functions over a TSpriteDocument and plain frame
 * numbers, so the panel only asks and shows: the speed table, the panel's height, the range list,
 * frame stepping and selection, duration parsing and the texts shown. For the frame commands,
 * EditableLayers gives the layers, CountLinkedOutside and LinkedFramesText report frames changed
 * through shared cels, and LinkSourceFrame with LinkLosesDrawings pick and check a link's source.
 * No function keeps state between calls.
 */
#include "views/core/UAnimationPanelRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <set>

#include "model/UAnimTags.h"
#include "model/ULocalization.h"
#include "model/UPixelBuffer.h"
#include "model/USpriteDocument.h"
#include "model/USpriteFrame.h"
#include "model/USpriteLayer.h"

namespace qm {

namespace {

// The labels are marked for translation but kept as source text; index 2 is kDefaultSpeedIndex, so
// adding or reordering entries moves the default.
constexpr std::array<TPreviewSpeed, 5> kSpeeds = {{
    {TrNoop("0,25×"), 0.25},
    {TrNoop("0,5×"), 0.5},
    {TrNoop("1×"), 1.0},
    {TrNoop("2×"), 2.0},
    {TrNoop("4×"), 4.0},
}};

bool Contains(std::span<const int32_t> AList, int32_t AValue)
{
    return std::find(AList.begin(), AList.end(), AValue) != AList.end();
}

} // namespace

std::span<const TPreviewSpeed> PreviewSpeeds() { return kSpeeds; }

int32_t AnimationPanelHeight(int32_t AFilmStripHeight, int32_t ALayerCount)
{
    // Worked: a film strip of 60 with 3 layers gives 60 + 36 + 8 + 54 + 8 = 166; from 6 layers on
    // the rows stop at 5 × 18 = 90, and a negative count adds none.
    return AFilmStripHeight + 36 + 8 + std::clamp(ALayerCount, 0, 5) * 18 + 8;
}

std::vector<std::string> PlaybackRangeItems(const TSpriteDocument& ADocument)
{
    // Item 0 is the whole document and the tags follow in TagCount order, which is what lets item
    // k >= 1 stand for tag k - 1.
    std::vector<std::string> items{Translate("Tutti i frame")};
    for (int32_t i = 0; i < ADocument.TagCount(); ++i) items.push_back(Translate("Tag ") + ADocument.TagDisplayName(i));
    return items;
}

void SelectedFrameRange(int32_t ACurrent, int32_t ARangeFrom, int32_t ARangeTo, int32_t AFrameCount,
                        int32_t& AFirst, int32_t& ALast)
{
    AFirst = ALast = ACurrent;
    // The range is taken only when it holds the current frame and ends before AFrameCount: current
    // 4 with range 2..6 of 8 frames gives 2..6, while range 2..8 of 8 frames falls back to 4..4.
    if (ACurrent < ARangeFrom || ACurrent > ARangeTo || ARangeTo >= AFrameCount) return;
    AFirst = ARangeFrom;
    ALast = ARangeTo;
}

int32_t StepFrame(int32_t ACurrent, int32_t AFrameCount, int32_t AStep)
{
    if (AFrameCount <= 0) return 0;
    // The second modulo turns a negative remainder into a valid index: current 0, step -1, 8
    // frames gives (-1 % 8 + 8) % 8 = 7.
    return ((ACurrent + AStep) % AFrameCount + AFrameCount) % AFrameCount;
}

std::string FramePositionText(const TSpriteDocument* ADocument, int32_t ACurrent)
{
    if (!ADocument || ADocument->Kind() != TDocumentKind::Animation) return "";
    // ACurrent is 0-based and shown 1-based, so frame 2 of 8 reads as 3/8.
    return TranslateFmt("frame %d/%d", ACurrent + 1, ADocument->FrameCount());
}

bool ParseFrameDuration(const std::string& AText, int32_t& ADuration)
{
    const auto blank = [](char C) { return C == ' ' || C == '\t' || C == '\n' || C == '\r'; };
    size_t from = 0, to = AText.size();
    while (from < to && blank(AText[from])) ++from;
    while (to > from && blank(AText[to - 1])) --to;
    if (from == to) return false;
    int32_t value = 0;
    const char* first = AText.data() + from;
    const char* last = AText.data() + to;
    // from_chars takes decimal digits with an optional minus sign only; end != last rejects
    // trailing text such as "12ms", a number past int32_t sets an error, and value <= 0 rejects 0
    // and negatives.
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || value <= 0) return false;
    ADuration = value;
    return true;
}

std::string FrameDurationTitle(int32_t AFirst, int32_t ALast)
{
    // Both ends are shown 1-based: frames 0..3 read as 1–4.
    return TranslateFmt("Durata dei frame %d–%d", AFirst + 1, ALast + 1);
}

std::vector<int32_t> EditableLayers(const TSpriteDocument& ADocument)
{
    std::vector<int32_t> layers;
    for (int32_t i = 0; i < ADocument.LayerCount(); ++i)
        if (ADocument.GetLayer(i).IsEditable()) layers.push_back(i);
    return layers;
}

int32_t CountLinkedOutside(const TSpriteDocument& ADocument, std::span<const int32_t> AFrames,
                           std::span<const int32_t> ALayers)
{
    // A set counts each outside frame once even when several layers or chosen frames link to it.
    std::set<int32_t> outside;
    for (int32_t frame : AFrames)
        for (int32_t layer : ALayers) {
            if (!ADocument.IsCelLinked(layer, frame)) continue;
            // Group members that are themselves in AFrames are skipped, so a link lying wholly
            // inside the selection adds nothing.
            for (int32_t other : ADocument.CelLinkGroup(layer, frame))
                if (!Contains(AFrames, other)) outside.insert(other);
        }
    return static_cast<int32_t>(outside.size());
}

std::string LinkedFramesText(int32_t ACount)
{
    if (ACount <= 0) return "";
    if (ACount == 1) return Translate("Cambiato anche un frame collegato");
    return TranslateFmt("Cambiati anche %d frame collegati", ACount);
}

int32_t LinkSourceFrame(std::span<const int32_t> AFrames, int32_t AMenuFrame, int32_t ACurrent)
{
    return Contains(AFrames, ACurrent) ? ACurrent : AMenuFrame;
}

bool LinkLosesDrawings(const TSpriteDocument& ADocument, int32_t ALayer, std::span<const int32_t> AFrames,
                       int32_t ASource)
{
    const TPixelBuffer& source = ADocument.Cel(ALayer, ASource);
    for (int32_t frame : AFrames) {
        // The source itself is skipped, and a cel that is empty or SameAs the source loses nothing
        // by being linked.
        if (frame == ASource) continue;
        const TPixelBuffer& cel = ADocument.Cel(ALayer, frame);
        if (!cel.SameAs(&source) && !cel.IsEmpty()) return true;
    }
    return false;
}

int32_t TagIndexAt(const TSpriteDocument& ADocument, int32_t AFrame)
{
    const TAnimTag* tag = ADocument.TagAt(AFrame);
    // The tag is matched by address, so two tags with equal ranges still yield the one TagAt
    // returned; a null TagAt ends the loop at once and gives -1.
    for (int32_t i = 0; tag && i < ADocument.TagCount(); ++i)
        if (&ADocument.GetTag(i) == tag) return i;
    return -1;
}

} // namespace qm
