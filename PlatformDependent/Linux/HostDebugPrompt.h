#pragma once
// HostDebugPrompt: the debug-prompt seam, the modal "Debug" alert with one "Ok" button that the
// player shows while it waits for a debugger to attach. While it waits, the per-step callback runs
// every 0.1 s (the phone runs its main run loop in those steps); a host where nobody can answer
// shows the prompt, runs the callback once and returns.
//
// GetHostDebugPrompt reaches the installed host (HostPlatform.h); with none installed it logs that
// once and answers a prompt that returns at once. Main thread.

using DebugPromptStep = void (*)(void* userData);

class HostDebugPrompt
{
public:
    virtual ~HostDebugPrompt() = default;

    // Returns once the prompt was answered (or cannot be).
    virtual void Show(const char* message, DebugPromptStep step, void* userData) = 0;
};

HostDebugPrompt& GetHostDebugPrompt();
