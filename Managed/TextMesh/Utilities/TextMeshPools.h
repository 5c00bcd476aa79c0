#pragma once
// The text package's pools:
//
// - TMP_ObjectPool<T>: idle objects wait on a stack for reuse; Get makes a new T when none waits
//   (counted in createdCount). Releasing the object that is already on top of the idle stack logs
//   an error and changes nothing, so two later Gets never hand one object to two users. It keeps
//   the interface framework's instance pool, which has exactly these rules.
// - TMP_ListPool<T>: lists of T from the one shared pool of lists of T; a released list is emptied.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/TextMesh/Utilities/TextMeshUtilityNames.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
struct TMP_ObjectPoolDefinition : scripting::Object
{
    SCRIPTING_OBJECT(TMP_ObjectPoolDefinition, scripting::Object)
};

template <class T>
struct TMP_ObjectPool : scripting::Object
{
    SCRIPTING_GENERIC_INSTANCE(TMP_ObjectPool, scripting::Object, TMP_ObjectPoolDefinition)

    using Pool = RazezAraruz::UI::InstancePool<T>;
    using Action = typename Pool::Action;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/Utilities/TMP_ObjectPool.members.inc"

    static TMP_ObjectPool* New(Action onGet, Action onRelease)
    {
        auto* pool = static_cast<TMP_ObjectPool*>(scripting::ObjectNew(ManagedClass()));
        if (pool == nullptr)
            scripting::Raise(
                scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
        pool->m_Pool = Pool::New(onGet, onRelease);
        return pool;
    }

    static void Describe(scripting::ClassBuilder<TMP_ObjectPool>& builder)
    {
        builder.GenericArguments({T::ManagedClass()});
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/Utilities/TMP_ObjectPool.members.inc"
    }
};

template <class T>
std::int32_t TMP_ObjectPool<T>::get_countAll()
{
    return m_Pool->get_createdCount();
}
template <class T>
std::int32_t TMP_ObjectPool<T>::get_countInactive()
{
    return m_Pool->get_idleCount();
}
template <class T>
std::int32_t TMP_ObjectPool<T>::get_countActive()
{
    return m_Pool->get_outstandingCount();
}
template <class T>
T* TMP_ObjectPool<T>::Get()
{
    return m_Pool->Acquire();
}
template <class T>
void TMP_ObjectPool<T>::Release(scripting::MemberParam<T*> element)
{
    m_Pool->Release(element);
}

template <class T>
scripting::ClassRecord* TMP_ObjectPool<T>::ManagedClass()
{
    static scripting::ClassRecord* const record =
        scripting::ClassBuilder<TMP_ObjectPool>::RegisterObjectClass(
            kTextMeshUtilityNamespace, "TMP_ObjectPool`1", kTextMeshUtilityFileName, nullptr,
            scripting::ClassKind::kClass,
            &scripting::ClassBuilder<TMP_ObjectPool>::template DescribeThunk<&TMP_ObjectPool::Describe>);
    return record;
}

template <class T>
struct TMP_ListPool
{
    static scripting::List<T>* Get() { return RazezAraruz::UI::ListPool<T>::Acquire(); }
    static void Release(scripting::List<T>* list) { RazezAraruz::UI::ListPool<T>::Release(list); }
};
} // namespace TextMesh
