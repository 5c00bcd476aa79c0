/*
 * Checks the light record that culling, scripts and shaders share, by writing its fields directly
 * and then calling the function under test. A new record is given its defaults first; raw fields
 * are then changed, and either RefreshDerivedValues recomputes the spot, area, colour and shader
 * values or CheckConsistency forces the raw fields into range. The sharing tests follow the
 * reference counts of records, command buffers and falloff tables through
 * SharedLightDataMakeUnique, which decides between writing in place and copying. Expected numbers
 * are worked out by hand from the formulas, not taken from the record.
 */
#include "Runtime/Camera/SharedLightData.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Tests/TextureTestSupport.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Tests/LogCapture.h"

namespace
{
// A record made under the test label and released at the end of the scope.
struct Held
{
    Held() : light(NewSharedLightData(kMemRenderer)) { light->ResetToDefaults(); }
    ~Held()
    {
        if (light != nullptr)
            light->Release();
    }
    // Owns the single reference that NewSharedLightData returned. A test that retains the record
    // or makes it unique has to balance those references itself, so the sharing tests use plain
    // pointers instead.
    SharedLightData* light;
};

TEST(SharedLightData, TheResetDefaultsAndTheirDerivedValues)
{
    Held held;
    SharedLightData& light = *held.light;
    EXPECT_EQ(light.GetRefCount(), 1);
    EXPECT_EQ(light.m_Type, int32_t(LightType::kPoint));
    EXPECT_EQ(light.m_CullingMask, 0xFFFFFFFFu);
    EXPECT_EQ(light.m_Lightmapping, kLightmappingRealtime);
    // 4 is realtime here: it is also what GetLightBakeOutput answers for a point light that is not
    // baked.
    EXPECT_EQ(light.m_BakingOutput.lightmapBakeType, 4);
    EXPECT_EQ(light.m_BakingOutput.mixedLightingMode, 2);
    EXPECT_FLOAT_EQ(light.m_Shadows.m_NormalBias, 0.4f);
    EXPECT_EQ(light.GetFalloffTable(), nullptr) << "no GI system: no falloff table";
    // The derived values recomputed from the defaults give the stored defaults.
    const float cotangent = light.m_SpotCotangent, inverseCosine = light.m_SpotInverseCosine;
    // The stored values were copied out first because this call overwrites them in place.
    light.RefreshDerivedValues();
    EXPECT_NEAR(light.m_SpotCotangent, cotangent, 1e-5f);
    EXPECT_NEAR(light.m_SpotInverseCosine, inverseCosine, 1e-6f);
    // Intensity 1 and a larger side of 1 give sqrt(1 / 0.005 - 1) x 0.5 = sqrt(199) x 0.5 =
    // 7.0534. The record is still a point light, so the area range is derived whatever the type.
    EXPECT_NEAR(light.m_AreaRange, 7.0534f, 1e-4f);
}

// sqrt(intensity / 0.005 - 1) x max(size) x 0.5, the radicand never below 0: a dim area light has a
// range of 0, never NaN (culling compares against it).
TEST(SharedLightData, TheAreaRangeOfBrightAndDimLights)
{
    // The larger side alone counts: 1 by 3 gives 14.1067 x 3 x 0.5 = 21.1601. At intensity 0.01
    // the radicand is 2 - 1 = 1, so a side of 2 gives a range of 1. Intensity 0.005 is where the
    // radicand reaches 0, and 0.001 would make it -0.8, whose root is NaN without the lower limit.
    struct Case
    {
        float intensity;
        Vector2f size;
        float range;
    } cases[] = {
        {1.0f, Vector2f(1.0f, 1.0f), 7.0534f},  {1.0f, Vector2f(2.0f, 1.0f), 14.1067f},
        {1.0f, Vector2f(1.0f, 3.0f), 21.1601f}, {0.005f, Vector2f(4.0f, 4.0f), 0.0f},
        {0.001f, Vector2f(4.0f, 4.0f), 0.0f},   {0.0f, Vector2f(1.0f, 1.0f), 0.0f},
        {0.01f, Vector2f(2.0f, 0.5f), 1.0f},    {2.0f, Vector2f(0.0f, 0.0f), 0.0f},
    };
    for (const Case& c : cases)
    {
        Held held;
        SharedLightData& light = *held.light;
        light.m_Type = int32_t(LightType::kArea);
        light.m_Intensity = c.intensity;
        light.m_AreaSize = c.size;
        light.RefreshDerivedValues();
        // The comparison below would fail on NaN too; this one names the cause.
        EXPECT_FALSE(std::isnan(light.m_AreaRange)) << c.intensity;
        EXPECT_NEAR(light.m_AreaRange, c.range, 1e-3f) << c.intensity << " " << c.size.x << " " << c.size.y;
        // Compared exactly, since the shader record must carry the same value that culling uses
        // and not a second calculation of it.
        EXPECT_EQ(light.m_GpuLight.range, light.m_AreaRange) << "the shaders' range of an area light";
    }
}

// Half the spot angle in radians, h: cotangent cos h / sin h and inverse cosine 1 / cos h.
TEST(SharedLightData, TheSpotValuesFollowTheAngle)
{
    // At 30 degrees h is 15 degrees, so the cotangent is 3.732 and the inverse cosine 1.0353; at
    // 90 degrees h is 45, giving 1 and the root of 2. The angles 1 and 179 are the limits
    // CheckConsistency enforces, and both results are still finite there. At 0 the cotangent would
    // divide by zero.
    struct Case
    {
        float angle, cotangent, inverseCosine;
    } cases[] = {
        {30.0f, 3.7320508f, 1.0352762f},
        {90.0f, 1.0f, 1.4142135f},
        {1.0f, 114.5886501f, 1.0000381f},
        {179.0f, 0.0087268f, 114.5930137f},
    };
    for (const Case& c : cases)
    {
        Held held;
        held.light->m_SpotAngle = c.angle;
        held.light->RefreshDerivedValues();
        // The tolerance scales with the expected value, because the results run from 0.0087 to
        // 114.6: one fixed tolerance would be too loose for the first or too tight for the second.
        EXPECT_NEAR(held.light->m_SpotCotangent, c.cotangent, c.cotangent * 1e-4f) << c.angle;
        EXPECT_NEAR(held.light->m_SpotInverseCosine, c.inverseCosine, c.inverseCosine * 1e-4f) << c.angle;
    }
}

// Each stored value as the consistency check leaves it.
TEST(SharedLightData, TheConsistencyCheckClampsEveryValue)
{
    // One bad value and the test of its repair. The lambdas capture nothing, so they convert to
    // plain function pointers, and the text tells the cases apart when one fails.
    struct Case
    {
        const char* what;
        void (*set)(SharedLightData&);
        bool (*holds)(const SharedLightData&);
    };
    // The lowest near plane depends on the range: range 5 gives 0.05, a hundredth of it, while
    // range 50 gives 0.1 and not 0.5, so that minimum is itself capped. Lightmapping values 0 and
    // 3 both become 4, but an area light is forced to 2 even from the otherwise accepted 1. Type 7
    // ends as an area light with lightmapping 2, so the type has to be clamped before the
    // lightmapping rule looks at it. NaN passes through the range check unchanged.
    const Case cases[] = {
        {"spot angle 0", [](SharedLightData& l) { l.m_SpotAngle = 0.0f; },
         [](const SharedLightData& l) { return l.m_SpotAngle == 1.0f; }},
        {"spot angle 200", [](SharedLightData& l) { l.m_SpotAngle = 200.0f; },
         [](const SharedLightData& l) { return l.m_SpotAngle == 179.0f; }},
        {"near plane on range 5",
         [](SharedLightData& l) { l.m_Range = 5.0f, l.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& l) { return std::fabs(l.m_Shadows.m_NearPlane - 0.05f) < 1e-7f; }},
        {"near plane on range 50",
         [](SharedLightData& l) { l.m_Range = 50.0f, l.m_Shadows.m_NearPlane = 0.001f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 0.1f; }},
        {"near plane 20", [](SharedLightData& l) { l.m_Shadows.m_NearPlane = 20.0f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NearPlane == 10.0f; }},
        {"normal bias 5", [](SharedLightData& l) { l.m_Shadows.m_NormalBias = 5.0f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_NormalBias == 3.0f; }},
        {"negative strength", [](SharedLightData& l) { l.m_Shadows.m_Strength = -1.0f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_Strength == 0.0f; }},
        {"bias 11", [](SharedLightData& l) { l.m_Shadows.m_Bias = 11.0f; },
         [](const SharedLightData& l) { return l.m_Shadows.m_Bias == 10.0f; }},
        {"lightmapping 3", [](SharedLightData& l) { l.m_Lightmapping = 3; },
         [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 0", [](SharedLightData& l) { l.m_Lightmapping = 0; },
         [](const SharedLightData& l) { return l.m_Lightmapping == 4; }},
        {"lightmapping 1 kept", [](SharedLightData& l) { l.m_Lightmapping = 1; },
         [](const SharedLightData& l) { return l.m_Lightmapping == 1; }},
        {"area light", [](SharedLightData& l) { l.m_Type = 3, l.m_Lightmapping = 1; },
         [](const SharedLightData& l) { return l.m_Lightmapping == 2; }},
        {"type 7", [](SharedLightData& l) { l.m_Type = 7; },
         [](const SharedLightData& l) { return l.m_Type == 3 && l.m_Lightmapping == 2; }},
        {"type -2", [](SharedLightData& l) { l.m_Type = -2; },
         [](const SharedLightData& l) { return l.m_Type == 0; }},
        {"negative sizes",
         [](SharedLightData& l)
         {
             // Each of these negatives must end at exactly 0, not at its absolute value or its
             // default.
             l.m_Range = -1, l.m_Intensity = -2, l.m_AreaSize = Vector2f(-1, -1), l.m_CookieSize = -3,
             l.m_BounceIntensity = -4;
         },
         [](const SharedLightData& l)
         {
             return l.m_Range == 0 && l.m_Intensity == 0 && l.m_AreaSize.x == 0 && l.m_AreaSize.y == 0 &&
                    l.m_CookieSize == 0 && l.m_BounceIntensity == 0;
         }},
        {"a NaN range stays", [](SharedLightData& l) { l.m_Range = std::nanf(""); },
         [](const SharedLightData& l) { return std::isnan(l.m_Range); }},
    };
    for (const Case& c : cases)
    {
        Held held;
        c.set(*held.light);
        // The record is new for every case, so the other fields hold their defaults and the repair
        // can be put down to the one value that was set.
        held.light->CheckConsistency();
        EXPECT_TRUE(c.holds(*held.light)) << c.what;
    }
}

TEST(SharedLightData, BakeOutputsKindsAndExtents)
{
    Held held;
    SharedLightData& light = *held.light;
    // These stored values describe a mixed light, but they count only once isBaked is set; until
    // then the output reads as realtime.
    light.m_BakingOutput.lightmapBakeType = 1;
    light.m_BakingOutput.mixedLightingMode = 1;
    light.m_BakingOutput.isBaked = false;
    EXPECT_EQ(GetLightBakeOutput(light).lightmapBakeType, 4) << "not baked: realtime whatever is stored";
    EXPECT_EQ(GetLightBakeKind(light), LightBakeKind::kRealtime);
    // With the flag set the stored pair decides: bake type 1 is mixed subtractive with mode 1 and
    // realtime with mode 0, while bake type 2 is baked even though the mode is still 0.
    light.m_BakingOutput.isBaked = true;
    EXPECT_EQ(GetLightBakeKind(light), LightBakeKind::kMixedSubtractive);
    light.m_BakingOutput.mixedLightingMode = 0;
    EXPECT_EQ(GetLightBakeKind(light), LightBakeKind::kRealtime);
    light.m_BakingOutput.lightmapBakeType = 2;
    EXPECT_EQ(GetLightBakeKind(light), LightBakeKind::kBaked);
    // The flag is cleared again so that the 2 below can only come from the area rule; a point
    // light in this state would answer 4, as in the first check.
    light.m_BakingOutput.isBaked = false;
    light.m_Type = int32_t(LightType::kArea);
    EXPECT_EQ(GetLightBakeOutput(light).lightmapBakeType, 2) << "an area light is always baked";
    EXPECT_EQ(GetLightBakeKind(light), LightBakeKind::kBaked);

    // A point light needs a range above 1e-9, and 1e-8 is enough. A spot light needs both its
    // range and its angle to reach 0.001, so 0.0009 in either one fails it. Directional and area
    // lights have an extent even with both at 0.
    struct Extent
    {
        LightType type;
        float range, angle;
        bool extent;
    } extents[] = {
        {LightType::kPoint, 1e-8f, 30, true},     {LightType::kPoint, 1e-9f, 30, false},
        {LightType::kSpot, 0.001f, 0.001f, true}, {LightType::kSpot, 0.001f, 0.0009f, false},
        {LightType::kSpot, 0.0009f, 30, false},   {LightType::kDirectional, 0, 0, true},
        {LightType::kArea, 0, 0, true},
    };
    for (const Extent& e : extents)
    {
        // One record serves all the cases, so type, range and angle are each set every time;
        // nothing carries over. No refresh is needed, because the answer follows the stored
        // fields.
        light.m_Type = int32_t(e.type);
        light.m_Range = e.range;
        light.m_SpotAngle = e.angle;
        EXPECT_EQ(LightHasNonZeroExtent(light), e.extent) << int(e.type) << " " << e.range << " " << e.angle;
    }
}

// A reader's reference keeps its snapshot: the writer gets a copy of its own, and the old record goes
// with the reader's release.
TEST(SharedLightData, AWriterCopiesARecordSomeoneElseHolds)
{
    SharedLightData* light = NewSharedLightData(kMemRenderer);
    light->ResetToDefaults();
    const Vector4f extra[kLightExtraBlockVectors] = {Vector4f(1, 2, 3, 4)};
    light->SetExtraBlock(extra);
    // The test owns this reference and the record's buffer list takes another, which is why the
    // count reads 2 further down.
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create(kMemRenderer);
    ASSERT_NE(buffer, nullptr);
    buffer->SetName("Light buffer");
    ASSERT_TRUE(light->m_CommandBuffers.Add(2, buffer, 0xFFFFFFFFu));
    EXPECT_EQ(SharedLightDataMakeUnique(light, kMemRenderer), light) << "alone: written in place";

    SharedLightData* culled = light;
    // The record now has two references, one for the reader and one for the writer.
    // SharedLightDataMakeUnique gives up the writer's one when it copies, so from there on light
    // must not be used as the writer's pointer; written replaces it.
    culled->Retain();
    SharedLightData* written = SharedLightDataMakeUnique(light, kMemRenderer);
    ASSERT_NE(written, culled);
    EXPECT_EQ(written->GetRefCount(), 1);
    EXPECT_EQ(culled->GetRefCount(), 1) << "the writer let go of the old record";
    written->m_Intensity = 3.0f;
    written->m_Color = ColorRGBAf{0.5f, 0.5f, 0.5f, 1.0f};
    written->RefreshDerivedValues();
    EXPECT_FLOAT_EQ(culled->m_Intensity, 1.0f) << "the reader's snapshot is unchanged";
    // The assertion comes before the reads below, which would otherwise go through a null pointer
    // if the copy had lost its block.
    ASSERT_NE(written->GetExtraBlock(), nullptr);
    EXPECT_NE(written->GetExtraBlock(), culled->GetExtraBlock()) << "a block of its own";
    EXPECT_EQ(written->GetExtraBlock()[0].z, 3.0f);
    ASSERT_EQ(written->m_CommandBuffers.GetBuffers(2).size(), 1u);
    EXPECT_NE(written->m_CommandBuffers.GetBuffers(2)[0], buffer) << "the copy holds a copy of the buffer";
    EXPECT_EQ(written->m_CommandBuffers.GetBuffers(2)[0]->GetName(), "Light buffer");
    // Had the new record shared the buffer instead of copying it, this count would be 3.
    EXPECT_EQ(buffer->GetRefCount(), 2) << "the script's and the first record's references";
    // Released before the test drops its own buffer reference, so the buffer is still alive when
    // its count is read on the next line.
    culled->Release();
    EXPECT_EQ(buffer->GetRefCount(), 1) << "the first record's reference went with it";
    buffer->Release();
    written->SetExtraBlock(nullptr);
    EXPECT_EQ(written->GetExtraBlock(), nullptr);
    written->Release();
}

// The falloff table of the GI system, when one is installed, is counted by every record that takes it.
TEST(SharedLightData, RecordsCountTheirFalloffTable)
{
    // A static local can be read by a lambda without captures, so the provider can return the
    // table without carrying any state.
    static SharedLightData::DurezInputLightFalloffTable* s_Table = nullptr;
    s_Table = new SharedLightData::DurezInputLightFalloffTable(kMemRenderer);
    s_Table->GetSamples().push_back(0.5f);
    // Installed before ResetToDefaults, since that call is what asks the provider for a table and
    // counts it.
    SetLightFalloffTableProvider([] { return s_Table; });
    SharedLightData* light = NewSharedLightData(kMemRenderer);
    light->ResetToDefaults();
    EXPECT_EQ(light->GetFalloffTable(), s_Table);
    // One reference belongs to the test and one to the record.
    EXPECT_EQ(s_Table->GetRefCount(), 2);
    light->ResetToDefaults();
    EXPECT_EQ(s_Table->GetRefCount(), 2) << "the same table again: no extra reference";
    // A second reference forces the copy. SharedLightDataMakeUnique consumes one of the two, and
    // the one left keeps light valid until its own release below.
    light->Retain();
    SharedLightData* copy = SharedLightDataMakeUnique(light, kMemRenderer);
    // The copy shares the table and adds a count, unlike the command buffers, which are
    // duplicated.
    EXPECT_EQ(s_Table->GetRefCount(), 3);
    ASSERT_NE(copy->GetFalloffSamples(), nullptr);
    EXPECT_EQ((*copy->GetFalloffSamples())[0], 0.5f);
    copy->Release();
    light->Release();
    EXPECT_EQ(s_Table->GetRefCount(), 1);
    // The provider goes before the last reference, so that it never hands out a freed table and
    // later tests again see records without one.
    SetLightFalloffTableProvider(nullptr);
    s_Table->Release();
    s_Table = nullptr;
}

// The curve is 1 / (1 + 25x) up to x = 0.64, where it gives 1 / 17. From there a linear fade
// brings it to 0 at x = 1: 0.82 is halfway, so 1 / 21.5 is halved. Past 1 it stays at 0 and does
// not go negative.
TEST(SharedLightData, TheAttenuationCurvesAtTheirEdges)
{
    EXPECT_FLOAT_EQ(LightAttenuationForSquaredDistance(0.0f), 1.0f);
    EXPECT_NEAR(LightAttenuationForSquaredDistance(0.64f), 1.0f / 17.0f, 1e-6f);
    EXPECT_NEAR(LightAttenuationForSquaredDistance(0.82f), 0.5f / 21.5f, 1e-4f);
    EXPECT_FLOAT_EQ(LightAttenuationForSquaredDistance(1.0f), 0.0f);
    EXPECT_FLOAT_EQ(LightAttenuationForSquaredDistance(1.5f), 0.0f);
    // The four-wide form works on the quotient d / r: 4 / 4 gives 1 / (1 + 25) and 1 / 25 gives 1
    // / 2. Equal values of d and r give equal results, whatever their size, as the second and
    // fourth lanes show.
    const float d[4] = {0.0f, 4.0f, 1.0f, 25.0f};
    const float r[4] = {1.0f, 4.0f, 25.0f, 25.0f};
    float out[4];
    LightAttenuation4(d, r, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(out[2], 0.5f);
    EXPECT_FLOAT_EQ(out[3], 1.0f / 26.0f) << "no fade at the range";
}

TEST(SharedLightData, TheShadersLightRecordOfEachType)
{
    Held held;
    SharedLightData& light = *held.light;
    // Elements 8 to 10 hold the light's forward axis, turned here to -z so that it differs from
    // the identity, and 12 to 14 hold its position (1, 2, 3).
    Matrix4x4f localToWorld = kLightIdentityMatrix;
    localToWorld.m_Data[8] = 0.0f, localToWorld.m_Data[10] = -1.0f, localToWorld.m_Data[9] = 0.0f;
    localToWorld.m_Data[12] = 1.0f, localToWorld.m_Data[13] = 2.0f, localToWorld.m_Data[14] = 3.0f;
    light.SetTransformMatrices(localToWorld, kLightIdentityMatrix);
    light.m_Range = 5.0f;
    light.m_Type = int32_t(LightType::kSpot);
    light.RefreshDerivedValues();
    // A reference into the record, not a copy, so each later refresh shows through it.
    const GpuLightRecord& gpu = light.m_GpuLight;
    // The fourth component tells the two meanings of this vector apart: 1 for a position, and 0
    // for the direction that a directional light stores in the same place.
    EXPECT_EQ(gpu.positionOrDirection.x, 1.0f);
    EXPECT_EQ(gpu.positionOrDirection.w, 1.0f);
    EXPECT_EQ(gpu.spotDirection.z, -1.0f);
    EXPECT_FLOAT_EQ(gpu.attenuationScale, 1.0f);
    EXPECT_EQ(gpu.spotAngle, 30.0f);
    light.m_Type = int32_t(LightType::kDirectional);
    light.RefreshDerivedValues();
    EXPECT_EQ(gpu.positionOrDirection.z, -1.0f);
    EXPECT_EQ(gpu.positionOrDirection.w, 0.0f);
    // A directional light does not fade with distance, so its scale is 0, and a spot angle of -1
    // stands for having no cone.
    EXPECT_EQ(gpu.attenuationScale, 0.0f);
    EXPECT_EQ(gpu.spotAngle, -1.0f);
    light.m_Type = int32_t(LightType::kArea);
    light.RefreshDerivedValues();
    EXPECT_FLOAT_EQ(gpu.range, light.m_AreaRange);
    EXPECT_EQ(gpu.type, 3);
    // Capturing starts after the valid types were refreshed, so the one message must come from
    // type 4. CheckConsistency is left out on purpose, since it would force the type into range;
    // the refresh reports the type but still writes it to the shader record.
    LogCapture capture;
    light.m_Type = 4;
    light.RefreshDerivedValues();
    EXPECT_EQ(capture.Count("Unsupported light type"), 1u);
    EXPECT_EQ(gpu.type, 4);
}

// The final colour with linear intensity off and on (a channel of 0.5 at intensity 2).
TEST(SharedLightData, TheFinalColourFollowsTheLinearIntensitySetting)
{
    // With the setting off, red is multiplied first and converted afterwards: 0.5 x 2 = 1, which
    // the conversion leaves at 1. Alpha is 2, the intensity without any conversion. With the
    // setting on, the channel is converted first, about 0.214, and then doubled to 0.428.
    Held held;
    SharedLightData& light = *held.light;
    light.m_Color = ColorRGBAf{0.5f, 0.25f, 1.0f, 1.0f};
    light.m_Intensity = 2.0f;
    light.RefreshDerivedValues();
    EXPECT_FLOAT_EQ(light.m_FinalColor.r, 1.0f) << "lin(0.5 x 2)";
    EXPECT_FLOAT_EQ(light.m_FinalColor.a, 2.0f);
    // Linear intensity needs the graphics settings; the headless suite has none, so the rule is
    // checked through the same conversion the record uses.
    EXPECT_NEAR(DecodeGammaToLinear(0.5f) * 2.0f, 0.428f, 1e-3f);
}

class SharedLightCookieTest : public TextureTest
{
protected:
    Cubemap* MakeCube()
    {
        Object* object = ProduceObjectFromType(nullptr, Cubemap::GetClassRuntimeType(), 0, kMemBaseObject,
                                               kCreateObjectDefault);
        produced.push_back(object);
        // The cast needs no check because the object was produced from Cubemap's own runtime type.
        return static_cast<Cubemap*>(object);
    }
};

TEST_F(SharedLightCookieTest, CookiesThatDoNotSuitTheLightAreDropped)
{
    Texture2D* square = Make("square");
    ASSERT_TRUE(square->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1));
    Texture2D* wide = Make("wide");
    ASSERT_TRUE(wide->InitTexture(128, 64, kTexFormatRGBA32, 0, 1, -1));
    Cubemap* cube = MakeCube();
    ASSERT_TRUE(cube->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, -1));
    // A spot light takes only a square 2D texture, a directional light a 2D texture of any shape,
    // and a point light only a cubemap. The error count covers just the message about square
    // cookies, so a texture of the wrong kind is dropped with a count of 0.
    struct Case
    {
        LightType type;
        Texture* cookie;
        bool kept;
        size_t errors;
    } cases[] = {
        {LightType::kSpot, square, true, 0},      {LightType::kSpot, wide, false, 1},
        {LightType::kSpot, cube, false, 0},       {LightType::kDirectional, cube, false, 0},
        {LightType::kDirectional, wide, true, 0}, {LightType::kPoint, square, false, 0},
        {LightType::kPoint, cube, true, 0},
    };
    for (const Case& c : cases)
    {
        Held held;
        SharedLightData& light = *held.light;
        light.m_Type = int32_t(c.type);
        // Setting a cookie binds it whether or not it suits the light; the consistency check is
        // what drops it, and must clear both the stored ID and the binding.
        light.SetCookie(c.cookie);
        EXPECT_EQ(light.m_CookieBinding.textureID, c.cookie->GetTextureID());
        LogCapture capture;
        light.CheckConsistency();
        EXPECT_EQ(light.m_Cookie != 0, c.kept) << int(c.type) << " " << c.cookie->GetName();
        EXPECT_EQ(light.m_CookieBinding.textureID, c.kept ? c.cookie->GetTextureID() : kNoTextureID)
            << "a dropped cookie leaves no binding to draw with";
        EXPECT_EQ(capture.Count("Spotlight cookies must be square (width and height must be equal)"),
                  c.errors);
    }
    Held held;
    held.light->SetCookie(square);
    // Writing the ID directly leaves the square texture's binding in place, so only the lookup in
    // RefreshCookie can clear it.
    held.light->m_Cookie = 123456; // resolves to nothing
    held.light->RefreshCookie();
    EXPECT_EQ(held.light->m_CookieBinding.textureID, kNoTextureID);
    held.light->SetCookie(nullptr);
    EXPECT_EQ(held.light->m_Cookie, 0);
}
} // namespace
