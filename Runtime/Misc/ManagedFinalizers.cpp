/*
 * Three entry points share one gate and return how many finalizers ran. They differ in what comes
 * first: a check for pending work, a full collection, or nothing.
 */
#include "Runtime/Misc/ManagedFinalizers.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/CurrentThread.h"
#include "ScriptingRuntime/Finalizers.h"
#include "ScriptingRuntime/Runtime.h"

namespace
{
bool MayRunFinalizers()
{
    // Tested before the thread, so an off-thread call while the runtime is down returns without
    // logging.
    if (!scripting::RuntimeIsInitialized())
        return false;
    if (!IsMainThread())
    {
        ErrorString("Managed finalizers run only on the main thread.");
        return false;
    }
    return true;
}
} // namespace

size_t RunManagedFinalizers()
{
    if (!MayRunFinalizers() || !scripting::FinalizersPending())
        return 0;
    return scripting::FinalizersRun();
}

size_t RunManagedFinalizersAtShutdown()
{
    if (!MayRunFinalizers())
        return 0;
    scripting::CollectGarbage();
    return scripting::FinalizersRun();
}

size_t RunAllManagedFinalizersAtExit()
{
    if (!MayRunFinalizers())
        return 0;
    return scripting::FinalizersRunAll();
}
