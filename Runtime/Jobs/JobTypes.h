#pragma once
// Types shared by every user of the job system: the fence handed out for one
// scheduling of a job group and the job function signatures. A fence is a plain
// value; copy it freely and test or wait on it from any thread. The group it
// names is owned by the job system and recycled after it completes; the fence
// stays valid because a group's tag only ever grows.

#include <cstddef>
#include <cstdint>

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

// Flags of the scheduling calls: the low bit is the submission mode,
// kJobFlagNoDefaultDependency drops the queue's default dependency.
enum JobScheduleFlags : int
{
    kJobSubmitQueued = 0,    // append the group to the submission queue (first in, first out)
    kJobSubmitImmediate = 1, // dispatch at once onto the ready stack
    kJobFlagNoDefaultDependency = 2,
};
inline constexpr int kJobSubmitModeMask = 1;

struct JobFuncAndData
{
    JobFunc function;
    void* userData;
};
