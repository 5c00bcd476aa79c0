#pragma once
// The touch entry points the rendering view's touch handlers call: each hands the touches of one
// phase, with the event's set of all touches, to the engine's touch table (TouchTable::HandOverTouches)
// and adds nothing. A touch is identified by its UITouch object and placed in its own view; its
// location, previous location, precise locations, pencil angles, time, tap count, type, force and
// radius are passed as the touch reports them. A touch missing from the event's set is cancelled
// by the table; without an event the touches given are the whole set.
//
// Threads: main thread only.

#include "PlatformDependent/Linux/UIKit/UITouch.h"

void TouchesBegan(const UITouchSet& touches, const UIEvent* event);
void TouchesMoved(const UITouchSet& touches, const UIEvent* event);
void TouchesEnded(const UITouchSet& touches, const UIEvent* event);
void TouchesCancelled(const UITouchSet& touches, const UIEvent* event);
