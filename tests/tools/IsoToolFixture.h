#pragma once
// A document with the default isometric grid enabled, shifted so that the cells around grid
// (0, 0) lie on the canvas, and helpers to drive tools with pointer sequences. Positions given
// to the helpers are relative to the grid origin, so they read like the default grid's.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ToolTestFixture.h"
#include "algorithms/UIsoRaster.h"
#include "model/UGridSettings.h"

namespace qm::test {

class TIsoToolFixture : public TToolTest {
protected:
    static constexpr int32_t OX = 80;
    static constexpr int32_t OY = 16;

    TIsoToolFixture()
    {
        MakeDocument(160, 112);
        SetIso(true);
    }

    void SetIso(bool AEnabled)
    {
        auto grids = Document->Grids().Clone();
        grids->IsoEnabled = AEnabled;
        grids->Iso.OriginX = OX;
        grids->Iso.OriginY = OY;
        Document->SetGrids(*grids);
    }
    TIsoGrid Grid() const { return Document->Grids().Iso; }

    // A pointer at X, Y relative to the grid origin.
    static TToolPointer Ptr(int32_t X, int32_t Y, TPointerButton AButton = TPointerButton::Primary,
                            TToolModifiers AModifiers = {})
    {
        return TToolPointer::Create(X + OX, Y + OY, AButton, AModifiers);
    }
    // Press at the first point, move through the others and release at the last (relative to the
    // grid origin).
    static void IsoDrag(ITool& ATool, std::initializer_list<TPoint> APoints,
                     TPointerButton AButton = TPointerButton::Primary, TToolModifiers AModifiers = {})
    {
        const std::vector<TPoint> points(APoints);
        ATool.PointerDown(Ptr(points.front().X, points.front().Y, AButton, AModifiers));
        for (size_t i = 1; i < points.size(); ++i)
            ATool.PointerMove(Ptr(points[i].X, points[i].Y, AButton, AModifiers));
        ATool.PointerUp(Ptr(points.back().X, points.back().Y, AButton, AModifiers));
    }

    // The cel pixel at X, Y relative to the grid origin.
    uint8_t PixelAt(int32_t X, int32_t Y) { return Cel().GetPixel(X + OX, Y + OY); }
    // Cel pixels [X0, X1) x [Y0, Y1), in canvas pixels.
    void FillRect(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, uint8_t AIndex)
    {
        for (int32_t y = Y0; y < Y1; ++y)
            for (int32_t x = X0; x < X1; ++x) Cel().SetPixel(x, y, AIndex);
    }
    int32_t CountOf(uint8_t AIndex)
    {
        int32_t count = 0;
        for (int32_t y = 0; y < Cel().Height(); ++y)
            for (int32_t x = 0; x < Cel().Width(); ++x) count += Cel().GetPixel(x, y) == AIndex ? 1 : 0;
        return count;
    }
    bool CelIsBlank() { return CountOf(0) == Cel().Width() * Cel().Height(); }

    // Exactly one undo step with that description, and undoing it restores a blank cel.
    void ExpectOneStepOnBlank(const std::string& ADescription)
    {
        ASSERT_TRUE(History.CanUndo());
        EXPECT_EQ(History.UndoDescription(), ADescription);
        History.Undo();
        EXPECT_FALSE(History.CanUndo()) << "more than one undo step";
        EXPECT_TRUE(CelIsBlank());
    }

    // Every canvas pixel shows the colour of the face the solids show there (0 where none).
    void ExpectFaces(const std::vector<TIsoSolid>& ASolids, uint8_t ATop, uint8_t ALeft, uint8_t ARight)
    {
        const TIsoGrid grid = Grid();
        int32_t wrong = 0;
        for (int32_t y = 0; y < Cel().Height(); ++y)
            for (int32_t x = 0; x < Cel().Width(); ++x) {
                TIsoVec normal;
                const TIsoFace face = SolidFaceAt(grid, ASolids, x, y, normal);
                const uint8_t expected = face == TIsoFace::Top    ? ATop
                                         : face == TIsoFace::Left  ? ALeft
                                         : face == TIsoFace::Right ? ARight
                                                                   : 0;
                if (Cel().GetPixel(x, y) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " is " << int(Cel().GetPixel(x, y)) << ", not "
                                  << int(expected);
            }
        EXPECT_EQ(wrong, 0);
    }
};

} // namespace qm::test
