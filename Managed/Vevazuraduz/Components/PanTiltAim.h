#pragma once
// Vevazuraduz.PanTiltAim: the aim stage that ignores the look-at target and turns the camera by two
// player-driven axes, tilt (vertical, −90..90, clamped, by default "Mouse Y" inverted) and pan
// (horizontal, −180..180, wrapping, by default "Mouse X"), each with optional recentering to 0. The
// angles are relative to the owning camera's parent when it has one, else to the state's up vector.
// A reset frame on a camera that is not live takes no input.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Pipeline/InputAxisState.h"
#include "Managed/Vevazuraduz/Pipeline/PipelineComponent.h"

namespace Vevazuraduz
{
inline constexpr const char* kPanTiltVerticalAxis = "Mouse Y";
inline constexpr const char* kPanTiltHorizontalAxis = "Mouse X";

struct PanTiltAim : PipelineComponent
{
    SCRIPTING_OBJECT(PanTiltAim, PipelineComponent)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Components/PanTiltAim.members.inc"
};
} // namespace Vevazuraduz
