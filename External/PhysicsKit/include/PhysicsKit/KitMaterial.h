#pragma once

// A kit material: frictions, restitution and the two combine modes. When two shapes touch, each
// value is combined with the larger of the two materials' modes (average < min < multiply < max).
// The physics object keeps the table of materials; the first is the default material.

#include "PhysicsKit/KitTypes.h"

namespace PhysicsKit
{
class KitPhysics;

class KitMaterial
{
public:
    // Negative or non-finite values are refused (reported) and the old value stays.
    void setDynamicFriction(float value);
    void setStaticFriction(float value);
    void setRestitution(float value);
    float getDynamicFriction() const { return dynamicFriction; }
    float getStaticFriction() const { return staticFriction; }
    float getRestitution() const { return restitution; }
    void setFrictionCombineMode(KitCombineMode mode);
    void setRestitutionCombineMode(KitCombineMode mode);
    KitCombineMode getFrictionCombineMode() const { return frictionCombine; }
    KitCombineMode getRestitutionCombineMode() const { return restitutionCombine; }
    // Leaves the table; shapes that use it fall back to the default values (0.5, 0.5, 0).
    void release();

    KitMaterial(KitPhysics& owner, float staticValue, float dynamicValue, float restitutionValue)
        : physics(&owner), dynamicFriction(dynamicValue), staticFriction(staticValue),
          restitution(restitutionValue)
    {
    }

private:
    KitPhysics* physics;
    float dynamicFriction;
    float staticFriction;
    float restitution;
    KitCombineMode frictionCombine = KitCombineMode::kAverage;
    KitCombineMode restitutionCombine = KitCombineMode::kAverage;
};

// The combination of two values under a mode.
float KitCombineValues(float a, float b, KitCombineMode mode);

} // namespace PhysicsKit
