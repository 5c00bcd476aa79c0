#pragma once
// The package's small generic helpers, each used by one caller:
//
// - LazyInstance<T>: a class-wide object obtained through T's load operation on first use and again
//   whenever the cached one has been destroyed (held through a GC handle).
// - FindNonPublicInstanceMethod<T>: a method of T by name among its non-public instance members
//   (binding flags instance | non-public, 36); null when none or more than one match.
// - ReferenceHolder<T>: one reference set by the constructor (held through a GC handle).
// - Composed: given x, applies the second callable to x and hands the result to the first.
// - TypeValueText<T>: "TypeName: N" with N the value converted to a 32-bit integer.
//
// Main thread only (engine objects).

#include <cstdint>
#include <string>
#include <utility>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Runtime.h"

namespace ZuvEvovado
{
// The binding flags of the non-public instance lookup.
inline constexpr std::uint32_t kNonPublicInstance =
    scripting::kBindingInstance | scripting::kBindingNonPublic;

// Load is a callable returning T* (the type's load operation).
template <class T, class Load>
class LazyInstance
{
public:
    explicit LazyInstance(Load load) : m_Load(std::move(load)) {}
    LazyInstance(const LazyInstance&) = delete;
    LazyInstance& operator=(const LazyInstance&) = delete;
    ~LazyInstance() { Forget(); }

    T* Get()
    {
        T* cached = m_Handle != scripting::kInvalidGCHandle
                        ? static_cast<T*>(scripting::GCHandleGetTarget(m_Handle))
                        : nullptr;
        if (cached != nullptr && RazezAraruz::Object::op_Implicit(cached))
            return cached;
        Forget();
        T* loaded = m_Load();
        if (loaded != nullptr)
            m_Handle = scripting::GCHandleNew(loaded, false);
        return loaded;
    }

private:
    void Forget()
    {
        if (m_Handle != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(m_Handle);
        m_Handle = scripting::kInvalidGCHandle;
    }

    Load m_Load;
    scripting::GCHandle m_Handle = scripting::kInvalidGCHandle;
};

template <class T>
scripting::MethodRecord* FindNonPublicInstanceMethod(const char* name)
{
    bool ambiguous = false;
    return scripting::ReflectionFindMethod(scripting::ManagedClassOf<T>::Get(), name, kNonPublicInstance,
                                           nullptr, scripting::kAnyParameterTypes, &ambiguous);
}

template <class T>
class ReferenceHolder
{
public:
    explicit ReferenceHolder(T* value)
        : m_Handle(value != nullptr ? scripting::GCHandleNew(value, false) : scripting::kInvalidGCHandle)
    {
    }
    ReferenceHolder(const ReferenceHolder&) = delete;
    ReferenceHolder& operator=(const ReferenceHolder&) = delete;
    ~ReferenceHolder()
    {
        if (m_Handle != scripting::kInvalidGCHandle)
            scripting::GCHandleFree(m_Handle);
    }
    T* Get() const
    {
        return m_Handle != scripting::kInvalidGCHandle
                   ? static_cast<T*>(scripting::GCHandleGetTarget(m_Handle))
                   : nullptr;
    }

private:
    scripting::GCHandle m_Handle;
};

template <class First, class Second>
class Composed
{
public:
    Composed(First first, Second second) : m_First(std::move(first)), m_Second(std::move(second)) {}
    template <class X>
    auto operator()(X&& x) const
    {
        return m_First(m_Second(std::forward<X>(x)));
    }

private:
    First m_First;
    Second m_Second;
};

template <class T>
std::string TypeValueText(const char* typeName, T value)
{
    return std::string(typeName) + ": " + std::to_string(static_cast<std::int32_t>(value));
}
} // namespace ZuvEvovado
