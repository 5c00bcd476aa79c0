#pragma once
// A small native audio plug-in library the audio tests link in. It registers itself with the plug-in
// library registry by its own call and describes four effects:
// - "Test Gain": one parameter "Gain" (0..4, default 1); out = in * gain. Flag bit 2, so the
//   manager's decoder lookup of kind 4 finds it.
// - "Test Side Gain": a side-chain target; out = in * gain + side-chain; it keeps the side-chain
//   values it was given in its last call.
// - "Test Spatial": a spatializer (flag bit 1) without parameters or callbacks beyond create.
// - "Test Listener": reads the listener matrix (flag bit 4), no parameters.
// Each instance keeps what the host told it (see TestPluginInstance); results can be forced to fail.

#include <cstdint>
#include <vector>

#include "Modules/Audio/Public/AudioPluginEffects.h"

namespace testplugin
{
enum Effect : int
{
    kGain,
    kSideGain,
    kSpatial,
    kListener,
    kEffectCount
};

struct TestPluginInstance
{
    AudioPluginEffectState* state = nullptr;
    float gain = 1.0f;
    // What the callbacks saw.
    int creates = 0;
    int resets = 0;
    int processes = 0;
    uint32_t lastPosition = 0;
    uint32_t createSampleRate = 0;
    uint32_t createBufferLength = 0;
    void* createSpatializerData = nullptr;
    std::vector<uint64_t> ticks;      // the current tick of every process call
    std::vector<uint32_t> lengths;    // every process call's length
    std::vector<float> lastSideChain; // the side-chain values of the last call
    int lastInChannels = 0;
    int lastOutChannels = 0;
};

// Registers (once) or unregisters the library; true when the registry answered so.
bool RegisterLibrary();
bool UnregisterLibrary();
// Which effects the library lists (all at start).
void SetListed(Effect effect, bool listed);
// The library's own definition record of an effect.
AudioPluginEffectDefinition& Definition(Effect effect);
// Every callback answers this (0 succeeds); reset by Reset.
void SetResult(int32_t result);
// Clears the instances and listings (every effect listed, results 0).
void Reset();
// The instance made for a state (null when none lives).
TestPluginInstance* InstanceOf(const AudioPluginEffectState* state);
int LiveInstances();
// A copy of the last instance released (its state cleared).
TestPluginInstance LastReleased();
} // namespace testplugin
