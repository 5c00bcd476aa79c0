#pragma once
// TMP_SubMesh: the child object that draws one further material of a world-space text (a fallback
// font's atlas, a sprite sheet, a font chosen by a tag). The text keeps these in its m_SubMeshes
// (slot k for material reference k); the array-sizing pass makes them and the generation pass
// writes their meshes. The component keeps the material it draws (m_SharedMaterial, pushed to its
// own mesh renderer at once), its padding for the owner's settings, its mesh (made on first use,
// never saved) and at most one fallback material, counted with the material manager: a new one is
// referenced once and the previous one released once; disabling and destroying release it too.
//
// The shared helpers below serve the UI sub-mesh as well (SubMeshUI.h): the name of a sub-mesh
// object, the swap of a held fallback material and the test for a new private copy.
//
// `collider` is the object's box collider, added on first use together with a rigid body (which is
// not kept); FitCollider sizes it to the x and y extent of the first vertices of the sub-mesh's mesh
// and a depth of 0.1. Without a collider, a mesh or a vertex to fit, FitCollider changes nothing
// (nothing in the package calls either).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct BoxCollider;
}

namespace TextMesh
{
struct TMP_WorldText;

// The object names: prefix, the material's name (empty without one), suffix.
inline constexpr const char* kSubMeshNamePrefix = "Sub-mesh [";
inline constexpr const char* kSubMeshUINamePrefix = "UI sub-mesh [";
inline constexpr const char* kSubMeshNameSuffix = "]";
// The clip rectangle a world-space sub-mesh's material gets when it is enabled: no clipping.
inline constexpr RazezAraruz::Vector4 kUnclippedRect{-32767.0f, -32767.0f, 32767.0f, 32767.0f};
// A sub-mesh object is destroyed this long after DestroyDelayed.
inline constexpr float kSubMeshDestroyDelay = 1.0f;

// prefix + the material's name + kSubMeshNameSuffix.
scripting::String* SubMeshObjectName(const char* prefix, RazezAraruz::Material* material);
// The fallback swap of both sub-meshes: nothing (false) when `material` is the held one; otherwise
// the held one is released, `material` is referenced and held (true).
bool SwapFallbackMaterial(RazezAraruz::Material*& held, RazezAraruz::Material* material);
// A held fallback material released and cleared (nothing without one).
void ReleaseHeldFallback(RazezAraruz::Material*& held);
// Whether `instance` must be replaced by a new copy of `material`: missing, or another instance id.
bool NeedsMaterialCopy(RazezAraruz::Material* instance, RazezAraruz::Material* material);
// A new game object of that name with a component of the class (GameObject's constructor with a
// component list).
RazezAraruz::GameObject* NewObjectWithComponent(scripting::String* name, scripting::ClassRecord* component);
// A new mesh that is never saved, shown or edited.
RazezAraruz::Mesh* NewSubMeshMesh();

struct TMP_SubMesh : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(TMP_SubMesh, RazezAraruz::MonoBehaviour)

    using Material = RazezAraruz::Material;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_SubMesh.members.inc"

    // A new child object of the owner (local placement reset, the owner's layer and sorting) that
    // draws the reference's material.
    static TMP_SubMesh* Create(TMP_WorldText* owner, const MaterialReference& reference);
    // A copy with the source's keywords and a suffixed name.
    static Material* CopyMaterial(Material* source);

    TMP_FontAsset* get_font()
    {
        return m_Font;
    }
    void set_font(TMP_FontAsset* value)
    {
        m_Font = value;
    }
    TMP_SpriteAsset* get_spriteSet()
    {
        return m_SpriteSet;
    }
    void set_spriteSet(TMP_SpriteAsset* value)
    {
        m_SpriteSet = value;
    }
    bool get_isDefaultMaterial()
    {
        return m_IsDefaultMaterial;
    }
    void set_isDefaultMaterial(bool value)
    {
        m_IsDefaultMaterial = value;
    }
    float get_padding()
    {
        return m_Padding;
    }
    void set_padding(float value)
    {
        m_Padding = value;
    }
    Material* get_fallbackSourceMaterial()
    {
        return m_FallbackSourceMaterial;
    }
    void set_fallbackSourceMaterial(Material* value)
    {
        m_FallbackSourceMaterial = value;
    }

    RazezAraruz::Renderer* get_renderer();
    RazezAraruz::MeshFilter* get_meshFilter();
    void set_mesh(RazezAraruz::Mesh* value)
    {
        m_Mesh = value;
    }
    // The kept box collider, else the object's, else a new one (with a new rigid body).
    RazezAraruz::BoxCollider* get_collider();

    Material* EnsureMaterialInstance(Material* material);
    Material* ReadRendererMaterial();
    void ApplySharedMaterial(Material* material);
    float ComputeOwnPadding();
    void MarkOwnerDirty();
    void PushMaterialToRenderer();
    // Fits the box collider to the first `vertexCount` positions of the mesh; without a collider,
    // nothing.
    void FitCollider(std::int32_t vertexCount);

private:
    // The drawn material's padding recomputed, then the owner marked changed and the material pushed.
    void AdoptMaterial();

public:
};

inline TMP_SubMesh::Material* TMP_SubMesh::get_sharedMaterial()
{
    return m_SharedMaterial;
}
inline void TMP_SubMesh::set_sharedMaterial(Material* value)
{
    ApplySharedMaterial(value);
}
inline TMP_SubMesh::Material* TMP_SubMesh::get_fallbackMaterial()
{
    return m_FallbackMaterial;
}
} // namespace TextMesh
