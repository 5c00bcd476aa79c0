#pragma once
// The native plug-in table: plug-ins linked into the player announce their entry points as one
// record each; the engine calls them when a graphics device is created or destroyed, when a render
// event is issued, and when the audio module asks for a plug-in's effect definitions. Nothing in the
// engine adds records, so in this player the table stays empty: device events then reach only the
// engine-wide graphics-device-event callback array and the audio lookup answers 0.
//
// The graphics device reports its creation and destruction (SetGfxDeviceEventHook): this unit installs
// SendGraphicsDeviceEventToPlugins there at static initialisation, so every device made in the
// process reaches the callback array and the plug-ins. It installs SendRenderEventToPlugins as the
// device's plug-in render-event hook as well, so a plug-in event issued without a callback of its own
// (InsertPluginEvent with null) reaches every plug-in.
//
// The table is a runtime static (memory label Manager), created by the runtime-static walk or on
// first use and freed by the release walk. Main thread only, except the creation, which a spin lock
// guards.

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDevice.h"

using PluginDeviceEventFunction = void (*)(void* device, int32_t renderer, int32_t eventType);
using PluginRenderEventFunction = void (*)(int32_t eventId);
using PluginAudioEffectDefinitionsFunction = int32_t (*)(void* definitions);

// One plug-in: nine pointer-sized words, of which the engine reads words 1 to 3 (any may be null);
// the others belong to the registering code.
struct NativePluginRecord
{
    void* registrationData = nullptr;                                      // word 0
    PluginDeviceEventFunction deviceEvent = nullptr;                       // word 1
    PluginRenderEventFunction renderEvent = nullptr;                       // word 2
    PluginAudioEffectDefinitionsFunction audioEffectDefinitions = nullptr; // word 3
    void* reserved[5] = {};                                                // words 4 to 8
};
static_assert(sizeof(NativePluginRecord) == 9 * sizeof(void*), "a plug-in record is nine words");

// Appends a record (for plug-ins linked into the executable); false (logged) when the table cannot
// grow.
bool RegisterNativePlugin(const NativePluginRecord& record);

// Event kInitialize records the renderer as the current one; then the engine-wide graphics-device-
// event array is invoked with the event, then every record's device-event function in table order.
void SendGraphicsDeviceEventToPlugins(void* device, GfxDeviceRenderer renderer, GfxDeviceEventType eventType);
// Without a graphics device nothing happens; otherwise every record's render-event function is
// called inside its own begin/end pair of the device's plug-in event.
void SendRenderEventToPlugins(int32_t eventId);
size_t GetPluginCount();
// Word 3 of the record at the index, called with the out argument; 0 past the end or without one.
int32_t GetPluginAudioEffectDefinitions(size_t pluginIndex, void* definitions);
// The renderer the last kInitialize event carried; -1 before any.
int32_t GetPluginCurrentRenderer();
