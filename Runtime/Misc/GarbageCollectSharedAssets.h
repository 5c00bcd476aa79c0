#pragma once
// Unloading unused assets: one mark-and-delete collection over every object in the instance-ID map.
// Roots are the scene components (non-persistent components), objects whose hide flags keep them
// (kHideFlagDontUnloadUnusedAsset), every non-persistent object when run-time objects are kept, the
// game managers, whatever the engine-wide garbage-collection callbacks mark (UnusedAssetMarker.h:
// asset-reference handles, ...) and, when asked, what managed objects reference. References are
// followed through each class's reference-remapping transfer, except for the common classes, whose
// references are read directly (game objects, transforms, mesh filters, mesh renderers, materials).
// Every object left unmarked is deleted through the batch deletion. Scene game objects and their
// transforms are never deleted here.
//
// Threads: main thread only, while no other thread loads objects (the unload operation holds the
// loading thread). The object tables must not change during a run; objects that load meanwhile are
// reported with an error, and the collection still completes.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/DynamicArray.h"
#include "Runtime/Utilities/EnumFlags.h"

class Object;
class UnusedAssetMarker;

// The hide flag that makes an object (and what it references) survive the collection.
inline constexpr uint32_t kHideFlagDontUnloadUnusedAsset = 32;
// The transfer options of the collection's reference-remapping transfer.
inline constexpr uint32_t kUnloadUnusedAssetsTransferOptions = 0x2002000;

enum class UnloadUnusedAssetsOptions : uint32_t
{
    kNone = 0,
    // Follow references held by managed objects (through the managed liveness walk).
    kIncludeManagedReferences = 1,
    // Every non-persistent object is a root.
    kKeepRuntimeObjects = 2,
};
ENGINE_ENUM_FLAGS(UnloadUnusedAssetsOptions)

struct UnloadUnusedAssetsResult
{
    size_t objectsBefore = 0;
    size_t objectsAfter = 0;
    size_t objectsListed = 0;  // entries the mark phase worked on
    size_t objectsDeleted = 0; // handed to the batch deletion
    bool objectsLoadedDuringCollection = false;
    double findLiveObjectsMs = 0;
    double createObjectMappingMs = 0;
    double markObjectsMs = 0;
    double deleteObjectsMs = 0;
    double totalMs = 0;
};

// One synchronous collection. Logs the count of unloaded objects and the phase times.
UnloadUnusedAssetsResult UnloadUnusedAssets(UnloadUnusedAssetsOptions options);

// How the mark phase visits objects; the generic form sends every object through its
// reference-remapping transfer (the baseline the direct paths are measured against).
enum class UnusedAssetVisitMode : int32_t
{
    kDirectPaths = 0,
    // No direct paths, and classes without references are visited too.
    kGenericTransferOnly = 1,
};

// The mark phase alone (FindLiveObjects, CreateObjectMapping, MarkObjects) without deleting: the
// instance IDs that the collection would delete are appended to unusedInstanceIDs when it is not
// null, and the phase times go to timings when it is not null. Returns the number of unused objects.
size_t FindUnusedAssets(UnloadUnusedAssetsOptions options, UnusedAssetVisitMode mode,
                        dynamic_array<int32_t>* unusedInstanceIDs,
                        UnloadUnusedAssetsResult* timings = nullptr);

// ---- The managed-reference walk ----
//
// The engine's start-up installs the scripting bridge's liveness walk here once the bridge provides
// one (the bridge sits below this unit and does not call up into it); without one the collection
// ignores managed references even when asked for them. The walk reports the native objects of the
// managed objects it reaches as instance IDs.
using ManagedLivenessReport = void (*)(void* collector, const int32_t* instanceIDs, size_t count);
struct ManagedLivenessWalk
{
    // Starts a walk sized for objectCount native objects; returns its state.
    void* (*begin)(size_t objectCount, ManagedLivenessReport report, void* collector) = nullptr;
    // Walks from the managed static fields.
    void (*walkStatics)(void* state) = nullptr;
    // Visits a script behaviour: marks its script (through marker) and walks from its managed
    // instance and the managed objects it keeps.
    void (*visitScriptBehaviour)(void* state, Object& behaviour, UnusedAssetMarker& marker) = nullptr;
    void (*end)(void* state) = nullptr;
};
// Null removes it. A table with a missing function is refused (logged).
bool SetManagedLivenessWalk(const ManagedLivenessWalk* walk);
// The scripting bridge's walk: managed objects reachable from the managed statics and from each script
// behaviour's wrapper keep the engine objects they wrap. The start-up installs it once the runtime is
// up (on the main thread, which the collection runs on). Marking a behaviour's script is left to the
// script binding, which has no part in the walk yet.
const ManagedLivenessWalk& GetScriptingLivenessWalk();
