#pragma once
// The program's internal calls as one list. Each binding unit declares its own table of entries
// (name, function, the text of the function's type) with ICALL_LIST at namespace scope; the tables
// gather in one constant-initialised table of lists, so a unit adds calls without touching any other
// file. Each entry is registered by its own call of RegisterIcallEntry (one RegisterIcallTyped);
// RegisterAllExportIcalls runs them all, list by list in the order the lists were added, and the
// bridge's start-up runs it before the root domain exists (it is one of the scripting layer's
// registration functions, added by this unit's static registrar).
//
// Names are "Namespace.Class::member" (nested types joined with "/"; members taking structures by
// pointer end in "_Injected"), without a parameter list; they are string literals kept for the process.
//
// A call both sides know is named once, by its managed signature text in Runtime/Definitions
// (a header of constants both the managed modules and the bindings include). A new engine-backed
// member is then its managed side and its binding, each naming the call by that constant:
//
//     // Runtime/Definitions/TransformCalls.h
//     inline constexpr char get_childCount[] = "RazezAraruz.Transform::get_childCount()";
//
//     // the managed member (CoreModuleTransform.cpp): slot, body, registration
//     SCRIPTING_INTERNAL_CALL(g_GetChildCount, icall::Transform::get_childCount, std::int32_t(Transform*));
//     std::int32_t Transform::get_childCount() { return g_GetChildCount(this); }
//     SCRIPTING_METHOD(get_childCount); // in the class block
//
//     // the binding (TransformIcalls.cpp), registered as "RazezAraruz.Transform::get_childCount"
//     ICALL_ENTRY_FOR(icall::Transform::get_childCount, Transform_get_childCount)
//
// Threads: lists are added by static initialisers; registration runs on the main thread at start-up.

#include <array>
#include <cstddef>
#include <type_traits>

#include "ScriptingRuntime/InternalCalls.h"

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

// Most lists the table holds (one per binding unit).
inline constexpr size_t kMaxIcallLists = 128;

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

#define ICALL_ENTRY(name, function) MakeIcallEntry(name, &function)

// The name part of an internal call's signature text (the text before its parameter list), made at
// compile time and kept for the process.
template <const auto& Signature>
struct IcallNameOf
{
    static constexpr size_t Length()
    {
        size_t length = 0;
        while (Signature[length] != '\0' && Signature[length] != '(')
            ++length;
        return length;
    }
    static constexpr std::array<char, Length() + 1> Build()
    {
        std::array<char, Length() + 1> name{};
        for (size_t i = 0; i < Length(); ++i)
            name[i] = Signature[i];
        return name;
    }
    static constexpr std::array<char, Length() + 1> kName = Build();
};

// The entry for a call whose signature text the managed member shares (Runtime/Definitions):
//     ICALL_ENTRY_FOR(icall::Transform::GetRoot, Transform_GetRoot)
// registers Transform_GetRoot as "RazezAraruz.Transform::GetRoot".
#define ICALL_ENTRY_FOR(signature, function) MakeIcallEntry(IcallNameOf<signature>::kName.data(), &function)

struct IcallListRegistrar
{
    IcallListRegistrar(const char* unit, const IcallEntry* entries, size_t count)
    {
        AddIcallList(unit, entries, count);
    }
};
#define ICALL_LIST_CAT2(a, b) a##b
#define ICALL_LIST_CAT(a, b) ICALL_LIST_CAT2(a, b)
// At namespace scope in a binding unit:
//     ICALL_LIST(MathBindings, ICALL_ENTRY("RazezAraruz.Mathf::NextPowerOfTwo", Mathf_NextPowerOfTwo), ...);
#define ICALL_LIST(Unit, ...)                                                                                \
    static const IcallEntry ICALL_LIST_CAT(s_IcallEntries_, Unit)[] = {__VA_ARGS__};                         \
    static const IcallListRegistrar ICALL_LIST_CAT(s_IcallListRegistrar_, Unit)(                             \
        #Unit, ICALL_LIST_CAT(s_IcallEntries_, Unit),                                                        \
        sizeof(ICALL_LIST_CAT(s_IcallEntries_, Unit)) / sizeof(IcallEntry))
