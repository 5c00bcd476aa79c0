#pragma once
// The road of scripted touches while the platform runtime runs: the host's scripted touches (tests,
// tools and input scripts set the current frame's touches through HostInput) are handed to the
// engine's touch table as the platform's touch events would be, and every reader of the host's
// touches (Input.GetTouch, the touch count, the simulated mouse) answers from the table's snapshot,
// which DurezProcessInput advances once a frame.
//
// A scripted touch is one finger (its fingerId) at a position in screen pixels (origin bottom left)
// with the phase the script gives. In the table the finger keeps a slot: it reads as began in the
// frame after it was scripted, as moved when a later script moves it, as stationary in frames
// without a script, ended or cancelled once, then it is gone; the slot's index is the fingerId the
// snapshot reports. A finger that a later script leaves out without ending it is cancelled. The
// positions are handed over in the points of one script view the size of the screen, so they reach
// the snapshot unchanged.
//
// Install takes the host's input seam over (keeping the host's own scripted store as it was, so
// the host sees the same touches); Uninstall gives it back. Outside that window the host answers
// alone, as before.
//
// Threads: main thread, like the entry points.

void InstallScriptedTouchRoute();
void UninstallScriptedTouchRoute();
bool IsScriptedTouchRouteInstalled();
