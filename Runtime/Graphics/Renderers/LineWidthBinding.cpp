/*
 * Lets animation read and write the width multiplier of line parameters through a generic float
 * property. Each owner has a slot holding its binding and the accessor that finds the parameters
 * in a component. Registration fills the slot once and attaches the binding to a type; the getter
 * and setter go through the slot's accessor, so it must stay set while the binding can be called.
 */
#include "Runtime/Graphics/Renderers/LineWidthBinding.h"

#include "Runtime/Animation/GenericPropertyBinding.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
struct OwnerSlot
{
    GenericPropertyBinding* binding = nullptr;
    LineParametersAccess access = nullptr;
};
OwnerSlot s_Slots[kLineWidthBindingOwnerCount];

OwnerSlot* SlotOf(LineWidthBindingOwner owner)
{
    const int32_t index = static_cast<int32_t>(owner);
    if (index < 0 || index >= kLineWidthBindingOwnerCount)
    {
        ErrorStringMsg("Line width binding: unknown owner %d", index);
        return nullptr;
    }
    return &s_Slots[index];
}

// The getters and setters take no context, so each owner has its own pair.
template <int32_t Index>
float GetWidthMultiplier(Component& component)
{
    return s_Slots[Index].access(component)->widthMultiplier;
}

template <int32_t Index>
void SetWidthMultiplier(Component& component, float value)
{
    LineParameters*& params = s_Slots[Index].access(component);
    // The accessor returns a reference to the component's own pointer, so a private copy made here
    // is stored back, and geometry jobs holding the old record keep its width.
    MakeLineParametersUnique(params)->widthMultiplier = value;
}

template <int32_t Index>
GenericPropertyBinding* MakeBinding()
{
    GenericPropertyBinding* binding = CreateGenericPropertyBinding();
    GenericPropertyBindingRegister(*binding, kLineWidthPropertyName, &kAnimationFloatType,
                                   &GetWidthMultiplier<Index>, &SetWidthMultiplier<Index>, false);
    return binding;
}
} // namespace

bool RegisterLineWidthBinding(LineWidthBindingOwner owner, const RuntimeTypeRecord* type,
                              LineParametersAccess access)
{
    OwnerSlot* slot = SlotOf(owner);
    if (slot == nullptr || type == nullptr || access == nullptr || GetIAnimation() == nullptr)
        return false;
    // A further registration for the same owner keeps the first accessor and binding and only
    // registers them for the given type.
    if (slot->binding == nullptr)
    {
        slot->access = access;
        // The template index must equal the owner's numeric value, because SlotOf fills the slot
        // by that value and the getter reads it by index.
        slot->binding = owner == LineWidthBindingOwner::kLineRenderer ? MakeBinding<0>() : MakeBinding<1>();
    }
    return RegisterGenericPropertyBinding(type, kLineWidthBindingKind, slot->binding);
}

void UnregisterLineWidthBinding(LineWidthBindingOwner owner)
{
    OwnerSlot* slot = SlotOf(owner);
    if (slot == nullptr || slot->binding == nullptr)
        return;
    DestroyGenericPropertyBinding(slot->binding);
    slot->binding = nullptr;
    slot->access = nullptr;
}

GenericPropertyBinding* GetLineWidthBinding(LineWidthBindingOwner owner)
{
    OwnerSlot* slot = SlotOf(owner);
    return slot != nullptr ? slot->binding : nullptr;
}
