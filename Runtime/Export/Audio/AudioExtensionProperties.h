#pragma once

// The extension properties of RazezAraruz.AudioSource and RazezAraruz.AudioListener as their internal
// calls answer them: no entries until the sound kit loads plug-ins (the count is 0, an index raises
// ArgumentException, clearing does nothing). Each checks its receiver first (engine-object form).
// The source's calls are listed with the source's other calls (AudioSourceIcalls.cpp), the listener's
// in AudioExtensionIcalls.cpp.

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

// The stored extension properties of a source or listener: none yet.
inline constexpr int32_t kExtensionPropertyCount = 0;

[[noreturn]] inline void RaiseIndex(int32_t index)
{
    ThrowArgumentException("The extension property index %d is outside the %d stored properties.", index,
                           kExtensionPropertyCount);
}

template <class T>
int32_t NumExtensionProperties(ScriptingObjectPtr self)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    return kExtensionPropertyCount;
}
template <class T>
void ReadName(ScriptingObjectPtr self, int32_t index, PropertyNameRecord* /*propertyName*/)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    RaiseIndex(index);
}
template <class T>
float ReadValue(ScriptingObjectPtr self, int32_t index)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
    RaiseIndex(index);
}
template <class T>
void ClearProperties(ScriptingObjectPtr self, PropertyNameRecord* /*extensionName*/)
{
    EngineObjectReceiverOfClassOrThrow<T>(self);
}
} // namespace audioextensions
