#pragma once
// Vantorel.Post.TargetIdPool ("PostProcessing.dll"): the property identifiers of the temporary
// targets one frame's chain takes, "_PostTarget" followed by the decimal index. The n-th Take after
// a Reset always answers the same identifier, so a frame with the chain of the previous one reads
// list entries only; the list grows to the most targets taken between two resets and never
// shrinks. The constructor takes index 0, so a pool's first Take before any Reset answers index 1.
//
// Threads: main thread only.

#include <cstdint>

#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
inline constexpr const char* kTargetIdPrefix = "_PostTarget";

struct TargetIdPool : scripting::Object
{
    SCRIPTING_OBJECT(TargetIdPool, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/PostProcessing/Utilities/TargetIdPool.members.inc"

    // A constructed pool.
    static TargetIdPool* New();
};
} // namespace Vantorel::Post
