/*
 * Checks the shader inputs for billboards: registered names, keyword and vertex layout, the
 * vectors worked out from a camera matrix, and the scope that applies them and later puts the old
 * values back. The fixture makes the name and keyword registries first and the billboard statics
 * after them, and tears down in reverse just what it made itself. The tests write to one parameter
 * block and one keyword set, both owned by the fixture, and read the results from there.
 */
#include "Runtime/Graphics/BillboardShaderParams.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Formats/VertexLayout.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
constexpr float kPi = 3.14159265f;

// Works whether or not the registries already exist in the process. The three flags record what
// SetUp found or made, so that TearDown leaves shared state as it was.
class BillboardShaderParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!IsPropertyNameRegistryCreated())
        {
            ASSERT_TRUE(CreatePropertyNameRegistry());
            // Set after the assertion, which leaves SetUp on failure. TearDown still runs then and
            // must not destroy a registry that was not made.
            madeNames = true;
        }
        if (!IsShaderKeywordRegistryCreated())
        {
            ASSERT_TRUE(RegisterBuiltinShaderKeywords());
            madeKeywords = true;
        }
        // Has to be read before the create call, after which the answer would be true in either
        // case.
        hadStatics = AreBillboardStaticsCreated();
        CreateBillboardStatics();
        params.Reset();
        keyword = GetBillboardFaceCameraPosKeyword();
        ASSERT_GE(keyword, 0);
    }
    void TearDown() override
    {
        // Statics go first, then the registries that hold their keyword and names: the reverse of
        // SetUp.
        if (!hadStatics)
            DestroyBillboardStatics();
        if (madeKeywords)
            CleanupShaderKeywords();
        if (madeNames)
            DestroyPropertyNameRegistry();
    }
    // A world-to-camera matrix whose third row (the view axis) and first row are given.
    static Matrix4x4f CameraMatrix(const Vector3f& viewAxis, const Vector3f& firstRow)
    {
        Matrix4x4f m;
        Matrix4x4fSetIdentity(m);
        // Fills rows 2 and 0 and leaves the middle row as identity. The result is therefore not a
        // proper rotation for many inputs, but the expected vectors follow from the two given rows
        // alone.
        for (int c = 0; c < 3; ++c)
        {
            m.Get(2, c) = (&viewAxis.x)[c];
            m.Get(0, c) = (&firstRow.x)[c];
        }
        return m;
    }
    // Compares with a tolerance because the values come from normalising and atan2. `what` names
    // the failing case, as several cases share one test body.
    static void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
        EXPECT_NEAR(actual.w, expected.w, 1e-5f) << what;
    }

    bool madeNames = false, madeKeywords = false, hadStatics = false;
    BuiltinShaderParamValues params;
    ShaderKeywordSet keywords;
    int32_t keyword = -1;
};

TEST_F(BillboardShaderParamsTest, TheNamesAndTheKeywordAreRegisteredAtStartUp)
{
    const struct
    {
        BillboardProperty property;
        const char* name;
        int builtinVector; // -1: a name of its own
    } names[] = {
        {BillboardProperty::kTangent, "durez_BillboardTangent", kBuiltinVectorBillboardTangent},
        {BillboardProperty::kNormal, "durez_BillboardNormal", kBuiltinVectorBillboardNormal},
        {BillboardProperty::kCameraParams, "durez_BillboardCameraParams",
         kBuiltinVectorBillboardCameraParams},
        {BillboardProperty::kInfo, "durez_BillboardInfo", -1},
        {BillboardProperty::kSize, "durez_BillboardSize", -1},
        {BillboardProperty::kImageTexCoords, "durez_BillboardImageTexCoords", -1},
    };
    for (const auto& n : names)
    {
        EXPECT_STREQ(GetBillboardPropertyNameString(n.property), n.name);
        const FastPropertyName id = GetBillboardPropertyName(n.property);
        EXPECT_TRUE(id.IsValid()) << n.name;
        // Looking the name up by its string must lead to the same id, so a material that sets it
        // by name and the renderer that uses the enum meet at one property.
        EXPECT_EQ(id.index, FastPropertyNameFromString(n.name)) << n.name;
        if (n.builtinVector >= 0)
        {
            int index = -1;
            ASSERT_TRUE(FindBuiltinVectorParam(n.name, index)) << n.name;
            EXPECT_EQ(index, n.builtinVector) << n.name;
            // A builtin name carries its slot in the id: the flag bits combined with the vector's
            // index, the same index that FindBuiltinVectorParam reports.
            EXPECT_EQ(uint32_t(id.index), kFastPropertyNameBuiltinVector | uint32_t(n.builtinVector))
                << n.name;
        }
        else
        {
            EXPECT_FALSE(id.IsBuiltin()) << n.name;
        }
    }
    // The six properties are numbered 0 to 5, so 6 and -1 test both ends of the range. An invalid
    // value gives an invalid id or a null string.
    EXPECT_FALSE(GetBillboardPropertyName(BillboardProperty(6)).IsValid());
    EXPECT_EQ(GetBillboardPropertyNameString(BillboardProperty(-1)), nullptr);
    EXPECT_EQ(keyword, ShaderKeywordGetOrCreate("BILLBOARD_FACE_CAMERA_POS"));
    // The index lies past the builtin keywords, so this one is added at run time and its number
    // has to be asked for rather than assumed.
    EXPECT_GE(keyword, kBuiltinShaderKeywordCount);

    // The billboard layout: position Float x3 at 0, the two coordinates Float x2 at 12 and 20.
    const VertexChannelsInfo& layout = GetBillboardVertexChannels();
    // Offsets are packed: three floats take 12 bytes, and the first coordinate pair takes 8 more,
    // which puts the second at 20.
    const struct
    {
        VertexChannel channel;
        uint8_t offset, dimension;
    } channels[] = {{VertexChannel::kPosition, 0, 3},
                    {VertexChannel::kTexCoord0, 12, 2},
                    {VertexChannel::kTexCoord1, 20, 2}};
    for (const auto& c : channels)
    {
        const uint8_t* entry = layout.channels[size_t(c.channel)];
        EXPECT_EQ(entry[0], 0) << int(c.channel);
        EXPECT_EQ(entry[1], c.offset) << int(c.channel);
        EXPECT_EQ(entry[2], uint8_t(VertexFormat::kFloat)) << int(c.channel);
        // The low three bits of the fourth byte hold the dimension, so the others are masked off.
        // A dimension of 0 marks an absent channel, as the next loop checks.
        EXPECT_EQ(entry[3] & 7, c.dimension) << int(c.channel);
    }
    for (VertexChannel absent : {VertexChannel::kNormal, VertexChannel::kTangent, VertexChannel::kColor})
        EXPECT_EQ(layout.channels[size_t(absent)][3], 0) << int(absent);
    {
        GfxDeviceNull device;
        VertexDeclaration* declaration = GetBillboardVertexDeclaration(device);
        EXPECT_NE(declaration, nullptr);
        EXPECT_EQ(declaration, device.GetVertexDeclaration(layout)) << "the device's cached declaration";
    }

    // Shutdown forgets them; the next start-up finds the same keyword again.
    DestroyBillboardStatics();
    EXPECT_FALSE(AreBillboardStaticsCreated());
    EXPECT_FALSE(GetBillboardPropertyName(BillboardProperty::kNormal).IsValid());
    EXPECT_EQ(GetBillboardFaceCameraPosKeyword(), -1);
    // The getter still returns a layout after shutdown, but an empty one: the position channel has
    // dimension 0. That is also why the declaration below is null.
    EXPECT_EQ(GetBillboardVertexChannels().channels[0][3], 0);
    {
        GfxDeviceNull device;
        EXPECT_EQ(GetBillboardVertexDeclaration(device), nullptr);
    }
    // Created again so that later tests find the statics if they existed before this one. The
    // keyword registry was not torn down, hence the same index.
    CreateBillboardStatics();
    EXPECT_TRUE(AreBillboardStaticsCreated());
    EXPECT_EQ(GetBillboardFaceCameraPosKeyword(), keyword);
}

// Tangent Z x up (normalised), normal up x tangent, yaw atan2(-tangent.x, tangent.z) in [0, 2 pi).
TEST_F(BillboardShaderParamsTest, TheVectorsForCamerasLookingEveryWay)
{
    // Worked through for +z: (0,0,1) x (0,1,0) = (-1,0,0), then (0,1,0) x (-1,0,0) = (0,0,1), and
    // atan2(1, 0) = pi / 2. For -z the angle is atan2(-1, 0) = -pi / 2, and adding 2 pi gives 3 pi
    // / 2. The two near-vertical rows bracket the cut-off: 0.0005 squared is 2.5e-7 and falls back
    // to the first row, 0.002 squared is 4e-6 and does not. Their first row differs from the
    // computed tangent, so the branch taken is visible.
    const struct
    {
        const char* what;
        Vector3f viewAxis, firstRow;
        Vector3f tangent, normal;
        float yaw;
    } cases[] = {
        {"along +z", {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        {"along +x", {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {1, 0, 0}, 0.0f},
        {"along -x", {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, kPi},
        {"along -z: a negative angle moved up by 2 pi",
         {0, 0, -1},
         {-1, 0, 0},
         {1, 0, 0},
         {0, 0, -1},
         3 * kPi / 2},
        {"tilted up: the tangent normalised", {0, 0.6f, 0.8f}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        {"straight up: the first row as it is",
         {0, 1, 0},
         {0.6f, 0, 0.8f},
         {0.6f, 0, 0.8f},
         {0.8f, 0, -0.6f},
         2 * kPi - std::atan2(0.6f, 0.8f)},
        {"straight down", {0, -1, 0}, {1, 0, 0}, {1, 0, 0}, {0, 0, -1}, 3 * kPi / 2},
        {"almost up: a tangent of squared length 2.5e-7 counts as none",
         {0, 1, 0.0005f},
         {0.6f, 0, 0.8f},
         {0.6f, 0, 0.8f},
         {0.8f, 0, -0.6f},
         2 * kPi - std::atan2(0.6f, 0.8f)},
        {"nearly up: a tangent of squared length 4e-6 is normalised",
         {0, 1, 0.002f},
         {0.6f, 0, 0.8f},
         {-1, 0, 0},
         {0, 0, 1},
         kPi / 2},
    };
    for (const auto& c : cases)
    {
        const BillboardVectors v = CalculateBillboardVectors(CameraMatrix(c.viewAxis, c.firstRow));
        ExpectVector(Vector4f(v.tangent.x, v.tangent.y, v.tangent.z, 0),
                     Vector4f(c.tangent.x, c.tangent.y, c.tangent.z, 0), c.what);
        ExpectVector(Vector4f(v.normal.x, v.normal.y, v.normal.z, 0),
                     Vector4f(c.normal.x, c.normal.y, c.normal.z, 0), c.what);
        EXPECT_NEAR(v.yaw, c.yaw, 1e-5f) << c.what;
        EXPECT_GE(v.yaw, 0.0f) << c.what;
        // The range is half open: a full turn has to come out as 0. For -x, atan2 may give pi or
        // -pi depending on the sign of zero, and the shift by 2 pi brings both to pi.
        EXPECT_LT(v.yaw, 2 * kPi) << c.what;
    }
}

TEST_F(BillboardShaderParamsTest, SettingWritesTheBlockAndTheKeyword)
{
    const Matrix4x4f camera = CameraMatrix(Vector3f(0, 0, -1), Vector3f(-1, 0, 0));
    // On first and off second, with the same keyword set, so the second pass shows that a false
    // flag clears a keyword that was enabled.
    for (bool face : {true, false})
    {
        // Reset on each pass, so the check below proves that this call marked the block as
        // changed.
        params.dirty = 0;
        SetBillboardShaderParams(keywords, params, face, camera, Vector3f(1, 2, 3));
        EXPECT_EQ(ShaderKeywordSetIsEnabled(keywords, keyword), face);
        EXPECT_EQ(params.dirty, 1);
        ExpectVector(params.vectors[kBuiltinVectorBillboardTangent], Vector4f(1, 0, 0, 0), "tangent");
        ExpectVector(params.vectors[kBuiltinVectorBillboardNormal], Vector4f(0, 0, -1, 0), "normal");
        // The camera position fills x, y and z, and the yaw travels in w. This camera looks along
        // -z, which gives 3 pi / 2.
        ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], Vector4f(1, 2, 3, 3 * kPi / 2),
                     "camera");
    }
}

// A scope that was applied puts back the keyword exactly as it found it (on or off) and the three
// vectors; one that was never applied touches nothing.
TEST_F(BillboardShaderParamsTest, AScopedStateRestoresOnlyWhatItChanged)
{
    // Twelve different numbers, so a vector restored to the wrong slot or with swapped components
    // would show.
    const Vector4f before[3] = {Vector4f(1, 2, 3, 4), Vector4f(5, 6, 7, 8), Vector4f(9, 10, 11, 12)};
    const int slots[3] = {kBuiltinVectorBillboardTangent, kBuiltinVectorBillboardNormal,
                          kBuiltinVectorBillboardCameraParams};
    const Matrix4x4f camera = CameraMatrix(Vector3f(1, 0, 0), Vector3f(0, 0, -1));
    // Covers a keyword switched on, switched off, and already on when applied. In that last case
    // the scope must not turn it off at the end. The final two rows never apply the state.
    const struct
    {
        bool keywordBefore, apply, faceCameraPosition;
    } cases[] = {
        {false, true, true},  {true, true, false},  {true, true, true},
        {false, false, true}, {true, false, false},
    };
    for (const auto& c : cases)
    {
        keywords = ShaderKeywordSet();
        ShaderKeywordSetSet(keywords, keyword, c.keywordBefore);
        // Shows that the scope puts back its own keyword and does not overwrite the whole set.
        ShaderKeywordSetEnable(keywords, kShaderKeywordFogLinear); // an unrelated keyword
        for (int i = 0; i < 3; ++i)
            params.vectors[slots[i]] = before[i];
        params.dirty = 0;
        {
            ScopedBillboardState state(keywords, params);
            // Building the scope changes nothing; the values are written by Apply, which a caller
            // may skip.
            EXPECT_FALSE(state.IsApplied());
            if (c.apply)
            {
                state.Apply(c.faceCameraPosition, camera, Vector3f(-4, 5, 6));
                EXPECT_TRUE(state.IsApplied());
                EXPECT_EQ(ShaderKeywordSetIsEnabled(keywords, keyword), c.faceCameraPosition);
                ExpectVector(params.vectors[kBuiltinVectorBillboardTangent], Vector4f(0, 0, 1, 0), "applied");
                // The view axis +x gives the tangent (0,0,1), so the yaw in w is atan2(0, 1) = 0.
                ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], Vector4f(-4, 5, 6, 0),
                             "applied");
            }
        }
        // The scope has ended here, so its destructor has already run.
        EXPECT_EQ(ShaderKeywordSetIsEnabled(keywords, keyword), c.keywordBefore)
            << c.keywordBefore << c.apply << c.faceCameraPosition;
        EXPECT_TRUE(ShaderKeywordSetIsEnabled(keywords, kShaderKeywordFogLinear));
        for (int i = 0; i < 3; ++i)
            ExpectVector(params.vectors[slots[i]], before[i], "restored");
        // The flag itself is not put back. Restoring the vectors changes the block once more, so
        // it stays marked after an applied scope.
        EXPECT_EQ(params.dirty, c.apply ? 1 : 0) << "a scope that was not applied leaves the block unchanged";
    }
}

// Nested scopes (a camera drawn inside another camera's loop) unwind in order.
TEST_F(BillboardShaderParamsTest, NestedScopesUnwindInOrder)
{
    // A w of 1 differs from both yaws used below (pi / 2 and 0), so the last check can tell the
    // starting value from a leftover one.
    params.vectors[kBuiltinVectorBillboardCameraParams] = Vector4f(0, 0, 0, 1);
    {
        ScopedBillboardState outer(keywords, params);
        outer.Apply(true, CameraMatrix(Vector3f(0, 0, 1), Vector3f(1, 0, 0)), Vector3f(1, 1, 1));
        {
            ScopedBillboardState inner(keywords, params);
            // Differs from the outer scope in keyword, position and view axis, so whatever the
            // inner scope failed to put back would show after it ends.
            inner.Apply(false, CameraMatrix(Vector3f(1, 0, 0), Vector3f(0, 0, -1)), Vector3f(2, 2, 2));
            EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, keyword));
            EXPECT_EQ(params.vectors[kBuiltinVectorBillboardCameraParams].x, 2.0f);
        }
        // Back to the outer scope's values, not to those from before both scopes: the keyword is
        // on again and the yaw is pi / 2 for +z.
        EXPECT_TRUE(ShaderKeywordSetIsEnabled(keywords, keyword));
        ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], Vector4f(1, 1, 1, kPi / 2),
                     "outer");
    }
    // The fixture's keyword set starts empty, so off is the state that the outer scope found.
    EXPECT_FALSE(ShaderKeywordSetIsEnabled(keywords, keyword));
    ExpectVector(params.vectors[kBuiltinVectorBillboardCameraParams], Vector4f(0, 0, 0, 1), "before");
}
} // namespace
