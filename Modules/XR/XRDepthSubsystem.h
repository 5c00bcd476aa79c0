#pragma once
// The depth kind of XR subsystem: declared under "depths" (an "id" and "supportsFeaturePoints",
// kept for the managed descriptor). While running, each frame's early update schedules a job that
// asks the provider for a point cloud (positions and confidences) into the frame's allocator; the
// frame's update waits for it and, when the provider answered true, replaces the subsystem's points
// and confidences and reports the cloud (also an empty one). Otherwise the last cloud stays.
// Shutdown frees the cloud. A point count above kXRMaxTrackablesPerFrame is refused (one warning
// per subsystem) and the frame ignored.
//
// Threads: main thread, except the provider's GetPointCloud and the allocator, which run on a job
// worker while the main thread does not touch that frame's allocator.

#include <cstdint>
#include <vector>

#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Jobs/JobTypes.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRDepthSubsystemClassSlot = 18;
inline constexpr int32_t kXRDepthPointCloudUpdatedMethodSlot = 19;
inline constexpr int32_t kXRDepthDescriptorClassSlot = 20;

class XRDepthSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRDepthDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRDepthSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(supportsFeaturePoints, "supportsFeaturePoints");
    }

    bool supportsFeaturePoints = false;
};

class XRDepthJsonObject : public XRKindJsonObject<XRDepthSubsystemDescriptor>
{
public:
    XRDepthJsonObject(const char* text, size_t length) : XRKindJsonObject("depths", text, length) {}
};

class DefaultXRDepthProvider final : public IDurezXRDepthProvider
{
public:
    bool GetPointCloud(IDurezXRDepthDataAllocator*) override { return false; }
};

// A native observer of the delivered clouds (the run tool, tests), beside the managed event.
using XRPointCloudListener = void (*)(void* userData, const std::vector<Vector3f>& points,
                                      const std::vector<float>& confidences);

class XRDepthSubsystem final : public XRSubsystem, public IDurezXRDepthSubsystem
{
public:
    XRDepthSubsystem() : m_Provider(&m_DefaultProvider) {}
    ~XRDepthSubsystem() override;

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    int32_t ManagedClassSlot() const override { return kXRDepthSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRDepthSubsystem*>(this); }
    void SetProvider(IDurezXRDepthProvider* provider) { m_Provider = provider != nullptr ? provider : &m_DefaultProvider; }
    void RegisterProvider(IDurezXRDepthProvider* provider) override { SetProvider(provider); }

    void SetPointCloudListener(XRPointCloudListener listener, void* userData)
    {
        m_Listener = listener;
        m_ListenerData = userData;
    }
    const std::vector<Vector3f>& GetPoints() const { return m_Points; }
    const std::vector<float>& GetConfidences() const { return m_Confidences; }
    int32_t GetLastCloudFrame() const { return m_LastCloudFrame; }
    bool HasDefaultProvider() const { return m_Provider == &m_DefaultProvider; }

    void ScheduleFrameJob();
    void IntegrateFrame();

private:
    class DepthDataAllocator;
    static void OnEarlyUpdate(void* subsystem);
    static void OnUpdate(void* subsystem);
    static void RunJob(void* allocator);
    void FinishPendingJob();

    DefaultXRDepthProvider m_DefaultProvider;
    IDurezXRDepthProvider* m_Provider;
    DepthDataAllocator* m_Pending = nullptr;
    JobFence m_Fence;
    int32_t m_LastCloudFrame = 0;
    std::vector<Vector3f> m_Points;
    std::vector<float> m_Confidences;
    bool m_WarnedOversize = false;
    XRPointCloudListener m_Listener = nullptr;
    void* m_ListenerData = nullptr;
};

void RegisterXRDepthSubsystemPrototype();
