/*
 * Owns the playables and outputs of one graph, links them into lists in creation order, and
 * evaluates them. Connect ties an output port to an input entry after checking that no cycle
 * arises. Destruction has two steps: DestroyPlayable cuts a node's connections and queues it, and
 * DestroyPendingPlayables later runs its callback and frees it. Evaluate prepares a frame through
 * each output, runs the outputs' process functions stage by stage, then frees the queued nodes.
 * Scheduling goes through commands queued at the DirectorManager, with the flags in m_Flags
 * recording the state the graph itself goes by.
 */
#include "Runtime/Director/Core/PlayableGraph.h"

#include <cstring>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/Crc32.h"

uint32_t PlayableOutputNameId(const char* name)
{
    // The id is the CRC of the name's bytes without the terminating zero. A null name is hashed as
    // zero bytes, so it gets an id as well.
    return name != nullptr ? ComputeCrc32(name, strlen(name)) : ComputeCrc32("", 0);
}

PlayableGraph::PlayableGraph(const char* name)
    : m_PendingDestroyed(kMemDirector), m_RootCache(kMemDirector), m_Name(name != nullptr ? name : ""),
      m_ReachFrontier{dynamic_array<Playable*>(kMemDirector), dynamic_array<Playable*>(kMemDirector)},
      m_ReachMarks(kMemDirector)
{
}

PlayableGraph::~PlayableGraph()
{
    // The body frees neither playables nor outputs, so DestroyAllPlayables has to run before a
    // graph that still holds some is deleted.
    ReleaseGraphNode(m_HandleNode);
    m_HandleNode = nullptr;
    ReleaseGCHandle(m_Resolver);
}

HPlayableGraph PlayableGraph::Create(const char* name)
{
    DirectorManager& manager = DirectorManager::Get();
    PlayableGraph* graph = NEW_WITH_LABEL(PlayableGraph, kMemDirector)(name);
    // The manager knows the graph before any handle to it exists, so each command queued through a
    // handle concerns a linked graph.
    manager.LinkIdle(graph);
    return graph->GetHandle();
}

// Ends the graph for its users at once but leaves the object's deletion to the queued command. A
// second call with the same handle no longer resolves and does nothing.
void PlayableGraph::Destroy(HPlayableGraph handle)
{
    PlayableGraph* graph = handle.Resolve();
    if (graph == nullptr)
        return;
    // Lets go of the managed object now, so it is not kept alive until the command is carried out.
    graph->SetResolver(nullptr);
    // Every handle is invalid from now on; the node itself goes back with the record.
    graph->m_HandleNode->version += 2;
    graph->m_HandleNode->target = nullptr;
    // Nothing may queue a command for the graph after its destroy command.
    graph->m_Flags &= static_cast<uint8_t>(~(kGraphPlaying | kGraphWorkerEligible));
    // With the playing flag cleared, Stop, ForbidWorkerJobs and RequestWorkerRefresh queue nothing
    // more for this graph.
    DirectorManager::Get().QueueCommand(graph, GraphCommand::kDestroy);
}

HPlayableGraph PlayableGraph::GetHandle()
{
    return GetOrTakeHandle<PlayableGraph>(m_HandleNode, &AcquireGraphNode, this);
}

void PlayableGraph::Play()
{
    if (GetPlayingFlag())
        return;
    // Asks the nodes again, since an answer may have changed after they were linked. This can only
    // withdraw eligibility; a graph already barred from workers stays barred here. The graph is
    // not playing yet, so clearing the bit needs no command.
    if ((m_Flags & kGraphWorkerEligible) != 0)
    {
        for (Playable* p = m_PlayableHead; p != nullptr; p = p->m_ListNext)
        {
            if (!p->CanRunOnWorker())
            {
                m_Flags &= static_cast<uint8_t>(~kGraphWorkerEligible);
                break;
            }
        }
    }
    // A manual graph is never put on the schedule: it counts as playing, but advances only when
    // someone evaluates it.
    if (m_TimeUpdateMode != DirectorUpdateMode::kManual)
        DirectorManager::Get().QueueCommand(this, GraphCommand::kPlay);
    m_Flags |= kGraphPlaying;
}

void PlayableGraph::Stop()
{
    // Repeated calls queue a single stop command, because the flag is cleared below.
    if (!GetPlayingFlag())
        return;
    DirectorManager::Get().QueueCommand(this, GraphCommand::kStop);
    m_Flags &= static_cast<uint8_t>(~kGraphPlaying);
}

bool PlayableGraph::IsPlaying() const
{
    if (!GetPlayingFlag())
        return false;
    // A global pause leaves the flag set, so the graph reports playing again once the pause ends,
    // without another Play.
    return !DirectorManager::Get().IsPausedWhilePlaying();
}

void PlayableGraph::SetTimeUpdateMode(DirectorUpdateMode mode)
{
    // The graph leaves the schedule but keeps its playing flag.
    if (mode == DirectorUpdateMode::kManual)
        DirectorManager::Get().QueueCommand(this, GraphCommand::kStop);
    m_TimeUpdateMode = mode;
}

void PlayableGraph::SetEvaluationStage(DirectorStage stage)
{
    // The stage is fixed while the graph plays; a change asked for then is silently ignored.
    if (!GetPlayingFlag() && stage != m_EvaluationStage)
        m_EvaluationStage = stage;
}

ScriptingObjectPtr PlayableGraph::GetResolver() const
{
    return GetGCHandleTarget(m_Resolver);
}

void PlayableGraph::SetResolver(ScriptingObjectPtr resolver)
{
    // The old handle goes first, since m_Resolver holds just one. The new handle is strong and
    // keeps the object alive until it is replaced or the graph goes; null leaves no resolver.
    ReleaseGCHandle(m_Resolver);
    if (resolver != nullptr)
        AcquireStrongGCHandle(m_Resolver, resolver);
}

int32_t PlayableGraph::GetRootPlayableCount()
{
    RefreshRootCache();
    return static_cast<int32_t>(m_RootCache.size());
}

HPlayable PlayableGraph::GetRootPlayable(int32_t index)
{
    // The refresh may rebuild the array, so an index is meaningful only until the graph's
    // structure next changes. An index outside the array gives the null handle.
    RefreshRootCache();
    if (index < 0 || static_cast<size_t>(index) >= m_RootCache.size())
        return NullPlayableHandle<Playable>();
    return m_RootCache[index];
}

// Rebuilds the list of nodes that feed nobody, in creation order. In a chain A to B to C only C is
// a root, and a node with no output ports at all counts as one too. Without the stale flag the
// earlier result stands, so whatever changes connections has to set it.
void PlayableGraph::RefreshRootCache()
{
    if ((m_Flags & kGraphRootCacheStale) == 0)
        return;
    m_RootCache.clear();
    for (Playable* p = m_PlayableHead; p != nullptr; p = p->m_ListNext)
    {
        // A destroyed node stays in the list until it is freed, and with its connections cut it
        // would otherwise look like a root.
        if (p->IsDestroyed())
            continue;
        bool feeds = false;
        for (int32_t port = 0; port < p->GetOutputCount() && !feeds; ++port)
            feeds = p->GetOutput(port) != nullptr;
        if (!feeds)
            m_RootCache.push_back(p->GetHandle());
    }
    m_Flags &= static_cast<uint8_t>(~kGraphRootCacheStale);
}

void PlayableGraph::LinkPlayable(Playable* playable, const PlayableTypeDescriptor* type)
{
    // Appending at the tail gives the creation order that root indices and the list walks follow.
    playable->m_ListPrev = m_PlayableTail;
    playable->m_ListNext = nullptr;
    if (m_PlayableTail != nullptr)
        m_PlayableTail->m_ListNext = playable;
    else
        m_PlayableHead = playable;
    m_PlayableTail = playable;
    ++m_PlayableCount;
    MarkRootCacheStale();
    playable->m_Graph = this;
    playable->m_TypeDescriptor = type;
    // A single node that cannot run on a worker bars the whole graph. This comes last because
    // ForbidWorkerJobs may queue a command, and by then the node is fully linked.
    if (!playable->CanRunOnWorker())
        ForbidWorkerJobs();
}

// Takes the node out of the list only. Its connections must already be cut and the root cache
// marked stale, as DestroyPlayable does.
void PlayableGraph::UnlinkPlayable(Playable* playable)
{
    if (playable->m_ListPrev != nullptr)
        playable->m_ListPrev->m_ListNext = playable->m_ListNext;
    else
        m_PlayableHead = playable->m_ListNext;
    if (playable->m_ListNext != nullptr)
        playable->m_ListNext->m_ListPrev = playable->m_ListPrev;
    else
        m_PlayableTail = playable->m_ListPrev;
    playable->m_ListPrev = playable->m_ListNext = nullptr;
    --m_PlayableCount;
}

void PlayableGraph::LinkOutput(PlayableOutput* output)
{
    output->m_ListPrev = m_OutputTail;
    output->m_ListNext = nullptr;
    if (m_OutputTail != nullptr)
        m_OutputTail->m_ListNext = output;
    else
        m_OutputHead = output;
    m_OutputTail = output;
}

void PlayableGraph::UnlinkOutput(PlayableOutput* output)
{
    if (output->m_ListPrev != nullptr)
        output->m_ListPrev->m_ListNext = output->m_ListNext;
    else
        m_OutputHead = output->m_ListNext;
    if (output->m_ListNext != nullptr)
        output->m_ListNext->m_ListPrev = output->m_ListPrev;
    else
        m_OutputTail = output->m_ListPrev;
    output->m_ListPrev = output->m_ListNext = nullptr;
}

size_t PlayableGraph::GetOutputCount() const
{
    // Counted by walking the list on each call, so a loop should not call it as its bound.
    size_t count = 0;
    for (PlayableOutput* o = m_OutputHead; o != nullptr; o = o->m_ListNext)
        ++count;
    return count;
}

Playable* PlayableGraph::CreatePlayable(PlayableOutputKind kind, const PlayableTypeDescriptor* type)
{
    const size_t payload = type != nullptr ? type->payloadSize : 0;
    // The payload lies directly behind the object, where GetPayload finds it: 40 payload bytes add
    // 40 to sizeof(Playable). These bytes are not initialised here.
    void* memory = MALLOC_ALIGNED(kMemDirector, sizeof(Playable) + payload, 16);
    if (memory == nullptr)
    {
        ErrorString("PlayableGraph: out of memory for a playable");
        return nullptr;
    }
    Playable* playable = new (memory) Playable(kind);
    // Allowed only because the object is exactly a Playable: the walk skips virtual calls for
    // nodes with this flag, so a derived kind carrying it would lose its overrides.
    playable->m_Flags |= kPlayablePlain;
    LinkPlayable(playable, type);
    return playable;
}

HPlayable PlayableGraph::CreatePlayableHandle()
{
    Playable* playable = CreatePlayable(PlayableOutputKind::kScript, nullptr);
    return playable != nullptr ? playable->GetHandle() : NullPlayableHandle<Playable>();
}

ScriptPlayableOutput* PlayableGraph::CreateScriptOutput(const char* name)
{
    ScriptPlayableOutput* output = CreateOutputOf<ScriptPlayableOutput>();
    if (output != nullptr)
        output->SetNameId(PlayableOutputNameId(name));
    return output;
}

namespace
{
// Must be a power of two, because slots are picked with size - 1 as a bit mask; doubling keeps it
// one.
constexpr size_t kFirstReachMarkCount = 64;

// The low four address bits are dropped because playables are allocated on 16-byte boundaries and
// those bits are always zero. The multiplication spreads nearby addresses, and the slot is taken
// from the upper half of the product.
size_t ReachMarkSlot(const Playable* node, size_t mask)
{
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(node)) >> 4;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

bool PlayableGraph::GrowReachMarks()
{
    const size_t count = m_ReachMarks.empty() ? kFirstReachMarkCount : m_ReachMarks.size() * 2;
    dynamic_array<ReachMark> grown(kMemDirector);
    // New slots carry stamp 0, which no search uses, so they read as free. If the allocation
    // fails, the current table is still intact.
    if (!grown.resize(count, ReachMark{nullptr, 0, 0}))
        return false;
    // Only this search's marks move; the new table knows no older search.
    const size_t mask = count - 1;
    for (const ReachMark& mark : m_ReachMarks)
    {
        if (mark.stamp != m_ReachStamp)
            continue;
        size_t slot = ReachMarkSlot(mark.node, mask);
        // Same probing as MarkReached, so a moved mark is found again under the new mask. There
        // are no duplicates to check for, since each node has one mark per search.
        while (grown[slot].stamp == m_ReachStamp)
            slot = (slot + 1) & mask;
        grown[slot] = mark;
    }
    m_ReachMarks.swap(grown);
    return true;
}

// Records that one side of the search has reached the node, and returns true only the first time
// for that side. The two sides have separate bits, so a node seen downstream is still expanded by
// the upstream search. A false result means either already seen or, with outOfMemory set, not
// recorded. The table must not be empty.
bool PlayableGraph::MarkReached(const Playable* node, uint32_t sideBit, bool& outOfMemory)
{
    for (;;)
    {
        const size_t mask = m_ReachMarks.size() - 1;
        size_t slot = ReachMarkSlot(node, mask);
        while (m_ReachMarks[slot].stamp == m_ReachStamp)
        {
            ReachMark& mark = m_ReachMarks[slot];
            if (mark.node == node)
            {
                if ((mark.sides & sideBit) != 0)
                    return false;
                mark.sides |= sideBit;
                return true;
            }
            slot = (slot + 1) & mask;
        }
        // At most half the slots in use, so that a probe stays short and always ends on a free slot.
        if ((m_ReachMarked + 1) * 2 <= m_ReachMarks.size())
        {
            m_ReachMarks[slot] = ReachMark{node, m_ReachStamp, sideBit};
            ++m_ReachMarked;
            return true;
        }
        // Growing moves the marks and changes the mask, so the slot found above is void and the
        // loop probes again.
        if (!GrowReachMarks())
        {
            outOfMemory = true;
            return false;
        }
    }
}

// Takes one node off a side's stack and pushes its neighbours: side 0 climbs through inputs, side
// 1 descends through outputs. kNo means only that this step did not find the target. A node may be
// pushed several times by different neighbours; the mark drops the repeats when they are popped.
PlayableGraph::ReachAnswer PlayableGraph::ReachStep(int side, const Playable* target)
{
    dynamic_array<Playable*>& frontier = m_ReachFrontier[side];
    Playable* node = frontier.back();
    frontier.pop_back();
    // Tested before marking, so connecting a node to itself is answered with kYes on the very
    // first step.
    if (node == target)
        return ReachAnswer::kYes;
    bool outOfMemory = false;
    if (!MarkReached(node, 1u << side, outOfMemory))
        return outOfMemory ? ReachAnswer::kOutOfMemory : ReachAnswer::kNo;
    const bool upstream = side == 0;
    const int32_t count = upstream ? node->GetInputCount() : node->GetOutputCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Playable* next = upstream ? node->GetInputEntry(i).input : node->GetOutput(i);
        if (next != nullptr && !frontier.push_back(next))
            return ReachAnswer::kOutOfMemory;
    }
    return ReachAnswer::kNo;
}

// Tells whether target is from itself or feeds it through any chain of inputs. Both must be
// non-null. The tables and stacks are members, so their storage is reused between searches and
// only one search can run at a time.
PlayableGraph::ReachAnswer PlayableGraph::Reaches(Playable* from, Playable* target)
{
    // A new stamp empties the table; when the stamps wrap, every slot is emptied for real once.
    if (++m_ReachStamp == 0)
    {
        for (ReachMark& mark : m_ReachMarks)
            mark.stamp = 0;
        m_ReachStamp = 1;
    }
    m_ReachMarked = 0;
    m_ReachFrontier[0].clear();
    m_ReachFrontier[1].clear();
    if ((m_ReachMarks.empty() && !GrowReachMarks()) || !m_ReachFrontier[0].push_back(from) ||
        !m_ReachFrontier[1].push_back(target))
        return ReachAnswer::kOutOfMemory;
    // `target` feeds `from` exactly when `from` lies downstream of `target`: both searches run in
    // turns (each depth-first) and the first to finish answers, so the cost is that of the smaller
    // side.
    while (!m_ReachFrontier[0].empty() && !m_ReachFrontier[1].empty())
    {
        ReachAnswer answer = ReachStep(0, target);
        if (answer == ReachAnswer::kNo)
            answer = ReachStep(1, from);
        if (answer != ReachAnswer::kNo)
            return answer;
    }
    // One side ran out of nodes without meeting the other end, which proves there is no path. A
    // destination with no consumers yet is settled after one step on each side, however deep the
    // chain above the source is.
    return ReachAnswer::kNo;
}

namespace
{
// An input entry replaced in place (its weight kept) frees the port of the input it held, or that
// input would keep pointing at the node after either end is gone.
void FreeReplacedInputPort(Playable* destination, int32_t index)
{
    // An index out of range holds nothing to free; judging it is left to SetInputConnection.
    if (index < 0 || index >= destination->GetInputCount())
        return;
    // Taken by value, because disconnecting may change the entry while it is still being used.
    const PlayableInputEntry previous = destination->GetInputEntry(index);
    if (previous.input != nullptr && previous.input->GetOutput(previous.sourcePort) == destination)
        previous.input->DisconnectOutput(previous.sourcePort);
}
} // namespace

// Joins an output port of source to an input entry of destination and returns false, with an error
// logged for the refusals decided here. A null source empties the input entry instead. For source
// port -1, a source with 3 outputs uses port 2.
bool PlayableGraph::Connect(Playable* source, int32_t sourcePort, Playable* destination,
                            int32_t destinationPort)
{
    // Nothing to connect to counts as success, not as an error.
    if (destination == nullptr)
        return true;
    // A destroyed playable waits to be freed; a connection made now would outlive it.
    if (destination->IsDestroyed() || (source != nullptr && source->IsDestroyed()))
    {
        ErrorString("Cannot connect playables: a destroyed playable cannot be connected");
        return false;
    }
    if (source == nullptr)
    {
        FreeReplacedInputPort(destination, destinationPort);
        return destination->SetInputConnection(nullptr, destinationPort, sourcePort);
    }
    // A node feeding its own input chain would make the walk and every upward search endless.
    switch (Reaches(source, destination))
    {
        case ReachAnswer::kNo:
            break;
        case ReachAnswer::kYes:
            ErrorString("Cannot connect playables: the connection would create a cycle");
            return false;
        case ReachAnswer::kOutOfMemory:
            ErrorString("Cannot connect playables: out of memory while checking for a cycle");
            return false;
    }
    // Both ends agree on the port: -1 stands for the source's last output port.
    const int32_t port = sourcePort == -1 ? source->GetOutputCount() - 1 : sourcePort;
    if (!source->SetOutputConnection(destination, port))
        return false;
    FreeReplacedInputPort(destination, destinationPort);
    if (!destination->SetInputConnection(source, destinationPort, port))
    {
        // The source's port was set first and would keep pointing at a node that has no matching
        // input entry, so it is freed again.
        source->DisconnectOutput(port);
        return false;
    }
    return true;
}

// Cuts the node out of the graph now and leaves the object alive until DestroyPendingPlayables, so
// pointers held by a running evaluation stay valid. The handle still resolves in the meantime,
// which is why the destroyed flag is tested as well: it keeps a node from being queued twice.
void PlayableGraph::DestroyPlayable(HPlayable handle)
{
    Playable* playable = handle.Resolve();
    if (playable == nullptr || playable->IsDestroyed())
        return;
    playable->DisconnectAllInputs();
    playable->DisconnectFromOutputs();
    playable->m_Flags |= kPlayableDestroyed;
    m_PendingDestroyed.push_back(handle);
    MarkRootCacheStale();
}

// Destroys the node and everything that feeds it, inputs first: for a top with inputs A and B,
// where C feeds A, the order is C, A, B, top. An input that also feeds a node outside the subgraph
// is destroyed too. The walk ends because Connect refuses cycles.
void PlayableGraph::DestroySubgraph(HPlayable handle)
{
    Playable* top = handle.Resolve();
    if (top == nullptr || top->IsDestroyed())
        return;
    top->DisconnectFromOutputs();
    // Post-order over inputs (each input subtree in input order, then the node) with an explicit stack.
    struct Level
    {
        Playable* node;
        int32_t next;
    };
    dynamic_array<Level> stack(kMemTempAlloc);
    stack.push_back(Level{top, 0});
    while (!stack.empty())
    {
        Level& level = stack.back();
        Playable* node = level.node;
        Playable* child = nullptr;
        while (level.next < node->GetInputCount() && child == nullptr)
        {
            // The position moves on before the descent, so returning to this level continues with
            // the next input.
            Playable* input = node->GetInputEntry(level.next++).input;
            // An input shared by two nodes of the subgraph is destroyed on the first visit and
            // skipped on the second.
            if (input != nullptr && !input->IsDestroyed())
                child = input;
        }
        if (child != nullptr)
        {
            // The push may move the stack's storage, so the level reference must not be used after
            // it.
            stack.push_back(Level{child, 0});
            continue;
        }
        stack.pop_back();
        DestroyPlayable(node->GetHandle());
    }
    MarkRootCacheStale();
}

void PlayableGraph::DestroyPendingPlayables()
{
    // Runs even with nothing queued, and before any node is freed, so that an output whose source
    // is gone has it set to null first.
    for (PlayableOutput* o = m_OutputHead; o != nullptr; o = o->m_ListNext)
    {
        if (o->GetSourcePlayableRaw() == nullptr || o->GetSourcePlayable() == nullptr)
            o->SetSourcePlayable(nullptr);
    }
    if (m_PendingDestroyed.empty())
        return;
    // The queue is emptied before the callbacks run. A playable that OnDestroy destroys in turn
    // lands in the fresh queue and waits for the next call, instead of changing the array being
    // walked.
    dynamic_array<HPlayable> pending(std::move(m_PendingDestroyed));
    m_PendingDestroyed = dynamic_array<HPlayable>(kMemDirector);
    for (const HPlayable& handle : pending)
    {
        Playable* playable = handle.Resolve();
        if (playable == nullptr)
            continue;
        playable->OnDestroy();
        // A callback of the destruction may have taken the node again; it goes now all the same, and
        // whatever it connected meanwhile is cut so no other node keeps pointing at it.
        playable->DisconnectAllInputs();
        playable->DisconnectFromOutputs();
        // Unlinking reads the node's list pointers, so it has to come before the destructor.
        // Destructor and free are separate calls because the node was built by placement in memory
        // from MALLOC_ALIGNED.
        UnlinkPlayable(playable);
        playable->~Playable();
        FREE_WITH_LABEL(kMemDirector, playable);
    }
}

void PlayableGraph::DestroyAllPlayables()
{
    // Walking the list is fine here because DestroyPlayable only marks and queues; no node is
    // unlinked until the call below.
    for (Playable* p = m_PlayableHead; p != nullptr; p = p->m_ListNext)
        DestroyPlayable(p->GetHandle());
    DestroyPendingPlayables();
    // Outputs go last, so the pass above can still clear the sources they held.
    DestroyAllOutputs();
}

void PlayableGraph::DestroyAllOutputs()
{
    // Starts from the head each time, since the output just handled is freed and its links are
    // gone. CleanUp runs while the output is still linked.
    while (m_OutputHead != nullptr)
    {
        PlayableOutput* output = m_OutputHead;
        output->CleanUp();
        UnlinkOutput(output);
        output->~PlayableOutput();
        FREE_WITH_LABEL(kMemDirector, output);
    }
}

// Works the flag out afresh: set first, then cleared at the first node that refuses. Unlike Play
// and ForbidWorkerJobs, which only clear it, this can make a graph eligible again. A graph without
// playables ends up eligible.
void PlayableGraph::RefreshWorkerEligibility()
{
    m_Flags |= kGraphWorkerEligible;
    for (Playable* p = m_PlayableHead; p != nullptr; p = p->m_ListNext)
    {
        if (!p->CanRunOnWorker())
        {
            m_Flags &= static_cast<uint8_t>(~kGraphWorkerEligible);
            break;
        }
    }
}

void PlayableGraph::ForbidWorkerJobs()
{
    // The command is queued only when a playing graph actually loses eligibility, so adding many
    // such nodes queues it once. The flag must therefore be tested before it is cleared.
    if (GetPlayingFlag() && (m_Flags & kGraphWorkerEligible) != 0)
        DirectorManager::Get().QueueCommand(this, GraphCommand::kForbidWorkerJobs);
    m_Flags &= static_cast<uint8_t>(~kGraphWorkerEligible);
}

void PlayableGraph::RequestWorkerRefresh()
{
    if (GetPlayingFlag())
        DirectorManager::Get().QueueCommand(this, GraphCommand::kRefreshWorkerEligibility);
}

void PlayableGraph::NotifyPaused(bool paused)
{
    for (Playable* p = m_PlayableHead; p != nullptr; p = p->m_ListNext)
        p->OnPausedChanged(paused);
}

// Runs the prepare pass: fills one FrameInfo and hands it to each output in list order, numbered
// from 0. The frame id is the current counter, which is not advanced here, so the caller must do
// that between frames.
void PlayableGraph::PrepareFrame(EvaluationKind kind, double deltaTime, uint64_t samplePosition,
                                 uint32_t sampleRate, bool onWorker)
{
    // A callback during the pass could ask for another evaluation, which would change times and
    // visit marks under the running walk. It is refused instead.
    if (m_InEvaluation)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    m_InEvaluation = true;
    FrameInfo frame;
    frame.frameId = m_FrameCounter;
    frame.deltaTime = deltaTime;
    frame.rootTime = 0.0;
    frame.samplePosition = samplePosition;
    frame.sampleRate = sampleRate;
    // The passes for stopping and destroying a graph present it as paused, so nodes see the state
    // they are going into.
    frame.effectivePlayState = kind == EvaluationKind::kGraphStop || kind == EvaluationKind::kGraphDestruction
                                   ? PlayState::kPaused
                                   : PlayState::kPlaying;
    frame.evaluationKind = kind;
    frame.onWorker = onWorker ? 1 : 0;
    m_LastDeltaTime = deltaTime;
    if (m_OutputHead == nullptr)
        WarningString("PlayableGraph being evaluated with no outputs. Playables will not be updated");
    int32_t position = 0;
    for (PlayableOutput* o = m_OutputHead; o != nullptr; o = o->m_ListNext)
        o->PrepareFrame(frame, position++);
    m_InEvaluation = false;
}

void PlayableGraph::NotifyChangedOutputs()
{
    for (PlayableOutput* o = m_OutputHead; o != nullptr; o = o->m_ListNext)
    {
        // Each output is told once about its changed connections, after the prepare pass and
        // before the process functions run.
        if (o->GetConnectionsChanged())
        {
            o->NotifySourceChanged();
            o->SetConnectionsChanged(false);
        }
    }
}

// Evaluates the graph once on the calling thread, from prepare to the freeing of destroyed nodes.
// Starting with the counter at 7, the frame runs as 8 and the counter ends at 9, so a later pass
// does not share the id of this one.
void PlayableGraph::Evaluate(double deltaTime, uint64_t samplePosition, uint32_t sampleRate)
{
    // Checked here as well as in PrepareFrame, so that a refused call neither advances the counter
    // nor runs process functions and destruction.
    if (m_InEvaluation)
    {
        ErrorString("A PlayableGraph is being directly or indirectly evaluated recursively.");
        return;
    }
    ++m_FrameCounter;
    PrepareFrame(EvaluationKind::kExplicit, deltaTime, samplePosition, sampleRate, false);
    NotifyChangedOutputs();

    // One batch per stage; each distinct function runs once per stage with all its outputs, in the
    // order of first appearance.
    struct Entry
    {
        PlayableOutputProcessFunction function;
        PlayableOutput* output;
    };
    // One initialiser per stage, each naming the temporary allocator; a stage added to the
    // enumeration needs another one here.
    dynamic_array<Entry> batches[kDirectorStageCount] = {
        dynamic_array<Entry>(kMemTempAlloc), dynamic_array<Entry>(kMemTempAlloc),
        dynamic_array<Entry>(kMemTempAlloc), dynamic_array<Entry>(kMemTempAlloc),
        dynamic_array<Entry>(kMemTempAlloc), dynamic_array<Entry>(kMemTempAlloc),
        dynamic_array<Entry>(kMemTempAlloc)};
    for (PlayableOutput* o = m_OutputHead; o != nullptr; o = o->m_ListNext)
    {
        PlayableProcessEntryList list;
        o->RegisterStageCallbacks(list);
        for (size_t i = 0; i < list.Size(); ++i)
        {
            const int stage = static_cast<int>(list[i].stage);
            // Entries with a stage outside the known range are dropped without a message.
            if (stage >= 0 && stage < kDirectorStageCount)
                batches[stage].push_back(Entry{list[i].function, o});
        }
    }
    dynamic_array<PlayableOutput*> gathered(kMemTempAlloc);
    for (auto& batch : batches)
    {
        // Entries (F, a), (G, b), (F, c) become the calls F(a, c) and then G(b), so a function
        // sees all its outputs of the stage together.
        for (size_t i = 0; i < batch.size(); ++i)
        {
            if (batch[i].function == nullptr)
                continue;
            // Copied out because the inner loop starts at i and clears this very entry.
            const PlayableOutputProcessFunction function = batch[i].function;
            gathered.clear();
            for (size_t j = i; j < batch.size(); ++j)
            {
                if (batch[j].function == function)
                {
                    gathered.push_back(batch[j].output);
                    // Null marks the entry as taken, so the outer loop passes over it later.
                    batch[j].function = nullptr;
                }
            }
            function(gathered.data(), gathered.size());
        }
    }
    // Comes after the last process function, so nodes destroyed during this evaluation stay
    // allocated while those functions may still use them.
    DestroyPendingPlayables();
    ++m_FrameCounter;
}
