#pragma once
// HostAppRequests: what the engine asks of the application layer between frames, performed by the
// layer at its next frame (ApplyPendingAppRequests in the layer's repaint), each request at most once
// however often it was made: showing the on-screen keyboard (QueueKeyboardShow, HostKeyboard.h) and
// updating the home indicator's auto-hiding and the screen edges that defer system gestures after
// the engine changed them.
//
// Threads: main thread only.

void QueueHideHomeButtonChange();
void QueueDeferSystemGesturesChange();
// True once after the matching queue call.
bool TakeHideHomeButtonChangeQueued();
bool TakeDeferSystemGesturesChangeQueued();
