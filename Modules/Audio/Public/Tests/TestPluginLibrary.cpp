#include "Modules/Audio/Public/Tests/TestPluginLibrary.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "Modules/Audio/Public/AudioPluginLibraryRegistry.h"

namespace testplugin
{
namespace
{
std::mutex g_Mutex;
std::vector<std::unique_ptr<TestPluginInstance>> g_Instances;
int32_t g_Result = 0;
bool g_Listed[kEffectCount] = {true, true, true, true};
bool g_Registered = false;
TestPluginInstance g_LastReleased;

AudioPluginParameterDefinition g_GainParameters[1];
AudioPluginEffectDefinition g_Definitions[kEffectCount];
AudioPluginEffectDefinition* g_ListedDefinitions[kEffectCount];

TestPluginInstance* Find(const AudioPluginEffectState* state)
{
    for (auto& instance : g_Instances)
        if (instance->state == state)
            return instance.get();
    return nullptr;
}

int32_t Create(AudioPluginEffectState* state)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto instance = std::make_unique<TestPluginInstance>();
    instance->state = state;
    instance->creates = 1;
    instance->createSampleRate = state->sampleRate;
    instance->createBufferLength = state->dspBufferLength;
    instance->createSpatializerData = state->spatializerData;
    if (g_Result == 0)
        g_Instances.push_back(std::move(instance));
    return g_Result;
}

int32_t Release(AudioPluginEffectState* state)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (TestPluginInstance* instance = Find(state))
    {
        g_LastReleased = *instance;
        g_LastReleased.state = nullptr;
    }
    g_Instances.erase(std::remove_if(g_Instances.begin(), g_Instances.end(),
                                     [state](const std::unique_ptr<TestPluginInstance>& i)
                                     { return i->state == state; }),
                      g_Instances.end());
    return g_Result;
}

int32_t ResetEffect(AudioPluginEffectState* state)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (TestPluginInstance* instance = Find(state))
        ++instance->resets;
    return g_Result;
}

int32_t SetPosition(AudioPluginEffectState* state, uint32_t position)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (TestPluginInstance* instance = Find(state))
        instance->lastPosition = position;
    return g_Result;
}

int32_t SetFloat(AudioPluginEffectState* state, int32_t index, float value)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    TestPluginInstance* instance = Find(state);
    if (instance == nullptr || index != 0)
        return 1;
    if (g_Result == 0)
        instance->gain = value;
    return g_Result;
}

int32_t GetFloat(AudioPluginEffectState* state, int32_t index, float* value, char* valueText)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    TestPluginInstance* instance = Find(state);
    if (instance == nullptr || index != 0)
        return 1;
    if (value != nullptr)
        *value = instance->gain;
    if (valueText != nullptr)
        std::snprintf(valueText, 16, "x%.3f", double(instance->gain));
    return g_Result;
}

int32_t Process(AudioPluginEffectState* state, float* in, float* out, uint32_t length, int32_t inChannels,
                int32_t outChannels)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    TestPluginInstance* instance = Find(state);
    if (instance == nullptr || inChannels != outChannels)
        return 1;
    ++instance->processes;
    instance->ticks.push_back(state->currentDSPTick);
    instance->lengths.push_back(length);
    instance->lastInChannels = inChannels;
    instance->lastOutChannels = outChannels;
    const size_t count = size_t(length) * size_t(inChannels);
    const float* side =
        (state->flags & kAudioPluginStateFlagSideChainTarget) != 0 ? state->sideChainBuffer : nullptr;
    if (side != nullptr)
        instance->lastSideChain.assign(side, side + count);
    else
        instance->lastSideChain.clear();
    for (size_t i = 0; i < count; ++i)
        out[i] = in[i] * instance->gain + (side != nullptr ? side[i] : 0.0f);
    return g_Result;
}

void Name(AudioPluginEffectDefinition& definition, const char* name)
{
    std::snprintf(definition.name, sizeof(definition.name), "%s", name);
}

void Build()
{
    std::memset(g_GainParameters, 0, sizeof(g_GainParameters));
    std::snprintf(g_GainParameters[0].name, sizeof(g_GainParameters[0].name), "Gain");
    std::snprintf(g_GainParameters[0].unit, sizeof(g_GainParameters[0].unit), "x");
    g_GainParameters[0].description = "Linear gain of the signal";
    g_GainParameters[0].min = 0.0f;
    g_GainParameters[0].max = 4.0f;
    g_GainParameters[0].defaultValue = 1.0f;
    g_GainParameters[0].displayScale = 1.0f;
    g_GainParameters[0].displayExponent = 1.0f;

    std::memset(g_Definitions, 0, sizeof(g_Definitions));
    for (AudioPluginEffectDefinition& definition : g_Definitions)
    {
        definition.recordSize = uint32_t(sizeof(AudioPluginEffectDefinition));
        definition.parameterRecordSize = uint32_t(sizeof(AudioPluginParameterDefinition));
        definition.apiVersion = 0x10402;
        definition.pluginVersion = 1;
        definition.channels = 2;
        definition.create = &Create;
        definition.release = &Release;
    }
    for (Effect effect : {kGain, kSideGain})
    {
        AudioPluginEffectDefinition& definition = g_Definitions[effect];
        definition.parameterCount = 1;
        definition.parameterDefinitions = g_GainParameters;
        definition.reset = &ResetEffect;
        definition.process = &Process;
        definition.setPosition = &SetPosition;
        definition.setFloatParameter = &SetFloat;
        definition.getFloatParameter = &GetFloat;
    }
    Name(g_Definitions[kGain], "Test Gain");
    g_Definitions[kGain].flags = kAudioPluginFlagAmbisonicDecoder;
    Name(g_Definitions[kSideGain], "Test Side Gain");
    g_Definitions[kSideGain].flags = kAudioPluginFlagSideChainTarget;
    Name(g_Definitions[kSpatial], "Test Spatial");
    g_Definitions[kSpatial].flags = kAudioPluginFlagSpatializer;
    Name(g_Definitions[kListener], "Test Listener");
    g_Definitions[kListener].flags = kAudioPluginFlagReadsListenerMatrix;
}

int32_t Definitions(AudioPluginEffectDefinition*** definitions)
{
    int32_t count = 0;
    for (int effect = 0; effect < kEffectCount; ++effect)
        if (g_Listed[effect])
            g_ListedDefinitions[count++] = &g_Definitions[effect];
    *definitions = g_ListedDefinitions;
    return count;
}
} // namespace

bool RegisterLibrary()
{
    if (g_Registered)
        return true;
    Build();
    g_Registered = AudioPluginLibraryRegistry::Register(&Definitions);
    return g_Registered;
}

bool UnregisterLibrary()
{
    const bool removed = AudioPluginLibraryRegistry::Unregister(&Definitions);
    g_Registered = false;
    return removed;
}

void SetListed(Effect effect, bool listed)
{
    g_Listed[effect] = listed;
}

AudioPluginEffectDefinition& Definition(Effect effect)
{
    if (!g_Registered)
        Build();
    return g_Definitions[effect];
}

void SetResult(int32_t result)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Result = result;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Instances.clear();
    g_LastReleased = TestPluginInstance();
    g_Result = 0;
    std::fill(std::begin(g_Listed), std::end(g_Listed), true);
    Build();
}

TestPluginInstance* InstanceOf(const AudioPluginEffectState* state)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return Find(state);
}

TestPluginInstance LastReleased()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_LastReleased;
}

int LiveInstances()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return int(g_Instances.size());
}
} // namespace testplugin
