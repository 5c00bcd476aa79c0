/*
 * Builds a playable graph from a list of tracks, then drives it every frame. Compile walks the
 * tracks, and the recursion in CreateTrackPlayable makes a parent's playable exist before a child
 * is connected to it. Each track's CreatePlayableGraph is handed the interval index, which
 * Evaluate later queries by time, so Compile has to run before a frame can find items. The
 * active-item list carries one frame's result into the next, where an alternating bit shows which
 * items are no longer covered.
 */
#include "Managed/RazezAraruz.Timeline/SequencePlayer.h"

#include <string>

#include "Managed/RazezAraruz.AudioModule/AudioPlayables.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.Timeline/AnimationSequenceTrack.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::Timeline
{
using Playables::Playable;
using Playables::PlayableBinding;
using Playables::PlayableGraph;
using Playables::PlayableOutput;
using TrackList = scripting::List<SequenceTrack*>;
using Items = scripting::List<RuntimeItem*>;

// muteAudioScrubbing starts true; the statics block starts zeroed, so it holds the negation and no
// type initializer is needed.
struct SequencePlayerStatics
{
    bool s_AudioScrubbing;
};

namespace
{
struct SequencePlayerState
{
    // Hands out a reference, so the getter and the setter below work on one flag shared by all
    // players.
    static bool& AudioScrubbingAllowed()
    {
        return scripting::StaticsOf<SequencePlayer, SequencePlayerStatics>()->s_AudioScrubbing;
    }
};

// Gives the text for error messages: the placeholder stays when the object is not alive or has no
// name, so a message can still be built.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name = "<unnamed>";
    if (RazezAraruz::Object::IsAlive(object))
        if (scripting::String* text = object->get_name())
            scripting::StringToUtf8(text, name);
    return name;
}

bool NameIs(SequenceTrack* track, const char* name)
{
    return RazezAraruz::Object::IsAlive(track) && scripting::StringEqualsUtf8(track->get_name(), name);
}
} // namespace

bool SequencePlayer::get_muteAudioScrubbing()
{
    return !SequencePlayerState::AudioScrubbingAllowed();
}

void SequencePlayer::set_muteAudioScrubbing(bool value)
{
    SequencePlayerState::AudioScrubbingAllowed() = !value;
}

// Compile clears the callback list and the cache without a null check, so both have to exist
// before it runs.
void SequencePlayer::Construct()
{
    m_Index = IntervalIndex::New();
    m_ActiveItems = Items::New();
    m_CurrentItems = Items::New();
    m_ActiveBit = 0;
    m_EvaluateCallbacks = scripting::List<ISequenceEvaluateCallback*>::New();
    m_PlayableCache = scripting::Dictionary<SequenceTrack*, Playable>::New();
}

Playables::ScriptPlayable<SequencePlayer> SequencePlayer::Create(PlayableGraph graph, TrackList* tracks,
                                                                 GameObject* owner, bool autoRebalance,
                                                                 bool createOutputs)
{
    if (tracks == nullptr)
        scripting::RaiseArgumentNull("tracks");
    if (owner == nullptr)
        scripting::RaiseArgumentNull("go");
    // Starts with no inputs; CreateTrackPlayable adds one port for each track it connects.
    auto playable = Playables::ScriptPlayable<SequencePlayer>::Create(graph, 0);
    playable.GetHandle().SetTraversalMode(Playables::PlayableTraversalMode::Passthrough);
    if (SequencePlayer* player = playable.GetBehaviour())
        player->Compile(graph, playable, tracks, owner, autoRebalance, createOutputs);
    return playable;
}

void SequencePlayer::Compile(PlayableGraph graph, Playable root, TrackList* tracks, GameObject* owner, bool,
                             bool createOutputs)
{
    if (tracks == nullptr)
        scripting::RaiseArgumentNull("tracks");
    if (owner == nullptr)
        scripting::RaiseArgumentNull("go");
    const std::int32_t count = tracks->GetCount();
    // The loop below works on this copy, so a change to the caller's list while tracks create
    // their playables cannot disturb it.
    TrackList* copy = TrackList::New(count);
    for (std::int32_t i = 0; i < count; ++i)
        copy->Add(tracks->Data()[i]);
    m_CurrentItems = Items::New(3 * count);
    m_ActiveItems = Items::New(3 * count);
    m_EvaluateCallbacks->Clear();
    m_PlayableCache->Clear();
    for (std::int32_t i = 0; i < count; ++i)
    {
        SequenceTrack* track = copy->Data()[i];
        // The cache test skips a track listed twice and a parent that an earlier child already
        // pulled in: for the list [child, parent], the child's turn builds both and the parent's
        // turn does nothing.
        if (track == nullptr || !track->IsCompilable() || m_PlayableCache->ContainsKey(track))
            continue;
        track->SortClips();
        CreateTrackPlayable(graph, root, track, owner, createOutputs, 0);
    }
}

// Returns what a child of this track should connect to: the root for a track that is not
// compilable or carries the root name, the cached playable for one already built, Null for a
// refused one, otherwise a new playable. Compile ignores the result; only the recursion uses it.
Playable SequencePlayer::CreateTrackPlayable(PlayableGraph graph, Playable root, SequenceTrack* track,
                                             GameObject* owner, bool createOutputs, std::int32_t depth)
{
    if (!track->IsCompilable())
        return root;
    Playable cached;
    if (m_PlayableCache->TryGetValue(track, cached))
        return cached;
    if (NameIs(track, kRootTrackName))
        return root;
    // A stored track may be its own ancestor: such a track is not compiled at all (the walk logs
    // it), so the parent recursion below always ends.
    if (!track->WalkAncestors([](Playables::PlayableAsset*) { return false; }))
        return Playable::Null;
    // Stays the root when m_Parent is not a track, which ends the recursion.
    Playable parent = root;
    if (auto* parentTrack = static_cast<SequenceTrack*>(
            scripting::ObjectIsInstance(track->m_Parent, SequenceTrack::ManagedClass())))
    {
        // A stored track may be its own ancestor: the recursion would never reach a compiled parent.
        if (depth >= kMaxDepth || parentTrack == track)
        {
            Debug::LogError(scripting::StringNew(
                ("The track '" + NameOf(track) +
                 "' is its own ancestor or lies deeper than 256 levels; it is not compiled.")
                    .c_str()));
            return Playable::Null;
        }
        parent = CreateTrackPlayable(graph, root, parentTrack, owner, createOutputs, depth + 1);
    }
    Playable playable = track->CreatePlayableGraph(graph, owner, m_Index);
    if (!playable.GetHandle().IsValid())
    {
        std::string type = scripting::ClassGetName(scripting::ObjectGetClass(track));
        // Raising here also ends Compile, so the tracks after this one are not built.
        scripting::Raise(scripting::ExceptionNew(
            scripting::InvalidOperationException::ManagedClass(),
            (NameOf(track) + " (" + type + ") did not make a valid playable.").c_str()));
    }
    // The parent is invalid when the recursion refused it; this track's playable is then cached
    // without a connection or an output.
    if (parent.GetHandle().IsValid())
    {
        Playables::PlayableHandle parentHandle = parent.GetHandle();
        // The new input goes after the existing ones: a parent with 2 inputs gives port 2 and
        // grows to 3. The count has to grow before Connect, which needs the port to exist.
        const std::int32_t port = parentHandle.GetInputCount();
        parentHandle.SetInputCount(port + 1);
        const bool connected = graph.Connect(playable, 0, parent, port);
        parentHandle.SetInputWeightFromIndex(port, 1.0f);
        if (connected && createOutputs)
            CreateTrackOutput(graph, track, parent, parentHandle.GetInputCount() - 1);
    }
    // The track enters the cache only now, after its parent's recursion, so the ancestor checks
    // above, not the cache, are what stop a cycle.
    m_PlayableCache->Set(track, playable);
    return playable;
}

void SequencePlayer::CreateTrackOutput(PlayableGraph graph, SequenceTrack* track, Playable parent,
                                       std::int32_t port)
{
    if (track->get_isSubTrack())
        return;
    scripting::Array* bindings = track->get_outputs();
    for (std::size_t i = 0; i < scripting::ArrayLength(bindings); ++i)
    {
        PlayableBinding& binding = scripting::ArrayData<PlayableBinding>(bindings)[i];
        PlayableOutput output = binding.CreateOutput(graph);
        Playables::PlayableOutputHandle handle = output.GetHandle();
        if (!handle.IsValid())
            continue;
        handle.SetReferenceObject(binding.get_sourceObject());
        // The output reads from the parent, not from the track's own playable; the port number is
        // the input the track was just connected to, which tells the parent's tracks apart.
        handle.SetSourcePlayable(parent.GetHandle());
        handle.SetSourceOutputPort(port);
        handle.SetWeight(1.0f);
        // Both tests are needed: an animation track may also have bindings of another output type,
        // and those get no normalizer.
        if (scripting::ObjectIsInstance(track, AnimationSequenceTrack::ManagedClass()) != nullptr &&
            output.IsPlayableOutputOfType<Animations::AnimationPlayableOutput>())
            m_EvaluateCallbacks->Add(reinterpret_cast<ISequenceEvaluateCallback*>(
                AnimationWeightNormalizer::New(Animations::AnimationPlayableOutput::FromHandle(handle))));
        // The mute setting is read as the output is made; the setter itself touches no existing
        // output.
        if (output.IsPlayableOutputOfType<Audio::AudioPlayableOutput>())
            Audio::AudioPlayableOutput::FromHandle(handle).SetEvaluateOnSeek(!get_muteAudioScrubbing());
    }
}

void SequencePlayer::PrepareFrame(Playable playable, Playables::FrameData frameData)
{
    Evaluate(playable, frameData);
}

void SequencePlayer::Evaluate(Playable playable, Playables::FrameData frameData)
{
    if (m_Index == nullptr)
        return;
    const double time = playable.GetHandle().GetTime();
    // The bit alternates 0, 1, 0, so a hit from this frame differs from one left over from the
    // last without resetting any item. An item marked 1 last frame and missed now still reads 1
    // while the bit is 0, and the loop below disables it.
    m_ActiveBit = m_ActiveBit == 0 ? 1 : 0;
    m_CurrentItems->Clear();
    // A time outside the tick range raises here; the graph logs the callback's exception and the
    // frame goes on.
    m_Index->IntersectsWith(TickTime::NearestTick(time), m_ActiveBit, m_CurrentItems);
    for (std::int32_t i = 0; i < m_ActiveItems->GetCount(); ++i)
        if (RuntimeItem* item = m_ActiveItems->Data()[i]; item->get_intervalBit() != m_ActiveBit)
            item->set_enable(false);
    // Refilled only after the loop above has compared the old list, and kept for the next frame's
    // comparison.
    m_ActiveItems->Clear();
    for (std::int32_t i = 0; i < m_CurrentItems->GetCount(); ++i)
    {
        RuntimeItem* item = m_CurrentItems->Data()[i];
        item->EvaluateAt(time, frameData);
        m_ActiveItems->Add(item);
    }
    // Runs last, so the normalizers see the weights the items set in this frame.
    for (std::int32_t i = 0; i < m_EvaluateCallbacks->GetCount(); ++i)
        if (auto* normalizer = static_cast<AnimationWeightNormalizer*>(scripting::ObjectIsInstance(
                m_EvaluateCallbacks->Data()[i], AnimationWeightNormalizer::ManagedClass())))
            normalizer->Evaluate();
}
// The same member list is included to declare in the header, to define here and to register below,
// so a member is added or changed in the .inc file alone.
#define SCRIPTING_MEMBERS_DEFINE SequencePlayer
#include "Managed/RazezAraruz.Timeline/SequencePlayer.members.inc"
} // namespace RazezAraruz::Timeline

SCRIPTING_CLASS(RazezAraruz::Timeline::SequencePlayer, RazezAraruz::Timeline::kTimelineNamespace,
                "SequencePlayer", RazezAraruz::Timeline::kTimelineFileName)
{
    using RazezAraruz::Timeline::SequencePlayer;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.Timeline/SequencePlayer.members.inc"
}
