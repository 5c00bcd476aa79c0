#pragma once
// "--input-events": the input system's hand-over printed as console lines, by a native update
// listener standing in for the managed input system. InstallInputSystemPrinter registers it and
// sets the discovery flag; then each input update prints the devices discovered since the last one
// ("vantorel: input device ID DESCRIPTION"; a motion sensor is sent ENBL as it appears, as a script
// enabling its sensors would) and, when the update carries events, a line for the block
// ("vantorel: input update dynamic|fixed N events") and one line per event:
// "vantorel: input event ID TYPE FORMAT device D time T" with the state's fields for the formats the
// platform backend sends (touch id, phase and position; pen position and buttons; sensor vectors;
// controller buttons and axes; an XR device's state size). FlushInputSystemEvents hands over what is still queued (at the end
// of a run).
//
// Threads: the main thread (the player's frame loop).

namespace playerinput
{
void InstallInputSystemPrinter();
void FlushInputSystemEvents();
} // namespace playerinput
