#include "ScriptingRuntime/TlsHook.h"

#include <atomic>

namespace scripting
{
namespace
{
std::atomic<const void*> g_TlsTable{nullptr};
} // namespace

bool InstallTlsHook(const void* table)
{
    if (table == nullptr)
        return false;
    const void* expected = nullptr;
    if (g_TlsTable.compare_exchange_strong(expected, table, std::memory_order_acq_rel))
        return true;
    return expected == table;
}

const void* GetTlsHook()
{
    return g_TlsTable.load(std::memory_order_acquire);
}
} // namespace scripting
