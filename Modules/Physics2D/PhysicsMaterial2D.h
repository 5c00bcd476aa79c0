#pragma once
// PhysicsMaterial2D: the asset that gives 2D colliders their friction and bounciness. Colliders copy
// the two values into their solver shapes when they build them or apply their material again; a
// change of the material reaches them only then.
//
// Stored form (no version): the named object's fields, "friction" and "bounciness" floats. Both are
// kept in [0, 100000].
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"

inline constexpr int32_t kPhysicsMaterial2DClassID = 62;
inline constexpr float kMaxPhysicsMaterial2DValue = 100000.0f;
inline constexpr float kDefaultFriction2D = 0.4f;
inline constexpr float kDefaultBounciness2D = 0.0f;

// Into [0, 100000]; not a number gives 0.
float ClampPhysicsMaterial2DValue(float value);

class PhysicsMaterial2D : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicsMaterial2D, NamedObject)
    DECLARE_OBJECT_TRANSFER(PhysicsMaterial2D)
public:
    PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode);
    ~PhysicsMaterial2D() override;

    static bool RegisterPhysicsMaterial2DClass(const char* moduleName = "Physics2D");

    void Reset() override;
    void CheckConsistency() override;

    // A new material with a fresh instance ID, reset, awoken and named.
    static PhysicsMaterial2D* CreateFromScript(const char* name);

    float GetFriction() const { return friction; }
    float GetBounciness() const { return bounciness; }
    void SetFriction(float value) { friction = ClampPhysicsMaterial2DValue(value); }
    void SetBounciness(float value) { bounciness = ClampPhysicsMaterial2DValue(value); }

private:
    float friction = kDefaultFriction2D;
    float bounciness = kDefaultBounciness2D;
};
