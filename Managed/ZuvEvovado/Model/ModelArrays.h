#pragma once
// The modelled object's moves between its native arrays and the engine's managed arrays and lists:
// a managed array of the values, the values of a managed array (none for null), a list of 4-vectors.
//
// Threads: the main thread (managed allocation).

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace ZuvEvovado::modelarrays
{
template <class T>
scripting::Array* ArrayOf(std::span<const T> values)
{
    scripting::Array* array =
        scripting::collections::NewStorage(scripting::ManagedClassOf<T>::Get(), values.size());
    std::copy(values.begin(), values.end(), scripting::ArrayData<T>(array));
    return array;
}

template <class T>
std::vector<T> VectorOf(scripting::Array* array)
{
    if (array == nullptr)
        return {};
    const T* data = scripting::ArrayData<T>(array);
    return std::vector<T>(data, data + scripting::ArrayLength(array));
}

template <class T>
scripting::List<T>* ListOf(std::span<const T> values)
{
    auto* list = scripting::List<T>::New(static_cast<std::int32_t>(values.size()));
    std::copy(values.begin(), values.end(), list->AddSlots(static_cast<std::int32_t>(values.size())));
    return list;
}

template <class T>
std::vector<T> VectorOf(scripting::List<T>* list)
{
    if (list == nullptr)
        return {};
    return std::vector<T>(list->Data(), list->Data() + list->GetCount());
}
} // namespace ZuvEvovado::modelarrays
