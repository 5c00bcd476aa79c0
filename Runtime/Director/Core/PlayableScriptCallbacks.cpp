/*
 * Delivers the managed callbacks of a playable's script. Each Invoke function looks up the method
 * in the record cached for the node's script class, returns quietly when there is none, then
 * builds the arguments and runs the call through one shared helper that counts it. The start and
 * stop notifications sit on top of this and use the node's flag bits to decide whether a call is
 * due. The walk's play-state update triggers those notifications and the behaviour play, pause and
 * delay callbacks.
 */
#include "Runtime/Director/Core/PlayableScriptCallbacks.h"

#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Indexed by the ScriptPlayableMethod value, so the order must match the enum: kOnPlayableDestroy
// is 3 and must find "OnPlayableDestroy" at position 3.
const char* const kMethodNames[kScriptPlayableMethodCount] = {
    "PrepareData",      "PrepareFrame",    "ProcessFrame",     "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart",      "OnGraphStop",
};

// A plain, unsynchronised counter, which relies on script callbacks staying on the main thread.
uint64_t g_CallbackCount = 0;

// The managed handle value handed to callbacks: node address and version.
struct ManagedPlayableHandle
{
    void* node;
    uint32_t version;
    uint32_t padding;
};

// Null means there is nothing to call, either because the node has no script instance or because
// its class's record has no such method. Callers must test for it before building an invocation.
ScriptingMethodPtr FindCallback(Playable& node, ScriptPlayableMethod method)
{
    if (!node.HasScriptInstance())
        return nullptr;
    const int16_t index = node.GetScriptMethodIndex();
    return DirectorManager::Get().GetScriptMethods(index).methods[static_cast<int>(method)];
}

void Invoke(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    // Counted before the call, so a callback that throws still counts, while a lookup that found
    // no method never gets here.
    ++g_CallbackCount;
    ScriptingInvocationTrimToMethod(invocation);
    // An exception is logged by the invocation and does not stop the walk.
    ScriptingInvocationInvoke(invocation, &exception);
}
} // namespace

const char* GetScriptPlayableMethodName(ScriptPlayableMethod method)
{
    const int i = static_cast<int>(method);
    // A value outside the enum gives an empty string, not null.
    return i >= 0 && i < kScriptPlayableMethodCount ? kMethodNames[i] : "";
}

ScriptFrameData MakeScriptFrameData(const Playable& node, const FrameInfo& frame, double deltaTime)
{
    ScriptFrameData data{};
    data.frameId = frame.frameId;
    data.deltaTime = deltaTime;
    data.weight = frame.weight;
    data.effectiveWeight = frame.effectiveWeight;
    data.effectiveParentDelay = frame.effectiveParentDelay;
    data.effectiveParentSpeed = frame.effectiveParentSpeed;
    data.effectiveSpeed = frame.effectiveSpeed;
    const uint32_t flags = node.GetFlags();
    // The time-set bit is inverted: it is raised when kPlayableAdvanced is clear. An explicit
    // evaluation of a looped node without that flag gives 1 | 2 | 4 = 7.
    data.flags = (frame.evaluationKind == EvaluationKind::kExplicit ? kScriptFrameEvaluate : 0u) |
                 ((flags & kPlayableAdvanced) == 0 ? kScriptFrameTimeSet : 0u) |
                 ((flags & kPlayableLooped) != 0 ? kScriptFrameLooped : 0u) |
                 ((flags & kPlayableHeld) != 0 ? kScriptFrameHeld : 0u);
    return data;
}

void InvokeScriptHandleCallback(Playable& node, ScriptPlayableMethod method)
{
    ScriptingMethodPtr target = FindCallback(node, method);
    if (target == nullptr)
        return;
    const HPlayable handle = node.GetHandle();
    ManagedPlayableHandle managed{handle.node, handle.version, 0};
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, node.GetScriptInstance(), target);
    ScriptingArgumentsAddStruct(invocation.arguments, &managed);
    Invoke(invocation);
}

// deltaTime is separate from the frame's own because a delay may have used up part of it. With a
// delay of 0.25, a delta of 1.0 and parent speed 1, the walk passes 0.75.
void InvokeScriptFrameCallback(Playable& node, ScriptPlayableMethod method, const PlayableVisit& visit,
                               double deltaTime)
{
    ScriptingMethodPtr target = FindCallback(node, method);
    if (target == nullptr)
        return;
    const HPlayable handle = node.GetHandle();
    ManagedPlayableHandle managed{handle.node, handle.version, 0};
    ScriptFrameData data = MakeScriptFrameData(node, *visit.frame, deltaTime);
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, node.GetScriptInstance(), target);
    ScriptingArgumentsAddStruct(invocation.arguments, &managed);
    ScriptingArgumentsAddStruct(invocation.arguments, &data);
    Invoke(invocation);
}

void InvokeScriptProcessFrame(Playable& node, const FrameInfo& frame)
{
    ScriptingMethodPtr target = FindCallback(node, ScriptPlayableMethod::kProcessFrame);
    if (target == nullptr)
        return;
    const HPlayable handle = node.GetHandle();
    ManagedPlayableHandle managed{handle.node, handle.version, 0};
    // Uses the frame's whole delta, unlike the frame callbacks, which take theirs from the caller.
    ScriptFrameData data = MakeScriptFrameData(node, frame, frame.deltaTime);
    ScriptingInvocation invocation;
    ScriptingInvocationInitWithObject(invocation, node.GetScriptInstance(), target);
    ScriptingArgumentsAddStruct(invocation.arguments, &managed);
    ScriptingArgumentsAddStruct(invocation.arguments, &data);
    ScriptingArgumentsAddManagedObject(invocation.arguments, frame.playerData);
    Invoke(invocation);
}

void NotifyGraphStart(Playable& node)
{
    const uint32_t flags = node.GetFlags();
    if ((flags & kPlayableGraphStartNotified) != 0)
        return;
    // The flags first: a callback that evaluates the graph again must not start the node twice.
    const uint32_t bits = kPlayableGraphStartNotified | kPlayableGraphStopNotified | kPlayableDone;
    // Clearing the stop bit here arms the next NotifyGraphStop. The flags change even when the
    // node has no script.
    node.SetFlags((flags & ~bits) | kPlayableGraphStartNotified);
    InvokeScriptHandleCallback(node, ScriptPlayableMethod::kOnGraphStart);
}

void NotifyGraphStop(Playable& node)
{
    const uint32_t bits = kPlayableGraphStartNotified | kPlayableGraphStopNotified;
    // Passes only when the start bit is set and the stop bit clear, so a node never started, or
    // already stopped, gets no callback.
    if ((node.GetFlags() & bits) != kPlayableGraphStartNotified)
        return;
    node.SetFlags((node.GetFlags() & ~bits) | kPlayableGraphStopNotified);
    InvokeScriptHandleCallback(node, ScriptPlayableMethod::kOnGraphStop);
}

uint64_t GetScriptPlayableCallbackCount()
{
    return g_CallbackCount;
}
