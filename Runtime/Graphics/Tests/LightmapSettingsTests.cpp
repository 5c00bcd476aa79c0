// The lightmap settings object before the lighting code: its defaults, its reset, the shared settings
// record's copy-on-write and release, and the scene mapping reached in place.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightmapShaderState.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/TextureDecodeValues.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/LogCapture.h"

namespace
{
// Each test gets object tables, a type registry and one settings object of its own. The object is
// produced through its runtime type, so the registry has to be complete before it is made and must
// still exist when it is deleted.
class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of these steps matters: the tables come first, classes are registered into
        // them, the runtime types are initialised from what was registered, and only then can an
        // object be produced by type.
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
        // The object goes before the tables and the registry it was made from.
        DeleteObjectInternal(settings);
        DestroyObjectTablesAndTypeRegistry();
    }
    // Checks the seven GI fields against their defaults. The tests of construction, reset and
    // copy-on-write share it, so a changed default needs changing here only once for them.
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
    // Instance id 0 is a reference to no object.
    EXPECT_EQ(settings->GetLightProbes().GetInstanceID(), 0);
    EXPECT_TRUE(GetEnlightenSceneMapping(*settings)->IsEmpty());
    EXPECT_TRUE(settings->GetUseShadowmask());
    EXPECT_TRUE(settings->GetRuntimeLightmaps().empty());
    EXPECT_TRUE(settings->GetRuntimeSystems().empty());
    for (int32_t value : settings->GetRuntimeValues())
        EXPECT_EQ(value, 0);
    const SharedLightmapSettingsData* data = settings->GetSharedData();
    ASSERT_NE(data, nullptr);
    // The shared record has to start on a 16-byte boundary.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 16, 0u);
    // The one reference is the settings object's own. A count above 1 means someone else holds the
    // record, and the changing calls tested below then work on a copy.
    EXPECT_EQ(data->refCount.load(), 1);
    EXPECT_EQ(data->bakeWorkflow, 1);
    EXPECT_EQ(settings->GetLightmapsMode(), 1);
    EXPECT_FALSE(data->hasShadowMaskTextures);
    // A null table goes with a count of 0; the two are set and cleared together.
    EXPECT_EQ(data->bakedLightmapTextures, nullptr);
    EXPECT_EQ(data->bakedLightmapTextureCount, 0u);
    ExpectDefaultGI(settings->GetGISettings());
}

// Reset touches the GI settings and the shadowmask flag only. The lightmaps mode sits in the same
// shared record as the GI settings, yet it survives along with the lightmap list and the scene
// mapping.
TEST_F(LightmapSettingsTest, ResetRestoresTheGISettingsAndShadowmaskOnly)
{
    SharedLightmapSettingsData* data = settings->GetSharedData();
    data->m_GISettings.m_BounceScale = 3.0f;
    data->m_GISettings.m_EnableRealtimeLightmaps = false;
    // Differs from the default of 1, so the later check can tell a mode that was kept from one
    // that was reset.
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

// With two references, Reset must not write the record the other holder reads. The object drops
// its reference to the old record, takes a copy with a count of 1, and resets the GI settings in
// that copy.
TEST_F(LightmapSettingsTest, ResetWhileSharedGivesTheObjectARecordOfItsOwn)
{
    SharedLightmapSettingsData* shared = settings->GetSharedData();
    shared->m_GISettings.m_AlbedoBoost = 5.0f;
    // Allocated with new[] because the record takes ownership of its texture tables and frees them
    // with itself.
    shared->bakedLightmapTextures = new LightmapTextureIDs[2]{{1, 2, 3}, {4, 5, 6}};
    shared->bakedLightmapTextureCount = 2;
    shared->refCount.fetch_add(1); // a render-side holder
    settings->Reset();
    SharedLightmapSettingsData* own = settings->GetSharedData();
    ASSERT_NE(own, shared);
    EXPECT_EQ(own->refCount.load(), 1);
    // Down from 2: the object has given up its reference, and only the one added by this test is
    // left.
    EXPECT_EQ(shared->refCount.load(), 1);
    EXPECT_EQ(shared->m_GISettings.m_AlbedoBoost, 5.0f); // the other holder still sees its settings
    ExpectDefaultGI(own->m_GISettings);
    // The copy has texture tables of its own.
    ASSERT_EQ(own->bakedLightmapTextureCount, 2u);
    // Two records pointing at one table would both free it, so the copy has to allocate its own.
    ASSERT_NE(own->bakedLightmapTextures, shared->bakedLightmapTextures);
    EXPECT_EQ(own->bakedLightmapTextures[1].shadowMask, 6);
    // Gives back the reference added above. It is the last one, so the old record and its table
    // are freed here.
    ReleaseSharedLightmapData(shared);
}

// Follows a record with two references down to zero. Each release clears the pointer it was given,
// so repeating a release through the same pointer does nothing.
TEST_F(LightmapSettingsTest, ReleasingTheLastReferenceFreesTheRecordOnce)
{
    SharedLightmapSettingsData* data = settings->GetSharedData();
    data->realtimeLightmapTextures = new LightmapTextureIDs[1];
    data->realtimeLightmapTextureCount = 1;
    data->refCount.fetch_add(1);
    // Drops only the object's reference: the count goes from 2 to 1 and the record stays alive for
    // the other holder.
    LightmapSettingsReleaseSharedData(*settings);
    EXPECT_EQ(settings->GetSharedData(), nullptr);
    EXPECT_EQ(data->refCount.load(), 1);          // the other holder keeps it
    LightmapSettingsReleaseSharedData(*settings); // already null: nothing
    // A separate variable, because the release clears the pointer passed to it. `data` keeps the
    // old address and must not be used after the last release.
    SharedLightmapSettingsData* holder = data;
    ReleaseSharedLightmapData(holder); // the last reference (the sanitizer sees a double free)
    EXPECT_EQ(holder, nullptr);        // the holder's reference is cleared
    ReleaseSharedLightmapData(holder); // so a second release is nothing
    // Reset makes a record again.
    settings->Reset();
    // Reset also works on an object whose record was released: it starts a new one with the
    // default GI settings.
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
    // Only one of the two flags is turned off, so that bytes 20 and 21 differ and swapped flags
    // would be noticed.
    written.m_EnableBakedLightmaps = false;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteValueToMemory(written, bytes));
    EXPECT_EQ(bytes.size(), 24u);
    // The four floats take bytes 0 to 15 and the environment mode 16 to 19. The flags follow at 20
    // and 21, and the last two bytes are padding.
    EXPECT_EQ(bytes[20], 0); // m_EnableBakedLightmaps
    EXPECT_EQ(bytes[21], 1); // m_EnableRealtimeLightmaps
    GISettings read;
    // A value that was never written to the stream. Reading must replace it with the stored 1.0,
    // which shows that fields left at their defaults are stored too.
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
// Only ever goes from true to false: one question about another bake type is remembered through
// the later cases, so a single check after the loop is enough.
bool g_OnlyRealtimeAsked = true;
bool g_BakeTypeAnswer = true;
// The query is installed as a plain function pointer and can carry no state, so what it counts and
// what it answers live in the variables above.
bool RecordingBakeTypeSupport(int32_t bakeType)
{
    ++g_BakeTypeQuestions;
    g_OnlyRealtimeAsked = g_OnlyRealtimeAsked && bakeType == kLightmapBakeTypeRealtime;
    return g_BakeTypeAnswer;
}

// Installs the recording query, runs the table, then removes the query and checks what happens
// without one.
TEST(GISwitches, RealtimeGIAndEnvironmentLightingFollowTheSupportAnswerAndTheSettings)
{
    // Realtime GI needs both the support and its own flag. Realtime environment lighting needs
    // realtime GI and is turned off by mode 1 only while baked lightmaps are enabled: with baked
    // off, the third case has mode 1 and still gives true.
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
        // Started again for each case, so the check at the end of the loop proves that this case
        // asked the query.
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
    // No question was counted, so the true answer came without the recording query, whose pointer
    // was taken out above.
    EXPECT_EQ(g_BakeTypeQuestions, 0);
}
} // namespace

// GetCurrentGISettings hands out a pointer for writing. It therefore gives the manager a record of
// its own first when the present one is shared, and returns the address inside that record.
TEST_F(LightmapSettingsTest, TheCurrentGISettingsAreTheManagersOwnRecord)
{
    // Starts from an empty context to show that without a lightmap settings manager the result is
    // null, which callers have to expect.
    ClearManagerContext();
    EXPECT_EQ(GetCurrentGISettings(), nullptr);
    SetManagerInContext(kManagerLightmapSettings, settings);
    // A render-side copy shares the record: writing through the current settings leaves it alone.
    SharedLightmapSettingsData* shared = settings->GetSharedData();
    // A second reference makes the record shared, which is what forces the copy in the next call.
    shared->refCount.fetch_add(1);
    GISettings* gi = GetCurrentGISettings();
    ASSERT_NE(gi, nullptr);
    EXPECT_NE(settings->GetSharedData(), shared);
    // The pointer leads into the new record, so it is good only until the object's record is
    // replaced or released.
    EXPECT_EQ(gi, &settings->GetSharedData()->m_GISettings);
    gi->m_BounceScale = 3.0f;
    EXPECT_EQ(shared->m_GISettings.m_BounceScale, 1.0f);
    // The object has let go of the old record; the remaining reference is the test's, and the
    // release after it frees the record.
    EXPECT_EQ(shared->refCount.load(), 1);
    ReleaseSharedLightmapData(shared);
    // Unshared: the same record again.
    EXPECT_EQ(GetCurrentGISettings(), gi);
    EXPECT_EQ(settings->GetGISettings().m_BounceScale, 3.0f);
    // The context must not keep pointing at the object, which TearDown deletes.
    ClearManagerContext();
}

namespace
{
// A renderer with nothing but its lightmap indices.
class IndexOnlyRenderer : public BaseRenderer
{
public:
    // Writes the two indices straight into the renderer data, baked first and realtime second. The
    // other overrides return empty answers, as no test here renders it.
    IndexOnlyRenderer(uint16_t baked, uint16_t realtime) : BaseRenderer(RendererType::kMeshRenderer)
    {
        m_RendererData.lightmapIndex = baked;
        m_RendererData.lightmapIndexDynamic = realtime;
    }
    int32_t AddAsRenderNode(RenderNodeQueue&, const RenderNodeSetup&) override { return -1; }
    uint32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    PPtr<Material> GetMaterial(int32_t) const override { return PPtr<Material>(); }
};

// Default-constructed entries: the tests that use them care about how many lightmaps there are,
// not about what they hold.
std::vector<LightmapData> Lightmaps(size_t count)
{
    return std::vector<LightmapData>(count);
}

// The limit is 65533. Three scenes fill it exactly with 2 + 65530 + 1 lightmaps, and one more is
// then refused as a whole.
TEST_F(LightmapSettingsTest, AppendingKeepsToTheLimitAndRecordsTheScenesRange)
{
    LogCapture log;
    const std::vector<LightmapData> none;
    // Appending nothing returns false but is no error: it logs no message and records no range for
    // the scene.
    EXPECT_FALSE(AppendLightmaps(*settings, 1, none.data(), 0));
    EXPECT_TRUE(settings->GetLightmaps().empty());
    EXPECT_TRUE(settings->GetLightmapRanges().empty());
    EXPECT_EQ(log.entries().size(), 0u);

    const std::vector<LightmapData> first = Lightmaps(2);
    ASSERT_TRUE(AppendLightmaps(*settings, 1, first.data(), 2));
    // Leaves room for exactly one: 2 are in the list already, and 65530 more make 65532.
    const std::vector<LightmapData> most = Lightmaps(size_t(kMaxLightmapCount) - 3);
    ASSERT_TRUE(AppendLightmaps(*settings, 2, most.data(), int32_t(most.size())));
    EXPECT_EQ(settings->GetLightmaps().size(), size_t(kMaxLightmapCount) - 1);
    const std::vector<LightmapData> last = Lightmaps(1);
    ASSERT_TRUE(AppendLightmaps(*settings, 3, last.data(), 1));
    EXPECT_EQ(settings->GetLightmaps().size(), size_t(kMaxLightmapCount));
    EXPECT_EQ(log.entries().size(), 0u);

    // One more passes the limit: refused with the message, nothing changes.
    EXPECT_FALSE(AppendLightmaps(*settings, 4, last.data(), 1));
    EXPECT_EQ(log.Count("Can't append 1 lightmaps, since that would exceed the 65533 lightmaps limit. "), 1u);
    EXPECT_EQ(settings->GetLightmaps().size(), size_t(kMaxLightmapCount));
    ASSERT_EQ(settings->GetLightmapRanges().size(), 3u);
    // The start of a range is the length of the list when its scene was appended: 0, then 2, then
    // 65532.
    const int32_t firsts[] = {0, 2, kMaxLightmapCount - 1};
    const int32_t counts[] = {2, kMaxLightmapCount - 3, 1};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(settings->GetLightmapRanges()[i].scene, int32_t(i) + 1);
        EXPECT_EQ(settings->GetLightmapRanges()[i].first, firsts[i]);
        EXPECT_EQ(settings->GetLightmapRanges()[i].count, counts[i]);
    }
    // The texture table follows the list; past its end reads as no lightmap.
    const SharedLightmapSettingsData& data = *settings->GetSharedData();
    EXPECT_EQ(data.bakedLightmapTextureCount, uint32_t(kMaxLightmapCount));
    // The last valid index is one below the count. Looking up the count itself or a negative index
    // gives null, so a lookup needs no range check before it.
    EXPECT_NE(GetBakedLightmapTextures(data, kMaxLightmapCount - 1), nullptr);
    EXPECT_EQ(GetBakedLightmapTextures(data, kMaxLightmapCount), nullptr);
    EXPECT_EQ(GetBakedLightmapTextures(data, -1), nullptr);
    EXPECT_FALSE(data.hasShadowMaskTextures);
}

// Scene 10 holds indices 0 and 1, scene 20 holds 2 to 4 and scene 30 holds 5. Removing scene 20
// closes the gap and reports how renderers must change the indices they have stored.
TEST_F(LightmapSettingsTest, RemovingAScenesLightmapsMovesTheLaterRangesDown)
{
    const std::vector<LightmapData> maps = Lightmaps(5);
    ASSERT_TRUE(AppendLightmaps(*settings, 10, maps.data(), 2));
    ASSERT_TRUE(AppendLightmaps(*settings, 20, maps.data(), 3));
    ASSERT_TRUE(AppendLightmaps(*settings, 30, maps.data(), 1));

    // A `first` of -1 means that no stored index has to move, because the scene had no range or
    // nothing came after it. `left` is the length of the list after the step.
    const struct
    {
        int32_t scene;
        int32_t first;
        int32_t shift;
        size_t left;
    } steps[] = {
        {99, -1, 0, 6}, // no range
        {20, 5, -3, 3}, // a later range existed: indices from 5 on move down 3
        {30, -1, 0, 2}, // the last range
        {10, -1, 0, 0},
    };
    for (const auto& step : steps)
    {
        // The result has the form that ShiftRendererLightmapIndices takes. Unless it is applied,
        // renderers behind the gap would go on using their old indices.
        const LightmapIndexShift shift = RemoveSceneLightmaps(*settings, step.scene);
        EXPECT_EQ(shift.first, step.first) << step.scene;
        EXPECT_EQ(shift.shift, step.shift) << step.scene;
        EXPECT_EQ(settings->GetLightmaps().size(), step.left) << step.scene;
        // The texture table in the shared record has to shrink together with the list.
        EXPECT_EQ(settings->GetSharedData()->bakedLightmapTextureCount, uint32_t(step.left)) << step.scene;
        if (step.scene == 20)
        {
            ASSERT_EQ(settings->GetLightmapRanges().size(), 2u);
            EXPECT_EQ(settings->GetLightmapRanges()[1].scene, 30);
            // It was 5 and moves down by the 3 lightmaps removed in front of it.
            EXPECT_EQ(settings->GetLightmapRanges()[1].first, 2);
        }
    }
    EXPECT_TRUE(settings->GetLightmapRanges().empty());
}

// ResetSceneRanges replaces the ranges with a single one that covers the whole list and belongs to
// the given scene. An empty list changes nothing.
TEST_F(LightmapSettingsTest, ASingleSceneLoadOwnsTheWholeListWhenItHasLightmaps)
{
    ResetSceneRanges(*settings, 5);
    EXPECT_TRUE(settings->GetLightmapRanges().empty());
    const std::vector<LightmapData> maps = Lightmaps(4);
    ASSERT_TRUE(AppendLightmaps(*settings, 1, maps.data(), 1));
    ASSERT_TRUE(AppendLightmaps(*settings, 2, maps.data(), 3));
    // The ranges of scenes 1 and 2, with 1 and 3 lightmaps, become one range of 4 for scene 7.
    ResetSceneRanges(*settings, 7);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges()[0].scene, 7);
    EXPECT_EQ(settings->GetLightmapRanges()[0].first, 0);
    EXPECT_EQ(settings->GetLightmapRanges()[0].count, 4);
    // Without lightmaps the ranges are left alone.
    settings->GetLightmapsForWriting().clear();
    ResetSceneRanges(*settings, 9);
    ASSERT_EQ(settings->GetLightmapRanges().size(), 1u);
    EXPECT_EQ(settings->GetLightmapRanges()[0].scene, 7);
    // The scene mapping's ranges: none without systems and probe sets, else the one of the scene.
    EnlightenSceneMapping& mapping = *GetEnlightenSceneMapping(*settings);
    // The earlier calls ran while the mapping had neither systems nor probe sets, so they made no
    // range in it.
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
    mapping.m_Probesets.push_back(Hash128());
    mapping.m_Systems.push_back(EnlightenSystemInformation());
    mapping.m_Systems.push_back(EnlightenSystemInformation());
    // The lightmap list is still empty at this point. The mapping gets its range all the same, so
    // the two are decided separately.
    ResetSceneRanges(*settings, 11);
    ASSERT_EQ(mapping.GetSceneRanges().size(), 1u);
    EXPECT_EQ(mapping.GetSceneRanges()[0].scene, 11);
    EXPECT_EQ(mapping.GetSceneRanges()[0].count, 2);
    EXPECT_EQ(mapping.GetSceneRanges()[0].probeCount, 1);
    // The result is a position in the list of ranges, not the scene.
    EXPECT_EQ(mapping.FindSceneRange(11), 0);
}

// An index moves when it is at least `first` and is not one of the special values 0xFFFE and
// 0xFFFF. A `first` of -1 turns the shift off, whatever its amount.
TEST(LightmapIndexShiftTest, SpecialIndicesAndIndicesBelowTheFirstStay)
{
    // With {5, -3}, index 7 becomes 4 and 5 becomes 2, while 4 lies below the first and stays.
    // 0xFFFD is still an ordinary index and moves by 1. In the seventh case the amount of 4 is
    // ignored, as `first` is -1.
    const struct
    {
        uint16_t before;
        LightmapIndexShift shift;
        uint16_t after;
    } cases[] = {
        {7, {5, -3}, 4},           {5, {5, -3}, 2},          {4, {5, -3}, 4}, {0xFFFE, {5, -3}, 0xFFFE},
        {0xFFFF, {5, -3}, 0xFFFF}, {0xFFFD, {0, 1}, 0xFFFE}, {3, {-1, 4}, 3}, {0, {0, 2}, 2},
    };
    for (const auto& c : cases)
    {
        // The baked half with the case's shift, the realtime half with none, then the other way round.
        IndexOnlyRenderer renderer(c.before, c.before);
        // The null entry shows that gaps in the list are skipped.
        BaseRenderer* list[] = {&renderer, nullptr};
        ShiftRendererLightmapIndices(list, 2, c.shift, LightmapIndexShift());
        EXPECT_EQ(renderer.m_RendererData.lightmapIndex, c.after) << c.before;
        EXPECT_EQ(renderer.m_RendererData.lightmapIndexDynamic, c.before) << c.before;
        // The baked index was changed by the call before and must now hold still while the
        // realtime index takes the same shift.
        ShiftRendererLightmapIndices(list, 2, LightmapIndexShift(), c.shift);
        EXPECT_EQ(renderer.m_RendererData.lightmapIndexDynamic, c.after) << c.before;
        EXPECT_EQ(renderer.m_RendererData.lightmapIndex, c.after) << c.before;
    }
}

// Works backwards: a point is mixed from known weights, and the function has to find those weights
// again. The triangles face different axes because a projection along a fixed axis would collapse
// some of them to a line.
TEST(TriangleBarycentricWeightsTest, WeightsRebuildThePointInEachDominantPlane)
{
    const Vector3f triangles[][3] = {
        {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}},     // facing z
        {{1, 0, 0}, {1, 3, 0}, {1, 0, 5}},     // facing x
        {{0, -2, 0}, {0, -2, 3}, {6, -2, 0}},  // facing y
        {{0, 0, 0}, {2, 1, 0.5f}, {-1, 2, 1}}, // tilted
    };
    // The weights of a mix add up to 1. The last mix has negative ones, which puts the point
    // outside the triangle and shows that weights are not clamped.
    const float mixes[][3] = {{1, 0, 0}, {0, 1, 0}, {0.2f, 0.3f, 0.5f}, {1.5f, -0.25f, -0.25f}};
    for (const auto& t : triangles)
        for (const auto& m : mixes)
        {
            const Vector3f p = t[0] * m[0] + t[1] * m[1] + t[2] * m[2];
            const Vector3f w = TriangleBarycentricWeights(t[0], t[1], t[2], p);
            EXPECT_NEAR(w.x, m[0], 1e-5f);
            EXPECT_NEAR(w.y, m[1], 1e-5f);
            EXPECT_NEAR(w.z, m[2], 1e-5f);
        }
    // Three points on one line span no area, so the weights are undefined. The result then has a
    // value that is not finite, and callers have to test for that before using it.
    const Vector3f flat = TriangleBarycentricWeights({0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {1, 1, 1});
    EXPECT_FALSE(std::isfinite(flat.x) && std::isfinite(flat.y));
}
} // namespace

namespace
{
// The text has two independent parts. The first lists what differs between scenes, the second
// appears when more than one scene is baked with Auto, and a blank line separates them when both
// are present.
TEST(MultiSceneLightingWarningTest, BlocksAppearOnlyForWhatDisagrees)
{
    const std::string head =
        "Your current multi-scene setup has inconsistent Lighting settings which may lead to "
        "different lighting when loading scenes individually or in a different order! "
        "Consider homogenizing the following:\n";
    const std::string autoBlock =
        "Your multi-scene setup may be improved by tending to the following issues:\n"
        "Multiple scenes baked with Auto enabled can appear differently in Play mode when "
        "reloading them. Consider disabling Auto and rebaking.\n";
    // Auto baking counts as mixed when some but not all scenes use it. With 2 of 3 both parts
    // appear, with 3 of 3 only the second, and with 1 of 2 only the first, as a single Auto scene
    // is not enough for the second.
    const struct
    {
        int32_t scenes, autoCount, gi, sky;
        std::string expected;
    } cases[] = {
        {1, 1, 1, 1, ""}, // one scene never warns
        {2, 0, 0, 0, ""}, // same sky, same GI, no auto
        {3, 2, 0, 0, head + "2/3 scenes have Auto baking enabled.\n" + "\n" + autoBlock},
        {3, 3, 0, 0, autoBlock}, // all auto: not mixed, still several auto scenes
        {2, 1, 0, 0, head + "1/2 scenes have Auto baking enabled.\n"},
        {4, 0, 1, 2,
         head + "1/4 scenes have different Realtime GI settings.\n" + "2/4 scenes use different skyboxes.\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(ComposeMultiSceneLightingWarning(c.scenes, c.autoCount, c.gi, c.sky).c_str()),
                  c.expected)
            << c.scenes << " " << c.autoCount << " " << c.gi << " " << c.sky;
}
} // namespace

namespace
{
// Assigning carries over the lightmaps, their ranges, the probes, the scene mapping and the
// texture tables. The lightmaps mode, the GI settings and the shadowmask flag stay those of the
// destination.
TEST_F(LightmapSettingsTest, AssigningMovesTheMergedDataButKeepsTheDestinationsOwnSettings)
{
    // The fixture knows nothing of this second object, so the test deletes it itself at its end,
    // before TearDown takes the tables away.
    auto* destination = static_cast<LightmapSettings*>(ProduceObjectFromType(
        nullptr, LightmapSettings::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_NE(destination, nullptr);
    // The source: three lightmaps of two scenes, a mapping entry, a realtime table, its own GI state.
    const std::vector<LightmapData> maps = Lightmaps(3);
    ASSERT_TRUE(AppendLightmaps(*settings, 1, maps.data(), 2));
    ASSERT_TRUE(AppendLightmaps(*settings, 2, maps.data(), 1));
    // Only the id is compared afterwards, so no object with this id has to exist.
    settings->SetLightProbes(PPtr<Object>::FromInstanceID(4242));
    EnlightenSystemInformation system;
    system.rendererSize = 1;
    system.atlasIndex = 2;
    GetEnlightenSceneMapping(*settings)->m_Systems.push_back(system);
    SharedLightmapSettingsData& source = *settings->GetSharedData();
    source.realtimeLightmapTextures = new LightmapTextureIDs[1]{{7, 8, 9}};
    source.realtimeLightmapTextureCount = 1;
    // This value, the bounce scale and the shadowmask flag below differ from the defaults, so the
    // checks can tell a setting the destination kept from one it took over.
    source.m_LightmapsMode = 0;
    source.m_GISettings.m_BounceScale = 3.0f;
    settings->SetUseShadowmask(false);
    // The destination's record is also held elsewhere: that holder must not see the change.
    SharedLightmapSettingsData* held = destination->GetSharedData();
    // Makes the destination's record shared, so that the assignment has to write into a copy.
    held->refCount.fetch_add(1);

    AssignLightmapSettings(*destination, *settings);
    EXPECT_EQ(destination->GetLightmaps().size(), 3u);
    ASSERT_EQ(destination->GetLightmapRanges().size(), 2u);
    EXPECT_EQ(destination->GetLightmapRanges()[1].scene, 2);
    EXPECT_EQ(destination->GetLightmapRanges()[1].first, 2);
    EXPECT_EQ(destination->GetLightProbes().GetInstanceID(), 4242);
    EXPECT_EQ(GetEnlightenSceneMapping(*destination)->m_Systems.size(), 1u);
    const SharedLightmapSettingsData& own = *destination->GetSharedData();
    ASSERT_NE(&own, held);
    // The old record still describes no lightmaps, so its holder goes on seeing the state from
    // before the assignment.
    EXPECT_EQ(held->bakedLightmapTextureCount, 0u);
    EXPECT_EQ(own.bakedLightmapTextureCount, 3u);
    ASSERT_EQ(own.realtimeLightmapTextureCount, 1u);
    // The table is copied and not handed over, since source and destination each free their own.
    EXPECT_NE(own.realtimeLightmapTextures, source.realtimeLightmapTextures);
    EXPECT_EQ(own.realtimeLightmapTextures[0].shadowMask, 9);
    EXPECT_EQ(own.m_LightmapsMode, 1);
    EXPECT_EQ(own.m_GISettings.m_BounceScale, 1.0f);
    EXPECT_TRUE(destination->GetUseShadowmask());
    ReleaseSharedLightmapData(held);

    // Assigning an object to itself changes nothing.
    AssignLightmapSettings(*settings, *settings);
    // The list survives assigning the object to itself, and the count also shows that the
    // assignment before it left the source its three lightmaps.
    EXPECT_EQ(settings->GetLightmaps().size(), 3u);
    DeleteObjectInternal(destination);
}
} // namespace

namespace
{
uint32_t g_ProbeCount = 0;
uint32_t g_SecondCount = 0;
// Stands in for the light-probes object: it ignores the object passed in and reports the two
// counts the test has set.
bool CountProbes(Object&, uint32_t& probes, uint32_t& second)
{
    probes = g_ProbeCount;
    second = g_SecondCount;
    return true;
}
int32_t g_ColorSpace = 0;
// The colour space query is a plain function pointer as well, so its answer is kept in a variable
// that each case sets.
int32_t ColorSpace()
{
    return g_ColorSpace;
}

// Acquiring adds a reference, so setting the table finds a shared record and writes into a new
// one, leaving the acquired one as it was.
TEST_F(LightmapSettingsTest, TheRealtimeTableIsCopiedIntoARecordOfTheObjectsOwn)
{
    const LightmapTextureIDs table[2] = {{1, 2, 3}, {4, 5, 6}};
    SharedLightmapSettingsData* held = AcquireSharedLightmapData(*settings);
    ASSERT_EQ(held, settings->GetSharedData());
    EXPECT_EQ(held->refCount.load(), 2);
    SetRealtimeLightmapTextures(*settings, table, 2);
    SharedLightmapSettingsData* own = settings->GetSharedData();
    ASSERT_NE(own, held) << "a render job's record is not written";
    EXPECT_EQ(held->realtimeLightmapTextureCount, 0u);
    ASSERT_EQ(own->realtimeLightmapTextureCount, 2u);
    // The entries are copied, so the caller's array may go out of scope once the call returns.
    EXPECT_NE(own->realtimeLightmapTextures, table);
    EXPECT_EQ(own->realtimeLightmapTextures[1].directional, 5);
    ReleaseSharedLightmapData(held);
    // A count of 0 removes the table even though the array pointer is not null; pointer and count
    // are cleared together.
    SetRealtimeLightmapTextures(*settings, table, 0);
    EXPECT_EQ(settings->GetSharedData()->realtimeLightmapTextureCount, 0u);
    EXPECT_EQ(settings->GetSharedData()->realtimeLightmapTextures, nullptr);
}

TEST_F(LightmapSettingsTest, TheCurrentSettingsAndTheLightProbeQueries)
{
    // No manager has been put in the context yet, and the result is then null.
    EXPECT_EQ(GetLightmapSettings(), nullptr);
    SetManagerInContext(kManagerLightmapSettings, settings);
    EXPECT_EQ(GetLightmapSettings(), settings);
    SetManagerInContext(kManagerLightmapSettings, nullptr);

    EXPECT_EQ(GetLightProbesObject(*settings), nullptr);
    EXPECT_FALSE(HasLightProbeData(*settings));
    // Any object stands in for the light-probes object; the installed query gives its counts.
    settings->SetLightProbes(PPtr<Object>(settings));
    EXPECT_EQ(GetLightProbesObject(*settings), settings);
    EXPECT_FALSE(HasLightProbeData(*settings)) << "no query: no probes";
    SetLightProbesCountQuery(&CountProbes);
    const struct
    {
        // The two answers do not depend on each other: with 0 probes and a second count of 2, the
        // first query says no and the second says yes.
        uint32_t probes, second;
        bool has, hasSecond;
    } cases[] = {{0, 0, false, false}, {3, 0, true, false}, {0, 2, false, true}, {1, 1, true, true}};
    for (const auto& c : cases)
    {
        g_ProbeCount = c.probes;
        g_SecondCount = c.second;
        EXPECT_EQ(HasLightProbeData(*settings), c.has) << c.probes;
        EXPECT_EQ(HasLightProbeSecondaryData(*settings), c.hasSecond) << c.second;
        EXPECT_EQ(GetLightProbesProbeCount(*settings), c.probes);
    }
    // The query is process-wide and would stay in force for later tests.
    SetLightProbesCountQuery(nullptr);
    // The object refers to itself as its light probes, so the reference is dropped before TearDown
    // deletes it.
    settings->SetLightProbes(PPtr<Object>());
}

// x depends on the format and y on the colour space. Format 22 gives an x of 1 and the others
// tried here give 5; y is 1 / 2.2 in colour space 0 and 1 in colour space 1.
TEST_F(LightmapSettingsTest, DecodeValuesFollowTheFormatAndTheColourSpace)
{
    // With no lightmaps in the list, the baked decode values are those for format 0.
    const TextureDecodeValues none = GetTextureDecodeValues(0, false);
    const Vector4f baked = GetLightmapDecodeValues(*settings);
    EXPECT_EQ(baked.x, none.x);
    EXPECT_EQ(baked.y, none.y);
    EXPECT_EQ(baked.z, none.z);
    EXPECT_EQ(baked.w, none.w);
    SetShaderColorSpaceQuery(&ColorSpace);
    const struct
    {
        int32_t format, colorSpace;
        float x, y;
    } cases[] = {
        {22, 0, 1.0f, 1.0f / 2.2f}, {22, 1, 1.0f, 1.0f}, {5, 1, 5.0f, 1.0f}, {0, 0, 5.0f, 1.0f / 2.2f}};
    for (const auto& c : cases)
    {
        g_ColorSpace = c.colorSpace;
        const Vector4f realtime = GetRealtimeLightmapDecodeValues(c.format);
        EXPECT_EQ(realtime.x, c.x) << c.format;
        EXPECT_FLOAT_EQ(realtime.y, c.y) << c.colorSpace;
        EXPECT_EQ(realtime.z, 0.0f);
        EXPECT_EQ(realtime.w, 0.0f);
    }
    SetShaderColorSpaceQuery(nullptr);
}

// The render loops' step: the current settings' vectors go to the sheet, the realtime one by the
// format the GI runtime told (none: 5).
TEST_F(LightmapSettingsTest, TheLoopsDecodeTheRealtimeLightmapsByTheFormatTheGIRuntimeChose)
{
    // Another test may have created the registry already. It is made here only when absent, and
    // destroyed at the end only if this test made it.
    const bool ownRegistry = !IsPropertyNameRegistryCreated();
    if (ownRegistry)
    {
        ASSERT_TRUE(CreatePropertyNameRegistry());
    }
    // Copies the realtime decode vector out of a sheet, or returns false when the sheet has none.
    // That lets a vector that was never set be told from one that is zero.
    const auto dynamicDecode = [](const ShaderPropertySheet& sheet, float out[4])
    {
        const int index =
            sheet.Find(FastPropertyNameFromString("durez_DynamicLightmap_HDR"), ShaderPropertyKind::Vector);
        if (index < 0)
            return false;
        std::memcpy(out, sheet.ValueAt(index), sizeof(float) * 4);
        return true;
    };
    float values[4] = {};
    {
        ShaderPropertySheet sheet(kMemDefault);
        ApplyLightmapDecodeValues(sheet);
        EXPECT_FALSE(dynamicDecode(sheet, values)) << "no lighting settings, nothing set";
    }
    // The manager and the format are global, so both are saved here and put back after the loop.
    LightmapSettings* previous = GetLightmapSettings();
    SetManagerInContext(kManagerLightmapSettings, settings);
    const int32_t saved = GetRealtimeLightmapFormat();
    // A format of -1 stands for none told and decodes like the formats with an x of 5; only 22
    // gives 1.
    const struct
    {
        int32_t format;
        float x;
    } cases[] = {{-1, 5.0f}, {22, 1.0f}, {4, 5.0f}};
    for (const auto& c : cases)
    {
        SetRealtimeLightmapFormat(c.format);
        EXPECT_EQ(GetRealtimeLightmapDecodeValues(*settings).x, c.x) << c.format;
        // A new sheet in each turn, so a vector left from the case before cannot satisfy the
        // check.
        ShaderPropertySheet sheet(kMemDefault);
        ApplyLightmapDecodeValues(sheet);
        ASSERT_TRUE(dynamicDecode(sheet, values)) << c.format;
        EXPECT_EQ(values[0], c.x) << c.format;
        // y follows the colour space rather than a fixed number, so it is compared with what the
        // overload that takes a format returns.
        EXPECT_EQ(values[1], GetRealtimeLightmapDecodeValues(c.format).y);
        EXPECT_EQ(values[2], 0.0f);
        const int baked =
            sheet.Find(FastPropertyNameFromString("durez_Lightmap_HDR"), ShaderPropertyKind::Vector);
        ASSERT_GE(baked, 0);
        // Reuses the buffer for the baked vector, so the realtime values have to be checked before
        // this line.
        std::memcpy(values, sheet.ValueAt(baked), sizeof(values));
        EXPECT_EQ(values[0], GetLightmapDecodeValues(*settings).x);
    }
    SetRealtimeLightmapFormat(saved);
    SetManagerInContext(kManagerLightmapSettings, previous);
    if (ownRegistry)
        DestroyPropertyNameRegistry();
}
} // namespace
