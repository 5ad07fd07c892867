#pragma once
// A tileset document (4 x 3 cells of 16 x 16 pixels, a 32 x 24 map) with its history, the
// pixel tool context and the map tool context wired as an editor window wires them, and
// pointer helpers in map cells.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/UHistory.h"
#include "model/USpriteDocument.h"
#include "tilemaps/UMapToolContext.h"
#include "tools/TilesetTestDocs.h"
#include "tools/UToolBase.h"
#include "tools/UToolContext.h"

namespace qm::test {

class TMapToolFixture : public ::testing::Test {
protected:
    TMapToolFixture() : Context(&Docs.History), Map(Context)
    {
        Context.SetDocument(&Docs.Document);
        Context.Subscribe(this, [this](TToolContext&, const TToolContextEvent& AEvent) {
            if (AEvent.Kind == TToolContextEventKind::Status) Statuses.push_back(AEvent.Message);
        });
    }
    ~TMapToolFixture() override
    {
        Context.Unsubscribe(this);
        Context.SetDocument(nullptr);
    }

    // The centre pixel of a cell.
    static TToolPointer At(int32_t AColumn, int32_t ARow, TPointerButton AButton = TPointerButton::Primary)
    {
        return TToolPointer::Create(AColumn * 16 + 8, ARow * 16 + 8, AButton, {});
    }
    static void Drag(ITool& ATool, std::initializer_list<TPoint> ACells,
                     TPointerButton AButton = TPointerButton::Primary)
    {
        const TPoint* cells = ACells.begin();
        ATool.PointerDown(At(cells[0].X, cells[0].Y, AButton));
        for (size_t i = 1; i < ACells.size(); ++i) ATool.PointerMove(At(cells[i].X, cells[i].Y, AButton));
        const TPoint& last = cells[ACells.size() - 1];
        ATool.PointerUp(At(last.X, last.Y, AButton));
    }
    static TToolOption* Option(const ITool& ATool, const std::string& AId)
    {
        for (const auto& option : ATool.GetOptions())
            if (option->Id() == AId) return option.get();
        return nullptr;
    }

    const TTileMap& DocMap() const { return Docs.Document.Tileset()->Map(); }
    void PrepareMap(const std::function<void(TTileMap&)>& AEdit)
    {
        Docs.Prepare([&](TTileset& ATileset) { AEdit(ATileset.Map()); });
    }
    int32_t Steps() { return UndoSteps(Docs.History); }

    TTilesetDocFixture Docs;
    TToolContext Context;
    TMapToolContext Map;
    std::vector<std::string> Statuses;
};

} // namespace qm::test
