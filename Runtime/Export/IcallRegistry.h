#pragma once
// The program's internal calls as one list. Each binding unit declares its own lists of entries
// (name, function, the text of the function's type), one per member table it reads (below); the lists
// gather in one constant-initialised table of lists, so a unit adds calls without touching any other
// file. Each entry is registered by its own call of RegisterIcallEntry (one RegisterIcallTyped);
// RegisterAllExportIcalls runs them all, list by list in the order the lists were added, and the
// bridge's start-up runs it before the root domain exists (it is one of the scripting layer's
// registration functions, added by this unit's static registrar).
//
// Names are "Namespace.Class::member" (nested types joined with "/"; members taking structures by
// pointer end in "_Injected"), without a parameter list; they are string literals kept for the process.
//
// A managed class's calls are rows of its member table (ScriptingRuntime/MemberTable.h), which the
// managed module and the binding unit both read: the row names the member once (its kind, managed
// name, C++ types, native and flags), the managed side gets its declaration, slot, text and
// registration from it and the binding its entry. A new engine-backed member is its row and its
// native body:
//
//     // Managed/RazezAraruz.CoreModule/CoreModuleTransform.members.inc
//     MEMBER_CALL(get_childCount, std::int32_t, (), Transform_get_childCount, scripting::kMethodPublic)
//
//     // the binding (TransformIcalls.cpp), registered as "RazezAraruz.Transform::get_childCount"
//     int32_t Transform_get_childCount(ScriptingObjectPtr receiver) { ... }
//
// Threads: lists are added by static initialisers; registration runs on the main thread at start-up.

#include <cstddef>
#include <type_traits>

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"

struct IcallEntry
{
    const char* name;
    const void* function;
    const char* typeText; // InternalCallTypeText of the function's type
};

struct IcallList
{
    const char* unit; // the binding unit, for reports
    const IcallEntry* entries;
    size_t count;
};

// Most lists the table holds (one per binding unit, and one per member table that lists natives).
inline constexpr size_t kMaxIcallLists = 256;

// Adds a unit's list. False (logged) for an empty or null list or a full table.
bool AddIcallList(const char* unit, const IcallEntry* entries, size_t count);
size_t GetIcallListCount();
// List i in the order added; an empty list past the end.
IcallList GetIcallList(size_t index);
// The function of the first entry named `name` ("Ns.Class::member"), or null when no list has one.
const void* FindIcallFunction(const char* name);

// One entry's registration: RegisterIcallTyped with its name, function and type.
bool RegisterIcallEntry(const IcallEntry& entry);
// Every entry of every list.
void RegisterAllExportIcalls();

template <class F>
IcallEntry MakeIcallEntry(const char* name, F* function)
{
    static_assert(std::is_function_v<F>, "internal calls are plain functions");
    return IcallEntry{name, reinterpret_cast<const void*>(function), scripting::InternalCallTypeText<F>()};
}

struct IcallListRegistrar
{
    IcallListRegistrar(const char* unit, const IcallEntry* entries, size_t count)
    {
        AddIcallList(unit, entries, count);
    }
};
// A member table's entries (ScriptingRuntime/MemberTable.h): at global scope in the binding unit,
// after its natives,
//     #define SCRIPTING_MEMBERS_ENTRIES Camera
//     #include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.members.inc"
// lists every row's native under "Namespace.Class::member" as one unit's list.
#define SCRIPTING_MEMBER_ENTRIES_BEGIN(Token, Name)                                                          \
    namespace SMT_CAT(Token, _MemberEntries)                                                                 \
    {                                                                                                        \
        inline constexpr char kClass[] = Name;                                                               \
    }                                                                                                        \
    static const IcallEntry SMT_CAT(s_MemberEntries_, Token)[] = {
#define SCRIPTING_MEMBER_ENTRY(Token, Icall, Native)                                                         \
    MakeIcallEntry(                                                                                          \
        ::scripting::detail::MemberNameOf<SMT_CAT(Token, _MemberEntries)::kClass, Icall>::kText.text,        \
        &Native),
#define SCRIPTING_MEMBER_ENTRIES_END(Token)                                                                  \
    }                                                                                                        \
    ;                                                                                                        \
    static const IcallListRegistrar SMT_CAT(s_MemberEntriesRegistrar_, Token)(                               \
        SMT_CAT(Token, _MemberEntries)::kClass, SMT_CAT(s_MemberEntries_, Token),                            \
        sizeof(SMT_CAT(s_MemberEntries_, Token)) / sizeof(IcallEntry));
