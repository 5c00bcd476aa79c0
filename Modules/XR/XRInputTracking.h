#pragma once
// XRInputTracking: XR input devices as tracking nodes (one tracked pose of one device: an eye or the
// head of a head-mounted display, a hand controller, a further tracked device). A connecting device
// gets one node per rule of the ten-rule node table whose role it has and whose rotation usage it
// carries (a head-mounted display with left-eye, right-eye, centre-eye, camera and device rotations
// gets five). Nodes of eye and head kinds are named "DEVICE - Left Eye" and so on.
//
// Node events (0 added, 1 removed, 2 tracking acquired, 3 tracking lost) are queued as they happen
// and, at each registry pass once delivery is enabled (by a scene load or the first scene's
// activation; never before), the tracked flags are refreshed and the pending events are delivered
// once each: to the native observer when one is set, and to the managed static method
// "InvokeTrackingEvent" of "RazezAraruz.XR.InputTracking" ("RazezAraruz.dll", four parameters)
// when the scripting runtime has it; without either they are dropped.
//
// Pose queries answer the first node of a kind: its position when it is tracked for position, its
// rotation (normalised; the identity for a degenerate one) when tracked for rotation.
//
// Threads: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Modules/XR/XRInputRegistry.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class XRInputDevice;

enum XRNode : int32_t
{
    kXRNodeLeftEye = 0,
    kXRNodeRightEye = 1,
    kXRNodeCenterEye = 2,
    kXRNodeHead = 3,
    kXRNodeLeftHand = 4,
    kXRNodeRightHand = 5,
    kXRNodeGameController = 6,
    kXRNodeTrackingReference = 7,
    kXRNodeHardwareTracker = 8,
};

enum XRTrackingEventKind : int32_t
{
    kXRTrackingNodeAdded = 0,
    kXRTrackingNodeRemoved = 1,
    kXRTrackingAcquired = 2,
    kXRTrackingLost = 3,
};

struct XRTrackingEvent
{
    int32_t kind = 0;
    int32_t nodeKind = 0;
    uint64_t uniqueId = 0;
    bool tracked = false;
};

struct XRTrackingNode
{
    std::string name;
    int32_t nodeKind = 0;
    uint64_t uniqueId = 0;
    XRInputDevice* device = nullptr;
    // Position, rotation, velocity, angular velocity, acceleration, angular acceleration,
    // TrackingState, IsTracked; -1 when absent.
    int32_t features[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool tracked = false;
};

// The slot of the legacy tracking provider (set by the VR input hub); nothing here reads it.
class IXRInputBackupTrackingProvider
{
protected:
    ~IXRInputBackupTrackingProvider() = default;
};
void SetXRInputBackupTrackingProvider(IXRInputBackupTrackingProvider* provider);
// Empties the slot only when it still holds `provider`.
void ClearXRInputBackupTrackingProvider(IXRInputBackupTrackingProvider* provider);
IXRInputBackupTrackingProvider* GetXRInputBackupTrackingProvider();

class XRInputTracking : public IXRInputSubsystemListener
{
public:
    // Joins the registry, registers its engine notifications and mirrors the connected devices.
    XRInputTracking();
    ~XRInputTracking() override;

    static XRInputTracking& Get();

    void OnDeviceConnected(XRInputDevice& device) override;
    void OnDeviceDisconnected(XRInputDevice& device) override;
    void OnUpdate(int32_t pass) override;

    bool GetNodePosition(int32_t nodeKind, Vector3f& out) const;
    bool GetNodeRotation(int32_t nodeKind, Quaternionf& out) const;

    const std::vector<XRTrackingNode>& GetNodes() const { return m_Nodes; }
    const std::vector<XRTrackingEvent>& GetPendingEvents() const { return m_Pending; }

    // A native receiver of delivered events (tools and tests); null removes it.
    using EventObserver = void (*)(const XRTrackingEvent& event, void* userData);
    static void SetEventObserver(EventObserver observer, void* userData);

    static bool IsDeliveryEnabled();
    // Clears the process-wide delivery flag (tests).
    static void ResetDeliveryForTests();

private:
    void Queue(int32_t kind, const XRTrackingNode& node, bool tracked);
    void RefreshTracked();
    void Deliver();
    // Whether the node's IsTracked and TrackingState allow the mask (1 position, 2 rotation).
    static bool IsTrackable(const XRTrackingNode& node, uint32_t mask);
    const XRTrackingNode* FirstNode(int32_t nodeKind) const;

    std::vector<XRTrackingNode> m_Nodes;
    std::vector<XRTrackingEvent> m_Pending;
};

// The quaternion divided by its length; the identity when its squared length is at most 1e-30.
Quaternionf XRNormalizeRotation(const Quaternionf& q);
