/*
 * Ties a graph's outputs to the playables that feed them and drives the per-frame walks over those
 * playables. PrepareFrame walks from the source and records connection changes. Process, which
 * script outputs register for the update stage, walks again from the same source and calls
 * ProcessFrame on the playables that are running. The source is held as a handle, so each walk
 * resolves it afresh and does nothing when it is gone.
 */
#include "Runtime/Director/Core/PlayableOutput.h"

#include <unordered_set>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableTraversal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

void PlayableProcessEntryList::Add(PlayableOutputProcessFunction function, DirectorStage stage)
{
    // Entries past kCapacity are logged and dropped; those already added stay in place.
    if (m_Count == kCapacity)
    {
        ErrorString("PlayableOutput: too many process entries for one output");
        return;
    }
    m_Entries[m_Count++] = PlayableProcessEntry{function, stage};
}

PlayableOutput::PlayableOutput(PlayableGraph* graph) : m_Graph(graph) {}

PlayableOutput::~PlayableOutput()
{
    ReleaseOutputNode(m_HandleNode);
    m_HandleNode = nullptr;
    ReleaseGCHandle(m_UserData);
}

void PlayableOutput::OnDestroy() {}

ScriptingClassPtr PlayableOutput::GetScriptClass() const
{
    return GetCoreScriptingClasses().playableOutput;
}

void PlayableOutput::RegisterStageCallbacks(PlayableProcessEntryList&) {}

bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    if (playable == nullptr)
    {
        m_Source = NullPlayableHandle<Playable>();
        return true;
    }
    // A script playable fits an output of any kind, while other kinds must match the output's own.
    // A refusal leaves the previous source connected.
    if (playable->GetOutputKind() != PlayableOutputKind::kScript &&
        playable->GetOutputKind() != GetOutputKind())
        return false;
    m_ConnectionsChanged = true;
    m_Source = playable->GetHandle();
    return true;
}

void PlayableOutput::OnReferenceDestroyed(void*) {}

void PlayableOutput::NotifySourceChanged() {}

void PlayableOutput::OnPrepareFrame(const FrameInfo&) {}

HPlayableOutput PlayableOutput::GetHandle()
{
    return GetOrTakeHandle<PlayableOutput>(m_HandleNode, &AcquireOutputNode, this);
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    Playable* source = m_Source.Resolve();
    // A destroyed playable stays allocated until the graph's deferred cleanup, so its handle can
    // still resolve. The mark makes it count as no source here; GetSourcePlayableRaw skips that
    // test.
    return source != nullptr && !source->IsDestroyed() ? source : nullptr;
}

Playable* PlayableOutput::GetSourcePlayableRaw() const
{
    return m_Source.Resolve();
}

void PlayableOutput::SetUserData(ScriptingObjectPtr object)
{
    // The old handle goes first in either case, so passing null just clears the user data.
    ReleaseGCHandle(m_UserData);
    if (object != nullptr)
        AcquireStrongGCHandle(m_UserData, object);
}

ScriptingObjectPtr PlayableOutput::GetUserData() const
{
    return GetGCHandleTarget(m_UserData);
}

void PlayableOutput::PrepareFrame(const FrameInfo& frame, int32_t position)
{
    // The source is picked before the hook runs, so a source set inside OnPrepareFrame counts from
    // the next call. The hook runs even without a source.
    Playable* source = GetSourcePlayable();
    OnPrepareFrame(frame);
    if (source == nullptr)
        return;
    // The walk works on a copy, which keeps its writes out of the caller's frame.
    FrameInfo copy = frame;
    PlayableVisit visit;
    visit.frame = &copy;
    visit.node = source;
    visit.port = position;
    visit.remainingDelta = frame.deltaTime;
    visit.weight = 1.0f;
    PlayableVisitor visitor{&PrepareVisitCallback, true};
    VisitPlayables(visitor, visit);
    if (!visitor.workerFlag && frame.onWorker != 0 && m_Graph != nullptr)
        m_Graph->ForbidWorkerJobs();
    if (visit.changed)
        m_ConnectionsChanged = true;
}

void PlayableOutput::CleanUp()
{
    OnDestroy();
    ReleaseOutputNode(m_HandleNode);
    // The destructor releases this node too, so the null keeps it from being released twice.
    m_HandleNode = nullptr;
    ReleaseGCHandle(m_UserData);
}

ScriptingClassPtr ScriptPlayableOutput::GetScriptClass() const
{
    return GetCoreScriptingClasses().scriptPlayableOutput;
}

bool ScriptPlayableOutput::IsOfScriptClass(ScriptingClassPtr klass) const
{
    return klass == GetScriptClass() || klass == GetCoreScriptingClasses().scriptPlayableOutput;
}

void ScriptPlayableOutput::RegisterStageCallbacks(PlayableProcessEntryList& list)
{
    list.Add(&ScriptPlayableOutput::Process, DirectorStage::kUpdate);
}

namespace
{
// The playables one output's process walk has processed (the walk runs on the main thread only): a
// playable reached again through another consumer is not processed or descended into again, so a
// script's lattice of shared inputs costs one visit per playable rather than one per path.
std::unordered_set<const Playable*>* g_Processed = nullptr;

bool ProcessVisitCallback(PlayableVisit& visit)
{
    // Tested before the insert: a playable refused on one path is not recorded. If it is reached
    // first with a parent delay of 0.5 and later with 0, the second visit still processes it.
    if (visit.frame->effectiveParentDelay > 0.0 || visit.node->GetPlayState() != PlayState::kPlaying)
        return false;
    if (!g_Processed->insert(visit.node).second)
        return false;
    visit.node->ProcessFrame(visit.port, *visit.frame);
    return true;
}
} // namespace

void ScriptPlayableOutput::Process(PlayableOutput* const* outputs, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        PlayableOutput* output = outputs[i];
        Playable* source = output->GetSourcePlayable();
        if (source == nullptr)
            continue;
        PlayableGraph* graph = output->GetGraph();
        // A ProcessFrame that evaluates its own graph ends up back here; that output is skipped
        // and the loop goes on.
        if (graph->IsInEvaluation())
        {
            ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
            continue;
        }
        graph->SetInEvaluation(true);
        FrameInfo frame;
        frame.frameId = source->GetLastVisitedFrame();
        frame.deltaTime = graph->GetLastDeltaTime();
        frame.playerData = output->GetUserData();
        frame.output = output;
        PlayableVisit visit;
        visit.frame = &frame;
        visit.node = source;
        visit.port = output->GetSourceOutputPort();
        visit.remainingDelta = graph->GetLastDeltaTime();
        // The set is fresh for each output, so a playable feeding two outputs can be processed
        // twice, once for each.
        std::unordered_set<const Playable*> processed;
        std::unordered_set<const Playable*>* outer = g_Processed;
        g_Processed = &processed;
        PlayableVisitor visitor{&ProcessVisitCallback, true};
        VisitPlayables(visitor, visit);
        // Restores the set of an enclosing walk, which exists when a ProcessFrame evaluated a
        // different graph.
        g_Processed = outer;
        // Must be cleared before the next output, which may belong to the same graph and would be
        // refused as recursive.
        graph->SetInEvaluation(false);
    }
}
