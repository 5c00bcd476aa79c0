#pragma once
// SequencePlayer: the behaviour of a sequence's root script playable. Compile builds one sub-graph per
// compiled track (a parent track before its children, each connected to its parent's playable, or to
// the root) and, for a director's own graph, the outputs of every output track; each frame the
// player queries the interval index at the playable's time, disables the items that dropped out,
// evaluates the covering ones and lets the animation outputs renormalise their weights.
//
// A track whose object name is kRootTrackName stands for the root. The parent recursion follows
// stored data: a track already on the recursion (its own ancestor) or more than 256 levels down is
// not compiled, with an error logged.
//
// Threads: main thread only (the graph's prepare-frame traversal).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/Playables/ScriptPlayables.h"
#include "Managed/RazezAraruz.Timeline/AnimationWeightNormalizer.h"
#include "Managed/RazezAraruz.Timeline/RuntimeItems.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::Timeline
{
struct SequenceTrack;

// Each compiled track's playable.
using SequencePlayableCache = scripting::Dictionary<SequenceTrack*, Playables::Playable>;

struct SequencePlayer : Playables::PlayableBehaviour
{
    SCRIPTING_OBJECT(SequencePlayer, Playables::PlayableBehaviour)

    static constexpr const char* kRootTrackName = "__Root__";
    static constexpr std::int32_t kMaxDepth = 256;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/SequencePlayer.members.inc"

    // Null tracks or owner raise ArgumentNullException.
    static Playables::ScriptPlayable<SequencePlayer> Create(Playables::PlayableGraph graph,
                                                            scripting::List<SequenceTrack*>* tracks,
                                                            GameObject* owner, bool autoRebalance,
                                                            bool createOutputs);
    void Compile(Playables::PlayableGraph graph, Playables::Playable root,
                 scripting::List<SequenceTrack*>* tracks, GameObject* owner, bool autoRebalance,
                 bool createOutputs);

    void PrepareFrame(Playables::Playable playable, Playables::FrameData frameData);
    void Evaluate(Playables::Playable playable, Playables::FrameData frameData);

private:
    Playables::Playable CreateTrackPlayable(Playables::PlayableGraph graph, Playables::Playable root,
                                            SequenceTrack* track, GameObject* owner, bool createOutputs,
                                            std::int32_t depth);
    void CreateTrackOutput(Playables::PlayableGraph graph, SequenceTrack* track, Playables::Playable parent,
                           std::int32_t port);
};
} // namespace RazezAraruz::Timeline
