/*
 * Keeps a 2D surface material's two values in range: Transfer reads them raw, CheckConsistency
 * clamps them with the function the setters use, and CreateFromScript starts from the defaults.
 */
#include "Modules/Physics2D/PhysicsMaterial2D.h"

#include <algorithm>

#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PhysicsMaterial2D, kPhysicsMaterial2DClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PhysicsMaterial2D)

float ClampPhysicsMaterial2DValue(float value)
{
    // Written as a negated test so that NaN lands here too; std::min below would hand it back
    // unchanged. So -2 gives 0 and 250000 gives 100000.
    if (!(value >= 0.0f))
        return 0.0f;
    return std::min(value, kMaxPhysicsMaterial2DValue);
}

PhysicsMaterial2D::PhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

PhysicsMaterial2D::~PhysicsMaterial2D() = default;

bool PhysicsMaterial2D::RegisterPhysicsMaterial2DClass(const char* moduleName)
{
    return RegisterClass(moduleName);
}

template <class TransferFunction>
void PhysicsMaterial2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A remap transfer is after object references, and these two floats hold none.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(friction, "friction");
        transfer.Transfer(bounciness, "bounciness");
    }
}

void PhysicsMaterial2D::Reset()
{
    Super::Reset();
    friction = kDefaultFriction2D;
    bounciness = kDefaultBounciness2D;
}

void PhysicsMaterial2D::CheckConsistency()
{
    Super::CheckConsistency();
    friction = ClampPhysicsMaterial2DValue(friction);
    bounciness = ClampPhysicsMaterial2DValue(bounciness);
}

PhysicsMaterial2D* PhysicsMaterial2D::CreateFromScript(const char* name)
{
    auto* material = static_cast<PhysicsMaterial2D*>(ProduceObjectFromType(
        nullptr, PhysicsMaterial2D::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return nullptr;
    // The defaults go in before the awake call, so AwakeFromLoad meets a filled-in material.
    material->Reset();
    material->AwakeFromLoad(kAwakeFromCode);
    material->SetName(name != nullptr ? name : "");
    return material;
}
