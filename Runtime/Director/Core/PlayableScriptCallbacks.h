#pragma once
// The managed callbacks of a script attached to a playable (a class derived from the managed
// "PlayableBehaviour") and the graph-start and graph-stop notifications of a node. The director
// manager caches the method records per script class (DirectorManager::GetScriptMethodIndex).
//
// A script method index of 0 means nothing resolved, -1 a class that defines none of the callbacks,
// and a positive value (position << 2) | generation with position counting from 1 into the record
// array; a positive index of another generation resolves to the empty record. At most
// kMaxScriptPlayableClasses classes get records; later ones map to -1 (one error logged).
//
// Threads: main thread only (script callbacks never run on workers: a node with a script instance
// cannot run on one).

#include <cstdint>

#include "Runtime/Director/Core/PlayableTypes.h"

class Playable;

enum class ScriptPlayableMethod : int32_t
{
    kPrepareData = 0,
    kPrepareFrame,
    kProcessFrame,
    kOnPlayableDestroy,
    kOnPlayableCreate,
    kOnBehaviourDelay,
    kOnBehaviourPlay,
    kOnBehaviourPause,
    kOnGraphStart,
    kOnGraphStop,
};
inline constexpr int kScriptPlayableMethodCount = 10;
// Positions that fit the 16-bit index: (8191 << 2) | 3 is the largest.
inline constexpr int kMaxScriptPlayableClasses = 8191;

// The managed name of a callback.
const char* GetScriptPlayableMethodName(ScriptPlayableMethod method);

struct ScriptPlayableMethods
{
    ScriptingMethodPtr methods[kScriptPlayableMethodCount] = {};
};

// The frame data of a callback from the frame record and the node's flags.
ScriptFrameData MakeScriptFrameData(const Playable& node, const FrameInfo& frame, double deltaTime);

// Each calls the method when the node has a script instance, its index resolves to a record and the
// record has the method; a managed exception is returned by the invocation and not passed on.
void InvokeScriptHandleCallback(Playable& node, ScriptPlayableMethod method);
void InvokeScriptFrameCallback(Playable& node, ScriptPlayableMethod method, const PlayableVisit& visit,
                               double deltaTime);
void InvokeScriptProcessFrame(Playable& node, const FrameInfo& frame);

// "OnGraphStart" once until the next stop; "OnGraphStop" once after a start.
void NotifyGraphStart(Playable& node);
void NotifyGraphStop(Playable& node);

// How many callbacks have been invoked since the process started (tests count calls with it).
uint64_t GetScriptPlayableCallbackCount();
