#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"

namespace
{
constexpr char kEnabledProperty[] = "m_Enabled";
constexpr float kEnabledThreshold = 0.001f;

MonoBehaviourPropertyBinding* s_Binding = nullptr;

Behaviour* TargetBehaviour(const BoundCurve& bound)
{
    Component* target = bound.targetObject;
    return target != nullptr && target->Is<Behaviour>() ? static_cast<Behaviour*>(target) : nullptr;
}
} // namespace

float MonoBehaviourPropertyBinding::GetValue(const BoundCurve& bound) const
{
    Behaviour* behaviour = TargetBehaviour(bound);
    return behaviour != nullptr && behaviour->GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    if (Behaviour* behaviour = TargetBehaviour(bound))
        behaviour->SetEnabled(value < -kEnabledThreshold || value > kEnabledThreshold);
}

void MonoBehaviourPropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t MonoBehaviourPropertyBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

bool MonoBehaviourPropertyBinding::ResolveAttribute(Object&, const char* propertyName, bool objectReference,
                                                    GenericBinding& out) const
{
    if (propertyName == nullptr || objectReference || std::strcmp(propertyName, kEnabledProperty) != 0)
        return false;
    out.attribute = 0;
    out.isPPtrCurve = 0;
    return true;
}

const AnimationValueType* MonoBehaviourPropertyBinding::BindAttribute(Object& target, const GenericBinding&,
                                                                      BoundCurve& out) const
{
    out.bindingIndex = 0;
    out.targetObject = target.Is<Behaviour>() ? static_cast<Component*>(&target) : nullptr;
    return &kAnimationBoolType;
}

core::string MonoBehaviourPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return core::string(kMemString);
}

core::string MonoBehaviourPropertyBinding::CurveAttributeToSerializedPropertyPath(Object&,
                                                                                  const GenericBinding&) const
{
    return core::string(kMemString);
}

bool CreateMonoBehaviourPropertyBinding()
{
    IAnimation* animation = GetIAnimation();
    if (s_Binding != nullptr || animation == nullptr)
        return false;
    s_Binding = NEW_WITH_LABEL(MonoBehaviourPropertyBinding, kMemAnimation)();
    if (s_Binding == nullptr)
        return false;
    animation->RegisterBinding(MonoBehaviour::GetClassRuntimeType(), kMonoBehaviourBindingID, s_Binding);
    return true;
}

void DestroyMonoBehaviourPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    DeleteWithLabel(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return s_Binding;
}
