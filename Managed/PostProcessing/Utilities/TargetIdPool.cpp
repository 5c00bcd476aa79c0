/*
 * Hands out shader property identifiers by position. Take reads the entry at a cursor through IdAt
 * and then advances the cursor, and Reset rewinds it without touching the list. IdAt converts
 * names only for positions the list has not reached yet. Construct has to run before the others,
 * because it creates the list they share.
 */
#include "Managed/PostProcessing/Utilities/TargetIdPool.h"

#include <string>

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vantorel::Post
{
TargetIdPool* TargetIdPool::New()
{
    auto* pool = static_cast<TargetIdPool*>(scripting::ObjectNew(ManagedClass()));
    if (pool != nullptr)
        pool->Construct();
    return pool;
}

void TargetIdPool::Construct()
{
    ids = scripting::List<std::int32_t>::New();
    next = 0;
    Take();
}

std::int32_t TargetIdPool::Take()
{
    const std::int32_t id = IdAt(next);
    ++next;
    return id;
}

void TargetIdPool::Reset()
{
    next = 0;
}

std::int32_t TargetIdPool::IdAt(std::int32_t index)
{
    // A negative index is not appended for: the list's indexer refuses it.
    if (index < ids->GetCount())
        return ids->GetItem(index);
    std::string name = kTargetIdPrefix;
    const std::size_t prefixLength = name.size();
    // Appending starts at the current count, so position k holds the name ending in k: with 2
    // entries and index 3, numbers 2 and 3 are added.
    for (std::int32_t k = ids->GetCount(); k <= index; ++k)
    {
        // Cuts off the previous number, which would otherwise stay in front of the next one.
        name.resize(prefixLength);
        name += std::to_string(k);
        ids->Add(RazezAraruz::Shader::PropertyToID(scripting::StringNew(name.c_str())));
    }
    return ids->GetItem(index);
}

#define SCRIPTING_MEMBERS_DEFINE TargetIdPool
#include "Managed/PostProcessing/Utilities/TargetIdPool.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::TargetIdPool, Vantorel::Post::kPostProcessingNamespace, "TargetIdPool",
                Vantorel::Post::kPostProcessingFileName)
{
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/TargetIdPool.members.inc"
}
