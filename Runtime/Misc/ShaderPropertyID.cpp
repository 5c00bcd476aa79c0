#include "Runtime/Misc/ShaderPropertyID.h"

#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/CoreString.h"

int32_t PropertyIDFromManagedName(const scripting::String* name)
{
    if (name == nullptr)
        return kFastPropertyNameUninitialized;
    core::string text;
    // A text that does not convert would otherwise register as "" and answer ID 0.
    if (!ManagedStringToCoreString(text, name))
        return kFastPropertyNameUninitialized;
    FastPropertyName property;
    FastPropertyNameInit(&property, text.c_str());
    return property.index;
}
