// Painting a 64 x 64 material tile, as the material-fill effect's preview does, and the noise
// primitives every material is made of.

#include <benchmark/benchmark.h>

#include "algorithms/UTerrainMaterials.h"
#include "algorithms/UTerrainNoise.h"

namespace {

using namespace qm;

// The two five-entry ramps handed to every MaterialPixel call below, fixed so that every material
// is painted with the same colours and the runs can be compared.
const TMaterialRamp kRamp{0, 1, 2, 3, 4};
const TMaterialRamp kAccent{5, 6, 7, 8, 9};

void BM_PaintMaterialTile(benchmark::State& AState)
{
    // The benchmark's argument is the material's enum value cast back; each Arg in the
    // registration below adds one row for one material.
    const auto material = static_cast<TTerrainMaterial>(AState.range(0));
    for (auto _ : AState) {
        // The returned pixels are summed and passed to DoNotOptimize so that none of the 64 x 64
        // calls can be dropped.
        uint32_t sum = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
                sum += MaterialPixel(material, kRamp, kAccent, 50, TLightDirection::NorthWest, true, x, y, 64, 64, 7);
        benchmark::DoNotOptimize(sum);
    }
    // The label carries the material's name, which tells the rows apart in the report.
    AState.SetLabel(MaterialInfo(material).Name);
    // One item is one pixel, so 4096 items per iteration.
    AState.SetItemsProcessed(AState.iterations() * 64 * 64);
}
BENCHMARK(BM_PaintMaterialTile)
    ->Arg(static_cast<int>(TTerrainMaterial::Dirt))
    ->Arg(static_cast<int>(TTerrainMaterial::Grass))
    ->Arg(static_cast<int>(TTerrainMaterial::Cobble))
    ->Arg(static_cast<int>(TTerrainMaterial::Bricks))
    ->Arg(static_cast<int>(TTerrainMaterial::ShallowWater))
    ->Arg(static_cast<int>(TTerrainMaterial::Flagstones));

void BM_PaintEveryMaterial(benchmark::State& AState)
{
    for (auto _ : AState) {
        uint32_t sum = 0;
        // Each index below kTerrainMaterialCount is cast to a material, so this loop relies on the
        // enum's values running from 0 without gaps; unlike the tile benchmark, the flag argument
        // is false here.
        for (int32_t m = 0; m < kTerrainMaterialCount; ++m)
            for (int32_t y = 0; y < 64; ++y)
                for (int32_t x = 0; x < 64; ++x)
                    sum += MaterialPixel(static_cast<TTerrainMaterial>(m), kRamp, kAccent, 50,
                                         TLightDirection::NorthWest, false, x, y, 64, 64, 7);
        benchmark::DoNotOptimize(sum);
    }
    AState.SetItemsProcessed(AState.iterations() * kTerrainMaterialCount * 64 * 64);
}
BENCHMARK(BM_PaintEveryMaterial);

void BM_TwoOctaveNoise(benchmark::State& AState)
{
    for (auto _ : AState) {
        double sum = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) sum += TwoOctaveNoise(x + 0.5, y + 0.5, 64, 64, 8, 3);
        benchmark::DoNotOptimize(sum);
    }
    AState.SetItemsProcessed(AState.iterations() * 64 * 64);
}
BENCHMARK(BM_TwoOctaveNoise);

void BM_TileableWorley(benchmark::State& AState)
{
    for (auto _ : AState) {
        double sum = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x) sum += TileableWorley(x, y, 64, 64, 8, 8, 0.8, false, 3).F1;
        benchmark::DoNotOptimize(sum);
    }
    AState.SetItemsProcessed(AState.iterations() * 64 * 64);
}
BENCHMARK(BM_TileableWorley);

} // namespace
