#pragma once
// The input script's device lines played on the player's devices: touches into the host's scripted
// touches (and so the engine's touch table), sensor samples into the scripted motion source, pads
// into the scripted game controllers, keyboard lines into the on-screen keyboard, and application
// events into the running application's delegate.
//
// Threads: the main thread (the player's frame loop).

#include <cstdint>
#include <string>
#include <vector>

#include "Player/InputScript.h"

namespace playerscript
{
// Before the start-up: the scripted sources for the devices the script uses (the motion sensors with
// the gyroscope when it has sensor lines, the game controllers when it has pad lines).
void PrepareScriptedDevices(const std::vector<ScriptAction>& actions);
// Runs one device line; "" when it ran, else what went wrong.
std::string ApplyScriptedDevice(const ScriptAction& action, std::int64_t frame);
} // namespace playerscript
