#pragma once
// The interface through which the animation system reads and writes an animated property of a
// component that has no serialized-field path. A component class builds one binding object and
// registers it for its class with the animation module (IAnimation::RegisterBinding); the module then
// resolves curve attributes through it once and reads or writes floats each evaluation.
//
// Ownership: the registering class owns its binding object; the module only points at it.
// Threads: bindings are immutable once registered; their operations may run on the animation jobs.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class Component;
class Object;

// The animation system's value-type records; bindings answer one of these (by address) from
// BindAttribute.
struct AnimationValueType
{
    const char* name;
};
inline constexpr AnimationValueType kAnimationFloatType{"float"};
inline constexpr AnimationValueType kAnimationBoolType{"bool"};
inline constexpr AnimationValueType kAnimationIntType{"int"};

// A curve's binding as the animation system stores it: the attribute is the binding's own key
// (a name hash for generic bindings).
struct GenericBinding
{
    uint32_t path = 0;
    uint32_t attribute = 0;
    uint8_t isPPtrCurve = 0;     // an object-reference curve
    uint8_t isDiscreteCurve = 0; // animated in whole steps
};

// A bound property: the index the binding answered and the component it acts on.
struct BoundCurve
{
    int32_t bindingIndex = -1;
    Component* targetObject = nullptr;
};

class IAnimationBinding
{
public:
    virtual float GetValue(const BoundCurve& bound) const = 0;
    virtual void SetValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetObjectValue(const BoundCurve& bound, int32_t instanceID) const = 0;
    virtual int32_t GetObjectValue(const BoundCurve& bound) const = 0;
    // Turns a property name into a binding; false when the name is unknown or cannot be animated as
    // asked.
    virtual bool ResolveAttribute(Object& target, const char* propertyName, bool objectReference,
                                  GenericBinding& out) const = 0;
    // The value type of the binding's property, with its index in out; null when there is none.
    virtual const AnimationValueType* BindAttribute(Object& target, const GenericBinding& binding,
                                                    BoundCurve& out) const = 0;
    virtual core::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const = 0;
    virtual core::string CurveAttributeToSerializedPropertyPath(Object& target,
                                                                const GenericBinding& binding) const = 0;

protected:
    ~IAnimationBinding() = default;
};
