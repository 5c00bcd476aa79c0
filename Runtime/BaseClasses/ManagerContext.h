#pragma once
// The manager context: a fixed table of 27 slots, one per game manager, addressed by index. Slots
// 0-22 hold the global managers that load at start-up from the global-managers file (the manager of
// index i is the object with local identifier i + 1 there); slots 23-26 hold the level managers the
// scene loading code stores. Beside each slot is the class the slot expects, looked up by name in the
// type registry at engine initialisation (null when no class of the build has that name).
//
// Ownership: the table only points at manager objects, which the object tables own; a destroyed
// manager clears its slots itself. Threads: main thread (start-up, scene loading, accessors).

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class Object;
struct RuntimeTypeRecord;

enum ManagerContextIndex : int32_t
{
    kManagerPlayerSettings = 0,
    kManagerInputManager = 1,
    kManagerTagManager = 2,
    kManagerAudioManager = 3,
    kManagerScriptMapper = 4,
    kManagerMonoManager = 5,
    kManagerGraphicsSettings = 6,
    kManagerTimeManager = 7,
    kManagerDelayedCallManager = 8,
    kManagerPhysicsManager = 9,
    kManagerBuildSettings = 10,
    kManagerQualitySettings = 11,
    kManagerResourceManager = 12,
    kManagerNavMeshProjectSettings = 13,
    kManagerPhysics2DSettings = 14,
    kManagerClusterInputManager = 15,
    kManagerRuntimeInitializeOnLoadManager = 16,
    kManagerCloudWebServicesManager = 17,
    kManagerAnalyticsManager = 18,
    kManagerConnectSettings = 19,
    kManagerCrashReportManager = 20,
    kManagerPerformanceReportingManager = 21,
    kManagerStreamingManager = 22,
    kManagerOcclusionCullingSettings = 23,
    kManagerRenderSettings = 24,
    kManagerLightmapSettings = 25,
    kManagerNavMeshSettings = 26,
};

inline constexpr size_t kManagerCount = 27;
inline constexpr size_t kGlobalManagerCount = 23;

// ---- Slots (an index outside 0-26 logs an error; reads give null / false, writes are refused) ----

Object* GetManagerFromContext(int32_t index);
// The slot's value (the same as GetManagerFromContext).
Object* GetManagerPtrFromContext(int32_t index);
bool HasManagerInContext(int32_t index);
void SetManagerInContext(int32_t index, Object* manager);
// Clears every slot that points at the manager.
void GameManagerRemoveFromContext(const Object* manager);
// Clears all slots (shutdown and tests).
void ClearManagerContext();

// ---- Expected classes ----

// The class name the slot expects ("PlayerSettings" ...); null outside 0-26.
const char* GetManagerExpectedClassName(int32_t index);
// The registered class of that name, or null (not registered, or before initialisation).
const RuntimeTypeRecord* GetManagerExpectedType(int32_t index);
// Looks every expected class name up in the type registry (exact case). Engine initialisation,
// after the classes are registered; may run again.
void InitializeManagerExpectedTypes();

// ---- Start-up loading (through GameManagerServices.h; "not found" while it is not installed) ----

// Loads player settings, input manager, build settings, graphics settings, quality settings and the
// runtime-initialise-on-load manager, in that order. On failure the slot is left null, `error` gets
// the "Failed to load ..." text and the result is false; on success `error` is empty.
bool LoadFirstGlobalManagers(core::string& error, const char* globalManagersPath);
// Loads the other global managers whose bit (1 << index) is set in indexMask and whose class is
// registered, then the preload data at preloadDataPath and its assets. False with the error text
// when the preload data is missing or its file cannot be loaded.
bool LoadRemainingGlobalManagers(core::string& error, const char* globalManagersPath,
                                 const char* preloadDataPath, uint32_t indexMask);
