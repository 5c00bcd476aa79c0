#pragma once
// A recording device plug-in for the VR tests: a definition and block whose entries record each
// call, with switches for what they answer.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/VR/VRDeviceRecords.h"

namespace vrtests
{
struct PluginState
{
    int32_t fillResult = 1;
    bool present = true;
    int32_t initializeResult = 0;
    int32_t userPresence = 1;
    int32_t mustRecreate = 0;
    int32_t lostFocus = 0;
    int32_t backRequested = 0;
    float aspect = 1.25f;
    uint8_t refusesPause = 0;
    uint8_t cannotUnload = 0;
    float refreshRate = 72.0f;
    float renderScaleOffset = 0.0f;
    // The eye-texture description the fill writes (no eye textures unless a test asks for them).
    int32_t textureCount = 0;
    int32_t layouts = 0;
    int32_t depthFormat = 0;
    int32_t textureFlags = 0;
    // The compositor layers the block offers (+220, +224), what the layers-registered entry answers,
    // and each submit's records as the plug-in received them.
    int32_t compositorLayers = 0;
    int32_t compositorTexturesPerLayer = 1;
    int32_t layersRegisteredAnswer = 1;
    // What the eye-texture submits (entries 244 and 248) answer; each records "submit eye ..." or
    // "submit stored ...", and the eye submit writes 77 to its last argument.
    int32_t submitAnswer = 1;
    std::vector<std::vector<uint8_t>> submits;
    // What the splash offer (entry 304) answers; -1 keeps the arithmetic answer of the entry test
    // and records nothing, 0 or 1 records "splash offer ID X Y Z SX SY SZ".
    int32_t splashOfferAnswer = -1;
    std::vector<std::string> calls; // "event 3 7", "refresh", "reset", ...
    // Render-thread events, kept apart (and under a lock) when they come from the render thread.
    bool renderThreadApart = false;
};

// The render-thread events recorded apart, in arrival order (and cleared).
std::vector<std::string> TakeRenderThreadCalls();

PluginState& Plugin();
void ResetPlugin();
// A definition under the name with every entry of the recording plug-in.
VRDeviceDefinition MakeRecordingDefinition(const char* name);
// The recorded calls that start with the prefix, in order (and cleared from the record).
std::vector<std::string> TakeCalls(const char* prefix = "");
} // namespace vrtests
