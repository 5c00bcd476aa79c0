#pragma once
// The engine's start-up and shut-down sequences, and the two engine steps of a scene activation.
//
// InitializeEngine brings up everything that needs no graphics device (main thread, the engine
// modules' start-up callbacks (RuntimeInitialize ran InitializeModules), the job system,
// the batch-delete thread, the engine classes, the read manager, the message handler and the manager
// class table, the class hooks, the player-loop callbacks); InitializeEngineGraphics what does
// (version line, class post-initialisation, built-in resources, the error shader, the graphics
// callbacks). CleanupEngine destroys every remaining object in a fixed order (CleanupAllObjects) and
// then takes the services down in reverse.
//
// Every start-up step is remembered when it is done, and the clean-up undoes exactly the steps that
// were done: after a start-up that failed half-way (or never ran), CleanupEngine leaves the process as
// clean as after a full run. A service that was already up before InitializeEngine (the file system of
// the player's runtime start, a job system or batch-delete thread a tool started) is used and left
// alone. The job system goes down after the services started after it, which may still schedule or
// wait on jobs. The modules' shut-down callbacks run after every service but the main thread is
// down, and the module callback record is released with them (the next start-up makes it afresh).
//
// UnloadSceneObjects and CleanupAfterSceneLoad are the engine's part of a scene activation; the scene
// manager reaches them through LoadSceneServices.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

// The steps of the two start-up sequences, in order; the observer below reports them. The engine
// classes step runs the class list (registration, message handler, manager class table, the classes'
// initialise and post-initialise hooks).
enum class EngineStep : uint8_t
{
    MainThread,
    Modules,
    JobSystem,
    FileSystem,
    BatchDeleteThread,
    EngineClasses,
    ReadManager,
    RenderBuffers,
    ScreenManager,
    ShaderTimeSource,
    RuntimeInitializeOnLoadHook,
    PreloadManagerCallback,
    PlayerLoopCallbacks,
    // InitializeEngineGraphics
    BuiltinResources,
    InternalErrorShader,
    GraphicsCallbacks,
    Count,
};

// Main thread. Runs the no-graphics start-up. False (logged) when a step fails; the steps done so far
// stay done until CleanupEngine undoes them.
bool InitializeEngine();
// Main thread. Runs the graphics start-up once: a second call while it is up returns true at once
// (the version line is printed once). False when InitializeEngine has not succeeded.
bool InitializeEngineGraphics();
// Undoes InitializeEngineGraphics; true, and nothing happens, while it is not up.
bool CleanupEngineGraphics();
bool IsEngineGraphicsInitialized();
// The shut-down sequence: CleanupAllObjects, the class clean-up hooks, CleanupEngineGraphics, the
// services in reverse. Undoes only what was done; safe without (or after a partial) InitializeEngine,
// and twice.
void CleanupEngine();
// Destroys every object, in the fixed order: roots without the persistent bit and hide-flag value 4,
// then the remaining non-persistent roots, the script shut-down callbacks, every other object that is
// neither a game manager nor hide-flag 4, the rest but the managers, the managers from slot 26 down to
// 1, then everything left.
void CleanupAllObjects();

// Appends the instance ID of every game object with neither the persistent bit nor hide-flag value 4
// nor the keep-on-unload bit.
void CollectRootGameObjects(dynamic_array<int32_t>& output);
// Destroys the objects of the scenes being replaced, lets the scene manager release them (the hook
// below), invokes kGlobalCallbackAfterSceneUnload and prints "UnloadTime: %f ms\n".
void UnloadSceneObjects();
// The after-load clean-up of a scene activation.
void CleanupAfterSceneLoad();

// Whether a step of the two start-up sequences is currently done.
bool IsEngineStepDone(EngineStep step);

// The scene manager's release of the unloaded scenes, called by UnloadSceneObjects (null: none).
using EngineUnloadScenesFunction = void (*)();
void SetEngineUnloadScenesFunction(EngineUnloadScenesFunction function);

// Diagnostics and tests: told after a step came up (up = true) and after it went down. Null clears.
using EngineStepObserver = void (*)(void* userData, EngineStep step, bool up);
void SetEngineStepObserver(EngineStepObserver observer, void* userData);
const char* EngineStepName(EngineStep step);
// Tests of the partial start-up: the step reports a failure instead of running (Count: none).
void SetEngineStepFailure(EngineStep step);

class Object;
// The script shut-down of CleanupAllObjects, supplied by the scripting layer; entries may be null.
struct EngineScriptShutdownServices
{
    // The script's execution order (0 without a script).
    int32_t (*getExecutionOrder)(Object* script) = nullptr;
    // The cached "OnDisable" then "OnDisableINTERNAL", as the object's managed state allows.
    void (*runDisableCallbacks)(Object* script) = nullptr;
};
// The table stays owned by the caller and must outlive its installation; null removes it.
void InstallEngineScriptShutdownServices(const EngineScriptShutdownServices* services);
