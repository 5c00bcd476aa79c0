#include "Runtime/BaseClasses/NoReferencesAttribute.h"

namespace
{
// The attribute's identity is this record's address.
constexpr char kNoReferencesAttributeKey = 0;
RegisteredRuntimeTypeAttribute g_NoReferencesAttribute;

const RuntimeTypeAttribute kNoReferencesAttributes[] = {{&kNoReferencesAttributeKey, nullptr}};

// Links the class set into the registry's list before any registration runs.
struct NoReferencesAttributeLink
{
    NoReferencesAttributeLink()
    {
        g_NoReferencesAttribute.key = &kNoReferencesAttributeKey;
        RegisterRuntimeTypeAttribute(&g_NoReferencesAttribute);
    }
};
const NoReferencesAttributeLink g_NoReferencesAttributeLink;
} // namespace

const RegisteredRuntimeTypeAttribute& GetNoReferencesAttribute()
{
    return g_NoReferencesAttribute;
}

ObjectClassRegistrationExtras NoReferencesRegistrationExtras()
{
    ObjectClassRegistrationExtras extras;
    extras.attributes = kNoReferencesAttributes;
    extras.attributeCount = 1;
    return extras;
}
