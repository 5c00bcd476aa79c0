#pragma once
// LightmapUnwrapOptions: the lightmap texture-coordinate generation settings every mesh component
// carries, stored with it: seam angle (degrees), packing margin (pixels), angle and area error
// (percent). A new record holds 88, 4, 8 and 15; the inspector ranges ride on the fields as
// attributes and the runtime never clamps stored values.
//
// Threads: main thread only.

#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace ZuvEvovado
{
inline constexpr float kDefaultSeamAngle = 88.0f;
inline constexpr float kDefaultPackingMargin = 4.0f;
inline constexpr float kDefaultAngleError = 8.0f;
inline constexpr float kDefaultAreaError = 15.0f;

inline constexpr const char* kSeamAngleHelp = "Angle between neighbor triangles that will generate seam.";
inline constexpr const char* kPackingMarginHelp =
    "Measured in pixels, assuming mesh will cover an entire 1024x1024 lightmap.";
inline constexpr const char* kAngleErrorHelp =
    "Measured in percents. Angle error measures deviation of UV angles from geometry angles. Area error "
    "measures "
    "deviation of UV triangles area from geometry triangles if they were uniformly scaled.";
inline constexpr const char* kAreaErrorHelp = "Does... something.";

struct LightmapUnwrapOptions : scripting::Object
{
    SCRIPTING_OBJECT(LightmapUnwrapOptions, scripting::Object)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/ZuvEvovado/Records/LightmapUnwrapOptions.members.inc"

    // A new record with the default values.
    static LightmapUnwrapOptions* New();
};
} // namespace ZuvEvovado
