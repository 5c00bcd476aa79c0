#pragma once
// The road of the motion sensors' samples while the platform runtime runs: the engine's
// acceleration (Input.acceleration and every other reader of the host device's acceleration) is the
// process's motion input (MotionInput.h), which the application layer's sensor glue fills each
// frame, instead of the host's own answer. Every other device question still goes to the host.
//
// Install takes the host's device seam over (nothing when the host has no device); Uninstall gives
// it back.
// Threads: main thread, like the entry points.

void InstallMotionDeviceRoute();
void UninstallMotionDeviceRoute();
bool IsMotionDeviceRouteInstalled();
