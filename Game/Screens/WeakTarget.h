#pragma once
// Callbacks that native kits hold (the input kit's pointer source, the mobile services' sign-in
// notification) reach a screen only through a weak handle: a screen gone without unregistering is
// simply not called.
//
// Threads: main thread only.

#include "Game/Screens/SoundButton.h"
#include "ScriptingRuntime/GCHandle.h"

namespace Game
{
// The handle's target as a T when it is still there, else null.
template <class T>
T* LiveTarget(scripting::GCHandle handle)
{
    auto* target = static_cast<T*>(scripting::GCHandleGetTarget(handle));
    return Live(target) ? target : nullptr;
}

// Frees the handle (when there is one) and clears it.
inline void ReleaseHandle(scripting::GCHandle& handle)
{
    if (handle != scripting::kInvalidGCHandle)
        scripting::GCHandleFree(handle);
    handle = scripting::kInvalidGCHandle;
}
} // namespace Game
