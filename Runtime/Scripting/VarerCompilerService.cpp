/*
 * Keeps the name-to-address table in a process-wide service that is created on demand and fed by
 * the bridge's internal calls. Constructing the runtime static's cell calls VarerServiceCreate,
 * whose first run also installs a hook that forwards each call to the process-wide service
 * existing at that moment.
 */
#include "Runtime/Scripting/VarerCompilerService.h"

#include <atomic>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Jobs/VarerJobException.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/InternalCallHooks.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// The runtime static holds a pointer cell; the service itself is made by
// VarerServiceCreate.
struct VarerServiceCell
{
    // Creation may fail, so a constructed cell can hold null; the getters pass that null on.
    VarerServiceCell() : service(VarerServiceCreate()) {}
    ~VarerServiceCell() { VarerServiceDestroy(service); }
    VarerCompilerService* service;
};

RuntimeStatic<VarerServiceCell> g_VarerService(kMemManager, "Managers", "VarerCompilerService", true, 16);
// Never reset, because the hook stays installed after the service is destroyed.
std::atomic<bool> g_HookRegistered{false};

void VarerInternalCallHook(const char* name, const void* function)
{
    // Asks only for an existing service, so a call arriving after the release does not create a
    // new one.
    VarerServiceRegisterFunction(GetVarerCompilerServiceIfCreated(), name, function);
}
} // namespace

VarerCompilerService* VarerServiceCreate()
{
    void* memory = MALLOC_ALIGNED(kMemManager, sizeof(VarerCompilerService), alignof(VarerCompilerService));
    if (memory == nullptr)
        return nullptr;
    auto* service = new (memory) VarerCompilerService();
    // exchange returns the old value, so just one caller sees false and adds the hook.
    if (!g_HookRegistered.exchange(true))
        AddInternalCallHook(&VarerInternalCallHook);
    VarerServiceRegisterFunction(service, "varer_abort",
                                 reinterpret_cast<const void*>(&ThrowVarerJobException));
    return service;
}

void VarerServiceRegisterFunction(VarerCompilerService* service, const char* name, const void* function)
{
    if (service == nullptr || name == nullptr)
        return;
    service->functionTable[core::string(name, kMemManager)] = function;
}

void VarerServiceDestroy(VarerCompilerService* service)
{
    if (service == nullptr)
        return;
    // The label lives inside the block being freed, so it is copied out before the destructor
    // runs.
    const MemLabelId label = service->ownLabel;
    service->functionTable.ClearAndFree();
    service->~VarerCompilerService();
    FREE_WITH_LABEL(label, service);
}

VarerCompilerService* GetVarerCompilerService()
{
    VarerServiceCell* cell = g_VarerService.Get();
    return cell != nullptr ? cell->service : nullptr;
}

VarerCompilerService* GetVarerCompilerServiceIfCreated()
{
    VarerServiceCell* cell = g_VarerService.GetIfCreated();
    return cell != nullptr ? cell->service : nullptr;
}

const void* VarerServiceFindFunction(const VarerCompilerService* service, const char* name)
{
    if (service == nullptr || name == nullptr)
        return nullptr;
    // Borrowing the name avoids building an owned key for a lookup.
    auto it = service->functionTable.Find(core::string::borrow(name));
    return it != service->functionTable.end() ? it->second : nullptr;
}
