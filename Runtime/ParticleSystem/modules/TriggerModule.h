#pragma once
// The triggers module of a particle system: tests the particles against up to six colliders and
// applies an action to the particles inside, outside, entering and leaving. So far it carries its
// stored settings; the overlap step builds on them.

#include <cstdint>

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/ParticleSystemModule.h"

enum ParticleSystemOverlapAction : int32_t
{
    kOverlapActionIgnore = 0,
    kOverlapActionKill = 1,
    kOverlapActionCallback = 2,
};

inline constexpr int kTriggerCollisionShapeCount = 6;
// The smallest radius scale kept (a particle's radius never vanishes).
inline constexpr float kTriggerMinRadiusScale = 0.0001f;

class TriggerModule : public ParticleSystemModule
{
public:
    // A new module has no colliders; Reset leaves them as they are.
    explicit TriggerModule(MemLabelId label = kMemParticles)
    {
        (void)label;
        Reset();
    }

    static const char* GetTypeString() { return "TriggerModule"; }

    // The defaults: switched off, particles inside a collider killed, the other situations ignored,
    // the particles' own radius.
    void Reset()
    {
        enabled = false;
        inside = kOverlapActionKill;
        outside = kOverlapActionIgnore;
        enter = kOverlapActionIgnore;
        exit = kOverlapActionIgnore;
        radiusScale = 1.0f;
    }

    // Every pass clamps the actions and raises the radius scale right after them.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kTriggerCollisionShapeCount] = {
            "collisionShape0", "collisionShape1", "collisionShape2",
            "collisionShape3", "collisionShape4", "collisionShape5"};
        TransferEnabled(transfer);
        for (int i = 0; i < kTriggerCollisionShapeCount; ++i)
            transfer.Transfer(collisionShapes[i], kShapeNames[i]);
        int32_t* actions[] = {&inside, &outside, &enter, &exit};
        const char* const actionNames[] = {"inside", "outside", "enter", "exit"};
        for (int i = 0; i < 4; ++i)
        {
            transfer.Transfer(*actions[i], actionNames[i]);
            *actions[i] = ClampParticleInt(*actions[i], kOverlapActionIgnore, kOverlapActionCallback);
        }
        transfer.Transfer(radiusScale, "radiusScale");
        radiusScale = ClampParticleFloatMin(radiusScale, kTriggerMinRadiusScale);
    }

    int32_t inside = kOverlapActionKill;
    int32_t outside = kOverlapActionIgnore;
    int32_t enter = kOverlapActionIgnore;
    int32_t exit = kOverlapActionIgnore;
    float radiusScale = 1.0f;
    PPtr<Component> collisionShapes[kTriggerCollisionShapeCount];
};
