#pragma once
// TMP_SubMeshUI: the child graphic that draws one further material of a UI text. It is a maskable
// graphic, so the canvas masks, clips and culls it like any other, but it never builds geometry:
// the owner's generation pass hands the mesh to its canvas renderer. Its material work follows the
// world-space sub-mesh (SubMesh.h) with these differences:
// - a material change is pushed to the canvas renderer at once (MarkMaterialDirty) and once more
//   at the next pre-render rebuild stage; the material for rendering is the material manager's
//   (the masks' stencil variant from the manager's counted stencil materials);
// - a vertex mark is the owner's (its properties changed, its vertices marked), never its own;
//   layout marks do nothing;
// - the owner's m_IgnoreMaskCulling keeps it from being culled by a rect mask;
// - disabling leaves the package's rebuild queues and releases the held stencil and fallback
//   materials before the graphic's own disable.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/TextMesh/Assets/MaterialReferences.h"
#include "ScriptingRuntime/MemberTable.h"

namespace TextMesh
{
struct TMP_UIText;

// Logged when something asks the sub-mesh to build its own geometry.
inline constexpr const char* kSubMeshUIGeometryMessage =
    "A UI sub-mesh builds no geometry of its own: its text uploads it.";

struct TMP_SubMeshUI : RazezAraruz::UI::MaskableGraphic
{
    SCRIPTING_OBJECT(TMP_SubMeshUI, RazezAraruz::UI::MaskableGraphic)

    using Material = RazezAraruz::Material;

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_SubMeshUI.members.inc"

    // A new child graphic of the owner filling its rectangle (the owner's pivot, layer) that draws
    // the reference's material.
    static TMP_SubMeshUI* Create(TMP_UIText* owner, const MaterialReference& reference);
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

    // These hide the graphic's material property: the framework's own calls keep reading the base
    // field, which follows m_SharedMaterial whenever it is set from outside.
    Material* get_material()
    {
        return EnsureMaterialInstance(m_SharedMaterial);
    }
    void set_material(Material* value);
    Material* get_renderMaterial();
    void set_mesh(RazezAraruz::Mesh* value)
    {
        m_Mesh = value;
    }

    Material* EnsureMaterialInstance(Material* material);
    float ComputeOwnPadding()
    {
        return ComputeOwnPadding(m_SharedMaterial);
    }
    float ComputeOwnPadding(Material* material);
    Material* ReadRendererMaterial();
    Material* GetSharedMaterial()
    {
        return m_SharedMaterial;
    }
    void ApplySharedMaterial(Material* material);

    // The graphic operations.
    void MarkVerticesDirty();
    void MarkAllDirty() {}
    void MarkLayoutDirty() {}
    void MarkMaterialDirty();

private:
    void ResetMaskState();

public:
};

inline TMP_SubMeshUI::Material* TMP_SubMeshUI::get_sharedMaterial()
{
    return m_SharedMaterial;
}
inline void TMP_SubMeshUI::set_sharedMaterial(Material* value)
{
    ApplySharedMaterial(value);
}
inline TMP_SubMeshUI::Material* TMP_SubMeshUI::get_fallbackMaterial()
{
    return m_FallbackMaterial;
}
} // namespace TextMesh
