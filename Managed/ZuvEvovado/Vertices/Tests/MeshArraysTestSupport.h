#pragma once
// Shared by the mesh-modelling package's tests that fill and read engine meshes: a managed array
// from values, the values of a managed array (none for null), and a mesh's UV channel as read back.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace zuvevovadotests
{
template <class T>
scripting::Array* ArrayOf(const std::vector<T>& values)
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

inline std::vector<RazezAraruz::Vector4> UvsOf(RazezAraruz::Mesh* mesh, std::int32_t channel)
{
    auto* list = scripting::List<RazezAraruz::Vector4>::New();
    mesh->GetUVs(channel, list);
    return std::vector<RazezAraruz::Vector4>(list->Data(), list->Data() + list->GetCount());
}
} // namespace zuvevovadotests
