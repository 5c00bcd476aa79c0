#pragma once
// SceneSingleton<T>: keeps one live instance of the behaviour class T in the scene. T derives from
// the engine's behaviour and calls `RegisterOrDestroy` when it starts and `SetInstance` when it is
// enabled. The class-wide instance is held through a GC handle per T (so the collector sees it from
// static storage); a destroyed instance counts as missing.
//
// `FindInstance` keeps the first live T the scene search finds and destroys every other one at
// once; `Instance` makes a game object named after T with a T when there is none, so it never
// answers none. `RegisterOrDestroy` destroys the calling component only when another component is
// the instance: one that became the instance when it was enabled keeps itself when it starts.
//
// Main thread only.

#include <cstddef>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"

namespace ZuvEvovado
{
template <class T>
class SceneSingleton
{
public:
    static T* FindInstance()
    {
        if (!Alive(Current()))
        {
            scripting::Array* found = RazezAraruz::Object::FindObjectsOfType<T>();
            const std::size_t count = scripting::ArrayLength(found);
            if (count > 0)
            {
                Store(static_cast<T*>(scripting::ArrayGetReference(found, 0)));
                for (std::size_t i = 1; i < count; ++i)
                    RazezAraruz::Object::DestroyImmediate(
                        static_cast<RazezAraruz::Object*>(scripting::ArrayGetReference(found, i)));
            }
        }
        T* current = Current();
        return Alive(current) ? current : nullptr;
    }

    static T* Instance()
    {
        if (T* found = FindInstance())
            return found;
        auto* holder = static_cast<RazezAraruz::GameObject*>(
            scripting::ObjectNew(scripting::ManagedClassOf<RazezAraruz::GameObject>::Get()));
        holder->ConstructWithName(scripting::StringNew(scripting::ClassGetName(T::ManagedClass())));
        T* made = holder->template AddComponent<T>();
        Store(made);
        return made;
    }

    static bool Exists() { return FindInstance() != nullptr; }

    static void RegisterOrDestroy(T* self)
    {
        T* current = Current();
        if (Alive(current) && current != self)
        {
            RazezAraruz::Object::Destroy(self);
            return;
        }
        Store(self);
    }

    static void SetInstance(T* self) { Store(self); }

private:
    static bool Alive(T* object) { return object != nullptr && RazezAraruz::Object::op_Implicit(object); }

    static scripting::GCHandle& Handle()
    {
        static scripting::GCHandle handle = scripting::kInvalidGCHandle;
        return handle;
    }

    static T* Current()
    {
        return Handle() == scripting::kInvalidGCHandle
                   ? nullptr
                   : static_cast<T*>(scripting::GCHandleGetTarget(Handle()));
    }

    static void Store(T* object)
    {
        if (Handle() != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(Handle());
        Handle() = object != nullptr ? scripting::GCHandleNew(object, false) : scripting::kInvalidGCHandle;
    }
};
} // namespace ZuvEvovado
