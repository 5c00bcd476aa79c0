#pragma once
// One player-loop frame as the director sees it, for tests: the clock advanced, the time manager and
// the behaviour managers updated, and the director manager's stages run in the player loop's order.

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/EngineClock.h"

inline void RunDirectorFrame(VirtualClock& clock, double seconds)
{
    clock.Advance(seconds);
    GetTimeManager().Update();
    GetBehaviourManager().Update();
    DirectorManager& manager = *GetDirectorManager();
    const float delta = static_cast<float>(seconds);
    manager.SampleTime(DirectorFrameTimes{1.0f, delta, delta});
    manager.RunStage(DirectorStage::kUpdate);
    manager.RunStage(DirectorStage::kAnimationBegin);
    manager.RunStage(DirectorStage::kAnimationEnd);
    GetLateBehaviourManager().Update();
    manager.RunStage(DirectorStage::kLateUpdate);
}
