// The lights of realtime GI: the three selection modes and their filters, the bake mode from the
// settings, the light hash, the instance-ID conversion and the falloff table's references.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/Lights/GILights.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace
{
class GIHashLights : public enginetests::EngineTest
{
protected:
    void TearDown() override
    {
        // The support query outlives a single test, so the one installed by
        // BakeModeFromTheSettings is cleared here before it can affect the next test.
        SetLightmapBakeTypeSupportQuery(nullptr);
        EngineTest::TearDown();
    }
    // Makes a game object with one light on it. A failure is recorded without stopping the test
    // and gives null, which the tests use unchecked.
    Light* NewLight(const char* name, LightType type = LightType::kPoint)
    {
        GameObject* gameObject = NewGameObject(name);
        if (gameObject == nullptr)
            return nullptr;
        core::string error;
        auto* light =
            static_cast<Light*>(AddComponent(*gameObject, Light::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(light, nullptr) << error.c_str();
        if (light != nullptr)
            light->SetType(type);
        return light;
    }
    // Baking output and settings of a light, with a change notification.
    static void Bake(Light& light, int32_t lightmapping, int32_t outputType, bool isBaked)
    {
        SharedLightData& data = light.GetWritableLightData();
        data.m_Lightmapping = lightmapping;
        data.m_BakingOutput.lightmapBakeType = outputType;
        data.m_BakingOutput.isBaked = isBaked;
        light.LightChanged();
    }
    // Turns lights into the names of their game objects, keeping the order, so a mismatch prints
    // readably. A null entry would be dereferenced, so callers remove theirs first.
    static std::vector<std::string> Names(const dynamic_array<Light*>& lights)
    {
        std::vector<std::string> names;
        for (Light* light : lights)
            names.push_back(light->GetGameObjectPtr()->GetName());
        return names;
    }
    static Hash128 HashOf(Light& light)
    {
        Hash128 hash;
        ComputeLightHash(hash, light);
        return hash;
    }
};
} // namespace

// One scene serves every selection mode. Each light differs from a plain realtime one in a single
// respect that a filter or a bake mode rule should notice, and the expected lists follow creation
// order.
TEST_F(GIHashLights, SelectionModesAndTheirFilters)
{
    Light* realtime = NewLight("realtime");
    Bake(*realtime, kLightmappingRealtime, kLightmappingRealtime, false);
    Light* unbaked = NewLight("unbaked"); // its baking output names 2 but nothing was baked
    Bake(*unbaked, kLightmappingBaked, kLightmappingBaked, false);
    Light* baked = NewLight("baked");
    Bake(*baked, kLightmappingBaked, kLightmappingBaked, true);
    Light* area = NewLight("area", LightType::kArea);
    // The output says realtime and not baked, but the area type overrides both. The light is
    // therefore missing from the baking output rows and present in the settings row.
    Bake(*area, kLightmappingBaked, kLightmappingRealtime, false);
    Light* dark = NewLight("dark");
    // Zero intensity is dropped only when a row asks for positive intensity, so this light
    // separates the true rows from the false ones.
    dark->SetIntensity(0.0f);
    Light* disabled = NewLight("disabled");
    disabled->SetEnabled(false);
    Light* hidden = NewLight("hidden");
    GameObjectSetActive(*hidden->GetGameObjectPtr(), false);
    Light* asset = NewLight("asset"); // a light of a stored asset, not of the scene
    SetObjectPersistent(asset, true);

    struct Row
    {
        GILightSelection selection;
        bool positive;
        std::vector<std::string> expected;
    };
    // Disabled, hidden and asset appear in no row, since the common tests drop them whatever the
    // selection. Unbaked appears under both sources: its settings say 2, while its output counts
    // as realtime because isBaked is false.
    const std::vector<Row> rows = {
        {GILightSelection::kRealtimeFromBakingOutput, true, {"realtime", "unbaked"}},
        {GILightSelection::kRealtimeFromBakingOutput, false, {"realtime", "unbaked", "dark"}},
        {GILightSelection::kNotRealtimeFromSettings, true, {"unbaked", "baked", "area"}},
        {GILightSelection::kAll, true, {"realtime", "unbaked", "baked", "area"}},
        {GILightSelection::kAll, false, {"realtime", "unbaked", "baked", "area", "dark"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(int(row.selection));
        dynamic_array<Light*> gathered;
        gathered.push_back(nullptr); // appended after what the array holds
        const size_t count = GatherGILights(gathered, row.selection, row.positive, 0);
        // Fatal on purpose: the count covers only what was appended, not the null already in the
        // array, and the steps below rely on that null still being first.
        ASSERT_EQ(count, row.expected.size());
        ASSERT_EQ(gathered[0], nullptr);
        // Takes the leading null out before Names follows each pointer.
        gathered.erase(gathered.begin());
        EXPECT_EQ(Names(gathered), row.expected);
    }
    dynamic_array<Light*> gathered;
    EXPECT_EQ(GatherRealtimeGILights(gathered), 2u);
    EXPECT_EQ(Names(gathered), (std::vector<std::string>{"realtime", "unbaked"}));
    // Clearing the persistent flag is the only change, so the asset light joining the list proves
    // that this flag alone kept it out. It comes last because it was created last.
    SetObjectPersistent(asset, false);
    gathered.clear();
    GatherGILights(gathered, GILightSelection::kAll, true, 0);
    EXPECT_EQ(Names(gathered), (std::vector<std::string>{"realtime", "unbaked", "baked", "area", "asset"}));
}

// Walks one record through the rules of ComputeGIBakeMode. Each step changes the record, the query
// or the requested mode and leaves the rest, so the order of the steps matters.
TEST_F(GIHashLights, BakeModeFromTheSettings)
{
    Light* light = NewLight("lamp");
    SharedLightData& data = light->GetWritableLightData();
    GIBakeMode mode;
    data.m_Lightmapping = kLightmappingMixed;
    data.m_Shadows.m_Type = 0;
    ComputeGIBakeMode(mode, data, 2);
    EXPECT_EQ(mode.lightmapBakeType, kLightmappingMixed);
    EXPECT_EQ(mode.mixedLightingMode, 0) << "mode 2 without shadows";
    // With a shadow type other than 0 the requested mode 2 passes through unchanged.
    data.m_Shadows.m_Type = 1;
    ComputeGIBakeMode(mode, data, 2);
    EXPECT_EQ(mode.mixedLightingMode, 2);
    ComputeGIBakeMode(mode, data, 1);
    EXPECT_EQ(mode.mixedLightingMode, 1);
    // Supports every bake type but mixed, which turns the still mixed setting of the record into
    // realtime.
    SetLightmapBakeTypeSupportQuery([](int32_t type) { return type != kLightmappingMixed; });
    ComputeGIBakeMode(mode, data, 1);
    EXPECT_EQ(mode.lightmapBakeType, kLightmappingRealtime) << "an unsupported mixed light is realtime";
    // The setting is still mixed and still unsupported, but the area rule runs first and makes it
    // 2, so the fallback to realtime no longer applies.
    data.m_Type = int32_t(LightType::kArea);
    ComputeGIBakeMode(mode, data, 1);
    EXPECT_EQ(mode.lightmapBakeType, kLightmappingBaked);
    // The type alone decides here, as this test never fills in the baking output.
    EXPECT_EQ(GetLightBakeModeFromBakingOutput(data).lightmapBakeType, kLightmappingBaked);
}

// Position must count for a point light and not for a directional one. Lights are compared in
// pairs that differ only in name and position, and names are not hashed.
TEST_F(GIHashLights, MovingChangesPointLightsButNotDirectionalOnes)
{
    Light* sunA = NewLight("sunA", LightType::kDirectional);
    Light* sunB = NewLight("sunB", LightType::kDirectional);
    Light* bulbA = NewLight("bulbA");
    Light* bulbB = NewLight("bulbB");
    sunB->GetTransformPtr()->SetPosition(Vector3f(5, 6, 7));
    bulbB->GetTransformPtr()->SetPosition(Vector3f(5, 6, 7));
    EXPECT_EQ(HashOf(*sunA), HashOf(*sunB));
    EXPECT_NE(HashOf(*bulbA), HashOf(*bulbB));
    // Neither light was moved, so the difference comes from their type rather than their place.
    EXPECT_NE(HashOf(*sunA), HashOf(*bulbA));
    const Hash128 before = HashOf(*bulbA);
    bulbA->SetIntensity(2.0f);
    EXPECT_NE(HashOf(*bulbA), before);
    // Going back to the starting intensity of 1 must give the first hash again, which shows that
    // the hash depends on current values and not on how often the light changed.
    bulbA->SetIntensity(1.0f);
    EXPECT_EQ(HashOf(*bulbA), before);
}

// The flag is a global setting hashed into each light, so flipping it must change the hash of
// every light type and restoring it must bring the old hashes back.
TEST_F(GIHashLights, TheColourTemperatureFlagChangesEveryHash)
{
    auto* settings = NewManagerObject<GraphicsSettings>();
    ASSERT_NE(settings, nullptr);
    settings->Reset();
    // Puts the settings where ComputeLightHash looks them up. Without them both flags would hash
    // as 0 and flipping one would have no effect.
    SetManagerInContext(kManagerGraphicsSettings, settings);
    std::vector<Light*> lights = {NewLight("a"), NewLight("b", LightType::kDirectional),
                                  NewLight("c", LightType::kSpot)};
    std::vector<Hash128> before;
    for (Light* light : lights)
        before.push_back(HashOf(*light));
    const bool saved = settings->m_LightsUseColorTemperature;
    settings->m_LightsUseColorTemperature = !saved;
    for (size_t i = 0; i < lights.size(); ++i)
        EXPECT_NE(HashOf(*lights[i]), before[i]) << i;
    settings->m_LightsUseColorTemperature = saved;
    for (size_t i = 0; i < lights.size(); ++i)
        EXPECT_EQ(HashOf(*lights[i]), before[i]) << i;
    // Unregisters the settings so that later tests don't pick them up.
    SetManagerInContext(kManagerGraphicsSettings, nullptr);
}

TEST_F(GIHashLights, InstanceIDsOfLightsOnly)
{
    Light* light = NewLight("lamp");
    EXPECT_EQ(InstanceIDToLight(light->GetInstanceID()), light);
    // This ID finds a live object of another class, so it exercises the class check, while the two
    // below find no object at all.
    EXPECT_EQ(InstanceIDToLight(light->GetGameObjectPtr()->GetInstanceID()), nullptr);
    EXPECT_EQ(InstanceIDToLight(0), nullptr);
    EXPECT_EQ(InstanceIDToLight(123456789), nullptr);
}

namespace
{
// Reports through pointers to the test's own variables, because the table's members can't be read
// once the last release has destroyed it. Those variables must outlive the table.
class CountingFalloffTable final : public SharedLightData::DurezInputLightFalloffTable
{
public:
    CountingFalloffTable(int* released, bool* destroyed)
        : DurezInputLightFalloffTable(kMemDefault), m_Released(released), m_Destroyed(destroyed)
    {
    }
    ~CountingFalloffTable() override { *m_Destroyed = true; }
    void ReleaseSamples() override
    {
        ++*m_Released;
        // The base version still runs, so the samples are handled as in a plain table and only the
        // count is added.
        DurezInputLightFalloffTable::ReleaseSamples();
    }

private:
    int* m_Released;
    bool* m_Destroyed;
};
} // namespace

// A new table already holds one reference, so a single AddRef makes 2. The first release leaves 1
// with the samples intact, and the second releases the samples once and destroys the table.
TEST(GIHashFalloffTable, ATableHeldTwiceSurvivesOneRelease)
{
    int released = 0;
    bool destroyed = false;
    auto* table = new CountingFalloffTable(&released, &destroyed);
    table->GetSamples().push_back(0.5f);
    LightFalloffTableAddRef(table);
    EXPECT_EQ(table->GetRefCount(), 2);
    LightFalloffTableRelease(table);
    EXPECT_EQ(released, 0);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(table->GetSamples().size(), 1u);
    // This ends the table's life, so only the two local variables are read from here on.
    LightFalloffTableRelease(table);
    EXPECT_EQ(released, 1);
    EXPECT_TRUE(destroyed);
    // Null is accepted by both calls and does nothing.
    LightFalloffTableAddRef(nullptr);
    LightFalloffTableRelease(nullptr);
}
