#pragma once
// ScriptedInputSource: the headless host's source for the input kit. There are no controllers:
// tests, tools and input scripts queue frames of controller input here, and the host loop feeds one
// queued frame to the kit before each frame (an empty frame when none is queued, so buttons are
// released and the controller stays as it was). Installing through here routes the kit's messages to
// the engine's log.
//
// Main thread.

#include <cstddef>
#include <string>

#include "InputKit/InputKit.h"

// Installs the process's kit with the action map (empty: the built-in actions) and that many players.
void InstallScriptedInputKit(const std::string& actionMapJson, size_t players = 1);
// The kit's absent mode; queued frames are dropped.
void UninstallScriptedInputKit();

// Appends a frame to the queue; more than kMaxQueuedInputFrames waiting is refused with a logged
// error (false).
inline constexpr size_t kMaxQueuedInputFrames = 4096;
bool QueueScriptedInputFrame(const inputkit::FrameInput& frame);
size_t QueuedScriptedInputFrames();
void ClearScriptedInputFrames();

// Feeds the next queued frame (or an empty one) to the kit when it is installed; true when a queued
// frame was fed. The headless host loop calls it before each frame.
bool FeedScriptedInputFrame();
