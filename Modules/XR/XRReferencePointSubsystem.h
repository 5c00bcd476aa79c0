#pragma once
// The reference point kind of XR subsystem: declared under "referencePoints" (entries with an "id"
// only). While running, each frame's early update schedules a job that asks the provider for every
// reference point into the frame's allocator; the frame's update waits for it and integrates the
// list: a new id, or a known one whose state changed or whose pose moved by more than 1e-12
// (squared distance of the positions, squared difference of the rotations as 4-vectors), is stored
// and reported with its previous state and pose; known ids missing from the list are removed
// silently. A frame whose provider answered false changes nothing. Shutdown forgets every point.
//
// An allocator request above kXRMaxTrackablesPerFrame records answers null (one warning per
// subsystem) and the frame is ignored.
//
// Threads: main thread, except the provider's GetAllReferencePoints and the allocator, which run on
// a job worker while the main thread does not touch that frame's allocator.

#include <cstdint>
#include <unordered_map>

#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Jobs/JobTypes.h"

inline constexpr uint32_t kXRMaxTrackablesPerFrame = 1u << 24;

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRReferencePointSubsystemClassSlot = 33;
inline constexpr int32_t kXRReferencePointUpdatedMethodSlot = 34;
inline constexpr int32_t kXRReferencePointDescriptorClassSlot = 35;

// The managed value kept per known point.
struct XRReferencePoint
{
    XRTrackableId id;
    int32_t trackingState;
    XRPose pose;
};
static_assert(sizeof(XRReferencePoint) == 48, "the managed reference point value");

struct XRTrackableIdHash
{
    size_t operator()(const XRTrackableId& id) const;
};

class XRReferencePointSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRReferencePointDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRReferencePointSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
    }
};

class XRReferencePointJsonObject : public XRKindJsonObject<XRReferencePointSubsystemDescriptor>
{
public:
    XRReferencePointJsonObject(const char* text, size_t length)
        : XRKindJsonObject("referencePoints", text, length)
    {
    }
};

class DefaultXRReferencePointProvider final : public IDurezXRReferencePointProvider
{
public:
    bool TryAddReferencePoint(const XRPose*, XRTrackableId*) override { return false; }
    bool TryRemoveReferencePoint(const XRTrackableId*) override { return false; }
    bool GetAllReferencePoints(IDurezXRReferencePointAllocator*) override { return false; }
};

// A native observer of the updates (the run tool, tests), beside the managed event.
using XRReferencePointUpdateListener = void (*)(void* userData, const XRReferencePoint& point,
                                                int32_t previousState, const XRPose& previousPose);

class XRReferencePointSubsystem final : public XRSubsystem, public IDurezXRReferencePointSubsystem
{
public:
    XRReferencePointSubsystem() : m_Provider(&m_DefaultProvider) {}
    ~XRReferencePointSubsystem() override;

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    int32_t ManagedClassSlot() const override { return kXRReferencePointSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRReferencePointSubsystem*>(this); }
    void SetProvider(IDurezXRReferencePointProvider* provider)
    {
        m_Provider = provider != nullptr ? provider : &m_DefaultProvider;
    }
    void RegisterProvider(IDurezXRReferencePointProvider* provider) override { SetProvider(provider); }

    void SetUpdateListener(XRReferencePointUpdateListener listener, void* userData)
    {
        m_Listener = listener;
        m_ListenerData = userData;
    }
    const std::unordered_map<XRTrackableId, XRReferencePoint, XRTrackableIdHash>& GetReferencePoints() const
    {
        return m_Points;
    }
    int32_t GetLastListFrame() const { return m_LastListFrame; }
    bool HasDefaultProvider() const { return m_Provider == &m_DefaultProvider; }

    // The frame steps (what the frame lists call).
    void ScheduleFrameJob();
    void IntegrateFrame();

private:
    class ReferencePointAllocator;
    static void OnEarlyUpdate(void* subsystem);
    static void OnUpdate(void* subsystem);
    static void RunJob(void* allocator);
    void FinishPendingJob();
    void UpdateEntry(XRReferencePoint& entry, int32_t state, const XRPose& pose, bool isNew);

    DefaultXRReferencePointProvider m_DefaultProvider;
    IDurezXRReferencePointProvider* m_Provider;
    std::unordered_map<XRTrackableId, XRReferencePoint, XRTrackableIdHash> m_Points;
    int32_t m_LastListFrame = 0;
    ReferencePointAllocator* m_Pending = nullptr;
    JobFence m_Fence;
    bool m_WarnedOversize = false;
    XRReferencePointUpdateListener m_Listener = nullptr;
    void* m_ListenerData = nullptr;
};

void RegisterXRReferencePointSubsystemPrototype();
