/*
 * Lets animation curves drive a behaviour's enabled flag, and gives the animation side a table of
 * functions for reaching fields inside script instances. A curve is first matched by name in
 * ResolveAttribute, then tied to its target in BindAttribute, and from then on GetValue and
 * SetValue work on the BoundCurve alone. The function table is separate from that path: it finds
 * the script component, its live instance and a field's kind and offset, then reads or writes the
 * reference slot. Creation registers the binding and installs the table together; destruction
 * takes the table away before freeing the binding.
 */
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Interfaces/ScriptFieldBinding.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

namespace
{
constexpr char kEnabledProperty[] = "m_Enabled";
constexpr float kEnabledThreshold = 0.001f;

MonoBehaviourPropertyBinding* s_Binding = nullptr;

// ---- Script fields for the animation binder ----

Object* FindScriptBehaviour(GameObject& target, int32_t scriptInstanceID)
{
    // Scripts are compared by instance ID, so the script asset is not resolved here. With two
    // components of the same script, the one at the lower index is returned.
    for (size_t i = 0; i < target.GetComponentCount(); ++i)
    {
        Component* component = GameObjectGetComponentAt(target, i);
        if (component != nullptr && component->IsScriptedBehaviour() &&
            static_cast<MonoBehaviour*>(component)->GetScriptPPtr().GetInstanceID() == scriptInstanceID)
            return component;
    }
    return nullptr;
}

void* LiveScriptInstance(Object& behaviour, void*& scriptClass)
{
    // Cleared first so that every null return also leaves the caller with a null class.
    scriptClass = nullptr;
    if (!behaviour.IsScriptedBehaviour())
        return nullptr;
    auto& script = static_cast<MonoBehaviour&>(behaviour);
    ScriptingObjectPtr instance = script.GetInstance();
    if (instance == nullptr || !script.IsInstanceAlive())
        return nullptr;
    scriptClass = ScriptingObjectGetClass(instance);
    return instance;
}

ScriptFieldKind ScriptFieldKindOf(void* scriptClass, const char* fieldName, void*& referenceClass,
                                  int32_t& offset)
{
    referenceClass = nullptr;
    ScriptingFieldPtr field =
        ScriptingClassGetFieldByName(static_cast<ScriptingClassPtr>(scriptClass), fieldName);
    // Written before the type checks, so a field that ends up as kOther, such as a plain number,
    // still reports its offset.
    offset = ManagedFieldOffset(field);
    ScriptingClassPtr type =
        field != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(field)) : nullptr;
    if (type == nullptr)
        return ScriptFieldKind::kOther;
    if (ScriptingClassIsEnum(type))
        return ScriptFieldKind::kEnum;
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().object;
    if (engineObject != nullptr && ScriptingClassIsSubclassOf(type, engineObject))
    {
        referenceClass = type;
        return ScriptFieldKind::kObjectReference;
    }
    return ScriptFieldKind::kOther;
}

int32_t ReadReferenceSlot(const void* slot)
{
    Object* native = NativePtrFromManagedObject(*static_cast<const ScriptingObjectPtr*>(slot));
    return native != nullptr ? native->GetInstanceID() : 0;
}

bool WriteReferenceSlot(void* slot, int32_t instanceID, void* requiredClass)
{
    // An ID that finds no object, or a managed object of the wrong class, is stored as null; the
    // old reference does not stay. If the slot holds A and the ID names a B that requiredClass
    // rules out, the slot becomes null and the result is true. Writing A over A gives false.
    Object* native = ObjectFromInstanceID(instanceID);
    ScriptingObjectPtr managed = native != nullptr ? ManagedObjectForNative(native) : nullptr;
    if (managed != nullptr && requiredClass != nullptr &&
        !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(managed),
                                    static_cast<ScriptingClassPtr>(requiredClass)))
        managed = nullptr;
    ScriptingObjectPtr& stored = *static_cast<ScriptingObjectPtr*>(slot);
    const bool changed = stored != managed;
    stored = managed;
    return changed;
}

void* ClassOfScript(int32_t scriptInstanceID)
{
    MonoScript* script = PPtr<MonoScript>::FromInstanceID(scriptInstanceID);
    return script != nullptr ? MonoScriptGetClass(*script) : nullptr;
}

// The entries are matched to the struct's fields by position, so their order must follow its
// declaration.
constexpr ScriptFieldBindingServices kScriptFieldServices{&FindScriptBehaviour, &LiveScriptInstance,
                                                          &ScriptFieldKindOf,   &ReadReferenceSlot,
                                                          &WriteReferenceSlot,  &ClassOfScript};

// Null for an unbound curve and for a target that is no Behaviour; GetValue then reads 0 and
// SetValue does nothing.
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
    // Examples: 0.0005 disables, 0.5 and -1 enable. A curve blending from 0 to 1 therefore
    // switches the behaviour on just after it leaves 0, not halfway.
    if (Behaviour* behaviour = TargetBehaviour(bound))
        behaviour->SetEnabled(value < -kEnabledThreshold || value > kEnabledThreshold);
}

void MonoBehaviourPropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t MonoBehaviourPropertyBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

bool MonoBehaviourPropertyBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                                    GenericBinding& out) const
{
    if (propertyName == nullptr || objectReference || std::strcmp(propertyName, kEnabledProperty) != 0)
        return false;
    // Only one property is bound, so attribute 0 is enough to name it and BindAttribute need not
    // look at it. On false, out is left untouched.
    out.attribute = 0;
    out.isPPtrCurve = 0;
    return true;
}

const AnimationValueType* MonoBehaviourPropertyBinding::BindAttribute(Object& target, const GenericBinding&,
                                                                      BoundCurve& out) const
{
    out.bindingIndex = 0;
    // A target of another type is stored as null while the bool type is still returned, so such a
    // curve binds but has no effect.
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
    animation->RegisterBindingInterface(MonoBehaviour::GetClassRuntimeType(), kMonoBehaviourBindingID,
                                        s_Binding);
    SetScriptFieldBindingServices(&kScriptFieldServices);
    return true;
}

void DestroyMonoBehaviourPropertyBinding()
{
    if (s_Binding == nullptr)
        return;
    SetScriptFieldBindingServices(nullptr);
    DeleteWithLabel(s_Binding, kMemAnimation);
    s_Binding = nullptr;
}

MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return s_Binding;
}
