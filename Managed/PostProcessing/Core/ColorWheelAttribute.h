#pragma once
// ColorWheelAttribute ("PostProcessing.dll"): marks a four-component colour-grading field as a colour
// wheel for the settings inspector; `wheel` is the wheel's kind (1 lift, 2 gamma, 3 gain), set by
// its only constructor. The running player does not read it.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
enum class ColorWheel : std::int32_t
{
    Lift = 1,
    Gamma = 2,
    Gain = 3,
};

struct ColorWheelAttribute : scripting::Attribute
{
    SCRIPTING_OBJECT(ColorWheelAttribute, scripting::Attribute)

    std::int32_t wheel;

    void Construct(std::int32_t kind) { wheel = kind; }
};
} // namespace Vantorel::Post
