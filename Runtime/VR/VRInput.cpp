/*
 * Polls the VR device's block for node and joystick records and answers pose queries from the node
 * records it keeps. UpdateNodes refreshes those records and passes them on to the shared input
 * subsystem; the pose, eye matrix and separation queries read the stored copy, so they are as
 * fresh as the last update. Cameras are tracked by instance ID with the local pose they had when
 * tracking began, which serves as the origin for queries and is written back on untracking or
 * reset. The tracking functions at the end forward to the current device's hub and fall back to
 * neutral values when there is none.
 */
#include "Runtime/VR/VRInput.h"

#include <cmath>
#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceRecords.h"

namespace
{
// Cameras are held by instance ID rather than pointer, so each use looks the object up again; an
// ID that is zero, gone or not a Transform gives null.
Transform* LiveTransform(int32_t instanceId)
{
    if (instanceId == 0)
        return nullptr;
    Object* object = InstanceIDMapFind(instanceId);
    return object != nullptr && object->Is<Transform>() ? static_cast<Transform*>(object) : nullptr;
}

Vector3f PositionOf(const VRNodeState& node)
{
    return Vector3f(node.position[0], node.position[1], node.position[2]);
}

Quaternionf RotationOf(const VRNodeState& node)
{
    return Quaternionf(node.rotation[0], node.rotation[1], node.rotation[2], node.rotation[3]);
}

// Zeroed throughout except for the kind and a rotation w of 1, so reading an unused record's
// rotation gives identity, not a zero quaternion.
VRNodeState UnusedRecord()
{
    VRNodeState node;
    std::memset(&node, 0, sizeof(node));
    node.kind = kVRNodeUnused;
    node.rotation[3] = 1.0f;
    return node;
}
} // namespace

VRInput::VRInput(VRDeviceBlock* block) : m_Block(block)
{
    VRInputSubsystem::Get().Attach(block, &m_Haptics);
    SetXRInputBackupTrackingProvider(&m_Tracking);
    Reset();
}

VRInput::~VRInput()
{
    // The subsystem is shared and another hub may have attached since, so it is detached only
    // while it still points at this hub's haptics.
    VRInputSubsystem& subsystem = VRInputSubsystem::Get();
    if (subsystem.GetHaptics() == &m_Haptics)
        subsystem.Detach();
    ClearXRInputBackupTrackingProvider(&m_Tracking);
}

// Poses are put back before the map is cleared, since the map holds the only record of them. The
// assign also gives m_Nodes its full size, which UpdateNodes relies on when it passes the buffer
// to the device.
void VRInput::Reset()
{
    // std::map walks in ascending ID order.
    for (const auto& [id, pose] : m_Tracked)
        if (Transform* transform = LiveTransform(id))
        {
            transform->SetLocalPosition(pose.position);
            transform->SetLocalRotation(pose.rotation);
        }
    m_Tracked.clear();
    m_Nodes.assign(kVRNodeRecordCount, UnusedRecord());
    if (m_Block != nullptr && m_Block->reset)
        m_Block->reset();
}

bool VRInput::UpdateNodes()
{
    if (m_Block == nullptr || m_Block->queryNodes == nullptr)
        return false;
    // Every record is marked unused first, so one the device leaves unfilled drops out instead of
    // repeating the last update. Only the kind is reset; the old position and rotation stay in
    // place.
    for (VRNodeState& node : m_Nodes)
        node.kind = kVRNodeUnused;
    m_Block->queryNodes(m_Nodes.data(), static_cast<int32_t>(m_Nodes.size()));
    for (VRNodeState& node : m_Nodes)
    {
        // The name was filled by the device callback, so a terminator is forced in case the text
        // took up the whole array.
        node.name[sizeof(node.name) - 1] = 0;
        if (node.kind < 0 || node.kind > kVRNodeUnused)
            node.kind = kVRNodeUnused; // a kind the engine does not know is no record
    }
    VRInputSubsystem::Get().UpdateFromNodes(m_Nodes.data(), static_cast<int32_t>(m_Nodes.size()));
    ++m_Tracking.m_NodeUpdates;
    return true;
}

bool VRInput::UpdateJoysticks()
{
    if (m_Block == nullptr || m_Block->queryJoysticks == nullptr)
        return false;
    VRJoystickState records[kVRJoystickRecordCount];
    std::memset(records, 0, sizeof(records));
    // The presets go over zeroed memory and before the query, so fields the device does not write
    // keep their preset values.
    PresetJoystickRecords(records, kVRJoystickRecordCount);
    m_Block->queryJoysticks(records, kVRJoystickRecordCount);
    VRInputSubsystem::Get().UpdateFromJoysticks(records, kVRJoystickRecordCount);
    return true;
}

void VRInput::FlushHaptics()
{
    VRInputSubsystem& subsystem = VRInputSubsystem::Get();
    if (subsystem.GetHaptics() == &m_Haptics)
        subsystem.FlushHaptics();
}

const VRNodeState* VRInput::FindFirst(int32_t kind) const
{
    for (const VRNodeState& node : m_Nodes)
        if (node.kind == kind)
            return &node;
    return nullptr;
}

Vector3f VRInput::GetLocalPosition(int32_t kind, int32_t originInstanceId) const
{
    // Kinds from 6 up can have several records at once, so one answer would be ambiguous; they
    // warn and return zero.
    if (kind >= 6)
    {
        WarningString("Calling InputTracking.GetLocalPosition(XRNode) with a non-singleton node.  Please use "
                      "InputTracking.GetNodeStates to retrieve variable quantity XRNode types.");
        return Vector3f(0.0f, 0.0f, 0.0f);
    }
    const VRNodeState* node = FindFirst(kind);
    if (node == nullptr)
        return Vector3f(0.0f, 0.0f, 0.0f);
    // Without a live origin the node's pose is returned as the device reported it.
    if (LiveTransform(originInstanceId) == nullptr)
        return PositionOf(*node);
    Pose pose{Vector3f(0.0f, 0.0f, 0.0f), Quaternionf()};
    auto it = m_Tracked.find(originInstanceId);
    if (it != m_Tracked.end())
        pose = it->second;
    // The node's offset is turned by the recorded pose, then added to it: a camera recorded at (0,
    // 1, 0) facing 180 degrees about y, with a node at (0, 0, 1), gives (0, 1, -1).
    return pose.position + RotateVector(pose.rotation, PositionOf(*node));
}

Quaternionf VRInput::GetLocalRotation(int32_t kind, int32_t originInstanceId) const
{
    if (kind >= 6)
    {
        WarningString("Calling InputTracking.GetLocalRotation(XRNode) with a non-singleton node.  Please use "
                      "InputTracking.GetNodeStates to retrieve variable quantity XRNode types.");
        return Quaternionf();
    }
    const VRNodeState* node = FindFirst(kind);
    if (node == nullptr)
        return Quaternionf();
    if (LiveTransform(originInstanceId) == nullptr)
        return RotationOf(*node);
    Quaternionf recorded;
    auto it = m_Tracked.find(originInstanceId);
    if (it != m_Tracked.end())
        recorded = it->second.rotation;
    return recorded * RotationOf(*node);
}

// Appends to the caller's vector without clearing it; the result counts just the records added by
// this call.
size_t VRInput::GetNodeStates(std::vector<VRNodeState>& out) const
{
    size_t appended = 0;
    for (const VRNodeState& node : m_Nodes)
        if (node.kind != kVRNodeUnused)
        {
            out.push_back(node);
            ++appended;
        }
    return appended;
}

void VRInput::TrackCamera(int32_t transformInstanceId)
{
    Transform* transform = LiveTransform(transformInstanceId);
    // A camera already tracked is left alone, because recording it again would replace its
    // original pose with its present one.
    if (transform == nullptr || m_Tracked.count(transformInstanceId) != 0)
        return;
    Pose& pose = m_Tracked[transformInstanceId];
    pose.position = transform->GetLocalPosition();
    pose.rotation = transform->GetLocalRotation();
    // The callback receives addresses inside the map entry. Entries of a std::map do not move when
    // others are added, so these hold until this camera is untracked or Reset clears the map.
    if (m_Block != nullptr && m_Block->trackTransform)
        m_Block->trackTransform(transformInstanceId, &pose.position.x, &pose.rotation.x);
}

bool VRInput::GetTrackedPose(int32_t transformInstanceId, Vector3f& position, Quaternionf& rotation) const
{
    auto it = m_Tracked.find(transformInstanceId);
    if (it == m_Tracked.end())
        return false;
    position = it->second.position;
    rotation = it->second.rotation;
    return true;
}

void VRInput::UntrackCamera(int32_t transformInstanceId)
{
    Transform* transform = LiveTransform(transformInstanceId);
    auto it = m_Tracked.find(transformInstanceId);
    if (transform == nullptr || it == m_Tracked.end())
        return;
    transform->SetLocalPosition(it->second.position);
    transform->SetLocalRotation(it->second.rotation);
    m_Tracked.erase(it);
}

namespace
{
Quaternionf Normalized(const Quaternionf& q)
{
    // The negated test catches NaN as well as zero length, and both give the default rotation
    // instead of a division by zero.
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (!(length > 0.0f))
        return Quaternionf();
    return Quaternionf(q.x / length, q.y / length, q.z / length, q.w / length);
}
} // namespace

// Builds world-to-view for one eye: the eye's pose relative to the centre node, placed under the
// camera's world pose, then inverted. If either node is absent the eye sits at the camera itself;
// without a live camera the view is relative to the centre node. The loop runs to the end, so the
// last record of a kind wins.
Matrix4x4f VRInput::GetEyeViewMatrix(int32_t eyeKind, int32_t cameraInstanceId) const
{
    const VRNodeState* eye = nullptr;
    const VRNodeState* centre = nullptr;
    for (const VRNodeState& node : m_Nodes)
    {
        if (node.kind == eyeKind)
            eye = &node;
        if (node.kind == 2)
            centre = &node;
    }
    Quaternionf relativeRotation;
    Vector3f relativePosition(0.0f, 0.0f, 0.0f);
    if (eye != nullptr && centre != nullptr)
    {
        // The conjugate equals the inverse only for a unit quaternion, hence the normalizing
        // first. With no rotation, a centre at (0, 1.6, 0) and an eye at (-0.03, 1.6, 0) leave
        // (-0.03, 0, 0): head height cancels out and the camera supplies it.
        const Quaternionf centreInverse = Conjugate(Normalized(RotationOf(*centre)));
        relativeRotation = Normalized(centreInverse * RotationOf(*eye));
        relativePosition = RotateVector(centreInverse, PositionOf(*eye) - PositionOf(*centre));
    }
    Quaternionf worldRotation = relativeRotation;
    Vector3f worldPosition = relativePosition;
    if (Transform* camera = LiveTransform(cameraInstanceId))
    {
        const Quaternionf q = camera->GetRotation();
        worldRotation = q * relativeRotation;
        worldPosition = camera->GetPosition() + RotateVector(q, relativePosition);
    }
    // The inverse rigid pose: rotation R^-1, translation -(R^-1 p); then z flipped for view space.
    const Quaternionf inverse = Conjugate(Normalized(worldRotation));
    const Vector3f x = RotateVector(inverse, Vector3f(1.0f, 0.0f, 0.0f));
    const Vector3f y = RotateVector(inverse, Vector3f(0.0f, 1.0f, 0.0f));
    const Vector3f z = RotateVector(inverse, Vector3f(0.0f, 0.0f, 1.0f));
    const Vector3f t = RotateVector(inverse, worldPosition);
    Matrix4x4f m;
    const Vector3f columns[3] = {x, y, z};
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = columns[c].x;
        m.Get(1, c) = columns[c].y;
        m.Get(2, c) = -columns[c].z;
        m.Get(3, c) = 0.0f;
    }
    // The third row is negated as a whole, so its translation is +t.z where the others are minus.
    // An unrotated camera at z = -10 gives t.z = -10, which puts the world origin at view z -10,
    // in front of a camera looking down negative z.
    m.Get(0, 3) = -t.x;
    m.Get(1, 3) = -t.y;
    m.Get(2, 3) = t.z;
    m.Get(3, 3) = 1.0f;
    return m;
}

float VRInput::GetEyeSeparation() const
{
    if (m_Nodes.size() < 2)
        return 0.0f;
    auto along = [](const VRNodeState& node) {
        const Vector3f axis = RotateVector(RotationOf(node), Vector3f(1.0f, 0.0f, 0.0f));
        const Vector3f p = PositionOf(node);
        return axis.x * p.x + axis.y * p.y + axis.z * p.z;
    };
    return std::fabs(along(m_Nodes[1]) - along(m_Nodes[0]));
}

namespace
{
VRInput* CurrentHub()
{
    VRDevice* device = GetCurrentVRDevice();
    return device != nullptr ? device->GetInput() : nullptr;
}
} // namespace

void VRInputTracking::Recenter()
{
    VRDevice* device = GetCurrentVRDevice();
    if (device != nullptr && device->IsActive() && device->GetBlock().onEvent)
        device->GetBlock().onEvent(15, 0);
}

Vector3f VRInputTracking::GetLocalPosition(int32_t kind) const
{
    const VRInput* hub = CurrentHub();
    // Origin 0 matches no transform, so the result is the device's own pose with no camera pose
    // applied.
    return hub != nullptr ? hub->GetLocalPosition(kind, 0) : Vector3f(0.0f, 0.0f, 0.0f);
}

Quaternionf VRInputTracking::GetLocalRotation(int32_t kind) const
{
    const VRInput* hub = CurrentHub();
    return hub != nullptr ? hub->GetLocalRotation(kind, 0) : Quaternionf();
}

size_t VRInputTracking::GetNodeStates(std::vector<VRNodeState>& out) const
{
    const VRInput* hub = CurrentHub();
    return hub != nullptr ? hub->GetNodeStates(out) : 0;
}

bool VRInputTracking::IsPositionalTrackingDisabled() const
{
    const VRDevice* device = GetCurrentVRDevice();
    // The device stores the opposite sense, so the flag is inverted here and in the setter. With
    // no device this reports false, and the setter drops the request.
    return device != nullptr && !device->GetPositionalTracking();
}

void VRInputTracking::SetPositionalTrackingDisabled(bool disabled)
{
    if (VRDevice* device = GetCurrentVRDevice())
        device->SetPositionalTracking(!disabled);
}
