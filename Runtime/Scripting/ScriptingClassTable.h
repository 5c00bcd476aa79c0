#pragma once
// The pattern every module's scripting-class table follows. A table is one zero-filled block
// (label ScriptManager, alignment 16) of handles, one per row, each row naming a managed class or
// method of the module's assembly by namespace, class name ("Outer/Inner" for a nested class) and
// method name. A row is required (a missing class or method is logged) or optional (silent); a row
// that is not found holds null and must never be called through.
//
// A module keeps one ScriptingClassTableModule: its rows and its current table. The accessor
// returns the current table, building it on first use and then registering the module's builder
// and release with the domain sequences (ScriptingDomain.h). A builder publishes the new zeroed
// table at once, resolves every row into it, and frees the table it replaced.
//
// Threads: first-use builds are serialised by the module's lock: a thread that finds no complete
// table waits for the one being built, and a lookup made on the building thread itself (re-entry)
// sees the table being filled. Once built, a table is read without a lock until it is released.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct ScriptingInvocation; // ScriptingInvocation.h

enum class ScriptingClassRowKind : uint8_t
{
    kRequiredClass,
    kOptionalClass,
    kRequiredMethod,
    kOptionalMethod,
};

struct ScriptingClassRow
{
    ScriptingClassRowKind kind;
    const char* nameSpace;
    const char* className;
    const char* methodName; // null for a class row
    size_t offset;          // of the row's handle within the table
};

// Largest table a module may declare (the zero block handed out when allocation fails has this size).
inline constexpr size_t kMaxScriptingClassTableSize = 4096;

struct ScriptingClassTableModule
{
    ScriptingClassTableModule(const char* assembly, const ScriptingClassRow* tableRows, size_t tableRowCount,
                              size_t size, ScriptingClassTableBuilder tableBuilder,
                              ScriptingClassTableRelease tableRelease)
        : assemblyFileName(assembly), rows(tableRows), rowCount(tableRowCount), tableSize(size),
          builder(tableBuilder), release(tableRelease)
    {
    }
    ScriptingClassTableModule(const ScriptingClassTableModule&) = delete;
    ScriptingClassTableModule& operator=(const ScriptingClassTableModule&) = delete;

    const char* assemblyFileName;
    const ScriptingClassRow* rows;
    size_t rowCount;
    size_t tableSize; // bytes; one handle per row
    ScriptingClassTableBuilder builder;
    ScriptingClassTableRelease release;

    // The current table: published as soon as a build starts (re-entrant lookups see it).
    std::atomic<void*> current{nullptr};
    // The same table once every row is resolved; what other threads' accessors return.
    std::atomic<void*> complete{nullptr};
    // Completed builds so far; invoke operations use it to log a missing method once per build.
    std::atomic<uint32_t> buildCount{0};
    std::atomic<std::thread::id> buildingThread{};
    std::recursive_mutex lock;
};

// The accessor's work: the complete table, built first when there is none. Never null: when the
// table cannot be allocated, a zero block of the module's size (every row null) is returned.
void* GetScriptingClassTable(ScriptingClassTableModule& module);
// The builder's work: a fresh table made current at once, every row resolved into it, the replaced
// table freed. Returns the new table (the zero block when it could not be allocated).
void* BuildScriptingClassTable(ScriptingClassTableModule& module);
// The release's work: frees the current table and sets the module's pointers to null; returns 0.
int FreeScriptingClassTable(ScriptingClassTableModule& module);
// The current table without building; null when there is none.
void* GetScriptingClassTableIfBuilt(const ScriptingClassTableModule& module);

// Logs, once per build of the module's table, that an invoke operation found no method in its row.
void LogMissingInvokeMethodOnce(ScriptingClassTableModule& module, std::atomic<uint32_t>& loggedForBuild,
                                const char* nameSpace, const char* className, const char* methodName);

// The first steps of an invoke operation: clears *exception, and prepares a static invocation of
// the method whose exceptions are logged only when the caller gave no out-pointer. A null method
// (its row was not found) is logged once per table build and gives false: nothing is to be called.
bool PrepareInvokeOperation(ScriptingInvocation& invocation, ScriptingMethodPtr method,
                            ScriptingExceptionPtr* exception, ScriptingClassTableModule& module,
                            std::atomic<uint32_t>& loggedForBuild, const char* nameSpace,
                            const char* className, const char* methodName);

// Builds a module's row array from an X-macro list (see CoreScriptingClasses.h):
//   CLASS(kind, field, "Namespace", "Class") and METHOD(kind, field, "Namespace", "Class", "Method"),
// kind being Required or Optional.
#define SCRIPTING_CLASS_ROW(Table, kind, field, nameSpace, className)                                        \
    ScriptingClassRow{ScriptingClassRowKind::k##kind##Class, nameSpace, className, nullptr,                  \
                      offsetof(Table, field)},
#define SCRIPTING_METHOD_ROW(Table, kind, field, nameSpace, className, methodName)                           \
    ScriptingClassRow{ScriptingClassRowKind::k##kind##Method, nameSpace, className, methodName,              \
                      offsetof(Table, field)},
#define SCRIPTING_CLASS_FIELD(kind, field, nameSpace, className) ScriptingClassPtr field;
#define SCRIPTING_METHOD_FIELD(kind, field, nameSpace, className, methodName) ScriptingMethodPtr field;
