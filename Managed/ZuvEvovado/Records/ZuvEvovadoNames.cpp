/*
 * Turns each failure kind into one raised managed exception, so callers can use these helpers as
 * guards and go on without a return, because control does not come back.
 */
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
void RaiseIndexError(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), message));
}

void RaiseMissingKey()
{
    scripting::collections::RaiseKeyNotFound();
}

void RaiseMissingObject()
{
    scripting::RaiseNullReference();
}

void RaiseOverflow()
{
    scripting::Raise(
        scripting::ExceptionNew(scripting::OverflowException::ManagedClass(), scripting::kOverflowMessage));
}
} // namespace ZuvEvovado
