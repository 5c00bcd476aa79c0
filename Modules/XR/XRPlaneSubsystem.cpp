/*
 * Collects a provider's detected planes on a job worker and turns each frame's list into stored
 * planes and added, updated or removed events. ScheduleFrameJob hands a fresh allocator to the
 * worker, and IntegrateFrame waits on the fence before it reads what was written there. The stored
 * planes and boundaries are touched by the main thread alone; the fence is what separates the two
 * sides. Each live subsystem is also entered in a shared registry, by which its id can be turned
 * back into a pointer.
 */
#include "Modules/XR/XRPlaneSubsystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
struct RegistryHash
{
    size_t operator()(uint32_t key) const { return XRPlaneRegistryHash(key); }
};

// Ids are handed out once and never reused while the registry lives.
struct XRPlaneRegistry
{
    // The first subsystem gets id 0, so 0 is a valid id and cannot serve as a marker for none.
    uint32_t next = 0;
    std::unordered_map<uint32_t, XRPlaneSubsystem*, RegistryHash> subsystems;
};
RuntimeStatic<XRPlaneRegistry> s_PlaneRegistry(kMemVR, "", "");
} // namespace

uint32_t XRPlaneRegistryHash(uint32_t a)
{
    // Each step reads the old value twice and relies on unsigned arithmetic wrapping modulo 2^32,
    // so the type must stay a 32-bit unsigned one.
    a = (a + 0x7ed55d16u) + (a << 12);
    a = (a ^ 0xc761c23cu) ^ (a >> 19);
    a = (a + 0x165667b1u) + (a << 5);
    a = (a + 0xd3a2646cu) ^ (a << 9);
    a = (a + 0xfd7046c5u) + (a << 3);
    a = (a ^ 0xb55a4f09u) ^ (a >> 16);
    return a;
}

XRPlaneAlignment XRPlaneAlignmentOf(const Quaternionf& rotation)
{
    const Vector3f normal = RotateVector(rotation, Vector3f(0.0f, 1.0f, 0.0f));
    // The y part of the rotated up axis is the cosine of the tilt, which makes the two tolerances
    // very different in degrees. A tilt of 2 degrees gives 0.9994 and is still horizontal, 3
    // degrees gives 0.9986 and is not. A plane 0.1 degrees off vertical gives about 0.0017 and is
    // already kNonAxis.
    const float d = normal.y;
    if (std::fabs(std::fabs(d) - 1.0f) < 0.001f)
        return XRPlaneAlignment::kHorizontal;
    if (std::fabs(d) < 0.001f)
        return XRPlaneAlignment::kVertical;
    return XRPlaneAlignment::kNonAxis;
}

XRPlaneSubsystem* FindPlaneSubsystem(uint32_t subsystemId)
{
    // A lookup does not create the registry; before the first subsystem is made there is nothing
    // to find.
    XRPlaneRegistry* registry = s_PlaneRegistry.GetIfCreated();
    if (registry == nullptr)
        return nullptr;
    auto found = registry->subsystems.find(subsystemId);
    return found != registry->subsystems.end() ? found->second : nullptr;
}

// One frame's planes and boundaries: filled on the worker, read by the main thread after the fence.
class XRPlaneSubsystem::PlaneDataAllocator final : public IDurezXRPlaneDataAllocator
{
public:
    explicit PlaneDataAllocator(IDurezXRPlaneProvider* provider) : provider(provider) {}
    XRPlaneRecord* AllocatePlaneData(uint32_t count) override
    {
        if (count > kXRMaxTrackablesPerFrame)
        {
            // The mark stays for the whole frame: IntegrateFrame ignores the list even if the
            // provider carries on and answers true.
            refused = true;
            return nullptr;
        }
        // A second request in the same frame replaces the first list, and the pointer handed out
        // earlier must no longer be used.
        planes.assign(count, XRPlaneRecord{});
        return planes.data();
    }
    Vector3f* AllocateBoundaryData(const XRTrackableId* planeId, uint32_t count) override
    {
        if (planeId == nullptr)
            return nullptr;
        if (count > kXRMaxTrackablesPerFrame)
        {
            refused = true;
            return nullptr;
        }
        // Asking again for the same plane restarts its points. Pointers given out for other planes
        // stay valid, because growth of the map does not move its entries.
        std::vector<Vector3f>& points = boundaries[*planeId];
        points.assign(count, Vector3f(0.0f, 0.0f, 0.0f));
        return points.data();
    }

    // Fixed when the job is scheduled, so a provider set later takes effect with the next job.
    IDurezXRPlaneProvider* provider;
    std::vector<XRPlaneRecord> planes;
    std::unordered_map<XRTrackableId, std::vector<Vector3f>, XRTrackableIdHash> boundaries;
    bool result = false;
    bool refused = false;
};

XRSubsystem* XRPlaneSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRPlaneSubsystem, kMemVR)();
}

XRJsonObject* XRPlaneSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRPlaneJsonObject, kMemVR)(text, length);
}

void XRPlaneSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRPlaneSubsystemGuid);
}

void RegisterXRPlaneSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRPlaneSubsystemDescriptor, kMemVR)());
}

XRPlaneSubsystem::XRPlaneSubsystem() : m_Provider(&m_DefaultProvider)
{
    XRPlaneRegistry& registry = *s_PlaneRegistry.Get();
    m_SubsystemId = registry.next++;
    registry.subsystems[m_SubsystemId] = this;
}

XRPlaneSubsystem::~XRPlaneSubsystem()
{
    // The frame entries go first so that no later frame step can reach this object. The job must
    // then end before the members are destroyed, since it may be calling m_DefaultProvider.
    if (m_Running)
        RemoveFrameEntries(&XRPlaneSubsystem::OnEarlyUpdate, &XRPlaneSubsystem::OnUpdate, this);
    FinishPendingJob();
    if (XRPlaneRegistry* registry = s_PlaneRegistry.GetIfCreated())
        registry->subsystems.erase(m_SubsystemId);
}

int32_t XRPlaneSubsystem::Start()
{
    return StartWithFrameEntries(&XRPlaneSubsystem::OnEarlyUpdate, &XRPlaneSubsystem::OnUpdate, this);
}

void XRPlaneSubsystem::Stop()
{
    if (!m_Running)
        return;
    RemoveFrameEntries(&XRPlaneSubsystem::OnEarlyUpdate, &XRPlaneSubsystem::OnUpdate, this);
    FinishPendingJob();
    BaseStop();
}

void XRPlaneSubsystem::Shutdown()
{
    BaseShutdown();
    // The planes are dropped without removed events.
    m_Planes.clear();
    m_Boundaries.clear();
}

const std::vector<Vector3f>* XRPlaneSubsystem::GetBoundary(const XRTrackableId& id) const
{
    auto found = m_Boundaries.find(id);
    return found != m_Boundaries.end() ? &found->second : nullptr;
}

void XRPlaneSubsystem::OnEarlyUpdate(void* subsystem)
{
    static_cast<XRPlaneSubsystem*>(subsystem)->ScheduleFrameJob();
}

void XRPlaneSubsystem::OnUpdate(void* subsystem)
{
    static_cast<XRPlaneSubsystem*>(subsystem)->IntegrateFrame();
}

void XRPlaneSubsystem::RunJob(void* allocator)
{
    // Runs on the worker and touches only the allocator and its provider, never the subsystem, so
    // the main thread can go on using the stored planes.
    auto* frame = static_cast<PlaneDataAllocator*>(allocator);
    frame->result = frame->provider->GetAllPlanes(frame);
}

void XRPlaneSubsystem::FinishPendingJob()
{
    // The worker may still be writing into the allocator, so the wait has to come before the
    // delete.
    SyncFence(m_Fence);
    DeleteWithLabel(m_Pending, kMemVR);
    m_Pending = nullptr;
}

void XRPlaneSubsystem::ScheduleFrameJob()
{
    // A frame whose list was never integrated is dropped.
    FinishPendingJob();
    m_Pending = NEW_WITH_LABEL(PlaneDataAllocator, kMemVR)(m_Provider);
    ScheduleJobWithFence(m_Fence, &XRPlaneSubsystem::RunJob, m_Pending);
}

void XRPlaneSubsystem::Convert(const XRPlaneRecord& record, const PlaneDataAllocator& frame, XRBoundedPlane& plane)
{
    plane.subsystemId = m_SubsystemId;
    plane.id = record.id;
    plane.pose = record.pose;
    plane.center = record.center;
    plane.size = record.size;
    plane.relatedId = record.hasRelated != 0 ? record.relatedId : XRTrackableId{};
    plane.alignment = XRPlaneAlignmentOf(record.pose.rotation);

    // Creates the entry when it is missing, so each converted plane has a boundary. Supplied
    // points replace the old ones entirely.
    std::vector<Vector3f>& boundary = m_Boundaries[record.id];
    auto supplied = frame.boundaries.find(record.id);
    if (supplied != frame.boundaries.end() && supplied->second.size() >= 3)
    {
        boundary = supplied->second;
        return;
    }
    const Vector3f c = record.center;
    const Vector3f a = RotateVector(record.pose.rotation, Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f b = RotateVector(record.pose.rotation, Vector3f(0.0f, 0.0f, 1.0f));
    // The rectangle spans size.x along the local x axis and size.y along the local z axis. With
    // centre (0, 1, 0), no rotation and size (2, 4), the half sizes are 1 and 2 and the corners
    // are (-1, 1, -2), (-1, 1, 2), (1, 1, 2) and (1, 1, -2).
    const float hw = record.size.x * 0.5f;
    const float hh = record.size.y * 0.5f;
    auto point = [&](float sa, float sb)
    {
        return Vector3f(c.x + a.x * sa * hw + b.x * sb * hh, c.y + a.y * sa * hw + b.y * sb * hh,
                        c.z + a.z * sa * hw + b.z * sb * hh);
    };
    boundary = {point(-1, -1), point(-1, 1), point(1, 1), point(1, -1)};
}

void XRPlaneSubsystem::Report(XRPlaneEvent event, int32_t methodSlot, XRBoundedPlane& plane)
{
    // The native listener runs before the managed event, and both are given the stored plane
    // itself.
    if (m_Listener != nullptr)
        m_Listener(m_ListenerData, event, plane);
    void* arguments[] = {&plane};
    DeliverManagedEvent(methodSlot, arguments, 1);
}

void XRPlaneSubsystem::IntegrateFrame()
{
    if (m_Pending == nullptr)
        return;
    SyncFence(m_Fence);
    PlaneDataAllocator* frame = m_Pending;
    // The frame now belongs to this call. A FinishPendingJob reached from a listener, for instance
    // through Stop, would not delete the list being walked.
    m_Pending = nullptr;
    if (frame->refused && !m_WarnedOversize)
    {
        m_WarnedOversize = true;
        WarningStringMsg("XR planes: the provider asked for more than %u records or points; its frames are ignored.",
                         kXRMaxTrackablesPerFrame);
    }
    if (frame->result && !frame->refused)
    {
        const TimeManager* time = GetTimeManagerPtr();
        m_LastListFrame = time != nullptr ? time->GetFrameCount() : 0;
        // The stored planes the list names, by the address of their entry (entries stay where they
        // are while others are added), sorted: one lookup per record and no set built per frame.
        std::vector<const XRBoundedPlane*> listed;
        listed.reserve(frame->planes.size());
        std::vector<const XRPlaneRecord*> added;
        std::vector<const XRPlaneRecord*> updated;
        // Records are only sorted into groups here. Inserting at once would make the second
        // occurrence of a new id look like a known plane.
        for (const XRPlaneRecord& record : frame->planes)
        {
            auto found = m_Planes.find(record.id);
            if (found == m_Planes.end())
                added.push_back(&record);
            else
            {
                // Listed even when the updated flag is clear, as otherwise an unchanged plane
                // would count as missing and be removed.
                listed.push_back(&found->second);
                if (record.updated != 0)
                    updated.push_back(&record);
            }
        }
        std::sort(listed.begin(), listed.end());
        // A repeated known id pushes the same address twice, and the size test below needs
        // distinct planes. With A and B stored and a list of A, A, the count must be 1 against 2
        // for B to be found missing.
        listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        // The planes known before the frame and missing from its list; reported after the others.
        std::vector<XRTrackableId> removed;
        // Equal sizes mean that every stored plane was listed, which skips the scan. New planes
        // are not in the map yet, so they do not upset the count.
        if (listed.size() != m_Planes.size())
            for (const auto& entry : m_Planes)
                if (!std::binary_search(listed.begin(), listed.end(), &entry.second))
                    removed.push_back(entry.first);
        for (const XRPlaneRecord* record : added)
        {
            XRBoundedPlane& plane = m_Planes[record->id];
            Convert(*record, *frame, plane);
            Report(XRPlaneEvent::kAdded, kXRPlaneAddedMethodSlot, plane);
        }
        for (const XRPlaneRecord* record : updated)
        {
            XRBoundedPlane& plane = m_Planes[record->id];
            Convert(*record, *frame, plane);
            Report(XRPlaneEvent::kUpdated, kXRPlaneUpdatedMethodSlot, plane);
        }
        for (const XRTrackableId& id : removed)
        {
            auto it = m_Planes.find(id);
            // Reported before the erasures, so a listener still sees the last values and can fetch
            // the boundary. The id is a copy in the removed list and outlives the map entry.
            Report(XRPlaneEvent::kRemoved, kXRPlaneRemovedMethodSlot, it->second);
            m_Boundaries.erase(id);
            m_Planes.erase(it);
        }
    }
    // Reached for ignored frames too. It has to follow the loops above, because the added and
    // updated lists point into the frame's records.
    DeleteWithLabel(frame, kMemVR);
}
