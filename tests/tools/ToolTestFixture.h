#pragma once
// The canvas's side of a tool test: a real document with its history, a tool context bound to
// both, pointer sequences with modifiers, pixel pictures as rows of text, and a log of the
// context's events. Cel pixels are written as one character per pixel: '.' for 0, '1'..'9'
// for 1..9 and 'a'..'z' for 10..35.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/UHistory.h"
#include "model/ULocalization.h"
#include "model/UPalette.h"
#include "model/USelection.h"
#include "model/USpriteDocument.h"
#include "tools/UToolContext.h"
#include "tools/UToolTypes.h"

namespace qm::test {

inline char PixelChar(uint8_t AIndex)
{
    if (AIndex == 0) return '.';
    if (AIndex < 10) return static_cast<char>('0' + AIndex);
    if (AIndex < 36) return static_cast<char>('a' + AIndex - 10);
    return '#';
}

inline uint8_t PixelValue(char AChar)
{
    if (AChar >= '1' && AChar <= '9') return static_cast<uint8_t>(AChar - '0');
    if (AChar >= 'a' && AChar <= 'z') return static_cast<uint8_t>(AChar - 'a' + 10);
    return 0;
}

inline TToolPointer At(int32_t X, int32_t Y, TPointerButton AButton = TPointerButton::Primary,
                       TToolModifiers AModifiers = {})
{
    return TToolPointer::Create(X, Y, AButton, AModifiers);
}

class TToolTest : public ::testing::Test {
protected:
    static constexpr int64_t kHistoryBudget = int64_t(256) << 20;

    TToolTest() { MakeDocument(8, 8); }
    ~TToolTest() override
    {
        Context.Unsubscribe(this);
        Context.SetDocument(nullptr);
    }

    // A fresh AWidth x AHeight animation with AColors opaque grey palette entries (entry i
    // has red = green = blue = 10 i), bound to the context with a fresh history. Primary
    // colour 1, secondary 2.
    void MakeDocument(int32_t AWidth, int32_t AHeight, int32_t AColors = 9)
    {
        Context.Unsubscribe(this);
        Context.SetDocument(nullptr);
        History = std::make_unique<THistory>(kHistoryBudget);
        Context.SetHistory(History.get());
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight);
        for (int32_t i = 1; i <= AColors; ++i) {
            const uint32_t grey = static_cast<uint32_t>(10 * i) & 0xFF;
            Document->Palette().Add(0xFF000000u | (grey << 16) | (grey << 8) | grey, "");
        }
        Context.SetDocument(Document.get());
        Context.SetPrimaryIndex(1);
        Context.SetSecondaryIndex(2);
        Context.Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) { Events.push_back(AEvent); });
        Events.clear();
    }

    TSpriteDocument& Doc() { return *Document; }
    TPixelBuffer& Cel(int32_t ALayer = 0, int32_t AFrame = 0) { return Document->Cel(ALayer, AFrame); }

    // Writes the rows into the cel straight away (not through the history).
    void SetRows(const std::vector<std::string>& ARows, int32_t ALayer = 0, int32_t AFrame = 0)
    {
        TPixelBuffer& cel = Cel(ALayer, AFrame);
        for (size_t y = 0; y < ARows.size(); ++y)
            for (size_t x = 0; x < ARows[y].size(); ++x)
                cel.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), PixelValue(ARows[y][x]));
    }
    static std::vector<std::string> RowsOf(const TPixelBuffer& ABuffer)
    {
        std::vector<std::string> rows;
        for (int32_t y = 0; y < ABuffer.Height(); ++y) {
            std::string row;
            for (int32_t x = 0; x < ABuffer.Width(); ++x) row += PixelChar(ABuffer.GetPixel(x, y));
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Rows(int32_t ALayer = 0, int32_t AFrame = 0) { return RowsOf(Cel(ALayer, AFrame)); }
    // What the canvas would show for the layer: the working copy while an edit is open on it.
    std::vector<std::string> ShownRows()
    {
        return Context.IsEditing() ? RowsOf(*Context.Working()) : Rows(Context.LayerIndex(), Context.FrameIndex());
    }

    void Select(const TRect& ARect)
    {
        auto selection = TSelection::Create(Document->Width(), Document->Height());
        selection->SelectRect(ARect);
        Document->SetSelection(*selection);
    }

    // The tool's option of that id; a missing one fails the test.
    static TToolOption& Option(const ITool& ATool, const std::string& AId)
    {
        for (const auto& option : ATool.GetOptions())
            if (option->Id() == AId) return *option;
        throw std::runtime_error("no option " + AId);
    }
    static void SetOption(const ITool& ATool, const std::string& AId, int32_t AValue)
    {
        Option(ATool, AId).SetValue(AValue);
    }
    static std::vector<std::string> OptionIds(const ITool& ATool)
    {
        std::vector<std::string> ids;
        for (const auto& option : ATool.GetOptions()) ids.push_back(option->Id());
        return ids;
    }

    // One drag: PointerDown at the first point, PointerMove at the others, PointerUp at the last.
    static void Drag(ITool& ATool, const std::vector<TPoint>& APoints, TPointerButton AButton = TPointerButton::Primary,
                     TToolModifiers AModifiers = {})
    {
        ATool.PointerDown(At(APoints.front().X, APoints.front().Y, AButton, AModifiers));
        for (size_t i = 1; i < APoints.size(); ++i) ATool.PointerMove(At(APoints[i].X, APoints[i].Y, AButton, AModifiers));
        ATool.PointerUp(At(APoints.back().X, APoints.back().Y, AButton, AModifiers));
    }
    static void Click(ITool& ATool, int32_t X, int32_t Y, TPointerButton AButton = TPointerButton::Primary,
                      TToolModifiers AModifiers = {})
    {
        Drag(ATool, {{X, Y}}, AButton, AModifiers);
    }

    // Undoes every step; returns how many there were.
    int32_t UndoAll()
    {
        int32_t steps = 0;
        while (History->CanUndo()) {
            History->Undo();
            ++steps;
        }
        return steps;
    }

    int32_t CountEvents(TToolContextEventKind AKind) const
    {
        int32_t count = 0;
        for (const auto& event : Events) count += event.Kind == AKind ? 1 : 0;
        return count;
    }
    // The message of the last Status event; empty when none was raised.
    std::string LastStatus() const
    {
        for (auto it = Events.rbegin(); it != Events.rend(); ++it)
            if (it->Kind == TToolContextEventKind::Status) return it->Message;
        return {};
    }

    std::unique_ptr<THistory> History;
    std::unique_ptr<TSpriteDocument> Document;
    TToolContext Context{nullptr};
    std::vector<TToolContextEvent> Events;
};

} // namespace qm::test
