#pragma once
// The engine-wide callback record: a fixed set of callback arrays that subsystems register into and invoke
// by position (before rendering, on log entries, on pause changes, ...). It is a plain static object,
// constant-initialised, so it is usable from static initialisers on and still usable during static
// destruction; GlobalCallbacksGet returns it and never fails.
//
// Threads: every array but three follows the plain callback-array rule (one thread, the main thread).
// The log-entry array is thread-safe because the log dispatcher invokes it from any thread; change it
// only through RegisterLogEntryCallback / UnregisterLogEntryCallback (LogSystem.h). The loading-thread
// array is thread-safe because "DurezPreload" invokes it while the main thread registers. The
// script-cache-built array is thread-safe because script caches are built on the loading thread (for
// behaviours read there) as well as on the main thread, both at once.

#include <cstddef>

#include "Runtime/Utilities/CallbackArray.h"

inline constexpr size_t kGlobalCallbackCount = 66;

// Positions of the arrays; the unnamed positions are reserved for subsystems that arrive later.
enum GlobalCallbackIndex : size_t
{
    kGlobalCallbackLogEntry = 0, // (const LogEntry&, LogType, bool isMainThread)
    kGlobalCallbackBeforeGraphicsDeviceCreated = 1,
    kGlobalCallbackGraphicsInitialized = 2,
    kGlobalCallbackGraphicsCapsInitialized = 3,
    kGlobalCallbackGlobalManagersLoaded = 4,
    kGlobalCallbackDomainLoaded = 5,
    kGlobalCallbackBeforeDomainUnload = 6,
    kGlobalCallbackScriptCacheBuilt = 7, // (MonoScriptCache*) on the thread that built it; thread-safe
    kGlobalCallbackGarbageCollection = 8,
    kGlobalCallbackAfterSceneUnload = 9,
    kGlobalCallbackSceneObjectsMoved = 10,
    kGlobalCallbackTimeReset = 11,
    kGlobalCallbackPauseChanged = 12,
    kGlobalCallbackConfigurationChanged = 13,
    kGlobalCallbackLightProbesChanged = 14,
    kGlobalCallbackExtraLights = 15, // (const CullingParameters*, CullResults*) during a cull's light stage
    kGlobalCallbackSplashState = 16,
    kGlobalCallbackLoadingThreadTick = 17,   // () on "DurezPreload", before each operation; thread-safe
    kGlobalCallbackLoadingState = 18,        // (bool loading)
    kGlobalCallbackSceneLoaded = 19,         // ()
    kGlobalCallbackWillAwakeScene = 20,      // (int32_t sceneHandle, AwakeFromLoadQueue&, int32_t mode)
    kGlobalCallbackDidAwakeScene = 21,       // (int32_t sceneHandle, AwakeFromLoadQueue&, int32_t mode)
    kGlobalCallbackGraphicsDeviceEvent = 22, // (int32_t event: 0 device created, 1 before it is destroyed)
    // Of the engine sequences:
    kGlobalCallbackEngineGraphicsInitialized = 23,   // () end of InitializeEngineGraphics
    kGlobalCallbackBeforeCleanupAllObjects = 24,     // () first step of CleanupAllObjects
    kGlobalCallbackAfterNonManagersDestroyed = 25,   // () after the plain objects are gone
    kGlobalCallbackAfterAllObjectsDestroyed = 26,    // () last step of CleanupAllObjects
    kGlobalCallbackAfterSceneLoadCleanup = 27,       // () first step of CleanupAfterSceneLoad
    kGlobalCallbackGraphicsReleaseIntermediate = 28, // () filled once by InitializeEngineGraphics
    kGlobalCallbackGraphicsWarmupShaders = 29,       // () filled once by InitializeEngineGraphics
    // Of the scene manager:
    // (DurezScene* previous, DurezScene* next), after the active scene changed.
    kGlobalCallbackActiveSceneChanged = 30,
    // (int32_t sceneHandle), after a scene's roots were destroyed.
    kGlobalCallbackSceneUnloaded = 31,
    // (GameObject* root), after a root moved into another scene's root list.
    kGlobalCallbackSceneRootAdded = 32,
    // (DurezScene* source, DurezScene* destination), after the roots were moved.
    kGlobalCallbackScenesMerged = 33,
    // (int32_t buildIndex, float loadingMs, float mainThreadMs, float integrationMs, float totalMs,
    //  const char* sceneName), once per completed scene load.
    kGlobalCallbackSceneLoadTimings = 34,
    // Of the player:
    kGlobalCallbackBeforeFirstSceneLoad = 35, // () after the empty first scene is active
    kGlobalCallbackPlayerCleanup = 36,        // () first step of PlayerCleanup's clean-up
    kGlobalCallbackLowMemory = 37,            // () PlayerLowMemory
    // Of the canvases and the director: () the canvases' reset hook.
    kGlobalCallbackCanvasReset = 38,
    // () per-scene tracking is reset (the lightmap settings clear their per-scene maps).
    kGlobalCallbackSceneTrackingReset = 39,
    // (Camera& camera) per camera render, before its render loop.
    kGlobalCallbackCameraRender = 40,
    // (the light's visible-caster list, the scene node data): the shadow culling callbacks, after a
    // light's casters were culled.
    kGlobalCallbackShadowCulling = 41,
    kGlobalCallbackFirstUnnamed = 42,
    // () the scripting manager has loaded the project's assemblies, before the managed side is made
    // callable (kGlobalCallbackDomainLoaded follows).
    kGlobalCallbackAssembliesLoaded = 43,
    // Of the graphics resources: () the two lists modules register their pairs in, one that releases
    // what the device holds (the fonts' glyph textures) and one that drops what was built from it
    // (the text mesh cache). Nothing in this player runs them.
    kGlobalCallbackGraphicsResourcesRelease = 44,
    kGlobalCallbackGraphicsResourcesReleased = 45,
    // Of the renderers: per renderer kind (46 + kind, kinds 0 to 12) the callbacks that prepare
    // renderers of that kind for culling and rendering, (BaseRenderer* const* renderers, size_t count,
    // const CullingCallbackData* data) once per cull with the kind's visible renderers; event owners
    // test the array's count first and skip the work when nothing is registered.
    kGlobalCallbackRendererKindFirst = 46,
    kGlobalCallbackRendererKindLast = 58,
    // (const uint32_t* staticIndices, size_t staticCount, const uint32_t* dynamicIndices,
    //  size_t dynamicCount): the renderer nodes a camera's culling found visible.
    kGlobalCallbackRenderersVisible = 59,
    // 60 to 62 are the renderers' geometry callbacks (Runtime/Camera/CullResults.h).
    // (int32_t event): the application's life cycle, raised by the player's pause entry point when
    // the pause state changes: kApplicationLifecycleSuspended (1) as the application is paused in
    // the background, kApplicationLifecycleResumed (0) as it runs again.
    kGlobalCallbackApplicationLifecycle = 63,
};

inline constexpr int32_t kApplicationLifecycleResumed = 0;
inline constexpr int32_t kApplicationLifecycleSuspended = 1;

inline constexpr size_t kGlobalCallbackRendererKindCount =
    kGlobalCallbackRendererKindLast - kGlobalCallbackRendererKindFirst + 1;
// The array of a renderer kind; kinds past the last share no array: kGlobalCallbackCount (invalid).
inline constexpr size_t GlobalCallbackIndexForRendererKind(size_t kind)
{
    return kind < kGlobalCallbackRendererKindCount ? kGlobalCallbackRendererKindFirst + kind
                                                   : kGlobalCallbackCount;
}

struct GlobalCallbacks
{
    constexpr GlobalCallbacks(CallbackArraySync* logEntrySync, CallbackArraySync* loadingThreadSync,
                              CallbackArraySync* scriptCacheBuiltSync)
    {
        arrays[kGlobalCallbackLogEntry].MakeThreadSafe(logEntrySync);
        arrays[kGlobalCallbackLoadingThreadTick].MakeThreadSafe(loadingThreadSync);
        arrays[kGlobalCallbackScriptCacheBuilt].MakeThreadSafe(scriptCacheBuiltSync);
    }
    GlobalCallbacks(const GlobalCallbacks&) = delete;
    GlobalCallbacks& operator=(const GlobalCallbacks&) = delete;

    CallbackArray& operator[](size_t index) { return arrays[index]; }
    // The named arrays: the shadow-culling callbacks (kGlobalCallbackShadowCulling).
    CallbackArray& shadowCullingCallbacks() { return arrays[kGlobalCallbackShadowCulling]; }

    CallbackArray arrays[kGlobalCallbackCount];
};

GlobalCallbacks& GlobalCallbacksGet();
