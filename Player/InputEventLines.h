#pragma once
// "--input-events": the input system's devices and events as console lines, in the manner of the
// managed side that would otherwise read them. Each call prints the devices registered since the
// last call ("vantorel: input device ID DESCRIPTION"), sends ENBL to each new motion-sensor device
// (as a script enabling its sensors would), then takes every queued event and prints one line each:
// "vantorel: input event ID TYPE FORMAT device D time T" and the state's fields for the formats the
// platform backend sends (touch id, phase and position; pen position and buttons; sensor vectors;
// controller buttons and axes).
//
// Threads: the main thread (the player's frame loop).

namespace playerinput
{
void PrintInputSystemEvents();
} // namespace playerinput
