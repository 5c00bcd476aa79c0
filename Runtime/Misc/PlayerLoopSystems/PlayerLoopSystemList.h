#pragma once
// The player loop's phases and systems and the managed classes named after them: the one list from
// which the native loop (its table, its enums and their order), the core module's scripting-class
// rows and the core module's managed classes are all made. A plain list without includes, so that
// every area may read it, the managed core module too (it stands on the scripting runtime kit only).
//
// Entries in loop order, each phase followed by its entries:
//   PHASE(Phase)                   a phase; managed class "Phase"
//   SYSTEM(Phase, System)          a system the loop runs (PlayerLoopSystem::Phase_System); managed
//                                  class "Phase/System", nested in its phase's class
//   TYPE_ONLY(Phase, System)       a managed class "Phase/System" that names no system of the loop
// The core module registers and lists its classes in name order (PlayerLoopNameOrder.h). A SYSTEM
// or TYPE_ONLY entry may give a third argument, the text it sorts as in place of its name: a class
// renamed after that order was fixed keeps its place. SYSTEM and TYPE_ONLY callbacks therefore
// take (Phase, System, ...).

#define PLAYER_LOOP_SYSTEM_LIST(PHASE, SYSTEM, TYPE_ONLY)                                                    \
    PHASE(Initialization)                                                                                    \
    SYSTEM(Initialization, PlayerUpdateTime)                                                                 \
    SYSTEM(Initialization, AsyncUploadTimeSlicedUpdate)                                                      \
    SYSTEM(Initialization, SynchronizeInputs)                                                                \
    SYSTEM(Initialization, SynchronizeState)                                                                 \
    SYSTEM(Initialization, XREarlyUpdate)                                                                    \
    PHASE(EarlyUpdate)                                                                                       \
    SYSTEM(EarlyUpdate, PollPlayerConnection)                                                                \
    SYSTEM(EarlyUpdate, ProfilerStartFrame)                                                                  \
    SYSTEM(EarlyUpdate, GpuTimestamp)                                                                        \
    SYSTEM(EarlyUpdate, DurezConnectClientUpdate, "TangoUpdate+1")                                           \
    SYSTEM(EarlyUpdate, CloudWebServicesUpdate)                                                              \
    SYSTEM(EarlyUpdate, DurezWebRequestUpdate, "TangoUpdate+2")                                              \
    SYSTEM(EarlyUpdate, ExecuteMainThreadJobs)                                                               \
    SYSTEM(EarlyUpdate, ProcessMouseInWindow)                                                                \
    SYSTEM(EarlyUpdate, ClearIntermediateRenderers)                                                          \
    SYSTEM(EarlyUpdate, ClearLines)                                                                          \
    SYSTEM(EarlyUpdate, PresentBeforeUpdate)                                                                 \
    SYSTEM(EarlyUpdate, ResetFrameStatsAfterPresent)                                                         \
    SYSTEM(EarlyUpdate, UpdateAllDurezWebStreams)                                                            \
    SYSTEM(EarlyUpdate, UpdateAsyncReadbackManager)                                                          \
    SYSTEM(EarlyUpdate, UpdateStreamingManager)                                                              \
    SYSTEM(EarlyUpdate, UpdateTextureStreamingManager)                                                       \
    SYSTEM(EarlyUpdate, UpdatePreloading)                                                                    \
    SYSTEM(EarlyUpdate, RendererNotifyInvisible)                                                             \
    SYSTEM(EarlyUpdate, PlayerCleanupCachedData)                                                             \
    SYSTEM(EarlyUpdate, UpdateMainGameViewRect)                                                              \
    SYSTEM(EarlyUpdate, UpdateCanvasRectTransform)                                                           \
    SYSTEM(EarlyUpdate, XRUpdate)                                                                            \
    SYSTEM(EarlyUpdate, UpdateInputManager)                                                                  \
    SYSTEM(EarlyUpdate, ProcessRemoteInput)                                                                  \
    SYSTEM(EarlyUpdate, TangoUpdate)                                                                         \
    SYSTEM(EarlyUpdate, ScriptRunDelayedStartupFrame)                                                        \
    SYSTEM(EarlyUpdate, UpdateKinect)                                                                        \
    SYSTEM(EarlyUpdate, DeliverIosPlatformEvents)                                                            \
    SYSTEM(EarlyUpdate, DispatchEventQueueEvents)                                                            \
    SYSTEM(EarlyUpdate, DirectorSampleTime)                                                                  \
    SYSTEM(EarlyUpdate, PhysicsResetInterpolatedTransformPosition)                                           \
    SYSTEM(EarlyUpdate, SpriteAtlasManagerUpdate)                                                            \
    SYSTEM(EarlyUpdate, PerformanceAnalyticsUpdate)                                                          \
    TYPE_ONLY(EarlyUpdate, PollHtcsPlayerConnection)                                                         \
    PHASE(FixedUpdate)                                                                                       \
    SYSTEM(FixedUpdate, ClearLines)                                                                          \
    SYSTEM(FixedUpdate, NewInputFixedUpdate)                                                                 \
    SYSTEM(FixedUpdate, DirectorFixedSampleTime)                                                             \
    SYSTEM(FixedUpdate, AudioFixedUpdate)                                                                    \
    SYSTEM(FixedUpdate, ScriptRunBehaviourFixedUpdate)                                                       \
    SYSTEM(FixedUpdate, DirectorFixedUpdate)                                                                 \
    SYSTEM(FixedUpdate, LegacyFixedAnimationUpdate)                                                          \
    SYSTEM(FixedUpdate, XRFixedUpdate)                                                                       \
    SYSTEM(FixedUpdate, PhysicsFixedUpdate)                                                                  \
    SYSTEM(FixedUpdate, Physics2DFixedUpdate)                                                                \
    SYSTEM(FixedUpdate, DirectorFixedUpdatePostPhysics)                                                      \
    SYSTEM(FixedUpdate, ScriptRunDelayedFixedFrameRate)                                                      \
    PHASE(PreUpdate)                                                                                         \
    SYSTEM(PreUpdate, PhysicsUpdate)                                                                         \
    SYSTEM(PreUpdate, Physics2DUpdate)                                                                       \
    SYSTEM(PreUpdate, CheckTexFieldInput)                                                                    \
    SYSTEM(PreUpdate, IMGUISendQueuedEvents)                                                                 \
    SYSTEM(PreUpdate, NewInputUpdate)                                                                        \
    SYSTEM(PreUpdate, SendMouseEvents)                                                                       \
    SYSTEM(PreUpdate, AIUpdate)                                                                              \
    SYSTEM(PreUpdate, WindUpdate)                                                                            \
    SYSTEM(PreUpdate, UpdateVideo)                                                                           \
    PHASE(Update)                                                                                            \
    SYSTEM(Update, ScriptRunBehaviourUpdate)                                                                 \
    SYSTEM(Update, ScriptRunDelayedDynamicFrameRate)                                                         \
    SYSTEM(Update, ScriptRunDelayedTasks)                                                                    \
    SYSTEM(Update, DirectorUpdate)                                                                           \
    PHASE(PreLateUpdate)                                                                                     \
    SYSTEM(PreLateUpdate, AIUpdatePostScript)                                                                \
    SYSTEM(PreLateUpdate, DirectorUpdateAnimationBegin)                                                      \
    SYSTEM(PreLateUpdate, LegacyAnimationUpdate)                                                             \
    SYSTEM(PreLateUpdate, DirectorUpdateAnimationEnd)                                                        \
    SYSTEM(PreLateUpdate, DirectorDeferredEvaluate)                                                          \
    SYSTEM(PreLateUpdate, RUdoUpdate, "ScriptRunBehaviourLateUpdate+1")                                      \
    SYSTEM(PreLateUpdate, EndGraphicsJobsLate)                                                               \
    SYSTEM(PreLateUpdate, ParticleSystemBeginUpdateAll)                                                      \
    SYSTEM(PreLateUpdate, ScriptRunBehaviourLateUpdate)                                                      \
    SYSTEM(PreLateUpdate, ConstraintManagerUpdate)                                                           \
    TYPE_ONLY(PreLateUpdate, UpdateMasterServerInterface)                                                    \
    TYPE_ONLY(PreLateUpdate, UpdateNetworkManager)                                                           \
    PHASE(PostLateUpdate)                                                                                    \
    SYSTEM(PostLateUpdate, PlayerSendFrameStarted)                                                           \
    SYSTEM(PostLateUpdate, DirectorLateUpdate)                                                               \
    SYSTEM(PostLateUpdate, ScriptRunDelayedDynamicFrameRate)                                                 \
    SYSTEM(PostLateUpdate, PhysicsSkinnedClothBeginUpdate)                                                   \
    SYSTEM(PostLateUpdate, UpdateRectTransform)                                                              \
    SYSTEM(PostLateUpdate, UpdateCanvasRectTransform)                                                        \
    SYSTEM(PostLateUpdate, PlayerUpdateCanvases)                                                             \
    SYSTEM(PostLateUpdate, UpdateAudio)                                                                      \
    SYSTEM(PostLateUpdate, ParticlesLegacyUpdateAllParticleSystems)                                          \
    SYSTEM(PostLateUpdate, ParticleSystemEndUpdateAll)                                                       \
    SYSTEM(PostLateUpdate, UpdateCustomRenderTextures)                                                       \
    SYSTEM(PostLateUpdate, UpdateAllRenderers)                                                               \
    SYSTEM(PostLateUpdate, EnlightenRuntimeUpdate)                                                           \
    SYSTEM(PostLateUpdate, UpdateAllSkinnedMeshes)                                                           \
    SYSTEM(PostLateUpdate, ProcessWebSendMessages)                                                           \
    SYSTEM(PostLateUpdate, SortingGroupsUpdate)                                                              \
    SYSTEM(PostLateUpdate, UpdateVideoTextures)                                                              \
    SYSTEM(PostLateUpdate, UpdateVideo)                                                                      \
    SYSTEM(PostLateUpdate, DirectorRenderImage)                                                              \
    SYSTEM(PostLateUpdate, PlayerEmitCanvasGeometry)                                                         \
    SYSTEM(PostLateUpdate, PhysicsSkinnedClothFinishUpdate)                                                  \
    SYSTEM(PostLateUpdate, FinishFrameRendering)                                                             \
    SYSTEM(PostLateUpdate, BatchModeUpdate)                                                                  \
    SYSTEM(PostLateUpdate, PlayerSendFrameComplete)                                                          \
    SYSTEM(PostLateUpdate, UpdateCaptureScreenshot)                                                          \
    SYSTEM(PostLateUpdate, PresentAfterDraw)                                                                 \
    SYSTEM(PostLateUpdate, ClearImmediateRenderers)                                                          \
    SYSTEM(PostLateUpdate, PlayerSendFramePostPresent)                                                       \
    SYSTEM(PostLateUpdate, UpdateResolution)                                                                 \
    SYSTEM(PostLateUpdate, InputEndFrame)                                                                    \
    SYSTEM(PostLateUpdate, TriggerEndOfFrameCallbacks)                                                       \
    SYSTEM(PostLateUpdate, GUIClearEvents)                                                                   \
    SYSTEM(PostLateUpdate, ShaderHandleErrors)                                                               \
    SYSTEM(PostLateUpdate, ResetInputAxis)                                                                   \
    SYSTEM(PostLateUpdate, ThreadedLoadingDebug)                                                             \
    SYSTEM(PostLateUpdate, ProfilerSynchronizeStats)                                                         \
    SYSTEM(PostLateUpdate, MemoryFrameMaintenance)                                                           \
    SYSTEM(PostLateUpdate, ExecuteGameCenterCallbacks)                                                       \
    SYSTEM(PostLateUpdate, ProfilerEndFrame)                                                                 \
    TYPE_ONLY(PostLateUpdate, UpdateSubstance)                                                               \
    TYPE_ONLY(PostLateUpdate, XRPostPresent)

#define PLAYER_LOOP_IGNORE_PHASE(Phase)
#define PLAYER_LOOP_IGNORE_SYSTEM(Phase, System, ...)
