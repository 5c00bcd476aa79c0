#include "Managed/PostProcessing/Utilities/HaltonSequence.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Registration.h"

namespace Vantorel::Post
{
float HaltonSequence::Sample(std::int32_t index, std::int32_t radix)
{
    if (radix < 2)
        scripting::collections::RaiseArgumentOutOfRange("radix", "The radix must be 2 or more.");
    float result = 0.0f;
    float f = 1.0f;
    while (index > 0)
    {
        f /= static_cast<float>(radix);
        result += f * static_cast<float>(index % radix);
        index /= radix;
    }
    return result;
}
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::HaltonSequence, Vantorel::Post::kPostProcessingNamespace, "HaltonSequence",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    builder.Method<&Vantorel::Post::HaltonSequence::Sample>("Sample");
}
