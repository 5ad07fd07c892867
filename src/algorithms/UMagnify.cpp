/*
 * Scale2x, Scale3x and MMPX work one source row at a time over 8-bit palette indices.
 * TNeighbourColumns precomputes each column's wrapped or clamped neighbour columns once per width.
 * TRowWindow fetches the neighbour rows through an IRowSource, and a per-kernel row function
 * writes the two or three output rows. MagnifyBuffer runs every source row into a new pixel
 * buffer. TMagnifiedRows makes rows on demand and keeps a round-robin ring of slots holding the
 * outputs of recent input rows.
 */
#include "algorithms/UMagnify.h"

namespace qm {

namespace {

// C++ "%" keeps the dividend's sign, so a negative remainder is shifted up: index -1 in size 10
// wraps to 9. Clamping maps -2 to 0 and 12 to 9. ASize must be positive. The 64-bit index keeps x
// + d from overflowing.
int32_t WrapOrClamp(int64_t AIndex, int32_t ASize, bool AWrap)
{
    if (AWrap) {
        const int64_t r = AIndex % ASize;
        return static_cast<int32_t>(r < 0 ? r + ASize : r);
    }
    return static_cast<int32_t>(AIndex < 0 ? 0 : AIndex >= ASize ? ASize - 1 : AIndex);
}

// Rows of the source around row Y, for offsets -3..3 (MMPX reads that far; the Scale rules
// read the inner three).
struct TRowWindow {
    // Seven row pointers, indexed by offset + kReach. Offsets beyond the requested reach stay
    // null, so the Scale kernels (reach 1) must read only offsets -1..1.
    std::array<const uint8_t*, 2 * TNeighbourColumns::kReach + 1> Rows;
    TRowWindow(IRowSource& ASource, int32_t Y, int32_t AReach, bool AWrap)
    {
        Rows.fill(nullptr);
        for (int32_t d = -AReach; d <= AReach; ++d)
            Rows[static_cast<size_t>(d + TNeighbourColumns::kReach)] = ASource.Row(NeighbourRow(Y, d, ASource.Height(), AWrap));
    }
    const uint8_t* operator[](int32_t ADelta) const { return Rows[static_cast<size_t>(ADelta + TNeighbourColumns::kReach)]; }
};

// Letters name the 3x3 neighbourhood: b is above, d left, f right and h below the centre e. Only
// when both h != b and f != d can any of the nine output pixels differ from e. Corners copy a
// neighbour matching both of their sides. Edge cells copy their side neighbour when an adjacent
// corner matched and the far diagonal differs from e.
void Scale3xRow(const TRowWindow& AWindow, const TNeighbourColumns& AColumns, uint8_t* AOut0, uint8_t* AOut1,
                uint8_t* AOut2)
{
    const uint8_t* above = AWindow[-1];
    const uint8_t* row = AWindow[0];
    const uint8_t* below = AWindow[1];
    const int32_t* left = AColumns.Offset(-1);
    const int32_t* right = AColumns.Offset(1);
    for (int32_t x = 0; x < AColumns.Width(); ++x) {
        const uint8_t a = above[left[x]], b = above[x], c = above[right[x]];
        const uint8_t d = row[left[x]], e = row[x], f = row[right[x]];
        const uint8_t g = below[left[x]], h = below[x], i = below[right[x]];
        uint8_t e0 = e, e1 = e, e2 = e, e3 = e, e5 = e, e6 = e, e7 = e, e8 = e;
        if (h != b && f != d) {
            if (d == b) e0 = d;
            if (f == b) e2 = f;
            if (h == d) e6 = d;
            if (h == f) e8 = f;
            if ((d == b && e != c) || (f == b && e != a)) e1 = b;
            if ((d == b && e != g) || (h == d && e != a)) e3 = d;
            if ((f == b && e != i) || (h == f && e != c)) e5 = f;
            if ((h == d && e != i) || (h == f && e != g)) e7 = h;
        }
        uint8_t* o0 = AOut0 + 3 * static_cast<size_t>(x);
        uint8_t* o1 = AOut1 + 3 * static_cast<size_t>(x);
        uint8_t* o2 = AOut2 + 3 * static_cast<size_t>(x);
        o0[0] = e0, o0[1] = e1, o0[2] = e2;
        o1[0] = e3, o1[1] = e, o1[2] = e5;
        o2[0] = e6, o2[1] = e7, o2[2] = e8;
    }
}

// J, K, L and M are the top-left, top-right, bottom-left and bottom-right outputs. A 3x3 block
// equal to E is copied unchanged. Otherwise the rule groups run in order and later assignments
// overwrite earlier ones.
void MmpxRow(const TRowWindow& AWindow, const TNeighbourColumns& AColumns, const TLightnessTable& ALightness,
             uint8_t* AOut0, uint8_t* AOut1)
{
    const int32_t* columns[7];
    for (int32_t d = -3; d <= 3; ++d) columns[d + 3] = AColumns.Offset(d);
    for (int32_t x = 0; x < AColumns.Width(); ++x) {
        // Pixel at offset (dx, dy) from the current one.
        auto at = [&](int32_t dx, int32_t dy) { return AWindow[dy][columns[dx + 3][x]]; };
        const uint8_t A = at(-1, -1), B = at(0, -1), C = at(1, -1);
        const uint8_t D = at(-1, 0), E = at(0, 0), F = at(1, 0);
        const uint8_t G = at(-1, 1), H = at(0, 1), I = at(1, 1);
        uint8_t J = E, K = E, L = E, M = E;
        if (!(A == E && B == E && C == E && D == E && F == E && G == E && H == E && I == E)) {
            const uint8_t P = at(0, -2), Q = at(-2, 0), R = at(2, 0), S = at(0, 2);
            const double Bl = ALightness[B], Dl = ALightness[D], El = ALightness[E], Fl = ALightness[F],
                         Hl = ALightness[H];

            // Slope 1:1.
            if (D == B && D != H && D != F && (El >= Dl || E == A) && (E == A || E == C || E == G) &&
                (El < Dl || A != D || E != P || E != Q))
                J = D;
            if (B == F && B != D && B != H && (El >= Bl || E == C) && (E == A || E == C || E == I) &&
                (El < Bl || C != B || E != P || E != R))
                K = B;
            if (H == D && H != F && H != B && (El >= Hl || E == G) && (E == A || E == G || E == I) &&
                (El < Hl || G != H || E != S || E != Q))
                L = H;
            if (F == H && F != B && F != D && (El >= Fl || E == I) && (E == C || E == G || E == I) &&
                (El < Fl || I != H || E != R || E != S))
                M = F;

            // Intersections.
            if (E != F && C == E && I == E && D == E && Q == E && B == F && H == F && at(3, 0) != F) K = M = F;
            if (E != D && A == E && G == E && F == E && R == E && B == D && H == D && at(-3, 0) != D) J = L = D;
            if (E != H && G == E && I == E && B == E && P == E && D == H && F == H && at(0, 3) != H) L = M = H;
            if (E != B && A == E && C == E && H == E && S == E && D == B && F == B && at(0, -3) != B) J = K = B;

            // Triangle tips.
            if (Bl < El && G == E && H == E && I == E && S == E && A != E && D != E && C != E && F != E) J = K = B;
            if (Hl < El && A == E && B == E && C == E && P == E && D != E && G != E && I != E && F != E) L = M = H;
            if (Fl < El && A == E && D == E && G == E && Q == E && B != E && C != E && I != E && H != E) K = M = F;
            if (Dl < El && C == E && F == E && I == E && R == E && B != E && A != E && G != E && H != E) J = L = D;

            // Slope 2:1; an output assigned from another takes that one's current value.
            if (H != B) {
                if (H != A && H != E && H != C) {
                    if (G == H && F == H && R == H && D != H && at(2, -1) != H) L = M;
                    if (I == H && D == H && Q == H && F != H && at(-2, -1) != H) M = L;
                }
                if (B != I && B != G && B != E) {
                    if (A == B && F == B && R == B && D != B && at(2, 1) != B) J = K;
                    if (C == B && D == B && Q == B && F != B && at(-2, 1) != B) K = J;
                }
            }
            if (F != D) {
                if (D != I && D != E && D != C) {
                    if (A == D && H == D && S == D && B != D && at(1, 2) != D) J = L;
                    if (G == D && B == D && P == D && H != D && at(1, -2) != D) L = J;
                }
                if (F != E && F != A && F != G) {
                    if (C == F && H == F && S == F && B != F && at(-1, 2) != F) K = M;
                    if (I == F && B == F && P == F && H != F && at(-1, -2) != F) M = K;
                }
            }
        }
        AOut0[2 * static_cast<size_t>(x)] = J;
        AOut0[2 * static_cast<size_t>(x) + 1] = K;
        AOut1[2 * static_cast<size_t>(x)] = L;
        AOut1[2 * static_cast<size_t>(x) + 1] = M;
    }
}

} // namespace

// Seven tables of FWidth entries. Row d holds column x + d for each x; for width 5 at offset -1,
// clamping gives 0,0,1,2,3 and wrapping gives 4,0,1,2,3.
TNeighbourColumns::TNeighbourColumns(int32_t AWidth, bool AWrap)
    : FWidth(AWidth), FColumns(static_cast<size_t>(2 * kReach + 1) * static_cast<size_t>(AWidth))
{
    for (int32_t d = -kReach; d <= kReach; ++d) {
        int32_t* table = FColumns.data() + static_cast<size_t>(d + kReach) * FWidth;
        for (int32_t x = 0; x < FWidth; ++x) table[x] = WrapOrClamp(static_cast<int64_t>(x) + d, FWidth, AWrap);
    }
}

int32_t NeighbourRow(int32_t Y, int32_t ADelta, int32_t AHeight, bool AWrap)
{
    return WrapOrClamp(static_cast<int64_t>(Y) + ADelta, AHeight, AWrap);
}

// With no edge (b == h or d == f) the 2x2 block is all e. Otherwise each output corner takes the
// side neighbour equal to both sides it touches. Example: b = d = 1, e = 2, f = 3, h = 4 gives
// top-left 1 and the other three 2.
void Scale2xRow(const uint8_t* AAbove, const uint8_t* ARow, const uint8_t* ABelow, const TNeighbourColumns& AColumns,
                uint8_t* AOut0, uint8_t* AOut1)
{
    const int32_t* left = AColumns.Offset(-1);
    const int32_t* right = AColumns.Offset(1);
    for (int32_t x = 0; x < AColumns.Width(); ++x) {
        const uint8_t b = AAbove[x], d = ARow[left[x]], e = ARow[x], f = ARow[right[x]], h = ABelow[x];
        const size_t o = 2 * static_cast<size_t>(x);
        if (b == h || d == f) {
            AOut0[o] = AOut0[o + 1] = AOut1[o] = AOut1[o + 1] = e;
        } else {
            AOut0[o] = d == b ? d : e;
            AOut0[o + 1] = f == b ? f : e;
            AOut1[o] = d == h ? d : e;
            AOut1[o + 1] = f == h ? f : e;
        }
    }
}

namespace {

int32_t FactorOf(TMagnifier AKind) { return AKind == TMagnifier::Scale3x ? 3 : 2; }

// The output rows (two or three) of source row Y.
void MagnifyRow(TMagnifier AKind, IRowSource& ASource, int32_t Y, bool AWrap, const TNeighbourColumns& AColumns,
                const TLightnessTable& ALightness, uint8_t* const* AOut)
{
    // Both Scale kernels need only a reach of 1, MMPX the full 3. AOut must hold as many row
    // pointers as the kernel's factor.
    switch (AKind) {
    case TMagnifier::Scale2x: {
        const TRowWindow window(ASource, Y, 1, AWrap);
        Scale2xRow(window[-1], window[0], window[1], AColumns, AOut[0], AOut[1]);
        break;
    }
    case TMagnifier::Scale3x: Scale3xRow(TRowWindow(ASource, Y, 1, AWrap), AColumns, AOut[0], AOut[1], AOut[2]); break;
    case TMagnifier::Mmpx:
        MmpxRow(TRowWindow(ASource, Y, TNeighbourColumns::kReach, AWrap), AColumns, ALightness, AOut[0], AOut[1]);
        break;
    }
}

std::unique_ptr<TPixelBuffer> MagnifyBuffer(TMagnifier AKind, const TPixelBuffer& ASource,
                                            const TLightnessTable& ALightness, bool AWrap)
{
    const int32_t factor = FactorOf(AKind);
    auto result = TPixelBuffer::Create(factor * ASource.Width(), factor * ASource.Height());
    const TNeighbourColumns columns(ASource.Width(), AWrap);
    TBufferRows rows(ASource);
    for (int32_t y = 0; y < ASource.Height(); ++y) {
        // Only the first factor entries are filled; Scale3x alone uses the third.
        uint8_t* out[3] = {};
        for (int32_t k = 0; k < factor; ++k) out[k] = result->RowData(factor * y + k);
        MagnifyRow(AKind, rows, y, AWrap, columns, ALightness, out);
    }
    return result;
}

// The Scale kernels never read the lightness table, so this zero table only fills the parameter.
const TLightnessTable kUnusedLightness{};

} // namespace

std::unique_ptr<TPixelBuffer> Scale2xBuffer(const TPixelBuffer& ASource, bool AWrap)
{
    return MagnifyBuffer(TMagnifier::Scale2x, ASource, kUnusedLightness, AWrap);
}

std::unique_ptr<TPixelBuffer> Scale3xBuffer(const TPixelBuffer& ASource, bool AWrap)
{
    return MagnifyBuffer(TMagnifier::Scale3x, ASource, kUnusedLightness, AWrap);
}

std::unique_ptr<TPixelBuffer> MmpxBuffer(const TPixelBuffer& ASource, const TLightnessTable& ALightness, bool AWrap)
{
    return MagnifyBuffer(TMagnifier::Mmpx, ASource, ALightness, AWrap);
}

// The lightness table is held by value, so the caller's table need not outlive this object.
TMagnifiedRows::TMagnifiedRows(IRowSource& AInput, TMagnifier AKind, const TLightnessTable& ALightness, bool AWrap)
    : FInput(AInput), FKind(AKind), FLightness(ALightness), FWrap(AWrap), FFactor(FactorOf(AKind)),
      FColumns(AInput.Width(), AWrap)
{
}

// Output row Y comes from input row Y / factor, sub-row Y % factor; with factor 3, Y = 7 is
// sub-row 1 of input row 2. A hit is a linear search of the slots. A miss overwrites the slot at
// FNextSlot and advances it round-robin.
const uint8_t* TMagnifiedRows::Row(int32_t Y)
{
    const int32_t inputRow = Y / FFactor;
    const size_t width = static_cast<size_t>(Width());
    for (const TSlot& slot : FSlots)
        if (slot.InputRow == inputRow) return slot.Pixels.data() + static_cast<size_t>(Y % FFactor) * width;
    // The oldest outputs make room; reading the input may evict rows of the input's own cache,
    // but never the window rows of this call (fewer than its capacity).
    TSlot& slot = FSlots[FNextSlot];
    FNextSlot = (FNextSlot + 1) % FSlots.size();
    // The slot claims no row while it is filled, so if MagnifyRow throws, a later call misses
    // instead of returning partial pixels.
    slot.InputRow = -1;
    slot.Pixels.resize(static_cast<size_t>(FFactor) * width);
    uint8_t* out[3] = {};
    for (int32_t k = 0; k < FFactor; ++k) out[k] = slot.Pixels.data() + static_cast<size_t>(k) * width;
    MagnifyRow(FKind, FInput, inputRow, FWrap, FColumns, FLightness, out);
    slot.InputRow = inputRow;
    return slot.Pixels.data() + static_cast<size_t>(Y % FFactor) * width;
}

} // namespace qm
