#pragma once
// b2Contact: the solver's record of one pair of body shapes (for a chain, one child segment) whose
// broad-phase boxes overlap. It decides whether the pair touches, owns its manifold, carries the
// mixed friction and restitution, and keeps each manifold point's accumulated impulses from one
// step to the next by feature key so that the contact solver can warm-start.
//
// One class per supported pair of shape kinds (12, in ContactKinds.cpp) below this abstract base;
// all share this object size, so every contact comes from one size class of the small-block
// allocator. The process-wide pair-kind table (5 x 5, 21 entries) picks the class and the order of
// the two sides; edge-edge, edge-chain and chain-chain pairs never get a contact. Make, Release and
// Refresh are called by one thread at a time; the table is filled once under a once-flag.

#include <cstdint>

#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Modules/Physics2D/Solver/ContactManifold.h"

namespace Solver2D
{

class b2ContactListener;
class b2SmallBlockAllocator;

enum b2ContactFlags : uint32_t
{
    kContactIsland = 0x1,
    kContactTouching = 0x2,
    kContactEnabled = 0x4,
    kContactRefilter = 0x8,
    kContactImpactValid = 0x20,
    kContactHeldDisabled = 0x40,
    kContactBullet = 0x80,
    kContactReleasePending = 0x10000,
    kContactWakePending = 0x20000,
    kContactBeginPending = 0x40000,
    kContactPreSolvePending = 0x80000,
    kContactEndPending = 0x100000,
    kContactPendingMask = 0x1F0000,
    // Set by a collide job on a contact it left alone because neither body was active; the calling
    // thread looks at it again after the effects before it (they may have woken a body).
    kContactCollideSkipped = 0x200000,
};

// A manifold with the radii it was computed with.
struct b2ManifoldWithRadii
{
    b2ContactManifold manifold;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
};

using b2ContactMakeFunction = b2Contact* (*)(b2BodyShape* shapeA, int32_t childA, b2BodyShape* shapeB,
                                             int32_t childB, b2SmallBlockAllocator& allocator);
using b2ContactReleaseFunction = void (*)(b2Contact* contact, b2SmallBlockAllocator& allocator);

struct b2ContactPairKind
{
    b2ContactMakeFunction make = nullptr;
    b2ContactReleaseFunction release = nullptr;
    bool primary = false;
};

class b2Contact
{
public:
    virtual void ComputeManifold(b2ContactManifold& manifold, const b2Pose& poseA, const b2Pose& poseB) = 0;
    // Contacts end through Release, never through delete.
    virtual ~b2Contact() = default;

    // A contact of the pair's class with the sides in its order, or null for a pair without one.
    static b2Contact* Make(b2BodyShape* shapeA, int32_t childA, b2BodyShape* shapeB, int32_t childB,
                           b2SmallBlockAllocator& allocator);
    // Wakes both bodies of a touching non-sensor contact, then returns the contact to the allocator.
    static void Release(b2Contact* contact, b2SmallBlockAllocator& allocator);
    static void RegisterPairKinds();
    static const b2ContactPairKind& GetPairKind(b2ShapeType kindA, b2ShapeType kindB);

    // Recomputes touching and the manifold at the bodies' poses, carries impulses over by key and
    // reports begin, end and pre-solve (in that order) to the listener when one is given.
    void Refresh(b2ContactListener* listener);
    // The same refresh from a job: touching and the manifold are recomputed, but waking the bodies
    // and the reports are only marked by the pending bits (reports only when reports is set), for
    // the calling thread to apply. True when a pending bit was set.
    bool RefreshDeferred(bool reports);

    b2Shape& GeometryA() const { return *bodyShapeA->shape; }
    b2Shape& GeometryB() const { return *bodyShapeB->shape; }
    bool IsTouching() const { return (flags & kContactTouching) != 0; }
    bool IsEnabled() const { return (flags & kContactEnabled) != 0; }

    uint32_t flags = kContactEnabled;
    b2Contact* previous = nullptr;
    b2Contact* next = nullptr;
    b2ContactLink linkA; // in body A's list; its other body is B
    b2ContactLink linkB; // in body B's list; its other body is A
    b2BodyShape* bodyShapeA = nullptr;
    b2BodyShape* bodyShapeB = nullptr;
    int32_t childIndexA = 0;
    int32_t childIndexB = 0;
    int32_t solverIndexA = -1;
    int32_t solverIndexB = -1;
    b2ContactManifold manifold;
    float radiusA = 0.0f;
    float radiusB = 0.0f;
    b2ManifoldWithRadii previousManifold;
    int32_t impactCount = 0;
    float impactTime = 0.0f;
    float friction = 0.0f;
    float restitution = 0.0f;
    float tangentSpeed = 0.0f;
    int32_t trackerIndex = -1;
    int32_t engineSlotIndex = -1; // -2: the engine's table was full
    void* enginePairRecord = nullptr;

protected:
    // The shared part of both refreshes: the old manifold kept in previousManifold, the enabled and
    // touching flags, the new manifold with impulses carried over by key. Returns touching.
    bool RefreshManifold(bool& wasTouching, bool& sensor);
    b2Contact(b2BodyShape* shapeA, int32_t childA, b2BodyShape* shapeB, int32_t childB);
    b2Contact(const b2Contact&) = delete;
    b2Contact& operator=(const b2Contact&) = delete;
};

// sqrt(friction A x friction B).
float b2MixFriction(float frictionA, float frictionB);
// The larger: A's when strictly greater, otherwise B's.
float b2MixRestitution(float restitutionA, float restitutionB);

} // namespace Solver2D
