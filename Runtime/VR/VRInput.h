#pragma once
// VRInput: the input hub each running VR device owns. It keeps the device's node records (the poses
// of eyes, head, hands and trackers its plug-in reports each frame, 20 records after every reset),
// answers pose queries on them, and remembers the local pose of every camera transform the device
// drives so that it can be put back (at untrack or reset).
//
// Node kinds: 0 left eye, 1 right eye, 2 centre eye, 3 head, 4 left hand, 5 right hand (each at most
// once), 6 to 8 kinds that occur many times, 9 an unused record. Kinds 10 and above from a plug-in
// are treated as unused.
//
// Threads: main thread.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Modules/XR/XRInputTracking.h"
#include "Runtime/VR/VRInputSubsystem.h"

struct VRDeviceBlock;

// A node record as the plug-in writes it (156 bytes).
struct VRNodeState
{
    char name[64];
    int32_t uniqueId;
    int32_t kind;
    uint32_t availability; // 1 position, 2 rotation, 4 velocity, 8 angular velocity, 16/32 accelerations
    float position[3];
    float rotation[4]; // x, y, z, w
    float velocity[3];
    float angularVelocity[3];
    float acceleration[3];
    float angularAcceleration[3];
    uint8_t tracked;
    uint8_t pad153[3];
};
static_assert(sizeof(VRNodeState) == 156, "the plug-in's node record");

inline constexpr int32_t kVRNodeUnused = 9;
inline constexpr int32_t kVRNodeRecordCount = 20;

class VRInput;

// The hub's face in the XR input tracking's backup slot (installed while the hub lives). Every
// operation fetches the current device anew; without a device or hub it answers the default pose.
class VRInputTracking final : public IXRInputBackupTrackingProvider
{
public:
    void Recenter();
    Vector3f GetLocalPosition(int32_t kind) const;
    uint32_t GetNodeUpdateCount() const { return m_NodeUpdates; }
    Quaternionf GetLocalRotation(int32_t kind) const;
    size_t GetNodeStates(std::vector<VRNodeState>& out) const;
    bool IsPositionalTrackingDisabled() const;
    void SetPositionalTrackingDisabled(bool disabled);

private:
    friend class VRInput;
    uint32_t m_NodeUpdates = 0;
};

class VRInput
{
public:
    explicit VRInput(VRDeviceBlock* block);
    ~VRInput();
    VRInput(const VRInput&) = delete;
    VRInput& operator=(const VRInput&) = delete;

    // Puts every tracked camera back, forgets them, refills the 20 unused records, then tells the
    // plug-in (its reset entry).
    void Reset();
    // Asks the plug-in's node query for the records and hands them to VRInputSubsystem; false
    // (nothing changed) without the entry.
    bool UpdateNodes();
    // Asks the plug-in's joystick query for 12 preset records and hands them to VRInputSubsystem;
    // false without the entry.
    bool UpdateJoysticks();
    // Streams every controller's rumble amplitude to the plug-in (VRInputSubsystem::FlushHaptics).
    void FlushHaptics();
    VRHapticsMap& GetHaptics() { return m_Haptics; }
    uint32_t GetNodeUpdateCount() const { return m_Tracking.m_NodeUpdates; }
    const VRInputTracking& GetTracking() const { return m_Tracking; }

    // The local pose of a singleton node kind, relative to a tracking origin (an instance ID, 0 for
    // none). Kinds 6 and above log a warning and answer the default.
    Vector3f GetLocalPosition(int32_t kind, int32_t originInstanceId) const;
    Quaternionf GetLocalRotation(int32_t kind, int32_t originInstanceId) const;
    // Appends every used record in order; answers how many were appended.
    size_t GetNodeStates(std::vector<VRNodeState>& out) const;
    const std::vector<VRNodeState>& GetRecords() const { return m_Nodes; }
    std::vector<VRNodeState>& GetRecords() { return m_Nodes; }

    void TrackCamera(int32_t transformInstanceId);
    void UntrackCamera(int32_t transformInstanceId);
    bool IsTracked(int32_t transformInstanceId) const { return m_Tracked.count(transformInstanceId) != 0; }
    // The local pose a tracked transform had when tracking began; false when it is not tracked.
    bool GetTrackedPose(int32_t transformInstanceId, Vector3f& position, Quaternionf& rotation) const;

    // The view matrix of an eye kind for a camera transform (instance ID; 0 or dead: no camera).
    Matrix4x4f GetEyeViewMatrix(int32_t eyeKind, int32_t cameraInstanceId) const;
    // The distance between the first two records along their own x axes.
    float GetEyeSeparation() const;

private:
    struct Pose
    {
        Vector3f position;
        Quaternionf rotation;
    };
    const VRNodeState* FindFirst(int32_t kind) const;

    VRDeviceBlock* m_Block;
    std::map<int32_t, Pose> m_Tracked;
    std::vector<VRNodeState> m_Nodes;
    VRInputTracking m_Tracking;
    VRHapticsMap m_Haptics;
};
