#pragma once
// Platform input of this host: there is no touch screen and no platform event source, so the touch
// queries answer an empty table. Main thread.

// Touches that are neither ended nor canceled and not of the indirect type: none on this host.
int ActiveTouchCount();
// Current touches: none on this host.
int InputGetTouchCount();
