// The device base state: matrices and the device projection, the built-in name maps both ways, the
// helpers (feature level, aspect fit, flipped rectangles), the state save and copy, statistics.
#include <cstring>
#include <iterator>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/LogCapture.h"

namespace
{
Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}

// All sixteen entries differ, so a swapped, transposed or untouched element shows up in a
// comparison, which an identity matrix would hide.
Matrix4x4f Numbered()
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i + 1);
    return m;
}

// Storage is by column: the element at a row and column is m[4 * column + row]. Row 1 of
// Numbered() is therefore m[1], m[5], m[9], m[13], that is 2, 6, 10, 14.
void ExpectRow(const Matrix4x4f& m, int row, float c0, float c1, float c2, float c3)
{
    EXPECT_FLOAT_EQ(m[row], c0) << "row " << row;
    EXPECT_FLOAT_EQ(m[4 + row], c1) << "row " << row;
    EXPECT_FLOAT_EQ(m[8 + row], c2) << "row " << row;
    EXPECT_FLOAT_EQ(m[12 + row], c3) << "row " << row;
}

class GfxDeviceStateTest : public ::testing::Test
{
protected:
    // The capabilities are global while the device is new for each test. Resetting them keeps a
    // reversed-depth setting from reaching the next test, even when an expectation fails midway.
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }
    GfxDeviceNull device;
};
} // namespace

TEST_F(GfxDeviceStateTest, DeviceProjectionForEachConvention)
{
    struct Case
    {
        const char* name;
        bool reversedZ;
        bool keepGL;
        bool invertY;
        float row1[4];
        float row2[4];
    };
    // Numbered columns: column c holds 4c+1 .. 4c+4, so row r of column c is 4c + r + 1.
    const Case cases[] = {
        {"0..w depth",
         false,
         false,
         false,
         {2, 6, 10, 14},
         {0.5f * 3 + 0.5f * 4, 0.5f * 7 + 0.5f * 8, 0.5f * 11 + 0.5f * 12, 0.5f * 15 + 0.5f * 16}},
        {"reversed depth",
         true,
         false,
         false,
         {2, 6, 10, 14},
         {-0.5f * 3 + 2, -0.5f * 7 + 4, -0.5f * 11 + 6, -0.5f * 15 + 8}},
        {"flipped Y", false, false, true, {-2, -6, -10, -14}, {3.5f, 7.5f, 11.5f, 15.5f}},
        {"GL convention", false, true, true, {2, 6, 10, 14}, {3, 7, 11, 15}},
        {"GL convention, reversed", true, true, false, {2, 6, 10, 14}, {-3, -7, -11, -15}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The depth direction comes from the capabilities at the time of the call and not from an
        // argument, so it can change between rows with the same device.
        GetGraphicsCaps().usesReverseZ = c.reversedZ;
        Matrix4x4f m = Numbered();
        device.CalculateDeviceProjectionMatrix(m, c.keepGL, c.invertY);
        ExpectRow(m, 0, 1, 5, 9, 13);
        ExpectRow(m, 1, c.row1[0], c.row1[1], c.row1[2], c.row1[3]);
        ExpectRow(m, 2, c.row2[0], c.row2[1], c.row2[2], c.row2[3]);
        ExpectRow(m, 3, 4, 8, 12, 16);
    }
    GetGraphicsCaps().usesReverseZ = false;
    Matrix4x4f identity = Identity();
    device.CalculateDeviceProjectionMatrix(identity, false, false);
    // With an identity input the depth becomes 0.5 * z + 0.5, which takes -1 to 0 and 1 to 1.
    ExpectRow(identity, 2, 0, 0, 0.5f, 0.5f);
}

TEST_F(GfxDeviceStateTest, ProjectionInversionFlipsOnceAndSetViewResetsTheWorld)
{
    device.SetProjectionMatrix(Identity());
    EXPECT_EQ(device.GetProjectionMatrix()[10], 1.0f); // as set
    // The device keeps two projections: the one the caller set and the one converted for the
    // device. Element 10 is 1 in the first and 0.5 in the second, because of the depth conversion.
    EXPECT_FLOAT_EQ(device.GetDeviceProjectionMatrix()[10], 0.5f);
    // Setting the projection marks bit 2. The world and view calls further down add bit 1, which
    // gives the 3 checked there.
    EXPECT_EQ(device.GetMatrixDirtyBits(), 2u);

    device.SetInvertProjectionMatrix(true);
    // The second call with the same value must change nothing. If each call negated the row, two
    // would cancel out and element 5 would be back at 1.
    device.SetInvertProjectionMatrix(true);
    EXPECT_FLOAT_EQ(device.GetDeviceProjectionMatrix()[5], -1.0f);
    EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, -1.0f);
    device.SetInvertProjectionMatrix(false);
    EXPECT_FLOAT_EQ(device.GetDeviceProjectionMatrix()[5], 1.0f);
    EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorProjectionParams].x, 1.0f);

    // The world is set before the view on purpose: SetViewMatrix has to replace it with the
    // identity, so callers must set the world after the view.
    Matrix4x4f world = Identity();
    world[12] = 5.0f;
    device.SetWorldMatrix(world);
    Matrix4x4f view = Identity();
    view[13] = -2.0f;
    device.SetViewMatrix(view);
    EXPECT_EQ(std::memcmp(device.GetWorldMatrix().m_Data, Identity().m_Data, sizeof(Matrix4x4f)), 0);
    // The inverse of a move by -2 is a move by 2.
    EXPECT_FLOAT_EQ(device.GetBuiltinParamValues().matrices[kBuiltinMatrixInverseView][13], 2.0f);
    // Set again because the view load has just reset it. The product then carries 5 in x from the
    // world and -2 in y from the view.
    device.SetWorldMatrix(world);
    const Matrix4x4f& worldView = device.GetWorldViewMatrix();
    EXPECT_FLOAT_EQ(worldView[12], 5.0f);
    EXPECT_FLOAT_EQ(worldView[13], -2.0f);
    EXPECT_EQ(device.GetMatrixDirtyBits(), 3u);
    // The view-projection follows the view at once, the projection only on request.
    device.SetProjectionMatrix(Numbered());
    Matrix4x4f expected;
    Matrix4x4fMultiply(device.GetDeviceProjectionMatrix(), view, expected);
    // Still the product with the old projection at this point. Code that changes the projection
    // after the view has to call UpdateViewProjectionMatrix() before it uses the combined matrix.
    EXPECT_NE(std::memcmp(device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection].m_Data,
                          expected.m_Data, sizeof(expected)),
              0);
    device.UpdateViewProjectionMatrix();
    EXPECT_EQ(std::memcmp(device.GetBuiltinParamValues().matrices[kBuiltinMatrixViewProjection].m_Data,
                          expected.m_Data, sizeof(expected)),
              0);
}

// Each view load leaves the view's own inverse in the built-in slot, whether the view is new, the
// one loaded last (kept inverse) or one loaded before that, and even when the slot was written
// over between two loads of the same view.
TEST_F(GfxDeviceStateTest, EveryViewLoadLeavesThatViewsInverse)
{
    Matrix4x4f a = Identity();
    a[12] = 1.0f;
    a[13] = -2.0f;
    // Turns the matrix into a quarter turn about z, so its inverse isn't just the negated move.
    // The move (1, -2) becomes (2, 1) in the inverse, where plain negation would give (-1, 2).
    a[0] = 0.0f;
    a[1] = 1.0f;
    a[4] = -1.0f;
    a[5] = 0.0f;
    Matrix4x4f b = Identity();
    b[14] = 7.0f;
    Matrix4x4f singular = Identity();
    // A zero x scale leaves this view without an inverse. The device must still store the same
    // result that Matrix4x4InvertAffine writes for it.
    singular[0] = 0.0f;
    Matrix4x4f garbage = Numbered();
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    // The order covers a first load, a direct repeat, a switch, a return to a view that is no
    // longer the last one, and repeats of both the singular view and b.
    const Matrix4x4f* sequence[] = {&a, &a, &b, &a, &singular, &singular, &b, &b};
    for (size_t i = 0; i < std::size(sequence); ++i)
    {
        SCOPED_TRACE(testing::Message() << "load " << i);
        const Matrix4x4f& view = *sequence[i];
        builtins.matrices[kBuiltinMatrixInverseView] = garbage;
        device.SetViewMatrix(view);
        Matrix4x4f expected;
        Matrix4x4InvertAffine(view, expected);
        // The comparison is by bytes and not within a tolerance, so a kept inverse has to be
        // identical to a freshly computed one.
        EXPECT_EQ(std::memcmp(builtins.matrices[kBuiltinMatrixInverseView].m_Data, expected.m_Data,
                              sizeof(expected)),
                  0);
        EXPECT_EQ(std::memcmp(builtins.matrices[kBuiltinMatrixView].m_Data, view.m_Data, sizeof(view)), 0);
    }
}

TEST_F(GfxDeviceStateTest, ConstructorDefaultsAndInvalidate)
{
    const BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    EXPECT_EQ(builtins.dirty, 0);
    // Vectors 8 to 15 start with x at 1 and the others at 0. The name test below finds
    // glstate_light2_position at 10, inside that range.
    for (int i = 0; i < kBuiltinVectorCount; ++i)
        EXPECT_EQ(builtins.vectors[i].x, i >= 8 && i < 16 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(builtins.textures[0].expectedDimension, 1);
    EXPECT_EQ(builtins.textures[22].samplerIndex, -1);
    EXPECT_EQ(device.GetForcedCullMode(), -1);
    EXPECT_TRUE(device.IsStateDirty());
    EXPECT_EQ(device.GetCurrentCubemapFace(), -1);
    EXPECT_EQ(device.GetCurrentSubPassIndex(), -1);
    EXPECT_EQ(device.GetStatsLimits().values[5], 0xC000);
    // Invalidating makes the device forget what it has set, and it must come back to the same cull
    // defaults as after construction.
    device.InvalidateState();
    EXPECT_EQ(device.GetForcedCullMode(), -1);
    EXPECT_FALSE(device.GetUserBackfaceMode());
}

TEST_F(GfxDeviceStateTest, StateSaveRestoreAndCopy)
{
    device.SetViewMatrix(Numbered());
    device.SetGlobalDepthBias(1.5f, -2.0f);
    // Stores the eye index in a built-in vector, so it travels with the built-in values when the
    // state is copied.
    ComputeStereoEyeIndex(device, 1);
    EXPECT_EQ(device.GetBuiltinParamValues().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);

    GfxDeviceNull other;
    // The copy has to carry both the built-in values and the plain state fields such as the depth
    // bias, so one of each is checked.
    other.CopyStateFrom(device);
    EXPECT_EQ(std::memcmp(other.GetViewMatrix().m_Data, Numbered().m_Data, sizeof(Matrix4x4f)), 0);
    float bias = 0, slope = 0;
    other.GetGlobalDepthBias(&bias, &slope);
    EXPECT_EQ(bias, 1.5f);
    EXPECT_EQ(slope, -2.0f);
    EXPECT_EQ(other.GetBuiltinParamValues().vectors[kBuiltinVectorStereoEyeIndex].x, 1.0f);

    GfxDeviceState saved;
    device.SaveBuiltinParamsState(saved);
    // The identity overwrites the saved view, so the check below can pass only if the restore
    // really writes the old one back.
    device.SetViewMatrix(Identity());
    device.RestoreBuiltinParamsState(saved);
    EXPECT_EQ(std::memcmp(device.GetViewMatrix().m_Data, Numbered().m_Data, sizeof(Matrix4x4f)), 0);
}

TEST_F(GfxDeviceStateTest, StatisticsSaveRestoreAndReset)
{
    device.CountBatchedDraw();
    // Saved with the count at 1. The next draw raises it to 2, and restoring goes back to 1, which
    // drops the draws counted in between.
    device.SaveDrawStats();
    device.CountBatchedDraw();
    EXPECT_EQ(device.GetFrameStats().batchedDraws, 2u);
    device.RestoreDrawStats();
    EXPECT_EQ(device.GetFrameStats().batchedDraws, 1u);
    device.BeginFrameStats();
    device.EndFrameStats();
    // Begin and end follow each other directly, so a coarse clock may measure zero; the test asks
    // just for a time that isn't negative.
    EXPECT_GE(device.GetFrameStats().frameTime, 0.0);
    device.ResetFrameStats();
    EXPECT_EQ(device.GetFrameStats().batchedDraws, 0u);
    // A reset clears the counts but leaves the limits at their defaults.
    EXPECT_EQ(device.GetStatsLimits().values[0], 64);
}

TEST(BuiltinParamNameMaps, NamesBothWaysWithExtraAndArrayNames)
{
    // The maps are global and may already be built when this test starts. Remembering that lets
    // the end of the test leave them as they were found.
    const bool built = AreBuiltinParamNameMapsBuilt();
    BuildBuiltinParamNameMaps();
    BuildBuiltinParamNameMaps(); // a second build keeps the first
    ASSERT_TRUE(AreBuiltinParamNameMapsBuilt());
    using Find = bool (*)(const char*, int&);
    using Name = const char* (*)(int);
    struct Group
    {
        Find find;
        Name name;
        int count;
    };
    // For every index in a group the name must lead back to the same index. The count is also the
    // first index out of range, which the "<noninit>" check uses.
    const Group groups[] = {{FindBuiltinPerDrawMatrixParam, GetBuiltinPerDrawMatrixParamName, 6},
                            {FindBuiltinVectorParam, GetBuiltinVectorParamName, 120},
                            {FindBuiltinMatrixParam, GetBuiltinMatrixParamName, 21},
                            {FindBuiltinTextureParam, GetBuiltinTextureParamName, 23}};
    for (const Group& g : groups)
    {
        for (int i = 0; i < g.count; ++i)
        {
            int found = -1;
            EXPECT_TRUE(g.find(g.name(i), found)) << g.name(i);
            EXPECT_EQ(found, i) << g.name(i);
        }
        EXPECT_STREQ(g.name(g.count), "<noninit>");
        EXPECT_STREQ(g.name(-1), "<noninit>");
        int unused = 99;
        EXPECT_FALSE(g.find("durez_NotABuiltin", unused));
        EXPECT_FALSE(g.find("", unused));
        // A failed lookup leaves the output untouched, so callers must go by the returned bool and
        // not by the number.
        EXPECT_EQ(unused, 99);
    }
    struct Named
    {
        Find find;
        const char* name;
        int index;
    };
    // Several names may lead to one index: _World2Shadow and durez_WorldToShadow both give 6.
    // Array elements have names of their own, so durez_World2Shadow2 is 6 + 2 = 8. Such extra
    // names work in one direction only, since each index returns a single name.
    const Named named[] = {
        {FindBuiltinPerDrawMatrixParam, "_Object2World", 0},
        {FindBuiltinPerDrawMatrixParam, "_World2Object", 1},
        {FindBuiltinMatrixParam, "durez_World2Shadow2", 8},
        {FindBuiltinMatrixParam, "_World2Shadow", 6},
        {FindBuiltinMatrixParam, "_LightMatrix0", 15},
        {FindBuiltinMatrixParam, "durez_WorldToShadow", 6},
        {FindBuiltinVectorParam, "glstate_light2_position", 10},
        {FindBuiltinVectorParam, "glstate_light3_spotDirection", 19},
        {FindBuiltinVectorParam, "durez_CameraWorldClipPlanes", 89},
        {FindBuiltinVectorParam, "_ShadowOffsets", 48},
        {FindBuiltinVectorParam, "_Time", 74},
        {FindBuiltinTextureParam, "grey", 4},
    };
    for (const Named& n : named)
    {
        int found = -1;
        EXPECT_TRUE(n.find(n.name, found)) << n.name;
        EXPECT_EQ(found, n.index) << n.name;
    }
    int prefix = -1;
    // Names must match in full. One character too many or a shortened name finds nothing.
    EXPECT_FALSE(FindBuiltinVectorParam("durez_LightColor0x", prefix));
    EXPECT_FALSE(FindBuiltinVectorParam("durez_LightCol", prefix));
    // The first index of an array gives its length, as 6 does with 4 shadow matrices, and the
    // index after it counts as a single entry. An index past the end, such as 120, gives 0.
    EXPECT_EQ(GetBuiltinVectorArraySize(0), 8);
    EXPECT_EQ(GetBuiltinVectorArraySize(1), 1);
    EXPECT_EQ(GetBuiltinVectorArraySize(89), 6);
    EXPECT_EQ(GetBuiltinVectorArraySize(120), 0);
    EXPECT_EQ(GetBuiltinMatrixArraySize(6), 4);
    EXPECT_EQ(GetBuiltinMatrixArraySize(7), 1);
    if (!built)
        DestroyBuiltinParamNameMaps();
    int none = -1;
    // Once the maps are destroyed even a valid name isn't found; if they were built before the
    // test, the lookup still works.
    EXPECT_EQ(FindBuiltinVectorParam("_Time", none), built);
}

TEST(GfxDeviceHelpers, ShaderFeatureLevelsAndTargets)
{
    struct Case
    {
        uint32_t flags;
        int level;
        int target;
    };
    // The strongest requirement decides, and each level goes with one target. No flags at all mean
    // level 2, target 30, while bit 0 alone lowers that to 0 and 20. Bit 14 alone gives level 5
    // and bit 17 alone gives 6, but both together (0x24000) give 7, as bit 18 does by itself.
    const Case cases[] = {
        {0, 2, 30},
        {1, 0, 20},
        {0x21, 1, 25},
        {0xE3, 2, 30},
        {0xEEB, 3, 35},
        {0x1EEB, 4, 40},
        {0x13DEEB, 7, 50},
        {0x10CEEB, 5, 45},
        {0x131EEB, 6, 46},
        {0x24000, 7, 50},
        {1u << 3, 2, 30},
        {0x400, 3, 35},
        {0x800 | 1, 3, 35},
        {1u << 12, 4, 40},
        {1u << 14, 5, 45},
        {1u << 20, 5, 45},
        {1u << 17, 6, 46},
        {1u << 18, 7, 50},
        {0x1EEB | (1u << 17), 6, 46},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetShaderFeatureLevel(c.flags), c.level) << std::hex << c.flags;
        EXPECT_EQ(GetShaderTargetForRequirements(c.flags), c.target) << std::hex << c.flags;
    }
}

TEST(GfxDeviceHelpers, AspectFitAndFlippedRectangles)
{
    // The full width is used, so the height is 100 * 9 / 16 = 56.25, cut to 56, and the rest is
    // split evenly: (100 - 56) / 2 = 22. The second case is the same with the axes swapped.
    EXPECT_EQ(CalculateAspectFitRect(16, 9, 100, 100), (RectInt{0, 22, 100, 56}));
    EXPECT_EQ(CalculateAspectFitRect(9, 16, 100, 100), (RectInt{22, 0, 56, 100}));
    EXPECT_EQ(CalculateAspectFitRect(4, 3, 800, 600), (RectInt{0, 0, 800, 600}));
    // A zero on either side of the aspect ratio gives an empty rectangle, so nothing is divided by
    // it.
    EXPECT_EQ(CalculateAspectFitRect(0, 9, 100, 100), RectInt());
    EXPECT_EQ(CalculateAspectFitRect(16, 0, 100, 100), RectInt());

    RenderSurfaceBase back;
    back.height = 100;
    back.isBackBuffer = 1;
    RectInt rect{5, 10, 30, 20};
    FlipRectForTarget(&back, rect);
    // The new y is the surface height minus the old top edge: 100 - (10 + 20) = 70. Position x and
    // the size stay as they are.
    EXPECT_EQ(rect, (RectInt{5, 70, 30, 20}));
    RectInt past{0, 90, 10, 30}; // reaches above the top: clamped at 0
    FlipRectForTarget(&back, past);
    // The top edge is at 90 + 30 = 120, so the flipped y would be -20. It is raised to 0 and the
    // height loses the same 20, leaving 10.
    EXPECT_EQ(past, (RectInt{0, 0, 10, 10}));
    RenderSurfaceBase texture;
    texture.height = 100;
    RectInt kept{5, 10, 30, 20};
    FlipRectForTarget(&texture, kept);
    EXPECT_EQ(kept, (RectInt{5, 10, 30, 20}));
    // A texture is left alone until this flag marks it as flipped; then it is treated like the
    // back buffer.
    texture.flags = kSurfaceCreateFlipped;
    FlipRectForTarget(&texture, kept);
    EXPECT_EQ(kept, (RectInt{5, 70, 30, 20}));
    // A null target has to be accepted. There is no value to compare, so the check is that the
    // call returns.
    FlipRectForTarget(nullptr, kept);
}

namespace
{
// Kept at namespace scope so that the reloader lambdas can count without capturing anything.
int g_TextureReloads = 0;
int g_RenderTextureReloads = 0;
} // namespace

TEST(GfxDeviceHelpers, ReloadGraphicsResourcesByFlag)
{
    SetGfxResourceReloaders([] { ++g_TextureReloads; }, [] { ++g_RenderTextureReloads; });
    struct Case
    {
        uint32_t flags;
        int textures;
        int renderTextures;
        size_t shaderLines;
    };
    // Flag 4 reloads textures, 1 reloads render textures, and 2 logs one line because shaders
    // can't be reloaded. The flags act independently, so 7 does all three.
    const Case cases[] = {{0, 0, 0, 0}, {4, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}, {7, 1, 1, 1}};
    for (const Case& c : cases)
    {
        // Reset for each row, because the expected numbers are per call and not running totals.
        g_TextureReloads = g_RenderTextureReloads = 0;
        LogCapture capture;
        ReloadGraphicsResources(c.flags);
        EXPECT_EQ(g_TextureReloads, c.textures) << c.flags;
        EXPECT_EQ(g_RenderTextureReloads, c.renderTextures) << c.flags;
        EXPECT_EQ(capture.Count("Cannot reload shaders on this platform"), c.shaderLines) << c.flags;
    }
    SetGfxResourceReloaders(nullptr, nullptr);
    // 5 is 4 | 1, the two flags that would call a reloader, so both missing functions are covered.
    ReloadGraphicsResources(5); // nothing installed: nothing happens
}
