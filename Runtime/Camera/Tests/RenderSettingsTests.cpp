// The render settings: defaults, the consistency check, fog, the ambient probe constructions, the
// indirect specular colour, the sun, ApplyAllSettings with its fallbacks and seams, the stored form
// (round trip, the probe's names) and the upgrades of older stored versions.
#include "Runtime/Camera/RenderSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/RenderLoops/ObjectLighting.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// A stand-in under the class name the sun reference names.
class Light : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Light, EditorExtension)
public:
    Light(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};

// Older stored layouts, read as the manager's data.
class LegacyRenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(LegacyRenderSettings, LevelGameManager)
    DECLARE_OBJECT_TRANSFER(LegacyRenderSettings)
public:
    LegacyRenderSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}

    // Stored as the layout's version number and also picks the fields that Transfer writes. It has
    // to be set before the object is transferred, because the type tree and the data must both
    // come from the same version.
    int16_t version = 9;
    StoredColorRGBAf ambientLight{0, 0, 0, 1};                                 // version 1 only
    StoredColorRGBAf sky{0, 0, 0, 1}, equator{0, 0, 0, 1}, ground{0, 0, 0, 1}; // version 2 on
    float intensity = 1.0f;
    int32_t mode = 0;
    StoredColorRGBAf shadow{0, 0, 0, 1}; // "m_MixedShadowColor" up to version 7
    float reflectionIntensity = 1.0f;
    // The upgrade test stores this as true, so a version whose upgrade switches the flag off can
    // be told apart from one that keeps the stored value.
    bool radiance = false;
};
IMPLEMENT_OBJECT_CLASS(Light, 108, "", kObjectClassNone)
IMPLEMENT_OBJECT_CLASS(LegacyRenderSettings, 90104, "", kObjectClassNone)

template <class TransferFunction>
void LegacyRenderSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Records the version in the type tree. The reading side has only this number to decide which
    // upgrade steps apply, so it must match the field choice made below.
    transfer.SetVersion(version);
    // A version 1 layout holds one ambient colour and no m_AmbientMode at all. After such a read
    // the mode and the three colours can only come from the upgrade, not from this object's other
    // members.
    if (version <= 1)
        transfer.Transfer(ambientLight, "m_AmbientLight");
    else
    {
        transfer.Transfer(sky, "m_AmbientSkyColor");
        transfer.Transfer(equator, "m_AmbientEquatorColor");
        transfer.Transfer(ground, "m_AmbientGroundColor");
        transfer.Transfer(mode, "m_AmbientMode");
    }
    transfer.Transfer(intensity, "m_AmbientIntensity");
    // Only the name changes at version 8, not the type or the position. Type-checked reading goes
    // by name, so a reader that asks for the new name alone would miss the colour in data up to
    // version 7.
    transfer.Transfer(shadow, version <= 7 ? "m_MixedShadowColor" : "m_SubtractiveShadowColor");
    transfer.Transfer(reflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(radiance, "m_UseRadianceAmbientProbe");
    // Pads after the trailing bool, as the current streamed form does, so the data ends on a
    // four-byte boundary.
    transfer.Align();
}
IMPLEMENT_OBJECT_TRANSFER(LegacyRenderSettings)

int32_t gColorSpace = -1;
// Answers the shader code's colour space query from a variable, so one test can step through
// several spaces. The cases use 1 for linear, 0 for gamma and -1 for neither; conversions that ask
// for exactly 1 or exactly 0 therefore both leave -1 alone.
int32_t TestColorSpace()
{
    return gColorSpace;
}

Texture2D* gSoftTexture = nullptr;
std::vector<std::string> gLookups;
// Returns the same texture whatever name is asked for. A wrong name would go unnoticed in the
// result, which is why the tests also compare the recorded names.
Texture2D* LookUpTexture(const char* name)
{
    gLookups.push_back(name);
    return gSoftTexture;
}

Object* gMainLight = nullptr;
std::vector<int32_t> gRefreshModes;
// The entries are positional: first the function that returns the main light, then the one that is
// told to refresh the ambient with a mode. Lambdas without captures are enough because both work
// on the globals above.
const RenderSettingsLightServices kLightServices = {
    [] { return gMainLight; },
    [](int32_t mode) { gRefreshModes.push_back(mode); },
};

Cubemap* gReflection = nullptr;
float gReflectionIntensity = -1.0f;
// Counts calls separately from the cubemap, because a call may pass a null cubemap. With the
// pointer alone, such a call would look the same as no call.
int gReflectionCalls = 0;
void TakeReflection(Cubemap* cubemap, float intensity)
{
    gReflection = cubemap;
    gReflectionIntensity = intensity;
    ++gReflectionCalls;
}

ColorRGBAf Gray(float v)
{
    return ColorRGBAf(v, v, v, 1.0f);
}

class RenderSettingsTest : public ShaderTest
{
protected:
    // The game manager classes come first because the settings classes build on them. The && chain
    // stops at the first registration that fails and passes the failure to the caller.
    bool RegisterMoreClasses() override
    {
        return RegisterGameManagerClasses() && Material::RegisterMaterialClass("Core") &&
               RenderSettings::RegisterRenderSettingsClass() && Light::RegisterClass("Core") &&
               LegacyRenderSettings::RegisterClass("Core");
    }
    void SetUp() override
    {
        ShaderTest::SetUp();
        // The device is a member of the fixture, so each test starts with fresh built-in parameter
        // values. TearDown must clear the global pointer again before this object goes away.
        SetGfxDevice(&device);
        gColorSpace = -1;
        SetShaderColorSpaceQuery(&TestColorSpace);
        gLookups.clear();
        gRefreshModes.clear();
        gMainLight = nullptr;
        gReflection = nullptr;
        gReflectionCalls = 0;
        gSoftTexture = Make<Texture2D>();
        // Must be installed before Reset below, since Reset asks for the spot cookie. With the
        // recorded names cleared earlier in this method, each test starts with exactly one look-up
        // on record.
        SetRenderSettingsBuiltinTextureLookup(&LookUpTexture);
        settings = Make<RenderSettings>();
        settings->Reset();
    }
    void TearDown() override
    {
        SetRenderSettingsBuiltinTextureLookup(nullptr);
        SetRenderSettingsLightServices(nullptr);
        SetRenderSettingsDefaultReflectionSink(nullptr);
        SetShaderColorSpaceQuery(nullptr);
        // Swapping with an empty vector releases the storage. A plain clear would keep the
        // capacity allocated in a global after the test has ended.
        std::vector<std::string>().swap(gLookups);
        std::vector<int32_t>().swap(gRefreshModes);
        ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
        // The keyword set is global and fog keywords stay enabled until something clears them, so
        // it is replaced by an empty set to keep one test's fog out of the next.
        keywords = ShaderKeywordSet();
        ClearGlobalShaderProperties();
        // Runs after every test, including those that never created the global shader state and
        // the one that has already destroyed it itself.
        GlobalShaderStateDestroy();
        ClearManagerContext();
        DestroyBuiltinTextures();
        ShaderTest::TearDown();
        // Comes after the base class teardown, so the device is still set while the base class
        // cleans up.
        SetGfxDevice(nullptr);
    }
    template <class T>
    T* Make()
    {
        Object* o =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        produced.push_back(o);
        return static_cast<T*>(o);
    }
    // Finds a built-in vector by its shader name in the null device's values. An unknown name is
    // reported as a test failure and gives a default vector, so a misspelt name cannot pass unseen
    // and does not stop the remaining checks.
    Vector4f Builtin(const char* name)
    {
        for (int i = 0; i < kBuiltinVectorCount; ++i)
            if (std::strcmp(GetBuiltinVectorParamName(i), name) == 0)
                return device.GetBuiltinParamValues().vectors[i];
        ADD_FAILURE() << name;
        return Vector4f();
    }
    static bool KeywordOn(int32_t keyword)
    {
        return ShaderKeywordSetIsEnabled(GetGlobalShaderKeywords(), keyword);
    }
    // Gives -1 when the global property was never set, which keeps a missing property apart from
    // one that holds a texture.
    static int32_t GlobalTextureID(const char* name)
    {
        const ShaderPropertyTexture* texture =
            GetGlobalShaderProperties().GetTexture(FastPropertyNameFromString(name));
        return texture != nullptr ? texture->textureID : -1;
    }
    // A type-checked read of the legacy object's data, as stored render settings.
    RenderSettings* ReadLegacy(LegacyRenderSettings& legacy)
    {
        TypeTree tree;
        BuildObjectTypeTree(legacy, tree, 0);
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), "RenderSettings");
        dynamic_array<uint8_t> data;
        EXPECT_TRUE(WriteObjectToMemory(legacy, data, 0));
        RenderSettings* loaded = Make<RenderSettings>();
        // Fields that the old layout lacks are not touched by the read, so they must hold their
        // defaults first.
        loaded->Reset();
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, *loaded);
        EXPECT_FALSE(reader.IsFailed());
        return loaded;
    }

    GfxDeviceNull device;
    RenderSettings* settings = nullptr;
};

// Alpha is compared like the other channels. This matters for the upgrades, where scaling by the
// intensity also scales alpha.
void ExpectColor(const ColorRGBAf& actual, const ColorRGBAf& expected, const char* what)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f) << what;
    EXPECT_NEAR(actual.g, expected.g, 1e-5f) << what;
    EXPECT_NEAR(actual.b, expected.b, 1e-5f) << what;
    EXPECT_NEAR(actual.a, expected.a, 1e-5f) << what;
}
void ExpectVector(const Vector4f& actual, const Vector4f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-4f) << what;
}

TEST_F(RenderSettingsTest, ResetGivesTheDefaultsAndTheBuiltinSpotCookie)
{
    // This look-up was made by the Reset in SetUp; the test itself has not called anything yet.
    // The comparison also proves that it happened only once.
    EXPECT_EQ(gLookups, std::vector<std::string>{"Soft.psd"});
    EXPECT_EQ(settings->GetDefaultSpotCookie(), gSoftTexture);
    ExpectColor(settings->GetAmbientSkyColor(), ColorRGBAf(0.212f, 0.227f, 0.259f, 1), "sky");
    ExpectColor(settings->GetAmbientEquatorColor(), ColorRGBAf(0.114f, 0.125f, 0.133f, 1), "equator");
    ExpectColor(settings->GetAmbientGroundColor(), ColorRGBAf(0.047f, 0.043f, 0.035f, 1), "ground");
    ExpectColor(settings->GetSubtractiveShadowColor(), ColorRGBAf(0.42f, 0.478f, 0.627f, 1), "shadow");
    ExpectColor(settings->GetFogColor(), Gray(0.5f), "fog");
    ExpectColor(settings->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1), "specular");
    EXPECT_EQ(settings->GetFogMode(), kFogModeExp2);
    EXPECT_FALSE(settings->GetFog());
    EXPECT_EQ(settings->GetFogEndDistance(), 300.0f);
    EXPECT_EQ(settings->GetFogDensity(), 0.01f);
    EXPECT_EQ(settings->GetHaloStrength(), 0.5f);
    EXPECT_EQ(settings->GetFlareFadeSpeed(), 3.0f);
    EXPECT_EQ(settings->GetDefaultReflectionResolution(), 128);
    EXPECT_EQ(settings->GetReflectionBounces(), 1);
    EXPECT_EQ(settings->GetAmbientMode(), kAmbientModeSkybox);

    // Without the look-up the cookie is none (a logged-free null, not a stale reference).
    SetRenderSettingsBuiltinTextureLookup(nullptr);
    settings->Reset();
    EXPECT_EQ(settings->GetDefaultSpotCookie(), nullptr);
}

TEST_F(RenderSettingsTest, TheConsistencyCheckClampsAndRounds)
{
    // Each row pairs an input with its value after the check. The columns are independent of each
    // other, except that the fog end is judged against the fog start.
    struct Case
    {
        int32_t resolution, resolutionAfter;
        float density, densityAfter;
        float halo, haloAfter;
        int32_t bounces, bouncesAfter;
        float fogStart, fogEnd, fogEndAfter;
    };
    // A clamp written with plain comparisons can let a NaN through, because every ordered
    // comparison with it is false. The expected result is 0, and a NaN that survived would fail
    // the equality check.
    const float nan = std::nanf("");
    // The resolution is rounded to the nearest power of two and then held within 16 to 2048: 80
    // lies below the midpoint 96 and gives 64, while 5 rounds to 4 and is raised to 16. Density
    // and halo are held within 0 to 1, bounces within 1 to 5. A fog end below the start becomes
    // start plus 0.01, so 50 and 20 give 50.01, but an end equal to the start is kept, as 10 and
    // 10 show.
    const Case cases[] = {
        {96, 128, 0.5f, 0.5f, 0.5f, 0.5f, 1, 1, 0, 300, 300},
        {80, 64, -1.0f, 0.0f, 2.0f, 1.0f, 0, 1, 10, 10, 10},
        {3000, 2048, 2.0f, 1.0f, -0.5f, 0.0f, 9, 5, 50, 20, 50.01f},
        {5, 16, nan, 0.0f, nan, 0.0f, 5, 5, 0, -1, 0.01f},
        {24, 32, 1.0f, 1.0f, 1.0f, 1.0f, 3, 3, 0, 0, 0}, // a tie goes to the larger
        {0, 16, 0, 0, 0, 0, -3, 1, 0, 0, 0},
        {-64, 16, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {2147483647, 2048, 0, 0, 0, 0, 1, 1, 0, 0, 0},
        {1024, 1024, 0, 0, 0, 0, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resolution);
        // The members are written directly, so out-of-range values reach CheckConsistency as
        // unchecked stored data would.
        settings->m_DefaultReflectionResolution = c.resolution;
        settings->m_FogDensity = c.density;
        settings->m_HaloStrength = c.halo;
        settings->m_ReflectionBounces = c.bounces;
        settings->m_LinearFogStart = c.fogStart;
        settings->m_LinearFogEnd = c.fogEnd;
        settings->CheckConsistency();
        EXPECT_EQ(settings->GetDefaultReflectionResolution(), c.resolutionAfter);
        // Exact comparison is right here, because a clamp returns either its input or one of its
        // bounds. Only the fog end below is computed by an addition and needs a tolerance.
        EXPECT_EQ(settings->GetFogDensity(), c.densityAfter);
        EXPECT_EQ(settings->GetHaloStrength(), c.haloAfter);
        EXPECT_EQ(settings->GetReflectionBounces(), c.bouncesAfter);
        EXPECT_FLOAT_EQ(settings->GetFogEndDistance(), c.fogEndAfter);
    }
}

TEST_F(RenderSettingsTest, FogBuiltinsAndKeywords)
{
    struct Case
    {
        const char* what;
        bool fog;
        int32_t mode;
        float start, end, density;
        Vector4f startAfter, endAfter, densityAfter, params;
        int32_t keyword; // -1: none
    };
    // What the shaders get while fog is off: a range that starts at 10000 and ends at 20000, with
    // density and parameters at zero. A scene with fog disabled must not leave its own start, end
    // or density behind.
    const Vector4f far4(10000, 10000, 10000, 10000), farther4(20000, 20000, 20000, 20000), zero(0, 0, 0, 0);
    // For linear fog the last two parameters are -1 / (end - start) and end / (end - start). With
    // 10 and 110 they are -0.01 and 1.1, so z * distance + w is 1 at distance 10 and 0 at 110.
    // With start and end both 7 the division has no result, and both parameters must be 0 instead.
    // The first two parameters scale with the density in every mode that is on.
    const Case cases[] = {
        {"off", false, 3, 1, 2, 0.5f, far4, farther4, zero, zero, -1},
        {"on with mode 0 is off", true, 0, 1, 2, 0.5f, far4, farther4, zero, zero, -1},
        {"linear", true, 1, 10, 110, 0.5f, Vector4f(10, 10, 10, 10), Vector4f(110, 110, 110, 110),
         Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, -0.01f, 1.1f),
         kShaderKeywordFogLinear},
        {"linear without range", true, 1, 7, 7, 0.5f, Vector4f(7, 7, 7, 7), Vector4f(7, 7, 7, 7),
         Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0),
         kShaderKeywordFogLinear},
        {"exponential", true, 2, 0, 300, 0.25f, Vector4f(0, 0, 0, 0), Vector4f(300, 300, 300, 300),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f), Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0),
         kShaderKeywordFogExp},
        {"squared", true, 3, 0, 300, 0.1f, Vector4f(0, 0, 0, 0), Vector4f(300, 300, 300, 300),
         Vector4f(0.1f, 0.1f, 0.1f, 0.1f), Vector4f(0.1f * 1.2011224f, 0.1f * 1.442695f, 0, 0),
         kShaderKeywordFogExp2},
    };
    for (const Case& c : cases)
    {
        // A keyword left from the case before must be cleared.
        ShaderKeywordSetEnable(GetGlobalShaderKeywords(), kShaderKeywordFogExp);
        settings->m_FogMode = c.mode;
        settings->m_LinearFogStart = c.start;
        settings->m_LinearFogEnd = c.end;
        settings->m_FogDensity = c.density;
        // Cleared before the call, so the check below proves that this very call marked the
        // built-in values as changed, even when the new values equal the old ones.
        device.GetBuiltinParamValues().dirty = 0;
        settings->SetFogEnabled(c.fog);
        EXPECT_EQ(device.GetBuiltinParamValues().dirty, 1) << c.what;
        ExpectVector(Builtin("durez_FogStart"), c.startAfter, c.what);
        ExpectVector(Builtin("durez_FogEnd"), c.endAfter, c.what);
        ExpectVector(Builtin("durez_FogDensity"), c.densityAfter, c.what);
        ExpectVector(Builtin("durez_FogParams"), c.params, c.what);
        // All three keywords are tested in each case, because the modes exclude each other:
        // exactly the expected one may be on, and none when fog is off.
        for (int32_t keyword : {kShaderKeywordFogLinear, kShaderKeywordFogExp, kShaderKeywordFogExp2})
            EXPECT_EQ(KeywordOn(keyword), keyword == c.keyword) << c.what << " " << keyword;
    }
}

TEST_F(RenderSettingsTest, ColoursAreLinearisedOnlyInTheLinearSpace)
{
    settings->m_FogColor = ColorRGBAf(0.5f, 0.04f, 1.0f, 0.25f);
    settings->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    settings->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f);
    // The sRGB curve above its linear part, which turns 0.5 into about 0.214.
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    struct Case
    {
        int32_t space;
        Vector4f fog, sky, ambient;
    };
    // Only space 1 converts; -1 and 0 leave the colours alone. The green value 0.04 lies in the
    // straight part of the sRGB curve and becomes 0.04 / 12.92, about 0.0031, while 1.0 stays 1.0
    // and alpha is never converted. The light model ambient is half the sky colour, halved after
    // the conversion: 0.214 * 0.5 is about 0.107, whereas converting 0.25 would give about 0.051.
    const Case cases[] = {
        {-1, Vector4f(0.5f, 0.04f, 1.0f, 0.25f), Vector4f(0.5f, 0.5f, 0.5f, 0.5f),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f)},
        {0, Vector4f(0.5f, 0.04f, 1.0f, 0.25f), Vector4f(0.5f, 0.5f, 0.5f, 0.5f),
         Vector4f(0.25f, 0.25f, 0.25f, 0.25f)},
        {1, Vector4f(linearHalf, 0.04f / 12.92f, 1.0f, 0.25f),
         Vector4f(linearHalf, linearHalf, linearHalf, 0.5f),
         Vector4f(linearHalf * 0.5f, linearHalf * 0.5f, linearHalf * 0.5f, 0.25f)},
    };
    for (const Case& c : cases)
    {
        const std::string what = "space " + std::to_string(c.space);
        gColorSpace = c.space;
        settings->SetFogEnabled(true);
        // The ambient colours are not written by the fog call, so both calls are needed before the
        // checks.
        settings->ApplyAmbientParams();
        ExpectVector(Builtin("durez_FogColor"), c.fog, what.c_str());
        ExpectVector(Builtin("durez_AmbientSky"), c.sky, what.c_str());
        ExpectVector(Builtin("glstate_lightmodel_ambient"), c.ambient, what.c_str());
        // The indirect specular colour is given as stored.
        ExpectVector(Builtin("durez_IndirectSpecColor"), Vector4f(0.5f, 0.25f, 0.125f, 1.0f), what.c_str());
    }
}

// Only the constant terms: every other coefficient of every channel is (about) zero.
void ExpectOnlyConstantTerms(const SphericalHarmonicsL2& probe, const char* what)
{
    for (size_t c = 0; c < kSHChannelCount; ++c)
    {
        EXPECT_GT(probe.sh[c][0], 0.0f) << what << " channel " << c;
        for (size_t k = 1; k < kSHCoefficientCount; ++k)
            EXPECT_NEAR(probe.sh[c][k], 0.0f, 1e-4f) << what << " channel " << c << " coefficient " << k;
    }
}

TEST_F(RenderSettingsTest, AmbientProbeConstructions)
{
    Material* skybox = Make<Material>();
    // Gives each coefficient its own value, from 1 up to 29, so a mixed-up channel or index shows
    // in the checks below.
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            settings->m_AmbientProbe.sh[c][k] = float(c * 10 + k + 1);
    settings->m_AmbientSkyColor = ColorRGBAf(0.8f, 0.6f, 0.4f, 1);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 1);
    settings->m_AmbientGroundColor = ColorRGBAf(0.0f, 0.05f, 0.1f, 1);

    // Flat: only constant terms whichever construction is chosen.
    settings->m_AmbientMode = kAmbientModeFlat;
    // The probe can be built in two ways, chosen by the radiance flag. They may differ in size, so
    // only the shape is checked for both.
    for (bool radiance : {false, true})
    {
        settings->m_UseRadianceAmbientProbe = radiance;
        settings->RebuildAmbientProbe();
        ExpectOnlyConstantTerms(settings->GetFinalAmbientProbe(), radiance ? "flat radiance" : "flat cube");
    }

    // Skybox mode without a material is the flat ambient of the sky colour.
    settings->m_UseRadianceAmbientProbe = false;
    // The loop above ended with the radiance construction. The flat reference has to be rebuilt
    // with the flag off, so that it and the skybox result come from the same construction.
    settings->RebuildAmbientProbe();
    const SphericalHarmonicsL2 flat = settings->GetFinalAmbientProbe();
    settings->m_AmbientMode = kAmbientModeSkybox;
    settings->RebuildAmbientProbe();
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            EXPECT_FLOAT_EQ(settings->GetFinalAmbientProbe().sh[c][k], flat.sh[c][k]) << c << " " << k;

    // Trilight differs from above and below: the y coefficient carries sky minus ground.
    settings->m_AmbientMode = kAmbientModeTrilight;
    settings->RebuildAmbientProbe();
    // Index 1 is the coefficient of the y direction. Red goes from 0.8 above to 0.0 below, so it
    // must be clearly non-zero; the absolute value leaves its sign open.
    EXPECT_GT(std::fabs(settings->GetFinalAmbientProbe().sh[0][1]), 0.01f);

    // Skybox with a material: the stored probe times the linear intensity.
    settings->m_SkyboxMaterial = PPtr<Material>(skybox);
    settings->m_AmbientMode = kAmbientModeSkybox;
    settings->m_AmbientIntensity = 0.5f;
    settings->RebuildAmbientProbe();
    // The intensity is stored as a gamma value and linearised before use, so 0.5 scales by about
    // 0.214. The last blue coefficient, 29, therefore comes out near 6.21 and not 14.5.
    const float scale = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    EXPECT_NEAR(settings->GetFinalAmbientProbe().sh[2][8], settings->m_AmbientProbe.sh[2][8] * scale, 1e-4f);
    EXPECT_NEAR(settings->GetFinalAmbientProbe().sh[0][0], settings->m_AmbientProbe.sh[0][0] * scale, 1e-4f);

    // Custom: copied as it is.
    settings->m_AmbientMode = kAmbientModeCustom;
    settings->RebuildAmbientProbe();
    // A byte comparison, because custom mode must neither scale nor convert the probe. The
    // intensity is still 0.5 here, so applying it by mistake would be noticed.
    EXPECT_EQ(std::memcmp(&settings->GetFinalAmbientProbe(), &settings->m_AmbientProbe,
                          sizeof(SphericalHarmonicsL2)),
              0);
}

// What the render loops light objects with is the final probe, not the stored skybox bake: a
// trilight scene's stored probe stays zero and its objects would get no ambient at all.
TEST_F(RenderSettingsTest, ObjectsTakeTheFinalAmbientProbe)
{
    // Filled with -1 so that using the stored probe by mistake cannot pass: it would differ from
    // the final probe in the byte comparison below.
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            settings->m_AmbientProbe.sh[c][k] = -1.0f;
    settings->m_AmbientMode = kAmbientModeTrilight;
    settings->m_AmbientSkyColor = ColorRGBAf(0.2f, 0.24f, 0.32f, 1);
    settings->m_AmbientEquatorColor = ColorRGBAf(0.14f, 0.13f, 0.12f, 1);
    settings->m_AmbientGroundColor = ColorRGBAf(0.06f, 0.05f, 0.04f, 1);
    settings->RebuildAmbientProbe();

    const ObjectLightingSources sources = MakeObjectLightingSources(nullptr, settings, nullptr);
    EXPECT_EQ(std::memcmp(&sources.ambient, &settings->GetFinalAmbientProbe(), sizeof(SphericalHarmonicsL2)),
              0);
    ObjectLightingContext context;
    BuildObjectLightingContext(context, sources);

    // The packed vectors evaluated as the shaders do: up sees the sky, sideways the equator, down
    // the ground; every one of them lit, each between the darkest and brightest linear colour.
    auto linear = [](float c) { return std::pow((c + 0.055f) / 1.055f, 2.4f); };
    const float sky[3] = {linear(0.2f), linear(0.24f), linear(0.32f)};
    const float ground[3] = {linear(0.06f), linear(0.05f), linear(0.04f)};
    const Vector4f* v = context.ambientPacked;
    // Evaluates the packed form for a unit normal and one channel. Vectors 0 to 2 hold the linear
    // terms with the constant in w, vectors 3 to 5 hold the terms in xy, yz, zz and zx, and vector
    // 6 holds one factor per channel for x * x - y * y. The order of n2 must match that packing.
    auto shade = [&](const Vector3f& n, int c)
    {
        const float l1 = v[c].x * n.x + v[c].y * n.y + v[c].z * n.z + v[c].w;
        const float n2[4] = {n.x * n.y, n.y * n.z, n.z * n.z, n.z * n.x};
        const float l2 = v[3 + c].x * n2[0] + v[3 + c].y * n2[1] + v[3 + c].z * n2[2] + v[3 + c].w * n2[3];
        const float c2 = (c == 0 ? v[6].x : c == 1 ? v[6].y : v[6].z) * (n.x * n.x - n.y * n.y);
        return l1 + l2 + c2;
    };
    // All sideways directions should see the equator alike. The diagonal one has both x and z, so
    // it also brings in the zx term, which is zero along the axes.
    const Vector3f sides[] = {Vector3f(1, 0, 0), Vector3f(-1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 0, -1),
                              Vector3f(0.70711f, 0, -0.70711f)};
    for (int c = 0; c < 3; ++c)
    {
        const float up = shade(Vector3f(0, 1, 0), c);
        const float down = shade(Vector3f(0, -1, 0), c);
        // The bounds are loose on purpose. Nine coefficients can only approximate three bands of
        // colour, so the result may undershoot the ground or overshoot the sky a little; what must
        // hold is the order down, side, up.
        EXPECT_GT(up, down) << c;
        EXPECT_GT(down, 0.5f * ground[c]) << c;
        EXPECT_LT(up, 1.5f * sky[c]) << c;
        for (const Vector3f& n : sides)
        {
            const float side = shade(n, c);
            EXPECT_GT(side, down) << c << " " << n.x << " " << n.z;
            EXPECT_LT(side, up) << c << " " << n.x << " " << n.z;
        }
    }
}

TEST_F(RenderSettingsTest, TheCubeConstructionClipsColoursBrighterThanOne)
{
    settings->m_AmbientMode = kAmbientModeFlat;
    // Each channel is at or above one, so after clipping all three equal 1 and the constant terms
    // must match those of plain white.
    settings->m_AmbientSkyColor = ColorRGBAf(4.0f, 2.0f, 1.0f, 1.0f);
    settings->RebuildAmbientProbe();
    const SphericalHarmonicsL2 bright = settings->GetFinalAmbientProbe();
    settings->m_AmbientSkyColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    settings->RebuildAmbientProbe();
    for (size_t c = 0; c < kSHChannelCount; ++c)
        EXPECT_FLOAT_EQ(bright.sh[c][0], settings->GetFinalAmbientProbe().sh[c][0]) << c;
    // The radiance construction does not clip.
    settings->m_UseRadianceAmbientProbe = true;
    settings->m_AmbientSkyColor = ColorRGBAf(4.0f, 2.0f, 1.0f, 1.0f);
    settings->RebuildAmbientProbe();
    // The colours are linearised, which raises a value above one further: a red of 4.0 ends up
    // well over four times the blue of 1.0. With clipping, the two channels would be equal.
    EXPECT_GT(settings->GetFinalAmbientProbe().sh[0][0], settings->GetFinalAmbientProbe().sh[2][0] * 4.0f);
}

TEST_F(RenderSettingsTest, IndirectSpecularColour)
{
    // Only the constant term of each channel is set, since the colour is derived from these three
    // values. Blue is 0 to cover the lower end of the conversion.
    settings->m_AmbientProbe.sh[0][0] = 0.5f;
    settings->m_AmbientProbe.sh[1][0] = 0.25f;
    settings->m_AmbientProbe.sh[2][0] = 0.0f;
    settings->m_ReflectionIntensity = 0.5f;
    struct Case
    {
        bool skybox;
        int32_t space;
        ColorRGBAf expected;
    };
    // With a skybox, each constant term is multiplied by the reflection intensity: 0.5 * 0.5 =
    // 0.25 and 0.25 * 0.5 = 0.125, with the intensity itself as alpha. In space 0 the products are
    // then gamma encoded to about 0.537 and 0.389, while a zero stays zero. Here -1 behaves like
    // the linear space, the reverse of the fog colours, because the encoding asks for exactly 0.
    // Without a skybox the colour is black with alpha 1.
    const Case cases[] = {
        {false, 0, ColorRGBAf(0, 0, 0, 1)},
        {true, 1, ColorRGBAf(0.25f, 0.125f, 0.0f, 0.5f)},
        {true, -1, ColorRGBAf(0.25f, 0.125f, 0.0f, 0.5f)},
        {true, 0,
         ColorRGBAf(1.055f * std::pow(0.25f, 1 / 2.4f) - 0.055f, 1.055f * std::pow(0.125f, 1 / 2.4f) - 0.055f,
                    0.0f, 0.5f)},
    };
    for (const Case& c : cases)
    {
        gColorSpace = c.space;
        settings->m_SkyboxMaterial = c.skybox ? PPtr<Material>(Make<Material>()) : PPtr<Material>();
        settings->UpdateIndirectSpecularColor();
        ExpectColor(settings->GetIndirectSpecularColor(), c.expected, c.skybox ? "skybox" : "none");
    }
}

TEST_F(RenderSettingsTest, TheSunIsTheStoredLightOrTheMainDirectionalLight)
{
    Light* stored = Make<Light>();
    Light* main = Make<Light>();
    Material* notALight = Make<Material>();
    gMainLight = main;
    struct Case
    {
        int32_t sun;
        bool services;
        Object* expected;
    };
    // The stored reference wins whenever it leads to a light, with or without the services. A
    // reference to an object of another class counts as none and falls back to the main light,
    // just as an empty one does. Without the services there is no fallback, so an empty reference
    // or an ID that belongs to no object gives null.
    const Case cases[] = {
        {stored->GetInstanceID(), true, stored},
        {stored->GetInstanceID(), false, stored},
        {notALight->GetInstanceID(), true, main},
        {0, true, main},
        {0, false, nullptr},
        {12345677, false, nullptr},
    };
    for (const Case& c : cases)
    {
        settings->m_Sun = PPtr<LightClassKey>::FromInstanceID(c.sun);
        SetRenderSettingsLightServices(c.services ? &kLightServices : nullptr);
        EXPECT_EQ(settings->GetSunLight(), c.expected) << c.sun << " " << c.services;
    }
}

TEST_F(RenderSettingsTest, ApplyAllSettingsFallsBackAndFeedsTheSeams)
{
    // Before the graphics start-up: no global property is written, the rest still happens.
    SetRenderSettingsLightServices(&kLightServices);
    // White is a value that the update cannot produce without a skybox. Finding black afterwards
    // proves that the colour was recomputed even though the graphics state does not exist yet.
    settings->m_IndirectSpecularColor = ColorRGBAf(1, 1, 1, 1);
    settings->ApplyAllSettings();
    EXPECT_EQ(GetGlobalShaderProperties().GetTexture(FastPropertyNameFromString("_HaloFalloff")), nullptr);
    EXPECT_EQ(gRefreshModes, std::vector<int32_t>{0});
    ExpectColor(settings->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1), "specular before graphics");
    // Emptied so that the later check counts only the refresh of the second ApplyAllSettings call.
    gRefreshModes.clear();

    // The global shader state has to exist before properties can be written, and the built-in
    // textures before they can serve as fallbacks. Both are fatal or checked here, because the
    // later lines dereference the textures.
    ASSERT_TRUE(GlobalShaderStateCreate());
    InitializeBuiltinTextures();
    ASSERT_NE(GetHaloTexture(), nullptr);
    SetRenderSettingsLightServices(&kLightServices);
    SetRenderSettingsDefaultReflectionSink(&TakeReflection);
    Cubemap* generated = Make<Cubemap>();
    Cubemap* custom = Make<Cubemap>();
    Texture2D* halo = Make<Texture2D>();
    // Both reflections are set, so the result depends on the reflection mode and not on which one
    // happens to exist.
    settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(generated);
    settings->m_CustomReflection = PPtr<Cubemap>(custom);
    settings->m_ReflectionIntensity = 0.75f;

    // The cookie is gone: looked up again.
    settings->m_SpotCookie = PPtr<Texture2D>();
    gLookups.clear();
    settings->ApplyAllSettings();
    EXPECT_EQ(gLookups, std::vector<std::string>{"Soft.psd"});
    EXPECT_EQ(settings->GetDefaultSpotCookie(), gSoftTexture);
    // The settings have no halo texture of their own at this point, so the built-in one is used.
    EXPECT_EQ(GlobalTextureID("_HaloFalloff"), int32_t(GetHaloTexture()->GetTextureID()));
    EXPECT_EQ(GlobalTextureID("_LightTextureB0"), int32_t(GetAttenuationTexture()->GetTextureID()));
    EXPECT_EQ(GlobalTextureID("_LightTexture0"), int32_t(GetWhiteTexture()->GetTextureID()));
    EXPECT_EQ(gRefreshModes, std::vector<int32_t>{0});
    EXPECT_EQ(gReflection, generated);
    EXPECT_EQ(gReflectionIntensity, 0.75f);
    // No skybox: no indirect specular.
    ExpectColor(settings->GetIndirectSpecularColor(), ColorRGBAf(0, 0, 0, 1), "specular");

    // With its own halo texture, a cookie that exists and the custom reflection.
    settings->m_HaloTexture = PPtr<Texture2D>(halo);
    settings->m_DefaultReflectionMode = 1;
    gLookups.clear();
    settings->ApplyAllSettings();
    // A cookie that still resolves must be kept; looking it up again would replace a cookie chosen
    // by the scene.
    EXPECT_TRUE(gLookups.empty());
    EXPECT_EQ(GlobalTextureID("_HaloFalloff"), int32_t(halo->GetTextureID()));
    EXPECT_EQ(gReflection, custom);
    GlobalShaderStateDestroy();
}

TEST_F(RenderSettingsTest, AwakeAndTheActiveSceneApplyOnlyTheManagerInItsSlot)
{
    SetRenderSettingsDefaultReflectionSink(&TakeReflection);
    RenderSettings* other = Make<RenderSettings>();
    other->Reset();
    // The settings are complete but not yet in the manager slot, so waking them must leave the
    // global state alone. The sink's call count stands for the whole of ApplyAllSettings.
    settings->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(gReflectionCalls, 0);
    SetManagerInContext(kManagerRenderSettings, settings);
    // Even the manager in the slot does not apply its settings when it wakes after loading; the
    // active-scene callback further down applies them.
    settings->AwakeFromLoad(kAwakeAfterLoading);
    EXPECT_EQ(gReflectionCalls, 0);
    // Awake with the reason that does apply settings, but on an object that is not in the slot. A
    // second set of settings must not override those of the active one.
    other->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(gReflectionCalls, 0);
    settings->AwakeFromLoad(kAwakeFromCode);
    EXPECT_EQ(gReflectionCalls, 1);

    // The class initialisation registers the active-scene callback once, however often it runs.
    RenderSettings::RenderSettingsClassInit();
    RenderSettings::RenderSettingsClassInit();
    // Runs every callback registered for the event. The count may rise by one only: a second
    // registration from the repeated class initialisation would make it 3.
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].InvokeAllWith<DurezScene*, DurezScene*>(nullptr,
                                                                                                    nullptr);
    EXPECT_EQ(gReflectionCalls, 2);
    // Removes the callback again, so the same event leaves the count unchanged.
    RenderSettings::CleanupClass();
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].InvokeAllWith<DurezScene*, DurezScene*>(nullptr,
                                                                                                    nullptr);
    EXPECT_EQ(gReflectionCalls, 2);
    // Without a manager the callback does nothing.
    ClearManagerContext();
    OnActiveSceneChangedApplyRenderSettings(nullptr, nullptr);
    EXPECT_EQ(gReflectionCalls, 2);
}

TEST_F(RenderSettingsTest, StoredFormRoundTripsAndNamesTheProbe)
{
    Material* skybox = Make<Material>();
    Cubemap* custom = Make<Cubemap>();
    Light* sun = Make<Light>();
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_FogColor = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    settings->m_LinearFogStart = 3.0f;
    settings->m_AmbientIntensity = 0.7f;
    settings->m_AmbientMode = kAmbientModeCustom;
    settings->m_SkyboxMaterial = PPtr<Material>(skybox);
    settings->m_CustomReflection = PPtr<Cubemap>(custom);
    settings->m_Sun = PPtr<LightClassKey>::FromInstanceID(sun->GetInstanceID());
    settings->m_DefaultReflectionResolution = 256;
    settings->m_IndirectSpecularColor = ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f);
    settings->m_UseRadianceAmbientProbe = true;
    for (size_t c = 0; c < kSHChannelCount; ++c)
        for (size_t k = 0; k < kSHCoefficientCount; ++k)
            settings->m_AmbientProbe.sh[c][k] = float(c * 100 + k);

    TypeTree tree;
    BuildObjectTypeTree(*settings, tree, 0);
    const TypeTreeIterator root = TypeTreeRoot(tree);
    // This is the version that the upgrade code treats as current. Changing the stored fields
    // calls for a higher number and a new upgrade step.
    EXPECT_EQ(root.GetNode().m_Version, 9);
    std::vector<std::string> names;
    for (TypeTreeIterator child = root.FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    ASSERT_GE(names.size(), 28u);
    EXPECT_EQ(names.front(), "m_Fog");
    // Counted from the end, so fields added earlier in the layout do not disturb it: four more
    // fields follow the probe, the radiance flag being the last.
    EXPECT_EQ(names[names.size() - 5], "m_AmbientProbe");
    EXPECT_EQ(names.back(), "m_UseRadianceAmbientProbe");
    const TypeTreeIterator probe = root.FindChild("m_AmbientProbe");
    ASSERT_FALSE(probe.IsNull());
    EXPECT_STREQ(probe.Type(), "SphericalHarmonicsL2");
    std::vector<std::string> coefficients;
    for (TypeTreeIterator child = probe.FirstChild(); !child.IsNull(); child = child.Next())
        coefficients.push_back(child.Name());
    ASSERT_EQ(coefficients.size(), 27u);
    // The names are part of the stored form and pad the index to two characters with a space.
    // Type-checked reading finds fields by name, so writing "sh[0]" would lose the coefficients of
    // existing data. Index 9 is the first coefficient of the second channel.
    EXPECT_EQ(coefficients[0], "sh[ 0]");
    EXPECT_EQ(coefficients[9], "sh[ 9]");
    EXPECT_EQ(coefficients[26], "sh[26]");

    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // The same bytes are read twice: once directly, where the field order alone decides, and once
    // through the type tree, where fields are matched by name. Both must give the same settings.
    for (bool checked : {false, true})
    {
        RenderSettings* loaded = Make<RenderSettings>();
        if (checked)
        {
            MemoryCacheReader backend(data);
            TypeTreeReader reader;
            TypeTreeReaderInit(reader, root, &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
            TypeTreeReaderTransferObject(reader, *loaded);
            EXPECT_FALSE(reader.IsFailed());
        }
        else
        {
            ASSERT_TRUE(ReadObjectFromMemory(*loaded, data, 0));
        }
        EXPECT_TRUE(loaded->GetFog());
        EXPECT_EQ(loaded->GetFogMode(), 1);
        ExpectColor(loaded->GetFogColor(), ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f), "fog");
        EXPECT_EQ(loaded->GetFogStartDistance(), 3.0f);
        EXPECT_EQ(loaded->GetAmbientIntensity(), 0.7f);
        EXPECT_EQ(loaded->GetAmbientMode(), kAmbientModeCustom);
        EXPECT_EQ(loaded->GetSkyboxMaterial(), skybox);
        EXPECT_EQ(loaded->GetDefaultReflectionResolution(), 256);
        EXPECT_EQ(loaded->m_CustomReflection.GetInstanceID(), custom->GetInstanceID());
        EXPECT_EQ(loaded->m_Sun.GetInstanceID(), sun->GetInstanceID());
        ExpectColor(loaded->GetIndirectSpecularColor(), ColorRGBAf(0.5f, 0.6f, 0.7f, 0.8f), "specular");
        EXPECT_TRUE(loaded->GetUseRadianceAmbientProbe());
        // Compares all 27 coefficients at once. Their values are whole numbers below 209, which a
        // float holds exactly.
        EXPECT_EQ(std::memcmp(&loaded->GetAmbientProbe(), &settings->GetAmbientProbe(),
                              sizeof(SphericalHarmonicsL2)),
                  0);
    }
}

// Records each reference it is asked about and returns the ID unchanged, so the remap pass serves
// as a plain walk over the references and alters nothing.
class RemapRecorder : public GenerateIDFunctor
{
public:
    std::vector<int32_t> visited;
    int32_t GenerateInstanceID(int32_t oldInstanceID, uint32_t) override
    {
        visited.push_back(oldInstanceID);
        return oldInstanceID;
    }
};

TEST_F(RenderSettingsTest, TheRemapPassVisitsTheReferencesInStoredOrder)
{
    Material* skybox = Make<Material>();
    Texture2D* halo = Make<Texture2D>();
    Cubemap* custom = Make<Cubemap>();
    Cubemap* generated = Make<Cubemap>();
    Light* sun = Make<Light>();
    // Five references are set here and the spot cookie was already found by Reset. All six are
    // therefore non-null, and the expected list does not depend on how empty references are
    // treated.
    settings->m_SkyboxMaterial = PPtr<Material>(skybox);
    settings->m_HaloTexture = PPtr<Texture2D>(halo);
    settings->m_CustomReflection = PPtr<Cubemap>(custom);
    settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(generated);
    settings->m_Sun = PPtr<LightClassKey>::FromInstanceID(sun->GetInstanceID());
    RemapRecorder recorder;
    ReferenceRemapTransfer remap(0, true, &recorder);
    settings->VirtualTransfer(remap);
    const std::vector<int32_t> expected = {skybox->GetInstanceID(),       halo->GetInstanceID(),
                                           gSoftTexture->GetInstanceID(), custom->GetInstanceID(),
                                           generated->GetInstanceID(),    sun->GetInstanceID()};
    EXPECT_EQ(recorder.visited, expected);
}

// The streamed form's layout: the bool and its padding, the colour, the mode; at the end the
// radiance flag and its padding.
TEST_F(RenderSettingsTest, StreamedLayoutPadsAfterTheBools)
{
    settings->m_Fog = true;
    settings->m_FogColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    settings->m_FogMode = 2;
    settings->m_UseRadianceAmbientProbe = true;
    dynamic_array<uint8_t> data;
    ASSERT_TRUE(WriteObjectToMemory(*settings, data, 0));
    // Six colours of 16 bytes, 13 four-byte numbers, six references of 12
    // bytes (file ID and a 64-bit path ID), the probe's 108 bytes and two padded bools.
    ASSERT_EQ(data.size(), 336u);
    EXPECT_EQ(data[0], 1);
    // The three padding bytes must be written as zero, so that equal settings give equal data.
    EXPECT_EQ(data[1] | data[2] | data[3], 0);
    float color[4];
    // The colour starts at offset 4, after the padded bool, and takes 16 bytes, which puts the fog
    // mode at offset 20.
    std::memcpy(color, data.data() + 4, sizeof(color));
    EXPECT_EQ(color[0], 0.25f);
    EXPECT_EQ(color[3], 1.0f);
    int32_t mode = 0;
    std::memcpy(&mode, data.data() + 20, 4);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(data[data.size() - 4], 1);
    EXPECT_EQ(data[data.size() - 3] | data[data.size() - 2] | data[data.size() - 1], 0);
}

TEST_F(RenderSettingsTest, OlderStoredVersionsAreUpgraded)
{
    const StoredColorRGBAf c(0.2f, 0.4f, 0.6f, 1.0f);
    const StoredColorRGBAf sky(0.9f, 0.8f, 0.7f, 1.0f), equator(0.3f, 0.2f, 0.1f, 1.0f);
    const StoredColorRGBAf ground(0.05f, 0.1f, 0.15f, 1.0f), shadow(0.1f, 0.3f, 0.5f, 1.0f);
    // The inverse of the curve used elsewhere: 0.5 as a linear value is about 0.735 in gamma. It
    // is expected wherever a stored intensity counts as linear.
    const float gammaHalf = 1.055f * std::pow(0.5f, 1 / 2.4f) - 0.055f;
    // Scales alpha as well, since the upgrade multiplies whole colours by the intensity: an alpha
    // of 1 becomes 0.5 at half intensity.
    auto scaled = [](const ColorRGBAf& v, float s) { return ColorRGBAf(v.r * s, v.g * s, v.b * s, v.a * s); };
    struct Case
    {
        const char* what;
        int16_t version;
        int32_t space;
        int32_t mode;
        float intensity;
        int32_t modeAfter;
        ColorRGBAf skyAfter, equatorAfter, groundAfter;
        float intensityAfter, reflectionAfter;
        bool radianceAfter;
    };
    // The steps build on each other. Version 1 spreads its one colour over all three and sets flat
    // mode; version 4 in flat mode takes the equator as the sky. Up to version 5 the reflection
    // intensity goes to gamma, 0.5 to 0.735, in every colour space, but the ambient intensity only
    // for a skybox in the linear space. Up to version 6 the colours are multiplied by the ambient
    // intensity after that conversion, so a sky red of 0.9 in version 5 becomes about 0.66. Before
    // version 9 the radiance flag is switched off.
    const Case cases[] = {
        {"1: one colour, flat", 1, -1, 0, 1.0f, kAmbientModeFlat, c, c, c, 1.0f, gammaHalf, false},
        {"1 at half intensity", 1, -1, 0, 0.5f, kAmbientModeFlat, scaled(c, 0.5f), scaled(c, 0.5f),
         scaled(c, 0.5f), 0.5f, gammaHalf, false},
        {"4 flat: the equator is the colour", 4, -1, kAmbientModeFlat, 1.0f, kAmbientModeFlat, equator,
         equator, ground, 1.0f, gammaHalf, false},
        {"4 trilight keeps the sky", 4, -1, kAmbientModeTrilight, 1.0f, kAmbientModeTrilight, sky, equator,
         ground, 1.0f, gammaHalf, false},
        {"5 linear skybox: intensity to gamma", 5, 1, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox,
         scaled(sky, gammaHalf), scaled(equator, gammaHalf), scaled(ground, gammaHalf), gammaHalf, gammaHalf,
         false},
        {"5 linear trilight keeps the intensity", 5, 1, kAmbientModeTrilight, 0.5f, kAmbientModeTrilight,
         scaled(sky, 0.5f), scaled(equator, 0.5f), scaled(ground, 0.5f), 0.5f, gammaHalf, false},
        {"5 gamma keeps the intensity", 5, 0, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox, scaled(sky, 0.5f),
         scaled(equator, 0.5f), scaled(ground, 0.5f), 0.5f, gammaHalf, false},
        {"6: colours times the intensity", 6, 1, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox,
         scaled(sky, 0.5f), scaled(equator, 0.5f), scaled(ground, 0.5f), 0.5f, 0.5f, false},
        {"7: colours kept", 7, -1, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox, sky, equator, ground, 0.5f,
         0.5f, false},
        {"8: no radiance probe", 8, -1, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox, sky, equator, ground,
         0.5f, 0.5f, false},
        {"9: as stored", 9, -1, kAmbientModeSkybox, 0.5f, kAmbientModeSkybox, sky, equator, ground, 0.5f,
         0.5f, true},
    };
    for (const Case& k : cases)
    {
        // Must be set before the read, because the intensity conversion asks for the colour space
        // while the data is being loaded.
        gColorSpace = k.space;
        LegacyRenderSettings* legacy = Make<LegacyRenderSettings>();
        legacy->version = k.version;
        // Both the old single colour and the three newer ones are filled in. The version decides
        // which of them are written, so a case cannot pass by accident through values left at
        // their defaults.
        legacy->ambientLight = c;
        legacy->sky = sky;
        legacy->equator = equator;
        legacy->ground = ground;
        legacy->mode = k.mode;
        legacy->intensity = k.intensity;
        legacy->shadow = shadow;
        legacy->reflectionIntensity = 0.5f;
        legacy->radiance = true;
        RenderSettings* loaded = ReadLegacy(*legacy);
        EXPECT_EQ(loaded->GetAmbientMode(), k.modeAfter) << k.what;
        ExpectColor(loaded->GetAmbientSkyColor(), k.skyAfter, k.what);
        ExpectColor(loaded->GetAmbientEquatorColor(), k.equatorAfter, k.what);
        ExpectColor(loaded->GetAmbientGroundColor(), k.groundAfter, k.what);
        EXPECT_NEAR(loaded->GetAmbientIntensity(), k.intensityAfter, 1e-5f) << k.what;
        EXPECT_NEAR(loaded->GetReflectionIntensity(), k.reflectionAfter, 1e-5f) << k.what;
        // Up to version 7 the shadow colour had its old name; later it has the new one.
        ExpectColor(loaded->GetSubtractiveShadowColor(), shadow, k.what);
        EXPECT_EQ(loaded->GetUseRadianceAmbientProbe(), k.radianceAfter) << k.what;
    }
}

TEST(RenderSettingsFunctions, ExpSquaredFogFactorAndPowerOfTwoRounding)
{
    const struct
    {
        // The factor is 1 - exp(-(density * distance)^2). Both middle rows have a product of 1 and
        // give about 0.632; no density gives 0, and a product of 10 is 1 within the tolerance.
        float density, distance, expected;
    } fog[] = {{0, 100, 0}, {0.01f, 100, 1 - std::exp(-1.0f)}, {0.5f, 2, 1 - std::exp(-1.0f)}, {1, 10, 1}};
    for (const auto& f : fog)
        EXPECT_NEAR(ExpSquaredFogFactor(f.density, f.distance), f.expected, 1e-6f)
            << f.density << " " << f.distance;
    const struct
    {
        int32_t value, expected;
    } rounding[] = {{0, 0}, {-5, 0},   {1, 1},   {3, 4},   {5, 4},
                    {6, 8}, {96, 128}, {95, 64}, {80, 64}, {3000, 2048}};
    for (const auto& r : rounding)
        EXPECT_EQ(RoundToNearestPowerOfTwo(r.value), r.expected) << r.value;
}
} // namespace
