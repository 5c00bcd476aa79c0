#pragma once
// AudioListener: the component that places the ear in the scene. The enabled listeners on active game
// objects are kept in the order they were enabled, both by the module (GetActiveAudioListener, the
// one scripts and sources reach) and by the audio manager's listener list (its frame and fixed-step
// updates). The first listener gives the kit the position, velocity, forward and up of listener 0 and
// the manager its world-to-local matrix (spatializer plug-ins read it).
//
// Each listener updates at one pace: in the fixed step when a rigid body moves it (its game object
// or an ancestor has one), else every frame. Velocity is the position change over the frame's delta
// time, zero when the delta is not positive. A forward or up direction that a zero scale collapses
// falls back to the default axis (forward (0, 0, 1), up (0, 1, 0)).
//
// Script audio filters on the listener's game object process everything heard: their units go into
// the manager's group of effects unaffected by the master volume. Extension properties hold
// spatializer extensions' values for the listener.
//
// Threads: main thread only, like every component.

#include <cstdint>
#include <vector>

struct MessageData;

#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Math/Vector3.h"

inline constexpr int32_t kAudioListenerClassID = 81;

class AudioListener final : public AudioBehaviour, public AudioFrameMember
{
    DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
public:
    AudioListener(MemLabelId label, ObjectCreationMode mode) : AudioBehaviour(label, mode) {}
    ~AudioListener() override;

    // Registers AudioListener in the "Audio" module.
    static bool RegisterAudioListenerClass();

    // The per-frame update (listeners no rigid body moves) and the fixed-step one (the others).
    void AudioFrameUpdate() override;
    void AudioFixedUpdate() override;
    // The kit closes: the units of the script filters on the game object go.
    void ReleaseKitObjects() override;
    void RestoreKitObjects() override { ApplyFilters(); }
    // Puts the script filters of the game object (in component order) into the manager's
    // "FX_IgnoreVol" group, where they act on everything heard; a filter an audio source plays stays
    // with it (logged).
    void ApplyFilters();
    // On the manager's listener list (enabled on an active game object with audio running).
    bool IsHeard() const { return m_ListNode.IsLinked(); }

    // 0 not known yet, 1 moved by physics, 2 not.
    int32_t GetPhysicsClass() const { return m_PhysicsClass; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const float* GetWorldToLocalMatrix() const { return m_WorldToLocal; }

    // Reset empties the extension properties (the transform-derived state is left as it is).
    void Reset() override;

    // The extension properties spatializer extensions store for the listener (extension name,
    // property name, value). Reads past the end answer 0; clearing an extension name replaces each of
    // its entries by the last one.
    struct ExtensionProperty
    {
        int32_t extensionName = 0;
        int32_t propertyName = 0;
        float value = 0.0f;
    };
    std::vector<ExtensionProperty>& GetExtensionProperties() { return m_ExtensionProperties; }
    int32_t GetNumExtensionProperties() const { return int32_t(m_ExtensionProperties.size()); }
    int32_t ReadExtensionName(int32_t index) const;
    int32_t ReadExtensionPropertyName(int32_t index) const;
    float ReadExtensionPropertyValue(int32_t index) const;
    void ClearExtensionProperties(int32_t extensionName);

protected:
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

private:
    static void InitializeClass();
    // A component joined the game object: its script filter joins the chain.
    static void OnDidAddComponent(Object* receiver, int32_t, MessageData& data);
    void DeterminePhysicsClass();
    // Reads the transform, derives the velocity and gives the kit this listener's attributes when
    // it is the first one.
    void UpdateAttributes();

    Vector3f m_LastPosition{0, 0, 0};
    Vector3f m_Velocity{0, 0, 0};
    int32_t m_PhysicsClass = 0;
    float m_WorldToLocal[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::vector<ExtensionProperty> m_ExtensionProperties;
};

// The first enabled listener on an active game object, or null.
AudioListener* GetActiveAudioListener();
