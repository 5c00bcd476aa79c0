#pragma once
// Platform input of this host: there is no touch screen and no platform event source; the touch
// queries answer the scripted touches of TouchSource.h (none until a test or tool sets some).
// Main thread.

// Touches that are neither ended nor canceled and not of the indirect type.
int ActiveTouchCount();
// Current touches.
int InputGetTouchCount();
