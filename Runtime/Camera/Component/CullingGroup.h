#pragma once
// CullingGroup: tracks the visibility and distance band of many bounding spheres that have no
// renderers. Each time its target camera is culled, every sphere gets a state byte (bit 7 visible,
// bits 0-6 its distance band) and the group's callback is told about every sphere whose state
// changed: first those that became visible, then the rest.
//
// Groups are created, filled and configured by native callers; the managed wrapper reaches only the
// disposal entry points. Every group is in the global list from its construction until
// DestroyCullingGroup; camera culling hands that list to CullGroupsForCamera.
//
// Threads: groups and the list belong to the main thread. The per-camera jobs write disjoint slices
// of the groups' current states; CullGroupsForCamera waits for them before it reads states or sends
// events. A group that the managed finalizer finds undisposed is queued for destruction on the main
// thread (CullingGroupFinalizerFailure), never destroyed where the finalizer runs.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SceneCullingTypes.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Utilities/DynamicArray.h"

class Camera;
class Transform;

inline constexpr uint8_t kCullingGroupVisibleBit = 0x80;
inline constexpr uint8_t kCullingGroupBandMask = 0x7F;
// Band indices run from 0 to the band count, in seven bits.
inline constexpr int kCullingGroupMaxBands = 127;
// The spheres of all groups are split into jobs of at least this many.
inline constexpr size_t kCullingGroupMinimumJobSpheres = 256;

// One state change as the managed callback reads it (8 bytes).
struct CullingGroupEvent
{
    int32_t index = 0;
    uint8_t prevState = 0;
    uint8_t thisState = 0;
    uint8_t padding[2] = {};
};
static_assert(sizeof(CullingGroupEvent) == 8);

class CullingGroup : public EndOfFrameCallback
{
public:
    CullingGroup();           // adds the group to the global list
    ~CullingGroup() override; // destroys it (DestroyCullingGroup) when it is still listed

    void SetTargetCamera(Camera* camera) { m_TargetCamera = camera; }
    Camera* GetTargetCamera() const { return m_TargetCamera; }

    // The spheres stay the caller's; both state arrays are sized to the count and cleared. A negative
    // count or a null array with a positive count is refused (logged) and nothing changes.
    bool SetBoundingSpheres(const Sphere* spheres, int32_t count);
    const Sphere* GetBoundingSpheres() const { return m_Spheres; }
    int32_t GetBoundingSphereCount() const { return m_SphereCount; }

    // Band thresholds as distances, ascending; kept squared and replicated over four lanes. More than
    // kCullingGroupMaxBands, a negative count or a null array with a positive count is refused
    // (logged). Zero removes the bands.
    bool SetBoundingDistances(const float* distances, int32_t count);
    int32_t GetBandCount() const { return m_BandCount; }
    void SetKeepLastBandVisible(bool keep) { m_KeepLastBandVisible = keep; }
    bool GetKeepLastBandVisible() const { return m_KeepLastBandVisible; }

    // The distance reference: a live transform's position, else the stored point.
    void SetDistanceReferencePoint(const Vector3f& point) { m_ReferencePoint = point; }
    void SetDistanceReferenceTransform(Transform* transform);
    Vector3f GetDistanceReferencePoint() const;

    uint8_t GetState(int32_t index) const;
    uint8_t GetPreviousState(int32_t index) const;
    bool IsVisible(int32_t index) const { return (GetState(index) & kCullingGroupVisibleBit) != 0; }
    int32_t GetDistanceBand(int32_t index) const { return GetState(index) & kCullingGroupBandMask; }

    ScriptingGCHandle& GetCallback() { return m_Callback; }
    ScriptingGCHandle& GetSecondHandle() { return m_SecondHandle; }
    int32_t GetListIndex() const { return m_ListIndex; }

    // Set (any thread) once the finalizer queued the destruction: the group takes no more part in
    // culling and sends no events.
    bool IsDestructionQueued() const { return m_DestructionQueued.load(std::memory_order_acquire); }

    // Queued by the finalizer: destroys and frees the group on the main thread.
    void OnEndOfFrame() override;

private:
    friend void DestroyCullingGroup(CullingGroup& group);
    friend void CullGroupsForCamera(dynamic_array<CullingGroup*>& groups, JobFence dependency, Camera& camera,
                                    const SceneCullingParameters& parameters, void* cullingContext);
    friend void CullingGroupFinalizerFailure(CullingGroup* group);
    friend struct CullingGroupAccess;

    ScriptingGCHandle m_Callback;
    int32_t m_ListIndex = -1;
    Camera* m_TargetCamera = nullptr;
    const Sphere* m_Spheres = nullptr;
    int32_t m_SphereCount = 0;
    dynamic_array<uint8_t> m_CurrentStates{kMemCulling};
    dynamic_array<uint8_t> m_PreviousStates{kMemCulling};
    PPtr<Transform> m_ReferenceTransform;
    Vector3f m_ReferencePoint;
    dynamic_array<Vector4f> m_DistanceBands{kMemCulling};
    int32_t m_BandCount = 0;
    bool m_KeepLastBandVisible = false;
    ScriptingGCHandle m_SecondHandle;
    std::atomic<bool> m_DestructionQueued{false};
};

// The global list, made by a runtime static on first use and freed at shut-down.
dynamic_array<CullingGroup*>& GetCullingGroups();

// Removes the group from the global list (the last entry takes its slot and its list index; the
// group's index becomes -1), clears the managed wrapper's m_Ptr when it still names the group,
// releases both handles and frees its arrays. The caller frees the group.
// A group not listed is left as it is.
void DestroyCullingGroup(CullingGroup& group);

// Main thread: schedules the per-group work for the camera after the dependency, waits for it, then
// sends the change events of every group whose target camera is this camera. The culling context is
// the occlusion module's query state of the camera's cull (null when it culled without occlusion):
// with one, spheres inside the planes that the module finds occluded are not visible.
void CullGroupsForCamera(dynamic_array<CullingGroup*>& groups, JobFence dependency, Camera& camera,
                         const SceneCullingParameters& parameters, void* cullingContext);

// How many jobs the spheres of all groups take: 1 without workers, else min(2 * workers + 2,
// ceil(spheres / 256), 16); 0 without spheres.
int CullingGroupJobCount(size_t sphereCount, int workers);

// The change events of one pass reach the callback through this function: the group, its callback
// object (null when it has none), the events and their count. The default invokes the managed
// "SendEvents" when there is an object to call it on; tests install a recorder. Null restores the
// default. Main thread.
using CullingGroupEventSender = void (*)(CullingGroup& group, ScriptingObjectPtr target,
                                         const CullingGroupEvent* events, int32_t count);
void SetCullingGroupEventSender(CullingGroupEventSender sender);

// The finalizer found the group undisposed: logs the failure and queues the destruction to the main
// thread's end-of-frame callbacks. Any thread; the list is not touched here.
void CullingGroupFinalizerFailure(CullingGroup* group);
// A new group (in the global list) and the managed Dispose: destroys and frees it at once (main
// thread; null does nothing).
CullingGroup* CreateCullingGroup();
void DisposeCullingGroup(CullingGroup* group);
