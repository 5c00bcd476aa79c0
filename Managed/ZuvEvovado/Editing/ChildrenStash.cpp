/*
 * Moves a transform's children out to no parent and later puts them back, using a table of
 * instance IDs that both operations share. Each operation validates the transform and then looks
 * up its ID. Stashing adds the entry after the children are detached, and restoring removes it
 * before they are attached again.
 */
#include "Managed/ZuvEvovado/Editing/ChildrenStash.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/ManagedException.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kAlreadyStashedMessage = "An item with the same key has already been added.";

std::unordered_map<std::int32_t, std::vector<std::int32_t>>& Table()
{
    // Allocated once and never deleted, so the table stays usable while other statics are
    // destroyed at exit.
    static auto* const table = new std::unordered_map<std::int32_t, std::vector<std::int32_t>>();
    return *table;
}

RazezAraruz::Transform& Checked(RazezAraruz::Transform* transform)
{
    if (transform == nullptr || !RazezAraruz::Object::op_Implicit(transform))
        RaiseMissingObject();
    return *transform;
}
} // namespace

void ChildrenStash::StashChildren(RazezAraruz::Transform* transform)
{
    RazezAraruz::Transform& parent = Checked(transform);
    const std::int32_t id = parent.GetInstanceID();
    if (Table().count(id) != 0)
        scripting::Raise(scripting::ExceptionNewArgument(kAlreadyStashedMessage, nullptr));
    const std::int32_t count = parent.get_childCount();
    // The children are collected before any is detached, because detaching shortens the child
    // list. With A, B, C, removing A inside an index loop would move B to index 0 and skip it.
    std::vector<RazezAraruz::Transform*> children;
    children.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        children.push_back(parent.GetChild(i));
    std::vector<std::int32_t> ids;
    ids.reserve(children.size());
    for (RazezAraruz::Transform* child : children)
    {
        ids.push_back(child->GetInstanceID());
        child->SetParent(nullptr, true);
    }
    // A transform without children also gets an entry, an empty one, so restoring it returns true.
    Table().emplace(id, std::move(ids));
}

bool ChildrenStash::RestoreChildren(RazezAraruz::Transform* transform)
{
    RazezAraruz::Transform& parent = Checked(transform);
    const auto it = Table().find(parent.GetInstanceID());
    if (it == Table().end())
        return false;
    // Moved out first, since erasing the entry destroys the vector it holds.
    const std::vector<std::int32_t> ids = std::move(it->second);
    Table().erase(it);
    for (const std::int32_t childId : ids)
    {
        auto* child =
            static_cast<RazezAraruz::Transform*>(RazezAraruz::Object::FindObjectFromInstanceID(childId));
        if (RazezAraruz::Object::op_Implicit(child))
            child->SetParent(&parent, true);
    }
    return true;
}

std::size_t ChildrenStash::StashedCount()
{
    return Table().size();
}
} // namespace ZuvEvovado
