#pragma once

// What a member table's SCRIPTING_MEMBERS_DEFINE mode expands to needs beside MemberTable.h: the
// slots' constructors and declarers (InternalCalls.h), the registration's type records
// (Registration.h) and the row records' look-ups. Included by MemberTableBegin.h in that mode only,
// so class headers stay light.

#include <cstddef>
#include <cstdint>

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

#define SCRIPTING_MEMBER_TABLE_DEFINITIONS_INCLUDED 1

namespace scripting::detail
{
// The registered types of a member's signature, as constant tables the row records point at.
template <class Signature>
struct RowTypes;
template <class R, class... P>
struct RowTypes<R(P...)>
{
    static constexpr MemberTypeOf kParameters[sizeof...(P) + 1] = {&TypeOf<P>..., nullptr};
    static constexpr std::size_t kCount = sizeof...(P);
    static constexpr MemberTypeOf kResult = &TypeOf<R>;
};

template <class Signature>
struct ParameterCount;
template <class R, class... Args>
struct ParameterCount<R(Args...)>
{
    static constexpr std::size_t kValue = sizeof...(Args);
};
} // namespace scripting::detail

#define SMT_TEXT(C, Icall, Skipped, Sig)                                                                     \
    ::scripting::detail::SignatureTextOf<C::kManagedFullName, Icall, Sig, Skipped>::kText.text

// Slot Var of class C for the internal call Icall (a string literal) of type Sig, whose first Skipped
// parameters (the receiver) the text leaves out.
#define SMT_DEFINE_SLOT(C, Var, Icall, Skipped, Sig)                                                         \
    constinit ::scripting::InternalCall<Sig> C::Var{SMT_TEXT(C, Icall, Skipped, Sig)};

// A slot whose native arrives with a later part of the engine: declared in the later list, which the
// bindings do not check against their registrations (InternalCalls.h); it has no row record.
#define SMT_DEFINE_LATER_SLOT(C, Var, Icall, Skipped, Sig)                                                   \
    SMT_DEFINE_SLOT(C, Var, Icall, Skipped, Sig)                                                             \
    [[maybe_unused]] static const ::scripting::InternalCallDeclarer SMT_CAT(                                 \
        SMT_CAT(C, _LaterSlot), __COUNTER__){SMT_TEXT(C, Icall, Skipped, Sig),                               \
                                             &::scripting::InternalCallTypeText<Sig>, true};

// The flags a method row's member is registered with: the row's, and kMethodStatic for a static one.
#define SMT_METHOD_FLAGS(IsStatic, Flags)                                                                    \
    static_cast<std::uint16_t>((Flags) | ((IsStatic) ? ::scripting::kMethodStatic : 0))

// A row record of class C (the fields of MemberRow after the class's name and record) and the
// declarer that adds it to the process-wide list. The two are named by a number unique in the unit
// (not the row's line: a table may include rows of another file, whose lines repeat the table's).
#define SMT_DEFINE_ROW_RECORD(C, ...) SMT_DEFINE_ROW_RECORD_NUMBERED(C, __COUNTER__, __VA_ARGS__)
#define SMT_DEFINE_ROW_RECORD_NUMBERED(C, N, ...)                                                            \
    static constinit const ::scripting::MemberRow SMT_CAT(SMT_CAT(C, _MemberRow), N){                        \
        C::kManagedFullName, &::scripting::ManagedClassOf<C>::Get, __VA_ARGS__};                             \
    [[maybe_unused]] static const ::scripting::MemberRowDeclarer SMT_CAT(SMT_CAT(C, _MemberRowDeclarer), N){ \
        &SMT_CAT(SMT_CAT(C, _MemberRow), N)};

// The row record of a member (Member a string literal; MemberSig its registered signature) with its
// slot, which the record also declares.
#define SMT_DEFINE_ROW(C, Member, IsStatic, MemberSig, Icall, Skipped, Sig, Flags)                           \
    SMT_DEFINE_ROW_RECORD(C, Member, IsStatic, ::scripting::detail::RowTypes<MemberSig>::kParameters,        \
                          ::scripting::detail::RowTypes<MemberSig>::kCount,                                  \
                          ::scripting::detail::RowTypes<MemberSig>::kResult,                                 \
                          SMT_TEXT(C, Icall, Skipped, Sig), &::scripting::InternalCallTypeText<Sig>,         \
                          ::scripting::detail::ParameterCount<Sig>::kValue - Skipped,                        \
                          ::scripting::MemberRowKind::kMethod, SMT_METHOD_FLAGS(IsStatic, Flags), 0)
// A slot's row (no managed member of its own).
#define SMT_DEFINE_SLOT_ROW(C, IsStatic, Icall, Skipped, Sig)                                                \
    SMT_DEFINE_ROW_RECORD(C, nullptr, IsStatic, nullptr, 0, nullptr, SMT_TEXT(C, Icall, Skipped, Sig),       \
                          &::scripting::InternalCallTypeText<Sig>,                                           \
                          ::scripting::detail::ParameterCount<Sig>::kValue - Skipped,                        \
                          ::scripting::MemberRowKind::kSlot, 0, 0)
// A member with a hand-written body (no slot).
#define SMT_DEFINE_METHOD_ROW(C, Member, IsStatic, MemberSig, Flags)                                         \
    SMT_DEFINE_ROW_RECORD(C, Member, IsStatic, ::scripting::detail::RowTypes<MemberSig>::kParameters,        \
                          ::scripting::detail::RowTypes<MemberSig>::kCount,                                  \
                          ::scripting::detail::RowTypes<MemberSig>::kResult, nullptr, nullptr, 0,            \
                          ::scripting::MemberRowKind::kMethod, SMT_METHOD_FLAGS(IsStatic, Flags), 0)
// A generic method's definition with Arity type parameters (MemberSig its open signature).
#define SMT_DEFINE_GENERIC_ROW(C, Member, Arity, MemberSig, Flags)                                           \
    SMT_DEFINE_ROW_RECORD(C, Member, false, ::scripting::detail::RowTypes<MemberSig>::kParameters,           \
                          ::scripting::detail::RowTypes<MemberSig>::kCount,                                  \
                          ::scripting::detail::RowTypes<MemberSig>::kResult, nullptr, nullptr, 0,            \
                          ::scripting::MemberRowKind::kGenericMethod, SMT_METHOD_FLAGS(false, Flags), Arity)
// A field the managed side types as Stored (a MemberTypeOf) says; Flags as registered, kFieldStatic
// included for a static one.
#define SMT_DEFINE_TYPED_FIELD_ROW(C, Field, IsStatic, Stored, Flags)                                        \
    SMT_DEFINE_ROW_RECORD(C, Field, IsStatic, nullptr, 0, Stored, nullptr, nullptr, 0,                       \
                          ::scripting::MemberRowKind::kField, static_cast<std::uint16_t>(Flags), 0)
// A field typed as its C++ type.
#define SMT_DEFINE_FIELD_ROW(C, Field, IsStatic, Type, Flags)                                                \
    SMT_DEFINE_TYPED_FIELD_ROW(C, Field, IsStatic, &::scripting::detail::TypeOf<Type>, Flags)
