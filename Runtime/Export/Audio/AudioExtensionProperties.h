#pragma once

// The extension properties of RazezAraruz.AudioSource and RazezAraruz.AudioListener as their internal
// calls answer them: the object's list of (extension name, property name, value) entries. A read at
// an index outside the list answers 0; clearing removes every entry of one extension name. Each
// checks its receiver first (engine-object form). The source's calls are listed with the source's
// other calls (AudioSourceIcalls.cpp), the listener's in AudioExtensionIcalls.cpp.

#include <cstdint>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace audioextensions
{
// A PropertyName as scripts pass it: its identifier.
struct PropertyNameRecord
{
    int32_t id;
};

template <class T>
int32_t NumExtensionProperties(ScriptingObjectPtr self)
{
    return int32_t(EngineObjectReceiverOfClassOrThrow<T>(self).GetExtensionProperties().size());
}
template <class T>
void ReadExtensionName(ScriptingObjectPtr self, int32_t index, PropertyNameRecord* name)
{
    const int32_t id = EngineObjectReceiverOfClassOrThrow<T>(self).ReadExtensionName(index);
    if (name != nullptr)
        name->id = id;
}
template <class T>
void ReadPropertyName(ScriptingObjectPtr self, int32_t index, PropertyNameRecord* name)
{
    const int32_t id = EngineObjectReceiverOfClassOrThrow<T>(self).ReadExtensionPropertyName(index);
    if (name != nullptr)
        name->id = id;
}
template <class T>
float ReadValue(ScriptingObjectPtr self, int32_t index)
{
    return EngineObjectReceiverOfClassOrThrow<T>(self).ReadExtensionPropertyValue(index);
}
template <class T>
void ClearProperties(ScriptingObjectPtr self, PropertyNameRecord* extensionName)
{
    T& object = EngineObjectReceiverOfClassOrThrow<T>(self);
    if (extensionName != nullptr)
        object.ClearExtensionProperties(extensionName->id);
}
} // namespace audioextensions
