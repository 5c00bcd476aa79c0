/*
 * Finds which bounding spheres a camera sees and how far they lie from a reference point, then
 * reports the changes. CullGroupsForCamera lays the spheres of the listed groups end to end,
 * splits that range into jobs that write one state byte per sphere, waits for them, and compares
 * the new bytes with the previous ones to build events for the groups that target the camera. A
 * group enters the shared list in its constructor and leaves it in DestroyCullingGroup, which
 * keeps the stored list indices right. State arrays and sphere arrays must stay in place while the
 * jobs run.
 */
#include "Runtime/Camera/Component/CullingGroup.h"

#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Camera/SceneCullingJobs.h"
#include "Runtime/Geometry/Frustum.h"
#include "Runtime/Jobs/JobBatchRanges.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingTypeMaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<dynamic_array<CullingGroup*>> s_CullingGroups(kMemCulling, "Culling", "CullingGroups");

// Work types: bit 0 the visibility test (the group's own camera), bit 1 the distance bands.
constexpr uint32_t kWorkVisibility = 1;
constexpr uint32_t kWorkBands = 2;

void SendEventsToManaged(CullingGroup&, ScriptingObjectPtr target, const CullingGroupEvent* events,
                         int32_t count)
{
    if (target == nullptr || GetScriptingManager() == nullptr)
        return;
    ScriptingMethodPtr method = GetCoreScriptingClasses().cullingGroup_SendEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation;
    ScriptingInvocationInit(invocation, method);
    ScriptingArgumentsAddManagedObject(invocation.arguments, target);
    // The managed side gets the address of the caller's array, not a copy. SendPass empties and
    // refills that array for the next pass, so the events have to be read before the call returns.
    ScriptingArgumentsAddIntPtr(invocation.arguments, const_cast<CullingGroupEvent*>(events));
    ScriptingArgumentsAddInt(invocation.arguments, count);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocationInvoke(invocation, &exception);
}

// Never null: it starts with the default, and SetCullingGroupEventSender stores the default in
// place of null. SendPass relies on this and calls through it without a check.
std::atomic<CullingGroupEventSender> s_EventSender{&SendEventsToManaged};

// One group's part of a camera's work; its spheres occupy [first, first + count) of the spheres of
// all groups taken in list order.
struct GroupWork
{
    const Sphere* spheres = nullptr;
    uint8_t* states = nullptr;
    size_t first = 0;
    size_t count = 0;
    Vector3f reference;
    const Vector4f* bands = nullptr;
    int32_t bandCount = 0;
    // The negation of the group's m_KeepLastBandVisible. When set, ProcessSlice takes the visible
    // bit from spheres beyond the last threshold.
    bool dropBeyondLastBand = false;
    uint32_t type = 0;
};

struct CullingGroupJob
{
    dynamic_array<GroupWork> work{kMemTempJobAlloc};
    PlanesSoA planes;
    int paddedPlaneCount = 0;
    size_t sphereCount = 0;
    size_t spheresPerJob = 0;
    // The occlusion module's query state and its sphere test, or null.
    void* occlusionState = nullptr;
    decltype(SceneOcclusionInterface::cullSpheres) cullSpheres = nullptr;
};

// Clears bit 7 and keeps the band bits. ProcessSlice uses it for a group that neither targets this
// camera nor has bands.
void ClearVisibility(uint8_t* states, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        states[i] &= kCullingGroupBandMask;
}

void TestVisibility(const CullingGroupJob& job, const Sphere* spheres, uint8_t* states, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        const bool inside = IntersectSpherePlanesSoA(spheres[i], job.planes, job.paddedPlaneCount);
        states[i] = uint8_t((states[i] & kCullingGroupBandMask) | (inside ? kCullingGroupVisibleBit : 0));
    }
    // The plane test has to write the visible bits first, because the occlusion test works on the
    // same slice and is told which bit to look at. A null query state means that the camera culled
    // without occlusion, and the plane result then stands.
    if (job.cullSpheres != nullptr && job.occlusionState != nullptr)
        job.cullSpheres(job.occlusionState, spheres, count, states, kCullingGroupVisibleBit);
}

// Four spheres: |centre - reference|^2 - radius^2 against every threshold; the band is how many
// thresholds the value is strictly greater than.
inline __m128i BandsOfFour(const Sphere* s, const __m128 rx, const __m128 ry, const __m128 rz,
                           const Vector4f* bands, int32_t bandCount)
{
    const __m128 dx = _mm_sub_ps(_mm_setr_ps(s[0].center.x, s[1].center.x, s[2].center.x, s[3].center.x), rx);
    const __m128 dy = _mm_sub_ps(_mm_setr_ps(s[0].center.y, s[1].center.y, s[2].center.y, s[3].center.y), ry);
    const __m128 dz = _mm_sub_ps(_mm_setr_ps(s[0].center.z, s[1].center.z, s[2].center.z, s[3].center.z), rz);
    const __m128 r = _mm_setr_ps(s[0].radius, s[1].radius, s[2].radius, s[3].radius);
    const __m128 value = _mm_sub_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz)), _mm_mul_ps(r, r));
    __m128i band = _mm_setzero_si128();
    // A true comparison yields -1 in its lane, so subtracting it adds one to the band. With
    // distances 10 and 20 (stored as 100 and 400), a sphere of radius 5 whose centre is 15 away
    // gives 225 - 25 = 200, which exceeds 100 but not 400: band 1. A value equal to a threshold
    // does not pass it, and a NaN passes none and stays in band 0.
    for (int32_t b = 0; b < bandCount; ++b)
        band = _mm_sub_epi32(band, _mm_castps_si128(_mm_cmpgt_ps(value, _mm_loadu_ps(&bands[b].x))));
    return band;
}

// Replaces the band bits of each state and keeps its visible bit, four spheres at a time. With six
// spheres the loop handles 0 to 3, and the padded copy holds spheres 4, 5, 5, 5, of which two
// results are written back.
void ComputeBands(const GroupWork& work, const Sphere* spheres, uint8_t* states, size_t count)
{
    const __m128 rx = _mm_set1_ps(work.reference.x), ry = _mm_set1_ps(work.reference.y),
                 rz = _mm_set1_ps(work.reference.z);
    // The aligned stores below require this 16-byte alignment.
    alignas(16) int32_t band[4];
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        _mm_store_si128(reinterpret_cast<__m128i*>(band),
                        BandsOfFour(spheres + i, rx, ry, rz, work.bands, work.bandCount));
        for (int k = 0; k < 4; ++k)
            states[i + k] = uint8_t((states[i + k] & kCullingGroupVisibleBit) | uint8_t(band[k]));
    }
    // Leaving here when nothing remains also covers a count of 0, so count - 1 below cannot wrap
    // around.
    if (i == count)
        return;
    // The remainder through a padded copy (the last sphere repeated).
    Sphere padded[4];
    for (int k = 0; k < 4; ++k)
        padded[k] = spheres[std::min(i + size_t(k), count - 1)];
    _mm_store_si128(reinterpret_cast<__m128i*>(band),
                    BandsOfFour(padded, rx, ry, rz, work.bands, work.bandCount));
    // Stops at count, not at four: the lanes of the repeated sphere have no state byte of their
    // own, and writing them could reach into another job's slice.
    for (size_t k = 0; i + k < count; ++k)
        states[i + k] = uint8_t((states[i + k] & kCullingGroupVisibleBit) | uint8_t(band[k]));
}

// Works on the spheres [begin, end) of one group, counted from the group's own first sphere. A
// group with bands that targets another camera gets new bands here, while its visible bit is left
// to the steps below.
void ProcessSlice(const CullingGroupJob& job, const GroupWork& work, size_t begin, size_t end)
{
    const Sphere* spheres = work.spheres + begin;
    uint8_t* states = work.states + begin;
    const size_t count = end - begin;
    if ((work.type & kWorkVisibility) != 0)
        TestVisibility(job, spheres, states, count);
    else if ((work.type & kWorkBands) == 0)
        ClearVisibility(states, count);
    if ((work.type & kWorkBands) != 0)
    {
        ComputeBands(work, spheres, states, count);
        // Needs both earlier results: the band just computed and the visible bit it may have to
        // remove. With two thresholds the bands are 0, 1 and 2, and band 2, equal to bandCount,
        // lies beyond the last one and loses bit 7.
        if (work.dropBeyondLastBand)
            for (size_t i = 0; i < count; ++i)
                if ((states[i] & kCullingGroupBandMask) >= work.bandCount)
                    states[i] &= kCullingGroupBandMask;
    }
}

// Cuts the job's part of the common sphere range out of each group. With groups of 300 and 500
// spheres and 200 spheres per job, index 1 covers [200, 400): spheres 200 to 299 of the first
// group and 0 to 99 of the second. No two indices share a state byte, so the jobs need no lock.
void CullingGroupJobFunc(void* data, unsigned index)
{
    const CullingGroupJob& job = *static_cast<const CullingGroupJob*>(data);
    const size_t begin = size_t(index) * job.spheresPerJob;
    const size_t end = std::min(job.sphereCount, begin + job.spheresPerJob);
    for (const GroupWork& work : job.work)
    {
        const size_t from = std::max(begin, work.first);
        const size_t to = std::min(end, work.first + work.count);
        // Skips groups outside this job's range. The test also keeps the unsigned subtractions
        // from wrapping, since from is never below work.first.
        if (from < to)
            ProcessSlice(job, work, from - work.first, to - work.first);
    }
}

// The one place that frees the job data, reached through the scheduler's completion callback or by
// a direct call when nothing was scheduled.
void CullingGroupJobDone(void* data)
{
    DeleteWithLabel(static_cast<CullingGroupJob*>(data), kMemTempJobAlloc);
}

// Whether the group is still the one at that slot of the list (a callback may have destroyed it).
bool StillListed(const dynamic_array<CullingGroup*>& groups, size_t slot, const CullingGroup* group)
{
    // Compares addresses without reading through the group pointer, which may already point to
    // freed memory.
    return slot < groups.size() && groups[slot] == group;
}
} // namespace

struct CullingGroupAccess
{
    // One pass of change events; every sphere reported is brought up to date. false when the
    // callback destroyed the group.
    static bool SendPass(dynamic_array<CullingGroup*>& groups, size_t slot, CullingGroup& group,
                         bool visibleOnly, dynamic_array<CullingGroupEvent>& events)
    {
        events.resize_uninitialized(0);
        // The callback of the first pass may have given the group another set of spheres, so the
        // sizes are read anew for each pass.
        const size_t count = std::min(group.m_CurrentStates.size(), group.m_PreviousStates.size());
        for (size_t i = 0; i < count; ++i)
        {
            const uint8_t current = group.m_CurrentStates[i];
            const uint8_t previous = group.m_PreviousStates[i];
            // The first pass takes changed spheres that are visible now, including those that were
            // visible before and merely changed band. The second takes the remaining changes, such
            // as 0x81 to 0x01.
            if (current == previous || (visibleOnly && (current & kCullingGroupVisibleBit) == 0))
                continue;
            CullingGroupEvent event;
            event.index = int32_t(i);
            event.prevState = previous;
            event.thisState = current;
            events.push_back(event);
            // Must be updated before the sender runs: the second pass finds these spheres
            // unchanged and does not report them twice.
            group.m_PreviousStates[i] = current;
        }
        const ScriptingObjectPtr target = GetGCHandleTarget(group.m_Callback);
        // The sender is called even when the pass found no change, with a count of 0. From here on
        // the group may be gone, so just its address is used.
        s_EventSender.load(std::memory_order_relaxed)(group, target, events.data(), int32_t(events.size()));
        return StillListed(groups, slot, &group);
    }
};

CullingGroup::CullingGroup()
{
    dynamic_array<CullingGroup*>& groups = GetCullingGroups();
    // The index is taken before the append, so it equals the slot the group is about to get.
    m_ListIndex = int32_t(groups.size());
    groups.push_back(this);
}

CullingGroup::~CullingGroup()
{
    DestroyCullingGroup(*this);
}

bool CullingGroup::SetBoundingSpheres(const Sphere* spheres, int32_t count)
{
    if (count < 0 || (count > 0 && spheres == nullptr))
    {
        ErrorStringMsg("CullingGroup: %d bounding spheres%s cannot be set.", count,
                       spheres == nullptr ? " without an array" : "");
        return false;
    }
    if (!m_CurrentStates.resize(size_t(count), 0) || !m_PreviousStates.resize(size_t(count), 0))
    {
        // If one array grew and the other did not, their sizes differ. Clearing both and dropping
        // the spheres leaves an empty group, which culling skips.
        ErrorStringMsg("CullingGroup: no room for the states of %d spheres.", count);
        m_CurrentStates.clear();
        m_PreviousStates.clear();
        m_Spheres = nullptr;
        m_SphereCount = 0;
        return false;
    }
    // Resizing keeps the bytes of old spheres, so both arrays are zeroed in full. Every sphere
    // starts as invisible in band 0, and the next cull for the target camera reports each one
    // whose state is not 0.
    std::fill(m_CurrentStates.begin(), m_CurrentStates.end(), uint8_t(0));
    std::fill(m_PreviousStates.begin(), m_PreviousStates.end(), uint8_t(0));
    m_Spheres = spheres;
    m_SphereCount = count;
    return true;
}

bool CullingGroup::SetBoundingDistances(const float* distances, int32_t count)
{
    if (count < 0 || count > kCullingGroupMaxBands || (count > 0 && distances == nullptr))
    {
        ErrorStringMsg("CullingGroup: %d distance bands cannot be set (0 to %d).", count,
                       kCullingGroupMaxBands);
        return false;
    }
    if (!m_DistanceBands.resize_uninitialized(size_t(count)))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Squared thresholds are compared with squared distances, which saves a square root per
        // sphere. A distance of 10 becomes four lanes of 100, so one load serves four spheres.
        const float squared = distances[i] * distances[i];
        m_DistanceBands[size_t(i)] = Vector4f(squared, squared, squared, squared);
    }
    m_BandCount = count;
    return true;
}

void CullingGroup::SetDistanceReferenceTransform(Transform* transform)
{
    m_ReferenceTransform = transform;
}

Vector3f CullingGroup::GetDistanceReferencePoint() const
{
    if (Transform* transform = m_ReferenceTransform)
        return transform->GetPosition();
    return m_ReferencePoint;
}

uint8_t CullingGroup::GetState(int32_t index) const
{
    // An index outside the array gives 0, which reads as invisible in band 0.
    return index >= 0 && size_t(index) < m_CurrentStates.size() ? m_CurrentStates[size_t(index)] : 0;
}

uint8_t CullingGroup::GetPreviousState(int32_t index) const
{
    return index >= 0 && size_t(index) < m_PreviousStates.size() ? m_PreviousStates[size_t(index)] : 0;
}

void CullingGroup::OnEndOfFrame()
{
    // The destructor takes the group out of the list before the memory is freed. Nothing may use
    // the object after this line.
    DeleteWithLabel(this, kMemCulling);
}

dynamic_array<CullingGroup*>& GetCullingGroups()
{
    return *s_CullingGroups.Get();
}

void DestroyCullingGroup(CullingGroup& group)
{
    if (group.m_ListIndex < 0)
        return;
    dynamic_array<CullingGroup*>& groups = GetCullingGroups();
    const size_t slot = size_t(group.m_ListIndex);
    if (slot < groups.size() && groups[slot] == &group)
    {
        // Fills the gap with the last entry instead of shifting the rest. Removing A from [A, B,
        // C] gives [C, B], and C's index changes from 2 to 0.
        CullingGroup* last = groups.back();
        groups[slot] = last;
        last->m_ListIndex = int32_t(slot);
        groups.pop_back();
    }
    else
        ErrorString("CullingGroup: the group was not at its place in the list of culling groups.");
    // Has to follow the swap: when the group is itself the last entry, the swap has just written
    // its old slot here. The value -1 makes a later call, such as the one from the destructor,
    // return at once.
    group.m_ListIndex = -1;
    // A managed handle that still names the group (destroyed here by its native owner rather than
    // through Dispose) must not keep the address: its Dispose or finaliser would reach freed memory.
    // With the handle cleared they raise or do nothing instead.
    if (ScriptingObjectPtr wrapper = GetGCHandleTarget(group.m_Callback))
    {
        void*& handle =
            *reinterpret_cast<void**>(reinterpret_cast<unsigned char*>(wrapper) + kScriptingFirstFieldOffset);
        // The wrapper may already be null or name another group, and is then left alone. This must
        // happen before the handles are released, because the wrapper is reached through
        // m_Callback.
        if (handle == &group)
            handle = nullptr;
    }
    ReleaseGCHandle(group.m_Callback);
    ReleaseGCHandle(group.m_SecondHandle);
    group.m_CurrentStates.clear();
    group.m_PreviousStates.clear();
    group.m_DistanceBands.clear();
    group.m_Spheres = nullptr;
    group.m_SphereCount = 0;
    group.m_BandCount = 0;
}

int CullingGroupJobCount(size_t sphereCount, int workers)
{
    if (sphereCount == 0)
        return 0;
    return ComputeJobBatchCountForWorkerCount(sphereCount, kCullingGroupMinimumJobSpheres, workers);
}

void CullGroupsForCamera(dynamic_array<CullingGroup*>& groups, JobFence dependency, Camera& camera,
                         const SceneCullingParameters& parameters, void* cullingContext)
{
    if (groups.empty())
        return;
    // Allocated on the heap because CullingGroupJobDone deletes it. After the work is scheduled,
    // this function no longer touches it.
    CullingGroupJob* job = NEW_WITH_LABEL(CullingGroupJob, kMemTempJobAlloc)();
    if (const SceneOcclusionInterface* occlusion = GetSceneOcclusionInterface(); occlusion != nullptr)
    {
        job->occlusionState = cullingContext;
        job->cullSpheres = occlusion->cullSpheres;
    }
    job->paddedPlaneCount =
        PreparePlanesSoA(parameters.cullingPlanes,
                         std::clamp(parameters.cullingPlaneCount, 0, kMaxSceneCullingPlanes), job->planes);
    job->work.reserve(groups.size());
    for (CullingGroup* group : groups)
    {
        if (group->IsDestructionQueued() || group->m_SphereCount <= 0)
            continue;
        GroupWork work;
        work.spheres = group->m_Spheres;
        work.states = group->m_CurrentStates.data();
        work.first = job->sphereCount;
        // Limits the work to the spheres that have a state byte, so that no job writes past the
        // array.
        work.count = std::min(size_t(group->m_SphereCount), group->m_CurrentStates.size());
        // Resolved here, on the main thread, so the jobs read a plain copy of the point and never
        // a transform.
        work.reference = group->GetDistanceReferencePoint();
        work.bands = group->m_DistanceBands.data();
        work.bandCount = group->m_BandCount;
        work.dropBeyondLastBand = !group->m_KeepLastBandVisible;
        // A group with neither bit set is still added: its slice then goes through
        // ClearVisibility.
        work.type = (group->m_TargetCamera == &camera ? kWorkVisibility : 0u) |
                    (group->m_BandCount > 0 ? kWorkBands : 0u);
        job->sphereCount += work.count;
        job->work.push_back(work);
    }
    const bool jobs = GetJobQueue() != nullptr;
    const int jobCount = CullingGroupJobCount(job->sphereCount, jobs ? JobQueueGetThreadCount() : 0);
    if (jobCount == 0)
        CullingGroupJobDone(job);
    else
    {
        // Rounds up so that the jobs cover every sphere: 1001 spheres in 4 jobs give 251 each, and
        // the last job takes the 248 that remain.
        job->spheresPerJob = (job->sphereCount + size_t(jobCount) - 1) / size_t(jobCount);
        if (jobs)
        {
            JobFence fence;
            ScheduleJobForEachWithDependency(fence, &CullingGroupJobFunc, job, unsigned(jobCount),
                                             &CullingGroupJobDone, dependency);
            // The jobs write straight into the groups' state arrays, so neither the comparison nor
            // a callback that resizes those arrays may run before this wait ends.
            SyncFence(fence);
        }
        else
        {
            for (int i = 0; i < jobCount; ++i)
                CullingGroupJobFunc(job, unsigned(i));
            CullingGroupJobDone(job);
        }
    }

    // Events on the main thread. A callback may create or destroy groups: the slot is read again
    // each time, and a group its callback destroyed is left at once.
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (size_t slot = 0; slot < groups.size(); ++slot)
    {
        CullingGroup* group = groups[slot];
        if (group->m_TargetCamera != &camera || group->IsDestructionQueued())
            continue;
        // The second pass runs only if the group survived the callback of the first, as it would
        // otherwise read freed memory.
        if (CullingGroupAccess::SendPass(groups, slot, *group, true, events))
            CullingGroupAccess::SendPass(groups, slot, *group, false, events);
    }
}

void SetCullingGroupEventSender(CullingGroupEventSender sender)
{
    s_EventSender.store(sender != nullptr ? sender : &SendEventsToManaged, std::memory_order_relaxed);
}

void CullingGroupFinalizerFailure(CullingGroup* group)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. "
                "This will likely result in a crash.");
    // The exchange lets just the first call go on, so a group is queued once. From then on culling
    // and DisposeCullingGroup leave it alone.
    if (group == nullptr || group->m_DestructionQueued.exchange(true, std::memory_order_acq_rel))
        return;
    // The main thread destroys it at the end of the frame; the list is never touched here. When no
    // queue node can be had (logged by the queue) the group stays, unused, rather than being
    // destroyed while cameras may read the list.
    EnqueueEndOfFrameCallback(group, EndOfFrameQueue::kThisFrame);
}

CullingGroup* CreateCullingGroup()
{
    return NEW_WITH_LABEL(CullingGroup, kMemCulling)();
}

void DisposeCullingGroup(CullingGroup* group)
{
    // A queued group still belongs to the end-of-frame callback. Deleting it here as well would
    // free it twice.
    if (group == nullptr || group->IsDestructionQueued())
        return;
    DeleteWithLabel(group, kMemCulling);
}
