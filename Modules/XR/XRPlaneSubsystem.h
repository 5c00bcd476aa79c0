#pragma once
// The plane kind of XR subsystem: declared under "planes" (entries with an "id" only). While
// running, each frame's early update schedules a job that asks the provider for every detected
// plane (and optionally each plane's boundary) into the frame's allocator; the frame's update waits
// for it and integrates the list, in this order: planes not known before the frame are added (every
// occurrence, so a repeated new id is reported once per occurrence), known planes whose updated
// flag is set are updated (a known plane with the flag clear is left as it was), then every known
// plane missing from the list is removed with its last stored values and its boundary. A frame whose
// provider answered false changes nothing. Shutdown forgets every plane, so a restart adds them
// all again.
//
// Each stored plane is a BoundedPlane: the subsystem's id, the plane's id, the related plane's id
// (zero unless flagged), pose, centre, size and alignment (1 horizontal when the plane's normal is
// within 0.001 of up or down, 2 vertical when within 0.001 of level, else 4). Its boundary is the
// plug-in's when that has at least 3 points, else the rectangle of the centre, size and local axes.
//
// Every plane subsystem takes the next id of the plane registry when made and leaves the registry
// when destroyed; FindPlaneSubsystem looks one up. Requests above kXRMaxTrackablesPerFrame
// records or points answer null (one warning per subsystem) and the frame is ignored.
//
// Threads: main thread, except the provider's GetAllPlanes and the allocator, which run on a job
// worker while the main thread does not touch that frame's allocator.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Modules/XR/XRReferencePointSubsystem.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Jobs/JobTypes.h"

// Entries of the XR module's scripting-class table.
inline constexpr int32_t kXRPlaneSubsystemClassSlot = 25;
inline constexpr int32_t kXRPlaneAddedMethodSlot = 26;
inline constexpr int32_t kXRPlaneRemovedMethodSlot = 27;
inline constexpr int32_t kXRPlaneUpdatedMethodSlot = 28;
inline constexpr int32_t kXRPlaneDescriptorClassSlot = 29;

enum class XRPlaneAlignment : int32_t
{
    kHorizontal = 1,
    kVertical = 2,
    kNonAxis = 4,
};

// The managed value of a plane event and the stored plane.
struct XRBoundedPlane
{
    uint32_t subsystemId;
    XRTrackableId id;
    XRTrackableId relatedId;
    XRPose pose;
    Vector3f center;
    Vector2f size;
    XRPlaneAlignment alignment;
};
static_assert(sizeof(XRBoundedPlane) == 88, "the managed plane value");

enum class XRPlaneEvent
{
    kAdded,
    kUpdated,
    kRemoved,
};
// A native observer of the events (the run tool, tests), beside the managed events.
using XRPlaneEventListener = void (*)(void* userData, XRPlaneEvent event, const XRBoundedPlane& plane);

// The alignment of a plane of that rotation.
XRPlaneAlignment XRPlaneAlignmentOf(const Quaternionf& rotation);
// The 32-bit integer hash the plane registry keys its map with.
uint32_t XRPlaneRegistryHash(uint32_t key);

class XRPlaneSubsystemDescriptor : public XRSubsystemDescriptor
{
public:
    XRSubsystem* Create() override;
    XRJsonObject* ReadManifest(const char* text, size_t length) override;
    int32_t ManagedClassSlot() const override { return kXRPlaneDescriptorClassSlot; }
    void RegisterPluginInterface() override;

    static const char* GetTypeString() { return "XRPlaneSubsystemDescriptor"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
    }
};

class XRPlaneJsonObject : public XRKindJsonObject<XRPlaneSubsystemDescriptor>
{
public:
    XRPlaneJsonObject(const char* text, size_t length) : XRKindJsonObject("planes", text, length) {}
};

class DefaultXRPlaneProvider final : public IDurezXRPlaneProvider
{
public:
    bool GetAllPlanes(IDurezXRPlaneDataAllocator*) override { return false; }
};

class XRPlaneSubsystem final : public XRSubsystem, public IDurezXRPlaneSubsystem
{
public:
    XRPlaneSubsystem();
    ~XRPlaneSubsystem() override;

    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override;
    void Stop() override;
    void Shutdown() override;
    int32_t ManagedClassSlot() const override { return kXRPlaneSubsystemClassSlot; }
    IDurezSubsystem* GetSubsystemHandle() override { return static_cast<IDurezXRPlaneSubsystem*>(this); }
    void SetProvider(IDurezXRPlaneProvider* provider) { m_Provider = provider != nullptr ? provider : &m_DefaultProvider; }
    void RegisterProvider(IDurezXRPlaneProvider* provider) override { SetProvider(provider); }

    void SetEventListener(XRPlaneEventListener listener, void* userData)
    {
        m_Listener = listener;
        m_ListenerData = userData;
    }
    uint32_t GetSubsystemId() const { return m_SubsystemId; }
    const std::unordered_map<XRTrackableId, XRBoundedPlane, XRTrackableIdHash>& GetPlanes() const { return m_Planes; }
    // The plane's stored boundary, or null.
    const std::vector<Vector3f>* GetBoundary(const XRTrackableId& id) const;
    int32_t GetLastListFrame() const { return m_LastListFrame; }
    bool HasDefaultProvider() const { return m_Provider == &m_DefaultProvider; }

    // The frame steps (what the frame lists call).
    void ScheduleFrameJob();
    void IntegrateFrame();

private:
    class PlaneDataAllocator;
    static void OnEarlyUpdate(void* subsystem);
    static void OnUpdate(void* subsystem);
    static void RunJob(void* allocator);
    void FinishPendingJob();
    void Convert(const XRPlaneRecord& record, const PlaneDataAllocator& frame, XRBoundedPlane& plane);
    void Report(XRPlaneEvent event, int32_t methodSlot, XRBoundedPlane& plane);

    DefaultXRPlaneProvider m_DefaultProvider;
    IDurezXRPlaneProvider* m_Provider;
    std::unordered_map<XRTrackableId, XRBoundedPlane, XRTrackableIdHash> m_Planes;
    std::unordered_map<XRTrackableId, std::vector<Vector3f>, XRTrackableIdHash> m_Boundaries;
    PlaneDataAllocator* m_Pending = nullptr;
    JobFence m_Fence;
    uint32_t m_SubsystemId = 0;
    int32_t m_LastListFrame = 0;
    bool m_WarnedOversize = false;
    XRPlaneEventListener m_Listener = nullptr;
    void* m_ListenerData = nullptr;
};

// The plane subsystem of that registry id, or null.
XRPlaneSubsystem* FindPlaneSubsystem(uint32_t subsystemId);

void RegisterXRPlaneSubsystemPrototype();
