/*
 * Builds the mixer that switches a bound game object on and off, and registers the track, its clip
 * asset and the mixer with the scripting runtime. When a graph is compiled, CreateTrackMixerBody
 * creates the mixer, gives it the bound object and the post-playback action, and keeps a pointer
 * to it in m_Mixer. The clip assets add playables that produce nothing themselves; what counts is
 * the weight of the mixer input they sit on. ProcessFrame turns those weights into one SetActive
 * call. A post-playback action set later reaches the existing mixer through RefreshMixer.
 */
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.Timeline/TrackDeclarations.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableGraph;

Playable ActivationClipAsset::CreatePlayableBody(PlayableGraph graph, GameObject*)
{
    // The playable has 0 inputs and no behaviour of its own; it just occupies a mixer input, so
    // that the input has a weight to read.
    return Playable::Create(graph, 0);
}

ClipFeatures ActivationClipAsset::FeaturesBody()
{
    return ClipFeatures::None;
}
#define SCRIPTING_MEMBERS_DEFINE ActivationClipAsset
#include "Managed/RazezAraruz.Timeline/ActivationClipAsset.members.inc"

#define SCRIPTING_MEMBERS_DEFINE ActivationMixerBehaviour
#include "Managed/RazezAraruz.Timeline/ActivationMixerBehaviour.members.inc"
RazezAraruz::GameObject* ActivationMixerBehaviour::get_boundObject()
{
    return m_BoundObject;
}
RazezAraruz::Timeline::PostPlaybackAction ActivationMixerBehaviour::get_postPlayback()
{
    return m_PostPlayback;
}
void ActivationMixerBehaviour::set_postPlayback(PostPlaybackAction value)
{
    m_PostPlayback = value;
}
Playables::ScriptPlayable<ActivationMixerBehaviour> ActivationMixerBehaviour::Create(PlayableGraph graph,
                                                                                     std::int32_t inputCount)
{
    return Playables::ScriptPlayable<ActivationMixerBehaviour>::Create(graph, inputCount);
}

void ActivationMixerBehaviour::set_boundObject(GameObject* value)
{
    m_BoundObject = value;
    // Samples the object's own active flag at binding; in CreateTrackMixerBody that is before the
    // new mixer has processed a frame. The op_Implicit test comes first, so get_activeSelf is not
    // called on a null object and false is stored instead.
    m_BoundWasActive = RazezAraruz::Object::op_Implicit(value) && value->get_activeSelf();
}

void ActivationMixerBehaviour::ProcessFrame(Playable playable, Playables::FrameData, scripting::Object*)
{
    // Without a usable bound object the frame changes nothing.
    if (!RazezAraruz::Object::op_Implicit(m_BoundObject))
        return;
    Playables::PlayableHandle handle = playable.GetHandle();
    const std::int32_t count = handle.GetInputCount();
    bool active = false;
    // Stops at the first positive weight: with weights 0, 1, 0 it ends after index 1 with active
    // true. With no inputs the loop does not run and active stays false, which is how an empty
    // track switches its object off.
    for (std::int32_t i = 0; i < count && !active; ++i)
        active = handle.GetInputWeightFromIndex(i) > 0.0f;
    // Applied on every processed frame, so a change that a script makes to the object's active
    // flag lasts only until the next one.
    m_BoundObject->SetActive(active);
}

void ActivationSequenceTrack::Construct()
{
    SequenceTrack::Construct();
    // LeaveAsIs is 3, so it has to be set explicitly; a zeroed field would read as Active.
    m_PostPlayback = PostPlaybackAction::LeaveAsIs;
}

#define SCRIPTING_MEMBERS_DEFINE ActivationSequenceTrack
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.members.inc"
RazezAraruz::Timeline::PostPlaybackAction ActivationSequenceTrack::get_postPlayback()
{
    return m_PostPlayback;
}
void ActivationSequenceTrack::set_postPlayback(PostPlaybackAction value)
{
    m_PostPlayback = value;
    // Must follow the assignment, because RefreshMixer copies the stored field.
    RefreshMixer();
}

void ActivationSequenceTrack::RefreshMixer()
{
    // Before a graph has been compiled there is no mixer; the value then waits in m_PostPlayback
    // until CreateTrackMixerBody passes it on.
    if (m_Mixer != nullptr)
        m_Mixer->set_postPlayback(m_PostPlayback);
}

Playable ActivationSequenceTrack::CreateTrackMixerBody(PlayableGraph graph, GameObject* owner,
                                                       std::int32_t inputCount)
{
    auto mixer = ActivationMixerBehaviour::Create(graph, inputCount);
    // A new compile replaces the pointer, so later changes reach the newest mixer and not those of
    // earlier graphs.
    m_Mixer = mixer.GetBehaviour();
    if (m_Mixer != nullptr)
    {
        // With no director there is no binding to look up; the mixer is still returned and
        // ProcessFrame does nothing.
        if (scripting::Object* director = DirectorOf(owner))
        {
            // Only a game object binds; anything else leaves the mixer inert.
            GameObject* bound = GetBoundGameObject(director);
            if (scripting::ObjectIsInstance(bound, GameObject::ManagedClass()) != nullptr)
                m_Mixer->set_boundObject(bound);
        }
        // Set whether or not an object was bound.
        m_Mixer->set_postPlayback(m_PostPlayback);
    }
    return Playable{mixer.GetHandle()};
}

bool ActivationSequenceTrack::IsCompilableBody()
{
    // A muted track with clips gives false, a muted track without clips true, and an unmuted track
    // true in either case.
    return get_isEmpty() || !m_Muted;
}

void ActivationSequenceTrack::GatherPropertiesBody(scripting::Object* director, IPropertyCollector* collector)
{
    // An unbound track has no object to report, so it adds nothing to the collector.
    if (GameObject* bound = GetBoundGameObject(director))
        collector->AddFromName(bound, scripting::StringNew(kActivePropertyName));
}

void ActivationSequenceTrack::OnCreateClipBody(SequenceClip* clip)
{
    clip->m_DisplayName = scripting::StringNew(kClipLabel);
}
} // namespace RazezAraruz::Timeline

using RazezAraruz::GameObject;
using RazezAraruz::Timeline::ActivationMixerBehaviour;
using RazezAraruz::Timeline::ActivationSequenceTrack;
using RazezAraruz::Timeline::kTimelineFileName;
using RazezAraruz::Timeline::kTimelineNamespace;

// These numbers repeat the enum in the header, and the two must change together.
SCRIPTING_VALUE_TYPE(RazezAraruz::Timeline::PostPlaybackAction, kTimelineNamespace, "PostPlaybackAction",
                     kTimelineFileName)
{
    builder.Value("Active", 0);
    builder.Value("Inactive", 1);
    builder.Value("Revert", 2);
    builder.Value("LeaveAsIs", 3);
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ActivationClipAsset, kTimelineNamespace, "ActivationClipAsset",
                kTimelineFileName)
{
    using RazezAraruz::Playables::PlayableAssetVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Implements<RazezAraruz::Timeline::IClipFeatureSource>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ActivationClipAsset.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ActivationMixerBehaviour, kTimelineNamespace,
                "ActivationMixerBehaviour", kTimelineFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ActivationMixerBehaviour.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::Timeline::ActivationSequenceTrack, kTimelineNamespace, "ActivationSequenceTrack",
                kTimelineFileName)
{
    using RazezAraruz::Timeline::ActivationClipAsset;
    using RazezAraruz::Timeline::ActivationSequenceTrack;
    using RazezAraruz::Timeline::BindingKindAttribute;
    using RazezAraruz::Timeline::ClipKindAttribute;
    using RazezAraruz::Timeline::SequenceTrackVirtuals;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // Clips of this track carry an ActivationClipAsset.
    builder.Attribute<ClipKindAttribute>(ActivationClipAsset::ManagedClass());
    // The declared binding kind agrees with the instance test in CreateTrackMixerBody, which
    // accepts nothing but a GameObject.
    builder.Attribute<BindingKindAttribute>(RazezAraruz::GameObject::ManagedClass());
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/ActivationSequenceTrack.members.inc"
}
