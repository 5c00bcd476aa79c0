/*
 * Keeps the playable graphs in a playing list and an idle list and advances the playing ones stage
 * by stage. Requests to play, stop or destroy a graph are pushed onto an atomic stack, and
 * RunStage applies them before it prepares graphs and calls the outputs' process functions. A
 * command that changes who runs where causes one rebuild of the per-stage schedule. SampleTime and
 * FixedSampleTime fill the time records the stages read, so each has to run before the stages it
 * covers: 0 and 1 use the fixed record, the later ones the frame record. The manager also caches
 * the script callbacks of playable classes until a domain change clears them.
 */
#include "Runtime/Director/Core/DirectorManager.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Director/Core/PlayableConnections.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<DirectorManager> g_Manager(kMemDirector, "Director", "DirectorManager", true, 16);
// The manager from the end of its constructor to the end of its destructor. While it is being
// released the lazy static no longer hands it out (and asking would wait on that very release), yet
// the destruction passes call scripts that reach it: they get it from here.
std::atomic<DirectorManager*> g_Live{nullptr};

// Both notifications ask with GetIfCreated, so an engine event does not bring a manager into being
// just to reset it.
void ClearCacheNotification()
{
    if (DirectorManager* manager = g_Manager.GetIfCreated())
        manager->ClearScriptMethodCache();
}

void TimeResetNotification()
{
    if (DirectorManager* manager = g_Manager.GetIfCreated())
        manager->RequestTimeReset();
}

// The constructor registers and the destructor unregisters by walking this one table, which keeps
// the two matched when an event is added.
const GlobalCallbackIndex kCacheClearLists[] = {
    kGlobalCallbackBeforeDomainUnload, kGlobalCallbackDomainLoaded, kGlobalCallbackBeforeCleanupAllObjects};

// Adds a non-negative step to a position with its fraction; a fraction above 1.0 carries.
void AddWithFraction(uint64_t& position, double& fraction, double step)
{
    // With position 10, fraction 0.75 and step 2.5, whole is 2, the position becomes 12 and the
    // fraction 1.25; the carry then gives 13 and 0.25. A negative step must not get here, because
    // its floor is cast to an unsigned type.
    const double whole = std::floor(step);
    position += static_cast<uint64_t>(whole);
    fraction += step - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= std::floor(fraction);
    }
}
} // namespace

DirectorManager& DirectorManager::Get()
{
    return *GetDirectorManager();
}

DirectorManager* GetDirectorManager()
{
    if (DirectorManager* live = g_Live.load(std::memory_order_acquire))
        return live;
    // Reached while no manager is published, that is before a constructor has finished or after a
    // destructor has cleared the pointer.
    return g_Manager.Get();
}

void DestroyDirectorManager()
{
    g_Manager.Release();
}

void DirectorManagerSetPaused(DirectorManager* manager, bool paused)
{
    if (manager != nullptr)
        manager->SetPaused(paused);
}

DirectorManager::DirectorManager()
{
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        m_WorkerLists[s] = dynamic_array<ScheduledGraph>(kMemDirector);
        m_MainLists[s] = dynamic_array<ScheduledGraph>(kMemDirector);
        m_ProcessLists[s] = dynamic_array<ProcessList>(kMemDirector);
    }
    for (GlobalCallbackIndex list : kCacheClearLists)
        GlobalCallbacksGet()[list].RegisterWith(&ClearCacheNotification);
    GlobalCallbacksGet()[kGlobalCallbackTimeReset].RegisterWith(&TimeResetNotification);
    m_Commands = AtomicStackCreate();
    HandleNodePoolsStart();
    // Published last: the release store pairs with the acquire load in GetDirectorManager, so a
    // thread that sees the pointer also sees the lists, the command stack and the pools set up.
    g_Live.store(this, std::memory_order_release);
}

// Queued commands run first, while their graphs still exist, and then the remaining graphs are
// destroyed. The live pointer is cleared at the very end because scripts called by those passes
// still ask for the manager.
DirectorManager::~DirectorManager()
{
    ApplyCommands();
    DestroyAllGraphs();
    for (GlobalCallbackIndex list : kCacheClearLists)
        GlobalCallbacksGet()[list].UnregisterWith(&ClearCacheNotification);
    GlobalCallbacksGet()[kGlobalCallbackTimeReset].UnregisterWith(&TimeResetNotification);
    if (m_Commands != nullptr)
    {
        // Nodes still on the stack here are freed without being applied, since all the graphs they
        // could name have been deleted.
        for (AtomicNode* node = AtomicStackPopAll(m_Commands); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            FREE_WITH_LABEL(kMemTempJobAlloc, node);
            node = next;
        }
        AtomicStackDestroy(m_Commands);
    }
    ShutdownConnectionPool();
    HandleNodePoolsShutdown();
    g_Live.store(nullptr, std::memory_order_release);
}

void DirectorManager::DestroyAllGraphs()
{
    for (GraphList* list : {&m_Playing, &m_Idle})
    {
        // The head is read afresh on each turn instead of following a saved next pointer, because
        // the destruction pass runs scripts that may change the lists. The playing list is emptied
        // before the idle one.
        while (PlayableGraph* graph = list->head)
        {
            Unlink(graph);
            graph->IncrementFrameCounter();
            graph->PrepareFrame(EvaluationKind::kGraphDestruction, 0.0, 0, 0, false);
            graph->DestroyAllPlayables();
            DeleteWithLabel(graph, kMemDirector);
        }
    }
    // Commands queued by the destruction passes name graphs that are gone.
    if (m_Commands != nullptr)
    {
        for (AtomicNode* node = AtomicStackPopAll(m_Commands); node != nullptr;)
        {
            AtomicNode* next = node->Next();
            FREE_WITH_LABEL(kMemTempJobAlloc, node);
            node = next;
        }
    }
}

// Appends at the tail, so a list keeps the order in which graphs joined it. The graph must be in
// neither list, because its old links are overwritten without mending its neighbours.
void DirectorManager::Link(GraphList& list, PlayableGraph* graph)
{
    graph->m_ListPrev = list.tail;
    graph->m_ListNext = nullptr;
    if (list.tail != nullptr)
        list.tail->m_ListNext = graph;
    else
        list.head = graph;
    list.tail = graph;
}

void DirectorManager::Unlink(PlayableGraph* graph)
{
    // Nothing on the graph records which list it is in, so the playing list is searched. A graph
    // in neither list with null links passes through unchanged: the head and tail are only moved
    // if they point at it.
    GraphList& list = IsInPlayingList(graph) ? m_Playing : m_Idle;
    if (graph->m_ListPrev != nullptr)
        graph->m_ListPrev->m_ListNext = graph->m_ListNext;
    else if (list.head == graph)
        list.head = graph->m_ListNext;
    if (graph->m_ListNext != nullptr)
        graph->m_ListNext->m_ListPrev = graph->m_ListPrev;
    else if (list.tail == graph)
        list.tail = graph->m_ListPrev;
    graph->m_ListPrev = graph->m_ListNext = nullptr;
}

size_t DirectorManager::GetGraphCount() const
{
    size_t count = 0;
    for (const GraphList* list : {&m_Playing, &m_Idle})
        for (const PlayableGraph* graph = list->head; graph != nullptr; graph = graph->m_ListNext)
            ++count;
    return count;
}

// A graph enters the manager as idle and takes part in no stage until a play command moves it to
// the playing list.
void DirectorManager::LinkIdle(PlayableGraph* graph)
{
    Link(m_Idle, graph);
    // A graph made while commands are applied may sit where one destroyed in the same call was; its
    // own commands are not the dead graph's and must run.
    if (m_DestroyedInCall != nullptr)
    {
        // Walks backwards so that erasing entry i shifts only entries already looked at.
        for (size_t i = m_DestroyedInCall->size(); i-- > 0;)
        {
            if ((*m_DestroyedInCall)[i] == graph)
                m_DestroyedInCall->erase(m_DestroyedInCall->begin() + i);
        }
    }
}

bool DirectorManager::IsInPlayingList(const PlayableGraph* graph) const
{
    for (const PlayableGraph* g = m_Playing.head; g != nullptr; g = g->m_ListNext)
    {
        if (g == graph)
            return true;
    }
    return false;
}

bool DirectorManager::IsInIdleList(const PlayableGraph* graph) const
{
    for (const PlayableGraph* g = m_Idle.head; g != nullptr; g = g->m_ListNext)
    {
        if (g == graph)
            return true;
    }
    return false;
}

// Returns 0 for a graph prepared on workers, 1 for one prepared on the calling thread and -1 for
// one in no stage list. The answer reflects the last rebuild, so a command still in the queue does
// not show yet.
int DirectorManager::GetScheduledList(const PlayableGraph* graph) const
{
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        for (const ScheduledGraph& entry : m_WorkerLists[s])
        {
            if (entry.graph == graph)
                return 0;
        }
        for (const ScheduledGraph& entry : m_MainLists[s])
        {
            if (entry.graph == graph)
                return 1;
        }
    }
    return -1;
}

// Records the request without touching the graph; the effect comes when ApplyCommands next drains
// the stack. The stack owns the node from the push on, and whoever pops it frees it. If memory
// runs out, the command is lost after the error is logged.
void DirectorManager::QueueCommand(PlayableGraph* graph, GraphCommand command)
{
    void* memory = MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(AtomicNode), 16);
    if (memory == nullptr)
    {
        ErrorString("DirectorManager: out of memory for a graph command");
        return;
    }
    AtomicNode* node = new (memory) AtomicNode{};
    node->SetData(0, graph);
    // The command travels as an integer inside a pointer slot; ApplyCommands undoes the same casts
    // in reverse.
    node->SetData(1, reinterpret_cast<void*>(static_cast<intptr_t>(command)));
    AtomicStackPush(m_Commands, node);
}

// Carries out one command. The graph is taken out of its list before a start, stop or destruction
// pass, so scripts called by that pass find it in neither list. The dirty flag is only raised
// here, so it adds up over all the commands of one ApplyCommands call.
void DirectorManager::Apply(PlayableGraph* graph, GraphCommand command, bool& dirty)
{
    graph->IncrementFrameCounter();
    switch (command)
    {
        case GraphCommand::kPlay:
            Unlink(graph);
            graph->PrepareFrame(EvaluationKind::kGraphStart, 0.0, 0, 0, false);
            // The start pass has used one counter value. A graph started inside RunStage is
            // prepared again in the same stage with no sampling in between, and this step gives
            // that first frame update a value of its own.
            graph->IncrementFrameCounter();
            Link(m_Playing, graph);
            dirty = true;
            break;
        case GraphCommand::kStop:
            Unlink(graph);
            graph->PrepareFrame(EvaluationKind::kGraphStop, 0.0, 0, 0, false);
            Link(m_Idle, graph);
            dirty = true;
            break;
        case GraphCommand::kDestroy:
            Unlink(graph);
            graph->PrepareFrame(EvaluationKind::kGraphDestruction, 0.0, 0, 0, false);
            graph->DestroyAllPlayables();
            DeleteWithLabel(graph, kMemDirector);
            dirty = true;
            break;
        case GraphCommand::kRefreshWorkerEligibility:
        {
            // Only a change of the worker bit moves a graph between the worker and main lists, so
            // a refresh that leaves it as it was costs no rebuild.
            const uint8_t before = graph->GetFlags() & kGraphWorkerEligible;
            graph->RefreshWorkerEligibility();
            if ((graph->GetFlags() & kGraphWorkerEligible) != before)
                dirty = true;
            break;
        }
        case GraphCommand::kForbidWorkerJobs:
            graph->SetFlags(graph->GetFlags() & static_cast<uint8_t>(~kGraphWorkerEligible));
            dirty = true;
            break;
    }
}

// Drains the queue in rounds and rebuilds the schedule once at the end. A call made by a script
// while commands are being applied returns at once; what that script queued is picked up by the
// next round. The guard stays up until the rebuild is done, so no command can change the playing
// list while it is being walked.
void DirectorManager::ApplyCommands()
{
    if (m_ApplyingCommands || m_Commands == nullptr)
        return;
    m_ApplyingCommands = true;
    bool dirty = false;
    // Graphs destroyed in this call: a later command for one of them is dropped.
    dynamic_array<PlayableGraph*> destroyed(kMemTempAlloc);
    m_DestroyedInCall = &destroyed;
    dynamic_array<AtomicNode*> round(kMemTempAlloc);
    // The limit stops scripts that answer each command with another from holding the frame
    // forever. Whatever is queued after the last round stays on the stack for the next call.
    for (int r = 0; r < kMaxCommandRounds; ++r)
    {
        round.clear();
        for (AtomicNode* node = AtomicStackPopAll(m_Commands); node != nullptr; node = node->Next())
            round.push_back(node);
        if (round.empty())
            break;
        // The stack yields the newest first: apply from the last so commands run in queued order.
        for (size_t i = round.size(); i-- > 0;)
        {
            AtomicNode* node = round[i];
            PlayableGraph* graph = static_cast<PlayableGraph*>(node->Data(0));
            const GraphCommand command =
                static_cast<GraphCommand>(static_cast<int32_t>(reinterpret_cast<intptr_t>(node->Data(1))));
            // If a destroy and then a play are queued for one graph, the stack yields play,
            // destroy. The backward loop runs the destroy first and notes the address, and the
            // play is then dropped. The noted pointer is only compared, not followed.
            bool gone = false;
            for (PlayableGraph* d : destroyed)
                gone = gone || d == graph;
            if (!gone)
            {
                if (command == GraphCommand::kDestroy)
                    destroyed.push_back(graph);
                Apply(graph, command, dirty);
            }
        }
        for (AtomicNode* node : round)
            FREE_WITH_LABEL(kMemTempJobAlloc, node);
    }
    // The pointer refers to a local array, so it is cleared before this function can return;
    // LinkIdle takes null to mean that no commands are being applied.
    m_DestroyedInCall = nullptr;
    if (dirty)
        RebuildSchedule();
    m_ApplyingCommands = false;
}

// Builds the lists from nothing out of the playing graphs, in playing order. Idle graphs are
// absent, which is what keeps them from being prepared or processed.
void DirectorManager::RebuildSchedule()
{
    for (int s = 0; s < kDirectorStageCount; ++s)
    {
        m_WorkerLists[s].clear();
        m_MainLists[s].clear();
        m_ProcessLists[s].clear();
    }
    for (PlayableGraph* graph = m_Playing.head; graph != nullptr; graph = graph->m_ListNext)
    {
        const int stage = static_cast<int>(graph->GetEvaluationStage());
        if (stage >= 0 && stage < kDirectorStageCount)
        {
            ScheduledGraph entry{};
            entry.graph = graph;
            if ((graph->GetFlags() & kGraphWorkerEligible) != 0)
                m_WorkerLists[stage].push_back(entry);
            else
                m_MainLists[stage].push_back(entry);
        }
        // Outputs register separately from their graph's own stage: one output may ask for several
        // stages, and they may differ from the stage in which the graph is prepared.
        for (PlayableOutput* output = graph->GetFirstOutput(); output != nullptr; output = output->m_ListNext)
        {
            PlayableProcessEntryList entries;
            output->RegisterStageCallbacks(entries);
            for (size_t i = 0; i < entries.Size(); ++i)
            {
                const int target = static_cast<int>(entries[i].stage);
                if (target < 0 || target >= kDirectorStageCount)
                    continue;
                dynamic_array<ProcessList>& lists = m_ProcessLists[target];
                // Outputs sharing a process function are gathered so that it is called once per
                // stage with all of them. Outputs with functions F, G and F give two lists, F with
                // two outputs and G with one, in the order the functions were first met.
                ProcessList* found = nullptr;
                for (ProcessList& list : lists)
                {
                    if (list.function == entries[i].function)
                    {
                        found = &list;
                        break;
                    }
                }
                if (found == nullptr)
                {
                    found = lists.emplace_back();
                    if (found == nullptr)
                        continue;
                    found->function = entries[i].function;
                    found->outputs = dynamic_array<PlayableOutput*>(kMemDirector);
                }
                found->outputs.push_back(output);
            }
        }
    }
}

// Picks the step and sample position by the graph's clock. Only the DSP clock uses the DSP
// position; the other modes share the real-time one. A manual graph is still prepared, with a step
// of 0, and gets its real steps through EvaluateNow.
void DirectorManager::PrepareGraph(const ScheduledGraph& entry, const DirectorTimeRecord& record,
                                   bool onWorker)
{
    double delta = 0.0;
    uint64_t position = record.realTimeSamplePosition;
    switch (entry.graph->GetTimeUpdateMode())
    {
        case DirectorUpdateMode::kDSPClock:
            delta = record.dspDeltaTime;
            position = record.dspSamplePosition;
            break;
        case DirectorUpdateMode::kGameTime:
            delta = record.gameDeltaTime;
            break;
        case DirectorUpdateMode::kUnscaledGameTime:
            delta = record.realDeltaTime;
            break;
        case DirectorUpdateMode::kManual:
            break;
    }
    entry.graph->PrepareFrame(EvaluationKind::kFrameUpdate, delta, position, record.sampleRate, onWorker);
}

// Job body for one graph. The index counts within the worker list of m_WorkerStage, so that field
// has to be set before the jobs are scheduled and stay put until the fence is passed.
void DirectorManager::PrepareWorkerGraph(void* userData, unsigned index)
{
    DirectorManager* manager = static_cast<DirectorManager*>(userData);
    const ScheduledGraph& entry = manager->m_WorkerLists[static_cast<int>(manager->m_WorkerStage)][index];
    manager->PrepareGraph(entry, entry.record, true);
}

void DirectorManager::PrepareStage(DirectorStage stage)
{
    const int s = static_cast<int>(stage);
    if (s < 0 || s >= kDirectorStageCount)
        return;
    const DirectorTimeRecord& record = s <= 1 ? m_FixedRecord : m_FrameRecord;
    dynamic_array<ScheduledGraph>& workers = m_WorkerLists[s];
    if (!workers.empty())
    {
        // Each entry gets its own copy of the times, so the jobs read nothing from the manager's
        // records.
        for (ScheduledGraph& entry : workers)
            entry.record = record;
        m_WorkerStage = stage;
        if (GetJobQueue() != nullptr)
        {
            JobFence fence;
            ScheduleJobForEach(fence, &PrepareWorkerGraph, this, static_cast<unsigned>(workers.size()),
                               nullptr);
            // Waits for every worker graph before the main-thread graphs start, so the two groups
            // do not overlap.
            SyncFence(fence);
        }
        else
        {
            for (unsigned i = 0; i < workers.size(); ++i)
                PrepareWorkerGraph(this, i);
        }
    }
    for (const ScheduledGraph& entry : m_MainLists[s])
        PrepareGraph(entry, record, false);
    // Output changes are announced only once all graphs of the stage are prepared, and from the
    // calling thread, not from inside the jobs.
    for (const ScheduledGraph& entry : workers)
        entry.graph->NotifyChangedOutputs();
    for (const ScheduledGraph& entry : m_MainLists[s])
        entry.graph->NotifyChangedOutputs();
}

void DirectorManager::ProcessStage(DirectorStage stage)
{
    const int s = static_cast<int>(stage);
    if (s < 0 || s >= kDirectorStageCount)
        return;
    // A process function may change the schedule: the list is read again after every call.
    for (size_t i = 0; i < m_ProcessLists[s].size(); ++i)
    {
        ProcessList& list = m_ProcessLists[s][i];
        // Pointer and count are read before the call and the reference is not used after it, since
        // a rebuild during the call clears the array it points into.
        list.function(list.outputs.data(), list.outputs.size());
    }
}

// Commands come first so that a graph played just before the stage already takes part in it. After
// late update, playables marked for destruction are removed from the playing graphs, and a second
// pass applies what was queued during the stage instead of leaving it for the next one.
void DirectorManager::RunStage(DirectorStage stage)
{
    ApplyCommands();
    PrepareStage(stage);
    ProcessStage(stage);
    if (stage == DirectorStage::kLateUpdate)
    {
        for (PlayableGraph* graph = m_Playing.head; graph != nullptr; graph = graph->m_ListNext)
            graph->DestroyPendingPlayables();
        ApplyCommands();
    }
}

// Both ends are included. Only scheduled graphs are stepped; idle ones get their step in Apply.
void DirectorManager::IncrementFrameCounters(int firstStage, int lastStage)
{
    for (int s = firstStage; s <= lastStage; ++s)
    {
        for (const ScheduledGraph& entry : m_WorkerLists[s])
            entry.graph->IncrementFrameCounter();
        for (const ScheduledGraph& entry : m_MainLists[s])
            entry.graph->IncrementFrameCounter();
    }
}

void DirectorManager::SampleTime(const DirectorFrameTimes& times)
{
    GrowConnectionPool();
    m_FrameRecord.timeScale = times.timeScale;
    m_FrameRecord.gameDeltaTime = times.gameDeltaTime;
    m_FrameRecord.realDeltaTime = times.realDeltaTime;
    UpdateDSPClock(m_FrameRecord);
    // The deltas are zeroed after the clock update, so the clock still works from the measured
    // delta while game-time and unscaled graphs stand still for this one frame.
    if (m_TimeResetPending)
    {
        m_FrameRecord.gameDeltaTime = 0.0f;
        m_FrameRecord.realDeltaTime = 0.0f;
        m_TimeResetPending = false;
    }
    IncrementFrameCounters(2, kDirectorStageCount - 1);
}

void DirectorManager::FixedSampleTime(const DirectorFrameTimes& times)
{
    m_FixedRecord.timeScale = times.timeScale;
    m_FixedRecord.gameDeltaTime = times.gameDeltaTime;
    m_FixedRecord.realDeltaTime = times.realDeltaTime;
    IncrementFrameCounters(0, 1);
}

// Zero means "not known yet" to UpdateDSPClock: the sample rate, buffer size, last clock and DSP
// position are all taken anew from the audio module on its next run.
void DirectorManager::ZeroDSPFields(DirectorTimeRecord& record)
{
    record.dspDeltaTime = 0.0f;
    record.dspSamplePosition = 0;
    record.dspPositionFraction = 0.0;
    record.drift = 0.0;
    record.realTimeSamplePosition = 0;
    record.realTimePositionFraction = 0.0;
    record.sampleRate = 0;
    record.dspBufferSize = 0;
    record.lastDSPClock = 0;
}

// Maintains two sample positions. The real-time one follows the frame delta and jumps to the audio
// clock when it strays too far; the DSP one is steered towards the clock in small corrections, so
// DSP graphs do not see a jump.
void DirectorManager::UpdateDSPClock(DirectorTimeRecord& r)
{
    // The audio module's clock; without the module DSP-clock graphs advance by zero.
    const IAudio* audio = GetAudioModule();
    if (audio == nullptr)
    {
        ZeroDSPFields(r);
        return;
    }
    if (r.sampleRate == 0)
        r.sampleRate = audio->GetOutputSampleRate();
    if (r.dspBufferSize == 0)
        r.dspBufferSize = audio->GetDSPBufferSize();
    const uint64_t clock = audio->GetDSPClock();
    if (r.lastDSPClock == 0)
        r.lastDSPClock = clock;

    // At 48000 samples per second and a delta of 1/64 s, the advance is 750 samples.
    double advance = static_cast<double>(r.sampleRate) * static_cast<double>(r.realDeltaTime);
    AddWithFraction(r.realTimeSamplePosition, r.realTimePositionFraction, advance);
    // The smaller value is taken from the larger because the positions are unsigned and would
    // wrap. With a buffer of 1024 samples, a gap of 2048 is tolerated and 2049 snaps to the clock.
    const uint64_t gap = r.realTimeSamplePosition > clock ? r.realTimeSamplePosition - clock
                                                          : clock - r.realTimeSamplePosition;
    if (gap >= (uint64_t(1) << 32) || gap > 2ull * r.dspBufferSize)
    {
        r.realTimeSamplePosition = clock;
        r.realTimePositionFraction = 0.0;
    }
    // First run after a reset: the position starts on the clock itself and this frame adds no
    // time.
    if (r.dspSamplePosition == 0)
    {
        r.dspSamplePosition = clock;
        r.dspPositionFraction = 0.0;
        r.drift = 0.0;
        advance = 0.0;
    }
    if (clock != r.lastDSPClock)
    {
        // Subtracting the low 32 bits and reading the result as signed gives the right distance
        // across a 32-bit wrap: clock 0x100000010 and position 0xFFFFFFF0 differ by 32. A positive
        // value means the position lags behind the clock.
        const int32_t difference =
            static_cast<int32_t>(static_cast<uint32_t>(clock) - static_cast<uint32_t>(r.dspSamplePosition));
        // Each new reading counts for half, which smooths the steps of the clock: a drift of 100
        // and a difference of 300 give 200. While the clock stands still the drift is left alone.
        r.drift = r.drift * 0.5 + static_cast<double>(difference) * 0.5;
    }
    // Drift of up to half a buffer is ignored. With a buffer of 1024, a drift of 640 and a delta
    // of 1/64 s, the correction is 5 samples, so a step of 750 becomes 755.
    const double correction = std::fabs(r.drift) > static_cast<double>(r.dspBufferSize / 2)
                                  ? r.drift * static_cast<double>(r.realDeltaTime) * 0.5
                                  : 0.0;
    double step = advance + correction;
    // A large negative drift could outweigh the advance. Clamping keeps the position from running
    // backwards and meets AddWithFraction's need for a non-negative step.
    if (step < 0.0)
        step = 0.0;
    AddWithFraction(r.dspSamplePosition, r.dspPositionFraction, step);
    r.dspDeltaTime = r.sampleRate != 0 ? static_cast<float>(step / static_cast<double>(r.sampleRate)) : 0.0f;
    r.lastDSPClock = clock;
}

void DirectorManager::SetPaused(bool paused)
{
    m_Paused = paused;
    for (PlayableGraph* graph = m_Playing.head; graph != nullptr; graph = graph->m_ListNext)
        graph->NotifyPaused(paused);
    // The audio clock may have moved on during the pause. Zeroing the fields makes the next update
    // start from the current clock instead of chasing the gap.
    if (!paused)
    {
        ZeroDSPFields(m_FrameRecord);
        ZeroDSPFields(m_FixedRecord);
    }
}

bool DirectorManager::IsPausedWhilePlaying() const
{
    return m_Paused && IsPlaying();
}

// Works in two parts: the DSP fields are cleared now, while the flag makes the next SampleTime
// hand out zero deltas, since that call overwrites the deltas anyway.
void DirectorManager::RequestTimeReset()
{
    m_TimeResetPending = true;
    ZeroDSPFields(m_FrameRecord);
    ZeroDSPFields(m_FixedRecord);
}

// Evaluates one graph at once, outside the stages, with the caller's step but the sample position
// of the last sampled frame. A handle that no longer resolves is ignored.
void DirectorManager::EvaluateNow(HPlayableGraph handle, double deltaTime)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    const bool dsp = graph->GetTimeUpdateMode() == DirectorUpdateMode::kDSPClock;
    graph->Evaluate(deltaTime, dsp ? m_FrameRecord.dspSamplePosition : m_FrameRecord.realTimeSamplePosition,
                    m_FrameRecord.sampleRate);
}

// Returns 0 for a null class, -1 for a class with no callbacks or one that came after the table
// was full, and otherwise a positive index for GetScriptMethods. The -1 is cached too, so the
// method search runs once per class until the cache is cleared.
int16_t DirectorManager::GetScriptMethodIndex(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    auto found = m_ScriptClasses.find(klass);
    if (found != m_ScriptClasses.end())
        return found->second;
    // The callbacks are looked up on the class and its bases up to the managed "PlayableBehaviour".
    const ScriptingClassPtr boundary = GetCoreScriptingClasses().playableBehaviour;
    ScriptPlayableMethods record;
    bool any = false;
    for (int i = 0; i < kScriptPlayableMethodCount; ++i)
    {
        record.methods[i] =
            ScriptingFindMethodUpTo(GetScriptPlayableMethodName(static_cast<ScriptPlayableMethod>(i)), klass, boundary);
        any = any || record.methods[i] != nullptr;
    }
    int16_t index = -1;
    if (any)
    {
        if (m_MethodRecords.size() >= static_cast<size_t>(kMaxScriptPlayableClasses))
        {
            if (!m_LoggedMethodCacheFull)
                ErrorStringMsg(
                    "Playables: more than %d script classes with callbacks; further classes get none",
                    kMaxScriptPlayableClasses);
            m_LoggedMethodCacheFull = true;
        }
        else
        {
            m_MethodRecords.push_back(record);
            // The one-based record number sits above two bits of generation. The first record in
            // generation 1 gives (1 << 2) | 1 = 5, which GetScriptMethods turns back into
            // generation 1, position 0. To fit in int16_t the class limit must not exceed 8191, as
            // 8191 << 2 | 3 is 32767.
            index = static_cast<int16_t>((static_cast<int>(m_MethodRecords.size()) << 2) | m_CacheGeneration);
        }
    }
    m_ScriptClasses.emplace(klass, index);
    return index;
}

// An index of zero or below, or one from another generation, yields the empty record, so callers
// need no check of their own. The reference must not be held across ClearScriptMethodCache.
const ScriptPlayableMethods& DirectorManager::GetScriptMethods(int16_t index) const
{
    if (index <= 0 || (index & 3) != m_CacheGeneration)
        return m_EmptyMethods;
    const size_t position = static_cast<size_t>((index >> 2) - 1);
    return position < m_MethodRecords.size() ? m_MethodRecords[position] : m_EmptyMethods;
}

// Queued commands are applied first, so that their passes can still use the callbacks about to be
// dropped. Moving to the next generation, which runs from 0 to 3 and starts over, makes the
// indices handed out just before resolve to the empty record.
void DirectorManager::ClearScriptMethodCache()
{
    ApplyCommands();
    m_ScriptClasses.clear();
    m_MethodRecords.clear();
    m_LoggedMethodCacheFull = false;
    m_CacheGeneration = static_cast<uint8_t>((m_CacheGeneration + 1) & 3);
}
