#pragma once

// Closed instantiations of generic value types written as C++ templates (a script playable over one
// behaviour class, say). As a closed generic class (SCRIPTING_GENERIC_INSTANCE), each shares its open
// definition's namespace, name and image and is found through the definition, never by name in the
// image; the template specialises ManagedClassOf for itself and registers its record on first use:
//
//     template <class T> struct ManagedClassOf<Box<T>>
//     {
//         static void Describe(ClassBuilder<Box<T>>& builder) { builder.GenericArguments({...}); ... }
//         static ClassRecord* Get()
//         {
//             static ClassRecord* const record = RegisterGenericValueType<Box<T>>(
//                 BoxDefinition::ManagedClass(), &ClassBuilder<Box<T>>::template DescribeThunk<&Describe>);
//             return record;
//         }
//     };

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Registration.h"

#include <type_traits>

namespace scripting
{
template <class T>
ClassRecord* RegisterGenericValueType(ClassRecord* definition, ClassDescriber describe)
{
    static_assert(!std::is_base_of_v<Object, T>, "value types are plain structures");
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    detail::ClassShell shell;
    shell.nameSpace = definition->m_Namespace.c_str();
    shell.name = definition->m_Name.c_str();
    shell.imageFileName = definition->m_Image != nullptr ? definition->m_Image->m_FileName.c_str() : nullptr;
    shell.parent = ValueTypeClass();
    shell.genericDefinition = definition;
    shell.kind = ClassKind::kValueType;
    shell.elementType = ElementType::kValueType;
    shell.flags = kTypePublic | kTypeSealed | kTypeSequentialLayout;
    shell.instanceSize = kBoxedDataOffset + sizeof(T);
    shell.elementSize = sizeof(T);
    shell.describe = describe;
    return detail::RegisterClassShell(shell);
}
} // namespace scripting
