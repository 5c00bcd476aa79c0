// The internal call that turns a name into its 32-bit identifier: RazezAraruz.PropertyNameUtils (the
// identifier exposed references use), the CRC-32 of the name's UTF-8 bytes (CRC32OfManagedString); a
// null or empty name gives 0. It has no receiver. (Animator.StringToHash, the same hash, is answered
// with the animator's calls.)

#include <cstdint>

#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace
{
int32_t NameIdentifier(ScriptingStringPtr name)
{
    return static_cast<int32_t>(CRC32OfManagedString(name));
}

// The managed PropertyName: one 32-bit identifier.
struct PropertyNameRecord
{
    int32_t id;
};

PropertyNameRecord PropertyNameFromManagedString(ScriptingStringPtr name)
{
    PropertyNameRecord record;
    record.id = NameIdentifier(name);
    return record;
}
void PropertyNameUtils_PropertyNameFromString_Injected(ScriptingStringPtr name, PropertyNameRecord* out)
{
    if (out != nullptr)
        *out = PropertyNameFromManagedString(name);
}

} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CoreModulePropertyNameUtils
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyNameUtils.members.inc"
