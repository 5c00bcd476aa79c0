/*
 * Checks how the shape module measures, caches and samples the surface that particles start on.
 * The first tests need no mesh and call bounds, progress and the weighting helpers directly with
 * hand-worked values. The fixture's tests build small meshes, renderers, textures and sprites and
 * follow one path: settings go into a ShapeModule, PrepareEmission resolves the source into
 * weights, a lookup and cachedSurface, a sampler draws points four at a time, and ReleaseEmission
 * gives the mesh data back. Sampling belongs between those two calls, because the sampler is taken
 * from cachedSurface. Tests that compare frequencies use a fixed seed, so their counts repeat.
 */
#include "Runtime/ParticleSystem/modules/ShapeSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshEditing.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DPixels.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/Tests/ShapeSurfaceSampling.h"
#include "Runtime/ParticleSystem/modules/ShapeModule.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// ---- Bounds and progress ----------------------------------------------------------------------------------

struct BoundsCase
{
    const char* name;
    int32_t type;
    Vector3f rotation;
    // The speed range handed to CalculateBounds. It stretches the expected box: a sphere of radius
    // 2 with speeds up to 3 reaches 5 on each side.
    float speedMin, speedMax;
    // The expected corners of the box after the call.
    Vector3f low, high;
};

// CalculateBounds takes the box and the speeds by reference and rewrites them, so each case starts
// from fresh copies.
TEST(ShapeModuleServices, BoundsOfTheShapes)
{
    // The sizes follow from radius 2 for spheres, radius 1 for the others and a unit box or
    // rectangle. The box moves along +z, so speed 1 raises its top from 0.5 to 1.5 and leaves its
    // bottom at -0.5. Turning the flat rectangle by 90 degrees about y swaps its x extent into z;
    // turning it about x swaps y into z.
    const BoundsCase cases[] = {
        {"sphere at rest", kShapeSphere, {0, 0, 0}, 0.0f, 0.0f, {-2, -2, -2}, {2, 2, 2}},
        {"sphere moving", kShapeSphere, {0, 0, 0}, 0.0f, 3.0f, {-5, -5, -5}, {5, 5, 5}},
        {"box along z", kShapeBox, {0, 0, 0}, 0.0f, 1.0f, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 1.5f}},
        {"cone of angle 0", kShapeCone, {0, 0, 0}, 0.0f, 2.0f, {-1, -1, 0}, {1, 1, 2}},
        {"rectangle about y", kShapeRectangle, {0, 90, 0}, 0.0f, 0.0f, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
        {"rectangle about x", kShapeRectangle, {90, 0, 0}, 0.0f, 0.0f, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        // The retired types keep the caller's box.
        {"retired", kShapeSphereShell, {0, 0, 0}, 0.0f, 3.0f, {-7, -8, -9}, {7, 8, 9}},
    };
    for (const BoundsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ShapeModule m;
        m.type = c.type;
        m.radius.value = c.type == kShapeSphere ? 2.0f : 1.0f;
        // With angle 0 the cone's sides are parallel, so its box stays 1 wide in x and y however
        // far the particles travel.
        m.angle = 0.0f;
        m.m_Rotation = c.rotation;
        // A lopsided starting box that matches none of the computed ones, so a type that leaves
        // the box alone can be told from one that writes it.
        Vector3f low(-7, -8, -9), high(7, 8, 9);
        float speedMin = c.speedMin, speedMax = c.speedMax;
        m.CalculateBounds(low, high, Vector3f(1, 1, 1), speedMin, speedMax);
        for (int a = 0; a < 3; ++a)
        {
            // A tolerance is needed because a rotation by 90 degrees leaves tiny residues where
            // the exact answer is 0.
            EXPECT_NEAR(low[a], c.low[a], 1e-5f) << a;
            EXPECT_NEAR(high[a], c.high[a], 1e-5f) << a;
        }
    }
}

// A random direction can point a negative speed anywhere, so its sign no longer means anything and
// -1 and -3 become 1 and 3, each in its own place. A cone keeps its signs even with the same
// randomDirectionAmount.
TEST(ShapeModuleServices, RandomDirectionsTurnTheSpeedRangeAbsoluteButNotForCones)
{
    for (int32_t type : {kShapeSphere, kShapeCone})
    {
        ShapeModule m;
        m.type = type;
        m.randomDirectionAmount = 0.5f;
        Vector3f low, high;
        float speedMin = -1.0f, speedMax = -3.0f;
        m.CalculateBounds(low, high, Vector3f(1, 1, 1), speedMin, speedMax);
        EXPECT_EQ(speedMin, type == kShapeCone ? -1.0f : 1.0f) << type;
        EXPECT_EQ(speedMax, type == kShapeCone ? -3.0f : 3.0f) << type;
    }
}

// The order of the two scales shows in x. The unit box's half width 0.5 times m_Scale 2 is 1,
// around position 1, which gives 0 to 2; the caller's scale 3 then stretches that to 0 to 6.
// Applying the 3 before the position would give -2 to 4 instead.
TEST(ShapeModuleServices, BoundsScaleAfterTheShapeTransform)
{
    ShapeModule m;
    m.type = kShapeBox;
    m.m_Position = Vector3f(1, 0, 0);
    m.m_Scale = Vector3f(2, 1, 1);
    Vector3f low, high;
    float speedMin = 0.0f, speedMax = 0.0f;
    m.CalculateBounds(low, high, Vector3f(3, 1, 1), speedMin, speedMax);
    // x: (1 ± 1) × 3.
    EXPECT_NEAR(low.x, 0.0f, 1e-5f);
    EXPECT_NEAR(high.x, 6.0f, 1e-5f);
}

// Progress adds up speed times step length and keeps the value from before the latest step. Three
// steps of 0.1 at speed 2 give 0.6 with 0.4 before it.
TEST(ShapeModuleServices, ProgressAdvancesByTheSpeedOfEachStep)
{
    ShapeModule m;
    MinMaxCurveInit(m.radius.speed, kCurveModeConstant, 2.0f);
    MinMaxCurveInit(m.arc.speed, kCurveModeConstant, -1.0f);
    for (int step = 0; step < 3; ++step)
        m.AdvanceProgress(5.0f, 0.1f * float(step), 0.1f);
    EXPECT_NEAR(m.radiusProgress, 0.6f, 1e-6f);
    EXPECT_NEAR(m.previousRadiusProgress, 0.4f, 1e-6f);
    // Negative speed runs the arc's progress below zero, and it is stored that way, not wrapped
    // into 0 to 1.
    EXPECT_NEAR(m.arcProgress, -0.3f, 1e-6f);
    EXPECT_NEAR(m.previousArcProgress, -0.2f, 1e-6f);
    // Reseeding also takes the progress back to zero, so a restarted module does not continue from
    // where the last run stopped.
    m.ResetSeed(7);
    EXPECT_EQ(m.radiusProgress, 0.0f);
    EXPECT_EQ(m.previousArcProgress, 0.0f);
}

// ---- The cache's pieces -----------------------------------------------------------------------------------

std::vector<uint32_t> Copy(const dynamic_array<uint32_t>& a)
{
    // Copies into a std::vector so that EXPECT_EQ can compare the result with a literal list and
    // print both on failure.
    return std::vector<uint32_t>(a.begin(), a.end());
}

// One output array serves all the calls, so each conversion also has to discard what the previous
// one left in it.
TEST(ShapeSurfacePieces, StripsBecomeListsByTheirRules)
{
    dynamic_array<uint32_t> out;
    const uint32_t strip3[] = {0, 1, 2};
    // Every second segment comes out reversed: the strip 0, 1, 2 gives (0, 1) and then (2, 1).
    ShapeLineStripToSegments(strip3, 3, out);
    EXPECT_EQ(Copy(out), (std::vector<uint32_t>{0, 1, 2, 1}));
    const uint32_t strip4[] = {0, 1, 1, 2};
    // The segment (1, 1) is dropped but still counts for the alternation. (1, 2) is the third
    // segment, so it keeps its direction; counting only the kept ones would have reversed it.
    ShapeLineStripToSegments(strip4, 4, out);
    EXPECT_EQ(Copy(out), (std::vector<uint32_t>{0, 1, 1, 2}));
    const uint32_t same[] = {0, 0, 0};
    ShapeLineStripToSegments(same, 3, out);
    EXPECT_TRUE(out.empty());
    // A single index has no partner and makes no segment.
    ShapeLineStripToSegments(same, 1, out);
    EXPECT_TRUE(out.empty());

    const uint32_t triangles[] = {0, 1, 2, 3};
    // The second triangle swaps its first two corners, (2, 1, 3) in place of (1, 2, 3), so that
    // both triangles of the strip face the same way.
    ShapeStripToTriangles(triangles, 4, out);
    EXPECT_EQ(Copy(out), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));
    const uint32_t degenerate[] = {0, 1, 1, 2, 3};
    // (0, 1, 1) and (1, 1, 2) repeat a corner and are dropped. (1, 2, 3) is third in the strip, an
    // even position counted from 0, so it is not swapped.
    ShapeStripToTriangles(degenerate, 5, out);
    EXPECT_EQ(Copy(out), (std::vector<uint32_t>{1, 2, 3}));
    ShapeStripToTriangles(triangles, 2, out);
    EXPECT_TRUE(out.empty());
}

// Gives the weights count, count - 1, down to 1, already sorted largest first. Weights(3) is 3, 2,
// 1 with the sum 6.
std::vector<MeshWeightEntry> Weights(size_t count)
{
    std::vector<MeshWeightEntry> w(count);
    for (size_t i = 0; i < count; ++i)
        w[i].weight = float(count - i);
    return w;
}

// The three counts cover a table capped at 50, one with an entry per element, and the smallest
// possible one.
TEST(ShapeSurfacePieces, LookupHoldsAtMostFiftyStartingPoints)
{
    for (size_t count : {size_t(120), size_t(7), size_t(1)})
    {
        const std::vector<MeshWeightEntry> w = Weights(count);
        float total = 0.0f;
        for (const MeshWeightEntry& e : w)
            total += e.weight;
        dynamic_array<WeightLookupEntry> lookup;
        BuildWeightLookup(w.data(), w.size(), total, lookup);
        // The table never has more entries than there are elements: 120 elements give 50 entries,
        // 7 give 7.
        ASSERT_EQ(lookup.size(), std::min(count, size_t(50)));
        // Each entry is the running sum before its index, at or below its target.
        for (size_t x = 0; x < lookup.size(); ++x)
        {
            float before = 0.0f;
            for (int32_t i = 0; i < lookup[x].index; ++i)
                before += w[size_t(i)].weight;
            EXPECT_FLOAT_EQ(lookup[x].cumulativeWeight, before);
            // An entry that began past its target would make the walk skip the right element. For
            // 120 elements the total is 7260 and the targets are 145.2 apart: entry 1 may begin at
            // index 1, with 120 before it, but not at index 2, with 239. The small allowance
            // covers float rounding.
            EXPECT_LE(before, total / float(lookup.size()) * float(x) + 1e-3f);
        }
    }
}

// The element a plain walk over the running sums picks.
int32_t PlainChoice(const std::vector<MeshWeightEntry>& w, float target)
{
    float sum = 0.0f;
    for (size_t i = 0; i < w.size(); ++i)
    {
        sum += w[i].weight;
        // The comparison includes equality, so a target that matches a running sum stays on the
        // element ending there. With weights 3, 2, 1 the target 3 picks element 0 and 3.5 picks
        // element 1.
        if (sum >= target)
            return int32_t(i);
    }
    // Reached when no running sum gets to the target, as rounding or a total that is not a number
    // can cause.
    return 0;
}

// Draws at 1001 evenly spaced r and compares three ways of choosing: the reference walk, the
// choice with the lookup, and the choice without one.
TEST(ShapeSurfacePieces, WeightedChoiceAgreesWithAPlainWalk)
{
    const std::vector<MeshWeightEntry> w = Weights(120);
    float total = 0.0f;
    for (const MeshWeightEntry& e : w)
        total += e.weight;
    dynamic_array<WeightLookupEntry> lookup;
    BuildWeightLookup(w.data(), w.size(), total, lookup);
    int mismatches = 0;
    for (int k = 0; k <= 1000; ++k)
    {
        const float r = float(k) / 1000.0f;
        const int32_t plain = PlainChoice(w, total * r);
        const int32_t chosen =
            ChooseWeightedElement(w.data(), w.size(), lookup.data(), lookup.size(), total, r);
        // With no lookup the choice has to start at the first element, so it must match the
        // reference exactly; the one-element allowance is for the lookup's sake.
        const int32_t unlooked = ChooseWeightedElement(w.data(), w.size(), nullptr, 0, total, r);
        EXPECT_EQ(unlooked, plain) << r;
        // Starting from a lookup entry may land one element off where a sum equals its target.
        mismatches += std::abs(chosen - plain) > 1 ? 1 : 0;
        // Checked at each step and fatal, since the result is used as an index into the elements.
        ASSERT_GE(chosen, 0);
        ASSERT_LT(chosen, 120);
    }
    EXPECT_EQ(mismatches, 0);
    // A table of a larger cache never sends the choice past the current entries.
    const std::vector<MeshWeightEntry> few = Weights(3);
    // The lookup was built for 120 elements, so its late entries start far beyond index 2. The
    // total 6 belongs to the three weights used here, and r = 0.99 aims near the table's end.
    EXPECT_LT(ChooseWeightedElement(few.data(), few.size(), lookup.data(), lookup.size(), 6.0f, 0.99f), 3);
}

// The searched choice picks exactly the walk's element, for weights sorted largest first as the cache
// holds them: areas of many sizes (the benchmark's), equal ones, runs of zeros, one weight holding
// almost all, fewer entries than the lookup's 50; at every r of a fine grid, at 0 and 1, on either
// side of each lookup entry's target; and without tables (a weight that is not a number) it walks.
TEST(ShapeSurfacePieces, SearchedChoiceIsTheWalksChoice)
{
    struct Case
    {
        const char* name;
        std::vector<float> weights;
    };
    // Equal weights give evenly spaced sums, and the two zeros at the end of few repeat the last
    // sum. With 7 entries, few also gets a lookup shorter than 50.
    std::vector<float> varied, equal(200, 0.25f), zeros, heavy(80, 1e-3f), few = {5, 3, 3, 1, 0.5f, 0, 0};
    // 7919 shares no factor with 1000, so the remainder takes each value from 0 to 999 once in a
    // scattered order. That gives 1000 different weights from 0.05 to 1, the same on each run.
    for (uint32_t t = 0; t < 1000; ++t)
        varied.push_back(0.05f + 0.95f * float((t * 7919u) % 1000u) / 999.0f);
    // Weights 60 down to 31 followed by thirty zeros, so the running sum stands still over the
    // whole second half.
    for (int i = 0; i < 60; ++i)
        zeros.push_back(i < 30 ? float(60 - i) : 0.0f);
    // Floats near one million are 0.0625 apart, so adding 0.001 changes nothing. All running sums
    // after the first element are therefore equal, and the search has to settle that tie as the
    // walk does.
    heavy[0] = 1e6f;
    const Case cases[] = {
        {"varied", varied}, {"equal", equal}, {"zeros", zeros}, {"heavy", heavy}, {"few", few}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<float> sorted = c.weights;
        std::sort(sorted.begin(), sorted.end(), std::greater<float>());
        std::vector<MeshWeightEntry> w(sorted.size());
        // The total is added up in float in the sorted order, so it carries the same kind of
        // rounding as running sums over that order.
        float total = 0.0f;
        for (size_t i = 0; i < w.size(); ++i)
        {
            w[i].weight = sorted[i];
            total += sorted[i];
        }
        dynamic_array<WeightLookupEntry> lookup;
        BuildWeightLookup(w.data(), w.size(), total, lookup);
        ShapeWeightSearch search(kMemParticles);
        BuildWeightSearch(w.data(), w.size(), lookup.data(), lookup.size(), search);
        // One sum more than there are elements, because n elements have n + 1 boundaries counting
        // both ends.
        ASSERT_EQ(search.sums.size(), w.size() + 1);
        std::vector<float> rs = {0.0f, 1.0f};
        for (int k = 0; k <= 20000; ++k)
            rs.push_back(float(k) / 20000.0f);
        for (size_t x = 0; x < lookup.size(); ++x)
        {
            // The r halfway between neighbouring entries of the table: with 50 entries 0.01, 0.03
            // and on to 0.99. The next floats below and above are tried too, because one rounding
            // step there can change the starting entry.
            const float r = (float(x) + 0.5f) / float(lookup.size());
            rs.push_back(std::nextafter(r, 0.0f));
            rs.push_back(r);
            rs.push_back(std::nextafter(r, 1.0f));
            // Aims the target at a running sum itself, where the choice between two elements hangs
            // on equality. The guard avoids dividing by a zero total.
            if (total > 0.0f)
                rs.push_back(lookup[x].cumulativeWeight / total);
        }
        size_t mismatches = 0;
        for (const float r : rs)
        {
            // The reference here is the walk that starts from the same lookup, not PlainChoice,
            // since starting from the lookup may already differ from a plain walk by one element.
            const int32_t walked =
                ChooseWeightedElement(w.data(), w.size(), lookup.data(), lookup.size(), total, r);
            const int32_t searched = ChooseWeightedElementSearched(w.data(), w.size(), lookup.data(),
                                                                   lookup.size(), search, total, r);
            // The counter moves on each mismatch but only the first five are printed, so a broken
            // search does not flood the log with thousands of lines.
            if (walked != searched && mismatches++ < 5)
                ADD_FAILURE() << "r " << r << ": walked " << walked << ", searched " << searched;
        }
        EXPECT_EQ(mismatches, 0u);
    }

    // One weight that is not a number spoils each sum after it, and such sums have no order to
    // search by.
    std::vector<MeshWeightEntry> bad(3);
    bad[0].weight = NAN;
    bad[1].weight = 2.0f;
    dynamic_array<WeightLookupEntry> lookup;
    BuildWeightLookup(bad.data(), bad.size(), NAN, lookup);
    ShapeWeightSearch search(kMemParticles);
    BuildWeightSearch(bad.data(), bad.size(), lookup.data(), lookup.size(), search);
    // Empty sums are the sign that there is nothing to search; the choice must then equal the
    // walk's for the same arguments, whatever that is.
    EXPECT_TRUE(search.sums.empty());
    for (const float r : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(ChooseWeightedElementSearched(bad.data(), bad.size(), lookup.data(), lookup.size(), search,
                                                NAN, r),
                  ChooseWeightedElement(bad.data(), bad.size(), lookup.data(), lookup.size(), NAN, r));
}

// The three weights say how much each corner contributes to a point. They add up to 1 in each of
// these cases, which keeps the point on its edge or in its triangle.
TEST(ShapeSurfacePieces, CornerWeights)
{
    struct Case
    {
        float r;
        float w[3];
    };
    // One number runs round the outline, a third of the range per edge. r = 0.9 is 2.7 edges
    // along, so 0.7 of the way from corner 2 back to corner 0, giving 0.7, 0, 0.3. r = 1 closes
    // the loop at corner 0, the same as r = 0.
    const Case edges[] = {
        {0.0f, {1.0f, 0.0f, 0.0f}}, {0.5f, {0.0f, 0.5f, 0.5f}},        {0.9f, {0.7f, 0.0f, 0.3f}},
        {1.0f, {1.0f, 0.0f, 0.0f}}, {1.0f / 6.0f, {0.5f, 0.5f, 0.0f}},
    };
    for (const Case& c : edges)
    {
        float w[3];
        ShapeEdgeCornerWeights(c.r, w);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(w[k], c.w[k], 1e-5f) << c.r << " corner " << k;
    }
    float w[3];
    // 0.8 + 0.6 exceeds 1 and would lie outside the triangle, so the pair is folded back to 0.2
    // and 0.4, leaving 0.4 for the last corner.
    ShapeTriangleCornerWeights(0.8f, 0.6f, w);
    EXPECT_NEAR(w[0], 0.2f, 1e-6f);
    EXPECT_NEAR(w[1], 0.4f, 1e-6f);
    EXPECT_NEAR(w[2], 0.4f, 1e-6f);
    // 0.25 + 0.5 stays below 1, so nothing is folded and the last corner gets the remaining 0.25.
    ShapeTriangleCornerWeights(0.25f, 0.5f, w);
    EXPECT_NEAR(w[2], 0.25f, 1e-6f);
}

TEST(ShapeSurfacePieces, SortPutsTheLargestFirst)
{
    std::vector<MeshWeightEntry> w;
    // The 300 entries spread over 101 different weights, so each weight occurs two or three times.
    // The check below allows equal neighbours and asks for no particular order among them.
    for (int i = 0; i < 300; ++i)
        w.push_back(MeshWeightEntry{float((i * 37) % 101), i, i, i, 0});
    SortMeshWeights(w.data(), w.data() + w.size());
    for (size_t i = 1; i < w.size(); ++i)
        EXPECT_GE(w[i - 1].weight, w[i].weight);
}

// Clipping sets the alpha to 0 and leaves the colour. The two flags are separate from it: without
// colorAffects the colour becomes white, and without alphaAffects the alpha becomes 255.
TEST(ShapeSurfacePieces, TextureClipThresholdsAndFlags)
{
    struct Case
    {
        float threshold;
        int32_t channel;
        bool colorAffects, alphaAffects;
        ColorRGBA32 texel, expected;
    };
    const Case cases[] = {
        {0.5f, 3, true, true, ColorRGBA32(10, 20, 30, 127), ColorRGBA32(10, 20, 30, 0)},
        {0.5f, 3, true, true, ColorRGBA32(10, 20, 30, 128), ColorRGBA32(10, 20, 30, 128)},
        {1.0f, 3, true, true, ColorRGBA32(10, 20, 30, 255), ColorRGBA32(10, 20, 30, 0)},
        {0.5f, 0, true, true, ColorRGBA32(127, 200, 200, 255), ColorRGBA32(127, 200, 200, 0)},
        {0.0f, 3, false, true, ColorRGBA32(10, 20, 30, 90), ColorRGBA32(255, 255, 255, 90)},
        {0.0f, 3, true, false, ColorRGBA32(10, 20, 30, 90), ColorRGBA32(10, 20, 30, 255)},
    };
    for (const Case& c : cases)
    {
        ShapeTextureSampler sampler;
        sampler.clipChannel = c.channel;
        // The threshold is compared on a scale of 256: 0.5 becomes 128, so 127 is clipped and 128
        // kept. 1.0 becomes 256, which no byte reaches, so even 255 is clipped; 0 clips nothing.
        sampler.clipThreshold = int32_t(c.threshold * 256.0f);
        sampler.colorAffects = c.colorAffects;
        sampler.alphaAffects = c.alphaAffects;
        ColorRGBA32 color = c.texel;
        ApplyTextureClip(color, sampler);
        EXPECT_EQ(color.r, c.expected.r) << c.threshold << " " << c.channel;
        EXPECT_EQ(color.g, c.expected.g) << c.threshold << " " << c.channel;
        EXPECT_EQ(color.b, c.expected.b) << c.threshold << " " << c.channel;
        EXPECT_EQ(color.a, c.expected.a) << c.threshold << " " << c.channel;
    }
}

// ---- Meshes -----------------------------------------------------------------------------------------------

class ShapeSurfaceTest : public enginetests::EngineTest
{
protected:
    // Makes a mesh of positions alone. It has no indices until SetIndices is called, and it is
    // registered for destruction at once so that a failing test still cleans it up.
    Mesh* NewMesh(const std::vector<Vector3f>& positions)
    {
        auto* mesh = static_cast<Mesh*>(NewObjectOfType(Mesh::GetClassRuntimeType()));
        DestroyAtTearDown(mesh->GetInstanceID());
        MeshSetVertices(*mesh, positions.data(), uint32_t(positions.size()));
        return mesh;
    }
    // A failed ASSERT leaves only this helper; the calling test goes on.
    void SetIndices(Mesh& mesh, int32_t subMesh, MeshTopology topology, const std::vector<int32_t>& indices)
    {
        ASSERT_TRUE(
            MeshSetIndices(mesh, subMesh, topology, indices.data(), uint32_t(indices.size()), true, 0));
    }
    // Two separate triangles in z = 0: areas 1 (x below 5) and 3 (x from 10).
    Mesh* TwoTriangles()
    {
        // Legs of 2 by 1 and 2 by 3 give areas 1 and 3. The empty stretch from x = 2 to x = 10
        // lets a test tell from x alone which triangle a point came from.
        Mesh* mesh = NewMesh({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {10, 0, 0}, {12, 0, 0}, {10, 3, 0}});
        SetIndices(*mesh, -1, MeshTopology::kTriangles, {0, 1, 2, 3, 4, 5});
        return mesh;
    }
    // Placement 0 puts points on vertices, 1 on edges and 2 inside triangles. The fixed seed gives
    // modules set up this way the same random sequence.
    static void MeshShape(ShapeModule& m, Mesh* mesh, int32_t placement)
    {
        m.type = kShapeMesh;
        m.m_Mesh = PPtr<Mesh>(mesh);
        m.placementMode = placement;
        m.ResetSeed(12345);
    }
    // count points from the prepared module's sampler.
    static std::vector<Vector3f> Sample(ShapeModule& m, size_t count,
                                        std::vector<ColorRGBA32>* colors = nullptr)
    {
        // The count is rounded up to a multiple of four. A module without a cachedSurface gives no
        // points at all, so PrepareEmission has to come first.
        return shapetests::SampleSurface(m, count, nullptr, colors, nullptr);
    }
};

// The large triangle holds 3 of the total area 4, so three quarters of the points must fall on it.
// With 100000 points the usual scatter is about 0.0014, well inside the allowed 0.0075.
TEST_F(ShapeSurfaceTest, TrianglesArePickedByTheirArea)
{
    ShapeModule m;
    MeshShape(m, TwoTriangles(), 2);
    m.PrepareEmission();
    ASSERT_EQ(m.weights.size(), 2u);
    EXPECT_FLOAT_EQ(m.totalWeight, 4.0f);
    // The kind equals the number of corners per element: 3 for triangles, 2 for lines.
    EXPECT_EQ(m.elementKind, 3);
    EXPECT_EQ(m.weightLookup.size(), 2u);
    const std::vector<Vector3f> points = Sample(m, 100000);
    size_t large = 0;
    for (const Vector3f& p : points)
    {
        const bool big = p.x >= 5.0f;
        large += big ? 1 : 0;
        // Inside its triangle.
        const float x = big ? (p.x - 10.0f) / 2.0f : p.x / 2.0f, y = big ? p.y / 3.0f : p.y;
        // Dividing by the leg lengths maps both triangles onto the one with corners (0, 0), (1, 0)
        // and (0, 1), so a single set of limits serves for both.
        EXPECT_GE(x, -1e-5f);
        EXPECT_GE(y, -1e-5f);
        EXPECT_LE(x + y, 1.0f + 1e-5f);
        EXPECT_EQ(p.z, 0.0f);
    }
    const double fraction = double(large) / double(points.size());
    EXPECT_NEAR(fraction, 0.75, 0.0075);
    m.ReleaseEmission();
}

// A surface of positions alone is sampled by a shorter form of the edge and triangle samplers; it
// places exactly what the general form places for the same mesh with its normals stored as the
// (0, 0, 1) that stands in for them, offset along them included.
TEST_F(ShapeSurfaceTest, PositionsAloneAreSampledAsWithStandInNormals)
{
    for (int32_t placement : {1, 2})
    {
        SCOPED_TRACE(placement);
        std::vector<Vector3f> points[2], normals[2];
        for (int withNormals = 0; withNormals < 2; ++withNormals)
        {
            Mesh* mesh = TwoTriangles();
            if (withNormals != 0)
            {
                const std::vector<Vector3f> up(6, Vector3f(0, 0, 1));
                MeshSetNormals(*mesh, up.data(), 6);
            }
            ShapeModule m;
            MeshShape(m, mesh, placement);
            m.m_MeshNormalOffset = 0.25f;
            m.PrepareEmission();
            // Confirms that the two passes really differ in their data: a null normal channel for
            // positions alone, a set one for stored normals.
            ASSERT_EQ(m.surfaceChannels.normal != nullptr, withNormals != 0);
            const ShapeSurfaceSampler sampler = m.cachedSurface->samplers[placement];
            ShapeSurfaceWhite white;
            for (int group = 0; group < 500; ++group)
            {
                ShapeSurfaceSample s;
                sampler(m, *m.cachedSurface, white, nullptr, m.random, s);
                for (int lane = 0; lane < 4; ++lane)
                {
                    points[withNormals].push_back(
                        Vector3f(s.position[0][lane], s.position[1][lane], s.position[2][lane]));
                    normals[withNormals].push_back(
                        Vector3f(s.normal[0][lane], s.normal[1][lane], s.normal[2][lane]));
                }
            }
            m.ReleaseEmission();
        }
        // Bits are compared, not values with a tolerance. That works because both passes start
        // from the same seed, and it also requires both samplers to draw their random numbers in
        // the same number and order.
        for (size_t i = 0; i < points[0].size(); ++i)
        {
            ASSERT_EQ(std::memcmp(&points[0][i], &points[1][i], sizeof(Vector3f)), 0) << i;
            ASSERT_EQ(std::memcmp(&normals[0][i], &normals[1][i], sizeof(Vector3f)), 0) << i;
        }
    }
}

// Area plays no part here: an element is picked with chance 1/2 and a corner of it with chance
// 1/3, so each of the six corners gets 1/6 although one triangle is three times as large.
TEST_F(ShapeSurfaceTest, VertexPlacementPicksElementsAndCornersUniformly)
{
    ShapeModule m;
    MeshShape(m, TwoTriangles(), 0);
    m.PrepareEmission();
    // A uniform pick needs no running sums, so no lookup is built.
    EXPECT_TRUE(m.weightLookup.empty());
    const std::vector<Vector3f> points = Sample(m, 60000);
    std::vector<size_t> hits(6, 0);
    const Vector3f corners[6] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {10, 0, 0}, {12, 0, 0}, {10, 3, 0}};
    for (const Vector3f& p : points)
    {
        bool found = false;
        for (int k = 0; k < 6; ++k)
        {
            if (p.x == corners[k].x && p.y == corners[k].y && p.z == corners[k].z)
            {
                ++hits[size_t(k)];
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }
    for (size_t k = 0; k < 6; ++k)
        EXPECT_NEAR(double(hits[k]) / double(points.size()), 1.0 / 6.0, 0.01) << k;
    m.ReleaseEmission();
}

TEST_F(ShapeSurfaceTest, EdgePlacementStaysOnTheEdges)
{
    ShapeModule m;
    MeshShape(m, TwoTriangles(), 1);
    m.PrepareEmission();
    for (const Vector3f& p : Sample(m, 4000))
    {
        // On the small triangle's edges: y = 0, x = 0 or x/2 + y = 1; likewise for the large one.
        const bool big = p.x >= 5.0f;
        // In these scaled coordinates the edges of either triangle are y = 0, x = 0 and x + y = 1,
        // and a point has to meet one of the three.
        const float x = big ? (p.x - 10.0f) / 2.0f : p.x / 2.0f, y = big ? p.y / 3.0f : p.y;
        const bool onEdge = std::fabs(y) < 1e-5f || std::fabs(x) < 1e-5f || std::fabs(x + y - 1.0f) < 1e-5f;
        EXPECT_TRUE(onEdge) << p.x << ", " << p.y;
    }
    m.ReleaseEmission();
}

// The stored normals are 2 long, so an offset of -0.1 moves the points to z = -0.2. Normalising
// first would give -0.1.
TEST_F(ShapeSurfaceTest, NormalOffsetMovesAlongTheUnnormalisedNormal)
{
    Mesh* mesh = TwoTriangles();
    const std::vector<Vector3f> normals(6, Vector3f(0, 0, 2));
    MeshSetNormals(*mesh, normals.data(), 6);
    ShapeModule m;
    MeshShape(m, mesh, 2);
    m.m_MeshNormalOffset = -0.1f;
    m.PrepareEmission();
    for (const Vector3f& p : Sample(m, 16))
        EXPECT_NEAR(p.z, -0.2f, 1e-6f);
    m.ReleaseEmission();
}

TEST_F(ShapeSurfaceTest, MaterialIndexCachesOneSubMeshOfThree)
{
    // The sub-meshes lie at z = 0 and z = 5, so a point's z tells its origin. The seventh vertex
    // serves just the line, which is 9 long.
    Mesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, 9}});
    MeshSetSubMeshCount(*mesh, 3, false);
    SetIndices(*mesh, 0, MeshTopology::kTriangles, {0, 1, 2});
    SetIndices(*mesh, 1, MeshTopology::kTriangles, {3, 4, 5});
    SetIndices(*mesh, 2, MeshTopology::kLines, {0, 6});
    ShapeModule m;
    MeshShape(m, mesh, 2);
    m.m_UseMeshMaterialIndex = true;
    m.m_MeshMaterialIndex = 1;
    m.PrepareEmission();
    ASSERT_EQ(m.weights.size(), 1u);
    // Indices are kept as positions in the whole mesh, so the first corner of sub-mesh 1 is 3.
    EXPECT_EQ(m.weights[0].index0, 3);
    // The ordinal counts the cached sub-meshes, not those of the mesh. It indexes subMeshColors,
    // which has a single entry here.
    EXPECT_EQ(m.weights[0].subMeshOrdinal, 0);
    EXPECT_EQ(m.subMeshColors.size(), 1u);
    for (const Vector3f& p : Sample(m, 8))
        EXPECT_EQ(p.z, 5.0f);
    m.ReleaseEmission();

    // Every sub-mesh: the line's length 9 comes first, the cache's kind is the last sub-mesh's.
    m.m_UseMeshMaterialIndex = false;
    m.PrepareEmission();
    ASSERT_EQ(m.weights.size(), 3u);
    EXPECT_FLOAT_EQ(m.weights[0].weight, 9.0f);
    // The entry keeps its sub-mesh ordinal when the sort moves it to the front; the two triangles
    // weigh 0.5 each and follow it.
    EXPECT_EQ(m.weights[0].subMeshOrdinal, 2);
    EXPECT_EQ(m.elementKind, 2);
    EXPECT_EQ(m.subMeshColors.size(), 3u);
    m.ReleaseEmission();
}

TEST_F(ShapeSurfaceTest, MaterialIndexIsClampedToTheSubMeshes)
{
    Mesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    MeshSetSubMeshCount(*mesh, 3, false);
    for (int32_t s = 0; s < 3; ++s)
        SetIndices(*mesh, s, MeshTopology::kTriangles, {0, 1, 2});
    ShapeModule m;
    MeshShape(m, mesh, 2);
    m.m_MeshMaterialIndex = 7;
    m.CheckConsistency(); // no mesh resolved yet
    EXPECT_EQ(m.m_MeshMaterialIndex, 7);
    // Resolving the source makes the mesh's three sub-meshes known, so 7 is cut to the last index,
    // 2. From then on CheckConsistency can clamp by itself.
    m.ResolveSource();
    EXPECT_EQ(m.m_MeshMaterialIndex, 2);
    m.m_MeshMaterialIndex = 9;
    m.CheckConsistency();
    EXPECT_EQ(m.m_MeshMaterialIndex, 2);
}

TEST_F(ShapeSurfaceTest, UnusableTopologyAbandonsTheCache)
{
    Mesh* mesh = TwoTriangles();
    SharedMeshData& data = mesh->GetWritableSharedData();
    // Written straight into the shared data, so the cache builder itself meets a topology it
    // cannot turn into elements.
    data.subMeshes[0].topology = MeshTopology::kQuads;
    ShapeModule m;
    MeshShape(m, mesh, 2);
    m.PrepareEmission();
    // Giving up clears the source, the weights, the total and the surface together, so no later
    // step can work with half a cache. Releasing afterwards is still allowed.
    EXPECT_EQ(m.cachedSourceMesh, nullptr);
    EXPECT_TRUE(m.weights.empty());
    EXPECT_EQ(m.totalWeight, 0.0f);
    EXPECT_EQ(m.cachedSurface, nullptr);
    m.ReleaseEmission();
}

TEST_F(ShapeSurfaceTest, ElementsOutsideTheDataAreLeftOut)
{
    Mesh* mesh = TwoTriangles();
    SharedMeshData& data = mesh->GetWritableSharedData();
    // The second triangle names a vertex past the six, and the range runs past the buffer.
    data.GetIndices16()[5] = 40;
    // The range claims 600 indices where the buffer holds 6. The cache has to stop at the buffer's
    // end and still keep the good first triangle, whose area is 1.
    data.subMeshes[0].indexCount = 600;
    ShapeModule m;
    MeshShape(m, mesh, 2);
    // The data was edited in place, without a call on the module, so the cache is rebuilt
    // explicitly before it is examined.
    m.RebuildMeshCache();
    m.ResolveSource();
    ASSERT_EQ(m.weights.size(), 1u);
    EXPECT_FLOAT_EQ(m.totalWeight, 1.0f);
    // A base vertex that pushes every index past the vertices (and past the 32-bit range) leaves
    // every element out.
    data.subMeshes[0].baseVertex = 0xFFFFFFF0u;
    // Added to the base, indices 0 to 4 stay near the top of the 32-bit range. Index 40 would wrap
    // round to 24 in 32 bits, which is also past the six vertices.
    m.ResolveSource();
    EXPECT_TRUE(m.weights.empty());
    EXPECT_EQ(m.totalWeight, 0.0f);
    data.subMeshes[0].baseVertex = 0;
    // A first byte outside the buffer: no indices, the cache is abandoned.
    data.subMeshes[0].firstByte = 4000;
    // The buffer is 12 bytes long, six 16-bit indices, so an offset of 4000 leaves nothing to
    // read. The base vertex was put back first, so the offset alone decides the outcome.
    m.ResolveSource();
    EXPECT_TRUE(m.weights.empty());
    EXPECT_EQ(m.cachedSourceMesh, nullptr);
}

TEST_F(ShapeSurfaceTest, UnreadableMeshIsWarnedAboutOnce)
{
    Mesh* mesh = TwoTriangles();
    mesh->m_IsReadable = false;
    mesh->m_KeepVertices = false;
    ShapeModule m;
    MeshShape(m, mesh, 2);
    LogCapture capture;
    m.PrepareEmission();
    m.ReleaseEmission();
    m.PrepareEmission();
    m.ReleaseEmission();
    // Two preparations give one warning. The module has also let go of its mesh reference, so an
    // emission per frame does not repeat the message.
    EXPECT_EQ(capture.Count("requires Read/Write Enabled"), 1u);
    EXPECT_TRUE(m.m_Mesh.IsNull());
    EXPECT_TRUE(m.weights.empty());
}

TEST_F(ShapeSurfaceTest, PreparationHoldsTheMeshDataOnceAndNoticesChanges)
{
    Mesh* mesh = TwoTriangles();
    ShapeModule m;
    MeshShape(m, mesh, 2);
    // Taken before the first preparation, so the test compares differences and does not depend on
    // how many holders the mesh data already has.
    const int32_t before = mesh->GetSharedData().refCount.load();
    m.PrepareEmission();
    // A second preparation without a release in between must not add another reference; otherwise
    // the single release below would leave the data held.
    m.PrepareEmission();
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), before + 1);
    m.ReleaseEmission();
    EXPECT_EQ(mesh->GetSharedData().refCount.load(), before);
    EXPECT_EQ(m.cachedSurface, nullptr);

    // A rebuild under vertex placement leaves no lookup; edges then build one at the preparation.
    m.placementMode = 0;
    m.RebuildMeshCache();
    EXPECT_TRUE(m.weightLookup.empty());
    m.placementMode = 1;
    m.PrepareEmission();
    // Edge placement weighs its elements, so the preparation adds the missing lookup, one entry
    // for each of the two triangles.
    EXPECT_EQ(m.weightLookup.size(), 2u);
    m.ReleaseEmission();

    // A changed material setting resolves the source again at the next preparation (which clamps
    // the index to the one sub-mesh).
    m.m_UseMeshMaterialIndex = true;
    m.m_MeshMaterialIndex = 1;
    m.PrepareEmission();
    EXPECT_EQ(m.m_MeshMaterialIndex, 0);
    EXPECT_EQ(m.weights.size(), 2u);
    m.ReleaseEmission();
}

TEST_F(ShapeSurfaceTest, ZeroAreaIsWarnedAboutUnderAreaPlacementOnly)
{
    // Three points on one line make a triangle of area 0.
    Mesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    SetIndices(*mesh, -1, MeshTopology::kTriangles, {0, 1, 2});
    for (int32_t placement : {0, 2})
    {
        ShapeModule m;
        MeshShape(m, mesh, placement);
        LogCapture capture;
        m.PrepareEmission();
        // Vertex placement does not use areas, so a flat mesh is no problem for it and nothing is
        // logged.
        EXPECT_EQ(capture.Count("zero surface area"), placement == 0 ? 0u : 1u);
        // Elements of zero area only: every particle lands on the first element.
        for (const Vector3f& p : Sample(m, 8))
            EXPECT_EQ(p.y, 0.0f);
        m.ReleaseEmission();
    }
}

TEST_F(ShapeSurfaceTest, VertexColoursBlendAndSubMeshColoursStandInWithoutThem)
{
    Mesh* mesh = TwoTriangles();
    ShapeModule m;
    MeshShape(m, mesh, 0);
    m.PrepareEmission();
    std::vector<ColorRGBA32> colors;
    Sample(m, 8, &colors);
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(c.a, 255);
    m.ReleaseEmission();

    const std::vector<ColorRGBA32> red(6, ColorRGBA32(255, 0, 0, 128));
    MeshSetColors32(*mesh, red.data(), 6);
    ShapeModule t;
    MeshShape(t, mesh, 2);
    t.PrepareEmission();
    ASSERT_NE(t.cachedSurface, nullptr);
    // The stored colours are bytes per channel, and the surface records that format for the
    // sampler.
    EXPECT_TRUE(t.cachedSurface->colors32);
    // Sample appends to the list it is given, so the colours of the first module have to go first.
    colors.clear();
    Sample(t, 400, &colors);
    for (const ColorRGBA32& c : colors)
    {
        // Three corner products of one colour add back to it, less at most the rounding of each.
        EXPECT_GE(c.r, 252);
        EXPECT_EQ(c.g, 0);
        EXPECT_GE(c.a, 125);
        EXPECT_LE(c.a, 128);
    }
    t.ReleaseEmission();
}
TEST_F(ShapeSurfaceTest, AMeshRendererGivesItsMeshBoundsAndMaterialColours)
{
    Mesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
    MeshSetSubMeshCount(*mesh, 3, false);
    SetIndices(*mesh, 0, MeshTopology::kTriangles, {0, 1, 2});
    SetIndices(*mesh, 1, MeshTopology::kTriangles, {3, 4, 5});
    SetIndices(*mesh, 2, MeshTopology::kTriangles, {0, 4, 5});
    GameObject* go = NewGameObject("Rock");
    core::string error;
    auto* renderer =
        static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error.c_str();
    renderer->SetMesh(PPtr<Mesh>(mesh));
    auto* colored = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
    auto* tinted = static_cast<Material*>(NewObjectOfType(Material::GetClassRuntimeType()));
    DestroyAtTearDown(colored->GetInstanceID());
    DestroyAtTearDown(tinted->GetInstanceID());
    MaterialSetColor(*colored, FastPropertyNameFromString("_Color"), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    MaterialSetColor(*tinted, FastPropertyNameFromString("_TintColor"), ColorRGBAf(0.0f, 0.0f, 2.0f, 0.25f));
    // Two materials for three sub-meshes, so that the last sub-mesh has none of its own.
    renderer->SetMaterialCount(2);
    renderer->SetMaterialAt(PPtr<Material>(colored), 0);
    renderer->SetMaterialAt(PPtr<Material>(tinted), 1);

    ShapeModule m;
    m.type = kShapeMeshRenderer;
    m.m_MeshRenderer.SetInstanceID(renderer->GetInstanceID());
    m.placementMode = 2;
    m.PrepareEmission();
    EXPECT_EQ(m.cachedSourceMesh, mesh);
    ASSERT_EQ(m.subMeshColors.size(), 3u);
    // _Color, then _TintColor (clamped), then white past the materials.
    EXPECT_EQ(m.subMeshColors[0].r, 255);
    // 0.5 times 255 is 127.5 and becomes 128; the alpha 0.25 further down gives 63.75 and becomes
    // 64. Components are rounded, not cut off.
    EXPECT_EQ(m.subMeshColors[0].g, 128);
    EXPECT_EQ(m.subMeshColors[0].b, 0);
    EXPECT_EQ(m.subMeshColors[1].b, 255);
    EXPECT_EQ(m.subMeshColors[1].a, 64);
    EXPECT_EQ(m.subMeshColors[2].r, 255);
    EXPECT_EQ(m.subMeshColors[2].a, 255);
    // Without vertex colours every particle takes its sub-mesh's colour.
    std::vector<ColorRGBA32> colors;
    const std::vector<Vector3f> points = Sample(m, 400, &colors);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // Sub-mesh 2 touches z = 0 at just the origin, so leaving that point out guarantees that
        // the particle came from sub-mesh 0, whose green is 128.
        if (points[i].z == 0.0f && points[i].x + points[i].y > 0.0f)
        {
            EXPECT_EQ(colors[i].g, 128) << i;
        }
    }
    m.ReleaseEmission();

    // The bounds come from the renderer.
    Vector3f low, high;
    float speedMin = 0.0f, speedMax = 0.0f;
    m.CalculateBounds(low, high, Vector3f(1, 1, 1), speedMin, speedMax);
    EXPECT_NEAR(low.z, m.sourceBounds.GetMin().z, 1e-5f);
    // The mesh reaches up to z = 5, so a box that missed the upper triangles would fail here.
    EXPECT_GT(high.z, 4.9f);

    // A changed renderer mesh is noticed at the next preparation.
    Mesh* other = TwoTriangles();
    renderer->SetMesh(PPtr<Mesh>(other));
    // No call told the module about the new mesh; the preparation compares the renderer's mesh
    // with its cached one and resolves again.
    m.PrepareEmission();
    EXPECT_EQ(m.cachedSourceMesh, other);
    EXPECT_EQ(m.weights.size(), 2u);
    m.ReleaseEmission();
}
TEST_F(ShapeSurfaceTest, ASystemHearsOfItsMeshChangingAndBeingDestroyed)
{
    Mesh* mesh = TwoTriangles();
    GameObject* go = NewGameObject("Sparks");
    core::string error;
    auto* system = static_cast<ParticleSystem*>(
        AddComponent(*go, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(system, nullptr) << error.c_str();
    ShapeModule& shape = system->GetModules().shape;
    MeshShape(shape, mesh, 2);
    shape.ResolveSource();
    EXPECT_FLOAT_EQ(shape.totalWeight, 4.0f);
    // The link puts the module among the mesh's users, which is how it hears of the changes made
    // below.
    EXPECT_TRUE(shape.meshUserNode.IsLinked());

    // Doubling every coordinate makes each area four times as large: the cache follows at once.
    const std::vector<Vector3f> doubled = {{0, 0, 0},  {4, 0, 0},  {0, 2, 0},
                                           {20, 0, 0}, {24, 0, 0}, {20, 6, 0}};
    MeshSetVertices(*mesh, doubled.data(), 6);
    // The total goes from 4 to 16 with no call on the module in between: changing the vertices
    // notifies the mesh's users.
    EXPECT_FLOAT_EQ(shape.totalWeight, 16.0f);

    DestroyObjectImmediately(mesh);
    // Destroying the mesh clears the cached pointer and the link, so the calls that follow find no
    // mesh and must still run without one.
    EXPECT_EQ(shape.cachedSourceMesh, nullptr);
    EXPECT_FALSE(shape.meshUserNode.IsLinked());
    shape.CheckConsistency(); // no mesh to read
    shape.PrepareEmission();
    EXPECT_EQ(shape.cachedSurface, nullptr);
    shape.ReleaseEmission();
}
// The system leaves its mesh's users in its main-thread clean-up, before its memory goes (which may
// happen on the batch-delete thread while the mesh is deleted on the main one).
TEST_F(ShapeSurfaceTest, ASystemLeavesItsMeshsUsersInItsMainThreadCleanUp)
{
    Mesh* mesh = TwoTriangles();
    GameObject* go = NewGameObject("Sparks");
    core::string error;
    auto* system = static_cast<ParticleSystem*>(
        AddComponent(*go, ParticleSystem::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(system, nullptr) << error.c_str();
    ShapeModule& shape = system->GetModules().shape;
    MeshShape(shape, mesh, 2);
    shape.ResolveSource();
    // The link must exist first, or the check after the clean-up would prove nothing.
    ASSERT_TRUE(shape.meshUserNode.IsLinked());
    system->MainThreadCleanup();
    EXPECT_FALSE(shape.meshUserNode.IsLinked());
}

TEST_F(ShapeSurfaceTest, TexelsAreReadOncePerTextureAndAnUnreadableOneIsReported)
{
    auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    DestroyAtTearDown(texture->GetInstanceID());
    ASSERT_TRUE(texture->InitTexture(2, 3, kTexFormatRGBA32, 0, 1, -1));
    std::vector<ColorRGBA32> texels;
    for (uint8_t i = 0; i < 6; ++i)
        texels.push_back(ColorRGBA32(i, uint8_t(10 * i), 0, 255));
    ASSERT_TRUE(Texture2DSetPixels32(*texture, texels.data(), 6, 0));

    ShapeModule m;
    // A rectangle has no source mesh, so this test deals with the texture alone.
    m.type = kShapeRectangle;
    m.m_Texture = PPtr<Texture2D>(texture);
    LogCapture capture;
    m.PrepareEmission();
    EXPECT_EQ(m.cachedTexture, texture);
    ASSERT_EQ(m.texturePixels.size(), 6u);
    // Texel i was given the green value 10 times i, so the last of the six holds 50. This shows
    // that the texels were copied in order.
    EXPECT_EQ(m.texturePixels[5].g, 50);
    ShapeTextureSampler sampler;
    SetupTextureSampler(sampler, m);
    EXPECT_EQ(sampler.width, 2);
    EXPECT_EQ(sampler.height, 3);
    EXPECT_EQ(capture.Count("Ensure Read/Write"), 0u);

    // Unreadable: reported once per change of the texture, not at every emission.
    texture->SetIsReadable(false);
    // Emptying the reference first makes the next assignment count as a change; otherwise the
    // module would still have this texture cached.
    m.m_Texture = PPtr<Texture2D>();
    m.PrepareEmission();
    EXPECT_TRUE(m.texturePixels.empty());
    EXPECT_EQ(m.cachedTexture, nullptr);
    m.m_Texture = PPtr<Texture2D>(texture);
    m.PrepareEmission();
    m.PrepareEmission();
    // Of the two preparations with the unreadable texture, just the first reports it.
    EXPECT_EQ(capture.Count("Ensure Read/Write is enabled on the Particle System's Texture."), 1u);
}
// A sprite nothing has drawn has no texture coordinates yet: the module makes them, so texture
// colours come from the sprite's own texels (here the right one of two), not the texture's corner.
TEST_F(ShapeSurfaceTest, ASpriteNothingHasDrawnGivesTextureColoursFromItsOwnTexels)
{
    auto* texture = static_cast<Texture2D*>(NewObjectOfType(Texture2D::GetClassRuntimeType()));
    DestroyAtTearDown(texture->GetInstanceID());
    ASSERT_TRUE(texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1, -1));
    const ColorRGBA32 texels[2] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255)};
    ASSERT_TRUE(Texture2DSetPixels32(*texture, texels, 2, 0));
    // The sprite's rectangle starts at x = 1 and is one texel wide, so it covers the green texel;
    // the red one lies outside it.
    Sprite* sprite = CreateSprite(texture, SpriteRect{1, 0, 1, 1}, Vector2f(0.5f, 0.5f), 100.0f, 0,
                                  SpriteMeshType::kFullRect, Vector4f(0, 0, 0, 0), false);
    ASSERT_NE(sprite, nullptr);
    DestroyAtTearDown(sprite->GetInstanceID());
    // A precondition: had something already made the coordinates, the test would pass without the
    // module doing any of the work.
    ASSERT_TRUE(sprite->GetRenderData().IsUVDirty());

    ShapeModule m;
    m.type = kShapeSprite;
    m.m_Sprite = PPtr<Sprite>(sprite);
    m.m_Texture = PPtr<Texture2D>(texture);
    m.placementMode = 2; // points inside the triangles: u strictly between the sprite's edges
    m.ResetSeed(7);
    m.PrepareEmission();
    ASSERT_NE(m.cachedSurface, nullptr);
    ShapeTextureSampler textureSampler;
    // Set up after the preparation, because the sampler is filled from the module's texture state,
    // which PrepareEmission loads.
    SetupTextureSampler(textureSampler, m);
    std::vector<ColorRGBA32> colors;
    shapetests::SampleSurface(m, 16, &textureSampler, &colors, nullptr);
    ASSERT_EQ(colors.size(), 16u);
    for (size_t i = 0; i < colors.size(); ++i)
    {
        // Any red here would mean that the coordinates were not made and the texture was read
        // outside the sprite.
        EXPECT_EQ(colors[i].r, 0) << i;
        EXPECT_EQ(colors[i].g, 255) << i;
    }
    m.ReleaseEmission();
}

} // namespace
