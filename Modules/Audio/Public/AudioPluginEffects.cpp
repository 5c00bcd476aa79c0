/*
 * Lets the kit run effects that live in native plug-in libraries. EnumeratePluginEffects asks the
 * numbered libraries for their definitions and keeps a wrapper for each usable name;
 * CreatePluginWrapper copies a definition into a shared description whose kit callbacks are the
 * Forward functions below. CreatePluginDSP makes a unit from that description and hands it a new
 * effect state through the kit's user data, where the Forward functions find it again. A wrapper
 * and its units hold separate references to the description, so a unit can outlive its wrapper.
 */
#include "Modules/Audio/Public/AudioPluginEffects.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioPluginLibraryRegistry.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/NativePlugins.h"
#include "SoundKit/SoundKit.h"

using SoundKit::Result;

// ---- library registry ----

namespace
{
// Slots 0 to g_LibraryCount - 1 hold distinct, non-null functions without gaps; the slots after
// them are null.
AudioPluginDefinitionsFunction g_Libraries[AudioPluginLibraryRegistry::kMaxLibraries] = {};
size_t g_LibraryCount = 0;
} // namespace

bool AudioPluginLibraryRegistry::Register(AudioPluginDefinitionsFunction function)
{
    if (function == nullptr)
    {
        ErrorString("Audio plug-in library registration without a definitions function");
        return false;
    }
    // Refusing a second entry for the same function means that Unregister, which removes one
    // entry, leaves none behind.
    if (std::find(g_Libraries, g_Libraries + g_LibraryCount, function) != g_Libraries + g_LibraryCount)
    {
        ErrorString("Audio plug-in library registered twice");
        return false;
    }
    if (g_LibraryCount == kMaxLibraries)
    {
        ErrorStringMsg("Audio plug-in library not registered: at most %zu libraries", kMaxLibraries);
        return false;
    }
    g_Libraries[g_LibraryCount++] = function;
    return true;
}

bool AudioPluginLibraryRegistry::Unregister(AudioPluginDefinitionsFunction function)
{
    AudioPluginDefinitionsFunction* end = g_Libraries + g_LibraryCount;
    AudioPluginDefinitionsFunction* at = std::find(g_Libraries, end, function);
    if (function == nullptr || at == end)
        return false;
    // Shifting the later functions down keeps registration order but renumbers them: after A is
    // removed from A, B, C, library 0 is B and library 1 is C. A library number is therefore not
    // valid across an Unregister.
    std::copy(at + 1, end, at);
    g_Libraries[--g_LibraryCount] = nullptr;
    return true;
}

size_t AudioPluginLibraryRegistry::GetLibraryCount()
{
    return g_LibraryCount + GetPluginCount();
}

int32_t AudioPluginLibraryRegistry::GetEffectDefinitions(size_t library,
                                                         AudioPluginEffectDefinition*** definitions)
{
    if (definitions == nullptr)
        return 0;
    *definitions = nullptr;
    int32_t count = 0;
    // The number is split at g_LibraryCount: with 2 registered functions and 3 table records,
    // library 1 calls the second function and library 3 is table record 1. This test has to come
    // first, because the unsigned subtraction below would wrap for a smaller number.
    if (library < g_LibraryCount)
        count = g_Libraries[library](definitions);
    else if (library - g_LibraryCount < GetPluginCount())
        count = GetPluginAudioEffectDefinitions(library - g_LibraryCount, definitions);
    // A count without an array, or an array without a positive count, becomes 0 and null together,
    // so a caller can loop over the count without testing the pointer.
    if (count <= 0 || *definitions == nullptr)
    {
        *definitions = nullptr;
        return 0;
    }
    return count;
}

// ---- description records ----

namespace
{
// A wrapper holds one reference, and each unit made from the record holds another.
void Retain(AudioPluginDescription* description)
{
    ++description->referenceCount;
}

// Null is accepted, for wrappers that hold no description. The caller must not touch the record
// afterwards unless it has another reference.
void Release(AudioPluginDescription* description)
{
    if (description != nullptr && --description->referenceCount <= 0)
        DeleteWithLabel(description, kMemAudio);
}

// Copies a fixed text field, cut to the destination and always terminated.
template <size_t N, size_t M>
void CopyText(char (&to)[N], const char (&from)[M])
{
    // Reads at most M bytes, so a source without a terminator is not overrun, and at most N - 1,
    // so at least one zero byte follows the text. A 40-character text copied to a 32-byte field
    // keeps 31 characters.
    const size_t length = strnlen(from, std::min(N - 1, M));
    std::memcpy(to, from, length);
    std::memset(to + length, 0, N - length);
}

// The pointer is the one CreatePluginDSP placed in the kit description's user data.
AudioPluginEffectState* StateOf(SoundKit::DSPState* dspState)
{
    return dspState != nullptr ? static_cast<AudioPluginEffectState*>(dspState->pluginData) : nullptr;
}

// Negative results count as failures too, and the plug-in's own number is not passed on.
Result Code(int32_t pluginResult)
{
    return pluginResult == 0 ? Result::Ok : Result::Unsupported;
}

// Runs before the plug-in's create and before each process call; the other callbacks see the
// values of the last such refresh.
void RefreshHostFields(AudioPluginEffectState& state)
{
    const AudioOutputClock* timing = state.hostTiming;
    if (timing == nullptr)
        return;
    // Negative values become 0 before the conversion, which would otherwise turn -1 into
    // 4294967295.
    state.sampleRate = uint32_t(std::max(timing->sampleRate.load(std::memory_order_relaxed), 0));
    state.currentDSPTick = timing->samplePosition.load(std::memory_order_acquire);
    // Bits 0 and 1 are replaced and the rest survive, among them the side-chain bit set at
    // creation: state flags 9 with clock flags 2 give 10.
    state.flags = (state.flags & ~3u) | (timing->flags.load(std::memory_order_relaxed) & 3u);
    state.dspBufferLength = uint32_t(std::max(timing->dspBufferLength.load(std::memory_order_relaxed), 0));
}

// Frees what ForwardCreate allocated. A second call, or a call for a unit that allocated nothing,
// does nothing.
void FreeOwnedSpatializerData(AudioPluginEffectState& state)
{
    if (state.ownedSpatializerData == nullptr)
        return;
    // If spatializerData has been pointed elsewhere it is left alone; it is cleared only while it
    // refers to the block about to be freed.
    if (state.spatializerData == state.ownedSpatializerData)
        state.spatializerData = nullptr;
    DeleteWithLabel(static_cast<AudioPluginSpatializerData*>(state.ownedSpatializerData), kMemAudio);
    state.ownedSpatializerData = nullptr;
}

// Callbacks are taken from the host's copy, not from the plug-in's own record.
const AudioPluginEffectDefinition& DefinitionOf(const AudioPluginEffectState& state)
{
    return state.description->definition;
}

Result ForwardCreate(SoundKit::DSPState* dspState)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    state->dsp = dspState->instance;
    // The clock fields and the spatializer data are filled in before the plug-in's create runs, so
    // create can already read them.
    RefreshHostFields(*state);
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    if ((definition.flags & kAudioPluginFlagSpatializer) != 0)
    {
        auto* data = NEW_WITH_LABEL(AudioPluginSpatializerData, kMemAudio)();
        // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.0f;
        state->spatializerData = state->ownedSpatializerData = data;
    }
    return definition.create != nullptr ? Code(definition.create(state)) : Result::Ok;
}

Result ForwardRelease(SoundKit::DSPState* dspState)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    if (dspState->instance != nullptr)
        dspState->instance->setUserData(nullptr);
    // This reference points into the description, so the plug-in's release must run before the
    // unit's reference is dropped, which may be the last one. The state goes after that, because
    // the steps before still read it, and it goes whatever the plug-in answered.
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    const Result result = definition.release != nullptr ? Code(definition.release(state)) : Result::Ok;
    FreeOwnedSpatializerData(*state);
    Release(state->description);
    DeleteWithLabel(state, kMemAudio);
    return result;
}

Result ForwardReset(SoundKit::DSPState* dspState)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    return definition.reset != nullptr ? Code(definition.reset(state)) : Result::Ok;
}

Result ForwardSetPosition(SoundKit::DSPState* dspState, unsigned int position)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    return definition.setPosition != nullptr ? Code(definition.setPosition(state, position)) : Result::Ok;
}

Result ForwardSetParameter(SoundKit::DSPState* dspState, int index, float value)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    return definition.setFloatParameter != nullptr ? Code(definition.setFloatParameter(state, index, value))
                                                   : Result::Ok;
}

// Without a getFloatParameter callback this reports success and leaves value and valueText as the
// caller had them.
Result ForwardGetParameter(SoundKit::DSPState* dspState, int index, float* value, char* valueText)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    return definition.getFloatParameter != nullptr
               ? Code(definition.getFloatParameter(state, index, value, valueText))
               : Result::Ok;
}

Result ForwardProcess(SoundKit::DSPState* dspState, float* in, float* out, unsigned int length,
                      int inChannels, int outChannels)
{
    AudioPluginEffectState* state = StateOf(dspState);
    if (state == nullptr)
        return Result::InvalidHandle;
    // Has to come before the freshness test, which compares this call's tick with the one stored
    // by the previous call.
    RefreshHostFields(*state);
    const AudioPluginEffectDefinition& definition = DefinitionOf(*state);
    // A unit that was given no buffer runs without a side chain even when its definition asks for
    // one.
    const bool sideChain =
        state->sideChainBuffer != nullptr && (state->flags & kAudioPluginStateFlagSideChainTarget) != 0;
    // The side chain is laid out with the input's channel count: 1024 frames of 2 channels are
    // 2048 floats, and the buffer must hold that many.
    const size_t sideChainFloats = size_t(length) * size_t(std::max(inChannels, 0));
    // A tick that went back (a restarted clock) counts as a gap, so a stale buffer is never heard.
    const bool fresh = sideChain && state->currentDSPTick >= state->previousDSPTick &&
                       state->currentDSPTick - state->previousDSPTick <= length;
    // With blocks of 1024 frames, going from tick 10240 to 11264 is fresh; going from 10240 to
    // 12288 means a block was missed, and the buffer is zeroed.
    if (sideChain && !fresh)
        std::fill(state->sideChainBuffer, state->sideChainBuffer + sideChainFloats, 0.0f);
    Result result = Result::Ok;
    if (definition.process != nullptr)
        result = Code(definition.process(state, in, out, length, inChannels, outChannels));
    else if (in != out)
    {
        // Without a process callback the unit passes its input through (as many channels as both have).
        const int channels = std::max(std::min(inChannels, outChannels), 0);
        // With 2 channels in and 6 out, channels 0 and 1 are copied and 2 to 5 are silent; with 6
        // in and 2 out, the first two are kept.
        for (unsigned int frame = 0; frame < length; ++frame)
            for (int c = 0; c < outChannels; ++c)
                out[size_t(frame) * size_t(outChannels) + size_t(c)] =
                    c < channels ? in[size_t(frame) * size_t(inChannels) + size_t(c)] : 0.0f;
    }
    // Stored after the callback, so the plug-in can still compare both ticks, and stored after a
    // failure too, so a failed block does not look like a gap to the next one.
    state->previousDSPTick = state->currentDSPTick;
    if (fresh)
        std::fill(state->sideChainBuffer, state->sideChainBuffer + sideChainFloats, 0.0f);
    return result;
}
} // namespace

AudioEffectDefinition::~AudioEffectDefinition()
{
    ReleasePluginWrapper(*this);
}

// The record size is tested first, because the later fields may lie outside a smaller record. A
// larger record passes. The 32-byte name must contain a zero byte, so 31 characters is the longest
// accepted. With no parameters, the table pointer and its record size are not looked at.
bool IsUsablePluginDefinition(const AudioPluginEffectDefinition& definition, const char*& why)
{
    why = nullptr;
    if (definition.recordSize < sizeof(AudioPluginEffectDefinition))
        why = "its record is smaller than the host's";
    else if (strnlen(definition.name, sizeof(definition.name)) == sizeof(definition.name))
        why = "its name is not terminated";
    else if (definition.parameterCount > kAudioPluginMaxParameters)
        why = "it has more than 256 parameters";
    else if (definition.parameterCount > 0 && definition.parameterDefinitions == nullptr)
        why = "it counts parameters but has no parameter table";
    else if (definition.parameterCount > 0 &&
             definition.parameterRecordSize < sizeof(AudioPluginParameterDefinition))
        why = "its parameter records are smaller than the host's";
    return why == nullptr;
}

bool CreatePluginWrapper(AudioPluginWrapper& wrapper, const AudioPluginEffectDefinition& definition)
{
    // The old description goes before the new definition is checked, so a failure leaves the
    // wrapper without one. The definition passed in must therefore not be the copy inside this
    // wrapper's own description, which may be freed here.
    ReleasePluginWrapper(wrapper);
    const char* why = nullptr;
    if (!IsUsablePluginDefinition(definition, why))
    {
        wrapper.creationFailed = true;
        return false;
    }
    auto* description = NEW_WITH_LABEL(AudioPluginDescription, kMemAudio)();
    // The callbacks are copied as pointers into the plug-in's code, so its library has to stay
    // loaded while this description is in use.
    description->definition = definition;
    CopyText(description->kit.name, definition.name);
    CopyText(description->definition.name, definition.name);
    // The copies below have the host's layout, so the sizes must be the host's and not those the
    // plug-in reported.
    description->definition.recordSize = uint32_t(sizeof(AudioPluginEffectDefinition));
    description->definition.parameterRecordSize = uint32_t(sizeof(AudioPluginParameterDefinition));
    const size_t count = definition.parameterCount;
    description->kit.numParameters = int(count);
    // The vectors get their final size before the loop and must keep it: the kit description and
    // the definition copy hold pointers to their elements and to the strings' characters.
    description->parameters.resize(count);
    description->parameterDefinitions.resize(count);
    description->parameterTexts.resize(count);
    // The plug-in's parameter records may be larger than the host's: step by the plug-in's size.
    const auto* base = reinterpret_cast<const uint8_t*>(definition.parameterDefinitions);
    for (size_t i = 0; i < count; ++i)
    {
        AudioPluginParameterDefinition& copy = description->parameterDefinitions[i];
        // If the plug-in's records are 80 bytes, parameter 2 starts at byte 160; the host copies
        // the part it knows and ignores what follows.
        std::memcpy(&copy, base + i * definition.parameterRecordSize, sizeof(copy));
        // A text that fills its whole field loses its last character to the terminator.
        copy.name[sizeof(copy.name) - 1] = 0;
        copy.unit[sizeof(copy.unit) - 1] = 0;
        // The private copy frees the host from the lifetime of the plug-in's text, and a null
        // description becomes an empty string, so the kit gets a valid pointer.
        description->parameterTexts[i] = copy.description != nullptr ? copy.description : "";
        copy.description = description->parameterTexts[i].c_str();
        SoundKit::DSPParameterDesc& parameter = description->parameters[i];
        parameter.min = copy.min;
        parameter.max = copy.max;
        parameter.defaultValue = copy.defaultValue;
        CopyText(parameter.name, copy.name);
        CopyText(parameter.label, copy.unit);
        parameter.description = copy.description;
    }
    description->kit.paramDesc = count != 0 ? description->parameters.data() : nullptr;
    description->definition.parameterDefinitions =
        count != 0 ? description->parameterDefinitions.data() : nullptr;
    // The forwarders are installed even where the plug-in has no callback, since ForwardCreate and
    // ForwardRelease also set up and free the host's own data.
    description->kit.create = &ForwardCreate;
    description->kit.release = &ForwardRelease;
    description->kit.reset = &ForwardReset;
    description->kit.read = &ForwardProcess;
    description->kit.setPosition = &ForwardSetPosition;
    description->kit.setParameter = &ForwardSetParameter;
    description->kit.getParameter = &ForwardGetParameter;
    description->referenceCount = 1;

    wrapper.description = description;
    wrapper.name = description->kit.name;
    // Bit 31 is masked off so that kind cannot be negative. Higher flags remain readable in the
    // description's definition.
    wrapper.kind = int32_t(definition.flags & 0x7fffffffu);
    wrapper.creationFailed = false;
    wrapper.builtinType = 0;
    return true;
}

void ReleasePluginWrapper(AudioPluginWrapper& wrapper)
{
    Release(wrapper.description);
    // Clearing the pointer lets the destructor or a later CreatePluginWrapper come through here
    // again without dropping a second reference.
    wrapper.description = nullptr;
}

SoundKit::DSP* CreatePluginDSP(const AudioPluginWrapper& wrapper, SoundKit::System* system,
                               void* internalData, float* sideChainBuffer, void* userData,
                               void** spatializerDataOut)
{
    if (spatializerDataOut != nullptr)
        *spatializerDataOut = nullptr;
    if (system == nullptr)
        return nullptr;
    SoundKit::DSP* dsp = nullptr;
    // A built-in kit unit has no effect state, so the buffer and data arguments go unused and
    // spatializerDataOut stays null.
    if (wrapper.builtinType != 0)
        return system->createDSPByType(SoundKit::DSPType(wrapper.builtinType), &dsp) == Result::Ok ? dsp
                                                                                                   : nullptr;
    AudioPluginDescription* description = wrapper.description;
    if (description == nullptr)
        return nullptr;

    auto* state = NEW_WITH_LABEL(AudioPluginEffectState, kMemAudio)();
    std::memset(static_cast<void*>(state), 0, sizeof(*state));
    state->recordSize = uint32_t(sizeof(AudioPluginEffectState));
    state->internalData = internalData;
    state->sideChainBuffer = sideChainBuffer;
    state->userData = userData;
    state->hostTiming = &GetAudioOutputClock();
    state->version = kAudioPluginStateVersion;
    state->description = description;
    // The unit's own reference, taken before the kit can run a callback; ForwardRelease or the
    // failure path below drops it.
    Retain(description);
    if ((description->definition.flags & kAudioPluginFlagSideChainTarget) != 0)
        state->flags |= kAudioPluginStateFlagSideChainTarget;

    // The description is shared by its units, so it carries this state just for the length of
    // createDSP. Two creations from one description must not overlap.
    description->kit.userData = state;
    const Result result = system->createDSP(&description->kit, &dsp);
    description->kit.userData = nullptr;
    if (result != Result::Ok || dsp == nullptr)
    {
        // ForwardCreate may have allocated before the creation failed, so its data is freed while
        // the state still points to it.
        FreeOwnedSpatializerData(*state);
        Release(description);
        DeleteWithLabel(state, kMemAudio);
        return nullptr;
    }
    if (state->ownedSpatializerData != nullptr)
    {
        if (spatializerDataOut != nullptr)
            *spatializerDataOut = state->ownedSpatializerData;
    }
    else if ((description->definition.flags & kAudioPluginFlagReadsListenerMatrix) != 0)
    {
        // Set after createDSP, so the plug-in's create does not see the matrix yet. The memory is
        // not the unit's: ownedSpatializerData stays null and release leaves the matrix alone.
        if (AudioManager* manager = GetAudioManagerPtr())
            state->spatializerData = manager->GetListenerMatrix();
    }
    return dsp;
}

std::vector<std::unique_ptr<AudioPluginWrapper>>* EnumeratePluginEffects(size_t& count)
{
    count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetSettings().disableAudio || manager->GetSoundKitSystem() == nullptr)
        return nullptr;
    std::vector<std::unique_ptr<AudioPluginWrapper>>& list = manager->GetRegisteredEffectDefinitions();
    // First pass of a mark and sweep: plug-in wrappers start unmarked and must be found again
    // below to stay, while built-in ones start marked and are kept.
    for (auto& wrapper : list)
        wrapper->inUse = wrapper->builtinType != 0;
    const size_t libraries = AudioPluginLibraryRegistry::GetLibraryCount();
    for (size_t library = 0; library < libraries; ++library)
    {
        AudioPluginEffectDefinition** definitions = nullptr;
        const int32_t defined = AudioPluginLibraryRegistry::GetEffectDefinitions(library, &definitions);
        for (int32_t index = 0; index < defined; ++index)
        {
            const AudioPluginEffectDefinition* definition = definitions[index];
            // This text serves the null case; for other entries IsUsablePluginDefinition replaces
            // it.
            const char* why = "it is null";
            if (definition == nullptr || !IsUsablePluginDefinition(*definition, why))
            {
                WarningStringMsg("Audio plug-in library %zu: effect definition %d skipped: %s", library,
                                 index, why);
                continue;
            }
            char name[sizeof(definition->name)];
            CopyText(name, definition->name);
            // Plug-in effects are matched by name alone, so the first definition of a name wins,
            // across libraries too. A known wrapper keeps its address and its description, and is
            // not rebuilt from the definition.
            auto same =
                std::find_if(list.begin(), list.end(),
                             [&](const std::unique_ptr<AudioPluginWrapper>& w)
                             { return w->builtinType == 0 && w->description != nullptr && w->name == name; });
            if (same != list.end())
            {
                (*same)->inUse = true;
                continue;
            }
            auto wrapper = std::make_unique<AudioPluginWrapper>();
            if (!CreatePluginWrapper(*wrapper, *definition))
                continue;
            wrapper->inUse = true;
            list.push_back(std::move(wrapper));
        }
    }
    // The last wrapper fills the hole, and i stays put so that the moved one is checked as well:
    // with A unused, A, B, C becomes C, B and C is tested next. List order can change, and
    // pointers to removed wrappers become invalid.
    for (size_t i = 0; i < list.size();)
    {
        if (list[i]->inUse)
        {
            ++i;
            continue;
        }
        if (i + 1 != list.size())
            list[i] = std::move(list.back());
        list.pop_back();
    }
    count = list.size();
    return &list;
}

const AudioPluginWrapper*
FindPluginEffectDefinition(const std::vector<std::unique_ptr<AudioPluginWrapper>>& plugins, const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Built-in entries without a description are passed over even when their name matches.
    for (const auto& candidate : plugins)
        if (candidate != nullptr && candidate->description != nullptr && candidate->name == name)
            return candidate.get();
    return nullptr;
}

// The output is not cleared first, and a mask of 0 matches nothing. The pointers belong to the
// manager's list and last until an enumeration removes their wrapper.
void FindPluginEffects(uint64_t mask, std::vector<AudioPluginWrapper*>& out)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    for (auto& wrapper : manager->GetRegisteredEffectDefinitions())
        if (wrapper->description != nullptr && (wrapper->description->definition.flags & mask) != 0)
            out.push_back(wrapper.get());
}
