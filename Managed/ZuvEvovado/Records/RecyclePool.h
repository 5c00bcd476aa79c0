#pragma once
// RecyclePool<T>: a bounded first-in-first-out pool of reusable engine objects (a preview's
// meshes, say). T is a managed engine object class with a `Construct()` member: the default
// construction when no constructor is given. Idle objects are held through strong GC handles, so
// the collector sees them although the queue lives in ordinary memory.
//
// `Take` hands out the next idle object that is still alive (one the engine destroyed meanwhile is
// dropped) or a new one; `Return` queues an object, or destroys it at once when the pool already
// holds its desired size; `Clear` hands every object queued when it starts to the destructor (by
// default immediate destruction), so a destructor that returns objects cannot make it loop. The
// pool's own destruction frees its handles without destroying the objects.
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <functional>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"
#include "ScriptingRuntime/Runtime.h"

namespace ZuvEvovado
{
template <class T>
class RecyclePool
{
public:
    using Constructor = std::function<T*()>;
    using Destructor = std::function<void(T*)>;

    RecyclePool(std::int32_t initialCount, std::int32_t desiredSize, Constructor constructor = {},
                Destructor destructor = {})
        : m_DesiredSize(desiredSize), m_Constructor(std::move(constructor)),
          m_Destructor(std::move(destructor))
    {
        if (!m_Destructor)
            m_Destructor = &DestroyAtOnce;
        if (initialCount > 0 && desiredSize > 0)
            for (std::int32_t i = 0; i < (initialCount < desiredSize ? initialCount : desiredSize); ++i)
                Queue(Make());
    }
    RecyclePool(const RecyclePool&) = delete;
    RecyclePool& operator=(const RecyclePool&) = delete;
    ~RecyclePool()
    {
        for (scripting::GCHandle handle : m_Pool)
            scripting::GCHandleFree(handle);
    }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_Pool.size()); }

    T* Take()
    {
        if (!m_Pool.empty())
        {
            T* next = Dequeue();
            if (RazezAraruz::Object::op_Implicit(next))
                return next;
        }
        return Make();
    }

    void Return(T* object)
    {
        if (static_cast<std::int32_t>(m_Pool.size()) >= m_DesiredSize)
        {
            DestroyAtOnce(object);
            return;
        }
        Queue(object);
    }

    void Clear()
    {
        for (std::size_t count = m_Pool.size(); count > 0 && !m_Pool.empty(); --count)
            m_Destructor(Dequeue());
    }
    void Dispose() { Clear(); }

private:
    static void DestroyAtOnce(T* object) { RazezAraruz::Object::DestroyImmediate(object); }

    T* Make()
    {
        if (m_Constructor)
            return m_Constructor();
        auto* object = static_cast<T*>(scripting::ObjectNew(scripting::ManagedClassOf<T>::Get()));
        object->Construct();
        return object;
    }
    void Queue(T* object) { m_Pool.push_back(scripting::GCHandleNew(object, false)); }
    T* Dequeue()
    {
        const scripting::GCHandle handle = m_Pool.front();
        m_Pool.pop_front();
        T* object = static_cast<T*>(scripting::GCHandleGetTarget(handle));
        scripting::GCHandleFree(handle);
        return object;
    }

    std::int32_t m_DesiredSize;
    Constructor m_Constructor;
    Destructor m_Destructor;
    std::deque<scripting::GCHandle> m_Pool;
};
} // namespace ZuvEvovado
