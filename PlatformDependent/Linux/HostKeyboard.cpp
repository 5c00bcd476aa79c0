/*
 * Keeps one copied call table and a one-shot show mark in a single function-local object.
 */
#include "PlatformDependent/Linux/HostKeyboard.h"

namespace
{
struct KeyboardSeam
{
    HostKeyboardCalls calls;
    bool installed = false;
    bool showQueued = false;
};

KeyboardSeam& Seam()
{
    static KeyboardSeam seam;
    return seam;
}
} // namespace

void SetHostKeyboardCalls(const HostKeyboardCalls* calls)
{
    KeyboardSeam& seam = Seam();
    seam.installed = calls != nullptr;
    seam.calls = calls != nullptr ? *calls : HostKeyboardCalls{};
    // A show queued for the previous table must not reach the new one.
    seam.showQueued = false;
}

const HostKeyboardCalls* GetHostKeyboardCalls()
{
    const KeyboardSeam& seam = Seam();
    // Points into the seam's own copy, so a later install changes what a kept pointer reads.
    return seam.installed ? &seam.calls : nullptr;
}

void QueueKeyboardShow()
{
    Seam().showQueued = true;
}

bool TakeKeyboardShowQueued()
{
    KeyboardSeam& seam = Seam();
    const bool queued = seam.showQueued;
    // Taking clears the mark: two queued shows before one take give a single true.
    seam.showQueued = false;
    return queued;
}
