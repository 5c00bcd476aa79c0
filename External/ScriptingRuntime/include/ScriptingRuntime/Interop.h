#pragma once

// Conversions of managed records to plain native records ("System.Runtime.InteropServices"). Only the
// refusal exists: a record with a reference-type field has no plain native form, and its conversion
// raises MarshalDirectiveException.

#include "ScriptingRuntime/ManagedException.h"

namespace scripting
{
struct MarshalDirectiveException : SystemException
{
    SCRIPTING_OBJECT(MarshalDirectiveException, SystemException)
};

// Raises MarshalDirectiveException "Cannot marshal field '<field>' of type '<type>': Reference type
// field marshaling is not supported.".
[[noreturn]] void RaiseReferenceFieldNotMarshalable(const char* fieldName, const char* typeName);
} // namespace scripting
