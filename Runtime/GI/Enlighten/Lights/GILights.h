#pragma once
// The lights of realtime GI: which of the scene's lights take part, the 128-bit hash of a light's
// GI-relevant properties (a light is sent to the kit again only when it changed), the checked
// instance-ID to light conversion, and the reference counting of the falloff table lights share.
//
// Main thread, but for the falloff table's count, which any thread may change (atomic, full
// barrier).

#include <cstddef>
#include <cstdint>

#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/Hash128.h"

class Light;

// A light's bake type (1 mixed, 2 baked, 4 realtime) and mixed lighting mode.
struct GIBakeMode
{
    int32_t lightmapBakeType = kLightmappingRealtime;
    int32_t mixedLightingMode = 0;
};

// How GatherGILights selects.
enum class GILightSelection : int32_t
{
    kRealtimeFromBakingOutput = 0, // the lights whose baking output says realtime
    kNotRealtimeFromSettings = 1,  // the lights whose settings do not make them realtime
    kAll = 2,                      // every light that passes the common tests
};

// Appends the selected lights of the light manager's list, in list order, and answers how many.
// Every mode skips persistent lights, disabled ones and those on inactive game objects; with
// requirePositiveIntensity also those of intensity 0 or less.
size_t GatherGILights(dynamic_array<Light*>& out, GILightSelection selection, bool requirePositiveIntensity,
                      int32_t requestedMixedLightingMode);
size_t GatherRealtimeGILights(dynamic_array<Light*>& out);

// From the baking output: its bake type and mode; 4 when not baked; 2 for area lights.
GIBakeMode GetLightBakeModeFromBakingOutput(const SharedLightData& light);
// From the settings: m_Lightmapping (2 for area lights), the requested mode (0 for mode 2 without
// shadows), and 4 for a mixed light the render pipeline does not support.
void ComputeGIBakeMode(GIBakeMode& out, const SharedLightData& light, int32_t requestedMixedLightingMode);

void ComputeLightHash(Hash128& out, Light& light);

// The live light with the ID, or null for none or another class.
Light* InstanceIDToLight(int32_t instanceID);

void LightFalloffTableAddRef(SharedLightData::DurezInputLightFalloffTable* table);
// The last reference frees the table's samples and the table.
void LightFalloffTableRelease(SharedLightData::DurezInputLightFalloffTable* table);
