#pragma once
// Making the GenericBinding of a curve: transform bindings from a path and one of the four transform
// attributes, and property bindings from a path, the bound class, the script and the property path.
// A float curve of a script field declared as an enumeration is marked discrete; a float curve on the
// animator whose property is a humanoid curve name binds that curve's slot (custom type
// kMuscleBindingType, the attribute being the slot); any other property is offered to the binding
// interfaces registered for its class, and the first that accepts it gives its custom type.
//
// Threads: main thread (the hooks read scripts and the binding registry). The context is filled once,
// before any clip is compiled, and read-only after that.

#include <cstdint>

#include "Runtime/Interfaces/AnimationBinding.h"

namespace vovoraz
{

// Attributes of transform bindings.
inline constexpr uint32_t kBindTransformPosition = 1;
inline constexpr uint32_t kBindTransformRotation = 2;
inline constexpr uint32_t kBindTransformScale = 3;
inline constexpr uint32_t kBindTransformEuler = 4;

// The custom type of a humanoid curve bound to the animator.
inline constexpr uint8_t kMuscleBindingType = 8;

inline constexpr int32_t kBindingTransformClassID = 4;
inline constexpr int32_t kBindingAnimatorClassID = 95;
inline constexpr int32_t kBindingScriptBehaviourClassID = 114;

// The look-ups a binding needs beyond its texts; a null hook answers "no".
struct GenericBindingContext
{
    // The humanoid slot of a property-name hash, -1 when the name is none.
    int (*findMuscleSlot)(uint32_t nameHash) = nullptr;
    // Whether the managed class of the script with this instance ID has a field of that name whose type
    // is an enumeration.
    bool (*isEnumerationField)(int32_t scriptInstanceID, const char* fieldName) = nullptr;
    // Offers the property of the class to the registered binding interfaces: the custom type of the
    // first that accepts it, which has filled out (custom type included); 0 when none does.
    int32_t (*generateCustomBinding)(int32_t classID, const char* propertyPath, bool objectReference,
                                     GenericBinding& out) = nullptr;
};

// The process-wide context: slots from the muscle curve names, enumeration fields from the scripting
// layer's services and custom types from the animation module's binding registry.
const GenericBindingContext& GetGenericBindingContext();

// Path hash CRC-32(path), the attribute, the transform class, no flags and no script.
GenericBinding CreateTransformBinding(const char* path, uint32_t attribute);

// Path hash and attribute hash (CRC-32 of the texts), the class ID (-1 for none), the script and the
// object-reference flag; then, for float curves, the discrete flag of a script's enumeration field; a
// float curve on the animator naming a humanoid curve binds its slot; otherwise the custom type of the
// first registered interface that accepts the property (it may rewrite the attribute).
void CreateGenericBinding(const GenericBindingContext& context, const char* path, int32_t classID,
                          const PPtr<Object>& script, const char* attribute, bool objectReference,
                          GenericBinding& out);

inline bool IsMuscleBinding(const GenericBinding& binding)
{
    return binding.typeID == kBindingAnimatorClassID && binding.customType == kMuscleBindingType;
}

inline bool IsTransformBinding(const GenericBinding& binding)
{
    return binding.typeID == kBindingTransformClassID;
}

} // namespace vovoraz

namespace vovoraz
{
// Floats per value of a binding: 3 for position, scale and Euler rotation, 4 for a quaternion
// rotation, 1 for anything else.
inline uint32_t BindingValueCount(const GenericBinding& binding)
{
    if (!IsTransformBinding(binding) || binding.isPPtrCurve != 0)
        return 1;
    return binding.attribute == kBindTransformRotation ? 4u
           : binding.attribute == kBindTransformPosition || binding.attribute == kBindTransformScale ||
                   binding.attribute == kBindTransformEuler
               ? 3u
               : 1u;
}
} // namespace vovoraz
