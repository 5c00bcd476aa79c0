#include "Runtime/Animation/Bindings/AnimationModule.h"

#include "Runtime/Animation/Bindings/AnimatedPropertyEvaluator.h"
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

    // A script playable's extension is the evaluator of its clip's float curves over its behaviour's
    // fields: the argument is the clip (null makes none).
    void* CreatePlayableExtension(void* argument, scripting::Object* scriptInstance) override
    {
        IAnimatedPropertyEvaluator* evaluator =
            CreateAnimatedPropertyEvaluator(static_cast<AnimationClip*>(argument), scriptInstance);
        return evaluator;
    }
    void ReleasePlayableExtension(void*& extension) override
    {
        DestroyAnimatedPropertyEvaluator(static_cast<IAnimatedPropertyEvaluator*>(extension));
        extension = nullptr;
    }
    void PreparePlayableExtension(void* extension, float time, scripting::Object* scriptInstance) override
    {
        if (extension != nullptr)
            static_cast<IAnimatedPropertyEvaluator*>(extension)->Evaluate(time, scriptInstance);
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
