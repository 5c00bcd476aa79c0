#pragma once
// Samples.Slider (a MonoBehaviour, in "Samples.dll"): moves its transform along `velocity` (world
// units a second) by the frame's Time.deltaTime in every Update, so on the player's virtual clock
// each frame moves it by the same step and the frames stay the same from run to run.
// Serialized fields: velocity.
//
// Threads: its callbacks run on the main thread.

#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Samples
{
inline constexpr const char* kSliderClassName = "Slider";
inline constexpr const char* kSliderFullName = "Samples.Slider";

struct Slider : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(Slider, RazezAraruz::MonoBehaviour)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Samples/Slider.members.inc"
};
} // namespace Samples
