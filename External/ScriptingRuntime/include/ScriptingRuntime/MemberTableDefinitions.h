#pragma once

// What a member table's SCRIPTING_MEMBERS_DEFINE mode expands to needs beside MemberTable.h: the
// slots' constructors and declarers (InternalCalls.h), the registration's type records
// (Registration.h) and the row records' look-ups. Included by MemberTableBegin.h in that mode only,
// so class headers stay light.

#include <cstddef>
#include <vector>

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

#define SCRIPTING_MEMBER_TABLE_DEFINITIONS_INCLUDED 1

namespace scripting::detail
{
// The registered method of the class named `name` with exactly these parameter types and result
// (TypeRecord pointers, as registration made them), or null.
MethodRecord* FindMemberMethod(ClassRecord* klass, const char* name,
                               const std::vector<const TypeRecord*>& parameters, const TypeRecord* result);

template <class C, FixedName Name, class Signature>
struct RowMethod;
// The method a row registers, looked up by its name and exact types.
template <class C, FixedName Name, class R, class... P>
struct RowMethod<C, Name, R(P...)>
{
    static MethodRecord* Find()
    {
        return FindMemberMethod(ManagedClassOf<C>::Get(), Name.text, {TypeOf<P>()...}, TypeOf<R>());
    }
};

template <class Signature>
struct ParameterCount;
template <class R, class... Args>
struct ParameterCount<R(Args...)>
{
    static constexpr std::size_t kValue = sizeof...(Args);
};
} // namespace scripting::detail

// Slot Var of class C for the internal call Icall (a string literal) of type Sig, whose first
// Skipped parameters (the receiver) the text leaves out: its definition and its declaration in the
// process-wide list of slots.
#define SMT_DEFINE_SLOT(C, Var, Icall, Skipped, Sig)                                                         \
    constinit ::scripting::InternalCall<Sig> C::Var{                                                         \
        ::scripting::detail::SignatureTextOf<C::kManagedFullName, Icall, Sig, Skipped>::kText.text};         \
    [[maybe_unused]] static const ::scripting::InternalCallDeclarer SMT_CAT(SMT_CAT(C, _), Var##_Declarer){  \
        C::Var.Signature(), &::scripting::InternalCallTypeText<Sig>};

// The row record of a member (Member a string literal or nullptr, Find a look-up or nullptr) and
// its slot (Var, Skipped, Sig; Var empty for none).
#define SMT_DEFINE_ROW(C, Member, IsStatic, Find, Var, Skipped, Sig)                                         \
    [[maybe_unused]] static const ::scripting::MemberRowDeclarer SMT_CAT(SMT_CAT(C, _MemberRow), __LINE__){  \
        ::scripting::MemberRow{C::kManagedFullName, &::scripting::ManagedClassOf<C>::Get, Member, IsStatic,  \
                               Find, C::Var.Signature(), &::scripting::InternalCallTypeText<Sig>,            \
                               ::scripting::detail::ParameterCount<Sig>::kValue - Skipped}};
#define SMT_DEFINE_METHOD_ROW(C, Member, IsStatic, Find)                                                     \
    [[maybe_unused]] static const ::scripting::MemberRowDeclarer SMT_CAT(SMT_CAT(C, _MemberRow), __LINE__){  \
        ::scripting::MemberRow{C::kManagedFullName, &::scripting::ManagedClassOf<C>::Get, Member, IsStatic,  \
                               Find, nullptr, nullptr, 0}};
