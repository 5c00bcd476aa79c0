/*
 * Turns a curve's path and property texts into the hashed GenericBinding records that the
 * animation set code merges by. The property route fills the plain fields first, then refines them
 * in order: discrete flag, humanoid slot, registered interface. Look-ups beyond the texts go
 * through the context's function pointers, so the caller decides which are available.
 */
#include "Runtime/Animation/Vovoraz/GenericBinding.h"

#include <cstring>

#include "Runtime/Animation/Bindings/GenericPropertyBinder.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

namespace
{
uint32_t HashText(const char* text)
{
    // Null hashes like an empty text, which also keeps it away from strlen.
    return text == nullptr ? ComputeCrc32("", 0) : ComputeCrc32(text, std::strlen(text));
}

int32_t GenerateRegisteredBinding(int32_t classID, const char* propertyPath, bool objectReference,
                                  GenericBinding& out)
{
    // Fetched on each call, so the static context never holds a stale registry pointer.
    const GenericBindingRegistry* registry = GetGenericBindingRegistry();
    return registry != nullptr ? registry->GenerateCustomBinding(TypeReferenceFromClassID(classID),
                                                                 propertyPath, objectReference, out)
                               : 0;
}
} // namespace

const GenericBindingContext& GetGenericBindingContext()
{
    static const GenericBindingContext context{&FindMuscleCurveIndex, &IsEnumerationScriptField,
                                               &GenerateRegisteredBinding};
    return context;
}

// The custom type keeps its default; set building reads it as the rotation order of Euler curves,
// so another order must be set afterwards.
GenericBinding CreateTransformBinding(const char* path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = HashText(path);
    binding.attribute = attribute;
    binding.typeID = kBindingTransformClassID;
    return binding;
}

void CreateGenericBinding(const GenericBindingContext& context, const char* path, int32_t classID,
                          const PPtr<Object>& script, const char* attribute, bool objectReference,
                          GenericBinding& out)
{
    // Clears whatever a reused record held; script must therefore not refer to out.script.
    out = GenericBinding();
    out.path = HashText(path);
    out.attribute = HashText(attribute);
    out.typeID = classID;
    out.script = script;
    out.isPPtrCurve = objectReference ? 1 : 0;
    // An enumeration field takes whole values only: its curve joins the animation set's integer values.
    if (!objectReference && classID == kBindingScriptBehaviourClassID &&
        context.isEnumerationField != nullptr && attribute != nullptr &&
        context.isEnumerationField(script.GetInstanceID(), attribute))
        out.isDiscreteCurve = 1;
    if (!objectReference && classID == kBindingAnimatorClassID && context.findMuscleSlot != nullptr)
    {
        const int slot = context.findMuscleSlot(out.attribute);
        // A slot out of range keeps the name hash and falls through to the registered interfaces.
        if (slot >= 0 && slot < kMuscleCurveCount)
        {
            // Slot 7, say, replaces the hash with 7; returning here keeps an interface from
            // overwriting the pair.
            out.attribute = static_cast<uint32_t>(slot);
            out.customType = kMuscleBindingType;
            return;
        }
    }
    if (context.generateCustomBinding != nullptr && attribute != nullptr)
        context.generateCustomBinding(classID, attribute, objectReference, out);
}

} // namespace vovoraz
