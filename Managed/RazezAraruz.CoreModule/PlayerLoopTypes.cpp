// The managed types naming the player loop's phases (namespace "RazezAraruz.Experimental.PlayerLoop")
// and, nested in each phase, its systems. They carry no members: the player loop uses them as
// identities (a system's type names its native update). Also the player-loop records
// (PlayerLoopSystem, PlayerLoopSystemInternal, PlayerLoopSystem.UpdateCallback): data only.

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/Registration.h"

// PHASE(Phase) and SYSTEM(Phase, System), phases in name order, each followed by its systems.
#define CORE_PLAYER_LOOP_TYPES(PHASE, SYSTEM)                                                                \
    PHASE(EarlyUpdate)                                                                                       \
    SYSTEM(EarlyUpdate, ClearIntermediateRenderers)                                                          \
    SYSTEM(EarlyUpdate, ClearLines)                                                                          \
    SYSTEM(EarlyUpdate, CloudWebServicesUpdate)                                                              \
    SYSTEM(EarlyUpdate, DeliverIosPlatformEvents)                                                            \
    SYSTEM(EarlyUpdate, DirectorSampleTime)                                                                  \
    SYSTEM(EarlyUpdate, DispatchEventQueueEvents)                                                            \
    SYSTEM(EarlyUpdate, ExecuteMainThreadJobs)                                                               \
    SYSTEM(EarlyUpdate, GpuTimestamp)                                                                        \
    SYSTEM(EarlyUpdate, PerformanceAnalyticsUpdate)                                                          \
    SYSTEM(EarlyUpdate, PhysicsResetInterpolatedTransformPosition)                                           \
    SYSTEM(EarlyUpdate, PlayerCleanupCachedData)                                                             \
    SYSTEM(EarlyUpdate, PollHtcsPlayerConnection)                                                            \
    SYSTEM(EarlyUpdate, PollPlayerConnection)                                                                \
    SYSTEM(EarlyUpdate, PresentBeforeUpdate)                                                                 \
    SYSTEM(EarlyUpdate, ProcessMouseInWindow)                                                                \
    SYSTEM(EarlyUpdate, ProcessRemoteInput)                                                                  \
    SYSTEM(EarlyUpdate, ProfilerStartFrame)                                                                  \
    SYSTEM(EarlyUpdate, RendererNotifyInvisible)                                                             \
    SYSTEM(EarlyUpdate, ResetFrameStatsAfterPresent)                                                         \
    SYSTEM(EarlyUpdate, ScriptRunDelayedStartupFrame)                                                        \
    SYSTEM(EarlyUpdate, SpriteAtlasManagerUpdate)                                                            \
    SYSTEM(EarlyUpdate, TangoUpdate)                                                                         \
    SYSTEM(EarlyUpdate, DurezConnectClientUpdate)                                                            \
    SYSTEM(EarlyUpdate, DurezWebRequestUpdate)                                                               \
    SYSTEM(EarlyUpdate, UpdateAllDurezWebStreams)                                                            \
    SYSTEM(EarlyUpdate, UpdateAsyncReadbackManager)                                                          \
    SYSTEM(EarlyUpdate, UpdateCanvasRectTransform)                                                           \
    SYSTEM(EarlyUpdate, UpdateInputManager)                                                                  \
    SYSTEM(EarlyUpdate, UpdateKinect)                                                                        \
    SYSTEM(EarlyUpdate, UpdateMainGameViewRect)                                                              \
    SYSTEM(EarlyUpdate, UpdatePreloading)                                                                    \
    SYSTEM(EarlyUpdate, UpdateStreamingManager)                                                              \
    SYSTEM(EarlyUpdate, UpdateTextureStreamingManager)                                                       \
    SYSTEM(EarlyUpdate, XRUpdate)                                                                            \
    PHASE(FixedUpdate)                                                                                       \
    SYSTEM(FixedUpdate, AudioFixedUpdate)                                                                    \
    SYSTEM(FixedUpdate, ClearLines)                                                                          \
    SYSTEM(FixedUpdate, DirectorFixedSampleTime)                                                             \
    SYSTEM(FixedUpdate, DirectorFixedUpdate)                                                                 \
    SYSTEM(FixedUpdate, DirectorFixedUpdatePostPhysics)                                                      \
    SYSTEM(FixedUpdate, LegacyFixedAnimationUpdate)                                                          \
    SYSTEM(FixedUpdate, NewInputFixedUpdate)                                                                 \
    SYSTEM(FixedUpdate, Physics2DFixedUpdate)                                                                \
    SYSTEM(FixedUpdate, PhysicsFixedUpdate)                                                                  \
    SYSTEM(FixedUpdate, ScriptRunBehaviourFixedUpdate)                                                       \
    SYSTEM(FixedUpdate, ScriptRunDelayedFixedFrameRate)                                                      \
    SYSTEM(FixedUpdate, XRFixedUpdate)                                                                       \
    PHASE(Initialization)                                                                                    \
    SYSTEM(Initialization, AsyncUploadTimeSlicedUpdate)                                                      \
    SYSTEM(Initialization, PlayerUpdateTime)                                                                 \
    SYSTEM(Initialization, SynchronizeInputs)                                                                \
    SYSTEM(Initialization, SynchronizeState)                                                                 \
    SYSTEM(Initialization, XREarlyUpdate)                                                                    \
    PHASE(PostLateUpdate)                                                                                    \
    SYSTEM(PostLateUpdate, BatchModeUpdate)                                                                  \
    SYSTEM(PostLateUpdate, ClearImmediateRenderers)                                                          \
    SYSTEM(PostLateUpdate, DirectorLateUpdate)                                                               \
    SYSTEM(PostLateUpdate, DirectorRenderImage)                                                              \
    SYSTEM(PostLateUpdate, EnlightenRuntimeUpdate)                                                           \
    SYSTEM(PostLateUpdate, ExecuteGameCenterCallbacks)                                                       \
    SYSTEM(PostLateUpdate, FinishFrameRendering)                                                             \
    SYSTEM(PostLateUpdate, GUIClearEvents)                                                                   \
    SYSTEM(PostLateUpdate, InputEndFrame)                                                                    \
    SYSTEM(PostLateUpdate, MemoryFrameMaintenance)                                                           \
    SYSTEM(PostLateUpdate, ParticlesLegacyUpdateAllParticleSystems)                                          \
    SYSTEM(PostLateUpdate, ParticleSystemEndUpdateAll)                                                       \
    SYSTEM(PostLateUpdate, PhysicsSkinnedClothBeginUpdate)                                                   \
    SYSTEM(PostLateUpdate, PhysicsSkinnedClothFinishUpdate)                                                  \
    SYSTEM(PostLateUpdate, PlayerEmitCanvasGeometry)                                                         \
    SYSTEM(PostLateUpdate, PlayerSendFrameComplete)                                                          \
    SYSTEM(PostLateUpdate, PlayerSendFramePostPresent)                                                       \
    SYSTEM(PostLateUpdate, PlayerSendFrameStarted)                                                           \
    SYSTEM(PostLateUpdate, PlayerUpdateCanvases)                                                             \
    SYSTEM(PostLateUpdate, PresentAfterDraw)                                                                 \
    SYSTEM(PostLateUpdate, ProcessWebSendMessages)                                                           \
    SYSTEM(PostLateUpdate, ProfilerEndFrame)                                                                 \
    SYSTEM(PostLateUpdate, ProfilerSynchronizeStats)                                                         \
    SYSTEM(PostLateUpdate, ResetInputAxis)                                                                   \
    SYSTEM(PostLateUpdate, ScriptRunDelayedDynamicFrameRate)                                                 \
    SYSTEM(PostLateUpdate, ShaderHandleErrors)                                                               \
    SYSTEM(PostLateUpdate, SortingGroupsUpdate)                                                              \
    SYSTEM(PostLateUpdate, ThreadedLoadingDebug)                                                             \
    SYSTEM(PostLateUpdate, TriggerEndOfFrameCallbacks)                                                       \
    SYSTEM(PostLateUpdate, UpdateAllRenderers)                                                               \
    SYSTEM(PostLateUpdate, UpdateAllSkinnedMeshes)                                                           \
    SYSTEM(PostLateUpdate, UpdateAudio)                                                                      \
    SYSTEM(PostLateUpdate, UpdateCanvasRectTransform)                                                        \
    SYSTEM(PostLateUpdate, UpdateCaptureScreenshot)                                                          \
    SYSTEM(PostLateUpdate, UpdateCustomRenderTextures)                                                       \
    SYSTEM(PostLateUpdate, UpdateRectTransform)                                                              \
    SYSTEM(PostLateUpdate, UpdateResolution)                                                                 \
    SYSTEM(PostLateUpdate, UpdateSubstance)                                                                  \
    SYSTEM(PostLateUpdate, UpdateVideo)                                                                      \
    SYSTEM(PostLateUpdate, UpdateVideoTextures)                                                              \
    SYSTEM(PostLateUpdate, XRPostPresent)                                                                    \
    PHASE(PreLateUpdate)                                                                                     \
    SYSTEM(PreLateUpdate, AIUpdatePostScript)                                                                \
    SYSTEM(PreLateUpdate, ConstraintManagerUpdate)                                                           \
    SYSTEM(PreLateUpdate, DirectorDeferredEvaluate)                                                          \
    SYSTEM(PreLateUpdate, DirectorUpdateAnimationBegin)                                                      \
    SYSTEM(PreLateUpdate, DirectorUpdateAnimationEnd)                                                        \
    SYSTEM(PreLateUpdate, EndGraphicsJobsLate)                                                               \
    SYSTEM(PreLateUpdate, LegacyAnimationUpdate)                                                             \
    SYSTEM(PreLateUpdate, ParticleSystemBeginUpdateAll)                                                      \
    SYSTEM(PreLateUpdate, ScriptRunBehaviourLateUpdate)                                                      \
    SYSTEM(PreLateUpdate, RUdoUpdate)                                                                        \
    SYSTEM(PreLateUpdate, UpdateMasterServerInterface)                                                       \
    SYSTEM(PreLateUpdate, UpdateNetworkManager)                                                              \
    PHASE(PreUpdate)                                                                                         \
    SYSTEM(PreUpdate, AIUpdate)                                                                              \
    SYSTEM(PreUpdate, CheckTexFieldInput)                                                                    \
    SYSTEM(PreUpdate, IMGUISendQueuedEvents)                                                                 \
    SYSTEM(PreUpdate, NewInputUpdate)                                                                        \
    SYSTEM(PreUpdate, Physics2DUpdate)                                                                       \
    SYSTEM(PreUpdate, PhysicsUpdate)                                                                         \
    SYSTEM(PreUpdate, SendMouseEvents)                                                                       \
    SYSTEM(PreUpdate, UpdateVideo)                                                                           \
    SYSTEM(PreUpdate, WindUpdate)                                                                            \
    PHASE(Update)                                                                                            \
    SYSTEM(Update, DirectorUpdate)                                                                           \
    SYSTEM(Update, ScriptRunBehaviourUpdate)                                                                 \
    SYSTEM(Update, ScriptRunDelayedDynamicFrameRate)                                                         \
    SYSTEM(Update, ScriptRunDelayedTasks)

namespace RazezAraruz::PlayerLoop
{
#define DECLARE_PHASE(Phase)                                                                                 \
    struct Phase : scripting::Object                                                                         \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase, scripting::Object)                                                           \
    };
#define DECLARE_SYSTEM(Phase, System)                                                                        \
    struct Phase##_##System : scripting::Object                                                              \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase##_##System, scripting::Object)                                                \
    };
CORE_PLAYER_LOOP_TYPES(DECLARE_PHASE, DECLARE_SYSTEM)
} // namespace RazezAraruz::PlayerLoop

#define REGISTER_PHASE(Phase)                                                                                \
    SCRIPTING_CLASS(RazezAraruz::PlayerLoop::Phase, "RazezAraruz.Experimental.PlayerLoop", #Phase,           \
                    RazezAraruz::kCoreModuleFileName)                                                        \
    {                                                                                                        \
    }
#define REGISTER_SYSTEM(Phase, System)                                                                       \
    SCRIPTING_NESTED_CLASS(RazezAraruz::PlayerLoop::Phase##_##System, RazezAraruz::PlayerLoop::Phase,        \
                           #System)                                                                          \
    {                                                                                                        \
    }
CORE_PLAYER_LOOP_TYPES(REGISTER_PHASE, REGISTER_SYSTEM)

namespace RazezAraruz
{
void PlayerLoopSystem::ConvertToNative(const PlayerLoopSystem&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("type", "PlayerLoopSystem");
}
void PlayerLoopSystemInternal::ConvertToNative(const PlayerLoopSystemInternal&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("type", "PlayerLoopSystemInternal");
}
void PlayerLoopSystemUpdateCallback::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::PlayerLoopSystem, "RazezAraruz.Experimental.LowLevel", "PlayerLoopSystem",
                     RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::PlayerLoopSystem;
    builder.Field<&PlayerLoopSystem::type>("type");
    builder.Field<&PlayerLoopSystem::subSystemList>("subSystemList");
    builder.Field<&PlayerLoopSystem::updateDelegate>("updateDelegate");
    builder.Field<&PlayerLoopSystem::updateFunction>("updateFunction");
    builder.Field<&PlayerLoopSystem::loopConditionFunction>("loopConditionFunction");
}
SCRIPTING_NESTED_CLASS(RazezAraruz::PlayerLoopSystemUpdateCallback, RazezAraruz::PlayerLoopSystem,
                       "UpdateCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
    builder.Method<&RazezAraruz::PlayerLoopSystemUpdateCallback::Invoke>(
        "Invoke", scripting::kMethodPublic | scripting::kMethodVirtual);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::PlayerLoopSystemInternal, "RazezAraruz.Experimental.LowLevel",
                     "PlayerLoopSystemInternal", RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::PlayerLoopSystemInternal;
    builder.Field<&PlayerLoopSystemInternal::type>("type");
    builder.Field<&PlayerLoopSystemInternal::numSubSystems>("numSubSystems");
    builder.Field<&PlayerLoopSystemInternal::updateFunction>("updateFunction");
    builder.Field<&PlayerLoopSystemInternal::loopConditionFunction>("loopConditionFunction");
    builder.Field<&PlayerLoopSystemInternal::updateDelegate>("updateDelegate");
}
