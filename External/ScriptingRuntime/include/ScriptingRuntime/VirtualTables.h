#pragma once

// Typed virtual calls for managed classes written in C++. A managed class cannot carry a C++ vtable
// (it would displace the object header), and a virtual call through the class records
// (ObjectGetVirtualMethod, then RuntimeInvoke) searches the class chain and boxes every value result,
// which a rule engine calling a handful of virtual members per step cannot afford. Here a class
// that introduces virtual members declares a table of plain function pointers (its "family"), and
// every class that implements or overrides members of the family says so in its class block, one
// line per member, which registers the managed virtual and fills the table's slot with its body:
//
//     struct ShapeVirtuals { float (*Area)(Shape*); void (*Grow)(Shape*, float); };
//
//     SCRIPTING_CLASS(Shape, "Geometry", "Shape", "Geometry.dll")     // the root fills every slot
//     {
//         SCRIPTING_OVERRIDE(ShapeVirtuals, Area, AreaBody);          // managed "Area"
//         SCRIPTING_OVERRIDE_AS(ShapeVirtuals, Grow, GrowBody, "Resize");
//     }
//     SCRIPTING_CLASS(Circle, "Geometry", "Circle", "Geometry.dll")   // a derived class, its overrides
//     {
//         SCRIPTING_OVERRIDE(ShapeVirtuals, Area, AreaBody);
//     }
//
//     float Shape::Area() { return scripting::VirtualsOf<ShapeVirtuals>(this).Area(this); }
//
// The managed name is the slot's (SCRIPTING_OVERRIDE_AS names it where it differs); flags after the
// body replace kMethodPublic (kMethodVirtual is always set). The slot's entry is registered during static
// initialisation (the line instantiates a registrar), the managed member when the class is
// described; both come from the one line, so callers through the class records and through the
// table reach the same body. The class record keeps each such pairing (VirtualOverride), and
// VirtualTableProblems checks a class's slots against its managed virtuals.
//
// The table of a class is worked out on its first call: the registered entries of its chain are
// applied from the root down, so a class without registrations of its own (a test's fixture
// subclass, say) uses its nearest ancestor's. It is then published in the class record and read with
// one load.
//
// Storage is fixed (no allocation at run time): at most kMaxVirtualFamilies families, kMaxVirtualEntries
// slot registrations and kMaxVirtualTables worked-out tables over all families. Past the last, the
// table is worked out again on every call (logged once), so calls stay correct but slow.
//
// Threads: any attached thread. Working out a table takes a lock; reads take none.
//
// The calling side (VirtualsOf, for the dispatchers in a class's header) is VirtualDispatch.h; this
// header adds the filling side (SCRIPTING_OVERRIDE, for class blocks) and the checks.

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/VirtualDispatch.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace scripting
{
namespace detail
{
using VirtualApply = void (*)(void* table);
using VirtualClassGetter = ClassRecord* (*)();

bool RegisterVirtualEntries(std::size_t family, VirtualClassGetter klass, VirtualApply apply);

// Records on the class being described that its method fills the slot at `offset` with `thunk`
// (logged and ignored for a bad family or a slot outside the table).
void AddVirtualOverride(ClassRecord& klass, std::size_t family, std::size_t tableSize, std::size_t offset,
                        void (*thunk)(), MethodRecord* method);

template <class Base, auto F>
struct VirtualThunkOf;
template <class Base, class C, class R, class... A, R (C::*F)(A...)>
struct VirtualThunkOf<Base, F>
{
    static R Call(Base* self, A... arguments) { return (static_cast<C*>(self)->*F)(arguments...); }
};
} // namespace detail

// The entry for a member function of C (Base or a class derived from it) in a table whose entries
// take Base* first: the function casts and calls.
template <class Base, auto F>
inline constexpr auto VirtualThunk = &detail::VirtualThunkOf<Base, F>::Call;

namespace detail
{
// A slot: a data member of a table whose entries take Base* first.
template <auto Slot>
struct VirtualSlotOf;
template <class T, class R, class Base, class... A, R (*T::*Slot)(Base*, A...)>
struct VirtualSlotOf<Slot>
{
    using Table = T;
    using Entry = R (*)(Base*, A...);
    using Self = Base;

    static std::size_t Offset()
    {
        const Table probe{};
        return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(&(probe.*Slot)) -
                                        reinterpret_cast<const unsigned char*>(&probe));
    }
};

// The slot's entry for class C's Body, registered during static initialisation: the registrar is a
// template's static member, instantiated by the class block that names the pair.
template <class C, auto Slot, auto Body>
struct OverrideEntry
{
    using SlotTraits = VirtualSlotOf<Slot>;
    using Table = typename SlotTraits::Table;
    static_assert(std::is_convertible_v<decltype(VirtualThunk<typename SlotTraits::Self, Body>),
                                        typename SlotTraits::Entry>,
                  "the body takes the slot's parameters and returns its result");
    static constexpr typename SlotTraits::Entry kThunk = VirtualThunk<typename SlotTraits::Self, Body>;

    static void Apply(void* table) { static_cast<Table*>(table)->*Slot = kThunk; }

    static inline const bool registered =
        RegisterVirtualEntries(VirtualFamilyId<Table>(), &C::ManagedClass, &Apply);
};
} // namespace detail

// The managed virtual `name` of the class being described, backed by Body, and Body's thunk in the
// table slot Slot (`&Table::Member`). Used through SCRIPTING_OVERRIDE.
template <auto Slot, auto Body, class Builder>
MethodRecord& Override(Builder& builder, const char* name, std::uint16_t flags = kMethodPublic)
{
    using Class = typename std::remove_reference_t<Builder>::Class;
    using Entry = detail::OverrideEntry<Class, Slot, Body>;
    using Table = typename Entry::Table;
    MethodRecord& method = builder.template Method<Body>(name, flags | kMethodVirtual);
    if (Entry::registered)
        detail::AddVirtualOverride(builder.Record(), detail::VirtualFamilyId<Table>(), sizeof(Table),
                                   detail::VirtualSlotOf<Slot>::Offset(),
                                   reinterpret_cast<void (*)()>(Entry::kThunk), &method);
    return method;
}

// The managed virtual `method` (made by an Override line of the class being described) also fills the
// slot Slot of a second family with Body: one managed member answering for two families, as a base
// class's virtual does for an interface member of the same name.
template <auto Slot, auto Body, class Builder>
void AlsoOverride(Builder& builder, MethodRecord& method)
{
    using Class = typename std::remove_reference_t<Builder>::Class;
    using Entry = detail::OverrideEntry<Class, Slot, Body>;
    using Table = typename Entry::Table;
    if (Entry::registered)
        detail::AddVirtualOverride(builder.Record(), detail::VirtualFamilyId<Table>(), sizeof(Table),
                                   detail::VirtualSlotOf<Slot>::Offset(),
                                   reinterpret_cast<void (*)()>(Entry::kThunk), &method);
}

// ---- Checks ----

// Families declared so far (ids 0 to the count - 1; the count stops at kMaxVirtualFamilies).
std::size_t VirtualFamilyCount();
// The size of the family's table; 0 for an unknown family.
std::size_t VirtualFamilyTableSize(std::size_t family);
// The classes with slot registrations in the family, each once, in registration order.
std::vector<ClassRecord*> VirtualFamilyClasses(std::size_t family);
// What is wrong with the class's own part of the family, one text per fault, empty when none: a slot
// the class fills without a managed virtual registered with it, a virtual of the class named like a
// slot of the family whose slot the class does not fill, or a slot overridden under another name
// than its base gave it. Describes the class; works nothing out and publishes nothing.
std::vector<std::string> VirtualTableProblems(std::size_t family, ClassRecord* klass);
} // namespace scripting

// Inside a class block (Registration.h): the class's Body as the managed virtual named after Slot,
// and its thunk in Table's Slot. Flags may follow the body.
#define SCRIPTING_OVERRIDE(Table, Slot, Body, ...)                                                           \
    ::scripting::Override<&Table::Slot, SCRIPTING_MEMBER_POINTER(Body)>(builder,                             \
                                                                        #Slot __VA_OPT__(, ) __VA_ARGS__)
// The same, where the managed name differs from the slot's ("get_Duration" for Duration).
#define SCRIPTING_OVERRIDE_AS(Table, Slot, Body, Name, ...)                                                  \
    ::scripting::Override<&Table::Slot, SCRIPTING_MEMBER_POINTER(Body)>(builder,                             \
                                                                        Name __VA_OPT__(, ) __VA_ARGS__)
