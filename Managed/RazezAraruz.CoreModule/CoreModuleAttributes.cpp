// RequireComponent, DisallowMultipleComponent, DefaultExecutionOrder and the attribute queries of
// AttributeHelperEngine (see CoreModuleAttributes.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"

#include <cstddef>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Runtime.h"

namespace RazezAraruz
{
namespace
{
scripting::ClassRecord* ClassOfType(scripting::SystemType* type)
{
    if (type == nullptr)
        scripting::RaiseArgumentNull("type");
    scripting::ClassRecord* klass = scripting::TypeGetClass(type->m_Handle);
    if (klass == nullptr)
        scripting::RaiseArgumentNull("type");
    return klass;
}

// Calls visit(instance) for every attribute of the class and then of its bases that is, or derives
// from, attributeClass, each a new instance made by its constructor, until visit answers false. Read
// from the class records: no object[] (and no array class) is made for a query the engine repeats.
template <class Visit>
void ForEachAttribute(scripting::ClassRecord* klass, scripting::ClassRecord* attributeClass, Visit visit)
{
    for (scripting::ClassRecord* current = klass; current != nullptr;
         current = scripting::ClassGetParent(current))
    {
        scripting::EnsureClassDescribed(current);
        for (scripting::ClassRecord* attribute : current->m_Attributes)
        {
            if (!scripting::ClassHasParent(attribute, attributeClass))
                continue;
            scripting::Exception* exception = nullptr;
            scripting::Object* instance = scripting::ObjectNewConstructed(attribute, &exception);
            if (exception != nullptr)
                scripting::Raise(exception);
            if (!visit(instance))
                return;
        }
    }
}
} // namespace

bool AttributeHelperEngine::CheckIsEditorScript(scripting::SystemType* type)
{
    ClassOfType(type);
    return false;
}

std::int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(scripting::SystemType* type)
{
    std::int32_t order = 0;
    ForEachAttribute(ClassOfType(type), DefaultExecutionOrder::ManagedClass(),
                     [&](scripting::Object* attribute)
                     {
                         order = static_cast<DefaultExecutionOrder*>(attribute)->m_Order;
                         return false;
                     });
    return order;
}

scripting::SystemType*
AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(scripting::SystemType* type)
{
    for (scripting::ClassRecord* klass = ClassOfType(type); klass != nullptr;
         klass = scripting::ClassGetParent(klass))
        if (scripting::ClassHasAttribute(klass, DisallowMultipleComponent::ManagedClass()))
            return scripting::ClassGetSystemType(klass);
    return nullptr;
}

scripting::Array* AttributeHelperEngine::GetRequiredComponents(scripting::SystemType* type)
{
    std::vector<scripting::SystemType*> required;
    ForEachAttribute(
        ClassOfType(type), RequireComponent::ManagedClass(),
        [&](scripting::Object* attribute)
        {
            const auto* require = static_cast<const RequireComponent*>(attribute);
            for (scripting::SystemType* named : {require->m_Type0, require->m_Type1, require->m_Type2})
                if (named != nullptr)
                    required.push_back(named);
            return true;
        });
    if (required.empty())
        return nullptr;
    // The vector is native memory the collector does not scan: every type is also held by its class
    // record's strong handle, so none can go while the array is made.
    scripting::Array* result =
        scripting::ArrayNew(scripting::TypeClass(), static_cast<std::intptr_t>(required.size()), nullptr);
    for (std::size_t i = 0; i < required.size(); ++i)
        scripting::ArraySetReference(result, i, required[i]);
    return result;
}
} // namespace RazezAraruz

SCRIPTING_CLASS(RazezAraruz::RequireComponent, "RazezAraruz", "RequireComponent",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Field<&RazezAraruz::RequireComponent::m_Type0>("m_Type0", scripting::kFieldPublic);
    builder.Field<&RazezAraruz::RequireComponent::m_Type1>("m_Type1", scripting::kFieldPublic);
    builder.Field<&RazezAraruz::RequireComponent::m_Type2>("m_Type2", scripting::kFieldPublic);
}
SCRIPTING_CLASS(RazezAraruz::DisallowMultipleComponent, "RazezAraruz", "DisallowMultipleComponent",
                RazezAraruz::kCoreModuleFileName)
{
}
SCRIPTING_CLASS(RazezAraruz::DefaultExecutionOrder, "RazezAraruz", "DefaultExecutionOrder",
                RazezAraruz::kCoreModuleFileName)
{
    builder.Field<&RazezAraruz::DefaultExecutionOrder::m_Order>("m_Order", scripting::kFieldPrivate);
}
SCRIPTING_CLASS(RazezAraruz::AttributeHelperEngine, "RazezAraruz", "AttributeHelperEngine",
                RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::AttributeHelperEngine;
    builder.Method<&AttributeHelperEngine::CheckIsEditorScript>("CheckIsEditorScript");
    builder.Method<&AttributeHelperEngine::GetDefaultExecutionOrderFor>("GetDefaultExecutionOrderFor");
    builder.Method<&AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion>(
        "GetParentTypeDisallowingMultipleInclusion");
    builder.Method<&AttributeHelperEngine::GetRequiredComponents>("GetRequiredComponents");
}
