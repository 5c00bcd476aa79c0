#pragma once

// Member tables: every scripting-visible member of a managed class is one row of its table, a
// `<Class>.members.inc` beside the class. From the rows come the class's declarations, the internal
// call slots with their signature texts (built from the C++ types, ManagedTypeName.h), the bodies of
// the members that only forward to their native, the class's registration, the bindings' entries
// and a record per row that the bindings' row test checks (the text resolves to a registered native
// of the slot's type, and the managed member is registered with its parameter types).
//
// A table opens with MEMBERS_OF("Namespace.Class") and holds rows of these kinds (Params is a
// parenthesised list of C++ types, Flags the registration's method flags, Native the binding's
// function):
//   MEMBER_CALL(Name, Result, (Params), Native, Flags)      instance member forwarding to the native
//                                                          of its own name, the receiver first
//   MEMBER_STATIC_CALL(Name, Result, (Params), Native, Flags)
//   MEMBER_INJECTED(Name, Result, (Params), Native, Flags)  as MEMBER_CALL through "Name_Injected":
//                                                          value types cross by pointer, a value
//                                                          result through a last out pointer
//   MEMBER_STATIC_INJECTED(Name, Result, (Params), Native, Flags)
//   MEMBER_CALL_AS(Name, Icall, Result, (Params), Native, Flags)  as MEMBER_CALL through a native of
//                                                          another name (Icall)
//   MEMBER_STATIC_CALL_AS(Name, Icall, Result, (Params), Native, Flags)
//   MEMBER_SLOT(Icall, Result, (Params), Native)            a slot s_Icall (the receiver first) that
//                                                          a hand-written member body calls
//   MEMBER_STATIC_SLOT(Icall, Result, (Params), Native)
//   MEMBER_LATER_SLOT(Icall, Result, (Params))              a slot whose native arrives with a later
//                                                          part of the engine: declared in the later
//                                                          list (InternalCalls.h), no entry, no row
//                                                          record (a first call before the native
//                                                          registers raises MissingMethodException)
//   MEMBER_STATIC_LATER_SLOT(Icall, Result, (Params))
//   MEMBER_METHOD(Name, Result, (Params), Flags)            a member with a hand-written body
//   MEMBER_STATIC_METHOD(Name, Result, (Params), Flags)
//   MEMBER_CONST_METHOD(Name, Result, (Params), Flags)      the same, a const member function
//   MEMBER_METHOD_AS(Body, "Managed", Result, (Params), Flags)  a hand-written member Body registered
//                                                          under another managed name ("get_Count",
//                                                          ".cctor")
//   MEMBER_STATIC_METHOD_AS(Body, "Managed", Result, (Params), Flags)
//   MEMBER_CONST_METHOD_AS(Body, "Managed", Result, (Params), Flags)
//   MEMBER_CONSTRUCTOR(Body, (Params), Flags)               ".ctor" backed by the void member Body
//   MEMBER_OVERRIDE(Table, Slot, Body, Result, (Params), Flags)  the managed virtual named after the
//                                                          slot of the virtual-table family Table
//                                                          (VirtualTables.h), backed by Body, which
//                                                          also fills the slot
//   MEMBER_OVERRIDE_AS(Table, Slot, Body, "Managed", Result, (Params), Flags)
//   MEMBER_FIELD(Name, Type, Flags)                          an instance field, declared by the row
//   MEMBER_FIELD_AS(Name, "Managed", Type, Flags)            the same under another managed name
//                                                          ("<count>k__BackingField")
//   MEMBER_STATIC_FIELD(Statics, Name, Flags)                member Name of the class's statics
//                                                          structure (StaticFields.h) as a static
//                                                          field of its own name
//   MEMBER_STATIC_FIELD_AS(Statics, Name, "Managed", Flags)
//   MEMBER_ALIAS(Body, "Managed", Result, (Params), Flags)  a member Body that another row (or the
//                                                          class) declares, registered once more
//                                                          under another name: one body, two names
//   MEMBER_STATIC_ALIAS / MEMBER_CONST_ALIAS(Body, "Managed", Result, (Params), Flags)
//   MEMBER_OVERRIDE_ALIAS(Table, Slot, Body, Result, (Params), Flags)  an override whose Body is
//                                                          shared with another row, which declares it
//   MEMBER_ABSTRACT(Name, Result, (Params), Flags)          a managed method without a body (an
//                                                          abstract class's, an interface's), virtual
//                                                          and abstract, in its place among the rows
//   MEMBER_FIELD_WITH(Name, Type, Flags, Fn, Args...)        a field whose record is then passed to
//                                                          Fn(record, Args...): an attribute, a
//                                                          former name, a stored type
//   MEMBER_FIELD_AS_WITH(Name, "Managed", Type, Flags, Fn, Args...)
//   MEMBER_FIELD_TYPED(Name, Type, Stored, Flags)           a field of C++ Type that the managed side
//                                                          types as Stored() says (a function
//                                                          `const TypeRecord* ()`, such as
//                                                          scripting::ArrayFieldType<E>): an
//                                                          array held as scripting::Array*
//   MEMBER_FIELD_TYPED_WITH(Name, Type, Stored, Flags, Fn, Args...)
//   MEMBER_METHOD_WITH(Name, Result, (Params), Flags, Fn, Args...)  as MEMBER_METHOD, its record
//                                                          then passed to Fn(record, Args...): the
//                                                          parameters' names and defaults
//                                                          (MethodDeclareParameters), an attribute
//   MEMBER_STATIC_METHOD_WITH(Name, Result, (Params), Flags, Fn, Args...)
//   MEMBER_METHOD_AS_WITH(Body, "Managed", Result, (Params), Flags, Fn, Args...)
//   MEMBER_CONSTRUCTOR_WITH(Body, (Params), Flags, Fn, Args...)
//   MEMBER_INHERITED(Owner, Body, "Managed", Result, (Params), Flags)  a member function Body that the
//                                                          base class Owner declares, registered on
//                                                          this class ("Run", ".ctor")
//   MEMBER_INHERITED_CONST(Owner, Body, "Managed", Result, (Params), Flags)
//   MEMBER_INHERITED_WITH(Owner, Body, "Managed", Result, (Params), Flags, Fn, Args...)
//   MEMBER_OVERRIDE_ALSO(Table, Slot, Body, "Managed", Result, (Params), Flags, AlsoTable, AlsoSlot)
//                                                          as MEMBER_OVERRIDE_AS, Body also filling
//                                                          AlsoTable's AlsoSlot: one managed
//                                                          virtual answering for two families
//   MEMBER_FIELD_DECLARED(Name, Type, Flags)               a field the class (or a C++ base) declares
//                                                          itself, registered by the row: a value
//                                                          type's fixed layout, fields that are not
//                                                          one run in registration order, a base's
//                                                          field registered on the derived class
//   MEMBER_FIELD_DECLARED_AS(Name, "Managed", Type, Flags)
//   MEMBER_FIELD_DECLARED_WITH(Name, Type, Flags, Fn, Args...)
//   MEMBER_FIELD_DECLARED_AS_WITH(Name, "Managed", Type, Flags, Fn, Args...)
//   MEMBER_GENERIC(Name, Arity, Result, (Params), (ClosedParams), Flags)  a generic method with Arity
//                                                          type parameters: Params over the open
//                                                          types (its definition's), ClosedParams
//                                                          over the pack T of the inflate mode, the
//                                                          member template Name<T...> its body
//   MEMBER_SHARED(Root, Pointer, "Managed", Flags)          a class template's member function
//                                                          Pointer (&Class::Body, or a cast picking
//                                                          an overload) registered with the invoker
//                                                          its closed forms share: any target
//                                                          derived from Root
//   MEMBER_SHARED_WHEN(Condition, Root, Pointer, "Managed", Flags)  the same where the constant
//                                                          Condition holds (some arities only)
//   MEMBER_TEMPLATE_METHOD(Body, "Managed", Flags)          a class template's member Body whose
//                                                          parameters follow the template's
//                                                          arguments, registered by its pointer
// Method flags are the registration's (kMethodStatic and kMethodVirtual are added where the kind
// implies them), field flags the field's (kFieldStatic added for static fields). Fields are declared
// in table order, so a table that holds fields sits where the fields belong in the class's layout.
// Stored, Owner and the tables are named so that they resolve both where the table registers and where
// it defines, as the statics structures below.
// Where a table registers, static-field rows need ScriptingRuntime/StaticFields.h and override rows
// ScriptingRuntime/VirtualTables.h; the statics structure and the family are named so that they
// resolve both there (global scope) and where the table defines (the class's namespace).
// Rows register in table order, which is the order reflection lists the methods in. A parameter
// type says what the managed side sees: an enum declared by SCRIPTING_MANAGED_ENUM, or ArrayOf<E>*,
// is named so in the text while the member takes its integer (or scripting::Array*).
//
// A table is read in one of five modes, chosen by the macro defined just before its #include:
//   SCRIPTING_MEMBERS_DECLARE        inside the class body: the members and their slots
//   SCRIPTING_MEMBERS_DEFINE Class   in the class's source at its namespace: slots, forwarding
//                                    bodies, row records
//   SCRIPTING_MEMBERS_REGISTER       inside the class's SCRIPTING_CLASS block
//   SCRIPTING_MEMBERS_ENTRIES Class  in the binding unit at global scope, after the natives: its
//                                    entry list (IcallRegistry.h defines the entry macros)
//   SCRIPTING_MEMBERS_INFLATE T      inside `template <class... T>` registering a class's closed
//                                    generic methods over T (the generic rows of T's arity only)
// A class template's table is read to declare and register only: a template has no row records.
// Adding a member is then its row and its native body.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "ScriptingRuntime/InternalCallSlot.h"
#include "ScriptingRuntime/ManagedTypeName.h"

#define SCRIPTING_MEMBER_TABLE_INCLUDED 1

namespace scripting
{
struct ClassRecord;
struct FieldRecord;
struct MethodRecord;
struct TypeRecord;

namespace detail
{
// Enums declared by SCRIPTING_MANAGED_ENUM: integers the managed side types as an enum.
template <class T>
concept IntegerAlias = std::is_enum_v<T> && requires(T value)
{
    ScriptingIsIntegerAlias(value);
};

template <class T>
struct MemberParamOf
{
    using Type = T;
};
template <IntegerAlias T>
struct MemberParamOf<T>
{
    using Type = std::underlying_type_t<T>;
};
template <class E>
struct MemberParamOf<ArrayOf<E>*>
{
    using Type = Array*;
};
} // namespace detail

// The C++ type a managed member takes for a slot parameter spelled P.
template <class P>
using MemberParam = typename detail::MemberParamOf<P>::Type;

// An array argument as the slot of ArrayOf<E>* takes it.
template <class E>
ArrayOf<E>* AsArrayOf(Array* array)
{
    return reinterpret_cast<ArrayOf<E>*>(array);
}

namespace detail
{
// Value types cross injected calls by pointer; numbers, enums, IntPtr and references by value.
template <class T>
constexpr bool kInjected = std::is_class_v<T> && !std::is_same_v<T, IntPtr>;

template <class P>
using InjectedParam = std::conditional_t<kInjected<P>, P*, P>;

// The slot type of an injected member over its call type R(Args...): value types by pointer, a value
// result through a last out pointer.
template <class Signature>
struct InjectedOf;
template <class R, class... Args>
struct InjectedOf<R(Args...)>
{
    using Type =
        std::conditional_t<kInjected<R>, void(InjectedParam<Args>..., R*), R(InjectedParam<Args>...)>;
};
template <class Signature>
using Injected = typename InjectedOf<Signature>::Type;

template <class P>
P SlotArgument(MemberParam<P> value)
{
    if constexpr (std::is_pointer_v<P> && !std::is_same_v<P, MemberParam<P>>)
        return reinterpret_cast<P>(value);
    else
        return static_cast<P>(value);
}

template <class P>
InjectedParam<P> InjectedArgument(MemberParam<P>& value)
{
    if constexpr (kInjected<P>)
        return &value;
    else
        return SlotArgument<P>(value);
}

// The bodies of forwarding members.
template <class R, class... P>
struct MemberForward
{
    template <class Slot, class Self>
    static R Call(Slot& slot, Self* self, MemberParam<P>... args)
    {
        return slot(self, SlotArgument<P>(args)...);
    }
    template <class Slot>
    static R CallStatic(Slot& slot, MemberParam<P>... args)
    {
        return slot(SlotArgument<P>(args)...);
    }
    template <class Slot, class Self>
    static R Inject(Slot& slot, Self* self, MemberParam<P>... args)
    {
        if constexpr (kInjected<R>)
        {
            R result{};
            slot(self, InjectedArgument<P>(args)..., &result);
            return result;
        }
        else
            return slot(self, InjectedArgument<P>(args)...);
    }
    template <class Slot>
    static R InjectStatic(Slot& slot, MemberParam<P>... args)
    {
        if constexpr (kInjected<R>)
        {
            R result{};
            slot(InjectedArgument<P>(args)..., &result);
            return result;
        }
        else
            return slot(InjectedArgument<P>(args)...);
    }
};

} // namespace detail

namespace detail
{
// A typed field row's record, typed as the row says.
template <class Record, class Type>
Record& TypedAs(Record& field, const Type* type)
{
    field.m_Type = type;
    return field;
}
} // namespace detail

// What one row declares, for the bindings' row test.
using MemberTypeOf = const TypeRecord* (*)();

// What a row records: a managed method (with or without a slot), a slot alone, a field, or a generic
// method's definition (its closed forms are registered over the type arguments the class names).
enum class MemberRowKind : std::uint8_t
{
    kMethod,
    kSlot,
    kField,
    kGenericMethod,
};

// What one row declares, for the bindings' row test: constant data, one record per row.
struct MemberRow
{
    const char* className;          // "Namespace.Class"
    ClassRecord* (*klass)();        // the class record
    const char* member;             // the managed member's (or field's) name; null for a slot row
    bool isStatic;                  // the member (or the slot) has no receiver
    const MemberTypeOf* parameters; // the member's parameter types as registered
    std::size_t parameterCount;
    MemberTypeOf result;        // the member's result type (a field's type); null for a slot row
    const char* signature;      // the slot's text; null for a member with a hand-written body
    const char* (*typeText)();  // the slot's type text
    std::size_t textParameters; // parameters the text lists (the slot's, without the receiver)
    MemberRowKind kind;
    std::uint16_t flags;        // the flags the member is registered with (a slot row: 0)
    std::size_t typeParameters; // a generic method's type parameters (every other row: 0)
};

// Adds a row to the process-wide list, and its slot (when it has one) to the declared slots
// (InternalCallDeclare). Static initialisers call it; the row stays valid for the process.
void MemberRowDeclare(const MemberRow* row);
std::size_t MemberRowCount();
// Row i in the order declared; null past the end.
const MemberRow* MemberRowAt(std::size_t index);
// The registered method the row describes (its name, parameter and result types exactly; for a
// generic row, the definition with the row's type parameters), or null (also for a row that is no
// method).
MethodRecord* MemberRowMethod(const MemberRow& row);
// The registered field a field row describes (its name, and its type as the row's result), or null.
FieldRecord* MemberRowField(const MemberRow& row);

struct MemberRowDeclarer
{
    explicit MemberRowDeclarer(const MemberRow* row) { MemberRowDeclare(row); }
};
} // namespace scripting

// Declares an enum parameter of slots (ManagedTypeName.h): SCRIPTING_MANAGED_ENUM's enum, marked as an
// integer alias so members take the integer.
#undef SCRIPTING_MANAGED_ENUM
#define SCRIPTING_MANAGED_ENUM(Enum, Integer)                                                                \
    enum class Enum : Integer                                                                                \
    {                                                                                                        \
    };                                                                                                       \
    constexpr bool ScriptingIsIntegerAlias(Enum)                                                             \
    {                                                                                                        \
        return true;                                                                                         \
    }

// ---- Parameter lists (up to sixteen) ----

#define SMT_CAT_(a, b) a##b
#define SMT_CAT(a, b) SMT_CAT_(a, b)
#define SMT_COUNT(...) SMT_COUNT_(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define SMT_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, N, ...) N
#define SMT_P(T) ::scripting::MemberParam<T>

// "MemberParam<A> p0, MemberParam<B> p1"
#define SMT_DECLS(...) __VA_OPT__(SMT_CAT(SMT_DECLS_, SMT_COUNT(__VA_ARGS__))(__VA_ARGS__))
#define SMT_DECLS_1(t0) SMT_P(t0) p0
#define SMT_DECLS_2(t0, t1) SMT_DECLS_1(t0), SMT_P(t1) p1
#define SMT_DECLS_3(t0, t1, t2) SMT_DECLS_2(t0, t1), SMT_P(t2) p2
#define SMT_DECLS_4(t0, t1, t2, t3) SMT_DECLS_3(t0, t1, t2), SMT_P(t3) p3
#define SMT_DECLS_5(t0, t1, t2, t3, t4) SMT_DECLS_4(t0, t1, t2, t3), SMT_P(t4) p4
#define SMT_DECLS_6(t0, t1, t2, t3, t4, t5) SMT_DECLS_5(t0, t1, t2, t3, t4), SMT_P(t5) p5
#define SMT_DECLS_7(t0, t1, t2, t3, t4, t5, t6) SMT_DECLS_6(t0, t1, t2, t3, t4, t5), SMT_P(t6) p6
#define SMT_DECLS_8(t0, t1, t2, t3, t4, t5, t6, t7) SMT_DECLS_7(t0, t1, t2, t3, t4, t5, t6), SMT_P(t7) p7
#define SMT_DECLS_9(t0, t1, t2, t3, t4, t5, t6, t7, t8)                                                      \
    SMT_DECLS_8(t0, t1, t2, t3, t4, t5, t6, t7), SMT_P(t8) p8
#define SMT_DECLS_10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                                                 \
    SMT_DECLS_9(t0, t1, t2, t3, t4, t5, t6, t7, t8), SMT_P(t9) p9
#define SMT_DECLS_11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10)                                            \
    SMT_DECLS_10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9), SMT_P(t10) p10
#define SMT_DECLS_12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11)                                       \
    SMT_DECLS_11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10), SMT_P(t11) p11
#define SMT_DECLS_13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12)                                  \
    SMT_DECLS_12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11), SMT_P(t12) p12
#define SMT_DECLS_14(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13)                             \
    SMT_DECLS_13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12), SMT_P(t13) p13
#define SMT_DECLS_15(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14)                        \
    SMT_DECLS_14(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13), SMT_P(t14) p14
#define SMT_DECLS_16(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15)                   \
    SMT_DECLS_15(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14), SMT_P(t15) p15
// "MemberParam<A>, MemberParam<B>"
#define SMT_MTYPES(...) __VA_OPT__(SMT_CAT(SMT_MTYPES_, SMT_COUNT(__VA_ARGS__))(__VA_ARGS__))
#define SMT_MTYPES_1(t0) SMT_P(t0)
#define SMT_MTYPES_2(t0, t1) SMT_MTYPES_1(t0), SMT_P(t1)
#define SMT_MTYPES_3(t0, t1, t2) SMT_MTYPES_2(t0, t1), SMT_P(t2)
#define SMT_MTYPES_4(t0, t1, t2, t3) SMT_MTYPES_3(t0, t1, t2), SMT_P(t3)
#define SMT_MTYPES_5(t0, t1, t2, t3, t4) SMT_MTYPES_4(t0, t1, t2, t3), SMT_P(t4)
#define SMT_MTYPES_6(t0, t1, t2, t3, t4, t5) SMT_MTYPES_5(t0, t1, t2, t3, t4), SMT_P(t5)
#define SMT_MTYPES_7(t0, t1, t2, t3, t4, t5, t6) SMT_MTYPES_6(t0, t1, t2, t3, t4, t5), SMT_P(t6)
#define SMT_MTYPES_8(t0, t1, t2, t3, t4, t5, t6, t7) SMT_MTYPES_7(t0, t1, t2, t3, t4, t5, t6), SMT_P(t7)
#define SMT_MTYPES_9(t0, t1, t2, t3, t4, t5, t6, t7, t8)                                                     \
    SMT_MTYPES_8(t0, t1, t2, t3, t4, t5, t6, t7), SMT_P(t8)
#define SMT_MTYPES_10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9)                                                \
    SMT_MTYPES_9(t0, t1, t2, t3, t4, t5, t6, t7, t8), SMT_P(t9)
#define SMT_MTYPES_11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10)                                           \
    SMT_MTYPES_10(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9), SMT_P(t10)
#define SMT_MTYPES_12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11)                                      \
    SMT_MTYPES_11(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10), SMT_P(t11)
#define SMT_MTYPES_13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12)                                 \
    SMT_MTYPES_12(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11), SMT_P(t12)
#define SMT_MTYPES_14(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13)                            \
    SMT_MTYPES_13(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12), SMT_P(t13)
#define SMT_MTYPES_15(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14)                       \
    SMT_MTYPES_14(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13), SMT_P(t14)
#define SMT_MTYPES_16(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14, t15)                  \
    SMT_MTYPES_15(t0, t1, t2, t3, t4, t5, t6, t7, t8, t9, t10, t11, t12, t13, t14), SMT_P(t15)
// ", p0, p1"
#define SMT_ARGS(...) __VA_OPT__(, SMT_CAT(SMT_ARGS_, SMT_COUNT(__VA_ARGS__)))
#define SMT_ARGS_1 p0
#define SMT_ARGS_2 SMT_ARGS_1, p1
#define SMT_ARGS_3 SMT_ARGS_2, p2
#define SMT_ARGS_4 SMT_ARGS_3, p3
#define SMT_ARGS_5 SMT_ARGS_4, p4
#define SMT_ARGS_6 SMT_ARGS_5, p5
#define SMT_ARGS_7 SMT_ARGS_6, p6
#define SMT_ARGS_8 SMT_ARGS_7, p7
#define SMT_ARGS_9 SMT_ARGS_8, p8
#define SMT_ARGS_10 SMT_ARGS_9, p9
#define SMT_ARGS_11 SMT_ARGS_10, p10
#define SMT_ARGS_12 SMT_ARGS_11, p11
#define SMT_ARGS_13 SMT_ARGS_12, p12
#define SMT_ARGS_14 SMT_ARGS_13, p13
#define SMT_ARGS_15 SMT_ARGS_14, p14
#define SMT_ARGS_16 SMT_ARGS_15, p15
// ", A, B"
#define SMT_TYPES(...) __VA_OPT__(, __VA_ARGS__)

// ---- The signatures of a row's slot (commas only inside parentheses, so they pass through macros) ----

#define SMT_CALL_SIG(C, Result, Params) Result(C* SMT_TYPES Params)
#define SMT_STATIC_CALL_SIG(Result, Params) Result Params
#define SMT_INJECTED_SIG(C, Result, Params) ::scripting::detail::Injected<Result(C* SMT_TYPES Params)>
#define SMT_STATIC_INJECTED_SIG(Result, Params) ::scripting::detail::Injected<Result Params>
#define SMT_MEMBER_SIG(Result, Params) Result(SMT_MTYPES Params)
