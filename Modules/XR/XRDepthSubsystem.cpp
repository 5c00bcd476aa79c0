/*
 * Carries a point cloud from the provider on a job worker to the main thread. ScheduleFrameJob
 * makes one allocator per frame and starts RunJob on it; IntegrateFrame waits on the fence, copies
 * an accepted cloud into the subsystem, notifies the listener and the managed side, then deletes
 * the allocator. m_Pending and m_Fence link the two halves, and an allocator is deleted only once
 * the fence has been synced.
 */
#include "Modules/XR/XRDepthSubsystem.h"

#include "Modules/XR/XRFrameCallbacks.h"
#include "Modules/XR/XRSubsystemManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"

// One frame's cloud: filled on the worker, read by the main thread after the fence.
class XRDepthSubsystem::DepthDataAllocator final : public IDurezXRDepthDataAllocator
{
public:
    explicit DepthDataAllocator(IDurezXRDepthProvider* provider) : provider(provider) {}
    void SetNumberOfPoints(uint32_t count) override
    {
        if (count > kXRMaxTrackablesPerFrame)
        {
            // Stays set for the rest of the frame: a later call with an acceptable count refills
            // the arrays, but the cloud is still ignored.
            refused = true;
            points.clear();
            confidences.clear();
            return;
        }
        // assign keeps the capacity when shrinking.
        points.assign(count, Vector3f(0.0f, 0.0f, 0.0f));
        // Both arrays get the same count, so a point's confidence is 0 until the provider writes
        // it. Another call zeroes both again and may move them, so buffer pointers must be fetched
        // afterwards.
        confidences.assign(count, 0.0f);
    }
    Vector3f* GetPointsBuffer() override { return points.data(); }
    float* GetConfidenceBuffer() override { return confidences.data(); }

    IDurezXRDepthProvider* provider;
    std::vector<Vector3f> points;
    std::vector<float> confidences;
    bool result = false;
    bool refused = false;
};

XRSubsystem* XRDepthSubsystemDescriptor::Create()
{
    return NEW_WITH_LABEL(XRDepthSubsystem, kMemVR)();
}

XRJsonObject* XRDepthSubsystemDescriptor::ReadManifest(const char* text, size_t length)
{
    return NEW_WITH_LABEL(XRDepthJsonObject, kMemVR)(text, length);
}

void XRDepthSubsystemDescriptor::RegisterPluginInterface()
{
    PublishLifecycleTable(kXRDepthSubsystemGuid);
}

void RegisterXRDepthSubsystemPrototype()
{
    XRSubsystemManager::Get().RegisterPrototype(NEW_WITH_LABEL(XRDepthSubsystemDescriptor, kMemVR)());
}

XRDepthSubsystem::~XRDepthSubsystem()
{
    // The frame entries hold a raw pointer to this object, so they must go before it does.
    if (m_Running)
        RemoveFrameEntries(&XRDepthSubsystem::OnEarlyUpdate, &XRDepthSubsystem::OnUpdate, this);
    FinishPendingJob();
}

int32_t XRDepthSubsystem::Start()
{
    return StartWithFrameEntries(&XRDepthSubsystem::OnEarlyUpdate, &XRDepthSubsystem::OnUpdate, this);
}

void XRDepthSubsystem::Stop()
{
    if (!m_Running)
        return;
    RemoveFrameEntries(&XRDepthSubsystem::OnEarlyUpdate, &XRDepthSubsystem::OnUpdate, this);
    // The entries are already gone, so no frame callback schedules another job; a cloud not yet
    // integrated is dropped.
    FinishPendingJob();
    BaseStop();
}

void XRDepthSubsystem::Shutdown()
{
    BaseShutdown();
    std::vector<Vector3f>().swap(m_Points);
    std::vector<float>().swap(m_Confidences);
}

void XRDepthSubsystem::OnEarlyUpdate(void* subsystem)
{
    static_cast<XRDepthSubsystem*>(subsystem)->ScheduleFrameJob();
}

void XRDepthSubsystem::OnUpdate(void* subsystem)
{
    static_cast<XRDepthSubsystem*>(subsystem)->IntegrateFrame();
}

void XRDepthSubsystem::RunJob(void* allocator)
{
    auto* frame = static_cast<DepthDataAllocator*>(allocator);
    frame->result = frame->provider->GetPointCloud(frame);
}

void XRDepthSubsystem::FinishPendingJob()
{
    // The worker may still be writing into the allocator, so the wait must precede the delete.
    SyncFence(m_Fence);
    DeleteWithLabel(m_Pending, kMemVR);
    m_Pending = nullptr;
}

void XRDepthSubsystem::ScheduleFrameJob()
{
    FinishPendingJob();
    // The allocator keeps the current provider, so SetProvider affects the next scheduled job, not
    // a running one.
    m_Pending = NEW_WITH_LABEL(DepthDataAllocator, kMemVR)(m_Provider);
    ScheduleJobWithFence(m_Fence, &XRDepthSubsystem::RunJob, m_Pending);
}

void XRDepthSubsystem::IntegrateFrame()
{
    if (m_Pending == nullptr)
        return;
    SyncFence(m_Fence);
    DepthDataAllocator* frame = m_Pending;
    // Cleared before the listener runs, so a Stop called from there finds nothing pending and
    // cannot delete the frame still in use.
    m_Pending = nullptr;
    if (frame->refused && !m_WarnedOversize)
    {
        m_WarnedOversize = true;
        WarningStringMsg("XR depth: the provider asked for more than %u points; its frames are ignored.",
                         kXRMaxTrackablesPerFrame);
    }
    if (frame->result && !frame->refused)
    {
        const TimeManager* time = GetTimeManagerPtr();
        m_LastCloudFrame = time != nullptr ? time->GetFrameCount() : 0;
        m_Points.assign(frame->points.begin(), frame->points.end());
        m_Confidences.assign(frame->confidences.begin(), frame->confidences.end());
        if (m_Listener != nullptr)
            m_Listener(m_ListenerData, m_Points, m_Confidences);
        DeliverManagedEvent(kXRDepthPointCloudUpdatedMethodSlot, nullptr, 0);
    }
    DeleteWithLabel(frame, kMemVR);
}
