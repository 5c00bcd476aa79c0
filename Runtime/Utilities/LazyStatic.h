#pragma once
// RuntimeStatic<T>: a global whose T object is created on first use (from any thread, exactly
// once) or by InitializeRuntimeStatics, and destroyed and freed by ReleaseRuntimeStatics (or
// Release), after which a later use creates it again. The object lives in memory taken under the
// label given at construction. Declare instances as globals; their constructors register them
// before main and their destructors unregister them at process exit (without destroying the
// object: other units' exit code may still reach it). Do not use an instance from another unit's
// static initialiser before its own constructor has run.

#include <new>

#include "Runtime/Utilities/RuntimeStatic.h"

template <class T>
class RuntimeStatic
{
public:
    explicit RuntimeStatic(MemLabelId label, const char* areaName = nullptr, const char* objectName = nullptr,
                           bool createLater = true, size_t alignment = alignof(T))
    {
        RegisterLazyStatic(&m_Record, sizeof(T), alignment, label, &Construct, &Destruct);
        InitializeLazyStatic(&m_Record, areaName, objectName, createLater);
    }
    ~RuntimeStatic() { UnregisterRuntimeStatic(&m_Record.registration); }
    RuntimeStatic(const RuntimeStatic&) = delete;
    RuntimeStatic& operator=(const RuntimeStatic&) = delete;

    // The object, created if needed; null only when it could not be created (logged).
    T* Get() { return static_cast<T*>(CreateLazyStatic(&m_Record)); }
    T* operator->() { return Get(); }
    T& operator*() { return *Get(); }

    // The object when it exists, else null; never creates it.
    T* GetIfCreated() const { return static_cast<T*>(m_Record.object.load(std::memory_order_acquire)); }
    bool IsCreated() const { return m_Record.object.load(std::memory_order_acquire) != nullptr; }
    void Release() { ReleaseLazyStatic(&m_Record); }

    const char* GetAreaName() const { return m_Record.areaName; }
    const char* GetObjectName() const { return m_Record.objectName; }
    MemLabelId GetLabel() const { return m_Record.label; }
    StaticLazy& GetRecord() { return m_Record; }

private:
    static void Construct(void* memory) { new (memory) T(); }
    static void Destruct(void* object) { static_cast<T*>(object)->~T(); }

    StaticLazy m_Record;
};
