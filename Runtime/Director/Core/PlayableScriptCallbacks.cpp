#include "Runtime/Director/Core/PlayableScriptCallbacks.h"

#include <map>
#include <vector>

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
const char* const kMethodNames[kScriptPlayableMethodCount] = {
    "PrepareData",      "PrepareFrame",    "ProcessFrame",     "OnPlayableDestroy", "OnPlayableCreate",
    "OnBehaviourDelay", "OnBehaviourPlay", "OnBehaviourPause", "OnGraphStart",      "OnGraphStop",
};

struct MethodCache
{
    std::map<ScriptingClassPtr, int16_t> classes;
    std::vector<ScriptPlayableMethods> records;
    uint8_t generation = 0;
    bool loggedFull = false;
};

MethodCache& Cache()
{
    static MethodCache cache;
    return cache;
}

const ScriptPlayableMethods kEmptyMethods{};
uint64_t g_CallbackCount = 0;

// The managed handle value handed to callbacks: node address and version.
struct ManagedPlayableHandle
{
    void* node;
    uint32_t version;
    uint32_t padding;
};

ScriptingMethodPtr FindCallback(Playable& node, ScriptPlayableMethod method)
{
    if (!node.HasScriptInstance())
        return nullptr;
    const int16_t index = node.GetScriptMethodIndex();
    return GetScriptPlayableMethods(index).methods[static_cast<int>(method)];
}

void Invoke(ScriptingInvocation& invocation)
{
    ScriptingExceptionPtr exception = nullptr;
    ++g_CallbackCount;
    ScriptingInvocationTrimToMethod(invocation);
    // An exception is logged by the invocation and does not stop the walk.
    ScriptingInvocationInvoke(invocation, &exception);
}
} // namespace

const char* GetScriptPlayableMethodName(ScriptPlayableMethod method)
{
    const int i = static_cast<int>(method);
    return i >= 0 && i < kScriptPlayableMethodCount ? kMethodNames[i] : "";
}

int16_t ResolveScriptMethodIndex(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    MethodCache& cache = Cache();
    auto found = cache.classes.find(klass);
    if (found != cache.classes.end())
        return found->second;
    const ScriptingClassPtr boundary = GetCoreScriptingClasses().playableBehaviour;
    ScriptPlayableMethods record;
    bool any = false;
    for (int i = 0; i < kScriptPlayableMethodCount; ++i)
    {
        record.methods[i] = ScriptingFindMethodUpTo(kMethodNames[i], klass, boundary);
        any = any || record.methods[i] != nullptr;
    }
    int16_t index = -1;
    if (any)
    {
        if (cache.records.size() >= static_cast<size_t>(kMaxScriptPlayableClasses))
        {
            if (!cache.loggedFull)
                ErrorStringMsg(
                    "Playables: more than %d script classes with callbacks; further classes get none",
                    kMaxScriptPlayableClasses);
            cache.loggedFull = true;
        }
        else
        {
            cache.records.push_back(record);
            index = static_cast<int16_t>((static_cast<int>(cache.records.size()) << 2) | cache.generation);
        }
    }
    cache.classes.emplace(klass, index);
    return index;
}

const ScriptPlayableMethods& GetScriptPlayableMethods(int16_t index)
{
    const MethodCache& cache = Cache();
    if (index <= 0 || (index & 3) != cache.generation)
        return kEmptyMethods;
    const size_t position = static_cast<size_t>((index >> 2) - 1);
    return position < cache.records.size() ? cache.records[position] : kEmptyMethods;
}

void ClearScriptPlayableMethodCache()
{
    MethodCache& cache = Cache();
    cache.classes.clear();
    std::vector<ScriptPlayableMethods>().swap(cache.records);
    cache.loggedFull = false;
    cache.generation = static_cast<uint8_t>((cache.generation + 1) & 3);
}

uint8_t GetScriptPlayableMethodGeneration()
{
    return Cache().generation;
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
    node.SetFlags((flags & ~bits) | kPlayableGraphStartNotified);
    InvokeScriptHandleCallback(node, ScriptPlayableMethod::kOnGraphStart);
}

void NotifyGraphStop(Playable& node)
{
    const uint32_t bits = kPlayableGraphStartNotified | kPlayableGraphStopNotified;
    if ((node.GetFlags() & bits) != kPlayableGraphStartNotified)
        return;
    node.SetFlags((node.GetFlags() & ~bits) | kPlayableGraphStopNotified);
    InvokeScriptHandleCallback(node, ScriptPlayableMethod::kOnGraphStop);
}

uint64_t GetScriptPlayableCallbackCount()
{
    return g_CallbackCount;
}
