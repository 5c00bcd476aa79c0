#include "Runtime/Scripting/PlayerLoopSystemTypes.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
// Zero-initialised before main; filled at start-up.
PlayerLoopSystemTypeHandle g_PlayerLoopSystemTypes[kPlayerLoopSystemTypeCount];

#define PLAYER_LOOP_PHASE_INITIALIZATION(system) "Initialization/" system
#define PLAYER_LOOP_PHASE_EARLY_UPDATE(system) "EarlyUpdate/" system
#define PLAYER_LOOP_PHASE_FIXED_UPDATE(system) "FixedUpdate/" system
#define PLAYER_LOOP_PHASE_PRE_UPDATE(system) "PreUpdate/" system
#define PLAYER_LOOP_PHASE_UPDATE(system) "Update/" system
#define PLAYER_LOOP_PHASE_PRE_LATE_UPDATE(system) "PreLateUpdate/" system
#define PLAYER_LOOP_PHASE_POST_LATE_UPDATE(system) "PostLateUpdate/" system

const char* const kPlayerLoopSystemTypeNames[] = {
    // 0-4
    PLAYER_LOOP_PHASE_INITIALIZATION("PlayerUpdateTime"),
    PLAYER_LOOP_PHASE_INITIALIZATION("AsyncUploadTimeSlicedUpdate"),
    PLAYER_LOOP_PHASE_INITIALIZATION("SynchronizeInputs"),
    PLAYER_LOOP_PHASE_INITIALIZATION("SynchronizeState"),
    PLAYER_LOOP_PHASE_INITIALIZATION("XREarlyUpdate"),
    // 5-37
    PLAYER_LOOP_PHASE_EARLY_UPDATE("PollPlayerConnection"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ProfilerStartFrame"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("GpuTimestamp"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("DurezConnectClientUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("CloudWebServicesUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("DurezWebRequestUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ExecuteMainThreadJobs"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ProcessMouseInWindow"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ClearIntermediateRenderers"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ClearLines"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("PresentBeforeUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ResetFrameStatsAfterPresent"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateAllDurezWebStreams"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateAsyncReadbackManager"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateStreamingManager"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateTextureStreamingManager"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdatePreloading"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("RendererNotifyInvisible"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("PlayerCleanupCachedData"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateMainGameViewRect"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateCanvasRectTransform"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("XRUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateInputManager"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ProcessRemoteInput"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("TangoUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("ScriptRunDelayedStartupFrame"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("UpdateKinect"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("DeliverIosPlatformEvents"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("DispatchEventQueueEvents"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("DirectorSampleTime"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("PhysicsResetInterpolatedTransformPosition"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("SpriteAtlasManagerUpdate"),
    PLAYER_LOOP_PHASE_EARLY_UPDATE("PerformanceAnalyticsUpdate"),
    // 38-49
    PLAYER_LOOP_PHASE_FIXED_UPDATE("ClearLines"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("NewInputFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("DirectorFixedSampleTime"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("AudioFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("ScriptRunBehaviourFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("DirectorFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("LegacyFixedAnimationUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("XRFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("PhysicsFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("Physics2DFixedUpdate"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("DirectorFixedUpdatePostPhysics"),
    PLAYER_LOOP_PHASE_FIXED_UPDATE("ScriptRunDelayedFixedFrameRate"),
    // 50-58
    PLAYER_LOOP_PHASE_PRE_UPDATE("PhysicsUpdate"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("Physics2DUpdate"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("CheckTexFieldInput"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("IMGUISendQueuedEvents"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("NewInputUpdate"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("SendMouseEvents"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("AIUpdate"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("WindUpdate"),
    PLAYER_LOOP_PHASE_PRE_UPDATE("UpdateVideo"),
    // 59-62
    PLAYER_LOOP_PHASE_UPDATE("ScriptRunBehaviourUpdate"),
    PLAYER_LOOP_PHASE_UPDATE("ScriptRunDelayedDynamicFrameRate"),
    PLAYER_LOOP_PHASE_UPDATE("ScriptRunDelayedTasks"),
    PLAYER_LOOP_PHASE_UPDATE("DirectorUpdate"),
    // 63-72
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("AIUpdatePostScript"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("DirectorUpdateAnimationBegin"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("LegacyAnimationUpdate"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("DirectorUpdateAnimationEnd"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("DirectorDeferredEvaluate"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("RUdoUpdate"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("EndGraphicsJobsLate"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("ParticleSystemBeginUpdateAll"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("ScriptRunBehaviourLateUpdate"),
    PLAYER_LOOP_PHASE_PRE_LATE_UPDATE("ConstraintManagerUpdate"),
    // 73-111
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PlayerSendFrameStarted"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("DirectorLateUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ScriptRunDelayedDynamicFrameRate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PhysicsSkinnedClothBeginUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateRectTransform"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateCanvasRectTransform"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PlayerUpdateCanvases"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateAudio"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ParticlesLegacyUpdateAllParticleSystems"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ParticleSystemEndUpdateAll"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateCustomRenderTextures"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateAllRenderers"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("EnlightenRuntimeUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateAllSkinnedMeshes"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ProcessWebSendMessages"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("SortingGroupsUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateVideoTextures"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateVideo"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("DirectorRenderImage"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PlayerEmitCanvasGeometry"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PhysicsSkinnedClothFinishUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("FinishFrameRendering"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("BatchModeUpdate"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PlayerSendFrameComplete"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateCaptureScreenshot"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PresentAfterDraw"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ClearImmediateRenderers"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("PlayerSendFramePostPresent"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("UpdateResolution"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("InputEndFrame"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("TriggerEndOfFrameCallbacks"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("GUIClearEvents"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ShaderHandleErrors"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ResetInputAxis"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ThreadedLoadingDebug"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ProfilerSynchronizeStats"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("MemoryFrameMaintenance"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ExecuteGameCenterCallbacks"),
    PLAYER_LOOP_PHASE_POST_LATE_UPDATE("ProfilerEndFrame"),
};
static_assert(sizeof(kPlayerLoopSystemTypeNames) / sizeof(kPlayerLoopSystemTypeNames[0]) ==
                  kPlayerLoopSystemTypeCount,
              "one name per player-loop system type");
} // namespace

PlayerLoopSystemTypeHandle* GetPlayerLoopSystemTypes()
{
    return g_PlayerLoopSystemTypes;
}

const char* const* GetPlayerLoopSystemTypeNames()
{
    return kPlayerLoopSystemTypeNames;
}

size_t FillPlayerLoopSystemTypes(PlayerLoopClassLookup lookup, void* userData)
{
    if (lookup == nullptr)
    {
        ErrorStringMsg("Player loop system types cannot be filled without a class lookup");
        return 0;
    }
    size_t found = 0;
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
    {
        const char* name = kPlayerLoopSystemTypeNames[i];
        g_PlayerLoopSystemTypes[i] = lookup(kPlayerLoopSystemTypeNamespace, name, userData);
        if (g_PlayerLoopSystemTypes[i] != nullptr)
            ++found;
        else
            ErrorStringMsg("Player loop system type %s.%s was not found", kPlayerLoopSystemTypeNamespace,
                           name);
    }
    return found;
}

namespace
{
PlayerLoopSystemTypeHandle LookupInCoreClasses(const char* nameSpace, const char* name, void*)
{
    return FindCoreScriptingClassRow(nameSpace, name);
}
} // namespace

size_t FillPlayerLoopSystemTypesFromCoreClasses()
{
    GetCoreScriptingClasses();
    return FillPlayerLoopSystemTypes(&LookupInCoreClasses, nullptr);
}

void ClearPlayerLoopSystemTypes()
{
    for (size_t i = 0; i < kPlayerLoopSystemTypeCount; ++i)
        g_PlayerLoopSystemTypes[i] = nullptr;
}
