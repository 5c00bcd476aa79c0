// Opens a member table (MemberTable.h): defines its row macros for the mode the includer chose.
// Included at the top of every <Class>.members.inc, so no #pragma once; MemberTableEnd.h undoes it.
// Tables are read inside class bodies and namespaces, so this includes nothing: the includer has
// MemberTable.h (and, to define, MemberTableDefinitions.h) at the top of its file.

#if !defined(SCRIPTING_MEMBER_TABLE_INCLUDED)
#error "include ScriptingRuntime/MemberTable.h at the top of the file that reads a member table"
#endif

#if defined(SCRIPTING_MEMBERS_DECLARE)

// A table writes Name as a quoted string, and here it becomes a constant of the class. A static
// constexpr data member is implicitly inline, so it needs no definition elsewhere, which is why
// the define mode leaves this row empty. The modes are tested in order and the first one defined
// wins: with DECLARE and DEFINE both set, a table would only declare.
#define MEMBERS_OF(Name) static constexpr char kManagedFullName[] = Name;
// One row yields two members: the method N and the static slot s_N that it calls through. Ps
// carries its own parentheses, so SMT_DECLS Ps is a macro call written without visible ones.
// ManagedSelf must be in scope in the class, because it stands where the define mode puts SMT_C.
// Native and Flags are dropped unread, so a header that declares a class needs no declaration of
// the native function.
#define MEMBER_CALL(N, R, Ps, Native, Flags)                                                                 \
    R N(SMT_DECLS Ps);                                                                                       \
    static ::scripting::InternalCall<SMT_CALL_SIG(ManagedSelf, R, Ps)> s_##N;
// The slot's signature takes no ManagedSelf, as there is no object to pass. The keyword static has
// to appear here, since the out-of-class definition made in the define mode may not repeat it.
#define MEMBER_STATIC_CALL(N, R, Ps, Native, Flags)                                                          \
    static R N(SMT_DECLS Ps);                                                                                \
    static ::scripting::InternalCall<SMT_STATIC_CALL_SIG(R, Ps)> s_##N;
// The method keeps the plain name while the slot gains a suffix: a row named Foo gives Foo() and
// s_Foo_Injected. The slot's type comes from SMT_INJECTED_SIG, so it may differ from the signature
// C++ callers see.
#define MEMBER_INJECTED(N, R, Ps, Native, Flags)                                                             \
    R N(SMT_DECLS Ps);                                                                                       \
    static ::scripting::InternalCall<SMT_INJECTED_SIG(ManagedSelf, R, Ps)> s_##N##_Injected;
#define MEMBER_STATIC_INJECTED(N, R, Ps, Native, Flags)                                                      \
    static R N(SMT_DECLS Ps);                                                                                \
    static ::scripting::InternalCall<SMT_STATIC_INJECTED_SIG(R, Ps)> s_##N##_Injected;
#define MEMBER_CALL_AS(N, I, R, Ps, Native, Flags)                                                           \
    R N(SMT_DECLS Ps);                                                                                       \
    static ::scripting::InternalCall<SMT_CALL_SIG(ManagedSelf, R, Ps)> s_##I;
#define MEMBER_STATIC_CALL_AS(N, I, R, Ps, Native, Flags)                                                    \
    static R N(SMT_DECLS Ps);                                                                                \
    static ::scripting::InternalCall<SMT_STATIC_CALL_SIG(R, Ps)> s_##I;
// Only the slot is declared, with no method around it, so code that wants the call has to go
// through s_I itself.
#define MEMBER_SLOT(I, R, Ps, Native)                                                                        \
    static ::scripting::InternalCall<SMT_CALL_SIG(ManagedSelf, R, Ps)> s_##I;
#define MEMBER_STATIC_SLOT(I, R, Ps, Native)                                                                 \
    static ::scripting::InternalCall<SMT_STATIC_CALL_SIG(R, Ps)> s_##I;
// The variable has the same type as a MEMBER_SLOT's. The row differs in having no Native, so it
// gives the entries mode nothing to list, and in the define mode it goes through
// SMT_DEFINE_LATER_SLOT.
#define MEMBER_LATER_SLOT(I, R, Ps) static ::scripting::InternalCall<SMT_CALL_SIG(ManagedSelf, R, Ps)> s_##I;
#define MEMBER_STATIC_LATER_SLOT(I, R, Ps) static ::scripting::InternalCall<SMT_STATIC_CALL_SIG(R, Ps)> s_##I;
// Just the declaration comes from the table. The define mode adds a record but no body, so the
// body has to be written by hand; without one, registering the method, which takes its address,
// would fail to link.
#define MEMBER_METHOD(N, R, Ps, Flags) R N(SMT_DECLS Ps);
#define MEMBER_STATIC_METHOD(N, R, Ps, Flags) static R N(SMT_DECLS Ps);
#define MEMBER_CONST_METHOD(N, R, Ps, Flags) R N(SMT_DECLS Ps) const;
// Body is the C++ name and Managed the name it is registered under. Only Body matters for the
// declaration, so the two may differ freely.
#define MEMBER_METHOD_AS(Body, Managed, R, Ps, Flags) R Body(SMT_DECLS Ps);
#define MEMBER_STATIC_METHOD_AS(Body, Managed, R, Ps, Flags) static R Body(SMT_DECLS Ps);
#define MEMBER_CONST_METHOD_AS(Body, Managed, R, Ps, Flags) R Body(SMT_DECLS Ps) const;
// A managed constructor is an ordinary non-static void function in C++, run on an object that
// already exists. It is not a C++ constructor, so it can have any name and its address can be
// taken for registration.
#define MEMBER_CONSTRUCTOR(Body, Ps, Flags) void Body(SMT_DECLS Ps);
// The body is declared as a plain function without virtual or override. Its tie to Table::Slot is
// made at registration, so the C++ compiler does not check the match here.
#define MEMBER_OVERRIDE(Table, Slot, Body, R, Ps, Flags) R Body(SMT_DECLS Ps);
#define MEMBER_OVERRIDE_AS(Table, Slot, Body, Managed, R, Ps, Flags) R Body(SMT_DECLS Ps);
// The type_identity_t wrapper lets T be a type that cannot simply stand before a name: "int[4]
// Name" does not parse, but std::type_identity_t<int[4]> Name does. Field rows become data members
// in the order the table lists them, so moving a row changes the layout of the object.
#define MEMBER_FIELD(Name, T, Flags) std::type_identity_t<T> Name;
#define MEMBER_FIELD_AS(Name, Managed, T, Flags) std::type_identity_t<T> Name;
// Nothing is declared in the class, because the storage is a member of the separate type Statics.
// The later modes reach it as Statics::Name.
#define MEMBER_STATIC_FIELD(Statics, Name, Flags)
#define MEMBER_STATIC_FIELD_AS(Statics, Name, Managed, Flags)
// An alias gives a further managed name to a Body that is already declared. Declaring it again
// with the same parameters would be a redeclaration error, so the alias rows expand to nothing
// here.
#define MEMBER_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_STATIC_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_CONST_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_OVERRIDE_ALIAS(Table, Slot, Body, R, Ps, Flags)
// An abstract member has no C++ function at all. It exists only as a record and a registration
// built from its signature.
#define MEMBER_ABSTRACT(N, R, Ps, Flags)
// Fn and the arguments after it are read only when the class is registered, so the member declared
// is the same as for the plain row.
#define MEMBER_FIELD_WITH(Name, T, Flags, Fn, ...) std::type_identity_t<T> Name;
#define MEMBER_FIELD_AS_WITH(Name, Managed, T, Flags, Fn, ...) std::type_identity_t<T> Name;
// T is the type the C++ member really has, while Stored is a function that supplies the type put
// on record. Only T affects the layout.
#define MEMBER_FIELD_TYPED(Name, T, Stored, Flags) std::type_identity_t<T> Name;
#define MEMBER_FIELD_TYPED_WITH(Name, T, Stored, Flags, Fn, ...) std::type_identity_t<T> Name;
#define MEMBER_METHOD_WITH(N, R, Ps, Flags, Fn, ...) R N(SMT_DECLS Ps);
#define MEMBER_STATIC_METHOD_WITH(N, R, Ps, Flags, Fn, ...) static R N(SMT_DECLS Ps);
#define MEMBER_METHOD_AS_WITH(Body, Managed, R, Ps, Flags, Fn, ...) R Body(SMT_DECLS Ps);
#define MEMBER_CONSTRUCTOR_WITH(Body, Ps, Flags, Fn, ...) void Body(SMT_DECLS Ps);
// The function belongs to Owner, and declaring it here as well would hide the base's version with
// one that has no body.
#define MEMBER_INHERITED(Owner, Body, Managed, R, Ps, Flags)
#define MEMBER_INHERITED_CONST(Owner, Body, Managed, R, Ps, Flags)
#define MEMBER_INHERITED_WITH(Owner, Body, Managed, R, Ps, Flags, Fn, ...)
// One body serves two slots, so it is declared once. Both table and slot pairs wait for
// registration.
#define MEMBER_OVERRIDE_ALSO(Table, Slot, Body, Managed, R, Ps, Flags, AlsoTable, AlsoSlot)                  \
    R Body(SMT_DECLS Ps);
// The class writes this member out itself, so a declaration from the table would be a duplicate.
// The row still takes part in the define and register modes.
#define MEMBER_FIELD_DECLARED(Name, T, Flags)
#define MEMBER_FIELD_DECLARED_AS(Name, Managed, T, Flags)
#define MEMBER_FIELD_DECLARED_WITH(Name, T, Flags, Fn, ...)
#define MEMBER_FIELD_DECLARED_AS_WITH(Name, Managed, T, Flags, Fn, ...)
// The class also writes its templates itself. For a generic row it must declare a member template
// N, since the inflate mode names N with explicit template arguments.
#define MEMBER_GENERIC(N, Arity, R, Ps, ClosedPs, Flags)
#define MEMBER_SHARED(Root, Pointer, Managed, Flags)
#define MEMBER_SHARED_WHEN(Condition, Root, Pointer, Managed, Flags)
#define MEMBER_TEMPLATE_METHOD(N, Managed, Flags)

#elif defined(SCRIPTING_MEMBERS_DEFINE)

#if !defined(SCRIPTING_MEMBER_TABLE_DEFINITIONS_INCLUDED)
#error                                                                                                       \
    "include ScriptingRuntime/MemberTableDefinitions.h at the top of the file that defines a table's members"
#endif

// The mode macro is more than a switch: its value is the class whose members are defined. The
// definitions below are not inline, so for an ordinary class a table may be read in this mode by
// one source file only, or the linker finds duplicates. A leading return type R is looked up
// outside the class, so a nested type used as R needs its qualified name.
#define SMT_C SCRIPTING_MEMBERS_DEFINE
#define MEMBERS_OF(Name)
// Three things come from one row: the slot, a body that forwards to it, and a record of the method
// and its slot. No comma is written before SMT_TYPES or SMT_ARGS; they must bring their own when
// there are parameters, so that an empty list leaves just Call(s_N, this). In these rows the 1
// goes with a signature that takes SMT_C and 0 with a static one, so change the two together.
#define MEMBER_CALL(N, R, Ps, Native, Flags)                                                                 \
    SMT_DEFINE_SLOT(SMT_C, s_##N, #N, 1, SMT_CALL_SIG(SMT_C, R, Ps))                                         \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::Call(s_##N, this SMT_ARGS Ps);            \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), #N, 1, SMT_CALL_SIG(SMT_C, R, Ps), Flags)
// There is no this to pass, so the slot is the first argument of CallStatic and the parameters
// follow it directly. The record's flag is true here and false in the instance rows.
#define MEMBER_STATIC_CALL(N, R, Ps, Native, Flags)                                                          \
    SMT_DEFINE_SLOT(SMT_C, s_##N, #N, 0, SMT_STATIC_CALL_SIG(R, Ps))                                         \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::CallStatic(s_##N SMT_ARGS Ps);            \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, true, SMT_MEMBER_SIG(R, Ps), #N, 0, SMT_STATIC_CALL_SIG(R, Ps), Flags)
// Two adjacent literals join into the slot's name, so a row named Foo looks up "Foo_Injected".
// That text must equal what the entries mode lists for the same row. The record holds both names:
// the method as Foo and the slot with its suffix. Forwarding goes through Inject rather than Call,
// to suit the different slot signature.
#define MEMBER_INJECTED(N, R, Ps, Native, Flags)                                                             \
    SMT_DEFINE_SLOT(SMT_C, s_##N##_Injected, #N "_Injected", 1, SMT_INJECTED_SIG(SMT_C, R, Ps))              \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::Inject(s_##N##_Injected,                  \
                                                                          this SMT_ARGS Ps);                 \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), #N "_Injected", 1,                               \
                   SMT_INJECTED_SIG(SMT_C, R, Ps), Flags)
#define MEMBER_STATIC_INJECTED(N, R, Ps, Native, Flags)                                                      \
    SMT_DEFINE_SLOT(SMT_C, s_##N##_Injected, #N "_Injected", 0, SMT_STATIC_INJECTED_SIG(R, Ps))              \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::InjectStatic(                             \
            s_##N##_Injected SMT_ARGS Ps);                                                                   \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, true, SMT_MEMBER_SIG(R, Ps), #N "_Injected", 0,                                \
                   SMT_STATIC_INJECTED_SIG(R, Ps), Flags)
// The record pairs #N, the method's name, with #I, the slot's name. Rows for overloads repeat the
// first and differ in the second, so the slot name is what tells their native functions apart.
#define MEMBER_CALL_AS(N, I, R, Ps, Native, Flags)                                                           \
    SMT_DEFINE_SLOT(SMT_C, s_##I, #I, 1, SMT_CALL_SIG(SMT_C, R, Ps))                                         \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::Call(s_##I, this SMT_ARGS Ps);            \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), #I, 1, SMT_CALL_SIG(SMT_C, R, Ps), Flags)
#define MEMBER_STATIC_CALL_AS(N, I, R, Ps, Native, Flags)                                                    \
    SMT_DEFINE_SLOT(SMT_C, s_##I, #I, 0, SMT_STATIC_CALL_SIG(R, Ps))                                         \
    R SMT_C::N(SMT_DECLS Ps)                                                                                 \
    {                                                                                                        \
        return ::scripting::detail::MemberForward<R SMT_TYPES Ps>::CallStatic(s_##I SMT_ARGS Ps);            \
    }                                                                                                        \
    SMT_DEFINE_ROW(SMT_C, #N, true, SMT_MEMBER_SIG(R, Ps), #I, 0, SMT_STATIC_CALL_SIG(R, Ps), Flags)
// With no method to describe, the record is a slot row: it has the slot's name and signature but
// neither a member signature nor Flags.
#define MEMBER_SLOT(I, R, Ps, Native)                                                                        \
    SMT_DEFINE_SLOT(SMT_C, s_##I, #I, 1, SMT_CALL_SIG(SMT_C, R, Ps))                                         \
    SMT_DEFINE_SLOT_ROW(SMT_C, false, #I, 1, SMT_CALL_SIG(SMT_C, R, Ps))
#define MEMBER_STATIC_SLOT(I, R, Ps, Native)                                                                 \
    SMT_DEFINE_SLOT(SMT_C, s_##I, #I, 0, SMT_STATIC_CALL_SIG(R, Ps))                                         \
    SMT_DEFINE_SLOT_ROW(SMT_C, true, #I, 0, SMT_STATIC_CALL_SIG(R, Ps))
// The slot gets its definition but, unlike MEMBER_SLOT, no SMT_DEFINE_SLOT_ROW beside it.
#define MEMBER_LATER_SLOT(I, R, Ps) SMT_DEFINE_LATER_SLOT(SMT_C, s_##I, #I, 1, SMT_CALL_SIG(SMT_C, R, Ps))
#define MEMBER_STATIC_LATER_SLOT(I, R, Ps)                                                                   \
    SMT_DEFINE_LATER_SLOT(SMT_C, s_##I, #I, 0, SMT_STATIC_CALL_SIG(R, Ps))
// Only a record is produced. The body comes from hand-written code, and nothing at this point
// compares the two; a mismatch in the signature shows up against the declaration made from the
// same row.
#define MEMBER_METHOD(N, R, Ps, Flags) SMT_DEFINE_METHOD_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_METHOD(N, R, Ps, Flags)                                                                \
    SMT_DEFINE_METHOD_ROW(SMT_C, #N, true, SMT_MEMBER_SIG(R, Ps), Flags)
// The record leaves out const, so it looks the same as a non-const method's. Registration does add
// const, because there the signature has to match the member pointer's type.
#define MEMBER_CONST_METHOD(N, R, Ps, Flags)                                                                 \
    SMT_DEFINE_METHOD_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), Flags)
// Managed is used as it stands, while N in the plain row is turned into a string by #. A table
// therefore writes Managed with quotes and N without them.
#define MEMBER_METHOD_AS(Body, Managed, R, Ps, Flags)                                                        \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_METHOD_AS(Body, Managed, R, Ps, Flags)                                                 \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, true, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_CONST_METHOD_AS(Body, Managed, R, Ps, Flags)                                                  \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
// The record uses ".ctor", the name the CLI gives to instance constructors, whatever Body is
// called. Overloaded constructors share that name and are told apart by their parameters.
#define MEMBER_CONSTRUCTOR(Body, Ps, Flags)                                                                  \
    SMT_DEFINE_METHOD_ROW(SMT_C, ".ctor", false, SMT_MEMBER_SIG(void, Ps), Flags)
// The managed name is the slot's, not Body's. The virtual bit is added here, so a table need not
// state it. The parentheses around Flags keep an expression of lower precedence, such as a
// conditional, whole before the bit is joined to it.
#define MEMBER_OVERRIDE(Table, Slot, Body, R, Ps, Flags)                                                     \
    SMT_DEFINE_METHOD_ROW(SMT_C, #Slot, false, SMT_MEMBER_SIG(R, Ps), (Flags) | ::scripting::kMethodVirtual)
#define MEMBER_OVERRIDE_AS(Table, Slot, Body, Managed, R, Ps, Flags)                                         \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), (Flags) | ::scripting::kMethodVirtual)
#define MEMBER_FIELD(Name, T, Flags) SMT_DEFINE_FIELD_ROW(SMT_C, #Name, false, T, Flags)
#define MEMBER_FIELD_AS(Name, Managed, T, Flags) SMT_DEFINE_FIELD_ROW(SMT_C, Managed, false, T, Flags)
// The field's type is read from the member with decltype, so the row has no T to fall out of step.
// Statics must be a complete type wherever the table is read in this mode.
#define MEMBER_STATIC_FIELD(Statics, Name, Flags)                                                            \
    SMT_DEFINE_FIELD_ROW(SMT_C, #Name, true, decltype(Statics::Name), (Flags) | ::scripting::kFieldStatic)
#define MEMBER_STATIC_FIELD_AS(Statics, Name, Managed, Flags)                                                \
    SMT_DEFINE_FIELD_ROW(SMT_C, Managed, true, decltype(Statics::Name), (Flags) | ::scripting::kFieldStatic)
// The alias leaves a second record with its own name. Both records describe one body, so a change
// to that body's parameters has to be made in each row.
#define MEMBER_ALIAS(Body, Managed, R, Ps, Flags)                                                            \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_ALIAS(Body, Managed, R, Ps, Flags)                                                     \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, true, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_CONST_ALIAS(Body, Managed, R, Ps, Flags)                                                      \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_OVERRIDE_ALIAS(Table, Slot, Body, R, Ps, Flags)                                               \
    SMT_DEFINE_METHOD_ROW(SMT_C, #Slot, false, SMT_MEMBER_SIG(R, Ps), (Flags) | ::scripting::kMethodVirtual)
// Both bits are joined to the table's Flags, since an abstract method is also virtual. No body is
// expected for it.
#define MEMBER_ABSTRACT(N, R, Ps, Flags)                                                                     \
    SMT_DEFINE_METHOD_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps),                                           \
                          (Flags) | ::scripting::kMethodVirtual | ::scripting::kMethodAbstract)
#define MEMBER_FIELD_WITH(Name, T, Flags, Fn, ...) SMT_DEFINE_FIELD_ROW(SMT_C, #Name, false, T, Flags)
#define MEMBER_FIELD_AS_WITH(Name, Managed, T, Flags, Fn, ...)                                               \
    SMT_DEFINE_FIELD_ROW(SMT_C, Managed, false, T, Flags)
// The address of Stored is handed over in place of T, so the record's type comes from that
// function and cannot disagree with what registration gets by calling it.
#define MEMBER_FIELD_TYPED(Name, T, Stored, Flags)                                                           \
    SMT_DEFINE_TYPED_FIELD_ROW(SMT_C, #Name, false, &Stored, Flags)
#define MEMBER_FIELD_TYPED_WITH(Name, T, Stored, Flags, Fn, ...)                                             \
    SMT_DEFINE_TYPED_FIELD_ROW(SMT_C, #Name, false, &Stored, Flags)
// Fn is left out of the record, so whatever it adds at registration cannot be seen there. The row
// is the same as that of a method without Fn.
#define MEMBER_METHOD_WITH(N, R, Ps, Flags, Fn, ...)                                                         \
    SMT_DEFINE_METHOD_ROW(SMT_C, #N, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_METHOD_WITH(N, R, Ps, Flags, Fn, ...)                                                  \
    SMT_DEFINE_METHOD_ROW(SMT_C, #N, true, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_METHOD_AS_WITH(Body, Managed, R, Ps, Flags, Fn, ...)                                          \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_CONSTRUCTOR_WITH(Body, Ps, Flags, Fn, ...)                                                    \
    SMT_DEFINE_METHOD_ROW(SMT_C, ".ctor", false, SMT_MEMBER_SIG(void, Ps), Flags)
// The record is filed under SMT_C, the class that lists the row, and Owner is not mentioned in it.
#define MEMBER_INHERITED(Owner, Body, Managed, R, Ps, Flags)                                                 \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_INHERITED_CONST(Owner, Body, Managed, R, Ps, Flags)                                           \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_INHERITED_WITH(Owner, Body, Managed, R, Ps, Flags, Fn, ...)                                   \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), Flags)
// One record is made although the body fills two slots. AlsoTable and AlsoSlot leave no trace in
// it.
#define MEMBER_OVERRIDE_ALSO(Table, Slot, Body, Managed, R, Ps, Flags, AlsoTable, AlsoSlot)                  \
    SMT_DEFINE_METHOD_ROW(SMT_C, Managed, false, SMT_MEMBER_SIG(R, Ps), (Flags) | ::scripting::kMethodVirtual)
#define MEMBER_FIELD_DECLARED(Name, T, Flags) SMT_DEFINE_FIELD_ROW(SMT_C, #Name, false, T, Flags)
#define MEMBER_FIELD_DECLARED_AS(Name, Managed, T, Flags)                                                    \
    SMT_DEFINE_FIELD_ROW(SMT_C, Managed, false, T, Flags)
#define MEMBER_FIELD_DECLARED_WITH(Name, T, Flags, Fn, ...)                                                  \
    SMT_DEFINE_FIELD_ROW(SMT_C, #Name, false, T, Flags)
#define MEMBER_FIELD_DECLARED_AS_WITH(Name, Managed, T, Flags, Fn, ...)                                      \
    SMT_DEFINE_FIELD_ROW(SMT_C, Managed, false, T, Flags)

// The record describes the open method, with its Arity and open parameters. ClosedPs is dropped,
// as it has a meaning only once type arguments are given.
#define MEMBER_GENERIC(N, Arity, R, Ps, ClosedPs, Flags)                                                     \
    SMT_DEFINE_GENERIC_ROW(SMT_C, #N, Arity, SMT_MEMBER_SIG(R, Ps), Flags)
// A class template's members have no row records (a template is no one class).
#define MEMBER_SHARED(Root, Pointer, Managed, Flags)
#define MEMBER_SHARED_WHEN(Condition, Root, Pointer, Managed, Flags)
#define MEMBER_TEMPLATE_METHOD(N, Managed, Flags)
#elif defined(SCRIPTING_MEMBERS_REGISTER)

// Every member by its exact signature, so overloads need nothing more.
#define SMT_PICK(Body, Sig)                                                                                  \
    ::scripting::detail::OverloadOf<::scripting::BuilderClass<decltype(builder)>, Sig>::Pick(                \
        SCRIPTING_MEMBER_POINTER(Body))
// The includer must have a variable called builder in scope; the class being registered is worked
// out from its type. The picked pointer is a template argument, so it has to be a constant
// expression. The template keyword is needed where the builder's type depends on a template
// parameter. The semicolon is part of the macro, so table rows are written without one.
#define SMT_REGISTER_AS(Body, Managed, Sig, Flags)                                                           \
    builder.template Method<SMT_PICK(Body, Sig)>(Managed, Flags);
// The signature is passed without const, so this shortcut suits static and non-const members. A
// const member has to go through SMT_REGISTER_AS with const added.
#define SMT_REGISTER(N, R, Ps, Flags) SMT_REGISTER_AS(N, #N, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBERS_OF(Name)
// What gets registered is the C++ method, not the slot or Native. A call made through the
// registration therefore takes the same forwarding body as a direct C++ call.
#define MEMBER_CALL(N, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
#define MEMBER_STATIC_CALL(N, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
// The method is registered under its plain name. The suffixed name belongs to the slot alone and
// does not appear as a member.
#define MEMBER_INJECTED(N, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
#define MEMBER_STATIC_INJECTED(N, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
#define MEMBER_CALL_AS(N, I, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
#define MEMBER_STATIC_CALL_AS(N, I, R, Ps, Native, Flags) SMT_REGISTER(N, R, Ps, Flags)
// A slot row has no member function to point at, so there is nothing to register.
#define MEMBER_SLOT(I, R, Ps, Native)
#define MEMBER_STATIC_SLOT(I, R, Ps, Native)
#define MEMBER_LATER_SLOT(I, R, Ps)
#define MEMBER_STATIC_LATER_SLOT(I, R, Ps)
#define MEMBER_METHOD(N, R, Ps, Flags) SMT_REGISTER(N, R, Ps, Flags)
#define MEMBER_STATIC_METHOD(N, R, Ps, Flags) SMT_REGISTER(N, R, Ps, Flags)
// The word const after the signature forms a const-qualified function type. It is part of a member
// pointer's type, so it also separates a const overload from a non-const one with the same
// parameters.
#define MEMBER_CONST_METHOD(N, R, Ps, Flags) SMT_REGISTER_AS(N, #N, SMT_MEMBER_SIG(R, Ps) const, Flags)
#define MEMBER_METHOD_AS(Body, Managed, R, Ps, Flags)                                                        \
    SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_METHOD_AS(Body, Managed, R, Ps, Flags)                                                 \
    SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_CONST_METHOD_AS(Body, Managed, R, Ps, Flags)                                                  \
    SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps) const, Flags)
// No name is passed, unlike for Method. The signature always returns void, to match how the
// constructor body was declared.
#define MEMBER_CONSTRUCTOR(Body, Ps, Flags)                                                                  \
    builder.template Constructor<SMT_PICK(Body, SMT_MEMBER_SIG(void, Ps))>(Flags);
// The slot is a template argument, so a Table without that Slot fails to compile rather than at
// run time. Flags are passed on as the table gives them; the virtual bit seen in the define mode
// is not added here.
#define MEMBER_OVERRIDE(Table, Slot, Body, R, Ps, Flags)                                                     \
    ::scripting::Override<&Table::Slot, SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(builder, #Slot, Flags);
#define MEMBER_OVERRIDE_AS(Table, Slot, Body, Managed, R, Ps, Flags)                                         \
    ::scripting::Override<&Table::Slot, SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(builder, Managed, Flags);
// T is not used, because the member pointer already carries the field's type. The name is needed
// as a string too, as C++ cannot recover it from the pointer.
#define MEMBER_FIELD(Name, T, Flags) builder.template Field<SCRIPTING_MEMBER_POINTER(Name)>(#Name, Flags);
#define MEMBER_FIELD_AS(Name, Managed, T, Flags)                                                             \
    builder.template Field<SCRIPTING_MEMBER_POINTER(Name)>(Managed, Flags);
// The address of Statics::Name is the template argument, so the storage is fixed at compile time.
// It is a plain pointer to an object and not a member pointer, hence a separate function instead
// of builder.Field.
#define MEMBER_STATIC_FIELD(Statics, Name, Flags)                                                            \
    ::scripting::StaticField<&Statics::Name>(builder, #Name, Flags);
#define MEMBER_STATIC_FIELD_AS(Statics, Name, Managed, Flags)                                                \
    ::scripting::StaticField<&Statics::Name>(builder, Managed, Flags);
// The expansion equals MEMBER_METHOD_AS; the two kinds differ only in the declare mode, where an
// alias adds no declaration.
#define MEMBER_ALIAS(Body, Managed, R, Ps, Flags) SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_STATIC_ALIAS(Body, Managed, R, Ps, Flags)                                                     \
    SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags)
#define MEMBER_CONST_ALIAS(Body, Managed, R, Ps, Flags)                                                      \
    SMT_REGISTER_AS(Body, Managed, SMT_MEMBER_SIG(R, Ps) const, Flags)
#define MEMBER_OVERRIDE_ALIAS(Table, Slot, Body, R, Ps, Flags)                                               \
    ::scripting::Override<&Table::Slot, SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(builder, #Slot, Flags);
// With no body to point at, the signature itself is the template argument and the only source of
// the parameter and return types.
#define MEMBER_ABSTRACT(N, R, Ps, Flags) builder.template AbstractMethod<SMT_MEMBER_SIG(R, Ps)>(#N, Flags);
// A field row's further registration: Fn(record, extra arguments...), e.g. an attribute.
#define SMT_FIELD_THEN(Name, Managed, Flags, Fn, ...)                                                        \
    Fn(builder.template Field<SCRIPTING_MEMBER_POINTER(Name)>(Managed, Flags) __VA_OPT__(, ) __VA_ARGS__);
// Fn receives what Field returns. With no extra arguments __VA_ARGS__ is empty and __VA_OPT__
// drops its comma, giving Fn(record); with one extra argument a, it gives Fn(record, a).
#define MEMBER_FIELD_WITH(Name, T, Flags, Fn, ...) SMT_FIELD_THEN(Name, #Name, Flags, Fn, __VA_ARGS__)
#define MEMBER_FIELD_AS_WITH(Name, Managed, T, Flags, Fn, ...)                                               \
    SMT_FIELD_THEN(Name, Managed, Flags, Fn, __VA_ARGS__)
// A typed field's record: registered at its member, then typed as Stored() says.
#define SMT_TYPED_FIELD(Name, Stored, Flags)                                                                 \
    ::scripting::detail::TypedAs(builder.template Field<SCRIPTING_MEMBER_POINTER(Name)>(#Name, Flags),       \
                                 Stored())
// The semicolon is added here and not inside SMT_TYPED_FIELD, because the _WITH form below uses
// that same macro as an argument in a call to Fn.
#define MEMBER_FIELD_TYPED(Name, T, Stored, Flags) SMT_TYPED_FIELD(Name, Stored, Flags);
#define MEMBER_FIELD_TYPED_WITH(Name, T, Stored, Flags, Fn, ...)                                             \
    Fn(SMT_TYPED_FIELD(Name, Stored, Flags) __VA_OPT__(, ) __VA_ARGS__);
// A method row's further registration: Fn(record, extra arguments...), e.g. its parameters' names.
#define SMT_METHOD_THEN(Record, Fn, ...) Fn(Record __VA_OPT__(, ) __VA_ARGS__);
// The registration is passed as one macro argument. The comma inside SMT_PICK's parentheses does
// not split it, and the commas that appear once SMT_PICK expands come too late to do so. That
// holds because SMT_METHOD_THEN puts Record straight into the call; handing it on to another macro
// would split it at those commas.
#define MEMBER_METHOD_WITH(N, R, Ps, Flags, Fn, ...)                                                         \
    SMT_METHOD_THEN(builder.template Method<SMT_PICK(N, SMT_MEMBER_SIG(R, Ps))>(#N, Flags), Fn, __VA_ARGS__)
#define MEMBER_STATIC_METHOD_WITH(N, R, Ps, Flags, Fn, ...)                                                  \
    SMT_METHOD_THEN(builder.template Method<SMT_PICK(N, SMT_MEMBER_SIG(R, Ps))>(#N, Flags), Fn, __VA_ARGS__)
#define MEMBER_METHOD_AS_WITH(Body, Managed, R, Ps, Flags, Fn, ...)                                          \
    SMT_METHOD_THEN(builder.template Method<SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(Managed, Flags), Fn,      \
                    __VA_ARGS__)
// Fn gets the constructor's record, so parameters can be described in the same way as for a
// method.
#define MEMBER_CONSTRUCTOR_WITH(Body, Ps, Flags, Fn, ...)                                                    \
    SMT_METHOD_THEN(builder.template Constructor<SMT_PICK(Body, SMT_MEMBER_SIG(void, Ps))>(Flags), Fn,       \
                    __VA_ARGS__)
// A base class's member by its own member pointer: converted to the derived class's, it would not be a
// template argument.
#define SMT_INHERITED(Owner, Body, Managed, Sig, Flags)                                                      \
    builder.template Method<::scripting::detail::OverloadOf<Owner, Sig>::Pick(&Owner::Body)>(Managed, Flags)
// Owner should be the class that declares Body. In C++ &Owner::Body has the type of the declaring
// class, even when it is named through a class derived from it. The semicolon is added here so
// that the _WITH form can nest SMT_INHERITED inside a call.
#define MEMBER_INHERITED(Owner, Body, Managed, R, Ps, Flags)                                                 \
    SMT_INHERITED(Owner, Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags);
// The const has to match Owner's declaration, as the overload is picked by exact signature.
#define MEMBER_INHERITED_CONST(Owner, Body, Managed, R, Ps, Flags)                                           \
    SMT_INHERITED(Owner, Body, Managed, SMT_MEMBER_SIG(R, Ps) const, Flags);
#define MEMBER_INHERITED_WITH(Owner, Body, Managed, R, Ps, Flags, Fn, ...)                                   \
    SMT_METHOD_THEN(SMT_INHERITED(Owner, Body, Managed, SMT_MEMBER_SIG(R, Ps), Flags), Fn, __VA_ARGS__)
// The inner Override runs first and registers the method for Table::Slot; its result then goes to
// AlsoOverride, which ties the same body to AlsoTable::AlsoSlot. Managed and Flags are given only
// to the inner call, so there is one managed name for both slots.
#define MEMBER_OVERRIDE_ALSO(Table, Slot, Body, Managed, R, Ps, Flags, AlsoTable, AlsoSlot)                  \
    ::scripting::AlsoOverride<&AlsoTable::AlsoSlot, SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(                  \
        builder, ::scripting::Override<&Table::Slot, SMT_PICK(Body, SMT_MEMBER_SIG(R, Ps))>(                 \
                     builder, Managed, Flags));
// A field the class declares itself registers as a declared one does.
#define MEMBER_FIELD_DECLARED(Name, T, Flags) MEMBER_FIELD(Name, T, Flags)
#define MEMBER_FIELD_DECLARED_AS(Name, Managed, T, Flags) MEMBER_FIELD_AS(Name, Managed, T, Flags)
// These two rows call SMT_FIELD_THEN directly, with the same arguments as the rows for fields
// declared by the table, so where the member was declared makes no difference.
#define MEMBER_FIELD_DECLARED_WITH(Name, T, Flags, Fn, ...)                                                  \
    SMT_FIELD_THEN(Name, #Name, Flags, Fn, __VA_ARGS__)
#define MEMBER_FIELD_DECLARED_AS_WITH(Name, Managed, T, Flags, Fn, ...)                                      \
    SMT_FIELD_THEN(Name, Managed, Flags, Fn, __VA_ARGS__)

// A generic method's open definition; its closed forms come from the class's inflate mode.
#define MEMBER_GENERIC(N, Arity, R, Ps, ClosedPs, Flags)                                                     \
    builder.template GenericMethodDefinition<SMT_MEMBER_SIG(R, Ps)>(#N, Arity, Flags);
// A class template's member registered with the invoker shared by its closed forms (SharedMethod);
// Pointer is the member function (a cast picks an overload). _WHEN: only where Condition holds.
#define MEMBER_SHARED(Root, Pointer, Managed, Flags)                                                         \
    builder.template SharedMethod<Root, Pointer>(Managed, Flags);
// The if has no braces and governs exactly one statement, so a second one added to the expansion
// would run whatever Condition says. Inside a template, a Condition that depends on its arguments
// also keeps the unused branch from being instantiated, so Pointer need not be valid for those
// arguments.
#define MEMBER_SHARED_WHEN(Condition, Root, Pointer, Managed, Flags)                                         \
    if constexpr (Condition)                                                                                 \
        builder.template SharedMethod<Root, Pointer>(Managed, Flags);
// A class template's member whose signature follows the template's arguments, by its member pointer.
#define MEMBER_TEMPLATE_METHOD(N, Managed, Flags)                                                            \
    builder.template Method<SCRIPTING_MEMBER_POINTER(N)>(Managed, Flags);
#elif defined(SCRIPTING_MEMBERS_ENTRIES) || defined(SCRIPTING_MEMBERS_INFLATE)

#if defined(SCRIPTING_MEMBERS_ENTRIES)

// SCRIPTING_MEMBER_ENTRIES_BEGIN, _ENTRY and _END come from the bindings' registry (IcallRegistry.h).
#define MEMBERS_OF(Name) SCRIPTING_MEMBER_ENTRIES_BEGIN(SCRIPTING_MEMBERS_ENTRIES, Name)
// This is the only mode that reads Native, so only the file that includes a table this way needs
// the native functions declared. The string must be the one the define mode gives the slot, here
// #N in both, since it is what the two sides have in common. SCRIPTING_MEMBERS_ENTRIES is passed
// on by value, so it has to be defined as something the entry macros accept.
#define MEMBER_CALL(N, R, Ps, Native, Flags) SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #N, Native)
#define MEMBER_STATIC_CALL(N, R, Ps, Native, Flags)                                                          \
    SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #N, Native)
// The suffix is joined on exactly as in the define mode: Foo is listed as "Foo_Injected". Change
// one and the other has to follow.
#define MEMBER_INJECTED(N, R, Ps, Native, Flags)                                                             \
    SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #N "_Injected", Native)
#define MEMBER_STATIC_INJECTED(N, R, Ps, Native, Flags)                                                      \
    SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #N "_Injected", Native)
// The entry goes by I, not by N, so overloads that share a method name still get separate entries.
#define MEMBER_CALL_AS(N, I, R, Ps, Native, Flags)                                                           \
    SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #I, Native)
#define MEMBER_STATIC_CALL_AS(N, I, R, Ps, Native, Flags)                                                    \
    SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #I, Native)
// A slot without a method still needs its native function, so it is listed like the others.
#define MEMBER_SLOT(I, R, Ps, Native) SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #I, Native)
#define MEMBER_STATIC_SLOT(I, R, Ps, Native) SCRIPTING_MEMBER_ENTRY(SCRIPTING_MEMBERS_ENTRIES, #I, Native)
// A generic row names no Native, so it has no entry to give.
#define MEMBER_GENERIC(N, Arity, R, Ps, ClosedPs, Flags)
#else

// Read inside `template <class... T> static void Describe...(ClassBuilder<C>& builder)` with
// SCRIPTING_MEMBERS_INFLATE naming the pack (T): each generic row of T's arity registers its closed
// form over T, backed by the member template N<T...> of the closed parameters ClosedPs.
#define MEMBERS_OF(Name)
// The pack's size selects the rows. With two types in the pack, a row of Arity 1 is discarded, so
// N is not formed with the wrong number of arguments. The cast names one exact overload, using
// ClosedPs, parentheses included, as its parameter list; it has no const, so N must be a non-const
// member. The braces collect one element class for each type, in pack order. R is shared with the
// open definition, which has only its parameters written separately.
#define MEMBER_GENERIC(N, Arity, R, Ps, ClosedPs, Flags)                                                     \
    if constexpr (sizeof...(SCRIPTING_MEMBERS_INFLATE) == (Arity))                                           \
        builder.template InflatedMethod<                                                                     \
            static_cast<R(::scripting::BuilderClass<decltype(builder)>::*) ClosedPs>(                        \
                &::scripting::BuilderClass<decltype(builder)>::template N<SCRIPTING_MEMBERS_INFLATE...>)>(   \
            #N, {::scripting::collections::ElementClassOf<SCRIPTING_MEMBERS_INFLATE>()...}, Flags);
// Members that are not generic do not depend on the pack. Registering them here would repeat them
// for each set of types the class is inflated with.
#define MEMBER_CALL(N, R, Ps, Native, Flags)
#define MEMBER_STATIC_CALL(N, R, Ps, Native, Flags)
#define MEMBER_INJECTED(N, R, Ps, Native, Flags)
#define MEMBER_STATIC_INJECTED(N, R, Ps, Native, Flags)
#define MEMBER_CALL_AS(N, I, R, Ps, Native, Flags)
#define MEMBER_STATIC_CALL_AS(N, I, R, Ps, Native, Flags)
#define MEMBER_SLOT(I, R, Ps, Native)
#define MEMBER_STATIC_SLOT(I, R, Ps, Native)
#endif
// The kinds neither the entries nor the closed forms read.
#define MEMBER_LATER_SLOT(I, R, Ps)
// From here on both modes share the empty rows. A new kind of row needs a definition in the
// declare, define and register modes and here as well: a name left undefined stays in the table as
// plain text and breaks the compile.
#define MEMBER_STATIC_LATER_SLOT(I, R, Ps)
#define MEMBER_METHOD(N, R, Ps, Flags)
#define MEMBER_STATIC_METHOD(N, R, Ps, Flags)
#define MEMBER_CONST_METHOD(N, R, Ps, Flags)
#define MEMBER_METHOD_AS(Body, Managed, R, Ps, Flags)
#define MEMBER_STATIC_METHOD_AS(Body, Managed, R, Ps, Flags)
#define MEMBER_CONST_METHOD_AS(Body, Managed, R, Ps, Flags)
#define MEMBER_CONSTRUCTOR(Body, Ps, Flags)
#define MEMBER_OVERRIDE(Table, Slot, Body, R, Ps, Flags)
#define MEMBER_OVERRIDE_AS(Table, Slot, Body, Managed, R, Ps, Flags)
// Fields have neither a native function nor type arguments of their own, so neither mode has a use
// for them.
#define MEMBER_FIELD(Name, T, Flags)
#define MEMBER_FIELD_AS(Name, Managed, T, Flags)
#define MEMBER_STATIC_FIELD(Statics, Name, Flags)
#define MEMBER_STATIC_FIELD_AS(Statics, Name, Managed, Flags)
#define MEMBER_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_STATIC_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_CONST_ALIAS(Body, Managed, R, Ps, Flags)
#define MEMBER_OVERRIDE_ALIAS(Table, Slot, Body, R, Ps, Flags)
#define MEMBER_ABSTRACT(N, R, Ps, Flags)
// The trailing dots must stay even though nothing is expanded, because a table row may pass any
// number of arguments after Fn.
#define MEMBER_FIELD_WITH(Name, T, Flags, Fn, ...)
#define MEMBER_FIELD_AS_WITH(Name, Managed, T, Flags, Fn, ...)
#define MEMBER_FIELD_TYPED(Name, T, Stored, Flags)
#define MEMBER_FIELD_TYPED_WITH(Name, T, Stored, Flags, Fn, ...)
#define MEMBER_METHOD_WITH(N, R, Ps, Flags, Fn, ...)
#define MEMBER_STATIC_METHOD_WITH(N, R, Ps, Flags, Fn, ...)
#define MEMBER_METHOD_AS_WITH(Body, Managed, R, Ps, Flags, Fn, ...)
#define MEMBER_CONSTRUCTOR_WITH(Body, Ps, Flags, Fn, ...)
#define MEMBER_INHERITED(Owner, Body, Managed, R, Ps, Flags)
#define MEMBER_INHERITED_CONST(Owner, Body, Managed, R, Ps, Flags)
#define MEMBER_INHERITED_WITH(Owner, Body, Managed, R, Ps, Flags, Fn, ...)
#define MEMBER_OVERRIDE_ALSO(Table, Slot, Body, Managed, R, Ps, Flags, AlsoTable, AlsoSlot)
#define MEMBER_FIELD_DECLARED(Name, T, Flags)
#define MEMBER_FIELD_DECLARED_AS(Name, Managed, T, Flags)
#define MEMBER_FIELD_DECLARED_WITH(Name, T, Flags, Fn, ...)
#define MEMBER_FIELD_DECLARED_AS_WITH(Name, Managed, T, Flags, Fn, ...)
// Rows for class templates are read by the register mode alone; here, as in the declare and define
// modes, they vanish.
#define MEMBER_SHARED(Root, Pointer, Managed, Flags)
#define MEMBER_SHARED_WHEN(Condition, Root, Pointer, Managed, Flags)
#define MEMBER_TEMPLATE_METHOD(N, Managed, Flags)

#else
#error                                                                                                       \
    "define SCRIPTING_MEMBERS_DECLARE, _DEFINE, _REGISTER, _ENTRIES or _INFLATE before including a member table"
#endif
