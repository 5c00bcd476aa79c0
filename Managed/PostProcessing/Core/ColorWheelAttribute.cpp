/*
 * Registers the attribute with the scripting runtime as a sealed type whose one field is
 * init-only, so its value is fixed by the constructor, which takes the kind as a plain integer.
 */
#include "Managed/PostProcessing/Core/ColorWheelAttribute.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Registration.h"

SCRIPTING_CLASS(Vantorel::Post::ColorWheelAttribute, Vantorel::Post::kPostProcessingNamespace,
                "ColorWheelAttribute", Vantorel::Post::kPostProcessingFileName)
{
    using Vantorel::Post::ColorWheelAttribute;
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    builder.Field<&ColorWheelAttribute::wheel>("wheel", scripting::kFieldPublic | scripting::kFieldInitOnly);
    builder.Constructor<&ColorWheelAttribute::Construct>();
}
