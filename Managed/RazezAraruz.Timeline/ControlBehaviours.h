#pragma once
// The behaviours a control clip drives its scene content with, each on a script playable of no
// inputs under the clip's playable: the object kept active, a prefab instance made for the clip and
// a script given the local time. They react in the frame callbacks only; nothing is undone when the
// clip ends (a prefab instance stays in the scene).
//
// Waiting for the director and the managed particle properties: the nested-director and particle
// simulation behaviours.
//
// Threads: main thread only (the graph traversal).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz::Timeline
{
enum class ControlPostPlayback : std::int32_t
{
    Active = 0,
    Inactive = 1,
    Revert = 2,
};

// What a script implements to follow a control clip's local time: one slot, SetTime(seconds).
struct ITimeDriven : scripting::Object
{
    SCRIPTING_OBJECT(ITimeDriven, scripting::Object)
};
struct ITimeDrivenVirtuals
{
    void (*SetTime)(scripting::Object* self, double time);
};

struct ObjectActivationBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(ObjectActivationBehaviour, Playables::PlayableBehaviour)
    GameObject* m_Object;
    ControlPostPlayback m_PostPlayback; // carried only

    // Null playable for a null object.
    static Playables::ScriptPlayable<ObjectActivationBehaviour>
    Create(Playables::PlayableGraph graph, GameObject* object, ControlPostPlayback postPlayback);
    void ProcessFrame(Playables::Playable playable, Playables::FrameData frameData,
                      scripting::Object* playerData);
};

struct PrefabSpawnBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(PrefabSpawnBehaviour, Playables::PlayableBehaviour)

    static constexpr const char* kInstanceSuffix = " (Control)";
    GameObject* m_Instance;

    // Null playable for a null prefab.
    static Playables::ScriptPlayable<PrefabSpawnBehaviour> Create(Playables::PlayableGraph graph,
                                                                  GameObject* prefab, Transform* parent);
    // An inactive, hidden instance under the parent named after the prefab; a second call warns and
    // keeps the first instance. A null prefab raises ArgumentNullException.
    GameObject* Initialize(GameObject* prefab, Transform* parent);
    GameObject* get_instance() { return m_Instance; }
};

struct TimeDriverBehaviour : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(TimeDriverBehaviour, Playables::PlayableBehaviour)
    scripting::Object* m_Target; // an ITimeDriven

    // Null playable for a null target.
    static Playables::ScriptPlayable<TimeDriverBehaviour> Create(Playables::PlayableGraph graph,
                                                                 scripting::Object* target);
    void PrepareFrame(Playables::Playable playable, Playables::FrameData frameData);
};
} // namespace RazezAraruz::Timeline

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::Timeline::ControlPostPlayback)
