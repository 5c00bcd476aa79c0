#pragma once
// The debug prompt of the headless host (its HostDebugPrompt): the modal "Debug" alert with one "Ok"
// button that the player shows while it waits for a debugger to attach. Here it is a text on stderr;
// "Ok" is a line (or end of input) on stdin. While it waits, the per-step callback runs every 0.1 s
// (the phone runs its main run loop in those steps). When stdin is not a terminal nobody can answer,
// so the prompt is shown, the callback runs once and the prompt returns at once. Main thread.

#include "PlatformDependent/Linux/HostDebugPrompt.h"

inline constexpr char kDebugPromptTitle[] = "Debug";
inline constexpr char kDebugPromptButton[] = "Ok";

void ShowDebugPrompt(const char* message, DebugPromptStep step, void* userData);

// The same prompt on given descriptors; always waits for a line or end of input on inputFd (or a
// read error, which is logged). The text written is "Debug: <message> [Ok]\n".
void ShowDebugPromptOn(int inputFd, int outputFd, const char* message, DebugPromptStep step, void* userData);
