/*
 * Provides a device plug-in that writes down each call it wants tests to see and takes its answers
 * from one shared PluginState. A definition made here carries a fill that installs the entries
 * into a device's block; afterwards the device calls those entries and they append lines to the
 * state's list, which tests drain by prefix. Settings copied by the fill must be chosen before a
 * device is initialised, while answers read inside an entry can change at any time. Render-thread
 * events can go to a separate locked list, because the shared list has no lock. A warm-up
 * registered at program start runs one device through its life and raises the render-texture
 * limits for the tests.
 */
#include "Runtime/VR/Tests/VRDeviceTestPlugin.h"

#include <cstdio>
#include <cmath>
#include <cstring>
#include <mutex>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceDefinitions.h"
#include "Runtime/VR/VREyeTextures.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace vrtests
{
namespace
{
// Takes no lock, so calls that arrive on another thread must not come through here.
void Record(const std::string& call)
{
    Plugin().calls.push_back(call);
}
void OnEvent(int32_t event, intptr_t data)
{
    Record("event " + std::to_string(event) + " " + std::to_string(data));
}
// Guards the list below, which the render thread appends to while the test thread may be taking
// it.
std::mutex g_RenderThreadLock;
std::vector<std::string> g_RenderThreadCalls;

void OnRenderThreadEvent(int32_t event, intptr_t data, const VRNativeHandleFunctions* functions)
{
    // renderThreadApart has to be set before the render thread can deliver events and left alone
    // until it is done, since it is read here without the lock.
    if (Plugin().renderThreadApart)
    {
        std::lock_guard<std::mutex> lock(g_RenderThreadLock);
        g_RenderThreadCalls.push_back("gfx " + std::to_string(event) + " " + std::to_string(data));
        return;
    }
    // A missing handle table marks the line with " no-table", so a test expecting the plain "gfx 7
    // 12" also checks that the table was passed.
    Record("gfx " + std::to_string(event) + " " + std::to_string(data) + (functions ? "" : " no-table"));
}
void Refresh(VRDeviceBlock* block)
{
    // Copies at most one byte less than the field and leaves its last byte alone. The terminator
    // there comes from the block being zeroed when the device is created.
    std::strncpy(block->deviceInfo, "Test Model", sizeof(block->deviceInfo) - 1);
    block->aspectRatio = Plugin().aspect;
    Record("refresh");
}
void Reset()
{
    Record("reset");
}
int32_t UserPresence()
{
    // Read at call time, as in the three entries that follow, so a test can change the answer
    // while the device is running.
    return Plugin().userPresence;
}
int32_t MustRecreate()
{
    return Plugin().mustRecreate;
}
int32_t LostFocus()
{
    return Plugin().lostFocus;
}
int32_t BackRequested()
{
    return Plugin().backRequested;
}
void PausedByDevice()
{
    Record("paused-by-device");
}
void OcclusionScale(float scale)
{
    Record("occlusion-scale " + std::to_string(scale));
}
// Serves two tests. With a splash answer of 0 or 1 it records the offer and returns that answer.
// At -1 it records nothing and folds its arguments into one number: texture 1, position 2 and
// scale 3 give 100 + 20 + 3 = 123.
int32_t EntryA(int32_t texture, const float* position, const float* scale)
{
    PluginState& state = Plugin();
    if (state.splashOfferAnswer >= 0)
    {
        char line[160];
        snprintf(line, sizeof(line), "splash offer %d %g %g %g %g %g %g", texture, double(position[0]),
                 double(position[1]), double(position[2]), double(scale[0]), double(scale[1]), double(scale[2]));
        state.calls.push_back(line);
        return state.splashOfferAnswer;
    }
    return texture * 100 + int32_t(position[0]) * 10 + int32_t(scale[0]);
}
int32_t EntryB()
{
    Plugin().calls.push_back("splash ended");
    return 0;
}
int32_t NodeValue(int32_t node, int32_t* value)
{
    // Records the node before the value, and the value is read through the pointer during the
    // call.
    Record("node-value " + std::to_string(node) + " " + std::to_string(*value));
    return 1;
}
int32_t LayersRegistered(int32_t count)
{
    Record("layers registered " + std::to_string(count));
    return Plugin().layersRegisteredAnswer;
}
void SubmitLayers(const void* records, int32_t count)
{
    Record("layers submitted " + std::to_string(count));
    const auto* bytes = static_cast<const uint8_t*>(records);
    // Keeps a copy of the bytes, 52 per record, so a test can examine them after the call; two
    // records give 104 bytes. A negative count is taken as 0 and stores an empty submit.
    Plugin().submits.emplace_back(bytes, bytes + size_t(count > 0 ? count : 0) * 52u);
}
int32_t SubmitEyeTexture(int32_t eye, int32_t swapIndex, int32_t argument, int32_t layout, const void* surface,
                         int32_t* extra)
{
    const auto* record = static_cast<const VRSubmittedSurface*>(surface);
    Record("submit eye " + std::to_string(eye) + " " + std::to_string(swapIndex) + " " + std::to_string(argument) +
           " " + std::to_string(layout) + " kind " + std::to_string(record->kind) + " " +
           std::to_string(record->description.width) + "x" + std::to_string(record->description.height));
    // The output argument is optional. The fixed 77 lets a caller's test see that the value
    // written here arrived.
    if (extra != nullptr)
        *extra = 77;
    return Plugin().submitAnswer;
}
int32_t SubmitStoredSurface(int32_t eye, int32_t swapIndex, int32_t colorFlag)
{
    Record("submit stored " + std::to_string(eye) + " " + std::to_string(swapIndex) + " " + std::to_string(colorFlag));
    return Plugin().submitAnswer;
}
// Plays the plug-in's side of initialisation. Numbers are copied from the state at this moment, so
// changing them afterwards has no effect on a block already filled.
int32_t Fill(VRDeviceBlock* block)
{
    PluginState& state = Plugin();
    Record("fill");
    // Returns before touching the block, but after recording, so a failed attempt still shows as
    // one "fill".
    if (state.fillResult != 1)
        return state.fillResult;
    block->onEvent = &OnEvent;
    block->onRenderThreadEvent = &OnRenderThreadEvent;
    block->refresh = &Refresh;
    block->reset = &Reset;
    block->userPresence = &UserPresence;
    block->mustRecreate = &MustRecreate;
    block->hasLostFocus = &LostFocus;
    block->backRequested = &BackRequested;
    block->pausedByDevice = &PausedByDevice;
    block->setOcclusionMaskScale = &OcclusionScale;
    block->entryA = &EntryA;
    block->entryB = &EntryB;
    block->nodeValue = &NodeValue;
    block->refreshRate = state.refreshRate;
    block->refusesPause = state.refusesPause;
    block->cannotUnload = state.cannotUnload;
    block->renderScaleOffset = state.renderScaleOffset;
    // A fixed base size for tests to scale: a render scale of 1.5 makes it 750 by 600.
    block->eyeTextures.eyeWidth = 500;
    block->eyeTextures.eyeHeight = 400;
    block->eyeTextures.textureCount = state.textureCount;
    block->eyeTextures.layouts = state.layouts;
    block->eyeTextures.depthFormat = state.depthFormat;
    block->eyeTextures.flags = state.textureFlags;
    block->mirrorMode = 2;
    block->compositorLayerCount = state.compositorLayers;
    block->compositorTexturesPerLayer = state.compositorTexturesPerLayer;
    block->compositorLayersRegistered = &LayersRegistered;
    block->compositorSubmit = &SubmitLayers;
    block->submitEyeTexture = &SubmitEyeTexture;
    block->submitStoredSurface = &SubmitStoredSurface;
    return 1;
}
// Not recorded, so presence checks do not appear among the expected calls.
bool Present()
{
    return Plugin().present;
}
int32_t Initialize(int32_t argument)
{
    Record("initialize " + std::to_string(argument));
    return Plugin().initializeResult;
}
} // namespace

std::vector<std::string> TakeRenderThreadCalls()
{
    std::lock_guard<std::mutex> lock(g_RenderThreadLock);
    std::vector<std::string> out;
    // The swap empties the shared list in one step under the lock, so no event is lost or returned
    // twice.
    out.swap(g_RenderThreadCalls);
    return out;
}

PluginState& Plugin()
{
    // Built on first use, so it is ready for any caller, whatever the order in which globals are
    // initialised.
    static PluginState s_State;
    return s_State;
}

void ResetPlugin()
{
    // Restores the default answers and drops the recorded calls and submits. The render-thread
    // list is separate and is emptied by TakeRenderThreadCalls.
    Plugin() = PluginState();
}

VRDeviceDefinition MakeRecordingDefinition(const char* name)
{
    VRDeviceDefinition definition = MakeVRDeviceDefinition(name);
    definition.fillBlock = &Fill;
    definition.isPresent = &Present;
    definition.initialize = &Initialize;
    return definition;
}

// Splits the record into matching and remaining calls, both in their original order. Taking
// "event" from "fill", "event 2 0", "reset" returns the middle one and leaves the others for a
// later take. The default empty prefix matches everything.
std::vector<std::string> TakeCalls(const char* prefix)
{
    std::vector<std::string> taken, kept;
    for (std::string& call : Plugin().calls)
        (call.rfind(prefix, 0) == 0 ? taken : kept).push_back(std::move(call));
    Plugin().calls = std::move(kept);
    return taken;
}
} // namespace vrtests

namespace
{
// One device through its life before the tests, so the frame-callback hub and its lists (made on
// first use, kept for the process) are in every test's memory baseline.
// The tests' render targets: a device that takes eye textures of a few thousand pixels, multisampled
// and in arrays (the built-in caps of the test engine are a small device's).
RenderTextureCaps s_EyeCaps;

void WarmUpDeviceLifeCycle()
{
    // Starts from the engine's caps and raises just the members below, so the other limits stay as
    // they are.
    s_EyeCaps = GetRenderTextureCaps(GetGraphicsCaps());
    s_EyeCaps.maxRenderTextureSize = 4096;
    s_EyeCaps.npotRT = 2;
    s_EyeCaps.has2DArray = true;
    s_EyeCaps.hasMSAA = true;
    s_EyeCaps.hasDepthRenderTexture = true;
    // The override is passed as a pointer, so the caps are a global that outlives this function.
    // The override stays in place for the tests that follow.
    RenderTexture::SetCapsOverride(&s_EyeCaps);
    const VRDeviceDefinition definition = vrtests::MakeRecordingDefinition("warm-up");
    VRDevice device(&definition);
    if (device.Initialize(true))
        device.Shutdown();
    // Removes the warm-up's own calls so that they do not appear in the first test's record.
    vrtests::ResetPlugin();
}
// The constant exists for its initialiser, which registers the warm-up before main runs.
const bool s_WarmUp = enginetests::AddTestWarmUp(&WarmUpDeviceLifeCycle);
} // namespace
