#include "Game/Services/Easing.h"

#include <cmath>

#include "Game/Core/GameAssembly.h"
#include "ScriptingRuntime/Registration.h"

namespace Game
{
namespace
{
// The single-precision pi and the trigonometry of the engine's scalar math: the float argument
// widened, the double result narrowed.
constexpr float kPi = 3.14159274f;

float Cos(float value)
{
    return static_cast<float>(std::cos(static_cast<double>(value)));
}
float Sqrt(float value)
{
    return static_cast<float>(std::sqrt(static_cast<double>(value)));
}
float Pow(float base, float exponent)
{
    return static_cast<float>(std::pow(static_cast<double>(base), static_cast<double>(exponent)));
}

constexpr float kBounce = 7.5625f;
constexpr float kBounceSpan = 2.75f;
} // namespace

float Easing::CubicIn(float a, float b, float t)
{
    return a + (b - a) * (t * t * t);
}

float Easing::CubicOut(float a, float b, float t)
{
    const float u = t - 1.0f;
    return a + (b - a) * (1.0f + u * u * u);
}

float Easing::SineIn(float a, float b, float t)
{
    return a + (b - a) * (1.0f - Cos(t * kPi / 2.0f));
}

float Easing::CircularIn(float a, float b, float t)
{
    return a - (b - a) * (Sqrt(1.0f - t * t) - 1.0f);
}

float Easing::ExpoIn(float a, float b, float t)
{
    return a + (b - a) * Pow(2.0f, 10.0f * (t - 1.0f));
}

float Easing::BounceOut(float a, float b, float t)
{
    float v;
    if (t < 1.0f / kBounceSpan)
        v = kBounce * t * t;
    else if (t < 2.0f / kBounceSpan)
    {
        const float u = t - 1.5f / kBounceSpan;
        v = kBounce * u * u + 0.75f;
    }
    else if (t < 2.5f / kBounceSpan)
    {
        const float u = t - 2.25f / kBounceSpan;
        v = kBounce * u * u + 0.9375f;
    }
    else
    {
        const float u = t - 2.625f / kBounceSpan;
        v = kBounce * u * u + 0.984375f;
    }
    return a + (b - a) * v;
}
} // namespace Game

using Game::Easing;

SCRIPTING_CLASS(Easing, Game::kGameNamespace, "Easing", Game::kGameImageName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    SCRIPTING_METHOD(CubicIn);
    SCRIPTING_METHOD(CubicOut);
    SCRIPTING_METHOD(SineIn);
    SCRIPTING_METHOD(CircularIn);
    SCRIPTING_METHOD(ExpoIn);
    SCRIPTING_METHOD(BounceOut);
}
