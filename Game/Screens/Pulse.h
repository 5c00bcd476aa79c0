#pragma once
// The sine pulse the screens flash with: for `duration` seconds of frame time, apply(owner, s) with
// s = sin(π · elapsed / duration) rising from 0 to 1 at the half and back, one step per frame (the
// first inside StartCoroutine); then apply(owner, 0) and owner->FlashEnded(). `apply` is a plain
// function (no captures), so the coroutine frame holds nothing but the owner.
//
// Threads: main thread only.

#include <cmath>
#include <numbers>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "ScriptingRuntime/Coroutine.h"

namespace Game
{
template <class Owner>
scripting::CoroutineBody PulseBody(Owner* owner, float duration, void (*apply)(Owner*, float))
{
    float elapsed = 0.0f;
    while (elapsed < duration)
    {
        apply(owner, std::sin(elapsed / duration * std::numbers::pi_v<float>));
        elapsed += RazezAraruz::Time::get_deltaTime();
        co_yield nullptr;
    }
    apply(owner, 0.0f);
    owner->FlashEnded();
}
} // namespace Game
