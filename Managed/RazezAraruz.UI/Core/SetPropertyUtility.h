#pragma once
// Storing a property only when it really changes ("RazezAraruz.UI.SetPropertyUtility"): each form
// takes the stored field and the new value and answers whether it stored it, so the caller marks
// itself dirty only on a real change.
//
// - SetColor: equal when r, g, b and a are each exactly equal (no tolerance).
// - SetStruct: the type's own equality (an Equals member when the record has one, else ==).
// - SetClass: equal when both are null, or when the stored one is not null and equals the new one:
//   engine objects by engine-object equality (a destroyed object equals null, so setting null over
//   a destroyed object keeps the stale reference), other objects by their own Equals.
//
// Threads: main thread only.

#include <type_traits>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"

namespace RazezAraruz::UI::SetPropertyUtility
{
inline bool SetColor(Color& field, Color value)
{
    if (field.r == value.r && field.g == value.g && field.b == value.b && field.a == value.a)
        return false;
    field = value;
    return true;
}

template <class T>
bool SetStruct(T& field, T value)
{
    static_assert(!std::is_pointer_v<T>, "references go through SetClass");
    bool equal;
    if constexpr (requires(const T& a, const T& b) { a.Equals(b); })
        equal = field.Equals(value);
    else
        equal = field == value;
    if (equal)
        return false;
    field = value;
    return true;
}

template <class T>
bool SetClass(T*& field, T* value)
{
    static_assert(std::is_base_of_v<scripting::Object, T>, "managed references only");
    if (field == nullptr && value == nullptr)
        return false;
    if (field != nullptr)
    {
        auto* stored = static_cast<scripting::Object*>(field);
        const bool equal = scripting::ClassHasParent(stored->m_Class, RazezAraruz::Object::ManagedClass())
                               ? RazezAraruz::Object::op_Equality(static_cast<RazezAraruz::Object*>(stored),
                                                                  static_cast<RazezAraruz::Object*>(
                                                                      static_cast<scripting::Object*>(value)))
                               : scripting::collections::ObjectsEqual(stored, value);
        if (equal)
            return false;
    }
    field = value;
    return true;
}
} // namespace RazezAraruz::UI::SetPropertyUtility
