#pragma once

// The liveness walk: which objects of a class (or classes derived from it) are reachable from given
// roots and from the static fields of all classes. LivenessBegin stops the world (every other
// attached thread is suspended and the collector's lock is held); LivenessFromRoot and
// LivenessFromStatics walk the recorded reference maps of the objects they reach, reporting each
// matching object once per walk in batches of at most `maxCount`; LivenessEnd reports the last
// batch, restarts the world and frees the state.
//
// Between Begin and End the calling thread must not allocate managed memory, and the report callback
// runs with the world stopped: it must not allocate managed memory or take a lock another thread may
// hold (the before-stop callback is the place to take such locks; the after-start callback to
// release them). The walk's own memory comes straight from the system, never from malloc, for the
// same reason. Only an attached thread may walk, one walk at a time.

#include "ScriptingRuntime/ObjectTypes.h"

#include <cstddef>

namespace scripting
{
struct LivenessState;

using LivenessReportCallback = void (*)(Object** objects, std::size_t count, void* userData);
using LivenessWorldCallback = void (*)(void* userData);

// A null filter reports every reachable object. Batches hold at most maxCount objects (and at most
// 2^20, so a huge count costs no huge buffer). Null (logged) for a missing report callback, a zero
// batch size, an unattached thread or a walk already running.
LivenessState* LivenessBegin(ClassRecord* filter, std::size_t maxCount, LivenessReportCallback report,
                             void* userData, LivenessWorldCallback beforeStop,
                             LivenessWorldCallback afterStart);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
void LivenessEnd(LivenessState* state);
} // namespace scripting
