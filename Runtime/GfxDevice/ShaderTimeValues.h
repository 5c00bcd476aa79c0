#pragma once
// The built-in shader time values: the time vector (t/20, t, 2t, 3t), its sines (t/8, t/4, t/2, t) and
// cosines, and the delta-time vector (dt, 1/dt, smooth dt, 1/smooth dt; a reciprocal of 0 is 0).
//
// The time comes from the time manager, which sits above the graphics device: the engine installs a
// ShaderTimeSource when it starts, and SetShaderTimeValues(-1) reads it. Main thread.

struct ShaderTimeInputs
{
    double time = 0.0;
    float deltaTime = 0.0f;
    float smoothDeltaTime = 0.0f;
    double timeSinceLevelLoad = 0.0;
};

using ShaderTimeSource = ShaderTimeInputs (*)();

struct ShaderTimeValues
{
    float time[4] = {};
    float sinTime[4] = {};
    float cosTime[4] = {};
    float deltaTime[4] = {};
};

// Installs (null removes) the time source.
void SetShaderTimeSource(ShaderTimeSource source);

// Sets the time values: a negative time (the engine passes -1) takes time and deltas from the time
// source (all zero, with a logged warning, when none is installed); any other time is used as given,
// with the source's deltas. A non-finite time is refused with a logged error (false) and the values
// stay as they were.
bool SetShaderTimeValues(float time);
// The installed source's inputs; false (out untouched) when no source is installed.
bool GetShaderTimeInputs(ShaderTimeInputs& out);
const ShaderTimeValues& GetShaderTimeValues();
