#pragma once

// Typed virtual calls for managed classes written in C++. A managed class cannot carry a C++ vtable
// (it would displace the object header), and a virtual call through the class records
// (ObjectGetVirtualMethod, then RuntimeInvoke) searches the class chain and boxes every value result,
// which a rule engine calling a handful of virtual members per step cannot afford. Here a class
// that introduces virtual members declares a table of plain function pointers (its "family"), and
// every class that implements or overrides members of the family registers the entries it sets:
//
//     struct ShapeVirtuals { float (*Area)(Shape*); void (*Grow)(Shape*, float); };
//
//     SCRIPTING_VIRTUALS(Shape, ShapeVirtuals)          // the root sets every entry
//     {
//         table.Area = scripting::VirtualThunk<Shape, &Shape::AreaBody>;
//         table.Grow = scripting::VirtualThunk<Shape, &Shape::GrowBody>;
//     }
//     SCRIPTING_VIRTUALS(Circle, ShapeVirtuals)         // a derived class sets its overrides only
//     {
//         table.Area = scripting::VirtualThunk<Shape, &Circle::AreaBody>;
//     }
//
//     float Shape::Area() { return scripting::VirtualsOf<ShapeVirtuals>(this).Area(this); }
//
// The table of a class is worked out on its first call: the registered entries of its chain are
// applied from the root down, so a class without registrations of its own (a test's fixture
// subclass, say) uses its nearest ancestor's. It is then published in the class record and read with
// one load. Registrations are made by static initialisers, before any call. The managed side of the
// same members is registered as usual (`builder.Method<&Circle::AreaBody>("Area", kMethodPublic |
// kMethodVirtual)`), so callers through the class records reach the same bodies.
//
// Storage is fixed (no allocation at run time): at most kMaxVirtualFamilies families, kMaxVirtualEntries
// registrations and kMaxVirtualTables worked-out tables over all families. Past the last, the table is
// worked out again on every call (logged once), so calls stay correct but slow.
//
// Threads: any attached thread. Working out a table takes a lock; reads take none.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/ObjectTypes.h"

#include <atomic>
#include <cstddef>
#include <cstring>

namespace scripting
{
namespace detail
{
using VirtualApply = void (*)(void* table);
using VirtualClassGetter = ClassRecord* (*)();

// A new family id; kMaxVirtualFamilies when every id is taken (logged).
std::size_t AllocateVirtualFamily();
bool RegisterVirtualEntries(std::size_t family, VirtualClassGetter klass, VirtualApply apply);
// Works out and publishes the class's table of the family (tableSize bytes, zero for unset entries).
// Answers the published table, or `scratch` filled in when the table storage is full.
const void* ResolveVirtualTable(std::size_t family, ClassRecord* klass, std::size_t tableSize, void* scratch);

template <class Table>
std::size_t VirtualFamilyId()
{
    static const std::size_t id = AllocateVirtualFamily();
    return id;
}

template <class Base, auto F>
struct VirtualThunkOf;
template <class Base, class C, class R, class... A, R (C::*F)(A...)>
struct VirtualThunkOf<Base, F>
{
    static R Call(Base* self, A... arguments) { return (static_cast<C*>(self)->*F)(arguments...); }
};
} // namespace detail

// Every class record has room for this many families' tables.
inline constexpr std::size_t kMaxVirtualFamilies = kClassVirtualTableSlots;
inline constexpr std::size_t kMaxVirtualEntries = 512;
inline constexpr std::size_t kMaxVirtualTables = 512;
// The largest table a family may declare.
inline constexpr std::size_t kMaxVirtualTableBytes = 256;

// The entry for a member function of C (Base or a class derived from it) in a table whose entries
// take Base* first: the function casts and calls.
template <class Base, auto F>
inline constexpr auto VirtualThunk = &detail::VirtualThunkOf<Base, F>::Call;

namespace detail
{
// The first call's path (and every call's once the table storage is full), kept out of line so the
// published-table read inlines into each dispatcher.
template <class Table>
[[gnu::noinline]] const Table& ResolveVirtualsOfClass(std::size_t family, ClassRecord* klass)
{
    thread_local Table scratch;
    return *static_cast<const Table*>(ResolveVirtualTable(family, klass, sizeof(Table), &scratch));
}
} // namespace detail

// The table of the class of `object` (not null) in the family Table.
template <class Table>
inline const Table& VirtualsOfClass(ClassRecord* klass)
{
    static_assert(sizeof(Table) <= kMaxVirtualTableBytes, "virtual table too large");
    const std::size_t family = detail::VirtualFamilyId<Table>();
    if (family < kMaxVirtualFamilies) [[likely]]
        if (const void* table = klass->m_VirtualTables[family].load(std::memory_order_acquire)) [[likely]]
            return *static_cast<const Table*>(table);
    return detail::ResolveVirtualsOfClass<Table>(family, klass);
}

template <class Table>
const Table& VirtualsOf(const Object* object)
{
    return VirtualsOfClass<Table>(object->m_Class);
}

template <class Table>
struct VirtualRegistrar
{
    VirtualRegistrar(detail::VirtualClassGetter klass, detail::VirtualApply apply)
    {
        detail::RegisterVirtualEntries(detail::VirtualFamilyId<Table>(), klass, apply);
    }
};
} // namespace scripting

#define SCRIPTING_VIRTUALS_CONCAT2(a, b) a##b
#define SCRIPTING_VIRTUALS_CONCAT(a, b) SCRIPTING_VIRTUALS_CONCAT2(a, b)
#define SCRIPTING_VIRTUALS_IMPL(Type, Table, Name)                                                           \
    static void SCRIPTING_VIRTUALS_CONCAT(Name, _Body)(Table & table);                                       \
    static void SCRIPTING_VIRTUALS_CONCAT(Name, _Apply)(void* table)                                         \
    {                                                                                                        \
        SCRIPTING_VIRTUALS_CONCAT(Name, _Body)(*static_cast<Table*>(table));                                 \
    }                                                                                                        \
    [[maybe_unused]] static const ::scripting::VirtualRegistrar<Table> Name(                                 \
        &Type::ManagedClass, &SCRIPTING_VIRTUALS_CONCAT(Name, _Apply));                                      \
    static void SCRIPTING_VIRTUALS_CONCAT(Name, _Body)(Table & table)

// The entries class Type (a managed class) sets in family Table; the body assigns to `table`.
// Global scope, in a source file.
#define SCRIPTING_VIRTUALS(Type, Table)                                                                      \
    SCRIPTING_VIRTUALS_IMPL(Type, Table, SCRIPTING_VIRTUALS_CONCAT(g_ScriptingVirtuals_, __LINE__))
