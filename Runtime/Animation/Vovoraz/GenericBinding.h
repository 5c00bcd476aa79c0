#pragma once
// Making the GenericBinding of a curve: transform bindings from a path and one of the four transform
// attributes, and property bindings from a path, the bound class, the script and the property path,
// where a float curve on the animator whose property is a humanoid curve name binds that curve's slot
// (custom type kMuscleBindingType, the attribute being the slot).
//
// Threads: the context is filled once, before any clip is compiled, and read-only after that.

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

struct GenericBindingContext
{
    // The humanoid slot of a property-name hash, -1 when the name is none.
    int (*findMuscleSlot)(uint32_t nameHash) = nullptr;
};

// The process-wide context, looking slots up in the muscle curve names.
const GenericBindingContext& GetGenericBindingContext();

// Path hash CRC-32(path), the attribute, the transform class, no flags and no script.
GenericBinding CreateTransformBinding(const char* path, uint32_t attribute);

// Path hash and attribute hash (CRC-32 of the texts), the class ID (-1 for none), the script and the
// object-reference flag; a float curve on the animator naming a humanoid curve binds its slot.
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
