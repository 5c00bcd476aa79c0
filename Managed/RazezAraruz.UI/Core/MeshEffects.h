#pragma once
// Mesh effects ("RazezAraruz.UI"): components on a graphic's object that rewrite the graphic's mesh
// after the graphic built it (the graphic calls every IMeshModifier on its object, in component
// order, with the shared vertex helper).
//
// - BaseMeshEffect: the graphic on the same object (looked up again once it is gone); enabling,
//   disabling or animating an effect marks that graphic's vertices, so it rebuilds with or without
//   the effect. The mesh overload wraps the mesh in a vertex helper, runs the effect and writes the
//   result back.
// - Shadow ("UI/Effects/Shadow"): one copy of the triangles, moved by effectDistance (each component
//   kept within -600..600) and coloured effectColor ((0, 0, 0, 0.5) unless set), drawn behind the
//   source: the copies come first in the vertex list. With useGraphicAlpha the copy's alpha is the
//   colour's alpha times the source vertex's alpha / 255 (integer arithmetic).
// - Outline ("UI/Effects/Outline"): four such copies, at (+x, +y), (+x, -y), (-x, +y) and (-x, -y),
//   then the source: five times the vertices.
// - PositionAsUV1 ("UI/Effects/Position As UV1"): each vertex's position goes into its second
//   texture coordinate.
// Shadow and Outline do nothing while they are not enabled and active; PositionAsUV1 applies
// whenever the graphic calls it.
//
// Threads: main thread only (inside the canvas update's graphic pass).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"

namespace RazezAraruz::UI
{
inline constexpr float kMaxEffectDistance = 600.0f;

// The notices of the vertex-list effect interfaces that mesh effects replaced; the old interfaces
// are declared deprecated below so that no code can use them.
inline constexpr const char* kVertexEffectNotice = "Use BaseMeshEffect instead";
inline constexpr const char* kModifyVerticesNotice = "Use BaseMeshEffect.ModifyMeshes instead";
inline constexpr const char* kVertexModifierNotice = "Use IMeshModifier instead";
inline constexpr const char* kModifyVerticesOfModifierNotice =
    "use IMeshModifier.ModifyMesh (VertexHelper verts)  instead";
// The warning of IMeshModifier's mesh overload.
inline constexpr const char* kModifyMeshOfMeshNotice =
    "use IMeshModifier.ModifyMesh (VertexHelper verts) instead";

struct [[deprecated("Use BaseMeshEffect instead")]] BaseVertexEffect
{
    virtual ~BaseVertexEffect() = default;
    [[deprecated("Use BaseMeshEffect.ModifyMeshes instead")]] virtual void ModifyVertices(
        CanvasRenderer::VertexList * vertices) = 0;
};
struct [[deprecated("Use IMeshModifier instead")]] IVertexModifier
{
    virtual ~IVertexModifier() = default;
    [[deprecated("use IMeshModifier.ModifyMesh (VertexHelper verts)  instead")]] virtual void ModifyVertices(
        CanvasRenderer::VertexList * vertices) = 0;
};

struct BaseMeshEffect : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(BaseMeshEffect, EventSystems::UIComponent)

    // The effect's own rewrite (a virtual of the interface).
    void ModifyMesh(VertexHelper* vh)
    {
        scripting::VirtualsOf<MeshModifierVirtuals>(this).ModifyMesh(this, vh);
    }

protected:
    // When the graphic is alive, its vertices are marked.
    void MarkGraphic();

public:
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/BaseMeshEffect.members.inc"
};

struct Shadow : BaseMeshEffect
{
    SCRIPTING_OBJECT(Shadow, BaseMeshEffect)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Shadow.members.inc"
};

struct Outline : Shadow
{
    SCRIPTING_OBJECT(Outline, Shadow)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Outline.members.inc"
};

inline void Outline::Construct()
{
    Shadow::Construct();
}

struct PositionAsUV1 : BaseMeshEffect
{
    SCRIPTING_OBJECT(PositionAsUV1, BaseMeshEffect)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/PositionAsUV1.members.inc"
};
} // namespace RazezAraruz::UI
