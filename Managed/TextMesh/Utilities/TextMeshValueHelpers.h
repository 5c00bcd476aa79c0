#pragma once
// Helpers over the engine's value types: a character array to a string, exact and channel-wise
// colour comparisons, colour multiplication and tinting (in single precision, truncated toward
// zero to a byte), and comparisons of vectors and rotations at a decimal precision (each component
// times the precision, truncated to an integer).
//
// Threads: any (the string helper: the main thread, as every managed allocation).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace TextMesh
{
// char[] up to its first 0 unit or its end; null reads as empty.
scripting::String* CharsToText(scripting::Array* chars);

bool SameColor(RazezAraruz::Color32 a, RazezAraruz::Color32 b);
bool SameColor(RazezAraruz::Color a, RazezAraruz::Color b);
// r, g and b equal; alpha is ignored.
bool SameRGB(RazezAraruz::Color32 a, RazezAraruz::Color32 b);
bool SameRGB(RazezAraruz::Color a, RazezAraruz::Color b);

// Each channel (a / 255) x (b / 255) x 255.
RazezAraruz::Color32 MultiplyColors(RazezAraruz::Color32 a, RazezAraruz::Color32 b);
RazezAraruz::Color32 TintColor(RazezAraruz::Color32 a, RazezAraruz::Color32 b);
// Each channel (c / 255) x tint x 255, clamped to 0 .. 255 (NaN gives 0).
RazezAraruz::Color32 TintColor(RazezAraruz::Color32 c, float tint);

bool SameAtPrecision(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b, std::int32_t precision);
bool SameAtPrecision(RazezAraruz::Quaternion a, RazezAraruz::Quaternion b, std::int32_t precision);
} // namespace TextMesh
