/*
 * Holds a collider material's values and mirrors them into a kit material. Loading and scripts
 * change the stored fields; AwakeFromLoad creates the kit object and pushes the fields into it,
 * and the setters then update both sides. The manager's cached default material also serves as the
 * template for Reset, and ReapplyIfDefault copies it into the kit's first material. Code that
 * fills the fields directly must awake the material or call ApplyToKitMaterial afterwards, or the
 * kit keeps the old values.
 */
#include "Modules/Physics/Public/PhysicMaterial.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics/Public/PhysicsManager.h"
#include "Modules/Physics/Public/PhysicsModule.h"
#include "PhysicsKit/KitMaterial.h"
#include "PhysicsKit/KitPhysics.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PhysicMaterial, kPhysicMaterialClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PhysicMaterial)

namespace
{
constexpr MemLabelId kPhysicMaterialLabel = kMemBaseObject; // label 51

float ClampFriction(float value)
{
    // The negated test also catches NaN, which would slip through std::min: -1 and NaN give 0,
    // infinity gives the limit.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, kMaxPhysicMaterialFriction);
}

float ClampRestitution(float value)
{
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, 1.0f);
}

PhysicsKit::KitMaterial* KitDefaultMaterial()
{
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    PhysicsKit::KitMaterial* first = nullptr;
    // Asks for one material from index 0; a count other than 1 means there is none to return.
    if (physics == nullptr || physics->getMaterials(&first, 1, 0) != 1)
        return nullptr;
    return first;
}

// Makes a material with reset values but does not awake it, so it has no kit material until the
// caller has set its final values.
PhysicMaterial* NewMaterial()
{
    auto* material = static_cast<PhysicMaterial*>(ProduceObjectFromType(
        nullptr, PhysicMaterial::GetClassRuntimeType(), 0, kPhysicMaterialLabel, kCreateObjectDefault));
    if (material != nullptr)
        material->Reset();
    return material;
}
} // namespace

int32_t MapPhysicMaterialCombine(int32_t value)
{
    switch (value)
    {
        // 1 and 2 trade places, so the mapping is its own inverse: a script's 1 is stored as 2 and
        // read back as 1.
        case 1:
            return 2;
        case 2:
            return 1;
        case 3:
            return 3;
        default:
            return 0;
    }
}

PhysicMaterial::PhysicMaterial(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

PhysicMaterial* PhysicMaterial::Create(const char* name)
{
    auto* material = static_cast<PhysicMaterial*>(
        ProduceObjectFromType(nullptr, GetClassRuntimeType(), 0, kPhysicMaterialLabel, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    ObjectResetAndAwake(*material);
    // Named after the reset, because Reset can rename the material after the default one.
    material->SetName(name != nullptr ? name : "");
    return material;
}

PhysicMaterial::~PhysicMaterial()
{
    ReleaseKitMaterial();
}

bool PhysicMaterial::RegisterPhysicMaterialClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = [] { RegisterRenamedField("PhysicMaterial", "bouncyness", "bounciness"); };
    return RegisterClass(moduleName, extras);
}

template <class TransferFunction>
void PhysicMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(dynamicFriction, "dynamicFriction");
        transfer.Transfer(staticFriction, "staticFriction");
        transfer.Transfer(bounciness, "bounciness");
        transfer.Transfer(frictionCombine, "frictionCombine");
        transfer.Transfer(bounceCombine, "bounceCombine");
    }
}

void PhysicMaterial::ReleaseKitMaterial()
{
    // Once the kit has shut down its objects must not be called, so the pointer is merely dropped.
    if (kitMaterial != nullptr && GetPhysicsSDK() != nullptr)
        kitMaterial->release();
    kitMaterial = nullptr;
}

void PhysicMaterial::MainThreadCleanup()
{
    ReleaseKitMaterial();
    Super::MainThreadCleanup();
}

// Copies the five values; name, owner and kit material stay, so the copy does not share the
// source's kit object.
void PhysicMaterial::CopyValuesFrom(const PhysicMaterial& other)
{
    frictionCombine = other.frictionCombine;
    bounceCombine = other.bounceCombine;
    dynamicFriction = other.dynamicFriction;
    staticFriction = other.staticFriction;
    bounciness = other.bounciness;
}

void PhysicMaterial::Reset()
{
    Super::Reset();
    PhysicsManager* manager = GetPhysicsManager();
    const PhysicMaterial* fallback = manager != nullptr ? manager->GetDefaultMaterialCache() : nullptr;
    // The default material resetting itself would copy its own values and add " (Instance)" to its
    // name, so it takes the constants, as does a material reset before a default exists.
    if (fallback == nullptr || fallback == this)
    {
        frictionCombine = 0;
        bounceCombine = 0;
        dynamicFriction = 0.6f;
        staticFriction = 0.6f;
        bounciness = 0.0f;
        return;
    }
    CopyValuesFrom(*fallback);
    SetName((core::string(fallback->GetName()) + " (Instance)").c_str());
}

void PhysicMaterial::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    PhysicsKit::KitPhysics* physics = GetPhysicsSDK();
    if (kitMaterial == nullptr && physics != nullptr)
    {
        // The arguments are static friction first, then dynamic. Combine modes are not among them,
        // hence the ApplyToKitMaterial call below, which also refreshes a kit material kept from
        // an earlier awake.
        kitMaterial = physics->createMaterial(ClampFriction(staticFriction), ClampFriction(dynamicFriction),
                                              ClampRestitution(bounciness));
        if (kitMaterial == nullptr)
            ErrorStringObject(
                GetInstanceID(),
                "Could not create Material. Maybe you have too many materials in your scene. Only "
                "65535 are allowed.");
    }
    ApplyToKitMaterial(*this);
    ReapplyIfDefault(*this);
}

void PhysicMaterial::SetDynamicFriction(float value)
{
    if (!(value >= 0.0f) || value > kMaxPhysicMaterialFriction)
    {
        ErrorStringObject(GetInstanceID(), "Physics material %s cannot have dynamicFriction = %f", GetName(),
                          double(value));
        // Infinity goes to the limit; a negative value or NaN goes to 0, as NaN > 0 is false.
        value = value > 0.0f ? kMaxPhysicMaterialFriction : 0.0f;
    }
    dynamicFriction = value;
    if (kitMaterial != nullptr)
        kitMaterial->setDynamicFriction(value);
}

void PhysicMaterial::SetStaticFriction(float value)
{
    if (!(value >= 0.0f) || value > kMaxPhysicMaterialFriction)
    {
        ErrorStringObject(GetInstanceID(), "Physics material %s cannot have staticFriction = %f", GetName(),
                          double(value));
        value = value > 0.0f ? kMaxPhysicMaterialFriction : 0.0f;
    }
    staticFriction = value;
    if (kitMaterial != nullptr)
        kitMaterial->setStaticFriction(value);
}

void PhysicMaterial::SetBounciness(float value)
{
    if (!(value >= 0.0f) || value > 1.0f)
    {
        ErrorStringObject(GetInstanceID(), "Physics material %s cannot have bounciness = %f", GetName(),
                          double(value));
        // 1.5 becomes 1; -0.2 and NaN become 0.
        value = value > 1.0f ? 1.0f : 0.0f;
    }
    bounciness = value;
    if (kitMaterial != nullptr)
        kitMaterial->setRestitution(value);
    ReapplyIfDefault(*this);
}

void PhysicMaterial::SetFrictionCombine(int32_t scriptingValue)
{
    // A scripting value outside 0 to 3 is stored as 0 without a message.
    frictionCombine = MapPhysicMaterialCombine(scriptingValue);
    if (kitMaterial != nullptr)
        kitMaterial->setFrictionCombineMode(PhysicsKit::KitCombineMode(frictionCombine));
    ReapplyIfDefault(*this);
}

void PhysicMaterial::SetBounceCombine(int32_t scriptingValue)
{
    bounceCombine = MapPhysicMaterialCombine(scriptingValue);
    if (kitMaterial != nullptr)
        kitMaterial->setRestitutionCombineMode(PhysicsKit::KitCombineMode(bounceCombine));
    ReapplyIfDefault(*this);
}

void PhysicMaterial::ApplyToKitMaterial(const PhysicMaterial& material, PhysicsKit::KitMaterial* target)
{
    PhysicsKit::KitMaterial* kit = target != nullptr ? target : material.kitMaterial;
    if (kit == nullptr)
        return;
    // Loading writes the fields unchecked, so the limits are applied here on the way to the kit;
    // the stored fields keep their raw values.
    kit->setDynamicFriction(ClampFriction(material.dynamicFriction));
    kit->setStaticFriction(ClampFriction(material.staticFriction));
    kit->setRestitution(ClampRestitution(material.bounciness));
    // Stored modes outside 0-3 (hand-made data) combine as the average.
    const int32_t friction =
        material.frictionCombine >= 0 && material.frictionCombine <= 3 ? material.frictionCombine : 0;
    const int32_t bounce =
        material.bounceCombine >= 0 && material.bounceCombine <= 3 ? material.bounceCombine : 0;
    kit->setFrictionCombineMode(PhysicsKit::KitCombineMode(friction));
    kit->setRestitutionCombineMode(PhysicsKit::KitCombineMode(bounce));
}

void PhysicMaterial::ReapplyIfDefault(const PhysicMaterial& material)
{
    PhysicsManager* manager = GetPhysicsManager();
    // Compares addresses, so a copy of the default material with equal values leaves the kit's
    // first material alone.
    if (manager == nullptr || manager->GetDefaultMaterialCache() != &material)
        return;
    if (PhysicsKit::KitMaterial* first = KitDefaultMaterial())
        ApplyToKitMaterial(material, first);
}

PhysicMaterial* PhysicMaterial::GetInstance(PhysicMaterial* material, const Object& owner)
{
    // An instance already made for this owner is returned as it is, so once the owner stores the
    // result, later calls make no further copies.
    if (material != nullptr && material->ownerInstanceID == owner.GetInstanceID())
        return material;
    PhysicMaterial* instance = NewMaterial();
    // Falls back to the shared material, or to null if none was given.
    if (instance == nullptr)
        return material;
    if (material != nullptr)
    {
        instance->SetName((core::string(material->GetName()) + " (Instance)").c_str());
        instance->CopyValuesFrom(*material);
    }
    instance->ownerInstanceID = owner.GetInstanceID();
    // Awoken last so the kit material is created from the copied values.
    instance->AwakeFromLoad(kAwakeFromCode);
    return instance;
}
