/*
 * Implements a graph node that keeps its links in a connection block, tracks its own time and play
 * state, and forwards frame work to a bound script object. A link is stored twice: the consumer
 * holds an input entry with the source node and port, and the source's output port points at the
 * consumer. SetInputConnection and SetOutputConnection each write one half, so both must be called
 * to make a link, while Disconnect clears the two together. Link changes end in
 * MarkConnectionsChanged, which makes the graph's root cache stale. OnDestroy runs the script's
 * last callbacks before dropping the script object, and the destructor then gives back the block
 * and the handle node.
 */
#include "Runtime/Director/Core/Playable.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

static_assert(sizeof(Playable) <= 128,
              "a playable node with its first connection block stays within 256 bytes");

namespace
{
// A strong GC handle on the object (kScriptingNoGCHandle when the runtime cannot make one, logged).
int32_t NewStrongScriptHandle(ScriptingObjectPtr object)
{
    ScriptingGCHandle record;
    AcquireStrongGCHandle(record, object);
    return record.handle;
}

// Frees a handle made by NewStrongScriptHandle and empties it.
void ReleaseScriptHandle(int32_t& handle)
{
    // The node stores only the bare handle number, so the record is rebuilt here; the kind must
    // match the strong one that NewStrongScriptHandle acquired.
    ScriptingGCHandle record;
    record.handle = handle;
    record.kind = ScriptingGCHandleKind::kStrong;
    ReleaseGCHandle(record);
    // Emptying the handle keeps a later call, such as the destructor's after OnDestroy, from
    // releasing the same handle twice.
    handle = kScriptingNoGCHandle;
}

// Calls visit(node) once for every playable that feeds root, directly or not, in depth-first input
// order; a node's own inputs are walked only when visit answers true. The walk keeps its own stack,
// so a deep chain cannot exhaust the thread's, and a node reached by many paths is visited once
// rather than once per path.
template <class Visit>
void VisitInputsOnce(const Playable& root, Visit&& visit)
{
    std::vector<Playable*> pending;
    // The root counts as seen from the start, so it is not visited itself, even if a path leads
    // back to it.
    std::unordered_set<const Playable*> seen{&root};
    auto pushInputs = [&pending](const Playable& node)
    {
        // In reverse, so the first input is visited first.
        for (int32_t i = node.GetInputCount(); i-- > 0;)
        {
            if (Playable* input = node.GetInputEntry(i).input)
                pending.push_back(input);
        }
    };
    pushInputs(root);
    while (!pending.empty())
    {
        Playable* node = pending.back();
        pending.pop_back();
        // Nodes are marked when popped, not when pushed, to keep the depth-first order. If the
        // root has inputs A and B, and A has inputs B and C, the visits run A, B, C and the older
        // B entry is skipped; marking at the push would give A, C, B.
        if (!seen.insert(node).second)
            continue;
        if (visit(*node))
            pushInputs(*node);
    }
}
} // namespace

Playable::Playable(PlayableOutputKind outputKind) : m_OutputKind(static_cast<uint8_t>(outputKind) & 3)
{
    // A new node starts with no inputs and asks for one output port, so it can feed a consumer
    // without a SetOutputCount call first.
    m_Connections = AcquireConnections(0);
    if (m_Connections != nullptr)
        ResizeConnectionOutputs(m_Connections, 1);
}

Playable::~Playable()
{
    // Normally gone with OnDestroy already.
    ReleaseExtension();
    ReleaseConnections(m_Connections);
    m_Connections = nullptr;
    ReleasePlayableNode(m_HandleNode);
    m_HandleNode = nullptr;
    ReleaseScriptHandle(m_ScriptHandle);
}

HPlayable Playable::GetHandle()
{
    // The handle node is taken on the first request and kept in m_HandleNode until the destructor
    // releases it.
    return GetOrTakeHandle<Playable>(m_HandleNode, &AcquirePlayableNode, this);
}

bool Playable::CanRunOnWorker() const
{
    // Reads the stored index without resolving it. Only 0, meaning no script class, permits a
    // worker; -1, a class without callbacks, still keeps the node on the main thread.
    return m_ScriptMethodIndex == 0;
}

bool Playable::SetInputCount(int32_t count)
{
    if (count < 0)
    {
        ErrorString("Playable Input Count cannot be a negative number.");
        return false;
    }
    if (count > kMaxPlayablePortCount)
    {
        ErrorStringMsg("Playable Input Count cannot exceed %d.", kMaxPlayablePortCount);
        return false;
    }
    // Inputs cut off are disconnected first, so no source keeps a port pointing at this node.
    for (int32_t i = count; i < GetInputCount(); ++i)
    {
        if (m_Connections->inputs[i].input != nullptr)
            Disconnect(i);
    }
    // Going from 5 inputs to 3 has disconnected inputs 3 and 4 by now, and they stay disconnected
    // if the resize fails. When the count grows, the loop above does nothing.
    if (!ResizeConnectionInputs(m_Connections, static_cast<uint32_t>(count)))
        return false;
    MarkConnectionsChanged();
    return true;
}

bool Playable::SetOutputCount(int32_t count)
{
    if (count < 0)
    {
        ErrorString("Playable Output Count cannot be a negative number.");
        return false;
    }
    if (count > kMaxPlayablePortCount)
    {
        ErrorStringMsg("Playable Output Count cannot exceed %d.", kMaxPlayablePortCount);
        return false;
    }
    // Ports cut off are taken out of their consumers first, so no consumer keeps this node as an
    // input fed by a port that no longer exists.
    for (int32_t port = count; port < GetOutputCount(); ++port)
        DisconnectOutputFromConsumer(port);
    if (!ResizeConnectionOutputs(m_Connections, static_cast<uint32_t>(count)))
        return false;
    MarkConnectionsChanged();
    return true;
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    // Bad input is ignored without a message. There is no upper limit, so weights above 1 are
    // stored as given.
    if (weight < 0.0f || index < 0 || index >= GetInputCount())
        return;
    m_Connections->inputs[index].weight = weight;
}

float Playable::GetInputWeight(int32_t index) const
{
    // SetInputWeight refuses negative values, so -1 can stand for an index out of range.
    if (index < 0 || index >= GetInputCount())
        return -1.0f;
    return m_Connections->inputs[index].weight;
}

void Playable::PrepareData(PlayableVisit& visit)
{
    if (HasScriptInstance())
        InvokeScriptFrameCallback(*this, ScriptPlayableMethod::kPrepareData, visit, visit.frame->deltaTime);
}

void Playable::PrepareFrame(PlayableVisit& visit)
{
    // The extension object belongs to the animation module, which binds it and prepares it.
    if (m_Extension != nullptr && m_ScriptMethodIndex != 0)
    {
        // The extension is prepared ahead of the script's own callback and receives this node's
        // time narrowed to a float.
        if (IAnimation* animation = GetIAnimation())
            animation->PreparePlayableExtension(m_Extension, static_cast<float>(m_Time), GetScriptInstance());
    }
    // Passes the visit's remaining delta, whereas PrepareData passes the whole frame's delta.
    if (HasScriptInstance())
        InvokeScriptFrameCallback(*this, ScriptPlayableMethod::kPrepareFrame, visit, visit.remainingDelta);
}

void Playable::SetLeadTime(float leadTime)
{
    if (leadTime < 0.0f)
        WarningStringMsg("Can't set a negative lead time (%.2f), value clamped to 0.0f.", leadTime);
    // Written as a test for greater than zero so that a NaN also ends up as 0.
    m_LeadTime = leadTime > 0.0f ? leadTime : 0.0f;
}

void Playable::SetOwnTime(double time)
{
    // Only the first set saves the old time; further sets while the flag is up leave it alone. At
    // time 2, setting 5 and then 7 gives a previous time of 2 and a current time of 7, so the
    // intermediate 5 is not taken for the previous time.
    if ((m_Flags & kPlayableTimeSet) == 0)
        m_PreviousTime = m_Time;
    m_Time = time;
    m_Flags |= kPlayableTimeSet;
}

void Playable::SetTime(double time)
{
    SetOwnTime(time);
    if ((m_Flags & kPlayablePropagateSetTime) == 0)
        return;
    // Every input, and theirs while they propagate too, in depth-first input order, each once: a
    // second set of the same time changes nothing.
    VisitInputsOnce(*this,
                    [time](Playable& node)
                    {
                        node.SetOwnTime(time);
                        // A node that does not propagate still receives the time itself; the walk
                        // just stops short of its inputs.
                        return (node.m_Flags & kPlayablePropagateSetTime) != 0;
                    });
}

void Playable::BroadcastToInputs(int32_t a, int32_t b, int32_t c)
{
    // Reaches every node upstream whatever its propagate flag says; the sender does not receive
    // its own broadcast.
    VisitInputsOnce(*this,
                    [a, b, c](Playable& node)
                    {
                        node.OnBroadcast(a, b, c);
                        return true;
                    });
}

void Playable::OnBroadcast(int32_t, int32_t, int32_t) {}

void Playable::ProcessFrame(int32_t port, const FrameInfo& frame)
{
    (void)port;
    InvokeScriptProcessFrame(*this, frame);
}

ScriptingClassPtr Playable::GetScriptClass() const
{
    // A node without a script object reports the base playable class.
    if (ScriptingObjectPtr instance = GetScriptInstance())
        return ScriptingObjectGetClass(instance);
    return GetCoreScriptingClasses().playable;
}

void Playable::OnPausedChanged(bool) {}

void Playable::OnEffectivePlayStateChanged(PlayState) {}

void Playable::ReleaseExtension()
{
    if (m_Extension == nullptr)
        return;
    if (IAnimation* animation = GetIAnimation())
        animation->ReleasePlayableExtension(m_Extension);
    // Only the module makes extensions; without it there is nothing left to free.
    m_Extension = nullptr;
}

void Playable::BindExtension(void* argument)
{
    // The old extension goes even when no new one can be made, which leaves m_Extension null. A
    // script object must already be bound, because the new extension is created for it.
    ReleaseExtension();
    IAnimation* animation = GetIAnimation();
    if (animation != nullptr && HasScriptInstance())
        m_Extension = animation->CreatePlayableExtension(argument, GetScriptInstance());
}

void Playable::OnDestroy()
{
    // The callbacks have to run before the handle is released below, while the script object can
    // still be reached through it.
    NotifyGraphStop(*this);
    InvokeScriptHandleCallback(*this, ScriptPlayableMethod::kOnPlayableDestroy);
    ReleaseExtension();
    ReleaseScriptHandle(m_ScriptHandle);
    // With the index at 0 and no script object, GetScriptMethodIndex cannot resolve the class
    // again.
    m_ScriptMethodIndex = 0;
}

void Playable::AdvanceTime(double delta)
{
    AdvanceLocalTime(delta);
}

bool Playable::SetInputConnection(Playable* input, int32_t index, int32_t sourcePort)
{
    // A source port of -1 means the first port, so entries written here do not carry -1 unless it
    // was cleared later.
    const int32_t port = sourcePort == -1 ? 0 : sourcePort;
    if (index == -1)
    {
        const uint32_t count = m_Connections->inputCount;
        // Index -1 appends an input. The block grows one slot before it is full: with a capacity
        // of 4, adding to 2 inputs fits, but adding to 3 grows first.
        if (count + 1 >= m_Connections->capacity)
        {
            // The result goes into a local first, so a failed growth leaves the node with its old
            // block and links. Pointers into the old block must not be used after a successful
            // growth.
            PlayableConnections* grown = GrowConnections(m_Connections);
            if (grown == nullptr)
                return false;
            m_Connections = grown;
        }
        m_Connections->inputs[count] = PlayableInputEntry{1.0f, port, input};
        m_Connections->inputCount = count + 1;
    }
    else if (index >= 0 && index < GetInputCount())
    {
        // Replaces the source but keeps the entry's weight. The former source is not told, so its
        // output port has to be freed beforehand, for example through Disconnect.
        m_Connections->inputs[index].input = input;
        m_Connections->inputs[index].sourcePort = port;
    }
    else
        return false;
    MarkConnectionsChanged();
    return true;
}

bool Playable::SetOutputConnection(Playable* consumer, int32_t port)
{
    if (port == -1)
        port = 0;
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorString("attempting to explicitely set an output connection to a non-existing port");
        return false;
    }
    // A used port refuses even a null consumer: DisconnectOutput frees it.
    if (m_Connections->outputs[port] != nullptr)
    {
        ErrorStringMsg(
            "Cannot connect output %d, it is already connected, the tree topology will be invalid. "
            "Disconnect it first",
            port);
        return false;
    }
    // Writes the source's half only; the consumer's input entry is the caller's job.
    m_Connections->outputs[port] = consumer;
    MarkConnectionsChanged();
    return true;
}

void Playable::DisconnectInput(int32_t index)
{
    if (index < 0 || index >= GetInputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", index);
        return;
    }
    // Clears this side only and puts the weight back to 1; port -1 marks the entry as having no
    // source port. Use Disconnect to free the source's output as well.
    m_Connections->inputs[index] = PlayableInputEntry{1.0f, -1, nullptr};
    MarkConnectionsChanged();
}

void Playable::DisconnectOutput(int32_t port)
{
    if (port < 0 || port >= GetOutputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid output (%d)", port);
        return;
    }
    m_Connections->outputs[port] = nullptr;
    MarkConnectionsChanged();
}

void Playable::Disconnect(int32_t index)
{
    if (index < 0 || index >= GetInputCount())
    {
        ErrorStringMsg("Attempt to disconnect invalid input (%d)", index);
        return;
    }
    // This must be a copy: DisconnectInput overwrites the entry, and a reference would then read a
    // null input and port -1.
    const PlayableInputEntry entry = m_Connections->inputs[index];
    DisconnectInput(index);
    if (entry.input != nullptr && entry.sourcePort != -1)
        entry.input->DisconnectOutput(entry.sourcePort);
}

void Playable::DisconnectFromOutputs()
{
    for (int32_t port = 0; port < GetOutputCount(); ++port)
    {
        Playable* consumer = m_Connections->outputs[port];
        if (consumer == nullptr)
            continue;
        // The consumer's input fed by this very port: a node feeding one consumer through several
        // ports must free each port's own entry, not the first that names the node.
        int32_t index = -1;
        for (int32_t i = 0; i < consumer->GetInputCount() && index < 0; ++i)
        {
            const PlayableInputEntry& entry = consumer->GetInputEntry(i);
            // If ports 0 and 1 feed inputs 2 and 5 of one consumer, port 1 has to find input 5, so
            // the port is compared along with the node. The loop ends at the first match.
            if (entry.input == this && entry.sourcePort == port)
                index = i;
        }
        for (int32_t i = 0; i < consumer->GetInputCount() && index < 0; ++i)
            if (consumer->GetInputEntry(i).input == this && consumer->GetInputEntry(i).sourcePort == -1)
                index = i;
        if (index >= 0)
            consumer->Disconnect(index);
        else
            DisconnectOutput(port);
    }
}

void Playable::DisconnectOutputFromConsumer(int32_t port)
{
    Playable* consumer = GetOutput(port);
    if (consumer == nullptr)
        return;
    for (int32_t i = 0; i < consumer->GetInputCount(); ++i)
    {
        const PlayableInputEntry& entry = consumer->GetInputEntry(i);
        if (entry.input == this && entry.sourcePort == port)
        {
            // Only the consumer's half is cleared here, since this node's half is cleared after
            // the loop whether or not an entry matched.
            consumer->DisconnectInput(i);
            break;
        }
    }
    DisconnectOutput(port);
}

void Playable::DisconnectAllInputs()
{
    // The entries are emptied but not removed, so the input count stays the same and indices
    // remain valid.
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (m_Connections->inputs[i].input != nullptr)
            Disconnect(i);
    }
}

int32_t Playable::FindInputIndex(const Playable* input) const
{
    // Returns the first match when a node feeds several inputs. Passing null finds the first
    // unconnected input.
    for (int32_t i = 0; i < GetInputCount(); ++i)
    {
        if (m_Connections->inputs[i].input == input)
            return i;
    }
    return -1;
}

Playable* Playable::GetInput(int32_t index) const
{
    return index >= 0 && index < GetInputCount() ? m_Connections->inputs[index].input : nullptr;
}

Playable* Playable::GetOutput(int32_t port) const
{
    return port >= 0 && port < GetOutputCount() ? m_Connections->outputs[port] : nullptr;
}

HPlayable Playable::GetInputHandle(int32_t index) const
{
    Playable* input = GetInput(index);
    return input != nullptr ? input->GetHandle() : NullPlayableHandle<Playable>();
}

void Playable::Play()
{
    m_PlayState = PlayState::kPlaying;
    // The delay must be cleared too, because GetPlayState reports kDelayed for as long as it is
    // above zero, whatever state is stored.
    m_Delay = 0.0;
}

void Playable::Pause()
{
    m_PlayState = PlayState::kPaused;
    m_Delay = 0.0;
}

PlayState Playable::GetPlayState() const
{
    return m_Delay > 0.0 ? PlayState::kDelayed : m_PlayState;
}

void Playable::SetPropagateSetTime(bool value)
{
    m_Flags = value ? (m_Flags | kPlayablePropagateSetTime) : (m_Flags & ~kPlayablePropagateSetTime);
}

void Playable::SetTraversalMode(int32_t mode)
{
    // Only the lowest bit of the mode counts: 1 and 3 turn passthrough on, 0 and 2 turn it off.
    m_Flags = (mode & 1) != 0 ? (m_Flags | kPlayablePassthrough) : (m_Flags & ~kPlayablePassthrough);
}

void Playable::MarkConnectionsChanged()
{
    // The flag is set even for a node outside a graph, which has no root cache to mark.
    m_Flags |= kPlayableConnectionsChanged;
    if (m_Graph != nullptr)
        m_Graph->MarkRootCacheStale();
}

ScriptingObjectPtr Playable::GetScriptInstance() const
{
    return GCHandleTarget(m_ScriptHandle);
}

int16_t Playable::GetScriptMethodIndex()
{
    // Looks the class up only while the index is 0. A result of -1 is kept, so a class without
    // callbacks is not looked up again. An index from before a cache clear is kept too and
    // resolves to the empty record.
    if (m_ScriptMethodIndex == 0 && HasScriptInstance())
        m_ScriptMethodIndex = DirectorManager::Get().GetScriptMethodIndex(ScriptingObjectGetClass(GetScriptInstance()));
    return m_ScriptMethodIndex;
}

void Playable::SetScriptInstance(ScriptingObjectPtr instance)
{
    // The old object is released first, so passing null simply unbinds it. The index then keeps
    // its value, and a node that was barred from workers remains so.
    ReleaseScriptHandle(m_ScriptHandle);
    if (instance == nullptr)
        return; // the resolved index stays
    m_ScriptHandle = NewStrongScriptHandle(instance);
    // Looks the class up afresh instead of through the member GetScriptMethodIndex, which would
    // return the index of the previous object's class.
    m_ScriptMethodIndex = DirectorManager::Get().GetScriptMethodIndex(ScriptingObjectGetClass(instance));
    if (m_ScriptMethodIndex == 0)
        return;
    // Also a class without callbacks (-1): the node can no longer run on a worker.
    if (m_ScriptMethodIndex > 0)
        InvokeScriptHandleCallback(*this, ScriptPlayableMethod::kOnPlayableCreate);
    // A node that is not in a graph yet has no graph to tell, but its non-zero index still makes
    // CanRunOnWorker answer false.
    if (m_Graph != nullptr)
        m_Graph->ForbidWorkerJobs();
}
