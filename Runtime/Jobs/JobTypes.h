#pragma once
// Types shared by every user of the job system: the fence handed out for one
// scheduling of a job group and the job function signatures. A fence is a plain
// value; copy it freely and test or wait on it from any thread. The group it
// names is owned by the job system and recycled after it completes; the fence
// stays valid because a group's tag only ever grows.

#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/EnumFlags.h"

struct JobGroup;

// Tag arithmetic of a group: T (even) idle or submitted, T + 1 running, T + 2
// complete. A fence carries T + 2 of the scheduling it names.
inline constexpr uint64_t kJobTagSubmittedOffset = 2;
inline constexpr uint64_t kJobTagRunningOffset = 1;

struct JobFence
{
    JobGroup* group = nullptr; // null: empty fence, always done
    uint64_t tag = 0;

    bool operator==(const JobFence& other) const { return group == other.group && tag == other.tag; }
    bool operator!=(const JobFence& other) const { return !(*this == other); }
};

using JobFunc = void (*)(void* userData);
using JobForEachFunc = void (*)(void* userData, unsigned index);

// Flags of the scheduling calls. The low bit is the submission mode: without kSubmitImmediate a
// group is appended to the submission queue (first in, first out); with it the group is dispatched at
// once onto the ready stack. kNoDefaultDependency drops the queue's default dependency.
enum class JobScheduleFlags : int
{
    kSubmitQueued = 0,
    kSubmitImmediate = 1 << 0,
    kNoDefaultDependency = 1 << 1,
};
ENGINE_ENUM_FLAGS(JobScheduleFlags)

struct JobFuncAndData
{
    JobFunc function;
    void* userData;
};
