// Finalizers through the collector's finalization queue, run on demand. Registration is unordered:
// as in the managed runtime, objects reachable from a finalizable object may be finalized in any
// order relative to it, and cycles of finalizable objects are still reclaimed.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"

#include <gc/javaxfc.h>

#include <atomic>
#include <mutex>
#include <string>

namespace scripting
{
namespace
{
std::once_flag g_OnDemandOnce;
thread_local bool t_RunningFinalizers = false;
// Finalizers run so far (GC_finalize_all does not count them).
std::atomic<std::size_t> g_FinalizersRun{0};

// Cached on the class record, so the allocation path reads it without a lock. Racing first lookups
// work out the same method and store the same value.
MethodRecord* FinalizerOf(ClassRecord* klass)
{
    if (klass->m_FinalizerKnown.load(std::memory_order_acquire))
        return klass->m_Finalizer.load(std::memory_order_relaxed);
    MethodRecord* method = nullptr;
    if (klass->m_Kind == ClassKind::kClass)
    {
        method = ClassFindMethod(klass, "Finalize", 0, kFindInstanceOnly);
        if (method != nullptr && method->m_Invoker == nullptr)
            method = nullptr;
    }
    klass->m_Finalizer.store(method, std::memory_order_relaxed);
    klass->m_FinalizerKnown.store(true, std::memory_order_release);
    return method;
}

void RunFinalizer(void* object, void* clientData)
{
    auto* method = static_cast<MethodRecord*>(clientData);
    g_FinalizersRun.fetch_add(1, std::memory_order_relaxed);
    Exception* exception = nullptr;
    RuntimeInvoke(method, object, nullptr, 0, &exception);
    if (exception != nullptr)
    {
        std::string message;
        StringToUtf8(ExceptionGetMessage(exception), message);
        detail::Log(LogLevel::kError, "Exception in the finalizer of %s: %s",
                    static_cast<Object*>(object)->m_Class->m_Name.c_str(), message.c_str());
    }
}

void Register(Object* object, MethodRecord* method)
{
    // From now on the collector only queues finalizers; they run in FinalizersRun.
    std::call_once(g_OnDemandOnce, [] { GC_set_finalize_on_demand(1); });
    GC_register_finalizer_no_order(object, &RunFinalizer, method, nullptr, nullptr);
}

// The checks of both runs: an attached thread, not inside a finalizer. True when the run may go on.
bool BeginRun(const char* caller)
{
    detail::EnsureRuntimeInitialized();
    if (!ThreadIsAttached())
    {
        detail::Log(LogLevel::kError, "%s called on a thread not attached to the runtime", caller);
        return false;
    }
    if (t_RunningFinalizers)
        return false;
    t_RunningFinalizers = true;
    return true;
}
} // namespace

std::size_t FinalizersRun()
{
    if (!BeginRun("FinalizersRun"))
        return 0;
    const int count = GC_invoke_finalizers();
    t_RunningFinalizers = false;
    return count > 0 ? static_cast<std::size_t>(count) : 0;
}

std::size_t FinalizersRunAll()
{
    if (!BeginRun("FinalizersRunAll"))
        return 0;
    const std::size_t before = g_FinalizersRun.load(std::memory_order_relaxed);
    // Queued ones first, then every registration left; GC_finalize_all repeats until none remains.
    GC_invoke_finalizers();
    GC_finalize_all();
    t_RunningFinalizers = false;
    return g_FinalizersRun.load(std::memory_order_relaxed) - before;
}

bool FinalizersPending()
{
    detail::EnsureRuntimeInitialized();
    return GC_should_invoke_finalizers() != 0;
}

void GCSuppressFinalize(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    if (FinalizerOf(object->m_Class) != nullptr)
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

void GCReRegisterForFinalize(Object* object)
{
    if (object == nullptr)
        RaiseArgumentNull("obj");
    if (MethodRecord* method = FinalizerOf(object->m_Class))
        Register(object, method);
}

namespace detail
{
bool ClassHasFinalizer(ClassRecord* klass)
{
    return FinalizerOf(klass) != nullptr;
}

void RegisterFinalizerIfNeeded(Object* object)
{
    if (object == nullptr)
        return;
    if (MethodRecord* method = FinalizerOf(object->m_Class))
        Register(object, method);
}
} // namespace detail
} // namespace scripting
