/*
 * Adds the same run of material fields and accessors to the class record of whichever sub-mesh
 * class the builder stands for. Fields go to the builder first, then methods, and nothing is
 * stored here.
 */
#pragma once
// The class-record entries both sub-mesh kinds share: their material fields, in their declared order
// up to m_Padding, and their material members. Included by SubMesh.cpp and SubMeshUI.cpp only.

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
// SubMesh is taken from the builder at compile time, so each member named below must exist under
// that name in both sub-mesh classes; renaming one in a single class stops its registration from
// compiling.
template <class Builder>
void RegisterSubMeshMaterialMembers(Builder& builder)
{
    using SubMesh = scripting::BuilderClass<Builder>;
    // The attribute marks a private field as serialized, the opposite of kRuntime on the next
    // line.
    auto serialized = [](auto& field) { scripting::AddAttribute<RazezAraruz::SerializeField>(field); };
    // For the private copy, the held fallback and its source, which are set at run time and stay
    // out of the serialized data.
    constexpr auto kRuntime = scripting::kFieldPrivate | scripting::kFieldNotSerialized;
    serialized(builder.template Field<&SubMesh::m_Font>("m_Font", scripting::kFieldPrivate));
    serialized(builder.template Field<&SubMesh::m_SpriteSet>("m_SpriteSet", scripting::kFieldPrivate));
    builder.template Field<&SubMesh::m_MaterialInstance>("m_MaterialInstance", kRuntime);
    serialized(
        builder.template Field<&SubMesh::m_SharedMaterial>("m_SharedMaterial", scripting::kFieldPrivate));
    builder.template Field<&SubMesh::m_FallbackMaterial>("m_FallbackMaterial", kRuntime);
    builder.template Field<&SubMesh::m_FallbackSourceMaterial>("m_FallbackSourceMaterial", kRuntime);
    serialized(builder.template Field<&SubMesh::m_IsDefaultMaterial>("m_IsDefaultMaterial",
                                                                     scripting::kFieldPrivate));
    serialized(builder.template Field<&SubMesh::m_Padding>("m_Padding", scripting::kFieldPrivate));
    builder.template Method<&SubMesh::get_sharedMaterial>("get_sharedMaterial");
    builder.template Method<&SubMesh::set_sharedMaterial>("set_sharedMaterial");
    builder.template Method<&SubMesh::get_fallbackMaterial>("get_fallbackMaterial");
    builder.template Method<&SubMesh::set_fallbackMaterial>("set_fallbackMaterial");
    builder.template Method<&SubMesh::get_mesh>("get_mesh");
    builder.template Method<&SubMesh::UpdatePadding>("UpdatePadding");
}
} // namespace TextMesh
