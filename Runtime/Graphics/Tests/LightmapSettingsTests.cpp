// The lightmap settings object before the lighting code: its defaults, its reset, the shared settings
// record's copy-on-write and release, and the scene mapping reached in place.

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"

namespace
{
class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(RegisterLightmapSettingsClass("Core"));
        InitializeAllRuntimeTypes();
        settings = static_cast<LightmapSettings*>(ProduceObjectFromType(
            nullptr, LightmapSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        ASSERT_NE(settings, nullptr);
    }
    void TearDown() override
    {
        DeleteObjectInternal(settings);
        DestroyObjectTablesAndTypeRegistry();
    }
    static void ExpectDefaultGI(const GISettings& gi)
    {
        EXPECT_EQ(gi.m_BounceScale, 1.0f);
        EXPECT_EQ(gi.m_IndirectOutputScale, 1.0f);
        EXPECT_EQ(gi.m_AlbedoBoost, 1.0f);
        EXPECT_EQ(gi.m_TemporalCoherenceThreshold, 1.0f);
        EXPECT_EQ(gi.m_EnvironmentLightingMode, 0u);
        EXPECT_TRUE(gi.m_EnableBakedLightmaps);
        EXPECT_TRUE(gi.m_EnableRealtimeLightmaps);
    }
    LightmapSettings* settings = nullptr;
};

TEST_F(LightmapSettingsTest, ANewObjectHasTheDefaultsOfEveryField)
{
    EXPECT_TRUE(settings->GetLightmaps().empty());
    EXPECT_EQ(settings->GetLightProbes().GetInstanceID(), 0);
    EXPECT_TRUE(GetEnlightenSceneMapping(*settings)->IsEmpty());
    EXPECT_TRUE(settings->GetUseShadowmask());
    EXPECT_TRUE(settings->GetRuntimeLightmaps().empty());
    EXPECT_TRUE(settings->GetRuntimeSystems().empty());
    for (int32_t value : settings->GetRuntimeValues())
        EXPECT_EQ(value, 0);
    const SharedLightmapSettingsData* data = settings->GetSharedData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    EXPECT_EQ(data->refCount.load(), 1);
    EXPECT_EQ(data->runtimeSetting, 1);
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    EXPECT_FALSE(data->hasShadowMask);
    EXPECT_EQ(data->lightmapTextures, nullptr);
    EXPECT_EQ(data->lightmapTextureCount, 0u);
    ExpectDefaultGI(settings->GetGISettings());
}

TEST_F(LightmapSettingsTest, ResetRestoresTheGISettingsAndShadowmaskOnly)
{
    SharedLightmapSettingsData* data = settings->GetSharedData();
    data->m_GISettings.m_BounceScale = 3.0f;
    data->m_GISettings.m_EnableRealtimeLightmaps = false;
    data->m_LightmapsMode = 2;
    settings->SetUseShadowmask(false);
    settings->GetLightmapsForWriting().push_back(LightmapData());
    GetEnlightenSceneMapping(*settings)->m_Probesets.push_back(Hash128());
    settings->Reset();
    EXPECT_EQ(settings->GetSharedData(), data); // not shared: changed in place
    ExpectDefaultGI(settings->GetGISettings());
    EXPECT_TRUE(settings->GetUseShadowmask());
    EXPECT_EQ(settings->GetLightmapsMode(), 2);
    EXPECT_EQ(settings->GetLightmaps().size(), 1u);
    EXPECT_EQ(GetEnlightenSceneMapping(*settings)->m_Probesets.size(), 1u);
}

TEST_F(LightmapSettingsTest, ResetWhileSharedGivesTheObjectARecordOfItsOwn)
{
    SharedLightmapSettingsData* shared = settings->GetSharedData();
    shared->m_GISettings.m_AlbedoBoost = 5.0f;
    shared->lightmapTextures = new LightmapTextureIDs[2]{{1, 2, 3}, {4, 5, 6}};
    shared->lightmapTextureCount = 2;
    shared->refCount.fetch_add(1); // a render-side holder
    settings->Reset();
    SharedLightmapSettingsData* own = settings->GetSharedData();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->refCount.load(), 1);
    EXPECT_EQ(shared->refCount.load(), 1);
    EXPECT_EQ(shared->m_GISettings.m_AlbedoBoost, 5.0f); // the other holder still sees its settings
    ExpectDefaultGI(own->m_GISettings);
    // The copy has texture tables of its own.
    ASSERT_EQ(own->lightmapTextureCount, 2u);
    ASSERT_NE(own->lightmapTextures, shared->lightmapTextures);
    EXPECT_EQ(own->lightmapTextures[1].shadowMask, 6);
    SharedLightmapSettingsDataRelease(shared);
}

TEST_F(LightmapSettingsTest, ReleasingTheLastReferenceFreesTheRecordOnce)
{
    SharedLightmapSettingsData* data = settings->GetSharedData();
    data->secondTextures = new LightmapTextureIDs[1];
    data->secondTextureCount = 1;
    data->refCount.fetch_add(1);
    LightmapSettingsReleaseSharedData(*settings);
    EXPECT_EQ(settings->GetSharedData(), nullptr);
    EXPECT_EQ(data->refCount.load(), 1);          // the other holder keeps it
    LightmapSettingsReleaseSharedData(*settings); // already null: nothing
    SharedLightmapSettingsDataRelease(data);      // the last reference (the sanitizer sees a double free)
    // Reset makes a record again.
    settings->Reset();
    ASSERT_NE(settings->GetSharedData(), nullptr);
    ExpectDefaultGI(settings->GetGISettings());
}

// The GI settings' stored form: seven fields in order, the two flags as single bytes, then aligned
// (4 x 4 + 4 + 1 + 1 bytes, padded to 24).
TEST(GISettingsTest, TheStoredFormKeepsEveryFieldInOrder)
{
    GISettings written;
    written.m_BounceScale = 2.0f;
    written.m_AlbedoBoost = 0.5f;
    written.m_EnvironmentLightingMode = 1;
    written.m_EnableBakedLightmaps = false;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    EXPECT_EQ(bytes.size(), 24u);
    EXPECT_EQ(bytes[20], 0); // m_EnableBakedLightmaps
    EXPECT_EQ(bytes[21], 1); // m_EnableRealtimeLightmaps
    GISettings read;
    read.m_IndirectOutputScale = 9.0f;
    ASSERT_TRUE(ReadValueFromMemory(read, bytes));
    EXPECT_EQ(read.m_BounceScale, 2.0f);
    EXPECT_EQ(read.m_IndirectOutputScale, 1.0f);
    EXPECT_EQ(read.m_AlbedoBoost, 0.5f);
    EXPECT_EQ(read.m_EnvironmentLightingMode, 1u);
    EXPECT_FALSE(read.m_EnableBakedLightmaps);
    EXPECT_TRUE(read.m_EnableRealtimeLightmaps);
    ResetGISettings(read);
    EXPECT_EQ(read.m_BounceScale, 1.0f);
    EXPECT_TRUE(read.m_EnableBakedLightmaps);
}
} // namespace

namespace
{
// What the support query was asked: how often, and every bake type was the realtime one.
int g_BakeTypeQuestions = 0;
bool g_OnlyRealtimeAsked = true;
bool g_BakeTypeAnswer = true;
bool RecordingBakeTypeSupport(int32_t bakeType)
{
    ++g_BakeTypeQuestions;
    g_OnlyRealtimeAsked = g_OnlyRealtimeAsked && bakeType == kLightmapBakeTypeRealtime;
    return g_BakeTypeAnswer;
}

TEST(GISwitches, RealtimeGIAndEnvironmentLightingFollowTheSupportAnswerAndTheSettings)
{
    const struct
    {
        bool supported, realtime, baked;
        uint32_t environmentMode;
        bool gi, environment;
    } kCases[] = {
        {true, true, true, 0, true, true},    {true, true, true, 1, true, false},
        {true, true, false, 1, true, true},   {true, false, false, 0, false, false},
        {false, true, true, 0, false, false}, {false, true, false, 1, false, false},
    };
    SetLightmapBakeTypeSupportQuery(&RecordingBakeTypeSupport);
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << c.supported << c.realtime << c.baked << c.environmentMode);
        g_BakeTypeQuestions = 0;
        g_BakeTypeAnswer = c.supported;
        GISettings settings;
        settings.m_EnableRealtimeLightmaps = c.realtime;
        settings.m_EnableBakedLightmaps = c.baked;
        settings.m_EnvironmentLightingMode = c.environmentMode;
        EXPECT_EQ(IsRealtimeGIEnabled(settings), c.gi);
        EXPECT_EQ(IsRealtimeEnvironmentLighting(settings), c.environment);
        EXPECT_GT(g_BakeTypeQuestions, 0);
    }
    // Without a query every bake type counts as supported.
    SetLightmapBakeTypeSupportQuery(nullptr);
    EXPECT_TRUE(g_OnlyRealtimeAsked);
    g_BakeTypeQuestions = 0;
    EXPECT_TRUE(IsRealtimeGIEnabled(GISettings()));
    EXPECT_EQ(g_BakeTypeQuestions, 0);
}
} // namespace

TEST_F(LightmapSettingsTest, TheCurrentGISettingsAreTheManagersOwnRecord)
{
    ClearManagerContext();
    EXPECT_EQ(GetCurrentGISettings(), nullptr);
    SetManagerInContext(kManagerLightmapSettings, settings);
    // A render-side copy shares the record: writing through the current settings leaves it alone.
    SharedLightmapSettingsData* shared = settings->GetSharedData();
    shared->refCount.fetch_add(1);
    GISettings* gi = GetCurrentGISettings();
    ASSERT_NE(gi, nullptr);
    EXPECT_NE(settings->GetSharedData(), shared);
    EXPECT_EQ(gi, &settings->GetSharedData()->m_GISettings);
    gi->m_BounceScale = 3.0f;
    EXPECT_EQ(shared->m_GISettings.m_BounceScale, 1.0f);
    EXPECT_EQ(shared->refCount.load(), 1);
    SharedLightmapSettingsDataRelease(shared);
    // Unshared: the same record again.
    EXPECT_EQ(GetCurrentGISettings(), gi);
    EXPECT_EQ(settings->GetGISettings().m_BounceScale, 3.0f);
    ClearManagerContext();
}
