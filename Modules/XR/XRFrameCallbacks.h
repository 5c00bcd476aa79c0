#pragma once
// XRFrameCallbacks: the hub through which XR components run at fixed points of every frame. It owns
// the player loop's XR slots ("Initialization/XREarlyUpdate", "EarlyUpdate/XRUpdate",
// "FixedUpdate/XRFixedUpdate" and the three XR hooks of PostLateUpdate: at the start of the phase,
// after rendering, after present) and one entry in the engine-wide pause list, and forwards each to
// a callback list that components register into with their object as user data.
//
// The hub is made on first use (Get); making it fills the slots, so until some component asks for
// it the loop's XR systems do nothing. Each list holds at most 128 entries; registering a 129th
// logs "Callback registration failed. Increase kMaxCallback." and registers nothing. A list runs
// its entries in registration order; an entry removed during a pass is compacted away after it,
// and the pass's remaining entries still run.
//
// At the start of PostLateUpdate the hub calls onBeforeRenderSync (argument 0) and then
// onBeforeRender. When onBeforeRenderSync has entries and the graphics device renders on its own
// thread, the hub takes the device over for the main thread around that call; with no entries it
// never touches the device.
//
// Threads: main thread only (the loop's slots, registration and the pause callback).

#include <cstdint>

#include "Runtime/Utilities/CallbackArray.h"

class XRFrameCallbacks
{
public:
    // The nine lists and the argument their functions receive after the user data.
    CallbackArray onEarlyUpdateFirst; // ()
    CallbackArray onEarlyUpdate;      // ()
    CallbackArray onUpdate;           // ()
    CallbackArray onFixedUpdate;      // ()
    CallbackArray onBeforeRender;     // ()
    CallbackArray onAfterRender;      // ()
    CallbackArray onAfterPresent;     // ()
    CallbackArray onPauseChanged;     // (int32_t paused: 1 paused, 0 resumed)
    CallbackArray onBeforeRenderSync; // (int32_t 0)

    // The hub, made (and the slots filled) on the first call.
    static XRFrameCallbacks& Get();
    // Whether the hub has been made (for the loop's own checks and tests).
    static bool Exists();

    using Function = void (*)(void* userData);
    using FunctionWithValue = void (*)(void* userData, int32_t value);
    // The callback-array operations on one list; false (logged) when the list is full.
    static bool Register(CallbackArray& list, Function function, void* userData);
    static bool Register(CallbackArray& list, FunctionWithValue function, void* userData);
    static void Unregister(CallbackArray& list, Function function, void* userData);
    static void Unregister(CallbackArray& list, FunctionWithValue function, void* userData);

    // The slots' bodies (the player loop calls them through the slots).
    static void EarlyUpdate();
    static void Update();
    static void FixedUpdate();
    static void BeforeRender();
    static void AfterRender();
    static void AfterPresent();
    static void PauseChanged(bool paused);

private:
    XRFrameCallbacks();
};
