#pragma once

// The asynchronous pair of every delegate class (BeginInvoke/EndInvoke): "System.IAsyncResult",
// "System.AsyncCallback" and the result record "System.Runtime.Remoting.Messaging.AsyncResult".
//
// The runtime keeps no thread pool, and the engine's managed objects belong to the thread that made
// them, so a begun invocation runs to its end on the calling thread before BeginInvoke returns
// (CompletedSynchronously is true). What the target raises is kept in the result and raised again by
// EndInvoke; the completion callback then runs with the result, and what it raises leaves BeginInvoke.

#include "ScriptingRuntime/Delegate.h"

#include <cstddef>

namespace scripting
{
// "System.IAsyncResult": AsyncState, IsCompleted, CompletedSynchronously.
struct IAsyncResult : Object
{
    SCRIPTING_OBJECT(IAsyncResult, Object)
};

// "System.AsyncCallback": called with the IAsyncResult of an invocation that has ended.
struct AsyncCallback : MulticastDelegate
{
    SCRIPTING_OBJECT(AsyncCallback, MulticastDelegate)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/AsyncCallback.members.inc"
#include "ScriptingRuntime/MemberTable.h"
};

// One begun invocation of a delegate.
struct AsyncResult : Object
{
    SCRIPTING_OBJECT(AsyncResult, Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "ScriptingRuntime/AsyncResult.members.inc"
};

// Runs the delegate with the arguments (as DelegateInvoke) and gives the ended invocation's result,
// after the callback (when not null) has run with it. A null delegate gives NullReferenceException; a
// combined delegate ArgumentException ("The delegate must have only one target."); both before the
// target runs. Those and the callback's exception come back through `exception` (raised when it is
// null) with a null result.
AsyncResult* DelegateBeginInvoke(Delegate* delegate, void* const* arguments, std::size_t argumentCount,
                                 AsyncCallback* callback, Object* state, Exception** exception);
// The result of the invocation BeginInvoke began on this delegate, or the exception its target raised.
// A null delegate gives NullReferenceException, a null result ArgumentNullException; a result of
// another delegate, or one already ended, InvalidOperationException.
Object* DelegateEndInvoke(Delegate* delegate, Object* result, Exception** exception);
} // namespace scripting
