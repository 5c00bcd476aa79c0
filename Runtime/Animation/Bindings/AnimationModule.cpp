#include "Runtime/Animation/Bindings/AnimationModule.h"

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Animation/Vovoraz/HumanNameTables.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{

class AnimationModule final : public IAnimation
{
public:
    void RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                  IAnimationBinding* binding) override
    {
        if (GenericBindingRegistry* registry = GetGenericBindingRegistry())
            registry->RegisterBindingInterface(type, bindingKind, binding);
    }
};

AnimationModule s_Module;

} // namespace

void StartAnimationModule()
{
    InitHumanNameTables();
    SetIAnimation(&s_Module);
}

void StopAnimationModule()
{
    if (GenericBindingRegistry* registry = GetGenericBindingRegistry())
        registry->Clear();
    ReleaseHumanNameTables();
    if (GetIAnimation() == &s_Module)
        SetIAnimation(nullptr);
}

IAnimation& GetAnimationModule()
{
    return s_Module;
}
