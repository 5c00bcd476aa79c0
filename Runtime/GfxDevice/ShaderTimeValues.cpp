/*
 * Turns one time into the vectors shaders read and keeps them in g_Values until the next
 * successful SetShaderTimeValues. Deltas come from the installed source even when the caller
 * supplies the time.
 */
#include "Runtime/GfxDevice/ShaderTimeValues.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"

namespace
{
ShaderTimeSource g_Source = nullptr;
ShaderTimeValues g_Values;

// Infinite and NaN inputs also give 0.
float Reciprocal(float value)
{
    return value != 0.0f && std::isfinite(value) ? 1.0f / value : 0.0f;
}
} // namespace

void SetShaderTimeSource(ShaderTimeSource source)
{
    g_Source = source;
}

bool SetShaderTimeValues(float time)
{
    if (!std::isfinite(time))
    {
        ErrorString("SetShaderTimeValues: the time is not a finite number; the shader time values are kept");
        return false;
    }
    // Stays all zero without a source, so a caller's own time still works, with zero deltas.
    ShaderTimeInputs inputs;
    if (g_Source != nullptr)
        inputs = g_Source();
    else if (time < 0.0f)
        WarningString("SetShaderTimeValues: no time source is installed; the shader time values are zero");
    const float t = time < 0.0f ? static_cast<float>(inputs.time) : time;
    // Checked again because the source's time is a double that may not fit a float.
    if (!std::isfinite(t))
    {
        ErrorString(
            "SetShaderTimeValues: the time source gave a non-finite time; the shader time values are kept");
        return false;
    }
    ShaderTimeValues values;
    // For t = 8 the times are 0.4, 8, 16, 24 and the angles 1, 2, 4, 8.
    const float scaled[4] = {t / 20.0f, t, t * 2.0f, t * 3.0f};
    const float angles[4] = {t / 8.0f, t / 4.0f, t / 2.0f, t};
    for (int i = 0; i < 4; ++i)
    {
        values.time[i] = scaled[i];
        values.sinTime[i] = std::sin(angles[i]);
        values.cosTime[i] = std::cos(angles[i]);
    }
    values.deltaTime[0] = inputs.deltaTime;
    values.deltaTime[1] = Reciprocal(inputs.deltaTime);
    values.deltaTime[2] = inputs.smoothDeltaTime;
    values.deltaTime[3] = Reciprocal(inputs.smoothDeltaTime);
    g_Values = values;
    return true;
}

bool GetShaderTimeInputs(ShaderTimeInputs& out)
{
    if (g_Source == nullptr)
        return false;
    out = g_Source();
    return true;
}

const ShaderTimeValues& GetShaderTimeValues()
{
    return g_Values;
}
