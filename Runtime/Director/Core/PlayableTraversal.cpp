#include "Runtime/Director/Core/PlayableTraversal.h"

#include <cfloat>
#include <new>
#include <type_traits>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableScriptCallbacks.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
// A script may store any speed; the frame's speeds are floats, so a value past their range saturates
// instead of converting out of range.
float SpeedAsFloat(double speed)
{
    if (speed > static_cast<double>(FLT_MAX))
        return FLT_MAX;
    if (speed < -static_cast<double>(FLT_MAX))
        return -FLT_MAX;
    return static_cast<float>(speed);
}

// The node operations the walk calls. A plain node (exactly a Playable) gets the base operations
// directly, and none of those that would do nothing: the frame and data preparation without a
// script or an extension, the play-state notification.
bool CanRunOnWorkerOf(const Playable& node)
{
    return node.IsPlain() ? node.Playable::CanRunOnWorker() : node.CanRunOnWorker();
}

[[gnu::always_inline]] inline void AdvanceTimeOf(Playable& node, double delta)
{
    if (node.IsPlain())
        node.AdvanceLocalTime(delta);
    else
        node.AdvanceTime(delta);
}

void PrepareFrameOf(Playable& node, PlayableVisit& visit)
{
    if (!node.IsPlain())
        node.PrepareFrame(visit);
    else if (node.HasScriptInstance() || node.GetExtension() != nullptr)
        node.Playable::PrepareFrame(visit);
}

void PrepareDataOf(Playable& node, PlayableVisit& visit)
{
    if (!node.IsPlain())
        node.PrepareData(visit);
    else if (node.HasScriptInstance())
        node.Playable::PrepareData(visit);
}

void EffectivePlayStateChangedOf(Playable& node, PlayState state)
{
    if (!node.IsPlain())
        node.OnEffectivePlayStateChanged(state);
}

struct WalkLevel
{
    PlayableVisit visit;
    double parentDelay;
    float parentSpeed;
    float parentWeight;
    PlayState parentState;
    int32_t nextInput;
    bool passthrough;
};

class WalkStack
{
public:
    WalkStack() : m_Overflow(kMemTempAlloc) {}

    // A new top level whose fields the caller sets; null (nothing pushed) when memory runs out.
    WalkLevel* PushUninitialized()
    {
        WalkLevel* level;
        if (m_Size < kInPlaceWalkDepth)
            level = new (&m_InPlace[m_Size * sizeof(WalkLevel)]) WalkLevel;
        else
            level = m_Overflow.emplace_back();
        if (level != nullptr)
            ++m_Size;
        return level;
    }
    bool Push(const WalkLevel& level)
    {
        WalkLevel* slot = PushUninitialized();
        if (slot == nullptr)
            return false;
        *slot = level;
        return true;
    }
    void Pop()
    {
        --m_Size;
        if (m_Size >= kInPlaceWalkDepth)
            m_Overflow.pop_back();
    }
    WalkLevel& Top() { return At(m_Size - 1); }
    WalkLevel& At(size_t i)
    {
        return i < kInPlaceWalkDepth
                   ? *std::launder(reinterpret_cast<WalkLevel*>(&m_InPlace[i * sizeof(WalkLevel)]))
                   : m_Overflow[i - kInPlaceWalkDepth];
    }
    size_t Size() const { return m_Size; }

private:
    // Raw room: a walk sets up only the levels it reaches.
    static_assert(std::is_trivially_copyable_v<WalkLevel> && std::is_trivially_destructible_v<WalkLevel>);
    alignas(WalkLevel) unsigned char m_InPlace[kInPlaceWalkDepth * sizeof(WalkLevel)];
    dynamic_array<WalkLevel> m_Overflow;
    size_t m_Size = 0;
};

// The prepare callback's body, inlined into the walk of prepare passes (defined below).
bool PrepareVisit(PlayableVisit& visit);

// The parent values of an entered level, taken from the frame record as the node's visit left it
// (step 5); taken only before the level's inputs are walked, so a node without inputs skips them.
[[gnu::always_inline]] inline void SaveParentValues(WalkLevel& level)
{
    const FrameInfo& frame = *level.visit.frame;
    level.parentSpeed = frame.effectiveSpeed;
    level.parentState = frame.effectivePlayState;
    level.parentWeight = frame.effectiveWeight;
    level.parentDelay =
        frame.effectiveParentDelay + static_cast<double>(level.parentSpeed) * level.visit.node->GetDelay();
    level.nextInput = 0;
}

// Steps 1 to 5 of a visit: false when the node is not descended into. callback is the visitor's (the
// prepare callback itself for prepare passes, so that it is called directly). With saveParent false
// the caller saves the parent values (SaveParentValues) before it walks the level's inputs.
template <class Callback>
[[gnu::always_inline]] inline bool Enter(PlayableVisitor& visitor, WalkLevel& level, bool root,
                                         Callback callback, bool saveParent = true)
{
    Playable* node = level.visit.node;
    if (node == nullptr)
        return false;
    FrameInfo& frame = *level.visit.frame;
    if (root)
    {
        visitor.workerFlag = true;
        frame.rootTime = node->GetTime();
        frame.effectiveWeight = frame.weight = level.visit.weight;
        frame.effectiveParentDelay = 0.0;
        frame.effectiveParentSpeed = 1.0f;
        frame.effectivePlayState = DerivePlayState(frame.effectivePlayState, *node);
        frame.effectiveSpeed = SpeedAsFloat(node->GetSpeed());
    }
    // Only a worker pass asks: on the main thread every node may run, and the flag is read only by
    // worker passes.
    if (frame.onWorker != 0)
    {
        visitor.workerFlag = visitor.workerFlag && CanRunOnWorkerOf(*node);
        if (!visitor.workerFlag)
            return false;
    }
    const bool passthrough = node->IsPassthrough();
    if (!callback(level.visit) && !passthrough)
        return false;
    level.passthrough = passthrough;
    if (saveParent)
        SaveParentValues(level);
    return true;
}

// The next input entry to descend into, or -1.
int32_t NextChild(WalkLevel& level)
{
    const Playable& node = *level.visit.node;
    const int32_t count = node.GetInputCount();
    if (level.passthrough)
    {
        if (level.nextInput != 0 || count == 0)
            return -1;
        level.nextInput = 1;
        const int32_t port = level.visit.port;
        const int32_t index = port >= 0 && port < count ? port : 0;
        return node.GetInputEntry(index).input != nullptr ? index : -1;
    }
    while (level.nextInput < count)
    {
        const int32_t index = level.nextInput++;
        if (node.GetInputEntry(index).input != nullptr)
            return index;
    }
    return -1;
}
} // namespace

PlayState DerivePlayState(PlayState parent, const Playable& child)
{
    switch (parent)
    {
        case PlayState::kPaused:
            return child.GetDelay() > 0.0 ? PlayState::kDelayed : PlayState::kPaused;
        case PlayState::kPlaying:
            if (child.GetDelay() > 0.0)
                return PlayState::kDelayed;
            return child.GetStoredPlayState() != PlayState::kPaused ? PlayState::kPlaying
                                                                    : PlayState::kPaused;
        default:
            return parent;
    }
}

namespace
{
// Sets up the frame record for the input entry of level, and child's level for its visit.
[[gnu::always_inline]] inline void PrepareChild(WalkLevel& level, const PlayableInputEntry& entry,
                                                WalkLevel& child)
{
    FrameInfo& frame = *level.visit.frame;
    frame.effectiveWeight = level.parentWeight * entry.weight;
    frame.weight = entry.weight;
    frame.effectiveParentDelay = level.parentDelay;
    frame.parentPlayState = level.parentState;
    frame.effectiveParentSpeed = level.parentSpeed;
    frame.effectivePlayState = DerivePlayState(level.parentState, *entry.input);
    frame.effectiveSpeed = level.parentSpeed * SpeedAsFloat(entry.input->GetSpeed());
    child.visit.frame = level.visit.frame;
    child.visit.node = entry.input;
    child.visit.parent = level.visit.node;
    child.visit.port = entry.sourcePort;
    child.visit.weight = entry.weight;
    child.visit.remainingDelta = level.visit.remainingDelta;
    child.visit.changed = level.visit.changed;
}

// The inputs below an entered level with its parent values saved, on the explicit stack: the walk of levels
// past the recursion's depth, so a chain of any depth costs heap (the temporary allocator) rather than thread
// stack.
template <class Callback>
void DescendOnStack(PlayableVisitor& visitor, WalkLevel& top, Callback callback)
{
    WalkStack stack;
    if (!stack.Push(top))
        return;
    while (true)
    {
        WalkLevel& level = stack.Top();
        const int32_t index = NextChild(level);
        if (index < 0)
        {
            if (stack.Size() == 1)
            {
                top = level;
                return;
            }
            const bool changed = level.visit.changed;
            stack.Pop();
            stack.Top().visit.changed |= changed;
            continue;
        }
        const PlayableInputEntry entry = level.visit.node->GetInputEntry(index);
        WalkLevel* child = stack.PushUninitialized();
        if (child == nullptr)
        {
            // No room to descend: the child is still visited, its inputs are not.
            WalkLevel alone;
            PrepareChild(stack.Top(), entry, alone);
            Enter(visitor, alone, false, callback);
            stack.Top().visit.changed |= alone.visit.changed;
            continue;
        }
        // `level` may have moved when the overflow grew: the parent is the level below the child.
        PrepareChild(stack.At(stack.Size() - 2), entry, *child);
        // A node without inputs is done once entered (its level would give no child): it leaves the
        // stack at once, as one that is not descended into.
        if (!Enter(visitor, *child, false, callback) || child->visit.node->GetInputCount() == 0)
        {
            const bool changed = child->visit.changed;
            stack.Pop();
            stack.Top().visit.changed |= changed;
        }
    }
}

// Levels up to this depth recurse (their parent values stay in the recursion's frames); deeper
// ones continue on the explicit stack.
constexpr size_t kRecursiveWalkDepth = 48;

// The inputs below an entered level (its parent values not yet saved), in index order, each entered
// and then descended into.
template <class Callback>
void Descend(PlayableVisitor& visitor, WalkLevel& level, size_t depth, Callback callback)
{
    SaveParentValues(level);
    if (depth >= kRecursiveWalkDepth)
    {
        DescendOnStack(visitor, level, callback);
        return;
    }
    for (int32_t index = NextChild(level); index >= 0; index = NextChild(level))
    {
        WalkLevel child;
        PrepareChild(level, level.visit.node->GetInputEntry(index), child);
        if (Enter(visitor, child, false, callback, false) && child.visit.node->GetInputCount() > 0)
            Descend(visitor, child, depth + 1, callback);
        level.visit.changed |= child.visit.changed;
    }
}

template <class Callback>
void Walk(PlayableVisitor& visitor, PlayableVisit& root, Callback callback)
{
    WalkLevel first;
    first.visit = root;
    if (Enter(visitor, first, true, callback, false))
        Descend(visitor, first, 1, callback);
    root = first.visit;
}

} // namespace

void VisitPlayables(PlayableVisitor& visitor, PlayableVisit& root)
{
    // Prepare passes, by far the most frequent, call their callback directly.
    if (visitor.callback == &PrepareVisitCallback)
        Walk(
            visitor, root,
            [](PlayableVisit & visit) __attribute__((always_inline)) { return PrepareVisit(visit); });
    else
        Walk(visitor, root, visitor.callback);
}

namespace
{
// FrameUpdate: the pass is known to be a frame update, so the kind tests fold.
template <bool FrameUpdate = false>
[[gnu::always_inline]] inline void UpdatePlayState(Playable& node, PlayableVisit& visit)
{
    const FrameInfo& frame = *visit.frame;
    const EvaluationKind kind = FrameUpdate ? EvaluationKind::kFrameUpdate : frame.evaluationKind;
    if (kind == EvaluationKind::kGraphStart || kind == EvaluationKind::kExplicit)
        NotifyGraphStart(node);
    const PlayState state = frame.effectivePlayState;
    if (state != node.GetLastEffectivePlayState())
    {
        node.SetLastEffectivePlayState(state);
        EffectivePlayStateChangedOf(node, state);
        const ScriptPlayableMethod method =
            state == PlayState::kPaused    ? ScriptPlayableMethod::kOnBehaviourPause
            : state == PlayState::kPlaying ? ScriptPlayableMethod::kOnBehaviourPlay
                                           : ScriptPlayableMethod::kOnBehaviourDelay;
        if (node.HasScriptInstance())
            InvokeScriptFrameCallback(node, method, visit, visit.remainingDelta);
    }
    if (kind == EvaluationKind::kGraphStop)
        NotifyGraphStop(node);
}

template <bool FrameUpdate>
[[gnu::always_inline]] inline bool PrepareVisitOf(PlayableVisit& visit)
{
    Playable& node = *visit.node;
    FrameInfo& frame = *visit.frame;
    if (node.GetLastVisitedFrame() == frame.frameId)
        return false;
    node.SetLastVisitedFrame(frame.frameId);
    const EvaluationKind kind = FrameUpdate ? EvaluationKind::kFrameUpdate : frame.evaluationKind;
    if (kind == EvaluationKind::kGraphStart || kind == EvaluationKind::kGraphStop ||
        kind == EvaluationKind::kGraphDestruction)
    {
        UpdatePlayState<FrameUpdate>(node, visit);
        return true;
    }
    if (frame.parentPlayState == PlayState::kDelayed)
    {
        UpdatePlayState<FrameUpdate>(node, visit);
        if (node.GetLeadTime() >= node.GetDelay())
            PrepareDataOf(node, visit);
    }
    else
    {
        if (frame.parentPlayState == PlayState::kPlaying && node.GetDelay() > 0.0)
        {
            const double delay = node.GetDelay() - visit.remainingDelta * frame.effectiveParentSpeed;
            if (delay <= 0.0)
            {
                node.SetPlayStateRaw(PlayState::kPlaying);
                node.SetDelay(0.0);
                visit.remainingDelta = -delay / frame.effectiveParentSpeed;
                frame.effectivePlayState = PlayState::kPlaying;
            }
            else
            {
                node.SetDelay(delay);
                visit.remainingDelta = 0.0;
            }
        }
        if (node.GetDelay() > 0.0)
        {
            UpdatePlayState<FrameUpdate>(node, visit);
            if (node.GetLeadTime() >= node.GetDelay())
                PrepareDataOf(node, visit);
        }
        else
        {
            if (frame.effectivePlayState == PlayState::kPlaying)
            {
                AdvanceTimeOf(node, visit.remainingDelta * frame.effectiveSpeed);
                if (visit.parent == nullptr)
                    frame.rootTime = node.GetTime();
            }
            UpdatePlayState<FrameUpdate>(node, visit);
            if (frame.effectivePlayState == PlayState::kPlaying)
                PrepareFrameOf(node, visit);
        }
    }
    if ((node.GetFlags() & kPlayableConnectionsChanged) != 0)
    {
        visit.changed = true;
        node.SetFlags(node.GetFlags() & ~kPlayableConnectionsChanged);
    }
    return true;
}

// The other passes (start, stop, destruction, explicit evaluations) are rare: out of the walk's line.
[[gnu::noinline]] bool PrepareVisitOfAnyKind(PlayableVisit& visit)
{
    return PrepareVisitOf<false>(visit);
}

[[gnu::always_inline]] inline bool PrepareVisit(PlayableVisit& visit)
{
    if (visit.frame->evaluationKind == EvaluationKind::kFrameUpdate)
        return PrepareVisitOf<true>(visit);
    return PrepareVisitOfAnyKind(visit);
}
} // namespace

void PlayStateUpdate(Playable& node, PlayableVisit& visit)
{
    UpdatePlayState(node, visit);
}

bool PrepareVisitCallback(PlayableVisit& visit)
{
    return PrepareVisit(visit);
}
