#pragma once
// The particle system's questions to the 2D world: which particles of a step collide with the
// world's colliders (FindParticleCollisions, circles swept by time of impact), whose segments start
// in or cross given colliders (TestParticleSegments), and the forces their hits push onto bodies
// (ApplyParticleForces2D).
//
// The collision search gathers the broad-phase proxies of the step's common bounds once (sensors,
// excluded layers and, unless asked, dynamic bodies left out; at most `maxCollisionShapes`), marks
// per packet of four which proxies each particle's motion box meets, and only then computes times of
// impact. A hit is placed where the particle touches at the earliest impact, pushed out by the
// solver's position correction, with the normal from the collider towards the particle. Particles
// of radius 1e-4 or less never collide.
//
// Neither query changes the world: the temporary contact that gives a hit its normal is never
// refreshed, so it never touches, and releasing it wakes nothing. Bad input (NaN lanes, budgets
// below 1, zero time steps) gives no hit or no force for what it concerns.
//
// Threads: the queries read the world and may run in particle jobs while nothing steps, each with
// its own traversal stack; ApplyParticleForces2D is main thread.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "Modules/Physics2D/Solver/ContactFilter.h"
#include "Modules/Physics2D/Solver/SolverMath.h"
#include "Runtime/Geometry/ParticlePhysicsRecords.h"
#include "Runtime/Utilities/DynamicArray.h"

class Component;

namespace Solver2D
{
class b2PhysicsWorld;
class b2SmallBlockAllocator;
struct b2BodyShape;
} // namespace Solver2D

// The particles with radius at or below this never collide.
inline constexpr float kParticleMinimumRadius2D = 1e-4f;

// The query class of the collision search: gathers the proxies, then sweeps the packets.
class FindParticleCollisions : public Solver2D::b2QueryProxyCallback
{
public:
    // One gathered proxy with, per lane of the packet being swept, whether that particle's
    // motion box meets it (48 bytes).
    struct ProxyRecord
    {
        Solver2D::b2Bounds bounds;
        Solver2D::b2BodyShape* shape = nullptr;
        int32_t child = 0;
        int32_t overlaps[4] = {0, 0, 0, 0};
    };

    static_assert(sizeof(ProxyRecord) == 48, "a proxy record is 48 bytes");

    FindParticleCollisions(int32_t particleCount, const ParticleWorldCollisionSettings& settings);
    ~FindParticleCollisions() override;
    bool ReportProxy(Solver2D::b2ShapeProxy& proxy) override;

    // The search over the world: hits and forces appended.
    void Run(Solver2D::b2PhysicsWorld& world, float deltaTime, const ParticleQueryBlock* blocks,
             size_t blockCount, dynamic_array<ParticleWorldHit>& hits,
             dynamic_array<ColliderForceRecord>& forces);

    const dynamic_array<ProxyRecord>& GetProxies() const { return proxies; }

private:
    void SweepParticle(const ParticleQueryBlock& block, int lane, float deltaTime,
                       dynamic_array<ParticleWorldHit>& hits, dynamic_array<ColliderForceRecord>& forces);

    int32_t particleCount;
    ParticleWorldCollisionSettings settings;
    dynamic_array<ProxyRecord> proxies;
    // The private allocator of the temporary contacts, made at the first hit.
    std::unique_ptr<Solver2D::b2SmallBlockAllocator> contactAllocator;
};

// The collision search of the manager's world (nothing on an empty world).
void FindParticleCollisions2D(float deltaTime, const ParticleQueryBlock* blocks, size_t blockCount,
                              int32_t particleCount, const ParticleWorldCollisionSettings& settings,
                              dynamic_array<ParticleWorldHit>& hits,
                              dynamic_array<ColliderForceRecord>& forces);
// Sets the result lane of every particle whose segment starts in or crosses one of the given
// colliders' shapes (triggers passed over); other lanes stay as they are.
void TestParticleSegments2D(ParticleTriggerRecord* blocks, size_t blockCount, Component* const* colliders,
                            size_t colliderCount);
// Main thread: each force at its point onto its body when the body is dynamic (woken when asleep);
// z is ignored, records whose body is gone are skipped.
void ApplyParticleForces2D(const dynamic_array<ColliderForceRecord>& forces);
