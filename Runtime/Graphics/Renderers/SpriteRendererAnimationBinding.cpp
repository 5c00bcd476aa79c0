/*
 * Connects object-reference animation curves to the sprite of a sprite renderer and owns the one
 * instance that does so. ResolveAttribute turns a property name into an attribute index,
 * BindAttribute turns that index and a target into a BoundCurve, and the object getter and setter
 * then work on the component stored there. The binding has no fields; the shared state is the
 * global pointer, set on creation and cleared on destruction.
 */
#include "Runtime/Graphics/Renderers/SpriteRendererAnimationBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"

namespace
{
SpriteRendererAnimationBinding* s_Binding = nullptr;

// Null and any component of another type both give null, so callers need a single check before
// they use the result.
SpriteRenderer* AsSpriteRenderer(Component* component)
{
    return component != nullptr && component->Is<SpriteRenderer>() ? static_cast<SpriteRenderer*>(component)
                                                                   : nullptr;
}
} // namespace

float SpriteRendererAnimationBinding::GetValue(const BoundCurve&) const
{
    return 0.0f;
}

void SpriteRendererAnimationBinding::SetValue(const BoundCurve&, float) const {}

void SpriteRendererAnimationBinding::SetObjectValue(const BoundCurve& bound, int32_t instanceID) const
{
    // SetSprite ignores a sprite equal to the current one, so a curve that yields the same ID on
    // successive evaluations causes no rebuild.
    if (SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject))
        renderer->SetSprite(PPtr<Sprite>::FromInstanceID(instanceID));
}

int32_t SpriteRendererAnimationBinding::GetObjectValue(const BoundCurve& bound) const
{
    const SpriteRenderer* renderer = AsSpriteRenderer(bound.targetObject);
    return renderer != nullptr ? renderer->GetSprite().GetInstanceID() : 0;
}

bool SpriteRendererAnimationBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                      GenericBinding& out) const
{
    // The null test must come before strcmp, which may not be given a null pointer. On failure out
    // is left untouched.
    if (!objectReference || propertyName == nullptr || std::strcmp(propertyName, "m_Sprite") != 0)
        return false;
    out.attribute = 0;
    return true;
}

const AnimationValueType* SpriteRendererAnimationBinding::BindAttribute(Object& target,
                                                                        const GenericBinding& binding,
                                                                        BoundCurve& out) const
{
    // Only the index ResolveAttribute hands out is accepted, and the type test is what makes the
    // static_cast below valid.
    if (binding.attribute != 0 || !target.Is<SpriteRenderer>())
        return nullptr;
    out.bindingIndex = 0;
    out.targetObject = static_cast<SpriteRenderer*>(&target);
    // The animated value is an instance ID, hence the integer type.
    return &kAnimationIntType;
}

core::string SpriteRendererAnimationBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return core::string(kMemString);
}

core::string SpriteRendererAnimationBinding::CurveAttributeToSerializedPropertyPath(Object&,
                                                                                    const GenericBinding&) const
{
    return core::string(kMemString);
}

const RuntimeTypeRecord* SpriteRendererAnimationBinding::GetReferencedType() const
{
    return Sprite::GetClassRuntimeType();
}

bool CreateSpriteRendererAnimationBinding(const RuntimeTypeRecord* spriteRendererType)
{
    if (spriteRendererType == nullptr)
        return false;
    // Registration is tied to making the instance, so repeated calls neither allocate nor register
    // again.
    if (s_Binding == nullptr)
    {
        s_Binding = NEW_WITH_LABEL(SpriteRendererAnimationBinding, kMemAnimation)();
        if (s_Binding == nullptr)
            return false;
        if (IAnimation* animation = GetIAnimation())
            animation->RegisterBindingInterface(spriteRendererType, kSpriteRendererBindingKind, s_Binding);
    }
    return true;
}

void DestroySpriteRendererAnimationBinding()
{
    if (s_Binding == nullptr)
        return;
    DeleteWithLabel(s_Binding, kMemAnimation);
    // Lets a second destroy return early and a later create make a new instance.
    s_Binding = nullptr;
}

SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding()
{
    return s_Binding;
}
