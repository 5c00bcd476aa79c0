#include "Managed/PostProcessing/Core/EffectRenderContext.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(Vantorel::Post::EffectRenderContext, Vantorel::Post::kPostProcessingNamespace,
                "EffectRenderContext", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
}
