/*
 * Builds, hands out and frees a module's block of managed class and method handles, and prepares
 * invocations made through those handles. A build runs under the module's recursive lock and works
 * with two pointers: the table being filled, which the building thread may look up, and the
 * finished one, which accessors read without locking. The first access builds the table and
 * registers it with the domain sequences; later rebuilds and releases come from there. A build
 * counter lets a missing method be reported again after each rebuild but not on each call.
 */
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <cstring>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// Handed out (read-only) when a table cannot be allocated: every row null.
alignas(16) const unsigned char g_ZeroTable[kMaxScriptingClassTableSize] = {};

// The cast only fits the return type. The block is a const object, so a write through this pointer
// is undefined behaviour.
void* ZeroTable()
{
    return const_cast<unsigned char*>(g_ZeroTable);
}

// Class and method handles both come back as void*, because the builder copies them into the table
// as plain pointers.
void* ResolveRow(const char* assemblyFileName, const ScriptingClassRow& row)
{
    switch (row.kind)
    {
        case ScriptingClassRowKind::kRequiredClass:
            return FindManagedClass(assemblyFileName, row.nameSpace, row.className);
        case ScriptingClassRowKind::kOptionalClass:
            return TryFindManagedClass(assemblyFileName, row.nameSpace, row.className);
        case ScriptingClassRowKind::kRequiredMethod:
            return FindManagedMethod(assemblyFileName, row.nameSpace, row.className, row.methodName);
        case ScriptingClassRowKind::kOptionalMethod:
            return TryFindManagedMethod(assemblyFileName, row.nameSpace, row.className, row.methodName);
    }
    // Reached only by a kind outside the four cases; such a row stays null.
    return nullptr;
}

// The zero block has static storage and must never reach the allocator, hence the second test.
void FreeTable(void* table)
{
    if (table != nullptr && table != ZeroTable())
        FREE_WITH_LABEL(kMemScriptManager, table);
}
} // namespace

void* BuildScriptingClassTable(ScriptingClassTableModule& module)
{
    std::lock_guard lock(module.lock);
    // The zero block stands in for a failed table, so a table may not be larger than it: a row
    // offset past 4096 would read beyond the block. This return leaves the module's pointers as
    // they were.
    if (module.tableSize > kMaxScriptingClassTableSize)
    {
        ErrorStringMsg("The scripting-class table of %s is larger than %zu bytes", module.assemblyFileName,
                       kMaxScriptingClassTableSize);
        return ZeroTable();
    }
    void* table = AllocateWithLabel(module.tableSize, 16, kMemScriptManager,
                                    kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    if (table == nullptr)
    {
        ErrorStringMsg("The scripting-class table of %s could not be allocated", module.assemblyFileName);
        return ZeroTable();
    }
    // A re-entrant lookup can read a row before its turn in the loop; zeroing makes that row read
    // as null instead of leftover memory.
    std::memset(table, 0, module.tableSize);

    // Published at once, so a lookup made while the rows resolve (on this thread) finds the table;
    // other threads' accessors wait on the lock until it is complete.
    module.complete.store(nullptr, std::memory_order_release);
    void* replaced = module.current.exchange(table, std::memory_order_acq_rel);
    // Builds can nest on one thread because the lock is recursive. The previous id is kept and put
    // back, so an inner build does not end the outer one's mark.
    const std::thread::id outerBuilder = module.buildingThread.exchange(std::this_thread::get_id());
    for (size_t i = 0; i < module.rowCount; ++i)
    {
        const ScriptingClassRow& row = module.rows[i];
        void* handle = ResolveRow(module.assemblyFileName, row);
        std::memcpy(static_cast<unsigned char*>(table) + row.offset, &handle, sizeof(handle));
    }
    module.buildingThread.store(outerBuilder);
    // Pairs with the acquire load in the accessor: a thread that sees this pointer also sees the
    // rows written before it.
    module.complete.store(table, std::memory_order_release);
    module.buildCount.fetch_add(1, std::memory_order_acq_rel);
    // Nothing refers to the replaced table once the new one is complete.
    if (replaced != table)
        FreeTable(replaced);
    return table;
}

void* GetScriptingClassTable(ScriptingClassTableModule& module)
{
    // The usual path takes no lock. It misses before the first build, during a build and after a
    // release.
    if (void* table = module.complete.load(std::memory_order_acquire))
        return table;
    std::lock_guard lock(module.lock);
    // Another thread may have finished the table while this one waited for the lock; without this
    // second look it would be built twice.
    if (void* table = module.complete.load(std::memory_order_acquire))
        return table;
    // Re-entered from a lookup of this thread's own build: the table being filled.
    if (module.buildingThread.load() == std::this_thread::get_id())
    {
        void* partial = module.current.load(std::memory_order_acquire);
        return partial != nullptr ? partial : ZeroTable();
    }
    // The builder takes the same lock again, which needs the mutex to be recursive. If it returns
    // the zero block, the finished pointer stays null and the next access tries again.
    void* table = BuildScriptingClassTable(module);
    RegisterScriptingClassTableCallbacks(module.builder, module.release);
    return table;
}

int FreeScriptingClassTable(ScriptingClassTableModule& module)
{
    std::lock_guard lock(module.lock);
    // Cleared first, so new accessors go to the lock and wait there while the table is freed. A
    // thread that already holds the pointer must have stopped using it.
    module.complete.store(nullptr, std::memory_order_release);
    FreeTable(module.current.exchange(nullptr, std::memory_order_acq_rel));
    return 0;
}

void* GetScriptingClassTableIfBuilt(const ScriptingClassTableModule& module)
{
    // Reads the pointer published at the start of a build, so the result may still have unresolved
    // rows; callers must test a row for null.
    return module.current.load(std::memory_order_acquire);
}

void LogMissingInvokeMethodOnce(ScriptingClassTableModule& module, std::atomic<uint32_t>& loggedForBuild,
                                const char* nameSpace, const char* className, const char* methodName)
{
    // 0 means "never logged"; a build's mark is its count plus one.
    const uint32_t mark = module.buildCount.load(std::memory_order_acquire) + 1;
    // With one completed build the mark is 2: the first call swaps out 0 and logs, the next swaps
    // out 2 and stays silent. After a rebuild the mark is 3, so it logs once more.
    if (loggedForBuild.exchange(mark, std::memory_order_acq_rel) == mark)
        return;
    ErrorStringMsg("%s.%s::%s was not invoked: the method was not found in [%s]", nameSpace, className,
                   methodName, module.assemblyFileName);
}

bool PrepareInvokeOperation(ScriptingInvocation& invocation, ScriptingMethodPtr method,
                            ScriptingExceptionPtr* exception, ScriptingClassTableModule& module,
                            std::atomic<uint32_t>& loggedForBuild, const char* nameSpace,
                            const char* className, const char* methodName)
{
    // Cleared before the method test, so a caller that gets false still finds null here and not an
    // old exception.
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
    {
        LogMissingInvokeMethodOnce(module, loggedForBuild, nameSpace, className, methodName);
        return false;
    }
    ScriptingInvocationInit(invocation, method);
    invocation.logException = exception == nullptr;
    return true;
}
