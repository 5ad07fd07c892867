#pragma once
// The canvas's side of a tool test, on top of the context fixture (document, history, context,
// event log): fresh documents of any size, pointer sequences with modifiers, options by id,
// and pixel pictures as rows of text. Cel pixels are written as one character per pixel: '.'
// for 0, '1'..'9' for 1..9 and 'a'..'z' for 10..35.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ToolContextFixture.h"
#include "model/USelection.h"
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

class TToolTest : public TToolContextFixture {
protected:
    TToolTest() { MakeDocument(8, 8); }

    // Replaces the document by a fresh AWidth x AHeight animation with AColors opaque grey
    // palette entries (entry i has red = green = blue = 30 i, as the context fixture's),
    // an empty history, primary colour 1, secondary 2, and no events recorded yet.
    void MakeDocument(int32_t AWidth, int32_t AHeight, int32_t AColors = 8)
    {
        Context.SetDocument(nullptr);
        History.Clear();
        Document = std::make_unique<TSpriteDocument>(TDocumentKind::Animation, AWidth, AHeight);
        for (int32_t i = 1; i <= AColors; ++i) Document->Palette().Add(0xFF000000u | (0x1E1E1Eu * i), "");
        Context.SetDocument(Document.get());
        Context.SetPrimaryIndex(1);
        Context.SetSecondaryIndex(2);
        Events.clear();
    }

    TSpriteDocument& Doc() { return *Document; }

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
        while (History.CanUndo()) {
            History.Undo();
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

};

} // namespace qm::test
