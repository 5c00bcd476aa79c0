/*
 * Rewrites a graphic's mesh after it is built: Shadow and Outline lay tinted, offset copies of the
 * triangles beneath the source, and PositionAsUV1 copies positions into a texture channel. A
 * changed setting, or an enable, disable or animation event, goes through MarkGraphic, which only
 * marks vertices dirty; the mesh changes later, when the graphic rebuilds and hands its vertex
 * helper to the effect. Shadow and Outline share RewriteTriangles for the trip through a pooled
 * list and ApplyShadowNoAlloc for the copying. The remaining blocks register the classes with the
 * scripting runtime.
 */
#include "Managed/RazezAraruz.UI/Core/MeshEffects.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// False for a null pointer and also for an engine object that was destroyed while its pointer is
// still held, which a plain null test would miss.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

// The rewrite of a shadowing effect: the helper's triangles as a list, changed, put back.
template <class Change>
void RewriteTriangles(VertexHelper* vh, Change change)
{
    CanvasRenderer::VertexList* verts = ListPool<UIVertex>::Acquire();
    vh->GetUIVertexStream(verts);
    change(verts);
    // The list holds the source triangles by now, so the helper can be emptied; without this the
    // rewritten triangles would be added to the old ones.
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts);
    ListPool<UIVertex>::Release(verts);
}
} // namespace

Graphic* BaseMeshEffect::get_graphic()
{
    // With no graphic on the object the field stays null, so the lookup runs again on each call
    // and callers must allow for null.
    if (!Alive(m_Graphic))
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic;
}

void BaseMeshEffect::MarkGraphic()
{
    if (Graphic* graphic = get_graphic(); Alive(graphic))
        graphic->SetVerticesDirty();
}

void BaseMeshEffect::ModifyMeshOfMesh(Mesh* mesh)
{
    VertexHelper* vh = VertexHelper::NewFromMesh(mesh);
    // The virtual call reaches the concrete effect. The helper must be filled back into the mesh
    // before Dispose gives up its buffers.
    ModifyMesh(vh);
    vh->FillMesh(mesh);
    vh->Dispose();
}

void Shadow::Construct()
{
    m_EffectColor = Color{0.0f, 0.0f, 0.0f, 0.5f};
    m_EffectDistance = Vector2{1.0f, -1.0f};
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    MarkGraphic();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamping comes before the comparison, so a request for 1000 while 600 is stored counts as no
    // change and causes no rebuild.
    value.x = std::clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = std::clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    if (Vector2::op_Equality(m_EffectDistance, value))
        return;
    m_EffectDistance = value;
    MarkGraphic();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    MarkGraphic();
}

// Appends an untouched copy of each vertex in [start, end) to the end of the list, then overwrites
// the original slot with the moved, tinted one. Vertices earlier in the list are drawn first, so
// the shadow lies behind. For 6 vertices and the range 0 to 6, slots 0 to 5 become the shadow and
// 6 to 11 the source. The end must be fixed by the caller beforehand, as the list grows during the
// loop.
void Shadow::ApplyShadowNoAlloc(CanvasRenderer::VertexList* verts, Color32 color, std::int32_t start,
                                std::int32_t end, float x, float y)
{
    // Room for the whole range is reserved once, so the loop's Add calls need not grow the list
    // step by step.
    const std::int32_t needed = verts->GetCount() + end - start;
    if (verts->GetCapacity() < needed)
        verts->SetCapacity(needed);
    for (std::int32_t i = start; i < end; ++i)
    {
        UIVertex vertex = verts->GetItem(i);
        verts->Add(vertex);
        vertex.position.x += x;
        vertex.position.y += y;
        Color32 shade = color;
        // Slot i still holds the source vertex here, because SetItem comes last. Widening to 32
        // bits keeps the product from overflowing a byte: alphas 128 and 128 give 16384 / 255 =
        // 64.
        if (m_UseGraphicAlpha)
            shade.a = std::uint8_t((std::uint32_t(shade.a) * verts->GetItem(i).color.a) / 255u);
        vertex.color = shade;
        verts->SetItem(i, vertex);
    }
}

void Shadow::ModifyMeshOfShadow(VertexHelper* vh)
{
    if (!IsOperational())
        return;
    RewriteTriangles(vh,
                     [&](CanvasRenderer::VertexList* verts)
                     {
                         // The count is read as an argument, before anything is appended, so the
                         // range covers just the source vertices.
                         ApplyShadowNoAlloc(verts, Color::ToColor32(get_effectColor()), 0, verts->GetCount(),
                                            get_effectDistance().x, get_effectDistance().y);
                     });
}

void Outline::ModifyMeshOfOutline(VertexHelper* vh)
{
    if (!IsOperational())
        return;
    RewriteTriangles(
        vh,
        [&](CanvasRenderer::VertexList* verts)
        {
            const std::int32_t count = verts->GetCount();
            // Four passes each add count vertices to the original count; 6 vertices end as 30.
            // Reserving this up front spares each pass its own growth.
            if (verts->GetCapacity() < 5 * count)
                verts->SetCapacity(5 * count);
            const float signs[4][2] = {{1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}};
            std::int32_t start = 0;
            for (const auto& sign : signs)
            {
                const std::int32_t end = verts->GetCount();
                const Vector2 d = get_effectDistance();
                ApplyShadowNoAlloc(verts, Color::ToColor32(get_effectColor()), start, end, sign[0] * d.x,
                                   sign[1] * d.y);
                // The source copy just appended begins at the old end, so the next pass shades
                // that one and leaves finished shadows alone. With 6 vertices the ranges are 0 to
                // 6, 6 to 12, 12 to 18 and 18 to 24, and the source ends up in 24 to 29.
                start = end;
            }
        });
}

void PositionAsUV1::ModifyMeshOfPositionAsUV1(VertexHelper* vh)
{
    UIVertex vertex{};
    // Each vertex is read, changed and written back at its own index, so the vertex count and the
    // triangles stay as they were. The z of the position is dropped.
    for (std::int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        vh->PopulateUIVertex(vertex, i);
        vertex.uv1 = Vector2{vertex.position.x, vertex.position.y};
        vh->SetUIVertex(vertex, i);
    }
}
} // namespace RazezAraruz::UI

namespace
{
scripting::FieldRecord& Stored(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace

using namespace RazezAraruz;
using namespace RazezAraruz::UI;
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
void BaseMeshEffect::OnEnableOfEffect()
{
    MarkGraphic();
}

void BaseMeshEffect::OnDisableOfEffect()
{
    MarkGraphic();
}

// Animation can write the stored fields without going through the setters, so their MarkGraphic
// calls cannot be relied on here.
void BaseMeshEffect::OnDidApplyAnimationPropertiesOfEffect()
{
    MarkGraphic();
}

// One member list serves three purposes, chosen by the macro set before the include: declaring in
// the header, defining here and registering below. A member changed in the list changes in all
// three.
#define SCRIPTING_MEMBERS_DEFINE BaseMeshEffect
#include "Managed/RazezAraruz.UI/Core/BaseMeshEffect.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(BaseMeshEffect, kUINamespace, "BaseMeshEffect", kUIFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/BaseMeshEffect.members.inc"
    builder.Implements<IMeshModifier>();
}

namespace RazezAraruz::UI
{
Color Shadow::get_effectColor()
{
    return m_EffectColor;
}

Vector2 Shadow::get_effectDistance()
{
    return m_EffectDistance;
}

bool Shadow::get_useGraphicAlpha()
{
    return m_UseGraphicAlpha;
}

// Forwards unchanged, so the same in-place overwrite and growth of the list apply.
void Shadow::ApplyShadow(CanvasRenderer::VertexList* verts, Color32 color, std::int32_t start,
                         std::int32_t end, float x, float y)
{
    ApplyShadowNoAlloc(verts, color, start, end, x, y);
}

#define SCRIPTING_MEMBERS_DEFINE Shadow
#include "Managed/RazezAraruz.UI/Core/Shadow.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Shadow, kUINamespace, "Shadow", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>("UI/Effects/Shadow", 14);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Shadow.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE Outline
#include "Managed/RazezAraruz.UI/Core/Outline.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Outline, kUINamespace, "Outline", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>("UI/Effects/Outline", 15);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Outline.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE PositionAsUV1
#include "Managed/RazezAraruz.UI/Core/PositionAsUV1.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(PositionAsUV1, kUINamespace, "PositionAsUV1", kUIFileName)
{
    builder.Attribute<ComponentMenuAttribute>("UI/Effects/Position As UV1", 16);
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/PositionAsUV1.members.inc"
}
