#include "Runtime/Camera/LightAttenuation.h"

float LightAttenuationForSquaredDistance(float d)
{
    // The fade's start sits one step above 0.64 so that the curve reaches the fade continuously in
    // single precision.
    constexpr float kFadeStart = 0.64000005f;
    constexpr float kFadeLength = 0.35999995f;
    const float base = 1.0f / (1.0f + 25.0f * d);
    if (d < kFadeStart)
        return base;
    if (d > 1.0f)
        return 0.0f;
    return base * (1.0f - (d - kFadeStart) / kFadeLength);
}
