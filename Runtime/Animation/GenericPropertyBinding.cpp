/*
 * Keeps the registered properties in parallel arrays, one slot per property, and serves curve
 * reads and writes through them. A name becomes a hash and then a slot: ResolveAttribute stores
 * the hash in a GenericBinding, BindAttribute looks it up again and stores the slot and the
 * component in a BoundCurve, and GetValue and SetValue index the accessor arrays with that slot.
 * Slots are appended and never moved, so a slot number held in a BoundCurve keeps its meaning.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

// A null name gives 0, which is also a possible CRC-32, so a caller that must tell the two apart
// has to test the pointer itself, as ResolveAttribute does.
uint32_t GenericPropertyNameHash(const char* name)
{
    return name == nullptr ? 0u : ComputeCrc32(name, std::strlen(name));
}

int32_t GenericPropertyBinding::FindIndex(uint32_t hash) const
{
    // The scan stops at m_Count because unused slots hold the hash 0 and would otherwise match a
    // key of 0.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_NameHashes[i] == hash)
            return i;
    }
    return -1;
}

// Must pass before an accessor is called: slots from m_Count on hold null function pointers, and
// the accessors take the component by reference.
bool GenericPropertyBinding::IsBound(const BoundCurve& bound) const
{
    return bound.targetObject != nullptr && bound.bindingIndex >= 0 && bound.bindingIndex < m_Count;
}

float GenericPropertyBinding::GetValue(const BoundCurve& bound) const
{
    if (!IsBound(bound))
    {
        ErrorStringMsg("GenericPropertyBinding: property %d is not bound", bound.bindingIndex);
        return 0.0f;
    }
    return m_Getters[bound.bindingIndex](*bound.targetObject);
}

void GenericPropertyBinding::SetValue(const BoundCurve& bound, float value) const
{
    if (!IsBound(bound))
    {
        ErrorStringMsg("GenericPropertyBinding: property %d is not bound", bound.bindingIndex);
        return;
    }
    m_Setters[bound.bindingIndex](*bound.targetObject, value);
}

// The properties are floats, so object references have no storage here: writes are dropped, reads
// give 0, and ResolveAttribute refuses such curves beforehand.
void GenericPropertyBinding::SetObjectValue(const BoundCurve&, int32_t) const {}

int32_t GenericPropertyBinding::GetObjectValue(const BoundCurve&) const
{
    return 0;
}

bool GenericPropertyBinding::ResolveAttribute(const char* propertyName, bool objectReference,
                                              GenericBinding& out) const
{
    const uint32_t hash = GenericPropertyNameHash(propertyName);
    const int32_t index = propertyName == nullptr ? -1 : FindIndex(hash);
    // On refusal out is left as it was; its fields are written after both tests have passed.
    if (index < 0 || objectReference)
        return false;
    out.attribute = hash;
    out.isDiscreteCurve = m_Discrete[index];
    return true;
}

const AnimationValueType* GenericPropertyBinding::BindAttribute(Object& target, const GenericBinding& binding,
                                                                BoundCurve& out) const
{
    const int32_t index = FindIndex(binding.attribute);
    if (index < 0 || binding.isPPtrCurve != 0 || !target.Is<Component>())
        return nullptr;
    // The getters and setters run on the component bound here: without it every later read and write
    // would be refused as unbound.
    out.bindingIndex = index;
    // The cast relies on the Is<Component> test above.
    out.targetObject = static_cast<Component*>(&target);
    return m_ValueTypes[index];
}

core::string GenericPropertyBinding::SerializedPropertyPathToCurveAttribute(Object&, const char*) const
{
    return core::string(kMemString);
}

core::string GenericPropertyBinding::CurveAttributeToSerializedPropertyPath(Object&,
                                                                            const GenericBinding&) const
{
    return core::string(kMemString);
}

GenericPropertyBinding* CreateGenericPropertyBinding()
{
    return NEW_WITH_LABEL(GenericPropertyBinding, kMemAnimation)();
}

void DestroyGenericPropertyBinding(GenericPropertyBinding* binding)
{
    DeleteWithLabel(binding, kMemAnimation);
}

int32_t GenericPropertyBindingRegister(GenericPropertyBinding& binding, const char* propertyName,
                                       const AnimationValueType* valueType, GenericPropertyGetter getter,
                                       GenericPropertySetter setter, bool discrete)
{
    if (propertyName == nullptr || valueType == nullptr || getter == nullptr || setter == nullptr)
    {
        ErrorStringMsg("GenericPropertyBinding: property \"%s\" needs a name, a value type, a getter and a "
                       "setter; it is not registered",
                       propertyName != nullptr ? propertyName : "(null)");
        return -1;
    }
    if (binding.m_Count >= kMaxGenericProperties)
    {
        ErrorStringMsg("GenericPropertyBinding: at most %d properties per binding; \"%s\" is not registered",
                       kMaxGenericProperties, propertyName);
        return -1;
    }
    const int32_t index = binding.m_Count;
    binding.m_NameHashes[index] = GenericPropertyNameHash(propertyName);
    binding.m_Getters[index] = getter;
    binding.m_Setters[index] = setter;
    binding.m_ValueTypes[index] = valueType;
    binding.m_Discrete[index] = discrete ? 1 : 0;
    // The result is the new count, not the slot: the first property goes to slot 0 and returns 1,
    // so its slot is the result minus one.
    binding.m_Count = index + 1;
    return binding.m_Count;
}

bool RegisterGenericPropertyBinding(const RuntimeTypeRecord* type, int32_t bindingKind,
                                    GenericPropertyBinding* binding)
{
    // A null binding also gives false, before the animation module is asked for.
    if (binding == nullptr)
        return false;
    IAnimation* animation = GetIAnimation();
    if (animation == nullptr)
        return false;
    animation->RegisterBindingInterface(type, bindingKind, binding);
    return true;
}
