#pragma once

// The domain's unhandled-exception event: handlers (delegates of "System.UnhandledExceptionEventHandler",
// taking the sender and a "System.UnhandledExceptionEventArgs") subscribed to a domain are called,
// in subscription order, when something reports an exception nobody caught. The subscribed delegate
// is kept through a strong GC handle. The sender passed to handlers is null (the runtime has no
// managed domain object). All functions are thread-safe; handlers run on the reporting thread.

#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace scripting
{
struct Exception;

struct UnhandledExceptionEventArgs : Object
{
    SCRIPTING_OBJECT(UnhandledExceptionEventArgs, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/UnhandledExceptionEventArgs.members.inc"
};

struct UnhandledExceptionEventHandler : MulticastDelegate
{
    SCRIPTING_OBJECT(UnhandledExceptionEventHandler, MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/UnhandledExceptionEventHandler.members.inc"
};

// Adds the handler (a delegate of UnhandledExceptionEventHandler) to the domain's event. False, with
// ArgumentException through `exception` (raised when it is null), for a null domain or a handler of
// another class; a null handler changes nothing and answers true.
bool DomainAddUnhandledExceptionHandler(DomainRecord* domain, Delegate* handler, Exception** exception);
// Removes the last run of the handler's invocation list; absent handlers change nothing.
void DomainRemoveUnhandledExceptionHandler(DomainRecord* domain, Delegate* handler);
// The combined handlers, or null.
Delegate* DomainGetUnhandledExceptionHandlers(DomainRecord* domain);
// Calls the handlers with new event arguments. False when none is subscribed. An exception raised by
// a handler stops the walk, is logged and is returned through `handlerException` when given.
bool DomainRaiseUnhandledException(DomainRecord* domain, Object* exceptionObject, bool isTerminating,
                                   Exception** handlerException = nullptr);
} // namespace scripting
