/*
 * Mirrors a provider's reference points into m_Points, one list per frame, and reports what
 * changed. OnEarlyUpdate schedules RunJob, which has the provider fill a fresh
 * ReferencePointAllocator on a worker; OnUpdate waits on m_Fence and merges that list through
 * UpdateEntry, which calls the native listener and then the managed event. m_Pending owns the
 * frame between the two steps, and the fence must be synced before the main thread reads or
 * deletes it.
 */
#include "Modules/XR/XRReferencePointSubsystem.h"

#include <unordered_set>
#include <vector>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRInputDevice.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

size_t XRTrackableIdHash::operator()(const XRTrackableId& id) const
{
    // xxHash32 of the 16 bytes under the XR seed.
    return XRInputUsageHash(reinterpret_cast<const char*>(id.words), sizeof(id.words));
}

// One frame's list: filled on the worker, read by the main thread after the fence.
class XRReferencePointSubsystem::ReferencePointAllocator final : public IDurezXRReferencePointAllocator
{
public:
    explicit ReferencePointAllocator(IDurezXRReferencePointProvider* provider) : provider(provider) {}
    XRReferencePointRecord* AllocateReferencePoints(uint32_t count) override
    {
        // The bound itself is allowed: 16777216 records pass, 16777217 are refused. The flag stays
        // set for the frame, so a smaller second request does not make its list count.
        if (count > kXRMaxTrackablesPerFrame)
        {
            refused = true;
            return nullptr;
        }
        // A repeated call replaces the earlier records and invalidates the pointer handed out for
        // them.
        records.assign(count, XRReferencePointRecord{});
        return records.data();
    }

    IDurezXRReferencePointProvider* provider;
    std::vector<XRReferencePointRecord> records;
    bool result = false;
    bool refused = false;
};

XRSubsystem* XRReferencePointSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRReferencePointSubsystem, kMemVR)();
}

XRJsonObject* XRReferencePointSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRReferencePointJsonObject, kMemVR)(text, length);
}

void XRReferencePointSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRReferencePointSubsystemGuid);
}

void RegisterXRReferencePointSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRReferencePointSubsystemDescriptor, kMemVR)());
}

XRReferencePointSubsystem::~XRReferencePointSubsystem()
{
    if (m_Running)
        RemoveFrameEntries(&XRReferencePointSubsystem::OnEarlyUpdate, &XRReferencePointSubsystem::OnUpdate, this);
    // The job may be calling m_DefaultProvider, which is a member, so it has to end before the
    // members are destroyed.
    FinishPendingJob();
}

int32_t XRReferencePointSubsystem::Start()
{
    return StartWithFrameEntries(&XRReferencePointSubsystem::OnEarlyUpdate, &XRReferencePointSubsystem::OnUpdate, this);
}

void XRReferencePointSubsystem::Stop()
{
    if (!m_Running)
        return;
    // The frame entries go before the wait, so no later frame step can schedule another job once
    // the pending one is finished.
    RemoveFrameEntries(&XRReferencePointSubsystem::OnEarlyUpdate, &XRReferencePointSubsystem::OnUpdate, this);
    FinishPendingJob();
    BaseStop();
}

void XRReferencePointSubsystem::Shutdown()
{
    BaseShutdown();
    m_Points.clear();
}

void XRReferencePointSubsystem::OnEarlyUpdate(void* subsystem)
{
    static_cast<XRReferencePointSubsystem*>(subsystem)->ScheduleFrameJob();
}

void XRReferencePointSubsystem::OnUpdate(void* subsystem)
{
    static_cast<XRReferencePointSubsystem*>(subsystem)->IntegrateFrame();
}

void XRReferencePointSubsystem::RunJob(void* allocator)
{
    auto* frame = static_cast<ReferencePointAllocator*>(allocator);
    frame->result = frame->provider->GetAllReferencePoints(frame);
}

void XRReferencePointSubsystem::FinishPendingJob()
{
    // The worker writes into the pending frame, so deleting it before this wait would free memory
    // still in use.
    SyncFence(m_Fence);
    DeleteWithLabel(m_Pending, kMemVR);
    m_Pending = nullptr;
}

void XRReferencePointSubsystem::ScheduleFrameJob()
{
    // A frame whose list was never integrated is dropped.
    FinishPendingJob();
    // The provider is captured here: a SetProvider call made while the job runs takes effect with
    // the next scheduled frame.
    m_Pending = NEW_WITH_LABEL(ReferencePointAllocator, kMemVR)(m_Provider);
    ScheduleJobWithFence(m_Fence, &XRReferencePointSubsystem::RunJob, m_Pending);
}

void XRReferencePointSubsystem::IntegrateFrame()
{
    if (m_Pending == nullptr)
        return;
    SyncFence(m_Fence);
    ReferencePointAllocator* frame = m_Pending;
    // Cleared before any listener runs. A listener that calls Stop reaches FinishPendingJob, which
    // would otherwise delete the frame this function is still walking.
    m_Pending = nullptr;
    if (frame->refused && !m_WarnedOversize)
    {
        m_WarnedOversize = true;
        WarningStringMsg("XR reference points: the provider asked for more than %u records; its frames are ignored.",
                         kXRMaxTrackablesPerFrame);
    }
    // An empty list with a true answer is a valid list and removes every known point; a false
    // answer keeps them all.
    if (frame->result && !frame->refused)
    {
        const TimeManager* time = GetTimeManagerPtr();
        m_LastListFrame = time != nullptr ? time->GetFrameCount() : 0;
        std::unordered_set<XRTrackableId, XRTrackableIdHash> seen;
        seen.reserve(frame->records.size() * 2);
        for (const XRReferencePointRecord& record : frame->records)
        {
            seen.insert(record.id);
            auto found = m_Points.find(record.id);
            // An id repeated within one list is new only the first time; its second record is
            // compared with the first like an ordinary update.
            const bool isNew = found == m_Points.end();
            if (isNew)
            {
                XRReferencePoint fresh{};
                fresh.id = record.id;
                fresh.trackingState = 0;
                fresh.pose.position = Vector3f(0.0f, 0.0f, 0.0f);
                fresh.pose.rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
                found = m_Points.emplace(record.id, fresh).first;
            }
            UpdateEntry(found->second, record.trackingState, record.pose, isNew);
        }
        // Drops the points whose id was not in this list. erase returns the following element, so
        // the walk goes on without using the removed one.
        for (auto it = m_Points.begin(); it != m_Points.end();)
            it = seen.count(it->first) == 0 ? m_Points.erase(it) : std::next(it);
    }
    DeleteWithLabel(frame, kMemVR);
}

void XRReferencePointSubsystem::UpdateEntry(XRReferencePoint& entry, int32_t state, const XRPose& pose, bool isNew)
{
    const float px = pose.position.x - entry.pose.position.x;
    const float py = pose.position.y - entry.pose.position.y;
    const float pz = pose.position.z - entry.pose.position.z;
    const float dp = px * px + py * py + pz * pz;
    const float qx = pose.rotation.x - entry.pose.rotation.x;
    const float qy = pose.rotation.y - entry.pose.rotation.y;
    const float qz = pose.rotation.z - entry.pose.rotation.z;
    const float qw = pose.rotation.w - entry.pose.rotation.w;
    const float dq = qx * qx + qy * qy + qz * qz + qw * qw;
    constexpr float kEpsilon = 1e-12f;
    // The comparison is with the last stored pose, and a skipped change is not stored, so slow
    // drift adds up until it is reported. Steps of 0.6e-6 along one axis give 0.36e-12 at first,
    // which is skipped, then 1.44e-12, which is reported. isNew forces the report for a point that
    // first appears at the origin with no rotation and state 0, equal to its starting entry.
    if (dp <= kEpsilon && dq <= kEpsilon && !isNew && state == entry.trackingState)
        return;
    // Copied before the entry is overwritten, since both observers receive the old values beside
    // the new ones.
    int32_t previousState = entry.trackingState;
    XRPose previousPose = entry.pose;
    entry.trackingState = state;
    entry.pose = pose;
    if (m_Listener != nullptr)
        m_Listener(m_ListenerData, entry, previousState, previousPose);
    // The order and count must match the reference point case of DeliverEvent in
    // XRScriptingHooks.cpp: point, previous state, previous pose.
    void* arguments[] = {&entry, &previousState, &previousPose};
    DeliverManagedEvent(kXRReferencePointUpdatedMethodSlot, arguments, 3);
}
