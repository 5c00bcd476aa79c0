/*
 * Turns the solver's contact callbacks into collision and trigger messages for scripts, with one
 * pooled record for each pair of touching colliders. The listener finds or adds the pair by an
 * ordered key, keeps its touching count and state, and fills one entry per solid contact with
 * points, velocities and impulses. ProcessContacts later visits the pairs, copies what must be
 * reported into snapshots, advances or removes each pair, and only then sends the messages. Each
 * solver contact points back at its pair and entry slot, so whatever moves an entry or frees a
 * record must update those links.
 */
#include "Modules/Physics2D/PhysicsContacts2D.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Modules/Physics2D/Solver/RangedTask.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
constexpr uint32_t kScripts = kMessageSendToScripts;                              // 1
constexpr uint32_t kScriptsInMask = kMessageSendToScripts | kMessageUseLowestIDs; // 9
// Handed to b2RangedTask as the minimum number of pairs for one batch of ProcessContactsTask.
constexpr int32_t kMinPairsPerJob = 100;

const RuntimeTypeRecord* Collision2DType()
{
    return GetMessageParameterType(MessageParameterType::kCollision2D);
}

Collider2D* ColliderOf(const Solver2D::b2BodyShape* shape)
{
    // The owner pointer is untyped and is cast without a check, so a shape's owner must be a
    // Collider2D or null.
    return shape != nullptr ? static_cast<Collider2D*>(shape->owner) : nullptr;
}

Rigidbody2D* RigidbodyOfShape(const Solver2D::b2BodyShape* shape)
{
    return shape != nullptr ? Rigidbody2D::FromBody(shape->body) : nullptr;
}

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// Null when the rigidbody sits on the collider's own game object.
Rigidbody2D* UnlessSameObject(Rigidbody2D* rigidbody, const Collider2D* collider)
{
    // A message goes to the collider's object and then to the rigidbody's. Returning null for a
    // shared object stops scripts there from getting the same message twice. With either side null
    // there is nothing to compare and the rigidbody is passed through.
    if (rigidbody == nullptr || collider == nullptr)
        return rigidbody;
    return rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr() ? nullptr : rigidbody;
}

bool IsAwakeRigidbody(const Rigidbody2D* rigidbody)
{
    // A rigidbody that has no solver body yet, or no longer has one, counts as not awake.
    return rigidbody != nullptr && rigidbody->GetBody() != nullptr && rigidbody->GetBody()->IsAwake();
}

// (ω × r) for a turn about z.
Solver2D::b2Vector2 PointVelocity(const Solver2D::b2RigidBody* body, const Solver2D::b2Vector2& point)
{
    if (body == nullptr)
        return {};
    // Worked example: with the centre at (0, 0), no linear velocity and an angular velocity of 2,
    // the point (1, 0) has r = (1, 0) and moves at (0, 2). A null body counts as standing still.
    const Solver2D::b2Vector2 r{point.x - body->sweep.endCenter.x, point.y - body->sweep.endCenter.y};
    return {body->linearVelocity.x - body->angularVelocity * r.y,
            body->linearVelocity.y + body->angularVelocity * r.x};
}

void SendToGameObject(Component* receiver, const MessageIdentifier& message, MessageData& data)
{
    if (receiver == nullptr)
        return;
    GameObject* gameObject = receiver->GetGameObjectPtr();
    if (gameObject != nullptr)
        GameObjectSendMessage(*gameObject, message, data);
}

// What one pass of ProcessContacts over some pairs produced.
struct ContactPassOutput
{
    // Everything a visit wants to report or change is collected here, so that each batch of the
    // parallel form can write to its own output. The collision messages point into the snapshots
    // pool, so this object must outlive the sending of its messages.
    dynamic_array<TriggerMessage2D> triggers;
    dynamic_array<CollisionMessage2D> collisions;
    PairRecordPool snapshots;
    dynamic_array<CollisionPair2D*> toCompact;
    dynamic_array<CollisionPair2D*> toRemove;
};

const MessageIdentifier* MessageFor(const CollisionPair2D& pair)
{
    const bool trigger = pair.trigger != 0;
    switch (CollisionPairState2D(pair.state))
    {
        // A pair that began and ended between two passes gets its Enter message here; VisitPair
        // adds the matching Exit behind it.
        case CollisionPairState2D::kEnter:
        case CollisionPairState2D::kEnterAndExit:
            return trigger ? &kOnTriggerEnter2D : &kOnCollisionEnter2D;
        case CollisionPairState2D::kExit:
            return trigger ? &kOnTriggerExit2D : &kOnCollisionExit2D;
        case CollisionPairState2D::kStay:
        default:
            return trigger ? &kOnTriggerStay2D : &kOnCollisionStay2D;
    }
}

// Steps 1 to 4 of a pair's visit: the hold, its message, which entries and pairs go. True when the
// pair is to be removed.
bool VisitPair(CollisionPair2D& pair, bool build, ContactPassOutput& out, bool compactNow)
{
    // A hold lasts until the next visit. If a new contact has joined the pair by then, it goes on
    // as Stay and scripts see neither Exit nor Enter. If nothing touches any more, the separation
    // is reported now as an Exit.
    if (pair.held != 0)
    {
        pair.held = 0;
        if (pair.touchingCount == 0)
            pair.state = int32_t(CollisionPairState2D::kExit);
    }
    const auto state = CollisionPairState2D(pair.state);
    bool added = false;
    if (build)
    {
        // Enter and Exit are reported whatever the bodies do. A Stay is reported only while at
        // least one of the two rigidbodies is awake, so a pile at rest sends nothing.
        const bool due = state != CollisionPairState2D::kStay || IsAwakeRigidbody(pair.rigidbodyA) ||
                         IsAwakeRigidbody(pair.rigidbodyB);
        if (due)
        {
            const MessageIdentifier* message = MessageFor(pair);
            if (pair.trigger != 0)
            {
                // Trigger messages need no snapshot: they carry only the two colliders and the
                // rigidbodies, taken from the pair by pointer.
                out.triggers.push_back({message, pair.colliderA, pair.colliderB,
                                        UnlessSameObject(pair.rigidbodyA, pair.colliderA),
                                        UnlessSameObject(pair.rigidbodyB, pair.colliderB)});
                added = true;
            }
            else if (CollisionPair2D* copy = out.snapshots.Copy(pair))
            {
                // The message refers to the copy, never to the table's record, because that record
                // may be compacted or freed before the message is sent. When the pool has no
                // memory for a copy the message is dropped, but the pair's state still advances
                // below.
                out.collisions.push_back({message, copy->colliderA, copy->colliderB,
                                          UnlessSameObject(copy->rigidbodyA, copy->colliderA),
                                          UnlessSameObject(copy->rigidbodyB, copy->colliderB), copy});
                added = true;
            }
        }
    }
    // The counts differ when contacts ended before their Enter was reported and left entries
    // without a contact. With three entries and two touching contacts, one entry is such a hole.
    // This runs after the snapshot is taken, so the points of the ended contact still reach the
    // message. Trigger pairs have no entries and are skipped.
    if (pair.contactCount != pair.touchingCount && pair.contactCount >= 1)
    {
        if (compactNow)
            pair.CompactEntries();
        else
            out.toCompact.push_back(&pair);
    }
    // Decides by the state read above, after any hold was resolved. Enter becomes Stay, so it is
    // reported once; both exit states and unknown values ask the caller to remove the pair.
    switch (state)
    {
        case CollisionPairState2D::kEnter:
            pair.state = int32_t(CollisionPairState2D::kStay);
            return false;
        case CollisionPairState2D::kStay:
            return false;
        case CollisionPairState2D::kEnterAndExit:
            if (added && pair.trigger != 0)
            {
                // The exit message is a separate copy made before push_back, which may move the
                // array and would leave a reference to its last element dangling.
                TriggerMessage2D exit = out.triggers.back();
                out.triggers.back().message = &kOnTriggerEnter2D;
                exit.message = &kOnTriggerExit2D;
                out.triggers.push_back(exit);
            }
            else if (added)
            {
                CollisionMessage2D& enter = out.collisions.back();
                enter.message = &kOnCollisionEnter2D;
                // The snapshot was copied with the state EnterAndExit. It is narrowed to Enter
                // here, so each of the two messages shows one event.
                enter.snapshot->state = int32_t(CollisionPairState2D::kEnter);
                CollisionMessage2D exit = enter;
                // The Exit needs a snapshot of its own, since both messages are sent later and
                // differ in state and contacts. Its counts are zeroed, so an Exit carries no
                // contact points. Without memory for it only the Enter is sent.
                if (CollisionPair2D* second = out.snapshots.Copy(*enter.snapshot))
                {
                    second->state = int32_t(CollisionPairState2D::kExit);
                    second->contactCount = 0;
                    second->touchingCount = 0;
                    exit.message = &kOnCollisionExit2D;
                    exit.snapshot = second;
                    out.collisions.push_back(exit);
                }
            }
            return true;
        case CollisionPairState2D::kExit:
        default:
            return true;
    }
}

// The parallel form's job: one batch of the pair array.
class ProcessContactsTask final : public Solver2D::b2RangedTask
{
public:
    ProcessContactsTask(CollisionPair2D** pairs_, int32_t count_, bool build_)
        : b2RangedTask(nullptr, kMinPairsPerJob), pairs(pairs_), count(count_), build(build_)
    {
    }
    void Execute(int32_t batch) override
    {
        const JobBatchRange& range = ranges[batch];
        ContactPassOutput& out = outputs[batch];
        // Each pair belongs to one batch and each batch writes to its own output, so no lock is
        // needed. Compaction and removal are only noted here; ProcessContacts carries them out
        // after the batches have finished.
        for (uint32_t i = range.start; i < range.start + range.count; ++i)
            if (VisitPair(*pairs[i], build, out, false))
                out.toRemove.push_back(pairs[i]);
        ran.fetch_add(1, std::memory_order_relaxed);
    }
    int32_t ItemCount() const override { return count; }

    CollisionPair2D** pairs = nullptr;
    int32_t count = 0;
    bool build = false;
    std::atomic<int32_t> ran{0};
    ContactPassOutput outputs[Solver2D::kMaxJobBatches];
};
} // namespace

// The parameter types given here must match what SendContactMessages puts in the data: a collision
// snapshot typed as Collision2DType() for the collision messages, and a collider for the trigger
// messages.
MessageIdentifier kOnCollisionEnter2D("OnCollisionEnter2D", kScriptsInMask, Collision2DType());
MessageIdentifier kOnCollisionExit2D("OnCollisionExit2D", kScriptsInMask, Collision2DType());
MessageIdentifier kOnCollisionStay2D("OnCollisionStay2D", kScriptsInMask, Collision2DType());
MessageIdentifier kOnTriggerEnter2D("OnTriggerEnter2D", kScripts, Collider2D::GetClassRuntimeType());
MessageIdentifier kOnTriggerExit2D("OnTriggerExit2D", kScripts, Collider2D::GetClassRuntimeType());
MessageIdentifier kOnTriggerStay2D("OnTriggerStay2D", kScripts, Collider2D::GetClassRuntimeType());
MessageIdentifier kOnJointBreak2D("OnJointBreak2D", kScripts, Component::GetClassRuntimeType());

// ---- Pair records ----

void CollisionPair2D::RemoveEntry(int32_t index)
{
    if (index < 0 || index >= contactCount)
        return;
    // The last entry fills the gap, so the order of entries is not kept. Removing index 0 of three
    // moves entry 2 to slot 0, tells its contact about the new slot and leaves a count of two.
    // Without that update the contact's next callback would write into the wrong entry.
    const int32_t last = contactCount - 1;
    if (index != last)
    {
        contacts[index] = contacts[last];
        if (contacts[index].contact != nullptr)
            contacts[index].contact->engineSlotIndex = index;
    }
    contacts[last] = CollisionPairContact();
    contactCount = last;
}

void CollisionPair2D::CompactEntries()
{
    // After a removal the index stays where it is, because the entry moved into this slot has not
    // been tested yet.
    for (int32_t i = 0; i < contactCount;)
        if (contacts[i].contact == nullptr)
            RemoveEntry(i);
        else
            ++i;
}

struct PairRecordPool::Chunk
{
    // Raw storage: a slot holds a live record only between allocation and Free. While it is free,
    // its first byte holds the index of the next free slot, so the list needs no memory of its
    // own.
    alignas(16) unsigned char storage[kPairRecordsPerChunk][sizeof(CollisionPair2D)];
    // Index of the first free slot, meaningful only while freeCount is above zero. Both are single
    // bytes, which limits a chunk to 255 records.
    uint8_t freeHead = 0;
    uint8_t freeCount = kPairRecordsPerChunk;
    Chunk* next = nullptr;

    Chunk()
    {
        // Chains each slot to the one after it. The last slot's link points past the end but is
        // not followed, because freeCount has reached zero by then.
        for (int32_t i = 0; i < kPairRecordsPerChunk; ++i)
            storage[i][0] = uint8_t(i + 1);
    }
    bool Holds(const void* record) const
    {
        const auto p = reinterpret_cast<uintptr_t>(record);
        const auto begin = reinterpret_cast<uintptr_t>(&storage);
        // The remainder test accepts only the start of a slot, so a pointer into the middle of a
        // record is not taken for the record itself.
        return p >= begin && p < begin + sizeof(storage) && ((p - begin) % sizeof(CollisionPair2D)) == 0;
    }
};

PairRecordPool::~PairRecordPool()
{
    Clear();
}

void PairRecordPool::Clear()
{
    // Chunks are released without running record destructors, which is sound because Copy asserts
    // that the record type is trivially copyable. Every record pointer the pool has handed out is
    // invalid afterwards.
    for (Chunk* chunk = first; chunk != nullptr;)
    {
        Chunk* next = chunk->next;
        delete chunk;
        chunk = next;
    }
    first = lastUsed = lastFreed = nullptr;
    live = 0;
}

int32_t PairRecordPool::ChunkCount() const
{
    int32_t n = 0;
    for (const Chunk* chunk = first; chunk != nullptr; chunk = chunk->next)
        ++n;
    return n;
}

PairRecordPool::Chunk* PairRecordPool::NewChunk()
{
    Chunk* chunk = new (std::nothrow) Chunk();
    if (chunk == nullptr)
    {
        ErrorString("The 2D contact pairs could not get memory for their records");
        return nullptr;
    }
    // Walks the links themselves rather than the chunks, so an empty list and a longer one are
    // handled alike. New chunks go to the end, and the search in AllocateSlot fills older ones
    // first.
    Chunk** tail = &first;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    *tail = chunk;
    return chunk;
}

CollisionPair2D* PairRecordPool::Allocate()
{
    void* slot = AllocateSlot();
    return slot != nullptr ? new (slot) CollisionPair2D() : nullptr;
}

void* PairRecordPool::AllocateSlot()
{
    // The chunk used last is tried first, which avoids walking the list in the common case.
    // Otherwise the first chunk with room is taken, and a new one is made only when all are full.
    Chunk* chunk = lastUsed != nullptr && lastUsed->freeCount > 0 ? lastUsed : nullptr;
    for (Chunk* c = first; chunk == nullptr && c != nullptr; c = c->next)
        if (c->freeCount > 0)
            chunk = c;
    if (chunk == nullptr)
        chunk = NewChunk();
    if (chunk == nullptr)
        return nullptr;
    // Takes the head of the free list and makes the link stored in that slot the new head. In a
    // fresh chunk the first call returns slot 0 and sets the head to 1, the second returns slot 1
    // and sets it to 2. The link byte must be read before a record is written over it.
    unsigned char* slot = chunk->storage[chunk->freeHead];
    chunk->freeHead = slot[0];
    --chunk->freeCount;
    lastUsed = chunk;
    ++live;
    return slot;
}

CollisionPair2D* PairRecordPool::Copy(const CollisionPair2D& source)
{
    static_assert(std::is_trivially_copyable_v<CollisionPair2D>);
    void* slot = AllocateSlot();
    if (slot == nullptr)
        return nullptr;
    // The fields after the entries and the entries in use only: a snapshot is read no further.
    constexpr size_t kHeader = offsetof(CollisionPair2D, contactCount);
    // Entries past this count are left uninitialised in the copy, so a reader must stay below
    // contactCount.
    const size_t entries = size_t(std::clamp(source.contactCount, 0, kMaxPairContacts2D));
    auto* bytes = static_cast<unsigned char*>(slot);
    std::memcpy(bytes + kHeader, reinterpret_cast<const unsigned char*>(&source) + kHeader,
                sizeof(CollisionPair2D) - kHeader);
    // The entries are written to the start of the slot, which relies on contacts being the first
    // member of CollisionPair2D and contactCount the first one after it.
    std::memcpy(bytes, source.contacts, entries * sizeof(CollisionPairContact));
    return std::launder(reinterpret_cast<CollisionPair2D*>(slot));
}

PairRecordPool::Chunk* PairRecordPool::ChunkOf(const CollisionPair2D* record)
{
    // Records freed one after another often share a chunk, so the last one freed into is tried
    // before the list is walked.
    if (lastFreed != nullptr && lastFreed->Holds(record))
        return lastFreed;
    for (Chunk* chunk = first; chunk != nullptr; chunk = chunk->next)
        if (chunk->Holds(record))
            return chunk;
    return nullptr;
}

void PairRecordPool::Free(CollisionPair2D* record)
{
    if (record == nullptr)
        return;
    Chunk* chunk = ChunkOf(record);
    if (chunk == nullptr)
    {
        ErrorString("A 2D contact pair record was returned to a pool that did not hand it out");
        return;
    }
    // The destructor runs before the link byte is written, since from then on the slot is free
    // storage. The freed slot becomes the new head and is the next one its chunk hands out.
    record->~CollisionPair2D();
    auto* slot = reinterpret_cast<unsigned char*>(record);
    slot[0] = chunk->freeHead;
    chunk->freeHead =
        uint8_t((reinterpret_cast<uintptr_t>(slot) - reinterpret_cast<uintptr_t>(&chunk->storage)) /
                sizeof(CollisionPair2D));
    ++chunk->freeCount;
    lastFreed = chunk;
    --live;
}

// ---- The pair table ----

CollisionPair2D* CollisionPairTable2D::Find(const CollisionPairKey2D& key) const
{
    auto found = map.find(key);
    return found != map.end() ? pairs[size_t(found->second)] : nullptr;
}

CollisionPair2D* CollisionPairTable2D::Add(const CollisionPairKey2D& key)
{
    CollisionPair2D* record = pool.Allocate();
    if (record == nullptr)
        return nullptr;
    record->key = key;
    // The pair is appended, so its index is the present size. Callers look the key up with Find
    // first: emplace would leave an existing key at its old index while a second record was
    // appended.
    map.emplace(key, int32_t(pairs.size()));
    pairs.push_back(record);
    return record;
}

void CollisionPairTable2D::RemoveAt(int32_t index)
{
    if (index < 0 || size_t(index) >= pairs.size())
        return;
    CollisionPair2D* record = pairs[size_t(index)];
    // Contacts still pointing here forget the record.
    for (int32_t i = 0; i < record->contactCount; ++i)
        if (Solver2D::b2Contact* contact = record->contacts[i].contact)
        {
            contact->enginePairRecord = nullptr;
            contact->engineSlotIndex = -1;
        }
    // The key is read from the record, so the map entry goes while the record is still alive; the
    // record is freed last.
    map.erase(record->key);
    const size_t last = pairs.size() - 1;
    if (size_t(index) != last)
    {
        // The last pair fills the gap and its map entry is corrected. Removing index 1 of four
        // moves pair 3 to index 1. A caller walking the array must therefore look at the same
        // index again, and indexes noted earlier may no longer be right.
        pairs[size_t(index)] = pairs[last];
        map[pairs[size_t(index)]->key] = index;
    }
    pairs.resize_uninitialized(last);
    pool.Free(record);
}

void CollisionPairTable2D::Clear()
{
    map.clear();
    pairs.clear();
    pool.Clear();
}

// ---- The managed collision record ----

void BuildCollision2DRecord(const CollisionPair2D& snapshot, ScriptingCollision2D& out)
{
    // CreateCollision2D copies the record as one block into a managed object, so unused contact
    // points and padding must be zero rather than stack contents.
    std::memset(&out, 0, sizeof(out));
    // The pair is stored from collider A's side. When B is the receiver, the colliders and
    // rigidbodies change places and the vectors change sign, so each side sees the collision from
    // its own view. A null receiver is treated as A.
    const bool mirrored = snapshot.receiver != nullptr && snapshot.receiver == snapshot.colliderB;
    const Collider2D* receiving = mirrored ? snapshot.colliderB : snapshot.colliderA;
    const Collider2D* other = mirrored ? snapshot.colliderA : snapshot.colliderB;
    const Rigidbody2D* receivingBody = mirrored ? snapshot.rigidbodyB : snapshot.rigidbodyA;
    const Rigidbody2D* otherBody = mirrored ? snapshot.rigidbodyA : snapshot.rigidbodyB;
    out.otherCollider = InstanceIDOf(other);
    out.collider = InstanceIDOf(receiving);
    out.otherRigidbody = InstanceIDOf(otherBody);
    out.rigidbody = InstanceIDOf(receivingBody);
    const float sign = mirrored ? -1.0f : 1.0f;
    // The first point of the first entry stands for the whole collision. A snapshot without
    // entries, such as the Exit half of an EnterAndExit, keeps the zero velocity.
    if (snapshot.contactCount > 0)
    {
        out.relativeVelocity[0] = sign * snapshot.contacts[0].relativeVelocities[0].x;
        out.relativeVelocity[1] = sign * snapshot.contacts[0].relativeVelocities[0].y;
    }
    out.enabled = snapshot.enabled != 0 ? 1 : 0;
    int32_t count = 0;
    const int32_t entries = std::clamp(snapshot.contactCount, 0, kMaxPairContacts2D);
    for (int32_t e = 0; e < entries; ++e)
    {
        const CollisionPairContact& entry = snapshot.contacts[e];
        const int32_t points = std::clamp(entry.pointCount, 0, 2);
        // Each entry gives at most two points, and filling stops at kMaxCollision2DPoints; further
        // points are dropped without a message.
        for (int32_t p = 0; p < points && count < kMaxCollision2DPoints; ++p)
        {
            ScriptingContactPoint2D& point = out.contacts[count++];
            point.point[0] = entry.points[p].x;
            point.point[1] = entry.points[p].y;
            point.normal[0] = sign * entry.normal.x;
            point.normal[1] = sign * entry.normal.y;
            point.relativeVelocity[0] = sign * entry.relativeVelocities[p].x;
            point.relativeVelocity[1] = sign * entry.relativeVelocities[p].y;
            point.separation = entry.separations[p];
            point.normalImpulse = entry.normalImpulses[p];
            point.tangentImpulse = entry.tangentImpulses[p];
            // Within a point the roles are the reverse of the record's: collider and rigidbody
            // name the other side, otherCollider and otherRigidbody the receiver.
            point.collider = out.otherCollider;
            point.otherCollider = out.collider;
            point.rigidbody = out.otherRigidbody;
            point.otherRigidbody = out.rigidbody;
            point.enabled = out.enabled;
        }
    }
    out.contactCount = count;
    out.reserved = 0;
}

// ---- The filter ----

bool PhysicsManager2D::WorldContactFilter2D::AcceptContact(Solver2D::b2BodyShape& shapeA,
                                                           Solver2D::b2BodyShape& shapeB)
{
    const Collider2D* colliderA = ColliderOf(&shapeA);
    const Collider2D* colliderB = ColliderOf(&shapeB);
    if (colliderA == nullptr || colliderB == nullptr || !colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const Solver2D::b2RigidBody* bodyA = shapeA.body;
    const Solver2D::b2RigidBody* bodyB = shapeB.body;
    if (bodyA == nullptr || bodyB == nullptr)
        return false;
    // Two bodies of which neither is dynamic make a contact only if one of them is a kinematic
    // body whose Rigidbody2D asks for full kinematic contacts, or if one of the shapes is a
    // sensor. A kinematic body without a Rigidbody2D does not count as asking.
    if (bodyA->type != Solver2D::kDynamicBody && bodyB->type != Solver2D::kDynamicBody)
    {
        auto fullKinematic = [](const Solver2D::b2RigidBody* body)
        {
            const Rigidbody2D* owner = Rigidbody2D::FromBody(body);
            return body->type == Solver2D::kKinematicBody && owner != nullptr &&
                   owner->m_UseFullKinematicContacts;
        };
        if (!fullKinematic(bodyA) && !fullKinematic(bodyB) && !shapeA.isSensor && !shapeB.isSensor)
            return false;
    }
    const GameObject* objectA = colliderA->GetGameObjectPtr();
    const GameObject* objectB = colliderB->GetGameObjectPtr();
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // The layer matrix is consulted only when the settings and both game objects exist; otherwise
    // the contact is accepted.
    if (settings != nullptr && objectA != nullptr && objectB != nullptr &&
        settings->GetIgnoreLayerCollision(int32_t(objectA->GetLayer()), int32_t(objectB->GetLayer())))
        return false;
    return true;
}

// ---- The listener ----

void WorldContactListener2D::OnContactBegin(Solver2D::b2Contact& contact)
{
    using namespace Solver2D;
    if ((contact.flags & kContactHeldDisabled) != 0)
        contact.flags &= ~kContactEnabled;
    // Read after the held flag has been applied and before the hold handling further down can
    // change the contact again.
    const uint8_t enabled = contact.IsEnabled() ? 1 : 0;
    Collider2D* shapeCollider = ColliderOf(contact.bodyShapeA);
    Collider2D* otherCollider = ColliderOf(contact.bodyShapeB);
    if (shapeCollider == nullptr || otherCollider == nullptr)
        return;
    // The collider with the lower instance ID is always the key's first, so the pair is found
    // whichever way round the solver lists the shapes. With shape A's collider at 20 and shape B's
    // at 10, swapped is true and the key runs from 10 to 20.
    const bool swapped = otherCollider->GetInstanceID() < shapeCollider->GetInstanceID();
    const CollisionPairKey2D key = swapped ? CollisionPairKey2D{otherCollider, shapeCollider}
                                           : CollisionPairKey2D{shapeCollider, otherCollider};
    const bool sensor = contact.bodyShapeA->isSensor || contact.bodyShapeB->isSensor;
    // Appends an entry and links the contact to its slot. The caller must have made sure there is
    // room, since the count is not checked here. The slot index is stored before the count grows.
    auto fillEntry = [&](CollisionPair2D& pair)
    {
        CollisionPairContact& entry = pair.contacts[pair.contactCount];
        entry = CollisionPairContact();
        entry.enabled = enabled;
        entry.contact = &contact;
        entry.shapeA = pair.swapped ? contact.bodyShapeB : contact.bodyShapeA;
        entry.shapeB = pair.swapped ? contact.bodyShapeA : contact.bodyShapeB;
        entry.childA = pair.swapped ? contact.childIndexB : contact.childIndexA;
        entry.childB = pair.swapped ? contact.childIndexA : contact.childIndexB;
        contact.engineSlotIndex = pair.contactCount;
        ++pair.contactCount;
    };
    CollisionPairTable2D& table = manager.GetContactPairs();
    if (CollisionPair2D* pair = table.Find(key))
    {
        // A sensor contact only raises the touching count. It gets no entry, because trigger
        // messages carry no points.
        if (sensor)
        {
            pair->trigger = 1;
            ++pair->touchingCount;
        }
        else
        {
            // A contact that finds the pair full is not counted and gets no record link. The
            // special slot value makes OnPreSolve and OnPostSolve skip it, and keeps OnContactEnd
            // from lowering a count that was never raised.
            if (pair->contactCount >= kMaxPairContacts2D)
            {
                contact.engineSlotIndex = kContactSlotFull;
                return;
            }
            pair->trigger = 0;
            ++pair->touchingCount;
            // A rebuilt side may hang on another body now.
            pair->rigidbodyA = RigidbodyOfShape(swapped ? contact.bodyShapeB : contact.bodyShapeA);
            pair->rigidbodyB = RigidbodyOfShape(swapped ? contact.bodyShapeA : contact.bodyShapeB);
            fillEntry(*pair);
        }
        contact.enginePairRecord = pair;
        // A held pair passes its own enabled state on to the new contact, so a collision disabled
        // before the hold stays disabled on the contact that replaces the old one. Its state stays
        // Stay, so no new Enter is reported.
        if (pair->held != 0)
        {
            if (pair->enabled != 0)
                contact.flags = (contact.flags | kContactEnabled) & ~uint32_t(kContactHeldDisabled);
            else
                contact.flags = (contact.flags | kContactHeldDisabled) & ~uint32_t(kContactEnabled);
        }
        else
        {
            pair->enabled = enabled;
            // Touching again before the next pass cancels the pending exit. Exit goes back to
            // Stay, and EnterAndExit back to Enter, so scripts see one unbroken contact.
            if (pair->state == int32_t(CollisionPairState2D::kExit))
                pair->state = int32_t(CollisionPairState2D::kStay);
            else if (pair->state == int32_t(CollisionPairState2D::kEnterAndExit))
                pair->state = int32_t(CollisionPairState2D::kEnter);
        }
        return;
    }
    CollisionPair2D* pair = table.Add(key);
    if (pair == nullptr)
        return;
    pair->colliderA = key.a;
    pair->colliderB = key.b;
    pair->swapped = swapped ? 1 : 0;
    pair->rigidbodyA = RigidbodyOfShape(swapped ? contact.bodyShapeB : contact.bodyShapeA);
    pair->rigidbodyB = RigidbodyOfShape(swapped ? contact.bodyShapeA : contact.bodyShapeB);
    pair->enabled = enabled;
    pair->trigger = sensor ? 1 : 0;
    pair->held = 0;
    pair->receiver = nullptr;
    pair->contactCount = 0;
    // A new pair starts with one touching contact. If that contact ends before the next pass,
    // OnContactEnd turns the state into EnterAndExit and both messages are still sent.
    pair->state = int32_t(CollisionPairState2D::kEnter);
    pair->touchingCount = 1;
    contact.enginePairRecord = pair;
    if (sensor)
        return;
    fillEntry(*pair);
}

void WorldContactListener2D::OnPreSolve(Solver2D::b2Contact& contact, const Solver2D::b2ContactManifold&)
{
    using namespace Solver2D;
    auto* pair = static_cast<CollisionPair2D*>(contact.enginePairRecord);
    if (contact.engineSlotIndex == kContactSlotFull || pair == nullptr)
        return;
    // Keeps the pair in step with the contact's latest enabled flag, which is also what a later
    // hold passes on.
    pair->enabled = contact.IsEnabled() ? 1 : 0;
    const int32_t slot = contact.engineSlotIndex;
    if (slot < 0 || slot >= pair->contactCount)
        return;
    CollisionPairContact& entry = pair->contacts[slot];
    const b2RigidBody* bodyA = contact.bodyShapeA->body;
    const b2RigidBody* bodyB = contact.bodyShapeB->body;
    b2WorldContactManifold world;
    world.Build(contact.manifold, bodyA->pose, contact.radiusA, bodyB->pose, contact.radiusB);
    // The solver's normal runs from shape A to shape B, as usual in Box2D. The sign turns it so
    // that the stored normal points from collider B towards collider A of the pair, and thus
    // towards the receiver once BuildCollision2DRecord has applied its own sign.
    const float sign = pair->swapped != 0 ? 1.0f : -1.0f;
    entry.normal = {sign * world.normal.x, sign * world.normal.y};
    entry.pointCount = std::clamp(contact.manifold.pointCount, 0, 2);
    for (int32_t i = 0; i < entry.pointCount; ++i)
    {
        entry.points[i] = world.points[i];
        entry.separations[i] = world.separations[i];
    }
    // Runs once per step for each entry, even if the contact is solved again within that step. The
    // velocities are thus the ones from before the first solve, and the impulses are cleared once
    // so that OnPostSolve can add them up. The points must already be filled in, as the velocities
    // are taken at them.
    if (entry.stepStamp != manager.GetStepCounter())
    {
        // The bodies are put in the pair's order, so the relative velocity is B's minus A's. With
        // A at rest and B moving at (0, -3) it is (0, -3).
        const b2RigidBody* sideA = pair->swapped != 0 ? bodyB : bodyA;
        const b2RigidBody* sideB = pair->swapped != 0 ? bodyA : bodyB;
        for (int32_t i = 0; i < entry.pointCount; ++i)
        {
            const b2Vector2 vA = PointVelocity(sideA, entry.points[i]);
            const b2Vector2 vB = PointVelocity(sideB, entry.points[i]);
            entry.relativeVelocities[i] = {vB.x - vA.x, vB.y - vA.y};
            entry.normalImpulses[i] = 0.0f;
            entry.tangentImpulses[i] = 0.0f;
        }
        entry.stepStamp = manager.GetStepCounter();
    }
}

void WorldContactListener2D::OnPostSolve(Solver2D::b2Contact& contact,
                                         const Solver2D::b2PostSolveImpulse& impulse)
{
    using namespace Solver2D;
    auto* pair = static_cast<CollisionPair2D*>(contact.enginePairRecord);
    if (contact.engineSlotIndex == kContactSlotFull || pair == nullptr)
        return;
    const int32_t slot = contact.engineSlotIndex;
    if (slot < 0 || slot >= pair->contactCount)
        return;
    CollisionPairContact& entry = pair->contacts[slot];
    b2WorldContactManifold world;
    world.Build(contact.manifold, contact.bodyShapeA->body->pose, contact.radiusA,
                contact.bodyShapeB->body->pose, contact.radiusB);
    const float sign = pair->swapped != 0 ? 1.0f : -1.0f;
    entry.normal = {sign * world.normal.x, sign * world.normal.y};
    entry.pointCount = std::clamp(contact.manifold.pointCount, 0, 2);
    const int32_t reported = std::clamp(impulse.count, 0, 2);
    // Impulses are added rather than assigned, since a contact may be solved more than once in a
    // step. Only points that both the manifold and the solver report are touched.
    for (int32_t i = 0; i < entry.pointCount && i < reported; ++i)
    {
        entry.normalImpulses[i] += impulse.normalImpulses[i];
        entry.tangentImpulses[i] += impulse.tangentImpulses[i];
    }
}

void WorldContactListener2D::OnContactEnd(Solver2D::b2Contact& contact)
{
    using namespace Solver2D;
    // Drops a disable carried over from a hold and enables the contact again, so a later begin
    // does not inherit it.
    contact.flags = (contact.flags & ~uint32_t(kContactHeldDisabled)) | kContactEnabled;
    if (contact.engineSlotIndex == kContactSlotFull)
    {
        contact.engineSlotIndex = -1;
        return;
    }
    auto* pair = static_cast<CollisionPair2D*>(contact.enginePairRecord);
    if (pair == nullptr)
        return;
    --pair->touchingCount;
    const int32_t slot = contact.engineSlotIndex;
    if (pair->trigger == 0 && slot >= 0 && slot < pair->contactCount)
    {
        // While the Enter is still unreported, the entry stays with its contact cleared, so the
        // coming message can show the points; VisitPair has the hole closed afterwards. In other
        // states the entry goes at once.
        if (pair->state == int32_t(CollisionPairState2D::kEnter) ||
            pair->state == int32_t(CollisionPairState2D::kEnterAndExit))
            pair->contacts[slot].contact = nullptr;
        else
            pair->RemoveEntry(slot);
    }
    // Cleared only now, because RemoveEntry may have moved another entry into this slot and the
    // contact must no longer refer to it.
    contact.engineSlotIndex = -1;
    contact.enginePairRecord = nullptr;
    // The pair's state changes only when its last contact ends. A held pair keeps its state even
    // at zero, and VisitPair decides at the next pass whether it has ended.
    if (pair->touchingCount > 0 || pair->held != 0)
        return;
    if (pair->state == int32_t(CollisionPairState2D::kStay))
        pair->state = int32_t(CollisionPairState2D::kExit);
    else if (pair->state == int32_t(CollisionPairState2D::kEnter))
        pair->state = int32_t(CollisionPairState2D::kEnterAndExit);
}

// ---- The manager's side ----

void PhysicsManager2D::InstallContactCallbacks()
{
    if (world == nullptr)
        return;
    world->SetContactFilter(&contactFilter);
    world->SetContactListener(&contactListener);
}

void PhysicsManager2D::ProcessContacts(Collider2D* filter, bool send)
{
    CollisionPairTable2D& table = contactPairs;
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // A pass for one collider always runs on the calling thread. The parallel form needs the
    // option in the settings, a world that uses jobs and more than one pair.
    const bool parallel = filter == nullptr && settings != nullptr &&
                          settings->m_JobOptions.useMultithreading && Solver2D::b2PhysicsWorld::UsesJobs() &&
                          table.pairs.size() > 1;
    // A pass started from within message delivery still advances states and removes pairs but
    // reports nothing, as SendContactMessages would refuse a nested send.
    const bool build = send && !deliveringMessages;
    if (parallel)
    {
        ProcessContactsTask task(table.pairs.data(), int32_t(table.pairs.size()), build);
        if (Solver2D::b2RangedTask::RunBatches(task, true))
        {
            for (int32_t batch = 0; batch < task.batchCount; ++batch)
            {
                ContactPassOutput& out = task.outputs[batch];
                // Compaction comes before removal: a pair can be in both lists, and its record is
                // gone once it has been removed.
                for (CollisionPair2D* pair : out.toCompact)
                    pair->CompactEntries();
                for (CollisionPair2D* pair : out.toRemove)
                {
                    // The index is looked up afresh for each pair, because every RemoveAt may move
                    // the last pair to another place and make indexes noted by the jobs stale.
                    auto found = table.map.find(pair->key);
                    if (found != table.map.end())
                        table.RemoveAt(found->second);
                }
            }
            if (build && task.ran.load(std::memory_order_relaxed) > 0)
                for (int32_t batch = 0; batch < task.batchCount; ++batch)
                    SendContactMessages(task.outputs[batch].triggers, task.outputs[batch].collisions);
        }
        return;
    }
    ContactPassOutput out;
    if (build)
    {
        out.triggers.reserve(table.pairs.size());
        out.collisions.reserve(table.pairs.size());
    }
    for (int32_t i = 0; size_t(i) < table.pairs.size();)
    {
        // The reference is not used once RemoveAt has run, as the record is then back in the pool.
        // After a removal the index stays, so the pair moved into this place is visited too.
        CollisionPair2D& pair = *table.pairs[size_t(i)];
        if (filter != nullptr && !pair.key.Contains(filter))
        {
            ++i;
            continue;
        }
        if (VisitPair(pair, build, out, true))
            table.RemoveAt(i);
        else
            ++i;
    }
    if (build)
        SendContactMessages(out.triggers, out.collisions);
}

void PhysicsManager2D::SendContactMessages(dynamic_array<TriggerMessage2D>& triggers,
                                           dynamic_array<CollisionMessage2D>& collisions)
{
    // Delivery does not nest: a call made while messages are being sent returns at once and its
    // messages are dropped.
    if ((triggers.empty() && collisions.empty()) || deliveringMessages)
        return;
    const GlobalStateFlags saved = GetGlobalStateFlags();
    // The flag is added to the state found here, and that saved state is put back at the end, so
    // flags set by the caller survive.
    SetGlobalStateFlags(saved | GlobalStateFlags::kForbidImmediateDestroy);
    deliveringMessages = true;
    const RuntimeTypeRecord* colliderType = Collider2D::GetClassRuntimeType();
    for (const TriggerMessage2D& message : triggers)
    {
        // Each side is told about the other's collider. One trigger pair can give up to four
        // deliveries, and null rigidbodies, including those dropped by UnlessSameObject, are
        // skipped in SendToGameObject.
        MessageData toA(message.colliderB, colliderType);
        SendToGameObject(message.colliderA, *message.message, toA);
        SendToGameObject(message.rigidbodyA, *message.message, toA);
        MessageData toB(message.colliderA, colliderType);
        SendToGameObject(message.colliderB, *message.message, toB);
        SendToGameObject(message.rigidbodyB, *message.message, toB);
    }
    for (const CollisionMessage2D& message : collisions)
    {
        MessageData data;
        data.type = Collision2DType();
        data.data = reinterpret_cast<intptr_t>(message.snapshot);
        // Both sides share one snapshot. The receiver must be set before each side's sends,
        // because BuildCollision2DRecord reads it to choose the point of view.
        message.snapshot->receiver = message.colliderA;
        SendToGameObject(message.colliderA, *message.message, data);
        SendToGameObject(message.rigidbodyA, *message.message, data);
        message.snapshot->receiver = message.colliderB;
        SendToGameObject(message.colliderB, *message.message, data);
        SendToGameObject(message.rigidbodyB, *message.message, data);
    }
    deliveringMessages = false;
    SetGlobalStateFlags(saved);
}

void PhysicsManager2D::MarkPairsHeld(Collider2D& collider)
{
    for (CollisionPair2D* pair : contactPairs.pairs)
        if (pair->key.Contains(&collider))
        {
            // Ending contacts will now leave the pair in the table with its state unchanged, so
            // contacts made anew for the same two colliders before the next visit continue it
            // without an Exit and a second Enter.
            pair->held = 1;
            pair->state = int32_t(CollisionPairState2D::kStay);
        }
}

void PhysicsManager2D::RemovePairsOf(Collider2D& collider)
{
    // Removes the pairs without reporting an Exit. The index advances only when nothing was
    // removed, since RemoveAt fills the gap with the last pair.
    for (int32_t i = 0; size_t(i) < contactPairs.pairs.size();)
        if (contactPairs.pairs[size_t(i)]->key.Contains(&collider))
            contactPairs.RemoveAt(i);
        else
            ++i;
}

void PhysicsManager2D::ForgetPairRigidbody(const Rigidbody2D& rigidbody)
{
    // Only the link is cleared: the pair remains and its colliders still get their messages, while
    // sends to this rigidbody are skipped and it no longer counts as awake. The rigidbody is
    // compared by address and not read.
    for (CollisionPair2D* pair : contactPairs.pairs)
    {
        if (pair->rigidbodyA == &rigidbody)
            pair->rigidbodyA = nullptr;
        if (pair->rigidbodyB == &rigidbody)
            pair->rigidbodyB = nullptr;
    }
}

scripting::Object* PhysicsManager2D::CreateCollision2D(const CollisionPair2D& snapshot)
{
    ScriptingCollision2D record;
    BuildCollision2DRecord(snapshot, record);
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr)
    {
        ErrorString(
            "A 2D collision message cannot reach scripts: RazezAraruz.Physics2DModule.dll is not loaded");
        return nullptr;
    }
    // The record goes behind the header from the first field on; a class too small for it is refused.
    ScriptingFieldPtr field = FindManagedField(classes.collision2D, "m_Collider");
    // The whole record must fit between the field's offset and the end of the instance. This is
    // checked before the object is made, since the raw copy below would otherwise write past it.
    if (field == nullptr || ManagedFieldOffset(field) < 0 ||
        size_t(ManagedFieldOffset(field)) + sizeof(record) >
            size_t(ScriptingClassInstanceSize(classes.collision2D)))
    {
        ErrorString("The managed Collision2D does not have the layout of the native collision record");
        return nullptr;
    }
    ScriptingObjectPtr managed = ObjectNewApiStub(classes.collision2D);
    if (managed == nullptr)
        return nullptr;
    // A plain byte copy is enough because colliders and rigidbodies are stored as instance IDs,
    // not as object references.
    std::memcpy(reinterpret_cast<unsigned char*>(managed) + ManagedFieldOffset(field), &record,
                sizeof(record));
    return managed;
}

scripting::Object* PhysicsManager2D::Collision2DToManaged(const void* collision)
{
    // The pointer must be a CollisionPair2D snapshot, as SendContactMessages puts it in the
    // message data; it is cast without a check.
    return collision != nullptr ? CreateCollision2D(*static_cast<const CollisionPair2D*>(collision))
                                : nullptr;
}

void PhysicsManager2D::ClearContactsWhenNotPlaying()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    // Contacts are kept while playing, while the world is locked, and when automatic simulation is
    // off.
    if (world == nullptr || IsPlaying() || settings == nullptr || !settings->m_AutoSimulation ||
        world->IsLocked())
        return;
    world->contacts.DestroyAllContacts();
}
