#pragma once
// HostKeyboard: the on-screen keyboard seam, the calls the engine's keyboard object makes into the
// application layer's keyboard. The layer installs its table when it starts; without one every
// answer is that of an absent keyboard (not active, status kKeyboardStatusNone, the selection
// (0, 0), the text as the engine last gave it) and the requests do nothing.
//
// A request made by the engine (KeyboardCreate) is shown at the next frame: the engine marks the
// show queued and the layer's frame step takes the mark (TakeKeyboardShowQueued).
//
// Threads: main thread only; install the table while the engine is down.

#include <cstdint>
#include <string>

struct HostKeyboardCalls
{
    void (*create)(int32_t type, bool autocorrection, bool multiline, bool secure, bool alert, const char* text,
                   const char* placeholder, int32_t characterLimit) = nullptr;
    void (*show)() = nullptr;
    void (*hide)() = nullptr;
    void (*setText)(const char* text) = nullptr;
    std::string (*getText)() = nullptr;
    bool (*isActive)() = nullptr;
    int32_t (*getStatus)() = nullptr;
    void (*setCharacterLimit)(int32_t limit) = nullptr;
    void (*getSelection)(int32_t& location, int32_t& length) = nullptr;
    void (*setSelection)(int32_t location, int32_t length) = nullptr;
};

// Null takes the table away. The table is copied; every member must be set.
void SetHostKeyboardCalls(const HostKeyboardCalls* calls);
// The installed table, null without one.
const HostKeyboardCalls* GetHostKeyboardCalls();

void QueueKeyboardShow();
// True once after QueueKeyboardShow.
bool TakeKeyboardShowQueued();
