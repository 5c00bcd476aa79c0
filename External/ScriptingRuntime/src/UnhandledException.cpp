// The domain's unhandled-exception event: one combined handler per process (the runtime has one
// domain), kept through a strong GC handle and replaced under a lock.

#include "ScriptingRuntime/UnhandledException.h"

#include "RuntimeInternal.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

#include <mutex>
#include <string>

namespace scripting
{
namespace
{
std::mutex g_HandlerMutex;
GCHandle g_HandlerHandle = kInvalidGCHandle; // guarded by g_HandlerMutex

// Replaces the stored handler; the caller holds the lock.
void StoreHandlerLocked(Delegate* handler)
{
    const GCHandle next = handler != nullptr ? GCHandleNew(handler, false) : kInvalidGCHandle;
    if (g_HandlerHandle != kInvalidGCHandle)
        GCHandleFree(g_HandlerHandle);
    g_HandlerHandle = next;
}

Delegate* LoadHandlerLocked()
{
    return static_cast<Delegate*>(GCHandleGetTarget(g_HandlerHandle));
}
} // namespace

void UnhandledExceptionEventArgs::Construct(Object* exception, bool isTerminating)
{
    m_ExceptionObject = exception;
    m_IsTerminating = isTerminating;
}

Object* UnhandledExceptionEventArgs::get_ExceptionObject()
{
    return m_ExceptionObject;
}

bool UnhandledExceptionEventArgs::get_IsTerminating()
{
    return m_IsTerminating;
}

void UnhandledExceptionEventHandler::Invoke(Object* sender, UnhandledExceptionEventArgs* e)
{
    void* arguments[] = {sender, e};
    DelegateInvoke(this, arguments, 2, nullptr);
}

bool DomainAddUnhandledExceptionHandler(DomainRecord* domain, Delegate* handler, Exception** exception)
{
    if (domain == nullptr)
    {
        ReportException(ExceptionNewArgumentNull("domain"), exception);
        return false;
    }
    if (handler == nullptr)
        return true;
    if (ObjectIsInstance(handler, UnhandledExceptionEventHandler::ManagedClass()) == nullptr)
    {
        ReportException(
            ExceptionNewArgument("The handler is not an UnhandledExceptionEventHandler.", "value"),
            exception);
        return false;
    }
    std::lock_guard lock(g_HandlerMutex);
    Exception* failure = nullptr;
    Delegate* combined = DelegateCombine(LoadHandlerLocked(), handler, &failure);
    if (failure != nullptr)
    {
        ReportException(failure, exception);
        return false;
    }
    StoreHandlerLocked(combined);
    return true;
}

void DomainRemoveUnhandledExceptionHandler(DomainRecord* domain, Delegate* handler)
{
    if (domain == nullptr || handler == nullptr)
        return;
    std::lock_guard lock(g_HandlerMutex);
    StoreHandlerLocked(DelegateRemove(LoadHandlerLocked(), handler));
}

Delegate* DomainGetUnhandledExceptionHandlers(DomainRecord* domain)
{
    if (domain == nullptr)
        return nullptr;
    std::lock_guard lock(g_HandlerMutex);
    return LoadHandlerLocked();
}

bool DomainRaiseUnhandledException(DomainRecord* domain, Object* exceptionObject, bool isTerminating,
                                   Exception** handlerException)
{
    if (handlerException != nullptr)
        *handlerException = nullptr;
    Delegate* handlers = DomainGetUnhandledExceptionHandlers(domain);
    if (handlers == nullptr)
        return false;
    auto* arguments =
        static_cast<UnhandledExceptionEventArgs*>(ObjectNew(UnhandledExceptionEventArgs::ManagedClass()));
    if (arguments == nullptr)
        return false;
    arguments->Construct(exceptionObject, isTerminating);
    void* invokeArguments[] = {nullptr, arguments};
    Exception* failure = nullptr;
    DelegateInvoke(handlers, invokeArguments, 2, &failure);
    if (failure != nullptr)
    {
        std::string message;
        StringToUtf8(ExceptionGetMessage(failure), message);
        detail::Log(LogLevel::kError, "An unhandled-exception handler raised %s: %s",
                    ClassGetName(ObjectGetClass(failure)), message.c_str());
        if (handlerException != nullptr)
            *handlerException = failure;
    }
    return true;
}
#define SCRIPTING_MEMBERS_DEFINE UnhandledExceptionEventArgs
#include "ScriptingRuntime/UnhandledExceptionEventArgs.members.inc"
#define SCRIPTING_MEMBERS_DEFINE UnhandledExceptionEventHandler
#include "ScriptingRuntime/UnhandledExceptionEventHandler.members.inc"
} // namespace scripting

SCRIPTING_CLASS(scripting::UnhandledExceptionEventArgs, "System", "UnhandledExceptionEventArgs",
                scripting::kCorlibFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/UnhandledExceptionEventArgs.members.inc"
}

SCRIPTING_CLASS(scripting::UnhandledExceptionEventHandler, "System", "UnhandledExceptionEventHandler",
                scripting::kCorlibFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "ScriptingRuntime/UnhandledExceptionEventHandler.members.inc"
}
