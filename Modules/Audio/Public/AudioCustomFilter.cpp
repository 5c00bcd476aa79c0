/*
 * Runs a script's audio filter method as a DSP unit of the sound kit. The filter object and its
 * unit are joined by a heap record: the main side clears the record's filter pointer under its
 * lock, while the mixing callback holds that lock for the whole managed call. The record outlives
 * the filter's link to it and is freed by the kit's release callback. Managed code works on one
 * float array shared through the audio manager, under a second lock taken after the record's. The
 * functions at the end walk the behaviours to gather units, or to drop and rebuild them with their
 * bypass state kept.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBuffers.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/DynamicArray.h"
#include "SoundKit/SoundKit.h"

namespace
{
constexpr char kFilterSourceFile[] = "Modules/Audio/Public/AudioCustomFilter";

// Only logs, and leaves control flow to the caller. Several callers make the kit call inside the
// argument list, so it runs whether or not there is something to report.
void ReportFilterFailure(int32_t instanceID, SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringObject(instanceID, "%s(%d) : Error executing %s (%s)", kFilterSourceFile, line, call,
                          SoundKit::ResultText(result));
}

// Null unless the manager exists, audio is not disabled and the kit is present, so callers need a
// single test before touching the kit.
AudioManager* RunningAudioManager()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && !audio->GetSettings().disableAudio && audio->GetSoundKitSystem() != nullptr
               ? audio
               : nullptr;
}

void FreeRecord(void* record)
{
    DeleteWithLabel(static_cast<CustomFilterDSPData*>(record), kMemAudio);
}
} // namespace

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* owner) : m_Owner(owner)
{
    m_OwnerEnabled.store(owner != nullptr && owner->GetEnabled(), std::memory_order_relaxed);
    CreateDSP();
}

// The record's pointer to this object has to be cleared before the memory goes, because the mixing
// callback reaches the filter through it.
AudioCustomFilter::~AudioCustomFilter()
{
    ReleaseDSP();
}

void AudioCustomFilter::CreateDSP()
{
    AudioManager* audio = RunningAudioManager();
    // Without a running kit nothing changes and m_DSP stays null, so a later GetOrCreateDSP tries
    // again.
    if (audio == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        SoundKit::DSPDescription description;
        description.read = &AudioCustomFilter::CustomFilterRead;
        description.release = &AudioCustomFilter::CustomFilterRelease;
        auto* record = NEW_WITH_LABEL(CustomFilterDSPData, kMemAudio)();
        // Filled in before createDSP, so the record is complete by the time the kit can pass it to
        // a callback.
        record->filter = this;
        description.userData = record;
        const SoundKit::Result result = audio->GetSoundKitSystem()->createDSP(&description, &m_DSP);
        ReportFilterFailure(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, result, __LINE__,
                            "GetAudioManager().GetSoundKitSystem()->createDSP(&dspdesc, &m_DSP)");
        if (result != SoundKit::Result::Ok)
        {
            // No unit took the record over on this path, so it is deleted here instead of in the
            // release callback.
            m_DSP = nullptr;
            DeleteWithLabel(record, kMemAudio);
        }
        else
            m_DSP->setBypass(true);
    }
    m_Domain = ScriptingGetDomain();
}

SoundKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

// Sets two switches: the flag the read callback tests and the kit's own bypass. The flag is kept
// even with no unit; SetBypass(true) stores false in m_OwnerEnabled.
void AudioCustomFilter::SetBypass(bool bypass)
{
    // Relaxed order is enough, as the flag stands alone and no other data is published through it.
    m_OwnerEnabled.store(!bypass, std::memory_order_relaxed);
    if (m_DSP != nullptr)
        ReportFilterFailure(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, m_DSP->setBypass(bypass),
                            __LINE__, "dsp->setBypass(bypass)");
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
    {
        if (m_PlayingSource != nullptr)
            m_PlayingSource->Stop();
        void* userData = nullptr;
        if (m_DSP->getUserData(&userData) == SoundKit::Result::Ok && userData != nullptr)
        {
            // Waits for a processing call in progress; later calls find no filter.
            auto* record = static_cast<CustomFilterDSPData*>(userData);
            std::lock_guard<std::mutex> lock(record->lock);
            record->filter = nullptr;
        }
        // Comes after the block above has let the record's lock go: the release callback deletes
        // the record, mutex included, so the lock must not still be held.
        ReportFilterFailure(m_Owner != nullptr ? m_Owner->GetInstanceID() : 0, m_DSP->release(), __LINE__,
                            "m_DSP->release()");
        m_DSP = nullptr;
    }
    m_Domain = nullptr;
}

SoundKit::Result AudioCustomFilter::CustomFilterRead(SoundKit::DSPState* state, float* in, float* out,
                                                     unsigned int length, int inChannels, int outChannels)
{
    auto* record = state != nullptr ? static_cast<CustomFilterDSPData*>(state->pluginData) : nullptr;
    // A missing or foreign record is answered with Ok, as are the other early exits below, each
    // leaving the output buffer untouched.
    if (record == nullptr || record->tag != CustomFilterDSPData::kTag)
        return SoundKit::Result::Ok;
    // Held until the function returns, managed call included. This is what makes ReleaseDSP wait
    // and keeps the filter valid throughout.
    std::lock_guard<std::mutex> recordLock(record->lock);
    AudioCustomFilter* filter = record->filter;
    if (filter == nullptr || filter->m_Owner == nullptr ||
        !filter->m_OwnerEnabled.load(std::memory_order_relaxed))
        return SoundKit::Result::Ok;
    if (in == nullptr || out == nullptr || inChannels <= 0 || outChannels <= 0)
        return SoundKit::Result::Ok;
    // The kit's calling thread must be attached to a scripting domain before it touches managed
    // objects. The current domain serves when the filter has none recorded.
    ScriptingThreadAttachScope attach(filter->m_Domain != nullptr ? filter->m_Domain : ScriptingGetDomain());
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || !audio->HasScriptBuffers())
        return SoundKit::Result::Ok;
    AudioScriptBuffers& buffers = audio->GetScriptBuffers();
    std::lock_guard<std::mutex> bufferLock(buffers.FilterLock());
    ScriptingArrayPtr array = buffers.FilterArray();
    const size_t capacity = buffers.FilterLength();
    const size_t floats = size_t(length) * size_t(inChannels);
    // The visible length is cut to the block so the script sees just its samples: 1024 frames of 2
    // channels show 2048 floats. A block larger than the array is skipped whole, not split.
    if (array == nullptr || floats > capacity || !SetManagedArrayVisibleLength(array, floats, capacity))
        return SoundKit::Result::Ok;
    float* values = static_cast<float*>(ManagedArrayElementAddress4(array, 0));
    std::memcpy(values, in, floats * sizeof(float));
    MonoBehaviour& owner = *filter->m_Owner;
    ScriptingMethodPtr method = owner.GetMethod(ScriptMethodSlot::kAudioFilterRead);
    ScriptingObjectPtr wrapper = owner.GetInstance();
    // A behaviour without the method or a managed wrapper skips the call but still reaches the
    // length reset below. An exception likewise leaves the output unwritten.
    if (method != nullptr && wrapper != nullptr)
    {
        ScriptingInvocation invocation;
        ScriptingInvocationInitWithObject(invocation, wrapper, method);
        ScriptingArgumentsAddArray(invocation.arguments, array);
        ScriptingArgumentsAddInt(invocation.arguments, inChannels);
        invocation.contextInstanceID = owner.GetInstanceID();
        ScriptingExceptionPtr exception = nullptr;
        ScriptingInvocationInvoke(invocation, &exception);
        // The smaller channel count: a narrower output is never overrun.
        if (exception == nullptr)
            std::memcpy(out, values,
                        size_t(length) * size_t(std::min(inChannels, outChannels)) * sizeof(float));
    }
    // Done while the buffer lock is still held, so the next filter to use the shared array finds
    // it at full length.
    SetManagedArrayVisibleLength(array, capacity, capacity);
    return SoundKit::Result::Ok;
}

SoundKit::Result AudioCustomFilter::CustomFilterRelease(SoundKit::DSPState* state)
{
    void* record = state != nullptr ? state->pluginData : nullptr;
    if (record == nullptr)
        return SoundKit::Result::Ok;
    // The kit releases a unit under the lock its mixing holds and frees it right after: no
    // processing call is running or can start, so the record goes now.
    FreeRecord(record);
    return SoundKit::Result::Ok;
}

// Finds the filter behind a unit. The tag rejects user data that is not one of these records, and
// a unit whose filter was already detached answers null.
AudioCustomFilter* CustomFilterOfDSP(SoundKit::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != SoundKit::Result::Ok || userData == nullptr)
        return nullptr;
    auto* record = static_cast<CustomFilterDSPData*>(userData);
    if (record->tag != CustomFilterDSPData::kTag)
        return nullptr;
    std::lock_guard<std::mutex> lock(record->lock);
    return record->filter;
}

AudioCustomFilter* GetScriptCustomFilter(MonoBehaviour& behaviour, bool create)
{
    // The first call is made for its effect of creating the filter; the pointer is then read back
    // from the behaviour. Without create, a behaviour that has no filter yields null.
    if (create)
        MonoBehaviourGetAudioCustomFilter(behaviour);
    return static_cast<AudioCustomFilter*>(behaviour.GetAudioCustomFilterIfCreated());
}

// Replaces the contents of the list with units in component order. With create false nothing is
// made, and behaviours lacking a unit are left out; with create true that still happens when the
// kit is not running.
void CollectScriptFilterDSPs(GameObject& gameObject, bool create, std::vector<SoundKit::DSP*>& out)
{
    out.clear();
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(GameObjectGetComponentAt(gameObject, i));
        if (behaviour == nullptr)
            continue;
        AudioCustomFilter* filter = GetScriptCustomFilter(*behaviour, create);
        SoundKit::DSP* dsp =
            filter == nullptr ? nullptr : (create ? filter->GetOrCreateDSP() : filter->GetDSP());
        if (dsp != nullptr)
            out.push_back(dsp);
    }
}

namespace
{
// Gathers instance IDs first and looks each one up just before its call, so an ID that no longer
// resolves to a behaviour is skipped.
template <class Function>
void ForEachScriptFilter(Function function)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(MonoBehaviour::GetClassRuntimeType(), ids, ObjectSortMode::kUnsorted);
    for (int32_t id : ids)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(InstanceIDMapFind(id)))
            function(*behaviour);
}
} // namespace

void ReleaseScriptFilterDSPs()
{
    ForEachScriptFilter(
        [](MonoBehaviour& behaviour)
        {
            auto* filter = static_cast<AudioCustomFilter*>(behaviour.GetAudioCustomFilterIfCreated());
            // Leaving here also keeps the bypass state saved earlier, since without a unit there
            // is nothing newer to read.
            if (filter == nullptr || filter->GetDSP() == nullptr)
                return;
            bool bypass = false;
            ReportFilterFailure(behaviour.GetInstanceID(), filter->GetDSP()->getBypass(&bypass), __LINE__,
                                "dsp->getBypass(&filter->m_SavedBypassState)");
            // Read before the release, because the state lives in the unit and is lost with it.
            // RestoreScriptFilterDSPs applies it to the new unit.
            filter->m_SavedBypassState = bypass;
            filter->ReleaseDSP();
        });
}

// Counterpart of ReleaseScriptFilterDSPs. It makes filters and units for behaviours that have the
// filter method, including ones that had none before.
void RestoreScriptFilterDSPs()
{
    ForEachScriptFilter(
        [](MonoBehaviour& behaviour)
        {
            if (behaviour.GetMethod(ScriptMethodSlot::kAudioFilterRead) == nullptr)
                return;
            AudioCustomFilter* filter = GetScriptCustomFilter(behaviour, true);
            SoundKit::DSP* dsp = filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
            // A new unit starts bypassed, so the saved state has to be applied explicitly. Going
            // through SetBypass also brings the enabled flag in line: a saved false sets it to
            // true.
            if (dsp != nullptr)
                filter->SetBypass(filter->m_SavedBypassState);
        });
}
