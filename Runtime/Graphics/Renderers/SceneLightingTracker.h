#pragma once
// The scene-lighting tracker: which loaded scene brought which RenderSettings and LightmapSettings,
// and the four scene callbacks that keep the current lightmap settings (game-manager slot 25) in step
// with the loaded scenes:
// - scene loaded (the did-awake-scene callbacks): the scene's managers are recorded and the loaded
//   scenes' lighting setups compared (one warning when they disagree); a single load gives the
//   current settings the scene's ranges; an additive load appends the scene's lightmaps and scene
//   mapping behind the current ones and moves the scene's renderer lightmap indices past them;
// - scene unloaded: the scene's lightmaps and mapping part leave the current settings and the
//   renderers behind them move back;
// - active scene changed: the merged data move into the newly active scene's settings;
// - per-scene tracking reset: both maps are emptied.
// It lives beside the renderers because it walks them and the scenes' manager lists; the settings
// object itself stays on the graphics floor.
//
// Ownership: one tracker, made by this unit's runtime static at engine start (which registers the
// four callbacks) and freed at shutdown. Tests may create and destroy it themselves.
//
// Threads: main thread only.

#include <cstddef>
#include <cstdint>

class AwakeFromLoadQueue;
class DurezScene;
class LightmapSettings;
class RenderSettings;

// Makes the tracker and registers the four callbacks; nothing when it exists. False when a
// registration was refused (a full callback array; the others stay registered).
bool CreateSceneLightingTracker();
// Unregisters the callbacks and frees the tracker; nothing when there is none.
void DestroySceneLightingTracker();
bool IsSceneLightingTrackerCreated();

// The four callbacks (also called directly by tests). Load modes are those of SceneLoadMode (0 to 5).
void OnLightingSceneLoaded(int32_t scene, AwakeFromLoadQueue& queue, int32_t loadMode);
void OnLightingSceneUnloaded(int32_t scene);
void OnLightingActiveSceneChanged(DurezScene* previous, DurezScene* next);
void ClearSceneLightingTracker();

// Compares the lighting of the tracked scenes and logs one warning when they disagree (see
// ComposeMultiSceneLightingWarning). Runs after every scene load.
void CheckMultiSceneLighting();

// What the tracker holds (null when the scene has none or there is no tracker).
size_t GetTrackedLightingSceneCount();
LightmapSettings* GetTrackedLightmapSettings(int32_t scene);
RenderSettings* GetTrackedRenderSettings(int32_t scene);
