#include "Runtime/Animation/Vovoraz/GenericBinding.h"

#include <cstring>

#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/Utilities/Crc32.h"

namespace vovoraz
{

namespace
{
uint32_t HashText(const char* text)
{
    return text == nullptr ? ComputeCrc32("", 0) : ComputeCrc32(text, std::strlen(text));
}
} // namespace

const GenericBindingContext& GetGenericBindingContext()
{
    static const GenericBindingContext context{&FindMuscleCurveIndex};
    return context;
}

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
    out = GenericBinding();
    out.path = HashText(path);
    out.attribute = HashText(attribute);
    out.typeID = classID;
    out.script = script;
    out.isPPtrCurve = objectReference ? 1 : 0;
    if (objectReference || classID != kBindingAnimatorClassID || context.findMuscleSlot == nullptr)
        return;
    const int slot = context.findMuscleSlot(out.attribute);
    if (slot >= 0 && slot < kMuscleCurveCount)
    {
        out.attribute = static_cast<uint32_t>(slot);
        out.customType = kMuscleBindingType;
    }
}

} // namespace vovoraz
