/*
 * Keeps the enabled listeners in a module-wide vector and, for the first one on the audio
 * manager's list, feeds position, velocity and axes to the kit. Registering joins both lists,
 * chains the script filters and reads the transform once; after that the manager's frame or fixed
 * step calls UpdateAttributes, as the physics class decides. Velocity comes from the difference to
 * m_LastPosition, so an update that read the transform must end by storing the position it used.
 * Calls that need the kit go through ListenerManager, which yields null while audio is disabled,
 * so a listener registered then is in the vector alone.
 */
#include "Modules/Audio/Public/AudioListener.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "SoundKit/SoundKit.h"

IMPLEMENT_OBJECT_CLASS(AudioListener, kAudioListenerClassID, "", kObjectClassNone)

namespace
{
constexpr char kListenerSourceFile[] = "Modules/Audio/Public/AudioListener";

// Enabled listeners on active game objects, in the order they were enabled.
std::vector<AudioListener*>& Listeners()
{
    static std::vector<AudioListener*> listeners;
    return listeners;
}

// Closes the gap without reordering the rest, so the next oldest listener moves to the front. A
// listener that is not in the vector leaves it unchanged, which lets the destructor and
// RegisterWithManagers call this without asking first.
void Forget(AudioListener* listener)
{
    std::vector<AudioListener*>& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

// Disabled audio looks the same to callers as a missing manager, so one null test covers both.
AudioManager* ListenerManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->GetSettings().disableAudio ? manager : nullptr;
}

// The direction over its length, or the fallback when the length collapsed.
Vector3f Normalized(const Vector3f& direction, const Vector3f& fallback)
{
    const float length =
        std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // The negated test also sends a NaN length to the fallback, which a plain "length <= 0.00001f"
    // would let through.
    if (!(length > 0.00001f))
        return fallback;
    return Vector3f(direction.x / length, direction.y / length, direction.z / length);
}

void ReportListenerFailure(int32_t instanceID, SoundKit::Result result, int line, const char* call)
{
    if (result != SoundKit::Result::Ok)
        ErrorStringObject(instanceID, "%s(%d) : Error executing %s (%s)", kListenerSourceFile, line, call,
                          SoundKit::ResultText(result));
}

SoundKit::Vector ToKit(const Vector3f& v)
{
    return SoundKit::Vector{v.x, v.y, v.z};
}
} // namespace

// Both lists hold plain links to this object, so it must be off both before its memory goes, even
// when it was never unregistered.
AudioListener::~AudioListener()
{
    Forget(this);
    m_ListNode.Unlink();
}

bool AudioListener::RegisterAudioListenerClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &AudioListener::InitializeClass;
    return AudioListener::RegisterClass("Audio", extras);
}

void AudioListener::InitializeClass()
{
    // The callback is registered under the message's number, so a message that has none yet is
    // passed over.
    if (kDidAddComponent.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), GetClassRuntimeType(), kDidAddComponent,
                                &AudioListener::OnDidAddComponent, Component::GetClassRuntimeType());
}

void AudioListener::OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    auto* listener = static_cast<AudioListener*>(receiver);
    // Only a listener on the manager's list chains filters; one that is not linked gets its
    // filters from RegisterWithManagers when it joins.
    if (listener->m_ListNode.IsLinked())
        listener->ApplyFilters();
}

void AudioListener::RegisterWithManagers()
{
    // Leaving the vector first means a repeated registration moves the listener to the end instead
    // of entering it twice.
    Forget(this);
    Listeners().push_back(this);
    AudioManager* manager = ListenerManager();
    if (manager == nullptr)
        return;
    // Seeds the last position before the first UpdateAttributes below, so a listener enabled far
    // from where it was last seen starts with zero velocity, not with one huge jump.
    if (Transform* transform = GetGameObjectPtr() != nullptr
                                   ? static_cast<Transform*>(GameObjectGetTransform(*GetGameObjectPtr()))
                                   : nullptr)
        m_LastPosition = transform->GetPosition();
    m_ListNode.Unlink();
    manager->AddListener(this);
    ApplyFilters();
    UpdateAttributes();
}

// Runs again on each added component and after a kit reload, so it must cope with units that are
// already chained. GetScriptCustomFilter creates a missing filter and GetOrCreateDSP a missing
// unit; behaviours without OnAudioFilterRead yield no filter and are skipped.
void AudioListener::ApplyFilters()
{
    AudioManager* manager = ListenerManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr || manager->GetSoundKitSystem() == nullptr)
        return;
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        auto* behaviour = dynamic_cast<MonoBehaviour*>(GameObjectGetComponentAt(*gameObject, i));
        AudioCustomFilter* filter = behaviour != nullptr ? GetScriptCustomFilter(*behaviour, true) : nullptr;
        SoundKit::DSP* dsp = filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
        if (dsp == nullptr)
            continue;
        if (filter->GetPlayingSource() != nullptr)
        {
            LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s",
                              kSourceAndListenerFilterWarning);
            continue;
        }
        filter->SetListener(this);
        // The unit is taken out of any chain before it is added, so a repeated pass does not
        // insert it twice. As each unit is removed and added in turn, the insertions follow
        // component order every time.
        ReportListenerFailure(GetInstanceID(), dsp->remove(), __LINE__, "dsp->remove()");
        if (SoundKit::ChannelGroup* group = manager->GetChannelGroup_FX_IgnoreVolume())
            ReportListenerFailure(GetInstanceID(), group->addDSP(dsp, nullptr), __LINE__,
                                  "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)");
    }
}

void AudioListener::ReleaseKitObjects()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    // Asks only for filters that already exist; creating one here just to release its unit would
    // be wasted work.
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (auto* behaviour = dynamic_cast<MonoBehaviour*>(GameObjectGetComponentAt(*gameObject, i)))
            if (auto* filter = static_cast<AudioCustomFilter*>(behaviour->GetAudioCustomFilterIfCreated()))
                filter->ReleaseDSP();
}

void AudioListener::UnregisterFromManagers()
{
    Forget(this);
    m_ListNode.Unlink();
}

// The answer is found once and then kept, so a rigid body added later does not change the pace.
// While the manager or game object is missing the class stays 0, neither update acts, and the next
// call tries again.
void AudioListener::DeterminePhysicsClass()
{
    if (m_PhysicsClass != 0)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    GameObject* gameObject = GetGameObjectPtr();
    if (manager == nullptr || gameObject == nullptr)
        return;
    m_PhysicsClass = manager->GetAutomaticUpdateMode(*gameObject) == kAudioVelocityUpdateFixed ? 1 : 2;
}

void AudioListener::AudioFrameUpdate()
{
    DeterminePhysicsClass();
    if (m_PhysicsClass == 2)
        UpdateAttributes();
}

void AudioListener::AudioFixedUpdate()
{
    DeterminePhysicsClass();
    if (m_PhysicsClass == 1)
        UpdateAttributes();
}

void AudioListener::UpdateAttributes()
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    Matrix4x4f worldToLocal;
    TransformGetWorldToLocalMatrix(transform->GetAccess(), worldToLocal);
    // Copied before the first-listener test below, so GetWorldToLocalMatrix is current for every
    // updated listener, not just the one the kit hears.
    std::copy(worldToLocal.m_Data, worldToLocal.m_Data + 16, m_WorldToLocal);
    // A frame without time (a zero delta) gives no speed rather than an infinite one.
    const TimeManager* time = GetTimeManagerPtr();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Moving 0.5 units in a 0.02 second step gives a speed of 25 units per second.
    m_Velocity = delta > 0.0f && std::isfinite(delta) ? (position - m_LastPosition) * (1.0f / delta)
                                                      : Vector3f(0, 0, 0);
    const Vector3f up =
        Normalized(TransformTransformDirection(transform->GetAccess(), Vector3f(0, 1, 0)), Vector3f(0, 1, 0));
    const Vector3f forward =
        Normalized(TransformTransformDirection(transform->GetAccess(), Vector3f(0, 0, 1)), Vector3f(0, 0, 1));
    AudioManager* manager = ListenerManager();
    // The kit has a single listener slot here, number 0; without this test, each listener would
    // overwrite it in turn and the last one updated would win.
    if (manager != nullptr && manager->GetSoundKitSystem() != nullptr && manager->GetFirstListener() == this)
    {
        const SoundKit::Vector kitPosition = ToKit(position);
        const SoundKit::Vector kitVelocity = ToKit(m_Velocity);
        const SoundKit::Vector kitForward = ToKit(forward);
        const SoundKit::Vector kitUp = ToKit(up);
        const SoundKit::Result result = manager->GetSoundKitSystem()->set3DListenerAttributes(
            0, &kitPosition, &kitVelocity, &kitForward, &kitUp);
        if (result != SoundKit::Result::Ok)
            ErrorStringObject(GetInstanceID(), "%s(%d) : Error executing %s (%s)", kListenerSourceFile,
                              __LINE__,
                              "GetAudioManager().GetSoundKitSystem()->set3DListenerAttributes(0, &pos, &vel, "
                              "&forward, &up)",
                              SoundKit::ResultText(result));
        std::copy(m_WorldToLocal, m_WorldToLocal + 16, manager->GetListenerMatrix());
    }
    // Stored for listeners that are not first as well, so one that later becomes first does not
    // report the whole distance since its last turn as a single step.
    m_LastPosition = position;
}

AudioListener* GetActiveAudioListener()
{
    return Listeners().empty() ? nullptr : Listeners().front();
}

void AudioListener::Reset()
{
    AudioBehaviour::Reset();
    m_ExtensionProperties.clear();
    m_ExtensionProperties.shrink_to_fit();
}

// ---- extension properties ----

int32_t AudioListener::ReadExtensionName(int32_t index) const
{
    // The sign is tested before the cast, since a negative index would become a huge size_t.
    return index >= 0 && size_t(index) < m_ExtensionProperties.size()
               ? m_ExtensionProperties[size_t(index)].extensionName
               : 0;
}

int32_t AudioListener::ReadExtensionPropertyName(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ExtensionProperties.size()
               ? m_ExtensionProperties[size_t(index)].propertyName
               : 0;
}

float AudioListener::ReadExtensionPropertyValue(int32_t index) const
{
    return index >= 0 && size_t(index) < m_ExtensionProperties.size()
               ? m_ExtensionProperties[size_t(index)].value
               : 0.0f;
}

void AudioListener::ClearExtensionProperties(int32_t extensionName)
{
    // Walks from the back so that the entry moved into the hole has already been checked. Clearing
    // name 7 from 7, 9, 7, 8 first drops index 2, giving 7, 9, 8, then index 0, giving 8, 9. The
    // order of the remaining entries is therefore not kept.
    for (size_t i = m_ExtensionProperties.size(); i-- > 0;)
        if (m_ExtensionProperties[i].extensionName == extensionName)
        {
            m_ExtensionProperties[i] = m_ExtensionProperties.back();
            m_ExtensionProperties.pop_back();
        }
}
