/*
 * Owns the kit system and everything built on it: the output, the group graph, the sound manager
 * and the script buffers. InitSoundKit brings these up and CloseSoundKit takes them down in
 * reverse dependency; Reload runs one after the other and then wakes clips, sources, listeners and
 * script filters again. Update and FixedUpdate drive the components through intrusive lists they
 * join themselves. Device and settings changes only raise flags, which Update turns into a reload
 * or a round of callbacks. Most queries answer zero or a default while there is no system, so
 * callers need not check first.
 */
#include "Modules/Audio/Public/AudioManager.h"

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManagerScripting.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/SoundChannel.h"
#include "Modules/Audio/Public/SoundKitCallbacks.h"
#include "Modules/Audio/Public/SoundManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/BootConfig.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineClock.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

IMPLEMENT_OBJECT_CLASS(AudioManager, kAudioManagerClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(AudioManager)

namespace
{
constexpr const char* kSourceFile = "Modules/Audio/Public/AudioManager";
constexpr SoundKit::DebugLevel kDebugLevel = 0x09000000;
constexpr unsigned int kStreamBufferBytes = 64000;
constexpr int kMaxInputChannels = 8;

// Built on first use, so a callback can be added during static initialization in whatever order
// the modules come up.
std::vector<AudioConfigurationCallback>& ConfigurationCallbacks()
{
    static std::vector<AudioConfigurationCallback> callbacks;
    return callbacks;
}

// Written by the main thread and, for samplePosition, by the mixer's MasterDSPRead as well, which
// is why that member is advanced atomically.
AudioOutputClock g_OutputClock;

double EngineClockSeconds(void*)
{
    return GetSecondsSinceFirstCall();
}

// The master DSP passes its input through and advances the output clock by each block.
SoundKit::Result MasterDSPRead(SoundKit::DSPState*, float* in, float* out, unsigned int length,
                               int inChannels, int)
{
    // The position counts frames, not floats: a stereo block of 1024 frames copies 2048 floats but
    // advances the clock by 1024. Relaxed order is enough because the counter publishes no other
    // data.
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(inChannels));
    g_OutputClock.samplePosition.fetch_add(length, std::memory_order_relaxed);
    return SoundKit::Result::Ok;
}

// NaN needs its own test: comparisons with it are false, so std::max and std::min would hand it
// straight through.
float ClampFloat(float value, float low, float high, float fallback)
{
    if (std::isnan(value))
        return fallback;
    return std::min(std::max(value, low), high);
}

int32_t ClampInt(int32_t value, int32_t low, int32_t high)
{
    return std::min(std::max(value, low), high);
}

bool IsZeroGuid(const SoundKit::Guid& guid)
{
    static const SoundKit::Guid zero{};
    return std::memcmp(&guid, &zero, sizeof(guid)) == 0;
}

bool SameGuid(const SoundKit::Guid& a, const SoundKit::Guid& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

REGISTER_ENGINE_CLASS("AudioManager", kEngineClassOrderBehaviours,
                      [] { return AudioManager::RegisterAudioManagerClass(); });

AudioOutputClock& GetAudioOutputClock()
{
    return g_OutputClock;
}

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    ApplyDefaults();
    // A manager read from data may be made on the loading thread: it joins the (main-thread) list
    // in its awake-after-load instead.
    if (mode != kCreateObjectFromNonMainThread)
        RegisterScriptBufferCallback();
}

// After MainThreadCleanup the system, buffers and registration are already gone and this finds
// nothing to do; it does the work for a manager destroyed without that call. The domain callback
// holds a raw pointer to this object, so it must not outlive it.
AudioManager::~AudioManager()
{
    if (m_SoundKitSystem != nullptr)
    {
        CloseSoundKit();
        m_SoundKitSystem->release();
        m_SoundKitSystem = nullptr;
    }
    DestroyScriptBuffers();
    if (m_ScriptBufferCallbackRegistered)
        GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&AudioManager::OnScriptDomainReady,
                                                                         this);
}

bool AudioManager::RegisterAudioManagerClass()
{
    return RegisterClass("Audio");
}

// Puts back the stored settings, the plug-in data and the chosen device, but touches nothing of
// the running kit; a changed configuration takes effect when AwakeFromLoad compares it with
// m_Active.
void AudioManager::ApplyDefaults()
{
    m_Settings = AudioManagerSettings();
    std::memset(m_PluginData, 0, sizeof(m_PluginData));
    m_CurrentDevice = SoundKit::Guid{};
}

void AudioManager::Reset()
{
    Super::Reset();
    ApplyDefaults();
}

// Runs after each read and again before each output attempt, so settings changed by code are
// brought into range too. Zero stays legal for the sample rate and the buffer size, where
// InitOutput reads it as "use the kit's own value"; a rate of 192000 becomes 96000. Voice counts
// are at least 1.
void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    AudioManagerSettings& s = m_Settings;
    s.volume = ClampFloat(s.volume, 0.0f, 1.0f, 1.0f);
    s.rolloffScale = ClampFloat(s.rolloffScale, 0.0f, 10.0f, 1.0f);
    s.dopplerFactor = ClampFloat(s.dopplerFactor, 0.0f, 10.0f, 1.0f);
    s.defaultSpeakerMode = ClampInt(s.defaultSpeakerMode, 1, 7);
    s.sampleRate = ClampInt(s.sampleRate, 0, 96000);
    s.dspBufferSize = ClampInt(s.dspBufferSize, 0, 8192);
    s.virtualVoiceCount = ClampInt(s.virtualVoiceCount, 1, 4095);
    s.realVoiceCount = ClampInt(s.realVoiceCount, 1, 255);
}

// The names and their order are the stored format, odd spellings with spaces included; renaming
// one loses the value from existing data. Each string is followed by an alignment because its
// length varies, and so are the two flags at the end.
template <class TransferFunction>
void AudioManager::TransferSettings(TransferFunction& transfer)
{
    transfer.Transfer(m_Settings.volume, "m_Volume");
    transfer.Transfer(m_Settings.rolloffScale, "Rolloff Scale");
    transfer.Transfer(m_Settings.dopplerFactor, "Doppler Factor");
    transfer.Transfer(m_Settings.defaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_Settings.sampleRate, "m_SampleRate");
    transfer.Transfer(m_Settings.dspBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_Settings.virtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_Settings.realVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_Settings.spatializerPlugin, "m_SpatializerPlugin");
    transfer.Align();
    transfer.Transfer(m_Settings.ambisonicDecoderPlugin, "m_AmbisonicDecoderPlugin");
    transfer.Align();
    transfer.Transfer(m_Settings.disableAudio, "m_DisableAudio");
    transfer.Transfer(m_Settings.virtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The settings hold no object references, so a pass that only remaps references skips them.
    // Clamping happens on reading alone, since writing must not alter the object.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        TransferSettings(transfer);
        if constexpr (TransferFunction::IsReading())
            CheckConsistency();
    }
}

// ---- guarded kit calls ----

void AudioManager::RecordLastError(SoundKit::Result result)
{
    // The text is copied into the manager so that it stays available after the failing call has
    // returned.
    m_LastErrorText.assign(SoundKit::ResultText(result));
    m_LastErrorCode = static_cast<int32_t>(result);
}

// For steps whose outcome decides what happens next: it logs, remembers the error and tells the
// caller. ReportFailure is its counterpart for calls where start-up or shut-down simply carries
// on, and it leaves the remembered error alone.
bool AudioManager::Check(SoundKit::Result result, const char* step)
{
    if (result == SoundKit::Result::Ok)
        return true;
    RecordLastError(result);
    ErrorStringMsg("%s: \"%s\" (%d)", step, m_LastErrorText.c_str(), m_LastErrorCode);
    return false;
}

void AudioManager::ReportFailure(SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringMsg("%s(%d) : Error executing %s (%s)", kSourceFile, line, call,
                       SoundKit::ResultText(result));
}

// Has to be a macro, because __LINE__ and the text of the call must come from the place of use.
#define REPORT_KIT(call) ReportFailure((call), __LINE__, #call)

// ---- start-up ----

bool AudioManager::InitSoundKit(SoundKit::OutputType outputType)
{
    using SoundKit::Result;
    if (m_Settings.disableAudio)
        return false;

    SoundKit::DebugLevel level = 0;
    // Only the answer Unsupported is worth a message; if the level cannot be read or is already
    // right, nothing is set.
    if (SoundKit::Debug_GetLevel(&level) == Result::Ok && level != kDebugLevel &&
        SoundKit::Debug_SetLevel(kDebugLevel) == Result::Unsupported)
        ErrorString(
            "This version of SoundKit does not support debug output. Please rebuild Durez with the Debug "
            "(-D postfixed) version of the SoundKit libraries, or turn off the SoundKit logging "
            "switches.");

    // Runs once per system object. Reload closes the system without releasing it, so the second
    // start skips this block and keeps the object. The allocator hooks go in before System_Create
    // so that the system's own memory already comes through them.
    if (m_SoundKitSystem == nullptr)
    {
        SoundKit::Memory_Initialize(nullptr, 0, &SoundKitAllocate, &SoundKitReallocate, &SoundKitFree,
                                    0xffffffffu);
        if (!Check(SoundKit::System_Create(&m_SoundKitSystem),
                   "SoundKit failed to create System object ... "))
        {
            m_SoundKitSystem = nullptr;
            return false;
        }
        m_SoundKitSystem->setFileSystem(&SoundKitFileOpen, &SoundKitFileClose, &SoundKitFileRead,
                                        &SoundKitFileSeek, -1);
        m_SoundKitSystem->setClock(&EngineClockSeconds, nullptr);
        core::string wavFile;
        const SoundKit::OutputType automatic = AudioOutputFromOptions(wavFile);
        // The device is installed before the automatic output is set, so it exists by the time
        // InitOutput selects an output.
        if (automatic == SoundKit::OutputType::Device)
            InstallAudioDevice();
        SoundKit::SetAutomaticOutput(automatic);
        if (!wavFile.empty())
            m_SoundKitSystem->setOutputFileName(wavFile.c_str());
    }
    SoundKit::System* system = m_SoundKitSystem;

    unsigned int version = 0;
    REPORT_KIT(system->getVersion(&version));

    if (!Check(system->registerOutput(&GetDurezAudioRendererDescription(), &m_RecorderHandle),
               "SoundKit failed to register internal output recorder ... "))
        return false;
    int recorderRate = 0;
    int recorderChannels = 0;
    if (!Check(system->createOutputRecorder(m_RecorderHandle, &recorderRate, &recorderChannels),
               "SoundKit failed to create internal output recorder ... "))
        return false;
    m_RecorderRate = recorderRate;
    m_RecorderChannels = recorderChannels;

    if (!Check(system->setStreamBufferSize(kStreamBufferBytes, SoundKit::TimeUnit::PcmBytes),
               "SoundKit failed to set stream buffer size ... ") ||
        !Check(system->setCallback(&AudioManager::SystemCallback),
               "SoundKit failed to setup system callbacks ... "))
        return false;
    // Sources attenuate by distance themselves (through the channel volume): the kit's rolloff is 1.
    REPORT_KIT(system->set3DRolloffCallback(&AudioSourceRolloffCallback));

    // Up to three attempts: the wanted output at the wanted rate, the same output at the driver's
    // rate, and finally no sound. The second runs only when the first failed.
    const bool requestedAtRate = InitOutput(false, outputType);
    const bool requestedAtDeviceRate = !requestedAtRate && InitOutput(true, outputType);
    if (!requestedAtRate && !requestedAtDeviceRate)
    {
        if (!InitOutput(false, SoundKit::OutputType::NoSound))
        {
            ErrorString(
                "Unable to initalize any audio device (even SoundKit nosound device), please check your "
                "audio drivers and/or hardware for malfunction");
            // With not even silent output available, audio is switched off for good: the flag
            // makes later calls of InitSoundKit and AwakeFromLoad return early.
            CloseSoundKit();
            m_SoundKitSystem->release();
            m_SoundKitSystem = nullptr;
            m_Settings.disableAudio = true;
            return false;
        }
        if (!IsBatchMode())
        {
            PrintConsole(
                "SoundKit failed to initialize any audio devices, running on emulated software output "
                "with no sound. Please check your audio drivers and/or hardware for malfunction.\n");
            // Remembered so that SetPlayerPause can try for a real device on resume. Batch mode
            // expects silence and does not set it.
            m_EmulatedOutput = true;
        }
        else
            PrintConsole("SoundKit initialized on nosound output\n");
    }

    if (!Check(system->getMasterChannelGroup(&m_MasterGroup),
               "SoundKit failed to setup master channel groups ... "))
        return false;

    // Filled in before the master unit joins the graph, because from then on the mixer thread adds
    // to samplePosition and a later store would lose blocks.
    g_OutputClock.sampleRate = GetOutputSampleRate();
    g_OutputClock.dspBufferLength = GetDSPBufferSize();
    g_OutputClock.samplePosition.store(GetDSPClock(), std::memory_order_relaxed);

    SoundKit::DSPDescription master;
    std::strncpy(master.name, "MasterDSP", sizeof(master.name) - 1);
    master.read = &MasterDSPRead;
    // The master unit is optional: without it sound still plays, but no block advances the output
    // clock's position.
    if (system->createDSP(&master, &m_MasterDSP) == Result::Ok)
        REPORT_KIT(m_MasterGroup->addDSP(m_MasterDSP, nullptr));
    else
        m_MasterDSP = nullptr;

    if (!CreateGroupGraph())
        return false;

    RerouteReverb();
    // Records what was asked for, not what was obtained. With a setting of 6 on a stereo driver
    // InitOutput lowers the active mode to 2; left like that, AwakeFromLoad would see a difference
    // on every wake and reload each time. The buffer size matches too, since InitOutput wrote the
    // real length back into the settings.
    m_Active.speakerMode = m_Settings.defaultSpeakerMode;
    m_Active.sampleRate = m_Settings.sampleRate;
    m_Active.dspBufferSize = m_Settings.dspBufferSize;
    m_Active.virtualVoiceCount = m_Settings.virtualVoiceCount;
    m_Active.realVoiceCount = m_Settings.realVoiceCount;
    // CloseSoundKit deletes the sound manager, so a reload makes a fresh one for the reopened
    // system.
    if (m_SoundManager == nullptr)
        m_SoundManager = NEW_WITH_LABEL(SoundManager, kMemAudio)(m_SoundKitSystem);
    return true;
}

// Builds two branches under the master group, each an IgnoreVol group with a UseVol group inside.
// The master volume is set on the inner groups only, so sound played into an outer group keeps its
// level. A unit on FX_IgnoreVol, such as a listener's script filter, processes the inner FX group
// as well, because that plays into it. On a failure part way the groups already made stay in their
// members for ReleaseGroupGraph.
bool AudioManager::CreateGroupGraph()
{
    const char* kGroupStep = "SoundKit failed to setup channel groups ... ";
    SoundKit::System* system = m_SoundKitSystem;
    if (!Check(system->createChannelGroup("FX_IgnoreVol", &m_FXIgnoreVolume), kGroupStep) ||
        !Check(system->createChannelGroup("FX_UseVol", &m_FXUseVolume), kGroupStep) ||
        !Check(system->createChannelGroup("NoFX_IgnoreVol", &m_NoFXIgnoreVolume), kGroupStep) ||
        !Check(system->createChannelGroup("NoFX_UseVol", &m_NoFXUseVolume), kGroupStep))
        return false;
    return Check(m_MasterGroup->addGroup(m_FXIgnoreVolume), kGroupStep) &&
           Check(m_FXIgnoreVolume->addGroup(m_FXUseVolume), kGroupStep) &&
           Check(m_MasterGroup->addGroup(m_NoFXIgnoreVolume), kGroupStep) &&
           Check(m_NoFXIgnoreVolume->addGroup(m_NoFXUseVolume), kGroupStep);
}

// One attempt at opening an output. Speaker mode, buffer size, sample format and voice count are
// all set before init, which opens the device with them. Steps that fail the attempt return false
// so InitSoundKit can try the next variant; the other failures are logged and the attempt goes on
// with what the kit has.
bool AudioManager::InitOutput(bool forceDeviceRate, SoundKit::OutputType outputType)
{
    using SoundKit::Result;
    SoundKit::System* system = m_SoundKitSystem;
    CheckConsistency();
    if (m_Settings.disableAudio)
        outputType = SoundKit::OutputType::NoSound;

    char step[96];
    std::snprintf(step, sizeof(step), "SoundKit was unable to select requested output: %d",
                  static_cast<int>(outputType));
    if (!Check(system->setOutput(outputType), step))
        return false;

    int drivers = 0;
    Check(system->getNumDrivers(&drivers), "SoundKit failed to get number of drivers ... ");
    // An output type without a driver counts as a failed attempt, which sends InitSoundKit on to
    // its next fallback.
    if (drivers == 0)
        return false;
    int driver = 0;
    Check(system->getDriver(&driver), "SoundKit failed to get driver the current driver ... ");
    uint32_t caps = 0;
    int driverRate = 0;
    SoundKit::SpeakerMode driverMode = SoundKit::kSpeakerModeStereo;
    // When the capabilities cannot be read, the members keep their earlier values and the attempt
    // continues.
    if (Check(system->getDriverCaps(driver, &caps, &driverRate, &driverMode),
              "SoundKit failed to get driver capabilities ... "))
    {
        m_DriverCaps = caps;
        m_DriverSpeakerMode = driverMode;
    }

    m_Active.speakerMode = m_Settings.defaultSpeakerMode;
    m_Active.sampleRate = m_Settings.sampleRate;
    m_Active.dspBufferSize = m_Settings.dspBufferSize;
    m_Active.virtualVoiceCount = m_Settings.virtualVoiceCount;
    m_Active.realVoiceCount = m_Settings.realVoiceCount;
    // Never asks for a higher mode than the driver reports: a setting of 6 on a driver reporting 2
    // gives 2. The encoded mode is exempt, since its place in the numbering says nothing about the
    // driver's speakers.
    if (m_DriverSpeakerMode < m_Active.speakerMode && m_Active.speakerMode != SoundKit::kSpeakerModeEncoded)
        m_Active.speakerMode = m_DriverSpeakerMode;

    // The phone's audio routing: the category codes stay in the kit's start-up record.
    SoundKit::StartupData startup;
    startup.audioCategory = 1;
    startup.forceSpeakerOutput = 0;
    startup.mixWithOthers = 1;

    if (system->setSpeakerMode(m_Active.speakerMode) != Result::Ok)
    {
        WarningStringMsg(
            "SoundKit could not set speaker mode to the one specified in the project settings (%d). "
            "Falling back to stereo.",
            m_Settings.defaultSpeakerMode);
        m_Active.speakerMode = SoundKit::kSpeakerModeStereo;
        if (!Check(system->setSpeakerMode(SoundKit::kSpeakerModeStereo),
                   "SoundKit failed to set speaker mode ... "))
            return false;
    }

    unsigned int bufferLength = 0;
    int bufferCount = 0;
    Check(system->getDSPBufferSize(&bufferLength, &bufferCount),
          "SoundKit failed to get number of DSP buffers");
    // Taken the first time only, before the call below changes the kit's value. Read later, it
    // would give back the size set by an earlier attempt instead of the kit's default.
    if (m_DefaultDSPBufferLength == 0)
        m_DefaultDSPBufferLength = static_cast<int32_t>(bufferLength);
    const unsigned int wanted = m_Settings.dspBufferSize != 0
                                    ? static_cast<unsigned int>(m_Settings.dspBufferSize)
                                    : static_cast<unsigned int>(m_DefaultDSPBufferLength);
    Check(system->setDSPBufferSize(wanted, bufferCount), "SoundKit failed to set DSP Buffer size ... ");

    int softwareRate = 0;
    SoundKit::SoundFormat format = SoundKit::SoundFormat::PcmFloat;
    int outputChannels = 0;
    int inputChannels = 0;
    SoundKit::Resampler resampler = SoundKit::Resampler::Linear;
    int bits = 0;
    Check(
        system->getSoftwareFormat(&softwareRate, &format, &outputChannels, &inputChannels, &resampler, &bits),
        "SoundKit failed to get software format ... ");

    // The rate falls back in steps: the custom rate, then the rate the kit already had, then the
    // driver's. A custom rate of 0 goes straight to the second step, and a refused one is set to 0
    // to get there. With forceDeviceRate both are skipped.
    bool forced = forceDeviceRate;
    if (!forced)
    {
        int rate = m_Active.sampleRate;
        if (rate != 0 &&
            system->setSoftwareFormat(rate, format, 0, kMaxInputChannels, resampler) != Result::Ok)
        {
            WarningStringMsg(
                "SoundKit failed to set the software format to the custom sample rate %d, trying "
                "software fallback rate %d",
                rate, softwareRate);
            rate = 0;
        }
        if (rate == 0 &&
            system->setSoftwareFormat(softwareRate, format, 0, kMaxInputChannels, resampler) != Result::Ok)
        {
            WarningStringMsg(
                "SoundKit failed to set the software format to the previously acquired software sample "
                "rate %d, trying device driver's system output rate %d",
                softwareRate, driverRate);
            forced = true;
        }
    }
    if (forced)
    {
        WarningStringMsg(
            "Forced to initialize SoundKit to to the device driver's system output rate %d, this may "
            "impact performance and/or give inconsistent experiences compared to selected sample rate "
            "%d",
            driverRate, m_Active.sampleRate != 0 ? m_Active.sampleRate : softwareRate);
        if (!Check(system->setSoftwareFormat(driverRate, format, 0, kMaxInputChannels, resampler),
                   "SoundKit failed to set the software format to the device driver's system output rate"))
            return false;
    }

    Check(system->setSoftwareChannels(m_Settings.realVoiceCount),
          "SoundKit failed to set software channel count ... ");
    if (!Check(system->init(m_Settings.virtualVoiceCount, 0, &startup),
               "SoundKit failed to initialize the output "
               "device."))
        return false;

    // Keeps the length the kit really chose, which may differ from the request. InitSoundKit
    // copies it into m_Active afterwards, so the two agree when AwakeFromLoad compares them.
    if (system->getDSPBufferSize(&bufferLength, &bufferCount) == Result::Ok)
        m_Settings.dspBufferSize = static_cast<int32_t>(bufferLength);
    return true;
}

// Moves the first unit named "SFX Reverb" from the master head's parent to a point two inputs
// upstream of the head. Its output then runs through the head's chain instead of joining after it.
// Where the head, its parent or the upstream unit is missing, or no such reverb is found, the
// graph stays as it was.
void AudioManager::RerouteReverb()
{
    SoundKit::System* system = m_SoundKitSystem;
    REPORT_KIT(system->update());
    SoundKit::DSP* head = nullptr;
    SoundKit::DSP* parent = nullptr;
    SoundKit::DSP* headInput = nullptr;
    SoundKit::DSP* target = nullptr;
    REPORT_KIT(m_MasterGroup->getDSPHead(&head));
    if (head == nullptr)
        return;
    REPORT_KIT(head->getOutput(0, &parent, nullptr));
    REPORT_KIT(head->getInput(0, &headInput, nullptr));
    if (headInput != nullptr)
        REPORT_KIT(headInput->getInput(0, &target, nullptr));
    if (parent == nullptr || target == nullptr)
        return;
    int inputs = 0;
    REPORT_KIT(parent->getNumInputs(&inputs));
    for (int i = 0; i < inputs; ++i)
    {
        SoundKit::DSP* unit = nullptr;
        if (parent->getInput(i, &unit, nullptr) != SoundKit::Result::Ok || unit == nullptr)
            continue;
        char name[32] = {};
        REPORT_KIT(unit->getInfo(name, nullptr, nullptr));
        if (std::strcmp(name, "SFX Reverb") != 0)
            continue;
        // The old connection is cut first, otherwise the reverb would reach the output twice, once
        // by each path.
        REPORT_KIT(unit->disconnectAll(false, true));
        REPORT_KIT(target->addInput(unit, nullptr));
        // Disconnecting the unit has changed the parent's inputs, so the count and index of this
        // loop no longer hold.
        break;
    }
}

// ---- shut-down and reload ----

namespace
{
// Every live clip, by ID: a clip's operation may not destroy another, but the walk does not rely on it.
template <typename Function>
void ForEachAudioClip(Function function)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    FindAllObjectIDsOfType(AudioClip::GetClassRuntimeType(), ids, ObjectSortMode::kUnsorted);
    for (int32_t id : ids)
        if (auto* clip = dynamic_cast<AudioClip*>(InstanceIDMapFind(id)))
            function(*clip);
}
} // namespace

void AudioManager::ReleaseGroupGraph()
{
    // Inner groups come before the outer ones they play into. Null entries are skipped, which also
    // covers a graph that was only partly built.
    for (SoundKit::ChannelGroup** group :
         {&m_NoFXUseVolume, &m_NoFXIgnoreVolume, &m_FXUseVolume, &m_FXIgnoreVolume})
    {
        if (*group != nullptr)
            REPORT_KIT((*group)->release());
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        REPORT_KIT(m_MasterDSP->release());
    m_MasterDSP = nullptr;
    // The master group was fetched from the system, not created here, so it is forgotten without a
    // release.
    m_MasterGroup = nullptr;
}

namespace
{
uint32_t g_KitCloseCount = 0;
}

// Goes up once for each close of an existing system. Code that keeps a kit pointer can compare the
// count with the one it noted to learn whether a close has come between.
uint32_t AudioManager::GetKitCloseCount()
{
    return g_KitCloseCount;
}

// Leaves the system object itself alive: callers either release it next or, in Reload, start it
// again.
void AudioManager::CloseSoundKit()
{
    if (m_SoundKitSystem == nullptr)
        return;
    ++g_KitCloseCount;
    // Playing sources let their channels, groups and units go first (a source holding kit objects is
    // on the playing list); they make new ones on their next play. The clips let their sounds go while
    // the sound manager still runs; its sounds and channels go before the graph they play into.
    // Script filters keep their bypass for the kit's return and let their units go.
    ReleaseScriptFilterDSPs();
    m_PlayingSources.ForEach([](AudioFrameMember* source) { source->ReleaseKitObjects(); });
    m_Listeners.ForEach([](AudioFrameMember* listener) { listener->ReleaseKitObjects(); });
    m_Mixers.ForEach([](AudioFrameMember* mixer) { mixer->ReleaseKitObjects(); });
    DetachAudioSampleProviderChannels();
    if (m_SoundManager != nullptr)
    {
        ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSound(); });
        DeleteWithLabel(m_SoundManager, kMemAudio);
        m_SoundManager = nullptr;
    }
    ReleaseGroupGraph();
    REPORT_KIT(m_SoundKitSystem->close());
}

void AudioManager::MainThreadCleanup()
{
    // The lists are emptied before the close, so CloseSoundKit's walks over sources, listeners and
    // mixers visit nobody here; clips and script filters are found by other means and still let
    // go.
    m_PlayingSources.Clear();
    m_Listeners.Clear();
    m_ScheduledSources.Clear();
    m_Mixers.Clear();
    if (m_SoundKitSystem != nullptr)
    {
        CloseSoundKit();
        REPORT_KIT(m_SoundKitSystem->release());
        // The null makes the destructor skip its own close and release.
        m_SoundKitSystem = nullptr;
    }
    DestroyScriptBuffers();
    // The definitions go before the libraries that registered them; the storage stays reserved.
    m_EffectDefinitions.clear();
    if (m_ScriptBufferCallbackRegistered)
    {
        GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith(&AudioManager::OnScriptDomainReady,
                                                                         this);
        m_ScriptBufferCallbackRegistered = false;
    }
    Super::MainThreadCleanup();
}

// ---- script buffers ----

AudioScriptBuffers& AudioManager::GetScriptBuffers()
{
    if (m_ScriptBuffers == nullptr)
    {
        m_ScriptBuffers = NEW_WITH_LABEL(AudioScriptBuffers, kMemAudio)();
        RecreateScriptBuffers();
    }
    return *m_ScriptBuffers;
}

size_t AudioManager::ScriptFilterLength() const
{
    if (m_SoundKitSystem == nullptr)
        return 0;
    int outputChannels = 0;
    int inputChannels = 0;
    if (m_SoundKitSystem->getSoftwareFormat(nullptr, nullptr, &outputChannels, &inputChannels, nullptr,
                                            nullptr) != SoundKit::Result::Ok)
        return 0;
    // One length serves both directions, so the larger channel count decides: a block of 1024
    // frames with 2 output and 8 input channels needs 8192 floats. The zero in the list and the
    // clamp below keep a negative answer from turning into a huge size_t.
    const int channels = std::max({outputChannels, inputChannels, 0});
    return static_cast<size_t>(std::max(GetDSPBufferSize(), 0)) * static_cast<size_t>(channels);
}

void AudioManager::RecreateScriptBuffers()
{
    if (m_ScriptBuffers == nullptr || m_Settings.disableAudio)
        return;
    m_ScriptBuffers->Recreate(ScriptFilterLength());
}

void AudioManager::DestroyScriptBuffers()
{
    if (m_ScriptBuffers == nullptr)
        return;
    DeleteWithLabel(m_ScriptBuffers, kMemAudio);
    m_ScriptBuffers = nullptr;
}

void AudioManager::RegisterScriptBufferCallback()
{
    // Called from the constructor and from each AwakeFromLoad; the flag keeps the manager from
    // being registered twice and remembers whether there is something to undo.
    if (m_ScriptBufferCallbackRegistered)
        return;
    m_ScriptBufferCallbackRegistered = GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith(
        &AudioManager::OnScriptDomainReady, this);
}

// A newly loaded script domain needs its own buffers, so they are rebuilt at the current size.
// Nothing happens if no one has asked for buffers yet.
void AudioManager::OnScriptDomainReady(void* manager)
{
    static_cast<AudioManager*>(manager)->RecreateScriptBuffers();
}

// Restarts the kit on the same system object and brings the engine's objects back. Configuration
// callbacks run at the end even when the restart failed, so scripts learn of the change either
// way.
void AudioManager::Reload(SoundKit::OutputType* previousOutput)
{
    if (m_SoundKitSystem == nullptr)
        return;
    // Has to be read before the close, while the system still runs on the old output.
    if (previousOutput != nullptr)
        REPORT_KIT(m_SoundKitSystem->getOutput(previousOutput));
    CloseSoundKit();
    InitSoundKit(SoundKit::OutputType::Automatic);
    if (m_SoundKitSystem != nullptr)
    {
        // Clips come first, because waking sources may need their sounds. Listeners then chain
        // their script filters, whose new units start bypassed, and RestoreScriptFilterDSPs goes
        // last to give each the bypass saved by CloseSoundKit.
        ForEachAudioClip([](AudioClip& clip) { clip.ResetToSerializedState(); });
        // Every source wakes as made from code (its registration stays as it is).
        dynamic_array<int32_t> sources(kMemTempAlloc);
        FindAllObjectIDsOfType(AudioSource::GetClassRuntimeType(), sources, ObjectSortMode::kUnsorted);
        for (int32_t id : sources)
            if (auto* source = dynamic_cast<AudioSource*>(InstanceIDMapFind(id)))
                source->AwakeFromLoad(kAwakeFromCode);
        m_Listeners.ForEach([](AudioFrameMember* listener) { listener->RestoreKitObjects(); });
        RestoreScriptFilterDSPs();
    }
    SetConfigurationChanged(false);
    ProcessConfigurationChange();
}

// Starts the kit on the first wake and reloads it on later ones, but only if a setting that needs
// a restart differs from what is running. Volume and rolloff are applied every time without one.
// The callback registration comes before the disabled test, so it also happens for a manager made
// on the loading thread.
void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    RegisterScriptBufferCallback();
    if (m_Settings.disableAudio)
        return;
    if (m_SoundKitSystem == nullptr)
    {
        InitSoundKit(SoundKit::OutputType::Automatic);
        m_ListenerPause = false;
        if (m_SoundKitSystem == nullptr)
            return;
    }
    const AudioConfiguration stored{m_Settings.defaultSpeakerMode, m_Settings.sampleRate,
                                    m_Settings.dspBufferSize, m_Settings.virtualVoiceCount,
                                    m_Settings.realVoiceCount};
    // Right after InitSoundKit the two sides match, because it copied the settings into m_Active;
    // a difference means the data changed since the kit started.
    if (!(stored == m_Active))
    {
        Reload();
        if (m_SoundKitSystem == nullptr)
            return;
    }
    m_AppliedVolume = m_Settings.volume;
    // Only the UseVol groups take the volume, which leaves the IgnoreVol groups at full level.
    if (m_FXUseVolume != nullptr)
        REPORT_KIT(m_FXUseVolume->setVolume(m_AppliedVolume));
    if (m_NoFXUseVolume != nullptr)
        REPORT_KIT(m_NoFXUseVolume->setVolume(m_AppliedVolume));
    // Doppler pitch is the engine's own; the kit only scales distances and rolloff.
    REPORT_KIT(m_SoundKitSystem->set3DSettings(0.0f, 1.0f, m_Settings.rolloffScale));
}

// ---- per frame ----

void AudioManager::Update()
{
    if (m_SoundKitSystem == nullptr)
        return;
    // Mixers, scheduled sources, listeners and playing sources join with their components.
    m_Mixers.ForEach([](AudioFrameMember* mixer) { mixer->AudioFrameUpdate(); });
    StartScheduledSources();
    m_Listeners.ForEach([](AudioFrameMember* listener) { listener->AudioFrameUpdate(); });
    m_PlayingSources.ForEach([](AudioFrameMember* source) { source->AudioFrameUpdate(); });
    if (m_SoundManager != nullptr)
        m_SoundManager->Update();
    g_OutputClock.sampleRate = GetOutputSampleRate();
    // Sets bit 0 and leaves the others, notably bit 1, which SetPlayerPause keeps.
    g_OutputClock.flags = (g_OutputClock.flags & ~1u) | 1u;
    REPORT_KIT(m_SoundKitSystem->update());
    if (m_ReloadRequested)
    {
        // SystemCallback only raises this flag, so the kit is not closed from inside one of its
        // own callbacks. It is cleared before the reload so that a request raised during the
        // reload survives to the next frame.
        m_ReloadRequested = false;
        Reload();
    }
    ProcessConfigurationChange();
    AudioManagerUpdate();
}

void AudioManager::FixedUpdate()
{
    if (m_SoundKitSystem == nullptr)
        return;
    m_Listeners.ForEach([](AudioFrameMember* listener) { listener->AudioFixedUpdate(); });
    m_PlayingSources.ForEach([](AudioFrameMember* source) { source->AudioFixedUpdate(); });
}

int32_t AudioManager::GetAutomaticUpdateMode(GameObject& gameObject) const
{
    // A body the physics moves is heard at the physics' pace; anything else every frame.
    Vector3f velocity;
    Vector3f position;
    // Velocity and position are required by the query but not used; only whether a body was found
    // counts. Without a physics module everything updates per frame.
    IPhysics* physics = GetIPhysics();
    return physics != nullptr && physics->GetParticleEmitterRigidbody(gameObject, velocity, position)
               ? kAudioVelocityUpdateFixed
               : kAudioVelocityUpdateDynamic;
}

void AudioManager::SetPluginData(const uint8_t* data)
{
    // The caller must supply as many bytes as m_PluginData holds; null clears the block.
    if (data != nullptr)
        std::memcpy(m_PluginData, data, sizeof(m_PluginData));
    else
        std::memset(m_PluginData, 0, sizeof(m_PluginData));
}

void AudioManager::StartScheduledSources()
{
    // The clock is read once for the whole pass, so sources with the same negative delay start on
    // the same sample.
    const uint64_t now = GetDSPClock();
    m_ScheduledSources.ForEach(
        [&](AudioFrameMember* source)
        {
            // Off the list before the channel is checked, so a source whose channel has gone is
            // dropped and not tried again each frame.
            source->m_ScheduledNode.Unlink();
            SoundChannelInstance* channel = source->GetScheduledChannel();
            if (channel == nullptr || channel->GetKitChannel() == nullptr)
                return;
            // A delay of exactly zero sets no start clock. Otherwise the 64-bit clock goes to the
            // kit as its upper and lower 32 bits.
            if (source->m_ScheduledDelay != 0.0)
            {
                const uint64_t start = ScheduledStartClock(source->m_ScheduledDelay, GetOutputSampleRate(),
                                                           now, m_AccumulatedPausedClocks);
                channel->setDelay(SoundKit::DelayType::DspClockStart, unsigned(start >> 32), unsigned(start));
                source->m_HasScheduledStart = true;
            }
            AddPlayingSource(source);
            // The source may have been scheduled while audio was paused, so it takes on the
            // current pause state as it joins the playing list.
            source->RefreshPauseState();
        });
}

// ---- component lists ----

void AudioManager::AddMixer(AudioFrameMember* mixer)
{
    m_Mixers.push_back(mixer->m_ListNode);
}

void AudioManager::RetargetSourcesAndMixers(const AudioMixer* mixer)
{
    m_PlayingSources.ForEach([mixer](AudioFrameMember* source) { source->RetargetOutput(mixer); });
    m_Mixers.ForEach([mixer](AudioFrameMember* other) { other->RetargetOutput(mixer); });
}

void AudioManager::ReleaseMixersRoutedInto(const AudioMixer* mixer)
{
    // A released mixer leaves the list, so the walk takes the members first.
    std::vector<AudioFrameMember*> mixers;
    m_Mixers.ForEach([&mixers](AudioFrameMember* other) { mixers.push_back(other); });
    for (AudioFrameMember* other : mixers)
        other->ReleaseIfRoutedInto(mixer);
}

void AudioManager::AddListener(AudioFrameMember* listener)
{
    m_Listeners.push_back(listener->m_ListNode);
}

void AudioManager::AddPlayingSource(AudioFrameMember* source)
{
    m_PlayingSources.push_back(source->m_ListNode);
}

void AudioManager::RemoveSource(AudioFrameMember* source)
{
    // A source has a separate node for each list and can be on either, so both are unlinked.
    source->m_ListNode.Unlink();
    source->m_ScheduledNode.Unlink();
}

void AudioManager::RemoveFromScheduledSources(AudioFrameMember* source)
{
    source->m_ScheduledNode.Unlink();
}

void AudioManager::ScheduleSource(AudioFrameMember* source, double startSeconds)
{
    // Scheduling again replaces the earlier time and moves the source to the end; it is never
    // listed twice.
    source->m_ScheduledNode.Unlink();
    source->m_ScheduledDelay = startSeconds;
    m_ScheduledSources.push_back(source->m_ScheduledNode);
}

// ---- queries ----

uint64_t AudioManager::GetDSPClock() const
{
    if (m_SoundKitSystem == nullptr)
        return 0;
    unsigned int hi = 0;
    unsigned int lo = 0;
    if (m_SoundKitSystem->getDSPClock(&hi, &lo) != SoundKit::Result::Ok)
        return 0;
    // The cast comes before the shift, since shifting a 32-bit value by 32 is undefined. With hi 1
    // and lo 5 the clock is 4294967301.
    return (static_cast<uint64_t>(hi) << 32) | lo;
}

int32_t AudioManager::GetOutputSampleRate() const
{
    if (m_SoundKitSystem == nullptr)
        return 0;
    int rate = 0;
    if (m_SoundKitSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) !=
        SoundKit::Result::Ok)
        return 0;
    return rate;
}

int32_t AudioManager::GetDSPBufferSize() const
{
    if (m_SoundKitSystem == nullptr)
        return 0;
    unsigned int length = 0;
    int count = 0;
    if (m_SoundKitSystem->getDSPBufferSize(&length, &count) != SoundKit::Result::Ok)
        return 0;
    return static_cast<int32_t>(length);
}

int32_t AudioManager::GetNumOutputDrivers() const
{
    int drivers = 0;
    if (m_SoundKitSystem == nullptr || m_SoundKitSystem->getNumDrivers(&drivers) != SoundKit::Result::Ok)
        return 0;
    return drivers;
}

// Stereo is the answer while there is no kit or it fails, so callers that size buffers by channels
// never get zero.
int32_t AudioManager::GetOutputChannelCount() const
{
    if (m_SoundKitSystem == nullptr)
        return 2;
    SoundKit::SpeakerMode mode = SoundKit::kSpeakerModeStereo;
    if (m_SoundKitSystem->getSpeakerMode(&mode) != SoundKit::Result::Ok)
        return 2;
    return SpeakerModeChannelCount(mode);
}

// ---- pause ----

bool AudioManager::ShouldPause(uint32_t sourceFlags) const
{
    // Bit 0 of the flags exempts a source from the listener's pause only; the player's pause stops
    // every source.
    return m_PlayerPause || (m_ListenerPause && (sourceFlags & 1u) == 0);
}

// Measures the time spent paused in output clocks. The two kinds of pause may overlap: counting
// starts with the first and ends when both are off. Paused at clock 48000 and resumed at 96000, it
// adds 48000, which StartScheduledSources later adds to absolute start times. A start clock of 0
// means no pause is being timed.
void AudioManager::RefreshPause()
{
    const uint64_t now = GetDSPClock();
    if ((m_ListenerPause || m_PlayerPause) && m_PauseStartClock == 0)
        m_PauseStartClock = now;
    else if (!m_ListenerPause && !m_PlayerPause && m_PauseStartClock != 0)
    {
        m_AccumulatedPausedClocks += now - m_PauseStartClock;
        m_PauseStartClock = 0;
    }
    m_PlayingSources.ForEach([](AudioFrameMember* source) { source->RefreshPauseState(); });
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    RefreshPause();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    if (!pause && m_EmulatedOutput)
    {
        // A player that fell back to no sound tries the real device again when it resumes.
        Reload();
        m_EmulatedOutput = false;
    }
    m_PlayerPause = pause;
    // Bit 1 of the output clock's flags mirrors the player's pause; the other bits are kept.
    g_OutputClock.flags = pause ? (g_OutputClock.flags | 2u) : (g_OutputClock.flags & ~2u);
    RefreshPause();
}

// ---- configuration and devices ----

void AudioManager::SetConfigurationChanged(bool deviceWasChanged)
{
    m_ConfigurationChanged = true;
    // Several changes may gather before they are processed, so a device change stays noted even
    // when a later call passes false.
    m_DeviceWasChanged = m_DeviceWasChanged || deviceWasChanged;
}

void AudioManager::AddConfigurationCallback(AudioConfigurationCallback callback)
{
    // Duplicates are accepted: a callback added twice runs twice, and RemoveConfigurationCallback
    // takes out both.
    ConfigurationCallbacks().push_back(callback);
}

void AudioManager::RemoveConfigurationCallback(AudioConfigurationCallback callback)
{
    auto& callbacks = ConfigurationCallbacks();
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), callback), callbacks.end());
}

// Callbacks may change the configuration again and so re-enter this function through Reload. The
// outermost round and one nested in it notify; the next level down logs an error instead, which
// ends the recursion. The flags are cleared before the callbacks, so a change made by one of them
// counts as new.
void AudioManager::ProcessConfigurationChange()
{
    if (!m_ConfigurationChanged)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    m_ConfigurationChanged = false;
    m_DeviceWasChanged = false;
    const int32_t previousDepth = m_NotificationDepth++;
    if (previousDepth < 2)
    {
        // Walks a copy, because a callback may add or remove callbacks and that would invalidate
        // the iteration.
        const std::vector<AudioConfigurationCallback> callbacks = ConfigurationCallbacks();
        for (AudioConfigurationCallback callback : callbacks)
            callback();
        AudioManagerNotifyConfigurationChanged(deviceWasChanged);
    }
    else
        ErrorString(kAudioConfigurationRecursionWarning);
    --m_NotificationDepth;
}

// Null or a zero GUID selects driver 0. A device that is already current succeeds without being
// marked as a change. Otherwise the drivers are searched for the GUID, and a switch raises the
// change flag for the next Update. False means no system, a failed query, no match or a refused
// driver.
bool AudioManager::SetOutputDevice(const SoundKit::Guid* device)
{
    if (m_SoundKitSystem == nullptr)
        return false;
    if (device == nullptr || IsZeroGuid(*device))
    {
        m_CurrentDevice = SoundKit::Guid{};
        return m_SoundKitSystem->setDriver(0) == SoundKit::Result::Ok;
    }
    int drivers = 0;
    int current = 0;
    if (m_SoundKitSystem->getNumDrivers(&drivers) != SoundKit::Result::Ok ||
        m_SoundKitSystem->getDriver(&current) != SoundKit::Result::Ok)
        return false;
    SoundKit::Guid guid{};
    char name[256];
    if (m_SoundKitSystem->getDriverInfo(current, name, sizeof(name), &guid) == SoundKit::Result::Ok &&
        SameGuid(guid, *device))
        return true;
    for (int i = 0; i < drivers; ++i)
    {
        if (m_SoundKitSystem->getDriverInfo(i, name, sizeof(name), &guid) != SoundKit::Result::Ok ||
            !SameGuid(guid, *device))
            continue;
        const SoundKit::Result result = m_SoundKitSystem->setDriver(i);
        // A driver that refuses selection puts the former one back and ends the search, while
        // other errors let the loop look for another driver with the same GUID.
        if (result == SoundKit::Result::DriverNotSelectable)
        {
            m_SoundKitSystem->setDriver(current);
            return false;
        }
        if (result != SoundKit::Result::Ok)
            continue;
        SetConfigurationChanged(true);
        m_CurrentDevice = *device;
        return true;
    }
    return false;
}

SoundKit::Result AudioManager::SystemCallback(SoundKit::System* system, SoundKit::SystemCallbackType type,
                                              void*, void*)
{
    if (type == SoundKit::SystemCallbackType::DeviceListChanged)
    {
        int drivers = 0;
        AudioManager* manager = GetAudioManagerPtr();
        if (system == nullptr || manager == nullptr ||
            system->getNumDrivers(&drivers) != SoundKit::Result::Ok || drivers < 1)
            return SoundKit::Result::Ok;
        // A copy, because SetOutputDevice writes m_CurrentDevice itself.
        const SoundKit::Guid device = manager->m_CurrentDevice;
        if (manager->SetOutputDevice(&device))
            manager->SetConfigurationChanged(true);
        else
        {
            WarningString("Default audio device was changed, but the audio system failed to initialize it. "
                          "Attempting to reset sound system.");
            manager->m_ReloadRequested = true;
        }
    }
    // Kind 7 (a kit thread started) has no platform hook here.
    return SoundKit::Result::Ok;
}

void AudioManager::SetPluginData(const void* data16)
{
    if (data16 == nullptr)
        std::memset(m_PluginData, 0, sizeof(m_PluginData));
    else
        std::memcpy(m_PluginData, data16, sizeof(m_PluginData));
}

// ---- plug-ins ----

std::vector<std::unique_ptr<AudioEffectDefinition>>& AudioManager::GetRegisteredEffectDefinitions()
{
    // The capacity is zero only before the first use; clearing the list in MainThreadCleanup keeps
    // it. Definitions are held by pointer, so their addresses stay the same even if the vector
    // grows.
    if (m_EffectDefinitions.capacity() == 0)
        m_EffectDefinitions.reserve(1024);
    return m_EffectDefinitions;
}

namespace
{
const AudioEffectDefinition* FindDefinition(const std::vector<std::unique_ptr<AudioEffectDefinition>>& list,
                                            const core::string& name, int32_t kind)
{
    // An empty setting means no plug-in and must not match a definition without a name. The kind
    // is a bit mask, and among equal names the first registered wins.
    if (name.empty())
        return nullptr;
    for (const auto& definition : list)
        if ((definition->kind & kind) != 0 && definition->name == name)
            return definition.get();
    return nullptr;
}

// The cache holds the setting only once a definition answered it, so a setting that names no
// registered plug-in keeps reading "" (and finds the plug-in once it registers).
core::string ResolveName(const AudioEffectDefinition* definition, const core::string& setting,
                         core::string& cache)
{
    if (!cache.empty() && !setting.empty() && cache == setting)
        return cache;
    if (definition == nullptr)
    {
        cache.clear();
        return core::string();
    }
    cache = setting;
    return definition->name;
}
} // namespace

const AudioEffectDefinition* AudioManager::GetSpatializerDefinition() const
{
    return FindDefinition(m_EffectDefinitions, m_Settings.spatializerPlugin, kAudioEffectKindSpatializer);
}

core::string AudioManager::GetSpatializerName()
{
    return ResolveName(GetSpatializerDefinition(), m_Settings.spatializerPlugin, m_CachedSpatializerName);
}

const AudioEffectDefinition* AudioManager::GetAmbisonicDecoderDefinition(int32_t kind) const
{
    return FindDefinition(m_EffectDefinitions, m_Settings.ambisonicDecoderPlugin, kind);
}

core::string AudioManager::GetAmbisonicDecoderName(int32_t kind)
{
    return ResolveName(GetAmbisonicDecoderDefinition(kind), m_Settings.ambisonicDecoderPlugin,
                       m_CachedAmbisonicDecoderName);
}

// ---- free functions ----

SoundKit::Mode WebStreamSoundMode(int32_t soundType, bool stream, bool compressed)
{
    SoundKit::Mode mode = stream ? 0x80u : (compressed ? 0x200u : 0x100u);
    mode |= soundType == 13 ? 0x8051u : 0x02000051u;
    if (soundType == 16)
        mode |= 0x1000u;
    return mode;
}

AudioManager* GetAudioManagerPtr()
{
    Object* manager = GetManagerPtrFromContext(kManagerAudioManager);
    // The type is checked before the cast, so a context slot holding another kind of object reads
    // as no manager.
    return manager != nullptr && manager->Is<AudioManager>() ? static_cast<AudioManager*>(manager) : nullptr;
}

AudioManager& GetAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    AssertMsg(manager != nullptr, "GetAudioManager: no AudioManager in context slot 3");
    return *manager;
}

int32_t SpeakerModeChannelCount(int32_t speakerMode)
{
    static constexpr int32_t kChannels[] = {1, 2, 4, 5, 6, 8};
    // Modes count from 1, hence the shifted index: mode 3 gives 4 channels and mode 6 gives 8.
    // Anything outside 1 to 6 counts as stereo, including 7, which CheckConsistency allows.
    return speakerMode >= 1 && speakerMode <= 6 ? kChannels[speakerMode - 1] : 2;
}

// The sign tells the two forms apart. A negative value is a delay from now: -0.5 at 48000 Hz gives
// now + 24000. Others are absolute times on a clock that stands still during pauses: 2.0 gives
// 96000 plus the paused clocks.
uint64_t ScheduledStartClock(double startSeconds, int32_t sampleRate, uint64_t now, uint64_t pausedClocks)
{
    if (startSeconds < 0.0)
        return now + static_cast<uint64_t>(-startSeconds * sampleRate);
    return static_cast<uint64_t>(startSeconds * sampleRate) + pausedClocks;
}

namespace
{
// log2 from the float's exponent and an odd series in (m - 1) / (m + 1) for the mantissa m in [1, 2).
float FastLog2(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xff) - 127;
    bits = (bits & 0x007fffffu) | (127u << 23);
    float m = 0.0f;
    std::memcpy(&m, &bits, sizeof(m));
    const float s = (m - 1.0f) / (m + 1.0f);
    const float s2 = s * s;
    const float ln = 2.0f * s * (1.0f + s2 * (1.0f / 3.0f + s2 * (0.2f + s2 * (1.0f / 7.0f))));
    return static_cast<float>(exponent) + ln * 1.44269504f;
}

// 2^p from the integer part put into the exponent and a polynomial for the fraction; p is not
// allowed below -127.
float FastExp2(float p)
{
    const float clipped = std::max(p, -127.0f);
    // Rounding down, not toward zero, keeps the fraction in [0, 1), where the polynomial fits. For
    // -1.5 the whole part is -2 and the fraction 0.5, giving 1.4142 / 4, about 0.3536.
    const float whole = std::floor(clipped);
    const float z = (clipped - whole) * 0.69314718f;
    const float fraction =
        1.0f +
        z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f + z / 720.0f)))));
    return std::ldexp(fraction, static_cast<int>(whole));
}
} // namespace

// Computes 1 - (1 - x)^(1 / t) with the fast approximations above. For x 0.75 and t 2, the base
// 0.25 has log2 -2, halved to -1, so the result is 0.5. Where t is not positive or x reaches 1,
// the answer is 1, which keeps the division and the logarithm in their valid range; the negated
// tests catch NaN as well.
float AudioPowerFunction(float x, float t)
{
    if (!(t > 0.0f))
        return 1.0f;
    const float base = 1.0f - x;
    if (!(base > 0.0f))
        return 1.0f;
    return 1.0f - FastExp2(FastLog2(base) / t);
}

namespace
{
AudioDeviceInstaller g_DeviceInstaller = nullptr;
bool g_DeviceInstallerRan = false;
} // namespace

void SetAudioDeviceInstaller(AudioDeviceInstaller installer)
{
    g_DeviceInstaller = installer;
    // A new installer has not run yet, so the next InstallAudioDevice call tries it.
    g_DeviceInstallerRan = false;
}

void InstallAudioDevice()
{
    if (g_DeviceInstaller == nullptr || g_DeviceInstallerRan)
        return;
    // Marked before the call, so a failed installation is reported once and not repeated each time
    // a system is created.
    g_DeviceInstallerRan = true;
    if (!g_DeviceInstaller())
        ErrorStringMsg("The \"%s\" option \"sdl\" found no audio device; no sound is played",
                       kAudioOutputOption);
}

SoundKit::OutputType AudioOutputFromOptions(core::string& wavFile)
{
    // Cleared first, because InitSoundKit sets an output file name whenever this string is not
    // empty; only the complete "wav" case fills it.
    wavFile.clear();
    const BootConfigData& data = GetBootConfigData();
    const char* output = BootConfigGetValue(data, kAudioOutputOption, 0);
    // No option, an empty one and "none" all mean silence without a message, whereas an unknown
    // word below is also silent but warns.
    if (output == nullptr || std::strcmp(output, "none") == 0 || output[0] == '\0')
        return SoundKit::OutputType::NoSound;
    if (std::strcmp(output, "sdl") == 0)
        return SoundKit::OutputType::Device;
    if (std::strcmp(output, "wav") == 0)
    {
        const char* file = BootConfigGetValue(data, kAudioOutputFileOption, 0);
        if (file == nullptr || file[0] == '\0')
        {
            ErrorStringMsg("The \"%s\" option \"wav\" needs \"%s\"; no sound is written", kAudioOutputOption,
                           kAudioOutputFileOption);
            return SoundKit::OutputType::NoSound;
        }
        wavFile.assign(file);
        return SoundKit::OutputType::WavWriter;
    }
    WarningStringMsg("Unknown \"%s\" value \"%s\" (none, wav, sdl); no sound is played", kAudioOutputOption,
                     output);
    return SoundKit::OutputType::NoSound;
}
