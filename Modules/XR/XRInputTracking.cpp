/*
 * Mirrors connected XR input devices as tracking nodes, queues events about them and answers pose
 * queries from them. A connecting device is matched against a fixed rule table, and each match
 * stores a node with its feature indices already resolved, so later reads need no usage search.
 * OnUpdate first compares tracked flags and then empties the queue, but only once a scene
 * notification has set the process-wide delivery flag. That flag, the observer and the cached
 * managed method are file globals, shared by any instances, while nodes and pending events belong
 * to the object.
 */
#include "Modules/XR/XRInputTracking.h"

#include <cmath>
#include <cstdio>

#include "Modules/XR/XRInputDevice.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

class DurezScene;

namespace
{
// The first six slots follow the order of the quantities in MakeRules and index both
// NodeRule::usages and XRTrackingNode::features. The last two exist only in features, because
// their usages are the same for every rule.
enum FeatureSlot
{
    kPosition,
    kRotation,
    kVelocity,
    kAngularVelocity,
    kAcceleration,
    kAngularAcceleration,
    kTrackingState,
    kIsTracked,
};

struct NodeRule
{
    int32_t role;
    XRInputUsage usages[6];
    int32_t nodeKind;
};

std::vector<NodeRule> MakeRules()
{
    const char* const quantities[6] = {"Position",        "Rotation",     "Velocity",
                                       "AngularVelocity", "Acceleration", "AngularAcceleration"};
    struct Row
    {
        int32_t role;
        const char* prefix;
        int32_t nodeKind;
    };
    // Row order matters: nodes are appended in this order and FirstNode takes the first of a kind.
    // A device with both CenterEye and Camera rotations gets two centre-eye nodes, and pose
    // queries read the CenterEye one. Each prefix is joined to a quantity, so "LeftEye" and
    // "Rotation" give the usage "LeftEyeRotation".
    const Row rows[] = {
        {1, "LeftEye", kXRNodeLeftEye}, {1, "RightEye", kXRNodeRightEye}, {1, "CenterEye", kXRNodeCenterEye},
        {1, "Camera", kXRNodeCenterEye}, {1, "Device", kXRNodeHead},      {2, "Device", kXRNodeLeftHand},
        {3, "Device", kXRNodeRightHand}, {4, "Device", kXRNodeGameController},
        {5, "Device", kXRNodeTrackingReference}, {6, "Device", kXRNodeHardwareTracker},
    };
    std::vector<NodeRule> rules;
    for (const Row& row : rows)
    {
        NodeRule rule;
        rule.role = row.role;
        rule.nodeKind = row.nodeKind;
        for (int i = 0; i < 6; ++i)
            rule.usages[i] = XRInputUsage(std::string(row.prefix) + quantities[i]);
        rules.push_back(rule);
    }
    return rules;
}

const std::vector<NodeRule>& Rules()
{
    static const std::vector<NodeRule> rules = MakeRules();
    return rules;
}
// The table is built while the program loads, not inside the first connection.
[[maybe_unused]] const std::vector<NodeRule>& g_RulesAtLoad = Rules();

// Indexed directly by node kind, so the entries must stay in the order of kinds 0 to 3.
const char* const kNodeDisplayNames[4] = {"Left Eye", "Right Eye", "Center Eye", "Head"};

bool g_DeliveryEnabled = false;
// Starts true and is set again by each domain load, since a method pointer found in an earlier
// domain must not be invoked in the new one.
bool g_ClassLookupNeeded = true;
ScriptingMethodPtr g_InvokeTrackingEvent = nullptr;
XRInputTracking::EventObserver g_Observer = nullptr;
void* g_ObserverData = nullptr;
IXRInputBackupTrackingProvider* g_BackupProvider = nullptr;

void OnDomainLoaded()
{
    g_ClassLookupNeeded = true;
}
void OnSceneLoaded()
{
    g_DeliveryEnabled = true;
}
void OnActiveSceneChanged(DurezScene*, DurezScene*)
{
    g_DeliveryEnabled = true;
}
} // namespace

void SetXRInputBackupTrackingProvider(IXRInputBackupTrackingProvider* provider)
{
    g_BackupProvider = provider;
}

void ClearXRInputBackupTrackingProvider(IXRInputBackupTrackingProvider* provider)
{
    if (g_BackupProvider == provider)
        g_BackupProvider = nullptr;
}

IXRInputBackupTrackingProvider* GetXRInputBackupTrackingProvider()
{
    return g_BackupProvider;
}

Quaternionf XRNormalizeRotation(const Quaternionf& q)
{
    // Summed in double because float squares leave the float range early: a component of 1e30
    // squares to 1e60, which only the double holds.
    const double d = double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w;
    // Written as a negated comparison so that a NaN sum also takes the identity branch. For (0, 0,
    // 0, 2) the sum is 4, the length 2 and the result (0, 0, 0, 1).
    if (!(d > 1e-30))
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    const double length = std::sqrt(d);
    return Quaternionf(static_cast<float>(q.x / length), static_cast<float>(q.y / length),
                       static_cast<float>(q.z / length), static_cast<float>(q.w / length));
}

XRInputTracking::XRInputTracking()
{
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].RegisterWith<>(&OnDomainLoaded);
    GlobalCallbacksGet()[kGlobalCallbackSceneLoaded].RegisterWith<>(&OnSceneLoaded);
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].RegisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChanged);
    XRInputRegistry& registry = XRInputRegistry::Get();
    // Devices that connected before this object existed are replayed through OnDeviceConnected, so
    // they get nodes and added events like later ones. An id that no longer resolves to a device
    // is skipped.
    const std::vector<uint64_t> connected = registry.GetConnectedDeviceIds();
    for (uint64_t id : connected)
        if (XRInputDevice* device = registry.GetDevice(id))
            OnDeviceConnected(*device);
}

XRInputTracking::~XRInputTracking()
{
    GlobalCallbacksGet()[kGlobalCallbackDomainLoaded].UnregisterWith<>(&OnDomainLoaded);
    GlobalCallbacksGet()[kGlobalCallbackSceneLoaded].UnregisterWith<>(&OnSceneLoaded);
    GlobalCallbacksGet()[kGlobalCallbackActiveSceneChanged].UnregisterWith<DurezScene*, DurezScene*>(&OnActiveSceneChanged);
}

XRInputTracking& XRInputTracking::Get()
{
    // Created on first use and never deleted, so no destructor runs for it during static
    // destruction at exit.
    static XRInputTracking* tracking = new XRInputTracking();
    return *tracking;
}

void XRInputTracking::SetEventObserver(EventObserver observer, void* userData)
{
    g_Observer = observer;
    g_ObserverData = userData;
}

bool XRInputTracking::IsDeliveryEnabled()
{
    return g_DeliveryEnabled;
}

void XRInputTracking::ResetDeliveryForTests()
{
    g_DeliveryEnabled = false;
}

void XRInputTracking::Queue(int32_t kind, const XRTrackingNode& node, bool tracked)
{
    m_Pending.push_back(XRTrackingEvent{kind, node.nodeKind, node.uniqueId, tracked});
}

void XRInputTracking::OnDeviceConnected(XRInputDevice& device)
{
    const XRInputDeviceDefinition& definition = device.GetDefinition();
    static const XRInputUsage kTrackingStateUsage("TrackingState");
    static const XRInputUsage kIsTrackedUsage("IsTracked");
    for (const NodeRule& rule : Rules())
    {
        if (definition.role != rule.role)
            continue;
        // Rotation is the one mandatory feature. Because a node is never stored without it,
        // GetNodeRotation can use the index unchecked, whereas GetNodePosition has to test for -1.
        const int32_t rotation = device.FindFeatureIndexByUsage(rule.usages[kRotation]);
        if (rotation < 0)
            continue;
        XRTrackingNode node;
        if (rule.nodeKind <= kXRNodeHead)
        {
            char name[512];
            // Names longer than 511 characters are cut to fit, still null-terminated.
            std::snprintf(name, sizeof name, "%s - %s", definition.deviceName.c_str(),
                          kNodeDisplayNames[rule.nodeKind]);
            node.name = name;
        }
        else
        {
            node.name = definition.deviceName;
        }
        node.nodeKind = rule.nodeKind;
        node.uniqueId = device.GetDeviceId();
        // A borrowed pointer: the node must be dropped through OnDeviceDisconnected before the
        // device goes away, as RefreshTracked and the pose queries dereference it.
        node.device = &device;
        for (int i = 0; i < 6; ++i)
            node.features[i] = i == kRotation ? rotation : device.FindFeatureIndexByUsage(rule.usages[i]);
        node.features[kTrackingState] = device.FindFeatureIndexByUsage(kTrackingStateUsage);
        node.features[kIsTracked] = device.FindFeatureIndexByUsage(kIsTrackedUsage);
        m_Nodes.push_back(node);
        Queue(kXRTrackingNodeAdded, node, false);
    }
}

void XRInputTracking::OnDeviceDisconnected(XRInputDevice& device)
{
    const uint64_t id = device.GetDeviceId();
    for (size_t i = 0; i < m_Nodes.size();)
    {
        const XRTrackingNode& node = m_Nodes[i];
        if (node.uniqueId != id)
        {
            ++i;
            continue;
        }
        // A tracked node reports its loss before its removal, so receivers see acquired and lost
        // in pairs.
        if (node.tracked)
            Queue(kXRTrackingLost, node, true);
        Queue(kXRTrackingNodeRemoved, node, node.tracked);
        // Both events have copied what they need from the node by now; the erase ends the
        // reference. The index stays put because the next node moves into this position.
        m_Nodes.erase(m_Nodes.begin() + static_cast<ptrdiff_t>(i));
    }
}

void XRInputTracking::RefreshTracked()
{
    for (XRTrackingNode& node : m_Nodes)
    {
        // A device without an IsTracked feature counts as tracked. Nodes start untracked, so such
        // a node yields one acquired event at its first refresh. When the feature exists, a failed
        // read counts as untracked.
        bool tracked = true;
        if (node.features[kIsTracked] >= 0)
        {
            bool value = false;
            tracked = node.device->TryGetBinary(static_cast<uint32_t>(node.features[kIsTracked]), value) && value;
        }
        if (tracked != node.tracked)
        {
            Queue(tracked ? kXRTrackingAcquired : kXRTrackingLost, node, tracked);
            node.tracked = tracked;
        }
    }
}

void XRInputTracking::Deliver()
{
    std::vector<XRTrackingEvent> events;
    // Taking the queue first means events queued by the observer or managed code during this loop
    // go to the next delivery and do not disturb the iteration.
    events.swap(m_Pending);
    if (events.empty())
        return;
    // While the method has not been found, every delivery with events searches again; once found,
    // it is kept until the next domain load.
    if (g_ClassLookupNeeded || g_InvokeTrackingEvent == nullptr)
    {
        g_InvokeTrackingEvent = nullptr;
        if (ScriptingClassPtr klass = FindManagedClassSilent("RazezAraruz.dll", "RazezAraruz.XR", "InputTracking"))
            g_InvokeTrackingEvent = ScriptingFindMethodByName(klass, "InvokeTrackingEvent", 4);
        g_ClassLookupNeeded = false;
    }
    for (const XRTrackingEvent& event : events)
    {
        if (g_Observer != nullptr)
            g_Observer(event, g_ObserverData);
        if (g_InvokeTrackingEvent == nullptr)
            continue;
        ScriptingInvocation invocation;
        ScriptingInvocationInit(invocation, g_InvokeTrackingEvent);
        ScriptingArgumentsAddInt(invocation.arguments, event.kind);
        ScriptingArgumentsAddInt(invocation.arguments, event.nodeKind);
        ScriptingArgumentsAddUInt64(invocation.arguments, event.uniqueId);
        ScriptingArgumentsAddBoolean(invocation.arguments, event.tracked);
        ScriptingInvocationInvoke(invocation, nullptr);
    }
}

void XRInputTracking::OnUpdate(int32_t)
{
    // While delivery is off the queue is kept, not discarded, and the tracked flags stay as they
    // are. A device that connects and leaves in that time still produces its added and removed
    // events later.
    if (!g_DeliveryEnabled)
        return;
    RefreshTracked();
    Deliver();
}

bool XRInputTracking::IsTrackable(const XRTrackingNode& node, uint32_t mask)
{
    if (node.features[kIsTracked] >= 0)
    {
        bool tracked = false;
        if (!node.device->TryGetBinary(static_cast<uint32_t>(node.features[kIsTracked]), tracked) || !tracked)
            return false;
    }
    // All six low bits set: a node without a TrackingState feature passes both masks in use. A
    // failed read gives 0 and passes neither. With state 1, mask 1 succeeds and mask 2 fails,
    // since 1 & 2 is 0.
    uint32_t state = 63;
    if (node.features[kTrackingState] >= 0 &&
        !node.device->TryGetDiscreteState(static_cast<uint32_t>(node.features[kTrackingState]), state))
        state = 0;
    return (state & mask) == mask;
}

const XRTrackingNode* XRInputTracking::FirstNode(int32_t nodeKind) const
{
    for (const XRTrackingNode& node : m_Nodes)
        if (node.nodeKind == nodeKind)
            return &node;
    return nullptr;
}

bool XRInputTracking::GetNodePosition(int32_t nodeKind, Vector3f& out) const
{
    const XRTrackingNode* node = FirstNode(nodeKind);
    if (node == nullptr || !IsTrackable(*node, 1) || node->features[kPosition] < 0)
        return false;
    return node->device->TryGetAxis3D(static_cast<uint32_t>(node->features[kPosition]), out);
}

bool XRInputTracking::GetNodeRotation(int32_t nodeKind, Quaternionf& out) const
{
    const XRTrackingNode* node = FirstNode(nodeKind);
    if (node == nullptr || !IsTrackable(*node, 2))
        return false;
    // Read into a local so that the caller's value is untouched when the read fails.
    Quaternionf stored;
    if (!node->device->TryGetRotation(static_cast<uint32_t>(node->features[kRotation]), stored))
        return false;
    out = XRNormalizeRotation(stored);
    return true;
}
