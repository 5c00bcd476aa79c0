// RazezAraruz.PropertyName and RazezAraruz.PropertyNameUtils (see CoreModuleRecords.h and
// CoreModulePropertyName.h).

#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleManagedNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
// The id comes from the engine through an out pointer; the constructor and the implicit conversion
// both end here, so one text gives the same id by either route.
PropertyName PropertyNameUtils::PropertyNameFromString(scripting::String* name)
{
    // The id starts at zero so the result is initialised before its address is handed to the
    // internal call.
    PropertyName result{0};
    RazezAraruz::PropertyNameUtils::s_PropertyNameFromString_Injected(name, &result);
    return result;
}

void PropertyName::ConstructFromString(scripting::String* name)
{
    id = PropertyNameUtils::PropertyNameFromString(name).id;
}

PropertyName PropertyName::op_Implicit(scripting::String* name)
{
    return PropertyNameUtils::PropertyNameFromString(name);
}

bool PropertyName::Equals(scripting::Object* other) const
{
    // The class must match exactly before the unbox, because the cast below reads the payload as a
    // PropertyName. A null or a boxed value of another class is simply unequal.
    if (other == nullptr ||
        scripting::ObjectGetClass(other) != scripting::ManagedClassOf<PropertyName>::Get())
        return false;
    // Only ids are compared, so two texts that the engine maps to the same id count as equal.
    return static_cast<const PropertyName*>(scripting::ObjectUnbox(other))->id == id;
}

scripting::String* PropertyName::ToString() const
{
    // The source text is not kept, so only the number can be shown: an id of 42 prints as
    // PropertyName(42).
    const std::string text = "PropertyName(" + std::to_string(id) + ")";
    scripting::String* result = scripting::StringNew(text.c_str());
    // A failed allocation becomes a managed exception here, so callers never get a null string
    // back.
    if (result == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    return result;
}
} // namespace RazezAraruz

using RazezAraruz::PropertyName;
using RazezAraruz::PropertyNameUtils;

using namespace RazezAraruz;

namespace RazezAraruz
{
// One member list serves two passes, this one and the registration block below, so a member is
// added in the list and not in either place by hand.
#define SCRIPTING_MEMBERS_DEFINE PropertyName
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(PropertyName, "RazezAraruz", "PropertyName", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.members.inc"
}
using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PropertyNameUtils
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyNameUtils.members.inc"
} // namespace RazezAraruz

SCRIPTING_CLASS(PropertyNameUtils, "RazezAraruz", "PropertyNameUtils", RazezAraruz::kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyNameUtils.members.inc"
}
