/*
 * Builds the playable tree of a control clip and reports the clip's length, features and previewed
 * properties. Building resolves the scene object or makes a prefab instance, collects what is to
 * be driven on it, and joins one behaviour playable per target under a common root. The length and
 * loop flag are measured from those directors and particle systems and kept on the asset, so the
 * getters answer with the latest measurement. Two static lists, of prefabs being made and
 * directors gathering, stop clips that lead back to themselves from recursing without end.
 */
#include "Managed/RazezAraruz.Timeline/ControlSequenceTrack.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.DirectorModule/DirectorModule.h"
#include "Managed/RazezAraruz.ParticleSystemModule/ParticleSystemModule.h"
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceAsset.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableBinding;
using Playables::PlayableDirector;
using Playables::PlayableGraph;

namespace
{
// The prefabs whose control playables are being made (an entry lives while its call is on the stack).
std::vector<const void*>& PrefabsBeingMade()
{
    // Holds bare addresses for comparison; nothing here owns a prefab. Nested calls add and remove
    // in stack order, so one list serves clips inside clips.
    static std::vector<const void*> prefabs;
    return prefabs;
}

// The directors gathering preview properties (an entry lives while its call is on the stack).
std::vector<const void*>& DirectorsGathering()
{
    static std::vector<const void*> directors;
    return directors;
}

// Takes the director off the list on whichever return leaves the gathering. Build it after the
// push: the destructor erases what it finds, and erasing the end iterator is undefined.
struct GatherGuard
{
    const void* director;
    ~GatherGuard()
    {
        auto& gathering = DirectorsGathering();
        gathering.erase(std::find(gathering.begin(), gathering.end(), director));
    }
};

// Like the gathering guard, but it may be built before anything was pushed. A null prefab means
// this call owns no entry, so the early return for a repeated prefab leaves the outer call's entry
// in place.
struct PrefabGuard
{
    const void* prefab;
    ~PrefabGuard()
    {
        if (prefab == nullptr)
            return;
        auto& made = PrefabsBeingMade();
        made.erase(std::find(made.begin(), made.end(), prefab));
    }
};
} // namespace

// A new clip drives everything it finds, descendants included, and has the default length until a
// source is measured.
void ControlClipAsset::Construct()
{
    ScriptableObject::Construct();
    m_UpdateParticles = true;
    m_UpdateDirectors = true;
    m_UpdateTimeDriven = true;
    m_SearchHierarchy = true;
    m_Active = true;
    m_PostPlayback = ControlPostPlayback::Revert;
    m_Duration = PlayableBinding::DefaultDuration;
}

#define SCRIPTING_MEMBERS_DEFINE ControlClipAsset
#include "Managed/RazezAraruz.Timeline/ControlClipAsset.members.inc"
// Zero marks a seed not chosen yet, which is why the draw starts at 1. The first request stores
// its result, so the clip's particle behaviours, and later builds from this asset, share one seed.
std::uint32_t ControlClipAsset::get_particleSeed()
{
    if (m_ParticleSeed == 0)
        m_ParticleSeed = static_cast<std::uint32_t>(Random::RangeInt(1, 10000));
    return m_ParticleSeed;
}

// Measures nothing itself: the value comes from Construct, RefreshFromSource or the last
// CreatePlayableBody.
double ControlClipAsset::DurationBody()
{
    return m_Duration;
}

// Clip-in and speed are offered whatever the source is; looping depends on the last measurement
// having found a looping director or particle system. The flags are combined as integers because
// the enum is scoped.
ClipFeatures ControlClipAsset::FeaturesBody()
{
    std::int32_t features = static_cast<std::int32_t>(ClipFeatures::ClipIn) |
                            static_cast<std::int32_t>(ClipFeatures::SpeedMultiplier);
    if (m_SupportsLoop)
        features |= static_cast<std::int32_t>(ClipFeatures::Looping);
    return static_cast<ClipFeatures>(features);
}

// Gives null when no source reference is set, so callers test the result before use.
GameObject* ControlClipAsset::ResolveSource(scripting::Object* resolver)
{
    return m_SourceObject != nullptr ? m_SourceObject->Resolve(resolver) : nullptr;
}

// Gives an empty list for a null or destroyed object, so callers may pass an unresolved source.
// With the hierarchy search, directors on inactive descendants are included too; without it, those
// on the object itself.
std::vector<PlayableDirector*> ControlClipAsset::DirectorsOf(GameObject* object)
{
    std::vector<PlayableDirector*> directors;
    if (!RazezAraruz::Object::op_Implicit(object))
        return directors;
    scripting::SystemType* type = scripting::ClassGetSystemType(PlayableDirector::ManagedClass());
    scripting::Array* found =
        m_SearchHierarchy ? object->GetComponentsInChildren(type, true) : object->GetComponents(type);
    for (std::size_t i = 0; i < scripting::ArrayLength(found); ++i)
        if (auto* director = static_cast<PlayableDirector*>(scripting::ObjectIsInstance(
                scripting::ArrayData<scripting::Object*>(found)[i], PlayableDirector::ManagedClass())))
            directors.push_back(director);
    return directors;
}

std::vector<ParticleSystem*> ControlClipAsset::ParticleSystemsOf(GameObject* object)
{
    std::vector<ParticleSystem*> systems;
    if (!RazezAraruz::Object::op_Implicit(object))
        return systems;
    scripting::SystemType* type = scripting::ClassGetSystemType(ParticleSystem::ManagedClass());
    scripting::Array* found =
        m_SearchHierarchy ? object->GetComponentsInChildren(type, true) : object->GetComponents(type);
    for (std::size_t i = 0; i < scripting::ArrayLength(found); ++i)
        if (auto* system = static_cast<ParticleSystem*>(scripting::ObjectIsInstance(
                scripting::ArrayData<scripting::Object*>(found)[i], ParticleSystem::ManagedClass())))
            systems.push_back(system);
    return systems;
}

namespace
{
// Goes depth first and stops on a branch at the first object with a particle system. If A has
// children B and D, both with systems, and B has a child C with one, the roots are B and D; C is
// left to B.
void CollectParticleRoots(Transform* transform, std::vector<ParticleSystem*>& roots, int depth)
{
    // Transform hierarchies are trees; the bound only keeps a damaged one from recursing without end.
    if (!RazezAraruz::Object::op_Implicit(transform) || depth > 1024)
        return;
    if (auto* system = transform->GetComponent<ParticleSystem>(); RazezAraruz::Object::op_Implicit(system))
    {
        roots.push_back(system);
        return;
    }
    const std::int32_t count = transform->get_childCount();
    for (std::int32_t i = 0; i < count; ++i)
        CollectParticleRoots(transform->GetChild(i), roots, depth + 1);
}
} // namespace

// The systems to be given a behaviour, as opposed to ParticleSystemsOf, which also lists nested
// ones. A behaviour simulates its system with children, so driving a nested system as well would
// advance it twice.
std::vector<ParticleSystem*> ControlClipAsset::ParticleRoots(GameObject* object)
{
    if (!m_SearchHierarchy || !RazezAraruz::Object::op_Implicit(object))
        return ParticleSystemsOf(object);
    std::vector<ParticleSystem*> roots;
    CollectParticleRoots(object->get_transform(), roots, 0);
    return roots;
}

// Takes the longest length found, and loops if any one source loops: a director of 2 s and a
// looping system of 5 s give 5 s with looping. Two empty lists leave the stored values alone, so a
// caller wanting defaults sets them first.
void ControlClipAsset::UpdateDurationAndLoop(const std::vector<PlayableDirector*>& directors,
                                             const std::vector<ParticleSystem*>& systems)
{
    if (directors.empty() && systems.empty())
        return;
    // Stays at minus infinity if the lists held just destroyed objects or directors without an
    // asset; the default duration is used then.
    double longest = -std::numeric_limits<double>::infinity();
    bool loop = false;
    for (PlayableDirector* director : directors)
    {
        if (!RazezAraruz::Object::op_Implicit(director))
            continue;
        PlayableAsset* asset = director->get_playableAsset();
        if (!RazezAraruz::Object::op_Implicit(asset))
            continue;
        double length = asset->get_duration();
        // A sequence's last tick is still inside it: the clip lasts one tick longer.
        std::int64_t ticks = 0;
        // An empty sequence keeps its zero length, and the largest tick value is left out because
        // it has no tick after it.
        if (scripting::ObjectIsInstance(asset, SequenceAsset::ManagedClass()) != nullptr && length > 0.0 &&
            TickTime::TryNearestTick(length, ticks) && ticks < std::numeric_limits<std::int64_t>::max())
            length = TickTime::FromTicks(ticks).OneTickAfter().ToSeconds();
        longest = std::max(longest, length);
        loop = loop || director->get_extrapolationMode() == Playables::DirectorWrapMode::Loop;
    }
    for (ParticleSystem* system : systems)
    {
        if (!RazezAraruz::Object::op_Implicit(system))
            continue;
        ParticleSystemMainModule main = system->get_main();
        longest = std::max(longest, static_cast<double>(main.get_duration()));
        loop = loop || main.get_loop();
    }
    m_Duration =
        longest == -std::numeric_limits<double>::infinity() ? PlayableBinding::DefaultDuration : longest;
    m_SupportsLoop = loop;
}

// Measures without building playables. A scene object that resolves comes before the prefab, which
// is measured as the asset itself, with no instance made. With neither, the length and the clip's
// name stay as they were.
void ControlClipAsset::RefreshFromSource(SequenceClip* clip, scripting::Object* resolver)
{
    GameObject* source = resolver != nullptr ? ResolveSource(resolver) : nullptr;
    if (!RazezAraruz::Object::op_Implicit(source) && RazezAraruz::Object::op_Implicit(m_Prefab))
        source = m_Prefab;
    if (!RazezAraruz::Object::op_Implicit(source))
        return;
    // Nested particle systems count here as well; CreatePlayableBody measures again from the roots
    // when it builds.
    UpdateDurationAndLoop(DirectorsOf(source), ParticleSystemsOf(source));
    if (clip != nullptr)
        clip->m_DisplayName = source->get_name();
}

// Lists nothing when a prefab is set, since the directors then driven belong to an instance that
// exists only once the playable is made. Directors playing other kinds of asset are left out.
scripting::List<PlayableDirector*>* ControlClipAsset::ControlledSequenceDirectors(scripting::Object* resolver)
{
    auto* list = scripting::List<PlayableDirector*>::New();
    if (!m_UpdateDirectors || RazezAraruz::Object::op_Implicit(m_Prefab))
        return list;
    GameObject* source = resolver != nullptr ? ResolveSource(resolver) : nullptr;
    for (PlayableDirector* director : DirectorsOf(source))
        if (scripting::ObjectIsInstance(director->get_playableAsset(), SequenceAsset::ManagedClass()) !=
            nullptr)
            list->Add(director);
    return list;
}

// Registers what driving the source may change. Directors can form a ring: if D's clip drives N
// and N's clip drives D, the call for D gathers N's sequence, which comes back with D, finds it on
// the list and returns.
void ControlClipAsset::GatherPropertiesBody(scripting::Object* director, IPropertyCollector* collector)
{
    auto& gathering = DirectorsGathering();
    if (director == nullptr || collector == nullptr ||
        std::find(gathering.begin(), gathering.end(), director) != gathering.end())
        return;
    // Pushed after the check above, so a director is on the list at most once and the guard
    // removes this call's own entry.
    gathering.push_back(director);
    GatherGuard guard{director};
    GameObject* source = ResolveSource(director);
    if (!RazezAraruz::Object::op_Implicit(source))
        return;
    // Looks through the whole hierarchy whatever m_SearchHierarchy says, because the particle
    // behaviour also gives fixed seeds to systems below the one it drives.
    scripting::Array* systems =
        source->GetComponentsInChildren(scripting::ClassGetSystemType(ParticleSystem::ManagedClass()), true);
    for (std::size_t i = 0; i < scripting::ArrayLength(systems); ++i)
        if (auto* system = static_cast<ParticleSystem*>(scripting::ObjectIsInstance(
                scripting::ArrayData<scripting::Object*>(systems)[i], ParticleSystem::ManagedClass())))
        {
            collector->AddFromName(system, scripting::StringNew(kSeedPropertyName));
            collector->AddFromName(system, scripting::StringNew(kAutoSeedPropertyName));
        }
    if (m_Active)
        collector->AddFromName(source, scripting::StringNew(ActivationSequenceTrack::kActivePropertyName));
    scripting::Array* scripts =
        source->GetComponentsInChildren(scripting::ClassGetSystemType(MonoBehaviour::ManagedClass()), false);
    for (std::size_t i = 0; i < scripting::ArrayLength(scripts); ++i)
    {
        auto* script = static_cast<MonoBehaviour*>(scripting::ObjectIsInstance(
            scripting::ArrayData<scripting::Object*>(scripts)[i], MonoBehaviour::ManagedClass()));
        if (script == nullptr || scripting::ObjectIsInstance(script, ITimeDriven::ManagedClass()) == nullptr)
            continue;
        // A time-driven script that can name its own properties does so; for one that can't, the
        // whole component is registered, as what SetTime changes is unknown here.
        auto gather = scripting::ObjectIsInstance(script, IPropertyPreview::ManagedClass()) != nullptr
                          ? scripting::VirtualsOf<IPropertyPreviewVirtuals>(script).GatherProperties
                          : nullptr;
        if (gather != nullptr)
            gather(script, director, collector);
        else
            collector->AddFromName(script, scripting::StringNew(kWholeComponentName));
    }
    // Each nested sequence gathers with its nested director as the resolver, so its clips find
    // their sources through that director. This is the step that can re-enter this method.
    for (PlayableDirector* nested : DirectorsOf(source))
        if (auto* sequence = static_cast<SequenceAsset*>(
                scripting::ObjectIsInstance(nested->get_playableAsset(), SequenceAsset::ManagedClass())))
            sequence->GatherProperties(nested, collector);
}

// The order matters: the prefab instance comes first because it becomes the source, then targets
// are collected and measured, then the flags are settled, then behaviours are made, and the root
// last, when the number of inputs is known.
Playable ControlClipAsset::CreatePlayableBody(PlayableGraph graph, GameObject* owner)
{
    const bool hasPrefab = RazezAraruz::Object::op_Implicit(m_Prefab);
    PrefabGuard guard{nullptr};
    if (hasPrefab)
    {
        auto& made = PrefabsBeingMade();
        // The instance may hold a director whose own control clip names the same prefab, and each
        // instance would then make another. The inner call gets a playable without inputs instead.
        if (std::find(made.begin(), made.end(), m_Prefab) != made.end())
        {
            Debug::LogWarning(
                scripting::StringNew("A control clip makes its prefab again inside its own instance; "
                                     "the inner clip plays nothing."));
            return Playable::Create(graph, 0);
        }
        made.push_back(m_Prefab);
        guard.prefab = m_Prefab;
    }
    GameObject* source = ResolveSource(graph.GetResolver());
    std::vector<Playable> playables;
    if (hasPrefab)
    {
        // With a prefab, the resolved object serves just as the parent of the instance. From here
        // on the instance is the source, so the behaviours below drive it and not the parent.
        Transform* parent = RazezAraruz::Object::op_Implicit(source) ? source->get_transform() : nullptr;
        auto spawn = PrefabSpawnBehaviour::Create(graph, m_Prefab, parent);
        PrefabSpawnBehaviour* behaviour = spawn.GetBehaviour();
        source = behaviour != nullptr ? behaviour->get_instance() : nullptr;
        playables.push_back(Playable{spawn.GetHandle()});
    }
    // Reset first because UpdateDurationAndLoop changes nothing for empty lists; the length of an
    // earlier build would otherwise remain.
    m_Duration = PlayableBinding::DefaultDuration;
    m_SupportsLoop = false;
    Playable root = Playable::Null;
    if (RazezAraruz::Object::op_Implicit(source))
    {
        const std::vector<PlayableDirector*> directors =
            m_UpdateDirectors ? DirectorsOf(source) : std::vector<PlayableDirector*>();
        const std::vector<ParticleSystem*> systems =
            m_UpdateParticles ? ParticleRoots(source) : std::vector<ParticleSystem*>();
        UpdateDurationAndLoop(directors, systems);
        // Remembers the asset the owner is playing, which is compared with the nested directors'
        // assets below.
        if (RazezAraruz::Object::op_Implicit(owner))
            if (auto* own = owner->GetComponent<PlayableDirector>(); RazezAraruz::Object::op_Implicit(own))
                m_ControlledDirectorAsset = own->get_playableAsset();
        // Switching this object off would also switch off the director playing the clip. Without
        // the hierarchy search, the directors found are those on the owner's object, so none is
        // driven; with it, those on descendants still can be. Both flags must be settled before
        // the blocks below read them.
        if (source == owner && !hasPrefab)
        {
            Debug::LogWarning(scripting::StringNew("A control clip names the object of its own director; "
                                                   "it does not switch it on and off."));
            m_Active = false;
            if (!m_SearchHierarchy)
                m_UpdateDirectors = false;
        }
        if (m_Active)
        {
            auto activation = ObjectActivationBehaviour::Create(graph, source, m_PostPlayback);
            if (activation.GetHandle().IsValid())
                playables.push_back(Playable{activation.GetHandle()});
        }
        if (m_UpdateDirectors)
            for (PlayableDirector* director : directors)
            {
                if (!RazezAraruz::Object::op_Implicit(director))
                    continue;
                // A director playing the owner's asset would run this same clip again, so it gets
                // no behaviour. In a prefab instance it is also disabled, to keep it from playing
                // by itself; in the scene it may be the owner's own director and is left alone.
                if (director->get_playableAsset() != m_ControlledDirectorAsset)
                    playables.push_back(Playable{DirectorSyncBehaviour::Create(graph, director).GetHandle()});
                else if (hasPrefab)
                    director->set_enabled(false);
            }
        // The seed is asked for inside the loop, so a clip without particle systems never draws
        // one.
        if (m_UpdateParticles)
            for (ParticleSystem* system : systems)
                if (RazezAraruz::Object::op_Implicit(system))
                    playables.push_back(Playable{
                        ParticleSimulationBehaviour::Create(graph, system, get_particleSeed()).GetHandle()});
        if (m_UpdateTimeDriven)
        {
            // Active scripts of the source and its active descendants, in component order.
            scripting::Array* scripts = source->GetComponentsInChildren(
                scripting::ClassGetSystemType(MonoBehaviour::ManagedClass()), false);
            for (std::size_t i = 0; i < scripting::ArrayLength(scripts); ++i)
            {
                scripting::Object* script = scripting::ArrayData<scripting::Object*>(scripts)[i];
                if (scripting::ObjectIsInstance(script, ITimeDriven::ManagedClass()) != nullptr)
                    playables.push_back(Playable{TimeDriverBehaviour::Create(graph, script).GetHandle()});
            }
        }
        // One input per collected playable: activation, two directors and one particle root make
        // four, on inputs 0 to 3 in that order. Full weight on each, since they act side by side
        // and are not blended.
        root = Playable::Create(graph, static_cast<std::int32_t>(playables.size()));
        for (std::size_t i = 0; i < playables.size(); ++i)
        {
            graph.Connect(playables[i], 0, root, static_cast<std::int32_t>(i));
            root.GetHandle().SetInputWeightFromIndex(static_cast<std::int32_t>(i), 1.0f);
        }
        // Passes a time set on the root on to its inputs, so that after a seek the behaviours see
        // the clip's new local time.
        root.GetHandle().SetPropagateSetTime(true);
    }
    // Without a live source there is no root; a playable with no inputs stands in, so the clip can
    // still be connected and does nothing.
    return root.GetHandle().IsValid() ? root : Playable::Create(graph, 0);
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::Timeline::ControlClipAsset;
using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

// The attribute ties the track to its clip type, ControlClipAsset.
SCRIPTING_CLASS(RazezAraruz::Timeline::ControlSequenceTrack, kTimelineNamespace, "ControlSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::ControlClipAsset;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Attribute<ClipKindAttribute>(ControlClipAsset::ManagedClass(), false);
}

// The two interfaces are what lets a caller holding a plain object find the clip's features and
// its property gathering by a type test, as GatherPropertiesBody does with scripts.
SCRIPTING_CLASS(RazezAraruz::Timeline::ControlClipAsset, kTimelineNamespace, "ControlClipAsset",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    using RazezAraruz::Timeline::ControlClipAsset;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
    builder.Implements<RazezAraruz::Timeline::IPropertyPreview>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ControlClipAsset.members.inc"
}
