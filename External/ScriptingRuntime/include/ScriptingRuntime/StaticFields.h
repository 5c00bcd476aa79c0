#pragma once

// Class statics. The static fields of a class live in one block of collector memory per class,
// allocated on first use, zeroed, scanned as a root and never freed, so references stored there keep
// their objects alive like a managed static does. A class declares its statics as a plain structure
// and describes each member in its registration block:
//
//     struct PlayerStatics { scripting::String* s_Title; std::int32_t s_Count; };
//     SCRIPTING_CLASS(Player, "Game", "Player", "Game.dll")
//     {
//         scripting::StaticField<&PlayerStatics::s_Title>(builder, "s_Title");
//     }
//     ... scripting::StaticsOf<Player, PlayerStatics>()->s_Count++;
//
// A static ".cctor" method with no parameters, when the class registers one, is its type
// initializer: it runs once, on the first access to the class's statics, before any thread sees the
// block (other threads wait for it; the initializing thread may use its own statics meanwhile, and a
// thread that is itself inside an initializer does not wait, so two initializers needing each other
// cannot deadlock). An initializer that raises leaves the statics unusable: every later access fails
// with TypeInitializationException holding the original exception.
//
// The field records carry kFieldStatic and the member's offset inside the block. The block's reference
// map feeds the liveness walk (Liveness.h). All functions are thread-safe; the values themselves are
// as unsynchronised as any managed static.

#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace scripting
{
struct TypeInitializationException : SystemException
{
    SCRIPTING_OBJECT(TypeInitializationException, SystemException)
};

// The class's static block (created and initialized on first request), or null for a class without
// static fields, when the collector cannot provide the memory or when its initializer failed (logged).
void* ClassGetStaticData(ClassRecord* klass);
// For managed code: as ClassGetStaticData, but a failed initializer raises its
// TypeInitializationException.
void* ClassGetStaticDataChecked(ClassRecord* klass);
std::size_t ClassGetStaticSize(ClassRecord* klass); // 0 without statics

bool FieldIsStatic(FieldRecord* field);
// Copies a static field's value (the field type's element size: 8 bytes for references) out of or
// into the class's block. False (logged) for null arguments or an instance field.
bool FieldGetStaticValue(FieldRecord* field, void* value);
bool FieldSetStaticValue(FieldRecord* field, const void* value);

// Calls `visit` with every non-null reference held by a static field of any class. The caller keeps
// the statics stable (the liveness walk stops the world around it); see LockStatics.
using StaticReferenceVisitor = void (*)(Object* object, void* userData);
void ForEachStaticReference(StaticReferenceVisitor visit, void* userData);
// Holds the statics registry (not the values) against new blocks and layouts; the liveness walk takes
// it before it stops the world, so no stopped thread can hold it.
void LockStatics();
void UnlockStatics();

namespace detail
{
// Records (once per class) the block size and alignment, and a reference field's offset.
void DeclareStaticBlock(ClassRecord& klass, std::size_t size, std::size_t alignment);
void DeclareStaticReference(ClassRecord& klass, const TypeRecord* type, std::size_t offset);
} // namespace detail

// Describes member M of the class's statics structure as a static field.
template <auto M, class T>
FieldRecord& StaticField(ClassBuilder<T>& builder, const char* name, std::uint16_t flags = kFieldPublic)
{
    using Traits = detail::MemberTraits<decltype(M)>;
    using Statics = typename Traits::Owner;
    static_assert(std::is_trivially_copyable_v<Statics> && std::is_trivially_destructible_v<Statics>,
                  "statics are plain data on the collector's heap");
    const std::size_t offset = detail::MemberOffset(M);
    const TypeRecord* type = detail::TypeOf<typename Traits::Type>();
    detail::DeclareStaticBlock(builder.Record(), sizeof(Statics), alignof(Statics));
    detail::DeclareStaticReference(builder.Record(), type, offset);
    return detail::AddField(builder.Record(), name, type, static_cast<std::uint16_t>(flags | kFieldStatic),
                            offset);
}

namespace detail
{
// ClassGetStaticDataChecked that also stores the block in `ready` once the class's initializer has
// finished: from then on the answer never changes (blocks are never freed or replaced).
void* StaticDataCheckedPublishing(ClassRecord* klass, std::atomic<void*>& ready);
} // namespace detail

// Typed access to a class's statics for managed code; raises TypeInitializationException when the
// initializer failed, null when the block cannot be made. Once the initializer has finished, an
// access is one load; until then (a class without a block, an initializer running or failed) every
// access asks the registry.
template <class T, class Statics>
Statics* StaticsOf()
{
    static constinit std::atomic<void*> s_Ready{nullptr};
    if (void* data = s_Ready.load(std::memory_order_acquire)) [[likely]]
        return static_cast<Statics*>(data);
    return static_cast<Statics*>(detail::StaticDataCheckedPublishing(ManagedClassOf<T>::Get(), s_Ready));
}
} // namespace scripting
