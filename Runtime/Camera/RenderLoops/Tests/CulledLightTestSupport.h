#pragma once
// The render-loop tests' light records: a light of the type with its shared data reset, every layer
// in its culling mask and a small rectangle on screen. Its shadow index names it in recorded calls.
#include <cstdint>

#include "Runtime/Camera/CulledLights.h"
#include "Runtime/Camera/SharedLightData.h"

inline CulledLight& AddTestLight(CulledLights& lights, LightType type, int32_t name, bool visible = true)
{
    CulledLight& light = *lights.lights.emplace_back();
    SharedLightData* data = NewSharedLightData(kMemRenderer);
    data->ResetToDefaults();
    data->m_Type = int32_t(type);
    data->RefreshDerivedValues();
    light.lightData = RetainedPtr<SharedLightData>(data);
    data->Release();
    light.type = int32_t(type);
    light.visible = visible;
    light.shadowIndex = name;
    light.cullingMask = 0xFFFFFFFFu;
    light.screenRects[0] = Rectf(0.0f, 0.0f, 0.5f, 0.5f);
    return light;
}
