#pragma once
// The input script's XR devices ("xr D ..." lines): one scripted XR input subsystem, registered with
// the XR input registry on its first line, whose devices are tracked controllers with the features
// IsTracked (binary), DevicePosition (axis 3D), DeviceRotation (rotation), Trigger (axis 1D) and
// PrimaryButton (binary), each carrying its usage of that name. Device D is named "Scripted XR D",
// made by "Durez Samples" with serial "XR-D", and has the local id D. A line writes the state at
// once; the registry's passes take it from there (the input-system bridge sends it, the joystick
// feed maps it, tracking follows its node).
//
// Threads: the main thread (the player's frame loop).

#include <string>

#include "Player/InputScript.h"

namespace playerscript
{
// Runs one "xr" line; "" when it ran, else what went wrong.
std::string ApplyScriptedXR(const ScriptAction& action);
} // namespace playerscript
