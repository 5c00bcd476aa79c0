#pragma once
// Component look-ups over sets of objects, and a per-vertex channel read through an object's mesh
// filter.
//
// - GetComponentsOfObjects: for each game object, the T on its transform's object (null when it has
//   none). GetComponentsOfComponents: the T found from each component's object. GetComponentOfObject:
//   one object's T. Each result is allocated once at its final length. A missing or destroyed
//   element is NullReferenceException, as it is for the object's own members.
// - ReadVertexAttribute: the reader's answer for the mesh renderer's additional vertex-stream mesh
//   when that answer holds exactly one element per vertex of the filter's shared mesh; otherwise the
//   answer for the shared mesh itself under the same rule; none when the object has no mesh filter
//   or the filter no mesh, or when neither answer fits. The reader takes an engine mesh and answers
//   an optional vector (none for "no channel").
//
// Threads: the main thread (engine objects).

#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"

namespace ZuvEvovado
{
template <class T>
T* GetComponentOfObject(RazezAraruz::GameObject* object)
{
    if (object == nullptr)
        RaiseMissingObject();
    return object->get_transform()->template GetComponent<T>();
}

template <class T>
std::vector<T*> GetComponentsOfObjects(std::span<RazezAraruz::GameObject* const> objects)
{
    std::vector<T*> found(objects.size(), nullptr);
    for (std::size_t i = 0; i < objects.size(); ++i)
        found[i] = GetComponentOfObject<T>(objects[i]);
    return found;
}

template <class T, class C>
std::vector<T*> GetComponentsOfComponents(std::span<C* const> components)
{
    static_assert(std::is_base_of_v<RazezAraruz::Component, C>, "components only");
    std::vector<T*> found(components.size(), nullptr);
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (components[i] == nullptr)
            RaiseMissingObject();
        found[i] = components[i]->template GetComponent<T>();
    }
    return found;
}

template <class Reader>
auto ReadVertexAttribute(RazezAraruz::GameObject* object, Reader&& reader)
    -> decltype(reader(static_cast<RazezAraruz::Mesh*>(nullptr)))
{
    using Result = decltype(reader(static_cast<RazezAraruz::Mesh*>(nullptr)));
    if (object == nullptr)
        RaiseMissingObject();
    auto* filter = object->GetComponent<RazezAraruz::MeshFilter>();
    if (!RazezAraruz::Object::op_Implicit(filter))
        return Result{};
    auto* mesh = static_cast<RazezAraruz::Mesh*>(filter->get_sharedMesh());
    if (!RazezAraruz::Object::op_Implicit(mesh))
        return Result{};
    const auto count = static_cast<std::size_t>(mesh->get_vertexCount());
    auto* renderer = object->GetComponent<RazezAraruz::MeshRenderer>();
    if (RazezAraruz::Object::op_Implicit(renderer))
    {
        auto* streams = static_cast<RazezAraruz::Mesh*>(renderer->get_additionalVertexStreams());
        if (RazezAraruz::Object::op_Implicit(streams))
        {
            Result r = reader(streams);
            if (r && r->size() == count)
                return r;
        }
    }
    Result r = reader(mesh);
    if (r && r->size() == count)
        return r;
    return Result{};
}
} // namespace ZuvEvovado
