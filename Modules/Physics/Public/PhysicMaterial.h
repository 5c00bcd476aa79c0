#pragma once
// PhysicMaterial: the asset that gives colliders their frictions and bounciness and the modes in
// which two touching materials combine them. Each material owns one kit material with the same
// values (created at awake, released at clean-up). The project's default material also has its
// values copied into the kit's first material, the one every collider without a material uses.
//
// Combine modes are stored as the kit's values (0 average, 1 minimum, 2 multiply, 3 maximum); the
// scripting values swap minimum and multiply (MapPhysicMaterialCombine maps both ways).
//
// Main thread only.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"

namespace PhysicsKit
{
class KitMaterial;
}

inline constexpr int32_t kPhysicMaterialClassID = 134;
// One step below the largest finite float: the largest float and infinity count as too large.
inline constexpr float kMaxPhysicMaterialFriction = 3.4028233e38f;

// Scripting <-> stored combine mode: 0 <-> 0, 1 <-> 2, 2 <-> 1, 3 <-> 3; anything else gives 0.
int32_t MapPhysicMaterialCombine(int32_t value);

class PhysicMaterial : public NamedObject
{
    DECLARE_OBJECT_CLASS(PhysicMaterial, NamedObject)
    DECLARE_OBJECT_TRANSFER(PhysicMaterial)
public:
    PhysicMaterial(MemLabelId label, ObjectCreationMode mode);
    ~PhysicMaterial() override;

    // A material made for a script (label BaseObject): reset and awoken, then named `name` (empty for
    // null); the caller binds the managed object to it. Null when the object cannot be made.
    static PhysicMaterial* Create(const char* name);
    // Registers the class in the module "Physics" and the older field name "bouncyness".
    static bool RegisterPhysicMaterialClass(const char* moduleName = "Physics");

    // Releases the kit material.
    void MainThreadCleanup() override;
    // Creates the kit material when there is none (the 65535 error when the kit refuses), applies
    // the values to it and, for the default material, to the kit's first material.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The default material's values and name + " (Instance)", or 0.6, 0.6, 0 and average modes.
    void Reset() override;

    float GetDynamicFriction() const { return dynamicFriction; }
    float GetStaticFriction() const { return staticFriction; }
    float GetBounciness() const { return bounciness; }
    // Out-of-range values are logged and clamped (negative to 0, too large to the limit).
    void SetDynamicFriction(float value);
    void SetStaticFriction(float value);
    void SetBounciness(float value);
    // Scripting values.
    int32_t GetFrictionCombine() const { return MapPhysicMaterialCombine(frictionCombine); }
    int32_t GetBounceCombine() const { return MapPhysicMaterialCombine(bounceCombine); }
    void SetFrictionCombine(int32_t scriptingValue);
    void SetBounceCombine(int32_t scriptingValue);
    // Stored values.
    int32_t GetStoredFrictionCombine() const { return frictionCombine; }
    int32_t GetStoredBounceCombine() const { return bounceCombine; }

    PhysicsKit::KitMaterial* GetKitMaterial() const { return kitMaterial; }
    void ReleaseKitMaterial();
    int32_t GetOwnerInstanceID() const { return ownerInstanceID; }

    // Copies the values into `target` (the material's own kit material when null); nothing without one.
    static void ApplyToKitMaterial(const PhysicMaterial& material, PhysicsKit::KitMaterial* target = nullptr);
    // The material `owner` may change: a new instance copying the default material (no material), a
    // copy named name + " (Instance)" (a material of another owner), or the material itself.
    static PhysicMaterial* GetInstance(PhysicMaterial* material, const Object& owner);
    // When the material is the manager's default material, copies it into the kit's first material.
    static void ReapplyIfDefault(const PhysicMaterial& material);

private:
    void CopyValuesFrom(const PhysicMaterial& other);

    int32_t frictionCombine = 0;
    int32_t bounceCombine = 0;
    float dynamicFriction = 0.6f;
    float staticFriction = 0.6f;
    float bounciness = 0.0f;
    PhysicsKit::KitMaterial* kitMaterial = nullptr;
    int32_t ownerInstanceID = 0;
};
