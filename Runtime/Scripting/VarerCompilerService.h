#pragma once
// The Varer compiler service: the table from function names to native function
// pointers offered to job code compiled ahead of time by the Varer compiler. It
// holds "varer_abort" and, through an internal-call hook, every internal call
// the scripting bridge registers once the service exists.
//
// One service per process, a runtime static (area "Managers", object
// "VarerCompilerService") created by the start-up walk over the runtime
// statics, which precedes scripting start-up, and destroyed by the release
// walk. The service owns its table and the name strings in it.
//
// Threads: creation is guarded by the runtime static's lock; functions are
// registered during single-threaded start-up; lookups run afterwards on any
// thread.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/CoreString.h"
#include "Runtime/Utilities/HashTable.h"

struct alignas(16) VarerCompilerService
{
    // Keys hash with 32-bit xxHash (seed 0x8F37154B) and compare by content.
    HashMap<core::string, const void*> functionTable{kMemManager};
    MemLabelId ownLabel{kMemManagerId};
};

// Allocates and sets up a service (label Manager), registers the internal-call
// hook (once per process) and adds "varer_abort". Returns null (logged) when
// memory ran out.
VarerCompilerService* VarerServiceCreate();
// Inserts or replaces the name's function pointer. Null service or name does
// nothing.
void VarerServiceRegisterFunction(VarerCompilerService* service, const char* name, const void* function);
// Destroys the table (its name strings first) and frees the service under its
// own label.
void VarerServiceDestroy(VarerCompilerService* service);

// The process-wide service, created on first use; null when it could not be
// created.
VarerCompilerService* GetVarerCompilerService();
// The process-wide service when it exists, else null; never creates it.
VarerCompilerService* GetVarerCompilerServiceIfCreated();
// The function registered under name in the service, or null.
const void* VarerServiceFindFunction(const VarerCompilerService* service, const char* name);
