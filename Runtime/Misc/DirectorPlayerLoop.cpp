/*
 * Connects the player loop to the director manager. Registration fills ten player-loop slots with
 * plain functions, and each of them fetches the manager anew when the loop calls it. The two
 * sampling functions pass on the time manager's values, while the others run one stage or the
 * deferred commands. Shutdown destroys the manager and does not touch the slots.
 */
#include "Runtime/Misc/DirectorPlayerLoop.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/CommandLine.h"

namespace
{
// Only the middle value depends on the argument: the fixed delta time for a fixed step, else the
// frame's delta time. Without a time manager, time stands still at normal scale: 1, 0, 0.
DirectorFrameTimes FrameTimes(bool fixed)
{
    const TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return DirectorFrameTimes{1.0f, 0.0f, 0.0f};
    return DirectorFrameTimes{time->GetTimeScale(), fixed ? time->GetFixedDeltaTime() : time->GetDeltaTime(),
                              time->GetUnscaledDeltaTime()};
}

void SampleTime()
{
    GetDirectorManager()->SampleTime(FrameTimes(false));
}

void FixedSampleTime()
{
    GetDirectorManager()->FixedSampleTime(FrameTimes(true));
}

// One instance per stage turns the stage into a function without parameters, which is what a slot
// can hold.
template <DirectorStage Stage>
void RunStage()
{
    GetDirectorManager()->RunStage(Stage);
}

void RenderImage()
{
    // Only a frame that is rendered, on a device that can render, outside batch mode.
    if (!IsFrameRenderingEnabled() || IsBatchMode() || GetGfxDevicePtr() == nullptr)
        return;
    GetDirectorManager()->RunStage(DirectorStage::kRenderImage);
}

void DeferredEvaluate()
{
    GetDirectorManager()->DeferredEvaluate();
}
} // namespace

void RegisterDirectorPlayerLoopCallbacks()
{
    using S = PlayerLoopSystem;
    PlayerLoopSlot(S::EarlyUpdate_DirectorSampleTime) = &SampleTime;
    PlayerLoopSlot(S::FixedUpdate_DirectorFixedSampleTime) = &FixedSampleTime;
    PlayerLoopSlot(S::FixedUpdate_DirectorFixedUpdate) = &RunStage<DirectorStage::kFixedUpdate>;
    PlayerLoopSlot(S::FixedUpdate_DirectorFixedUpdatePostPhysics) =
        &RunStage<DirectorStage::kFixedUpdatePostPhysics>;
    PlayerLoopSlot(S::Update_DirectorUpdate) = &RunStage<DirectorStage::kUpdate>;
    PlayerLoopSlot(S::PreLateUpdate_DirectorUpdateAnimationBegin) = &RunStage<DirectorStage::kAnimationBegin>;
    PlayerLoopSlot(S::PreLateUpdate_DirectorUpdateAnimationEnd) = &RunStage<DirectorStage::kAnimationEnd>;
    PlayerLoopSlot(S::PreLateUpdate_DirectorDeferredEvaluate) = &DeferredEvaluate;
    PlayerLoopSlot(S::PostLateUpdate_DirectorLateUpdate) = &RunStage<DirectorStage::kLateUpdate>;
    PlayerLoopSlot(S::PostLateUpdate_DirectorRenderImage) = &RenderImage;
}

void ShutdownDirectorPlayerLoop()
{
    DestroyDirectorManager();
}
