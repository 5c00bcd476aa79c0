/*
 * Connects shared engine code to the animation area through one module object placed in the
 * IAnimation slot. Binding registrations are forwarded to the generic registry, animator requests
 * to the installed hooks, and playable extensions to property evaluators. Start and stop bracket
 * all of this, and both can be repeated without creating or freeing a second module.
 */
#include "Runtime/Animation/Bindings/AnimationModule.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Bindings/AnimatedPropertyEvaluator.h"
#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Animation/Vovoraz/HumanNameTables.h"

namespace
{
// The running module (made at start under the animation label, freed at stop); null otherwise.
VovorazAnimation* s_Module = nullptr;
AnimatorModuleHooks s_AnimatorHooks;
} // namespace

void SetAnimatorModuleHooks(const AnimatorModuleHooks* hooks)
{
    // A default-constructed set has both pointers null, which the two animator calls below test
    // before use.
    s_AnimatorHooks = hooks != nullptr ? *hooks : AnimatorModuleHooks{};
}

void VovorazAnimation::RegisterBindingInterface(const RuntimeTypeRecord* type, int32_t bindingKind,
                                                IAnimationBinding* binding)
{
    // Without a registry the registration is dropped silently.
    if (GenericBindingRegistry* registry = GetGenericBindingRegistry())
        registry->RegisterBindingInterface(type, bindingKind, binding);
}

bool VovorazAnimation::MapBonesToSkeleton(Animator& animator, const uint32_t* boneHashes, int32_t count,
                                          uint16_t* outIndices)
{
    if (s_AnimatorHooks.mapBonesToSkeleton == nullptr)
        return false;
    return s_AnimatorHooks.mapBonesToSkeleton(animator, boneHashes, count, outIndices);
}

JobFence* VovorazAnimation::GetAnimatorJobFence(Animator& animator)
{
    return s_AnimatorHooks.getJobFence != nullptr ? s_AnimatorHooks.getJobFence(animator) : nullptr;
}

IAnimatedPropertyEvaluator* VovorazAnimation::CreateAnimatedPropertyEvaluator(Object* clip,
                                                                              scripting::Object* object)
{
    // The type is checked before the cast; an object of another class becomes null, and the
    // factory then answers null.
    AnimationClip* animationClip =
        clip != nullptr && clip->IsDerivedFrom(AnimationClip::GetClassRuntimeType())
            ? static_cast<AnimationClip*>(clip)
            : nullptr;
    // The leading :: selects the free function. Unqualified, the name would find this member and
    // call itself.
    return ::CreateAnimatedPropertyEvaluator(animationClip, object);
}

void VovorazAnimation::DestroyAnimatedPropertyEvaluator(IAnimatedPropertyEvaluator*& holder)
{
    if (holder == nullptr)
        return;
    ::DestroyAnimatedPropertyEvaluator(holder);
    holder = nullptr;
}

void* VovorazAnimation::CreatePlayableExtension(void* argument, scripting::Object* scriptInstance)
{
    // The void pointer holds an IAnimatedPropertyEvaluator pointer, so the release and prepare
    // calls must cast back to exactly that type.
    return CreateAnimatedPropertyEvaluator(static_cast<Object*>(argument), scriptInstance);
}

void VovorazAnimation::ReleasePlayableExtension(void*& extension)
{
    auto* evaluator = static_cast<IAnimatedPropertyEvaluator*>(extension);
    DestroyAnimatedPropertyEvaluator(evaluator);
    // The call above clears only the local pointer, so the caller's must be cleared here.
    extension = nullptr;
}

void VovorazAnimation::PreparePlayableExtension(void* extension, float time,
                                                scripting::Object* scriptInstance)
{
    if (extension != nullptr && scriptInstance != nullptr)
        static_cast<IAnimatedPropertyEvaluator*>(extension)->Evaluate(time, scriptInstance);
}

void StartAnimationModule()
{
    InitHumanNameTables();
    if (s_Module == nullptr)
        s_Module = NEW_WITH_LABEL(VovorazAnimation, kMemAnimation)();
    SetIAnimation(s_Module);
}

void StopAnimationModule()
{
    if (GenericBindingRegistry* registry = GetGenericBindingRegistry())
        registry->Clear();
    ReleaseHumanNameTables();
    if (s_Module == nullptr)
        return;
    // Done before the delete, so the slot never points at a freed module. An implementation
    // someone else has put there is left alone.
    if (GetIAnimation() == s_Module)
        SetIAnimation(nullptr);
    DeleteWithLabel(s_Module, kMemAnimation);
    s_Module = nullptr;
}

VovorazAnimation* GetAnimationModule()
{
    return s_Module;
}
