/*
 * Playable behaviours through which a control clip drives other things: an object's active state,
 * a nested director, a particle system, a prefab instance or an object that takes the time. Their
 * Create methods return a null playable when the target is missing, and otherwise a script
 * playable whose behaviour holds the target. The graph then calls PrepareFrame and ProcessFrame.
 * The director behaviour needs both in that order, since the first marks that the time must be
 * synced and the second acts on the mark. Director behaviours also share one list of directors
 * under evaluation, which stops directors that drive each other.
 */
#include "Managed/RazezAraruz.Timeline/ControlBehaviours.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Timeline/SequenceTime.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableGraph;
using Playables::ScriptPlayable;

namespace
{
constexpr std::int32_t kControlledHideFlags = 4 | 16; // not saved in the editor nor in builds
constexpr std::int32_t kHideInHierarchy = 1;

// The directors being evaluated by sync behaviours up the stack, with the directors whose graphs
// those behaviours belong to (an entry lives while its evaluation is on the stack).
std::vector<const void*>& DirectorsBeingEvaluated()
{
    // Created on first use and shared by all director behaviours. It has no lock, so evaluations
    // have to stay on one thread.
    static std::vector<const void*> directors;
    return directors;
}

// Adds one or two directors for the length of a scope. Guards must end in the reverse order of
// their creation, because the destructor cuts the list back to a remembered length.
struct EvaluationGuard
{
    // The length before the pushes: a guard made at length 2 may grow the list to 4 and brings it
    // back to 2, also when an exception leaves the scope.
    std::size_t depth;
    EvaluationGuard(const void* driven, const void* driving) : depth(DirectorsBeingEvaluated().size())
    {
        DirectorsBeingEvaluated().push_back(driven);
        if (driving != nullptr)
            DirectorsBeingEvaluated().push_back(driving);
    }
    ~EvaluationGuard() { DirectorsBeingEvaluated().resize(depth); }
};

// Compares addresses only, so the entries are never dereferenced. The list is as short as the
// nesting is deep, which makes a linear search enough.
bool IsBeingEvaluated(const void* director)
{
    const std::vector<const void*>& directors = DirectorsBeingEvaluated();
    return std::find(directors.begin(), directors.end(), director) != directors.end();
}

// Gives an empty string for a null, destroyed or unnamed object, so the messages can be built in
// any state.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (RazezAraruz::Object::IsAlive(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

// Sets the flags on the object first and then on its children. They replace the flags an object
// had and are not added to them.
void HideRecursively(Transform* transform, std::int32_t flags, std::int32_t depth)
{
    // Transform hierarchies are trees; the bound only keeps a damaged one from recursing without end.
    if (transform == nullptr || depth > 1024)
        return;
    transform->get_gameObject()->set_hideFlags(static_cast<HideFlags>(flags));
    const std::int32_t count = transform->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
        HideRecursively(transform->GetChild(i), flags, depth + 1);
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE ITimeDriven
#include "Managed/RazezAraruz.Timeline/ITimeDriven.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ObjectActivationBehaviour
#include "Managed/RazezAraruz.Timeline/ObjectActivationBehaviour.members.inc"
// The live object is checked before the playable is created, so a missing one leaves no node
// behind in the graph.
ScriptPlayable<ObjectActivationBehaviour>
ObjectActivationBehaviour::Create(PlayableGraph graph, GameObject* object, ControlPostPlayback postPlayback)
{
    if (!RazezAraruz::Object::op_Implicit(object))
        return ScriptPlayable<ObjectActivationBehaviour>::get_Null();
    auto playable = ScriptPlayable<ObjectActivationBehaviour>::Create(graph, 0);
    if (ObjectActivationBehaviour* behaviour = playable.GetBehaviour())
    {
        behaviour->m_Object = object;
        behaviour->m_PostPlayback = postPlayback;
    }
    return playable;
}

// Activates the object on every processed frame, not just the first, so an object switched off
// during the clip comes back with the next frame.
void ObjectActivationBehaviour::ProcessFrame(Playable, Playables::FrameData, scripting::Object*)
{
    if (RazezAraruz::Object::op_Implicit(m_Object))
        m_Object->SetActive(true);
}

#define SCRIPTING_MEMBERS_DEFINE DirectorSyncBehaviour
#include "Managed/RazezAraruz.Timeline/DirectorSyncBehaviour.members.inc"
ScriptPlayable<DirectorSyncBehaviour> DirectorSyncBehaviour::Create(PlayableGraph graph,
                                                                    Playables::PlayableDirector* director)
{
    if (!RazezAraruz::Object::op_Implicit(director))
        return ScriptPlayable<DirectorSyncBehaviour>::get_Null();
    auto playable = ScriptPlayable<DirectorSyncBehaviour>::Create(graph, 0);
    if (DirectorSyncBehaviour* behaviour = playable.GetBehaviour())
        behaviour->m_Director = director;
    return playable;
}

// Asked again in ProcessFrame, since the director may be disabled or lose its asset between the
// two calls.
bool DirectorSyncBehaviour::CanDrive()
{
    return RazezAraruz::Object::op_Implicit(m_Director) && m_Director->get_isActiveAndEnabled() &&
           RazezAraruz::Object::op_Implicit(m_Director->get_playableAsset());
}

// Prepares the nested director for the frame: notes whether its time must be set, passes on the
// speed and copies the playing state. The time itself is left to ProcessFrame.
void DirectorSyncBehaviour::PrepareFrame(Playable playable, Playables::FrameData frameData)
{
    if (!CanDrive())
        return;
    Playables::PlayableHandle handle = playable.GetHandle();
    const double step = frameData.m_DeltaTime * frameData.m_EffectiveSpeed;
    // Compares the time that passed with the time that should have passed. At speed 1 and a delta
    // of 0.02, going from 1.00 to 1.02 leaves about 0, while a seek from 1.00 to 5.00 leaves 3.98
    // and counts as a jump.
    const bool jumped =
        std::fabs(handle.GetTime() - handle.GetPreviousTime() - step) > kDiscontinuityTolerance;
    // The old value is kept in the condition, so a request that ProcessFrame could not serve yet
    // survives until it can.
    m_SyncTime = m_SyncTime ||
                 frameData.get_evaluationType() == Playables::FrameData::EvaluationType::Evaluate || jumped;
    Playables::PlayableGraph nested = m_Director->get_playableGraph();
    // The director may have no graph yet; the speed is then passed on in a later frame, once there
    // is one.
    if (nested.IsValid())
    {
        const std::int32_t roots = nested.GetRootPlayableCount();
        for (std::int32_t i = 0; i < roots; ++i)
        {
            Playables::PlayableHandle root = nested.GetRootPlayableInternal(i);
            if (root.IsValid())
                root.SetSpeed(frameData.m_EffectiveSpeed);
        }
    }
    // Follows the graph this playable is in, so pausing the outer sequence pauses the nested one
    // too.
    if (handle.GetGraph().IsPlaying())
        m_Director->Play();
    else
        m_Director->Pause();
}

// Evaluates the director only after a sync request or when the two times differ; otherwise the
// director runs on by itself at the speed given above.
void DirectorSyncBehaviour::ProcessFrame(Playable playable, Playables::FrameData, scripting::Object*)
{
    if (!CanDrive())
        return;
    const double time = playable.GetHandle().GetTime();
    // Compared as floats with a tolerance, so tiny differences between the doubles do not force an
    // evaluation.
    const bool apart =
        !Mathf::Approximately(static_cast<float>(time), static_cast<float>(m_Director->get_time()));
    if (m_SyncTime || apart)
    {
        SyncDirectorTime(time);
        // Stops endless recursion. When A's graph drives B, the list holds both B and A; if B's
        // graph then drives A, A is found and only its time is set.
        if (IsBeingEvaluated(m_Director))
        {
            // One warning per behaviour, since the loop would otherwise be reported every frame.
            if (!m_LoopReported)
                Debug::LogWarning(scripting::StringNew(
                    ("The director of '" + NameOf(m_Director->get_gameObject()) +
                     "' is driven by a control clip while it is being evaluated itself; it is not "
                     "evaluated again (directors driving each other).")
                        .c_str()));
            m_LoopReported = true;
        }
        else
        {
            // The director whose graph this playable is in is the graph's resolver.
            EvaluationGuard guard(m_Director, playable.GetHandle().GetGraph().GetResolver());
            m_Director->Evaluate();
        }
    }
    // Cleared only after the sync, and not on the early return above, which keeps the request
    // pending.
    m_SyncTime = false;
}

// Maps the clip's time to the director's by its wrap mode. For a duration of 4, time 5 becomes 4
// with Hold, 1 with Loop and stays 5 with None.
void DirectorSyncBehaviour::SyncDirectorTime(double time)
{
    if (!RazezAraruz::Object::op_Implicit(m_Director))
        return;
    Playables::PlayableAsset* asset = m_Director->get_playableAsset();
    // The lower limit also covers a missing or empty asset: fmod with a divisor of 0 would give
    // NaN.
    const double duration = std::max(kMinimumPeriod, asset != nullptr ? asset->get_duration() : 0.0);
    switch (m_Director->get_extrapolationMode())
    {
        case Playables::DirectorWrapMode::Hold:
            m_Director->set_time(std::min(duration, std::max(0.0, time)));
            break;
        case Playables::DirectorWrapMode::Loop:
            // fmod keeps the sign of the time, so -1 stays -1 and is raised to 0 here; negative
            // times do not wrap round to the end.
            m_Director->set_time(std::max(0.0, std::fmod(time, duration)));
            break;
        case Playables::DirectorWrapMode::None:
            m_Director->set_time(time);
            break;
    }
}

#define SCRIPTING_MEMBERS_DEFINE ParticleSimulationBehaviour
#include "Managed/RazezAraruz.Timeline/ParticleSimulationBehaviour.members.inc"
// The unset time tells PrepareFrame that nothing has been simulated, which forces a restart on the
// first frame.
void ParticleSimulationBehaviour::Construct()
{
    m_LastTime = kUnsetTime;
    m_Seed = 1;
}

ScriptPlayable<ParticleSimulationBehaviour>
ParticleSimulationBehaviour::Create(PlayableGraph graph, ParticleSystem* system, std::uint32_t seed)
{
    if (!RazezAraruz::Object::op_Implicit(system))
        return ScriptPlayable<ParticleSimulationBehaviour>::get_Null();
    auto playable = ScriptPlayable<ParticleSimulationBehaviour>::Create(graph, 0);
    if (ParticleSimulationBehaviour* behaviour = playable.GetBehaviour())
        behaviour->Initialize(system, seed);
    return playable;
}

ParticleSystem* ParticleSimulationBehaviour::get_particleSystem()
{
    return m_System;
}

// Makes the simulation repeatable by replacing self-chosen seeds with fixed ones. With seed 5 and
// three systems of which the second already has a fixed seed, the first gets 5, the second keeps
// its own and the third gets 6.
void ParticleSimulationBehaviour::Initialize(ParticleSystem* system, std::uint32_t seed)
{
    // Seed 0 is raised to 1.
    m_Seed = std::max<std::uint32_t>(1, seed);
    m_System = system;
    m_SystemTime = 0.0f;
    if (!RazezAraruz::Object::op_Implicit(system))
        return;
    // Stopped and cleared together with its children before the seeds change, so no particles from
    // the old seeds remain.
    system->Stop(true, ParticleSystemStopBehavior::StopAndClear);
    // The systems of the object and its active descendants, in component order: each that chose its
    // seed itself takes the next fixed one.
    std::uint32_t next = m_Seed;
    scripting::Array* systems = system->get_gameObject()->GetComponentsInChildren(
        scripting::ClassGetSystemType(ParticleSystem::ManagedClass()), false);
    for (std::size_t i = 0; i < scripting::ArrayLength(systems); ++i)
    {
        auto* each = static_cast<ParticleSystem*>(scripting::ObjectIsInstance(
            scripting::ArrayData<scripting::Object*>(systems)[i], ParticleSystem::ManagedClass()));
        if (each == nullptr || !each->get_useAutoRandomSeed())
            continue;
        // Clearing the flag also means that another call passes over this system and leaves its
        // seed alone.
        each->set_useAutoRandomSeed(false);
        each->set_randomSeed(next++);
    }
}

// The first call resets the system and its children with a zero step; the second runs them forward
// from the start to the wanted time. The cost grows with that time. The caller has to make sure
// that the system is alive.
void ParticleSimulationBehaviour::Restart(float time)
{
    m_System->Simulate(0.0f, true, true, true);
    m_System->Simulate(time, true, false, true);
    m_LastTime = time;
    m_SystemTime = time;
}

// Brings the system to the playable's time, by a small step where possible and otherwise by a full
// restart. Nothing is done while the object is inactive or the time has not changed.
void ParticleSimulationBehaviour::PrepareFrame(Playable playable, Playables::FrameData)
{
    if (!RazezAraruz::Object::op_Implicit(m_System) || !m_System->get_gameObject()->get_activeInHierarchy())
        return;
    const float time = static_cast<float>(playable.GetHandle().GetTime());
    const bool unset = Mathf::Approximately(m_LastTime, kUnsetTime);
    if (!unset && Mathf::Approximately(m_LastTime, time))
        return;
    const float halfStep = Time::get_fixedDeltaTime() * 0.5f;
    ParticleSystemMainModule main = m_System->get_main();
    const float delay = main.get_startDelay().Evaluate(static_cast<float>(m_System->get_randomSeed()), 1.0f);
    const float duration = main.get_duration();
    const float firstLoop = duration + delay;
    // During the first loop the system's own clock lags behind by the start delay: with a delay of
    // 1, a simulated time of 3 is expected to read 2.
    const float expected = time > firstLoop ? m_SystemTime : m_SystemTime - delay;
    // Written as a negated comparison so that NaN counts as drifted too.
    const bool drifted = !(std::fabs(expected - m_System->get_time()) < Time::get_maximumParticleDeltaTime());
    // Restarts at the very start, after going backwards, on the first frame, after a leap longer
    // than one loop, or when something else has moved the system's clock.
    if (time < halfStep || time < m_LastTime || unset || time - m_LastTime > duration || drifted)
    {
        Restart(time);
        return;
    }
    // Finds the step from the position within the loop. With a duration of 5 and no delay, going
    // from 4.9 to 5.1 gives a phase of 0.1 and a raw step of -4.8, which the wrap case below turns
    // into 5 + 0.1 - 4.9 = 0.2.
    const float period = time > firstLoop ? duration : firstLoop;
    const float phase = std::fmod(time, period);
    float step = phase - m_SystemTime;
    // The system wrapped into its next loop.
    if (step < -halfStep)
        step = firstLoop + phase - m_SystemTime;
    m_System->Simulate(step, true, false, true);
    m_SystemTime += step;
    m_LastTime = time;
}

#define SCRIPTING_MEMBERS_DEFINE PrefabSpawnBehaviour
#include "Managed/RazezAraruz.Timeline/PrefabSpawnBehaviour.members.inc"
RazezAraruz::GameObject* PrefabSpawnBehaviour::get_instance()
{
    return m_Instance;
}
ScriptPlayable<PrefabSpawnBehaviour> PrefabSpawnBehaviour::Create(PlayableGraph graph, GameObject* prefab,
                                                                  Transform* parent)
{
    if (!RazezAraruz::Object::op_Implicit(prefab))
        return ScriptPlayable<PrefabSpawnBehaviour>::get_Null();
    auto playable = ScriptPlayable<PrefabSpawnBehaviour>::Create(graph, 0);
    if (PrefabSpawnBehaviour* behaviour = playable.GetBehaviour())
        behaviour->Initialize(prefab, parent);
    return playable;
}

// Makes at most one living instance per behaviour; a further call returns the existing one with a
// warning. A missing prefab raises, which Create avoids by checking first.
GameObject* PrefabSpawnBehaviour::Initialize(GameObject* prefab, Transform* parent)
{
    if (!RazezAraruz::Object::op_Implicit(prefab))
        scripting::RaiseArgumentNull("prefabGameObject");
    if (RazezAraruz::Object::op_Implicit(m_Instance))
    {
        Debug::LogWarning(
            scripting::StringNew(("The prefab '" + NameOf(prefab) + "' already has the instance '" +
                                  NameOf(m_Instance) + "'; it is kept.")
                                     .c_str()));
        return m_Instance;
    }
    // The false argument places the instance relative to its parent rather than in world space.
    auto* instance = static_cast<GameObject*>(scripting::ObjectIsInstance(
        RazezAraruz::Object::Instantiate(prefab, parent, false), GameObject::ManagedClass()));
    if (instance == nullptr)
        return nullptr;
    // Stored before the instance is set up, so it is already held if a later step raises.
    m_Instance = instance;
    instance->set_name(scripting::StringNew((NameOf(prefab) + kInstanceSuffix).c_str()));
    // Starts inactive, so it stays hidden until something activates it.
    instance->SetActive(false);
    // Gives flags 20 while the application is playing and 21 otherwise, when the instance is
    // hidden in the hierarchy as well.
    HideRecursively(instance->get_transform(),
                    kControlledHideFlags | (Application::get_isPlaying() ? 0 : kHideInHierarchy), 0);
    return instance;
}

#define SCRIPTING_MEMBERS_DEFINE TimeDriverBehaviour
#include "Managed/RazezAraruz.Timeline/TimeDriverBehaviour.members.inc"
// Takes any object that is not null; whether it can receive the time is decided on each frame.
ScriptPlayable<TimeDriverBehaviour> TimeDriverBehaviour::Create(PlayableGraph graph,
                                                                scripting::Object* target)
{
    if (target == nullptr)
        return ScriptPlayable<TimeDriverBehaviour>::get_Null();
    auto playable = ScriptPlayable<TimeDriverBehaviour>::Create(graph, 0);
    if (TimeDriverBehaviour* behaviour = playable.GetBehaviour())
        behaviour->m_Target = target;
    return playable;
}

// Hands the playable's local time to the target. The interface test has to come before the slot
// lookup, which treats the target as an ITimeDriven; other objects are quietly passed over.
void TimeDriverBehaviour::PrepareFrame(Playable playable, Playables::FrameData)
{
    if (m_Target == nullptr || scripting::ObjectIsInstance(m_Target, ITimeDriven::ManagedClass()) == nullptr)
        return;
    const ITimeDrivenVirtuals& slots = scripting::VirtualsOf<ITimeDrivenVirtuals>(m_Target);
    if (slots.SetTime != nullptr)
        slots.SetTime(m_Target, playable.GetHandle().GetTime());
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::GameObject;
using RazezAraruz::Transform;
using RazezAraruz::Timeline::DirectorSyncBehaviour;
using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;
using RazezAraruz::Timeline::ObjectActivationBehaviour;
using RazezAraruz::Timeline::ParticleSimulationBehaviour;
using RazezAraruz::Timeline::PrefabSpawnBehaviour;
using RazezAraruz::Timeline::TimeDriverBehaviour;

// The numbers are given explicitly, so changing the order of these lines changes no value.
SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::ControlPostPlayback, kTimelineNamespace, "ControlPostPlayback",
                     kTimelineFileName)
{
    builder.Value("Active", 0);
    builder.Value("Inactive", 1);
    builder.Value("Revert", 2);
}

SCRIPTING_INTERFACE(RazezAraruz::Timeline::ITimeDriven, kTimelineNamespace, "ITimeDriven", kTimelineFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ITimeDriven.members.inc"
}

// The five behaviours are registered alike, as public and serializable classes whose members come
// from the same lists that defined them above.
SCRIPTING_CLASS(RazezAraruz::Timeline::ObjectActivationBehaviour, kTimelineNamespace,
                "ObjectActivationBehaviour", kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ObjectActivationBehaviour.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::DirectorSyncBehaviour, kTimelineNamespace, "DirectorSyncBehaviour",
                kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/DirectorSyncBehaviour.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ParticleSimulationBehaviour, kTimelineNamespace,
                "ParticleSimulationBehaviour", kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ParticleSimulationBehaviour.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::PrefabSpawnBehaviour, kTimelineNamespace, "PrefabSpawnBehaviour",
                kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/PrefabSpawnBehaviour.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::TimeDriverBehaviour, kTimelineNamespace, "TimeDriverBehaviour",
                kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/TimeDriverBehaviour.members.inc"
}
