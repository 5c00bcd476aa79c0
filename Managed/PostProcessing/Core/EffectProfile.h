#pragma once
// The asset a volume points to ("PostProcessing.dll"): at most one settings object per exact effect
// type, in the order they were added.
//
// - `settings` (list, made by the constructor) and `isDirty` (true after construction and after
//   every change; editors rebuild their view from it, the stack never reads it).
// - OnEnable drops the entries that are null or whose engine object is gone.
// - AddSettings(type) makes the type as a scriptable object (hide flags 3, named after the type's
//   simple name, its `enabled` parameter's value true); AddSettings(settings) appends the object as
//   it is. Both refuse a type already present (InvalidOperationException); RemoveSettings refuses a
//   type that is absent. HasSettings compares exact run-time types: a derived type does not count.
// - The typed forms (HasSettings<T>, AddSettings<T>, RemoveSettings<T>, TryFindSettings<T>,
//   FindSettings<T>) name the type by T. TryFindSettings matches the exact type; FindSettings also
//   takes a derived one.
//
// Safe forms: a type that is not a settings type is refused before anything is made (no orphan
// object is left behind), a null type raises ArgumentNullException, and a null entry in the list
// (a stored list read before OnEnable ran) is skipped by every query rather than dereferenced. A
// refused call leaves the list and `isDirty` as they were.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/PostProcessing/Core/EffectSettings.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace Vantorel::Post
{
struct EffectProfile : RazezAraruz::ScriptableObject
{
    SCRIPTING_OBJECT(EffectProfile, RazezAraruz::ScriptableObject)

    scripting::List<EffectSettings*>* settings;
    bool isDirty;

    static inline constexpr std::int32_t kSettingsHideFlags = 3;

    void Construct();
    void OnEnable();
    void Reset();
    EffectSettings* AddSettings(scripting::SystemType* type);
    EffectSettings* AddSettingsObject(EffectSettings* effect);
    void RemoveSettings(scripting::SystemType* type);
    bool HasSettings(scripting::SystemType* type);

    // The class-record forms the typed members and the stack use.
    EffectSettings* AddSettingsOfClass(scripting::ClassRecord* klass);
    void RemoveSettingsOfClass(scripting::ClassRecord* klass);
    bool HasSettingsOfClass(scripting::ClassRecord* klass);
    // The refusal of a second settings object of one type (InvalidOperationException).
    [[noreturn]] static void RaiseAlreadyPresent(scripting::ClassRecord* klass);
    // The first entry of exactly this class (derived: also subclasses), or null.
    EffectSettings* FirstOfClass(scripting::ClassRecord* klass, bool derived);

    std::int32_t Count() const { return settings != nullptr ? settings->m_Size : 0; }
    EffectSettings* At(std::int32_t index) { return settings->Data()[index]; }

    template <class T>
    bool HasSettings()
    {
        return HasSettingsOfClass(T::ManagedClass());
    }
    template <class T>
    void RemoveSettings()
    {
        RemoveSettingsOfClass(T::ManagedClass());
    }
    template <class T>
    T* AddSettings()
    {
        return static_cast<T*>(EffectBundle::Cast(AddSettingsOfClass(T::ManagedClass()), T::ManagedClass()));
    }
    template <class T>
    bool TryFindSettings(T** found)
    {
        *found = static_cast<T*>(FirstOfClass(T::ManagedClass(), false));
        return *found != nullptr;
    }
    template <class T>
    T* FindSettings()
    {
        return static_cast<T*>(FirstOfClass(T::ManagedClass(), true));
    }
};
} // namespace Vantorel::Post
