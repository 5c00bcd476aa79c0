/*
 * Picks the scene lights that take part in realtime GI and gives each a bake mode and a 128-bit
 * hash to compare for changes. Gathering walks the light manager's list, applies the common tests
 * and then asks one of two bake mode sources: the baking output or the light's settings. The
 * settings path and the hash first bring the light's record up to date with its transform through
 * the light manager, while the baking output path reads the record as it stands. Instance-ID
 * lookup and falloff table counting stand apart from this.
 */
#include "Runtime/GI/Enlighten/Lights/GILights.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Light.h"
#include "Runtime/Camera/Component/LightManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GI/Enlighten/Inputs/GIInputHashes.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Utilities/PublishedHashes.h"

namespace
{
constexpr int32_t kAreaLightType = int32_t(LightType::kArea);
constexpr int32_t kDirectionalLightType = int32_t(LightType::kDirectional);

bool IsEnabledAndActive(Light& light)
{
    GameObject* gameObject = light.GetGameObjectPtr();
    return light.GetEnabled() && gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject);
}

// The light's record brought up to date with its transform.
const SharedLightData& RefreshedData(Light& light)
{
    // Without a light manager the record is returned as it was last written.
    if (LightManager* manager = GetLightManagerPtr())
        manager->EnsureTransformCurrent(light);
    return light.GetLightData();
}

// The requested mode can't change the outcome: ComputeGIBakeMode uses it for mixedLightingMode
// alone, and only lightmapBakeType is tested here.
bool Selected(Light& light, GILightSelection selection, int32_t requestedMode)
{
    switch (selection)
    {
        case GILightSelection::kNotRealtimeFromSettings:
        {
            GIBakeMode mode;
            ComputeGIBakeMode(mode, RefreshedData(light), requestedMode);
            return mode.lightmapBakeType != kLightmappingRealtime;
        }
        case GILightSelection::kRealtimeFromBakingOutput:
            return GetLightBakeModeFromBakingOutput(light.GetLightData()).lightmapBakeType ==
                   kLightmappingRealtime;
        case GILightSelection::kAll:
            break;
    }
    return true;
}

struct HashFold
{
    // Both the input seed and the output of each hash call, so every result depends on all values
    // added before it. Changing the order, number or width of the Add calls changes the final
    // hash.
    uint64_t seed[2] = {0, 0};
    template <class T>
    void Add(const T& value)
    {
        // Hashes the raw bytes of the value, so T must have no padding and hold no pointers whose
        // targets matter.
        SpookyHashV2Hash128(&value, sizeof(T), &seed[0], &seed[1]);
    }
};
} // namespace

size_t GatherGILights(dynamic_array<Light*>& out, GILightSelection selection, bool requirePositiveIntensity,
                      int32_t requestedMixedLightingMode)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    size_t added = 0;
    manager->ForEachLight(
        [&](Light& light)
        {
            if (light.IsPersistent() || !IsEnabledAndActive(light))
                return;
            // Written as a negated comparison so that a NaN intensity is rejected along with 0 and
            // below.
            if (requirePositiveIntensity && !(light.GetLightData().m_Intensity > 0.0f))
                return;
            if (!Selected(light, selection, requestedMixedLightingMode))
                return;
            out.push_back(&light);
            ++added;
        });
    return added;
}

size_t GatherRealtimeGILights(dynamic_array<Light*>& out)
{
    // The 0 is a filler, as this selection never reads the requested mode.
    return GatherGILights(out, GILightSelection::kRealtimeFromBakingOutput, true, 0);
}

GIBakeMode GetLightBakeModeFromBakingOutput(const SharedLightData& light)
{
    GIBakeMode mode{light.m_BakingOutput.lightmapBakeType, light.m_BakingOutput.mixedLightingMode};
    if (!light.m_BakingOutput.isBaked)
        mode.lightmapBakeType = kLightmappingRealtime;
    // Comes after the isBaked test so that it wins: an area light that was never baked answers 2,
    // not 4.
    if (light.m_Type == kAreaLightType)
        mode.lightmapBakeType = kLightmappingBaked;
    return mode;
}

void ComputeGIBakeMode(GIBakeMode& out, const SharedLightData& light, int32_t requestedMixedLightingMode)
{
    out.lightmapBakeType = light.m_Lightmapping;
    out.mixedLightingMode = requestedMixedLightingMode;
    if (light.m_Type == kAreaLightType)
        out.lightmapBakeType = kLightmappingBaked;
    if (requestedMixedLightingMode == 2 && light.m_Shadows.m_Type == 0)
        out.mixedLightingMode = 0;
    // Tests the type already adjusted above, so an area light set to mixed is 2 by now and does
    // not fall back to 4.
    if (out.lightmapBakeType == kLightmappingMixed && !IsLightmapBakeTypeSupported(kLightmappingMixed))
        out.lightmapBakeType = kLightmappingRealtime;
}

void ComputeLightHash(Hash128& out, Light& light)
{
    HashFold fold;
    const SharedLightData& data = light.GetLightData();
    fold.Add(data.m_Type);
    const SharedLightData& current = RefreshedData(light);
    // A copy, because the translation is cleared below and the light's own record must keep it.
    Matrix4x4f world = current.m_LocalToWorld;
    if (current.m_Type == kDirectionalLightType)
    {
        // Elements 12 to 14 hold the translation. Clearing them lets a directional light move
        // without a new hash, while rotating it still counts.
        world.m_Data[12] = 0.0f;
        world.m_Data[13] = 0.0f;
        world.m_Data[14] = 0.0f;
        world.m_Data[15] = 1.0f;
    }
    fold.Add(HashMatrixQuantized(world.m_Data));
    fold.Add(current.m_Type == kAreaLightType ? current.m_AreaRange : current.m_Range);
    fold.Add(current.m_SpotAngle);
    const float colour[4] = {current.m_Color.r, current.m_Color.g, current.m_Color.b, current.m_Color.a};
    fold.Add(colour);
    fold.Add(current.m_Intensity);
    fold.Add(current.m_BounceIntensity);
    fold.Add(current.m_Shadows.m_Type);
    fold.Add(current.m_ColorTemperature);
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Missing graphics settings hash the same as settings with both flags off.
    const uint8_t linearIntensity = settings != nullptr && settings->GetLightsUseLinearIntensity() ? 1 : 0;
    const uint8_t colorTemperature = settings != nullptr && settings->GetLightsUseColorTemperature() ? 1 : 0;
    fold.Add(linearIntensity);
    fold.Add(colorTemperature);
    const uint32_t zero4 = 0;
    const uint64_t zero8 = 0;
    // Constant input, yet part of the result: dropping these 16 zero bytes would change the hash
    // of every light.
    fold.Add(zero4);
    fold.Add(zero4);
    fold.Add(zero8);
    std::memcpy(&out, fold.seed, sizeof(out));
}

Light* InstanceIDToLight(int32_t instanceID)
{
    Object* object = InstanceIDMapFind(instanceID);
    // The class is checked before the cast because an ID can belong to any kind of object, such as
    // the light's game object.
    return object != nullptr && object->IsDerivedFrom(Light::GetClassRuntimeType())
               ? static_cast<Light*>(object)
               : nullptr;
}

void LightFalloffTableAddRef(SharedLightData::DurezInputLightFalloffTable* table)
{
    if (table != nullptr)
        table->Retain();
}

void LightFalloffTableRelease(SharedLightData::DurezInputLightFalloffTable* table)
{
    if (table != nullptr)
        table->Release();
}
