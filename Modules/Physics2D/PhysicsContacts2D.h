#pragma once
// The 2D contacts as the engine sees them: one CollisionPair2D per pair of colliders that has at
// least one solver contact. The manager's listener (WorldContactListener2D) folds every solver
// contact of a pair into its record and keeps up to 32 non-sensor contacts' points, normals,
// relative velocities and impulses there while the solver has them. After a step the manager's
// ProcessContacts advances each pair's state (1 enter, 2 exit, 3 enter-and-exit, 4 stay), builds the
// trigger and collision messages ("OnTriggerEnter2D" ... "OnCollisionStay2D") and delivers them to
// the colliders' and their rigidbodies' game objects, a rigidbody on its collider's own game object
// being left out so that no game object hears one event twice.
//
// A collision message carries a snapshot of its pair record, copied into a pool that lives for one
// ProcessContacts call; BuildCollision2DRecord turns a snapshot into the 3620-byte managed collision
// record, seen from the snapshot's receiver.
//
// Records come from PairRecordPool: chunks of 255 records with a one-byte free list each, kept until
// the pool is destroyed. Main thread only, except the parallel ProcessContacts' jobs, each of which
// writes only the records of its batch.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/ContactListener.h"
#include "Modules/Physics2D/Solver/SolverMath.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/DynamicArray.h"

class Collider2D;
class Rigidbody2D;
class PhysicsManager2D;

namespace Solver2D
{
class b2Contact;
struct b2BodyShape;
} // namespace Solver2D

inline constexpr int32_t kMaxPairContacts2D = 32;
inline constexpr int32_t kPairRecordsPerChunk = 255;
inline constexpr int32_t kMaxCollision2DPoints = 64;
// The solver contact was not recorded: its pair already held 32.
inline constexpr int32_t kContactSlotFull = -2;

// The message identifiers of the 2D contacts. "OnJointBreak2D" is registered for scripts to name;
// nothing here sends it.
extern MessageIdentifier kOnCollisionEnter2D; // "OnCollisionEnter2D", 9, collision data
extern MessageIdentifier kOnCollisionExit2D;  // "OnCollisionExit2D", 9, collision data
extern MessageIdentifier kOnCollisionStay2D;  // "OnCollisionStay2D", 9, collision data
extern MessageIdentifier kOnTriggerEnter2D;   // "OnTriggerEnter2D", 1, Collider2D
extern MessageIdentifier kOnTriggerExit2D;    // "OnTriggerExit2D", 1, Collider2D
extern MessageIdentifier kOnTriggerStay2D;    // "OnTriggerStay2D", 1, Collider2D
extern MessageIdentifier kOnJointBreak2D;     // "OnJointBreak2D", 1, a component

enum class CollisionPairState2D : int32_t
{
    kEnter = 1,
    kExit = 2,
    kEnterAndExit = 3,
    kStay = 4,
};

struct CollisionPairContact
{
    uint8_t enabled = 0;
    Solver2D::b2Contact* contact = nullptr; // null once it ended before the pair's enter went out
    Solver2D::b2BodyShape* shapeA = nullptr;
    Solver2D::b2BodyShape* shapeB = nullptr;
    int32_t childA = 0;
    int32_t childB = 0;
    int32_t pointCount = 0;
    int32_t stepStamp = 0;
    Solver2D::b2Vector2 normal; // from collider B towards collider A
    Solver2D::b2Vector2 points[2];
    Solver2D::b2Vector2 relativeVelocities[2]; // collider B's body minus collider A's
    float separations[2] = {0.0f, 0.0f};
    float normalImpulses[2] = {0.0f, 0.0f};
    float tangentImpulses[2] = {0.0f, 0.0f};
};

struct CollisionPairKey2D
{
    Collider2D* a = nullptr;
    Collider2D* b = nullptr;
    bool operator==(const CollisionPairKey2D& other) const { return a == other.a && b == other.b; }
    bool Contains(const Collider2D* collider) const { return a == collider || b == collider; }
};

struct CollisionPairKeyHash2D
{
    size_t operator()(const CollisionPairKey2D& key) const
    {
        const auto a = reinterpret_cast<uintptr_t>(key.a);
        const auto b = reinterpret_cast<uintptr_t>(key.b);
        return size_t(a * 0x9E3779B97F4A7C15ull) ^ size_t(b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
    }
};

struct CollisionPair2D
{
    CollisionPairContact contacts[kMaxPairContacts2D];
    int32_t contactCount = 0;
    int32_t state = int32_t(CollisionPairState2D::kEnter);
    int32_t touchingCount = 0;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    Collider2D* receiver = nullptr;
    CollisionPairKey2D key;
    uint8_t enabled = 1;
    uint8_t trigger = 0;
    uint8_t held = 0;
    uint8_t swapped = 0;

    // Removes entry `index`, the last one moving into its place (its contact's slot follows).
    void RemoveEntry(int32_t index);
    // Removes every entry whose contact already ended.
    void CompactEntries();
};

// Fixed chunks of 255 records, each with a one-byte free-list head and count; a free record's first
// byte names the next free record of its chunk.
class PairRecordPool
{
public:
    PairRecordPool() = default;
    ~PairRecordPool();
    PairRecordPool(const PairRecordPool&) = delete;
    PairRecordPool& operator=(const PairRecordPool&) = delete;

    // A default record; null only when memory ran out (logged).
    CollisionPair2D* Allocate();
    // A copy of `source`.
    CollisionPair2D* Copy(const CollisionPair2D& source);
    // Returns the record to its chunk; a pointer of no chunk is refused (logged).
    void Free(CollisionPair2D* record);
    // Releases every chunk (every record handed out is gone).
    void Clear();
    int32_t ChunkCount() const;
    int32_t LiveCount() const { return live; }

private:
    struct Chunk;
    // Uninitialised storage for one record.
    void* AllocateSlot();
    Chunk* NewChunk();
    Chunk* ChunkOf(const CollisionPair2D* record);
    Chunk* first = nullptr;
    Chunk* lastUsed = nullptr;
    Chunk* lastFreed = nullptr;
    int32_t live = 0;
};

struct TriggerMessage2D
{
    const MessageIdentifier* message = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
};

struct CollisionMessage2D
{
    const MessageIdentifier* message = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    Rigidbody2D* rigidbodyA = nullptr;
    Rigidbody2D* rigidbodyB = nullptr;
    CollisionPair2D* snapshot = nullptr;
};

// One point of the managed collision record (56 bytes).
struct ScriptingContactPoint2D
{
    float point[2];
    float normal[2];
    float relativeVelocity[2];
    float separation;
    float normalImpulse;
    float tangentImpulse;
    int32_t collider;
    int32_t otherCollider;
    int32_t rigidbody;
    int32_t otherRigidbody;
    int32_t enabled;
};
static_assert(sizeof(ScriptingContactPoint2D) == 56);

// The managed collision record (3620 bytes), from the receiving collider's side.
struct ScriptingCollision2D
{
    int32_t otherCollider;
    int32_t collider;
    int32_t otherRigidbody;
    int32_t rigidbody;
    float relativeVelocity[2];
    int32_t enabled;
    int32_t contactCount;
    ScriptingContactPoint2D contacts[kMaxCollision2DPoints];
    int32_t reserved;
};
static_assert(sizeof(ScriptingCollision2D) == 3620);

// The record of a snapshot for its receiver: the normal points from the other collider towards the
// receiving one, relative velocities are the other body's minus the receiving body's.
void BuildCollision2DRecord(const CollisionPair2D& snapshot, ScriptingCollision2D& out);

// The manager's pair table: the map from key to index, the array of records and their pool.
struct CollisionPairTable2D
{
    std::unordered_map<CollisionPairKey2D, int32_t, CollisionPairKeyHash2D> map;
    dynamic_array<CollisionPair2D*> pairs;
    PairRecordPool pool;

    CollisionPair2D* Find(const CollisionPairKey2D& key) const;
    // A new record appended under its key; null when the pool could not serve one.
    CollisionPair2D* Add(const CollisionPairKey2D& key);
    // Erases the pair at `index`: the last record moves into the index.
    void RemoveAt(int32_t index);
    void Clear();
};

class WorldContactListener2D : public Solver2D::b2ContactListener
{
public:
    explicit WorldContactListener2D(PhysicsManager2D& manager_) : manager(manager_) {}
    ~WorldContactListener2D() override {}
    void OnContactBegin(Solver2D::b2Contact& contact) override;
    void OnContactEnd(Solver2D::b2Contact& contact) override;
    void OnPreSolve(Solver2D::b2Contact& contact, const Solver2D::b2ContactManifold& oldManifold) override;
    void OnPostSolve(Solver2D::b2Contact& contact, const Solver2D::b2PostSolveImpulse& impulse) override;

    PhysicsManager2D& manager;
};
