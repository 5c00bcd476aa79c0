// MarshalDirectiveException and the refusal of records with reference fields.

#include "ScriptingRuntime/Interop.h"

#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Registration.h"

#include <string>

namespace scripting
{
// Builds the message for a reference-type field that cannot be marshaled and raises it as a
// managed MarshalDirectiveException, so control leaves through a C++ throw and does not come back
// to the caller.
void RaiseReferenceFieldNotMarshalable(const char* fieldName, const char* typeName)
{
    // A null name becomes an empty string, because adding a null char pointer to a std::string is
    // undefined behaviour.
    const std::string message = std::string("Cannot marshal field '") + (fieldName ? fieldName : "") +
                                "' of type '" + (typeName ? typeName : "") +
                                "': Reference type field marshaling is not supported.";
    Raise(ExceptionNew(MarshalDirectiveException::ManagedClass(), message.c_str()));
}
} // namespace scripting

SCRIPTING_CLASS(scripting::MarshalDirectiveException, "System.Runtime.InteropServices",
                "MarshalDirectiveException", scripting::kCorlibFileName)
{
}
