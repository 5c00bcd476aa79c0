#pragma once
// PhysicsManager2D: the 2D physics module's one manager, reached through GetPhysicsManager2D as the
// engine's IPhysics2D. It owns the solver world with its static ground body, keeps every
// Rigidbody2D and Collider2D in step with edits made to their transforms, runs one world step per
// fixed update, writes the solved poses back to the transforms (shallow bodies first: 64 depth
// buckets, depths past 63 in the last) and interpolates or extrapolates them between fixed steps.
//
// Transform-change systems, registered with the world: "m_RigidbodyTransformChangeSystemHandle_T",
// "_R", "_S", "_Anim" and "m_ColliderTransformChangeSystemHandle_TRS"; the hierarchy systems
// "m_RigidbodyTransformChangeParentHierarchy" and "m_ColliderTransformChangeParentHierarchy".
//
// The world runs the manager's contact filter and listener (PhysicsContacts2D.h): after each step
// ProcessContacts turns the pairs of touching colliders into the 2D trigger and collision messages.
//
// Main thread only.

#include <cstdint>

#include "Modules/Physics2D/PhysicsContacts2D.h"
#include "Modules/Physics2D/Solver/PhysicsWorld.h"
#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class Rigidbody2D;
class Collider2D;
class Transform;
struct RaycastHit2D;

inline constexpr int32_t kMaxBodyDepth2D = 63;
inline constexpr float kInterpolationWriteTolerance2D = 0.0001f;

// An intrusive circular list node of the depth buckets (a head links to itself once used; a node is
// unlinked while `next` is null).
struct Rigidbody2DListNode
{
    Rigidbody2DListNode* previous = nullptr;
    Rigidbody2DListNode* next = nullptr;
    Rigidbody2D* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void PushBack(Rigidbody2DListNode& node);
    bool IsEmpty() const { return next == nullptr || next == this; }
};

// One rigidbody's poses for interpolation, owned by the rigidbody.
struct RigidbodyPoseRecord
{
    int32_t index = -1;
    Rigidbody2D* owner = nullptr;
    Vector3f previousPosition{0.0f, 0.0f, 0.0f};
    Quaternionf previousRotation = Quaternionf::identity();
    Vector3f outputPosition{0.0f, 0.0f, 0.0f};
    Quaternionf outputRotation = Quaternionf::identity();
    Vector3f currentPosition{0.0f, 0.0f, 0.0f};
    Quaternionf currentRotation = Quaternionf::identity();
    Vector2f pendingLinearVelocity;
    float pendingAngularVelocity = 0.0f;
    bool hasPendingLinearVelocity = false;
    bool hasPendingAngularVelocity = false;
    bool hasPose = false;
};

// The transform-change system handles (-1 when not registered).
struct Physics2DChangeHandles
{
    int32_t rigidbodyT = -1;
    int32_t rigidbodyR = -1;
    int32_t rigidbodyS = -1;
    int32_t rigidbodyAnim = -1;
    int32_t colliders = -1;
    int32_t rigidbodyParent = -1;
    int32_t colliderParent = -1;
};

// The rotation `q` with its turn about z replaced by `angle` (radians); tilt away from z stays.
Quaternionf ComposeTwistRotation(const Quaternionf& q, float angle);
// The turn about z of a rotation: 2 atan2(z, w), after negating z and w when w < 0.
float TwistAngle(const Quaternionf& q);

class PhysicsManager2D : public IPhysics2D
{
public:
    PhysicsManager2D();
    ~PhysicsManager2D() override;
    PhysicsManager2D(const PhysicsManager2D&) = delete;
    PhysicsManager2D& operator=(const PhysicsManager2D&) = delete;

    // The world with its ground body and the seven change systems; nothing when one exists.
    void CreateWorld(const Vector2f& gravity);
    void DestroyWorld();
    // No world, or a world of the ground body alone (no shape, no joint).
    bool IsWorldEmpty() const;
    // DestroyWorld and CreateWorld with the settings' gravity when the world is empty.
    static void RecreateWorldIfEmpty();

    // Simulate with the time manager's fixed step while the settings' m_AutoSimulation is on.
    bool FixedUpdate();
    // One world step. True without doing anything for an empty world; a negative time or a call
    // from inside a step logs its error and gives false.
    bool Simulate(float deltaTime);
    // Interpolated and extrapolated bodies' transforms between fixed steps, at the time manager's
    // current time.
    void UpdatePoses();
    void UpdatePosesAt(double currentTime);
    // Script and animation edits of rigidbody and collider transforms into the world.
    void SyncTransformChanges();
    void SyncTransformsIfAutoSync() override;
    // Drops the pending changes of the five systems unread.
    void DiscardTransformChanges();
    void SetAutoSyncTransforms(bool value) override;
    bool GetAutoSyncTransforms() const override;

    // The bucket of the rigidbody's hierarchy depth (63 for anything deeper).
    void LinkRigidbody(Rigidbody2D& body);
    void UnlinkRigidbody(Rigidbody2D& body);
    void AddRigidbodyInterest(Rigidbody2D& body);
    void RemoveRigidbodyInterest(Rigidbody2D& body);
    void AddColliderInterest(Collider2D& collider);
    void RemoveColliderInterest(Collider2D& collider);

    // Accepts a pair of shapes when both colliders are enabled, a body is dynamic (or a kinematic one
    // asks for full kinematic contacts, or a shape is a sensor) and the layer matrix lets the two
    // game objects' layers collide. Reads only; may run on solver jobs.
    class WorldContactFilter2D : public Solver2D::b2ContactFilter
    {
    public:
        ~WorldContactFilter2D() override {}
        bool AcceptContact(Solver2D::b2BodyShape& shapeA, Solver2D::b2BodyShape& shapeB) override;
    };

    // Advances the pairs (of `filter` only, when given) and, with `send` and unless messages are
    // being delivered already, sends their messages.
    void ProcessContacts(Collider2D* filter, bool send);
    void SendContactMessages(dynamic_array<TriggerMessage2D>& triggers,
                             dynamic_array<CollisionMessage2D>& collisions);
    // Before a rebuild of the collider's shapes: its pairs stay, held, until the next ProcessContacts.
    void MarkPairsHeld(Collider2D& collider);
    // Its pairs go without a message.
    void RemovePairsOf(Collider2D& collider);
    // A rigidbody going away is cleared from every pair that names it.
    void ForgetPairRigidbody(const Rigidbody2D& rigidbody);
    // The managed Collision2D of a snapshot (null, logged, without the managed module).
    scripting::Object* CreateCollision2D(const CollisionPair2D& snapshot);
    scripting::Object* Collision2DToManaged(const void* collision) override;
    // Outside play with automatic simulation on, every contact of the world goes.
    void ClearContactsWhenNotPlaying();
    // The first 2D collider the 3D ray crosses at its depth within the distance on the mask's layers.
    bool RaycastForMouse(const Ray& ray, float distance, uint32_t layerMask, RaycastHit2D& hit);
    GameObject* Raycast2DFirstGameObject(const Ray& ray, float distance, uint32_t layerMask) override;
    // The particle system's queries and forces (ParticleQuery2D.h).
    void FindParticleCollisions(float deltaTime, const ParticleQueryBlock* blocks, size_t blockCount,
                                int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                                dynamic_array<ParticleWorldHit>& hits,
                                dynamic_array<ColliderForceRecord>& forces) override;
    void TestParticleSegments(ParticleTriggerRecord* blocks, size_t blockCount, Component* const* colliders,
                              size_t colliderCount) override;
    void ApplyParticleForces(const dynamic_array<ColliderForceRecord>& forces) override;
    bool GetParticleEmitterRigidbody2D(GameObject& gameObject, Vector3f& velocity,
                                       Vector3f& position) override;
    // PhysicsQuery2D::RayIntersectsAny: reads only, for the flare occlusion jobs.
    bool RayIntersects2DAny(const Ray& ray, float distance, uint32_t layerMask) override;
    CollisionPairTable2D& GetContactPairs() { return contactPairs; }
    bool IsDeliveringMessages() const { return deliveringMessages; }

    Solver2D::b2PhysicsWorld* GetWorld() const { return world; }
    Solver2D::b2RigidBody* GetGroundBody() const { return groundBody; }
    const Physics2DChangeHandles& GetChangeHandles() const { return handles; }
    Rigidbody2DListNode& GetBucket(int32_t depth) { return buckets[depth]; }
    const dynamic_array<RigidbodyPoseRecord*>& GetPoseRecords() const { return poseRecords; }
    int32_t GetStepCounter() const { return stepCounter; }
    bool IsSimulating() const { return simulating; }
    double GetStepTime() const { return stepTime; }
    float GetStepDelta() const { return stepDelta; }

private:
    void WriteBack(Rigidbody2D& body, int32_t depth);
    void SyncRigidbodyChanges();
    void SyncColliderChanges();
    void RegisterChangeSystems();
    void UnregisterChangeSystems();
    void InstallContactCallbacks();

    Solver2D::b2PhysicsWorld* world = nullptr;
    Solver2D::b2RigidBody* groundBody = nullptr;
    Rigidbody2DListNode buckets[kMaxBodyDepth2D + 1];
    dynamic_array<RigidbodyPoseRecord*> poseRecords;
    double stepTime = 0.0;
    float stepDelta = 0.0f;
    int32_t stepCounter = 0;
    bool bucketsChanged = true;
    bool simulating = false;
    Physics2DChangeHandles handles;
    WorldContactFilter2D contactFilter;
    WorldContactListener2D contactListener{*this};
    CollisionPairTable2D contactPairs;
    bool deliveringMessages = false;
    // Per game object instance ID, the number of its colliders that asked for transform interest.
    dynamic_array<int32_t> colliderObjects;
    dynamic_array<int32_t> colliderCounts;
};

// The module's manager (the one GetPhysicsManager2D answers), or null.
PhysicsManager2D* GetPhysicsManager2DInstance();
// Creates and publishes the manager when there is none.
PhysicsManager2D& CreatePhysicsManager2D();
// Unpublishes and destroys it.
void DestroyPhysicsManager2D();
// The player-loop callbacks: "FixedUpdate/Physics2DFixedUpdate" (FixedUpdate while playing, else
// the transform sync) and "PreUpdate/Physics2DUpdate" (UpdatePoses while playing).
void Physics2DFixedUpdate(bool playing);
void Physics2DUpdate(bool playing);
