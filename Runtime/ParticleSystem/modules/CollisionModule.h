#pragma once
// The collision module of a particle system. So far it carries the module switch and, unstored, the
// kind of collision, its quality and the message switch that the update reads; its stored settings join
// this class, in place, as the module's behaviour is built.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

// `type`: collision with planes or with the world's colliders. `quality`: 0 high, 1 medium, 2 low.
inline constexpr int32_t kParticleCollisionPlanes = 0;
inline constexpr int32_t kParticleCollisionWorld = 1;

class CollisionModule : public ParticleSystemModule
{
public:
    explicit CollisionModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "CollisionModule"; }

    // The defaults: switched off.
    void Reset()
    {
        enabled = false;
        type = kParticleCollisionPlanes;
        quality = 0;
        collisionMessages = false;
    }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }

    int32_t type = kParticleCollisionPlanes;
    int32_t quality = 0;
    // Collisions send "OnParticleCollision" to both game objects.
    bool collisionMessages = false;
};
