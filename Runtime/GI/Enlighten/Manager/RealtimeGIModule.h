#pragma once
// The realtime GI module: the frame around the single EnlightenRuntimeManager. Engine start-up
// (a runtime static) creates the kit's allocator and the manager under the memory label "GI",
// publishes the manager as the engine's IEnlighten, registers the module's shutdown among the
// player's clean-up callbacks, fills the player-loop slot "PostLateUpdate/EnlightenRuntimeUpdate"
// and asks to be told when the graphics capabilities are known, which chooses the texture format
// of the realtime irradiance output: 22 (the shared-exponent RGB9E5) when the device samples
// graphics format 73, else 4 (8-bit RGBA holding RGBM).
//
// Threads: every entry point runs on the main thread; IsRealtimeGIModuleAvailable may be asked
// from any thread.

#include <cstdint>

class EnlightenRuntimeManager;

inline constexpr int32_t kGIOutputFormatRGB9e5 = 22;
inline constexpr int32_t kGIOutputFormatRGBM = 4;
// The shared-exponent RGB graphics format the device must sample for RGB9E5 output.
inline constexpr int32_t kGIRGB9e5GraphicsFormat = 73;

// The texture format of the realtime irradiance output (22 until the device says otherwise).
extern int32_t GIOutputTextureFormat;
// The texture formats of the three atlas slots: slot 0 (irradiance) GIOutputTextureFormat, slot 1
// (directionality) and slot 2 (the systems' RGBX images) 4; 4 for any other slot.
int32_t GIOutputTextureFormats(int32_t slot);

bool IsRealtimeGIModuleAvailable();
// Null before InitializeRealtimeGIModule and after CleanupRealtimeGIModule.
EnlightenRuntimeManager* EnlightenRuntimeManagerInstance();
bool HasEnlightenRuntimeManager();
bool IsGIOutputRGB9e5();

// Start-up. A module already started keeps its manager and allocator; the callbacks are
// registered again (the clean-up one only when it is not there yet).
void InitializeRealtimeGIModule();
// Shutdown: IEnlighten null, the manager and the allocator gone, the kit back on its own allocator.
void CleanupRealtimeGIModule();
// Chooses GIOutputTextureFormat from the graphics capabilities.
void SelectGIOutputFormat();
// The player-loop callback: the manager's per-frame update.
void RealtimeGIPlayerLoopUpdate();
