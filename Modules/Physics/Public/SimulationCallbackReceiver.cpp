/*
 * Filters shape pairs for the physics step, copies what the kit reports into the manager's
 * buffers, and afterwards turns those buffers into script messages. The filter's pair flags decide
 * which touches are reported; the callbacks store records and mark ended pairs without running
 * handlers. ProcessReports then delivers trigger reports, stay messages, contacts and broken
 * joints, in that order. The trigger-pair maps carry touches from one step to the next. Their
 * entries are flagged as removed first and erased later by PurgeMarkedTriggerPairs, so handlers
 * can end pairs while delivery is under way.
 */
#include "Modules/Physics/Public/SimulationCallbackReceiver.h"

#include <cmath>

#include "Modules/Physics/Public/Collider.h"
#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/Rigidbody.h"
#include "PhysicsKit/KitActor.h"
#include "PhysicsKit/KitShape.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Interfaces/ModuleMessageIdentifiers.h"
#include "Runtime/Misc/DestroyObject.h"

namespace
{
constexpr uint32_t kFilterObjectTriggerBit = PhysicsKit::kFilterObjectTrigger;
constexpr uint32_t kCollisionSolve = 1;
constexpr uint32_t kCollisionDiscrete = 1024;
// 2049 is 2048 + 1, so it includes the kCollisionSolve bit.
constexpr uint32_t kContinuousPair = 2049;

// The word is an instance ID stored unsigned; the cast back to int32_t restores negative IDs. An
// ID that no longer resolves, or that resolves to something other than a collider, gives null.
Collider* ColliderFromWord(uint32_t word)
{
    Object* object = ObjectFromInstanceID(int32_t(word));
    return object != nullptr && object->Is<Collider>() ? static_cast<Collider*>(object) : nullptr;
}

// Keeps the shift in Handles defined: a negative ID, or one at or past the mask width, must never
// become a shift count.
bool IsRegistered(const MessageIdentifier& message)
{
    return message.messageID >= 0 && message.messageID < kMessageMaskBitCount;
}

// Tests the game object's message mask without walking its components. A message with ID 5, for
// example, tests 1u << 5 = 32. A null game object or an unregistered message counts as not
// handled.
bool Handles(const GameObject* gameObject, const MessageIdentifier& message)
{
    return gameObject != nullptr && IsRegistered(message) &&
           (gameObject->GetMessageMask() & (1u << message.messageID)) != 0;
}

GameObject* OwnerOf(const Component* component)
{
    return component != nullptr ? component->GetGameObjectPtr() : nullptr;
}

// The body a collider hangs on, or the collider itself.
Component* BodyOrSelf(Collider& collider)
{
    Rigidbody* body = collider.GetAttachedRigidbodySlot();
    return body != nullptr ? static_cast<Component*>(body) : static_cast<Component*>(&collider);
}

// The message to every component of the receiver's game object that handles it. While immediate
// destruction is forbidden (the dispatch of the step's reports) no handler can free the game object
// or one of its components, so the walk only re-reads the component count after each call (a
// handler may add components) instead of looking the game object up again after each one, which
// was a fifth of a step with a handler on each of a thousand crates.
void Send(Component& receiver, const MessageIdentifier& message, MessageData& data)
{
    GameObject* gameObject = receiver.GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const GlobalStateFlags flags = GetGlobalStateFlags();
    // The direct walk below relies on components staying alive, so it needs
    // kForbidImmediateDestroy set and kAwakingLoadedObjects clear. In every other state the
    // general send is used.
    if (!HasFlag(flags, GlobalStateFlags::kForbidImmediateDestroy) ||
        HasFlag(flags, GlobalStateFlags::kAwakingLoadedObjects))
    {
        GameObjectSendMessage(*gameObject, message, data);
        return;
    }
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // The pair is copied, not referenced, because a handler that adds components may change
        // the list while the call is running.
        const ComponentPair pair = gameObject->GetComponentList()[i];
        if (pair.component != nullptr && handler.HasBit(pair.typeIndex, message.messageID))
            handler.Call(pair.component, pair.typeIndex, message.messageID, data);
    }
}

// The message carries a pointer to the argument collider together with its runtime type, not a
// copy of the collider.
void SendCollider(Component& receiver, const MessageIdentifier& message, Collider& argument)
{
    MessageData data(&argument, Collider::GetClassRuntimeType());
    Send(receiver, message, data);
}

// Flags an entry instead of erasing it, so iterators held elsewhere stay valid. The key is queued
// once per marking: an absent or already marked entry returns early and leaves *found as the
// caller set it.
void MarkRemoved(TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals, const TriggerPairKey& key,
                 TriggerPairEntry** found = nullptr)
{
    auto entry = map.find(key);
    if (entry == map.end() || entry->second.removed)
        return;
    entry->second.removed = true;
    removals.push_back(key);
    if (found != nullptr)
        *found = &entry->second;
}

Vector3f ToVector(const PhysicsKit::KitVec3& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// A null actor or one that is not dynamic counts as at rest, which makes the subtraction in
// onContact work for static actors too.
Vector3f VelocityOf(PhysicsKit::KitRigidActor* actor)
{
    PhysicsKit::KitRigidDynamic* body = actor != nullptr ? actor->isRigidDynamic() : nullptr;
    return body != nullptr ? ToVector(body->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
}

// The request bits of the filter words in the kit's pair flags.
uint32_t KitRequestFlags(uint32_t request)
{
    // The three touch bits keep their values in the kit's flags, while points, solve and discrete
    // are translated one by one; other request bits are not passed on. A request of 4 + 1 + 1024
    // becomes 4 | kSolveContact | kDetectDiscreteContact.
    uint32_t flags = request & (kReportTouchFound | kReportTouchPersists | kReportTouchLost);
    if (request & kReportContactPoints)
        flags |= PhysicsKit::kNotifyContactPoints;
    if (request & kCollisionSolve)
        flags |= PhysicsKit::kSolveContact;
    if (request & kCollisionDiscrete)
        flags |= PhysicsKit::kDetectDiscreteContact;
    return flags;
}
} // namespace

uint32_t PhysicsFilterShader(uint32_t attributes0, PhysicsKit::KitFilterData filterData0,
                             uint32_t attributes1, PhysicsKit::KitFilterData filterData1, uint32_t& pairFlags,
                             const void*, uint32_t)
{
    // The low byte of word0 is the layer and the bits above it are report requests, so the mask
    // has to come before the layer lookup.
    const int32_t layer0 = int32_t(filterData0.word0 & 0xFFu);
    const int32_t layer1 = int32_t(filterData1.word0 & 0xFFu);
    const uint32_t w0 = filterData0.word2;
    const uint32_t w1 = filterData1.word2;
    const PhysicsManager* manager = GetPhysicsManager();
    // One matching condition is enough to suppress the pair, trigger or not. Switched-off
    // collision detection counts from either side, but the mesh test needs both shapes to be
    // triangle meshes.
    if ((manager != nullptr && manager->GetIgnoreLayerCollision(layer0, layer1)) ||
        PhysicsManager::ColliderPairIgnored(filterData0, filterData1) ||
        (w0 & kFilterDetectCollisionsOff) != 0 || (w1 & kFilterDetectCollisionsOff) != 0 ||
        ((w0 & kFilterTriangleMesh) != 0 && (w1 & kFilterTriangleMesh) != 0))
    {
        pairFlags = 0;
        return PhysicsKit::kFilterSuppress;
    }
    const bool trigger = ((attributes0 | attributes1) & kFilterObjectTriggerBit) != 0;
    // One trigger shape makes the whole pair a trigger pair, which starts with touch reports and
    // no solve bit. An ordinary pair is solved but starts without reports; those come from the
    // colliders' own requests below.
    uint32_t request = trigger ? (kReportTouchFound | kReportTouchLost | kCollisionDiscrete)
                               : (kCollisionSolve | kCollisionDiscrete);
    // The words are joined before the shift, so a request from one collider is enough. With word0
    // = 0x0403 the layer is 3 and the request is 4, touch found.
    request |= (filterData0.word0 | filterData1.word0) >> 8;
    // Matches a bit in one word against the bit two places higher in the other, in both directions
    // so that shape order does not matter. With w0 = 4 and w1 = 1, w0 >> 2 is 1 and meets w1. The
    // mask 0x3FF3 leaves out bits 2 and 3 of the result.
    if ((((w1 & (w0 >> 2)) | (w0 & (w1 >> 2))) & 0x3FF3u) != 0)
        request |= kContinuousPair;
    pairFlags = KitRequestFlags(request);
    return PhysicsKit::kFilterDefault;
}

// word1 of each filter holds a collider's instance ID. If either one no longer resolves to a
// collider, the pair counts as not ignored.
bool PhysicsManager::ColliderPairIgnored(const PhysicsKit::KitFilterData& a,
                                         const PhysicsKit::KitFilterData& b)
{
    const Collider* first = ColliderFromWord(a.word1);
    const Collider* second = ColliderFromWord(b.word1);
    return first != nullptr && second != nullptr && first->IsIgnoringCollision(second);
}

// Flattens the kit's pairs into records the manager owns, since delivery happens after the
// callback has returned. Points go into one pool shared by the whole step, and each record
// remembers its own range in it.
void SimulationCallbackReceiver::onContact(const PhysicsKit::KitContactPairHeader& header,
                                           const PhysicsKit::KitContactPair* pairs, uint32_t count)
{
    if (count == 0 || header.actors[0] == nullptr || header.actors[1] == nullptr)
        return;
    PhysicsReportBuffers& reports = manager->GetReports();
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::KitContactPair& pair = pairs[i];
        if (pair.shapes[0] == nullptr || pair.shapes[1] == nullptr)
            continue;
        ContactReportRecord* added = reports.contactReports.emplace_back();
        // A failed append ends the callback: records already added stay, and the rest of this
        // batch is dropped.
        if (added == nullptr)
            return;
        ContactReportRecord& record = *added;
        record.events = pair.events;
        // A body left null here is allowed; ProcessContactReports then delivers to that side's
        // collider instead.
        record.body0 = static_cast<Rigidbody*>(header.actors[0]->userData);
        record.body1 = static_cast<Rigidbody*>(header.actors[1]->userData);
        record.collider0 = static_cast<Collider*>(pair.shapes[0]->userData);
        record.collider1 = static_cast<Collider*>(pair.shapes[1]->userData);
        // An index is kept rather than a pointer because later pairs grow the pool and may move
        // it. If the first pair has 4 points, its range starts at 0 and the next pair's at 4.
        record.firstPoint = uint32_t(reports.contactPoints.size());
        // A pair without points is still a valid report: impulse and pointCount keep their zero
        // defaults, and only the velocity has to be filled in.
        if (pair.contactCount == 0)
        {
            record.relativeVelocity = VelocityOf(header.actors[0]) - VelocityOf(header.actors[1]);
            continue;
        }
        // The pair's points stay valid for the whole callback: they are read in place, and the
        // report's points grow once per pair.
        const uint32_t available = pair.points != nullptr ? pair.contactCount : 0;
        const size_t first = reports.contactPoints.size();
        // If the pool cannot grow, nothing is taken and the record goes out with no points and
        // zero impulse, instead of pointing at storage that does not exist.
        const uint32_t taken = reports.contactPoints.resize_uninitialized(first + available) ? available : 0;
        for (uint32_t p = 0; p < taken; ++p)
        {
            const PhysicsKit::KitContactPairPoint& point = pair.points[p];
            ++record.pointCount;
            ContactReportPoint& out = reports.contactPoints[first + p];
            out.thisCollider = record.collider0;
            out.otherCollider = record.collider1;
            out.point = ToVector(point.position);
            out.normal = ToVector(point.normal);
            out.separation = point.separation;
            // The record's impulse is the sum over its points: three points with y impulses 1, 2
            // and 3 give 6.
            record.impulse += ToVector(point.impulse);
        }
        record.relativeVelocity = VelocityOf(header.actors[0]) - VelocityOf(header.actors[1]);
    }
}

void SimulationCallbackReceiver::onTrigger(PhysicsKit::KitTriggerPair* pairs, uint32_t count)
{
    PhysicsReportBuffers& reports = manager->GetReports();
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::KitTriggerPair& pair = pairs[i];
        // With both shapes present the report is only queued; the pair maps are updated in
        // ProcessTriggerReports, just before the message is sent.
        if (pair.triggerShape != nullptr && pair.otherShape != nullptr)
        {
            reports.triggerReports.push_back({pair.status,
                                              static_cast<Collider*>(pair.triggerShape->userData),
                                              static_cast<Collider*>(pair.otherShape->userData)});
            continue;
        }
        // A shape went away: only a tracked pair can still say whose touch ended.
        const TriggerPairKey key(pair.triggerShape, pair.otherShape);
        TriggerPairEntry* entry = nullptr;
        MarkRemoved(reports.stayTriggerPairs, reports.stayPairRemovals, key, &entry);
        TriggerPairEntry* tracked = nullptr;
        MarkRemoved(reports.trackedTriggerPairs, reports.trackedPairRemovals, key, &tracked);
        if (tracked != nullptr)
            entry = tracked;
        if (entry != nullptr)
            reports.triggerReports.push_back({pair.status, entry->triggerCollider, entry->otherCollider});
    }
}

void SimulationCallbackReceiver::onConstraintBreak(Object* const* jointObjects, uint32_t count)
{
    PhysicsReportBuffers& reports = manager->GetReports();
    for (uint32_t i = 0; i < count; ++i)
    {
        Object* object = jointObjects[i];
        // IDs are queued instead of pointers because trigger and contact handlers run before the
        // breaks are processed, and an object may be gone by then.
        if (object != nullptr && ObjectFromInstanceID(object->GetInstanceID()) == object)
            reports.brokenConstraints.push_back(object->GetInstanceID());
    }
}

// Trigger reports go first so that the stay pass sees the current pairs: a touch that began in
// this step gets its enter and then its stay message, and one that ended gets no stay.
void PhysicsManager::ProcessReports()
{
    // The earlier flags are saved and put back, not just cleared, so a caller that had already
    // forbidden destruction keeps that state.
    const GlobalStateFlags previous =
        SetGlobalStateFlags(GetGlobalStateFlags() | GlobalStateFlags::kForbidImmediateDestroy);
    ProcessTriggerReports();
    SendTriggerStayMessages();
    ProcessContactReports();
    SetGlobalStateFlags(previous);
    // Runs after the flags are restored, because it destroys the broken joints immediately.
    ProcessBrokenConstraints();
}

void PhysicsManager::ProcessTriggerReports()
{
    PhysicsReportBuffers& buffers = *reports;
    // Walked in place (no step, so no report, comes while messages run) and emptied keeping its storage.
    dynamic_array<TriggerReportRecord>& records = buffers.triggerReports;
    for (const TriggerReportRecord& record : records)
    {
        if (record.triggerCollider == nullptr || record.otherCollider == nullptr)
            continue;
        // The maps are keyed by shape, so the colliders' current shapes are needed to form the
        // key. If either collider has lost its shape since the report, the record is skipped
        // without a message.
        const PhysicsKit::KitShape* s0 = record.triggerCollider->GetShape();
        const PhysicsKit::KitShape* s1 = record.otherCollider->GetShape();
        if (s0 == nullptr || s1 == nullptr)
            continue;
        const TriggerPairKey key(s0, s1);
        if (record.status == kReportTouchLost)
        {
            // Both maps are marked because RefreshPairs copies a tracked pair into the stay map
            // and leaves the tracked entry in place.
            MarkRemoved(buffers.stayTriggerPairs, buffers.stayPairRemovals, key);
            MarkRemoved(buffers.trackedTriggerPairs, buffers.trackedPairRemovals, key);
            SendTriggerMessage(*record.triggerCollider, *record.otherCollider, kOnTriggerExit);
        }
        else if (record.status == kReportTouchFound)
        {
            // Decided once, when the touch begins, from the game objects of both colliders and of
            // their bodies. A handler that appears later reaches the stay map through the
            // RefreshTriggerPairs methods.
            const bool stay = Handles(OwnerOf(record.otherCollider), kOnTriggerStay) ||
                              Handles(OwnerOf(record.triggerCollider), kOnTriggerStay) ||
                              Handles(OwnerOf(BodyOrSelf(*record.triggerCollider)), kOnTriggerStay) ||
                              Handles(OwnerOf(BodyOrSelf(*record.otherCollider)), kOnTriggerStay);
            TriggerPairMap& map = stay ? buffers.stayTriggerPairs : buffers.trackedTriggerPairs;
            // Writing a fresh entry also clears an earlier removed flag, so a pair that ended and
            // began again before the purge is kept. It is stored before the enter message so that
            // a handler can already find and forget it.
            map[key] = TriggerPairEntry{false, record.triggerCollider, record.otherCollider};
            SendTriggerMessage(*record.triggerCollider, *record.otherCollider, kOnTriggerEnter);
        }
    }
    records.resize_uninitialized(0);
}

void PhysicsManager::SendTriggerStayMessages()
{
    PhysicsReportBuffers& buffers = *reports;
    // Keys first: a handler may add or mark pairs; erasing waits for the purge.
    dynamic_array<TriggerPairKey> keys;
    for (const auto& [key, entry] : buffers.stayTriggerPairs)
        if (!entry.removed)
            keys.push_back(key);
    for (const TriggerPairKey& key : keys)
    {
        // An earlier handler may have ended this pair after the keys were gathered, so every key
        // is looked up again.
        auto found = buffers.stayTriggerPairs.find(key);
        if (found == buffers.stayTriggerPairs.end() || found->second.removed)
            continue;
        // Works on a copy, so a handler that changes the map cannot alter the entry in the middle
        // of a send.
        TriggerPairEntry entry = found->second;
        // A collider whose shape was replaced no longer matches the key. Such an entry is stale
        // and is marked for removal instead of sending a message.
        if (entry.triggerCollider != nullptr && entry.otherCollider != nullptr &&
            entry.triggerCollider->GetShape() == key.first && entry.otherCollider->GetShape() == key.second &&
            key.first != nullptr && key.second != nullptr)
            SendTriggerMessage(*entry.triggerCollider, *entry.otherCollider, kOnTriggerStay);
        else
            MarkRemoved(buffers.stayTriggerPairs, buffers.stayPairRemovals, key);
    }
}

void PhysicsManager::ProcessContactReports()
{
    // Reports fill only inside a step's fetch, and no step runs while they are delivered: the
    // buffers are walked in place and emptied keeping their storage for the next step.
    dynamic_array<ContactReportRecord>& records = reports->contactReports;
    const RuntimeTypeRecord* collisionType = GetMessageParameterType(MessageParameterType::kCollision);
    for (ContactReportRecord& record : records)
    {
        // The index can become a pointer now because the pool no longer grows during delivery.
        // Handlers must not keep it, since the pool is emptied at the end.
        record.points = record.pointCount != 0 ? reports->contactPoints.data() + record.firstPoint : nullptr;
        // Each set bit gives its own round of messages, in this order. Events of 4 send enter
        // alone, while 4 + 16 = 20 sends enter and then exit.
        for (const auto& [bit, message] :
             {std::pair<uint32_t, const MessageIdentifier*>{kReportTouchFound, &kOnCollisionEnter},
              {kReportTouchLost, &kOnCollisionExit},
              {kReportTouchPersists, &kOnCollisionStay}})
        {
            if ((record.events & bit) == 0)
                continue;
            for (uint8_t side : {uint8_t(0), uint8_t(1)})
            {
                // Both sides receive the same record, and this field tells the reader which side
                // it is being read from. It therefore has to be set before every send.
                record.perspective = side;
                Component* receiver = side == 0 ? static_cast<Component*>(record.body0) : record.body1;
                // A side without a body is addressed through its collider; a side with neither
                // gets no message.
                if (receiver == nullptr)
                    receiver = side == 0 ? record.collider0 : record.collider1;
                if (receiver == nullptr)
                    continue;
                MessageData data;
                data.type = collisionType;
                // The message points at the record itself, so the pointer is good only until the
                // records are emptied below.
                data.data = reinterpret_cast<intptr_t>(&record);
                Send(*receiver, *message, data);
            }
        }
    }
    records.resize_uninitialized(0);
    reports->contactPoints.resize_uninitialized(0);
}

void PhysicsManager::ProcessBrokenConstraints()
{
    dynamic_array<int32_t> broken;
    // Takes the list out first, so a break reported while these messages run lands in the emptied
    // buffer and waits for the next call.
    broken.swap(reports->brokenConstraints);
    // No joint component exists yet, so no broken object has a kit constraint to read a force from.
    for (int32_t id : broken)
    {
        // A stale ID gives null, which dynamic_cast passes through, so dead objects and objects
        // that are not components are both skipped.
        auto* component = dynamic_cast<Component*>(ObjectFromInstanceID(id));
        GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
        if (gameObject == nullptr)
            continue;
        // Activity decides only whether the message is sent; a broken joint on an inactive game
        // object is still destroyed below.
        if (GameObjectIsActiveInHierarchy(*gameObject))
        {
            float force = 0.0f;
            MessageData data;
            data.type = GetMessageParameterType(MessageParameterType::kFloat);
            // The handler gets the address of a local variable, valid only for the duration of the
            // send.
            data.data = reinterpret_cast<intptr_t>(&force);
            // Destruction is forbidden only around the send, so the game object survives its own
            // handlers, and is released again before the joint is destroyed.
            const GlobalStateFlags previous =
                SetGlobalStateFlags(GetGlobalStateFlags() | GlobalStateFlags::kForbidImmediateDestroy);
            GameObjectSendMessage(*gameObject, kOnJointBreak, data);
            SetGlobalStateFlags(previous);
        }
        // Looked up again because handlers have run since the first lookup. The static_cast relies
        // on the dynamic_cast above having shown that this ID belongs to a component.
        Object* still = ObjectFromInstanceID(id);
        if (still != nullptr && static_cast<Component*>(still)->GetGameObjectPtr() != nullptr)
            DestroyObjectImmediately(still);
    }
}

// Tells both sides about each other. Send reaches a whole game object, so the owner comparisons
// keep a body and a collider on the same object from being served twice. For a child trigger under
// a body, touched by a crate with its body on the same object, there are three sends: the trigger,
// the crate's body and the trigger's body.
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    SendCollider(trigger, message, other);
    Component& otherReceiver = *BodyOrSelf(other);
    SendCollider(otherReceiver, message, trigger);
    if (OwnerOf(&otherReceiver) != OwnerOf(&other) && other.GetIsTriggerSlot())
        SendCollider(other, message, trigger);
    Rigidbody* triggerBody = trigger.GetAttachedRigidbodySlot();
    if (triggerBody != nullptr && OwnerOf(triggerBody) != OwnerOf(&trigger))
        SendCollider(*triggerBody, message, other);
}

// Erases what was marked earlier. It must not run while either map is being walked, because it
// invalidates iterators to the erased entries.
void PhysicsManager::PurgeMarkedTriggerPairs()
{
    PhysicsReportBuffers& buffers = *reports;
    auto purge = [](TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals)
    {
        for (const TriggerPairKey& key : removals)
        {
            auto found = map.find(key);
            // The flag is checked again because a queued key may have been revived by a new touch.
            // A key queued twice is harmless too: the second lookup finds nothing.
            if (found != map.end() && found->second.removed)
                map.erase(found);
        }
        removals.clear();
    };
    purge(buffers.stayTriggerPairs, buffers.stayPairRemovals);
    purge(buffers.trackedTriggerPairs, buffers.trackedPairRemovals);
}

namespace
{
// Copies live tracked pairs into the stay map without testing message masks, so the caller decides
// when stay messages are wanted. The tracked entries remain.
template <class Involves>
void RefreshPairs(PhysicsReportBuffers& buffers, Involves involves)
{
    for (const auto& [key, entry] : buffers.trackedTriggerPairs)
    {
        if (entry.removed || entry.triggerCollider == nullptr || entry.otherCollider == nullptr ||
            !involves(entry))
            continue;
        // The key is built from the colliders' current shapes, since the stay pass compares
        // exactly these with the key before sending.
        const TriggerPairKey current(entry.triggerCollider->GetShape(), entry.otherCollider->GetShape());
        buffers.stayTriggerPairs[current] =
            TriggerPairEntry{false, entry.triggerCollider, entry.otherCollider};
    }
}

// Marks matching pairs in both maps and sends no exit message. Nothing is erased here, as that
// would break the loop over the map and loops further up the call stack.
template <class Involves>
void ForgetPairs(PhysicsReportBuffers& buffers, Involves involves)
{
    auto forget = [&](TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals)
    {
        for (auto& [key, entry] : map)
            if (!entry.removed && involves(entry))
            {
                entry.removed = true;
                removals.push_back(key);
            }
    };
    forget(buffers.trackedTriggerPairs, buffers.trackedPairRemovals);
    forget(buffers.stayTriggerPairs, buffers.stayPairRemovals);
}

bool OnBody(const Collider* collider, const Rigidbody& body)
{
    return collider != nullptr && collider->GetAttachedRigidbodySlot() == &body;
}
} // namespace

// The collider matches in either role, as the trigger or as the shape touching it.
void PhysicsManager::RefreshTriggerPairsForCollider(const Collider& collider)
{
    RefreshPairs(*reports, [&](const TriggerPairEntry& entry)
                 { return entry.triggerCollider == &collider || entry.otherCollider == &collider; });
}

void PhysicsManager::RefreshTriggerPairsForBody(const Rigidbody& body)
{
    RefreshPairs(*reports, [&](const TriggerPairEntry& entry)
                 { return OnBody(entry.triggerCollider, body) || OnBody(entry.otherCollider, body); });
}

void PhysicsManager::ForgetTriggerPairsForCollider(const Collider& collider)
{
    ForgetPairs(*reports, [&](const TriggerPairEntry& entry)
                { return entry.triggerCollider == &collider || entry.otherCollider == &collider; });
}

// Pairs are matched through each collider's attached body, so this has to be called while the
// colliders are still attached; afterwards none would match.
void PhysicsManager::ForgetTriggerPairsForBody(const Rigidbody& body)
{
    ForgetPairs(*reports, [&](const TriggerPairEntry& entry)
                { return OnBody(entry.triggerCollider, body) || OnBody(entry.otherCollider, body); });
}
