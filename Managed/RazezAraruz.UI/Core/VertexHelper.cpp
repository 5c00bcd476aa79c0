// The vertex helper (VertexHelper.h).

#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"

#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::UI
{
namespace
{
// Appends after whatever the list already holds, so a second call adds the values again rather
// than replacing them. A null array adds nothing and raises nothing.
template <class T>
void AppendArray(scripting::List<T>* list, scripting::Array* values)
{
    if (values == nullptr)
        return;
    const std::size_t count = scripting::ArrayLength(values);
    for (std::size_t i = 0; i < count; ++i)
        list->Add(scripting::ArrayData<T>(values)[i]);
}

// Takes the pointer by reference so that the field itself becomes null. A second call on the same
// field then finds nothing to release, and one list cannot go back to the pool twice.
template <class T>
void GiveBack(scripting::List<T>*& list)
{
    if (list != nullptr)
        ListPool<T>::Release(list);
    list = nullptr;
}

// The defaults are read through here, since a read that went straight to the fields could come
// before they are set. A changed default tangent must keep a non-zero w, or both values would be
// written again at each call.
VertexHelperStatics* Statics()
{
    VertexHelperStatics* statics = scripting::StaticsOf<VertexHelper, VertexHelperStatics>();
    // Set when the class is first used; the tangent's w is never 0 once set.
    if (statics->s_DefaultTangent.w == 0.0f)
    {
        statics->s_DefaultNormal = Vector3{0.0f, 0.0f, -1.0f};
        statics->s_DefaultTangent = Vector4{1.0f, 0.0f, 0.0f, -1.0f};
    }
    return statics;
}

// The position stream stands for all eight. With four vertices, 0 to 3 pass while -1 and 4 raise,
// and both callers check before they touch any stream, so a bad index changes nothing.
void CheckVertex(VertexHelper* helper, std::int32_t i)
{
    if (i < 0 || i >= helper->m_Positions->m_Size)
        scripting::Raise(scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(),
                                                 scripting::collections::kIndexOutOfRangeMessage));
}
} // namespace

namespace collectionsdetail
{
// Sits outside the unnamed namespaces, so code in other translation units can link to it.
void RaiseNotSupported(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotSupportedException::ManagedClass(), message));
}
void RaiseNotImplemented(const char* message)
{
    scripting::Raise(scripting::ExceptionNew(scripting::NotImplementedException::ManagedClass(), message));
}
} // namespace collectionsdetail

// The object comes back with its nine lists already taken, so callers can add geometry at once.
VertexHelper* VertexHelper::New()
{
    auto* helper = static_cast<VertexHelper*>(scripting::ObjectNew(ManagedClass()));
    if (helper == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    helper->Construct();
    return helper;
}

// New has already taken the lists, so the Construct call inside ConstructFromMesh is skipped on
// this path.
VertexHelper* VertexHelper::NewFromMesh(Mesh* mesh)
{
    VertexHelper* helper = New();
    helper->ConstructFromMesh(mesh);
    return helper;
}

// Overwrites the list fields without giving anything back, so it must run only on a helper that
// holds no lists.
void VertexHelper::Construct()
{
    m_Positions = ListPool<Vector3>::Acquire();
    m_Colors = ListPool<Color32>::Acquire();
    m_Uv0 = ListPool<Vector2>::Acquire();
    m_Uv1 = ListPool<Vector2>::Acquire();
    m_Uv2 = ListPool<Vector2>::Acquire();
    m_Uv3 = ListPool<Vector2>::Acquire();
    m_Normals = ListPool<Vector3>::Acquire();
    m_Tangents = ListPool<Vector4>::Acquire();
    m_Indices = ListPool<std::int32_t>::Acquire();
}

void VertexHelper::ConstructFromMesh(Mesh* mesh)
{
    // Covers a helper that was allocated but not yet constructed. One that has lists keeps them
    // and their contents.
    if (m_Positions == nullptr)
        Construct();
    AppendArray(m_Positions, mesh->get_vertices());
    AppendArray(m_Colors, mesh->get_colors32());
    AppendArray(m_Uv0, mesh->get_uv());
    AppendArray(m_Uv1, mesh->get_uv2());
    AppendArray(m_Uv2, mesh->get_uv3());
    AppendArray(m_Uv3, mesh->get_uv4());
    AppendArray(m_Normals, mesh->get_normals());
    AppendArray(m_Tangents, mesh->get_tangents());
    // Only sub-mesh 0 is read. The indices are copied unshifted, so they name the right vertices
    // only if the helper was empty before: with 4 vertices already present, the mesh's vertex 0 is
    // stored as vertex 4.
    AppendArray(m_Indices, mesh->GetIndices(0));
}

Vector3 VertexHelper::DefaultNormal()
{
    return Statics()->s_DefaultNormal;
}

Vector4 VertexHelper::DefaultTangent()
{
    return Statics()->s_DefaultTangent;
}

// Empties the lists but keeps them, so the helper can be filled again without going to the pool.
// After Dispose the fields are null and this must not be called.
void VertexHelper::Clear()
{
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0->Clear();
    m_Uv1->Clear();
    m_Uv2->Clear();
    m_Uv3->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

// Also the index that the next added vertex will get, which is why the quad methods read it before
// they add. Gives 0 once the lists are given back.
std::int32_t VertexHelper::get_currentVertCount()
{
    return m_Positions != nullptr ? m_Positions->m_Size : 0;
}

std::int32_t VertexHelper::get_currentIndexCount()
{
    return m_Indices != nullptr ? m_Indices->m_Size : 0;
}

// Fills the caller's copy. Changes made to it reach the streams only through SetUIVertex.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, std::int32_t i)
{
    CheckVertex(this, i);
    vertex.position = m_Positions->GetItem(i);
    vertex.color = m_Colors->GetItem(i);
    vertex.uv0 = m_Uv0->GetItem(i);
    vertex.uv1 = m_Uv1->GetItem(i);
    vertex.uv2 = m_Uv2->GetItem(i);
    vertex.uv3 = m_Uv3->GetItem(i);
    vertex.normal = m_Normals->GetItem(i);
    vertex.tangent = m_Tangents->GetItem(i);
}

// Replaces the vertex in place and leaves the indices alone, so triangles that use vertex i pick
// up the new values.
void VertexHelper::SetUIVertex(UIVertex vertex, std::int32_t i)
{
    CheckVertex(this, i);
    m_Positions->SetItem(i, vertex.position);
    m_Colors->SetItem(i, vertex.color);
    m_Uv0->SetItem(i, vertex.uv0);
    m_Uv1->SetItem(i, vertex.uv1);
    m_Uv2->SetItem(i, vertex.uv2);
    m_Uv3->SetItem(i, vertex.uv3);
    m_Normals->SetItem(i, vertex.normal);
    m_Tangents->SetItem(i, vertex.tangent);
}

// Adds no indices, so the vertex belongs to no triangle until AddTriangle names it.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal,
                           Vector4 tangent)
{
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0->Add(uv0);
    m_Uv1->Add(uv1);
    // There is no argument for these two streams, but they still need an entry: without it, entry
    // i would stop belonging to vertex i.
    m_Uv2->Add(Vector2{0.0f, 0.0f});
    m_Uv3->Add(Vector2{0.0f, 0.0f});
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    AddVert(position, color, uv0, Vector2{0.0f, 0.0f}, DefaultNormal(), DefaultTangent());
}

// The vertex's uv2 and uv3 are not passed on and are stored as zero. SetUIVertex stores all four
// uv sets.
void VertexHelper::AddVert(UIVertex vertex)
{
    AddVert(vertex.position, vertex.color, vertex.uv0, vertex.uv1, vertex.normal, vertex.tangent);
}

namespace
{
// The four vertex slots of a quad in each of the helper's streams, each stream grown once.
struct QuadSlots
{
    // Each pointer covers four entries and is meant to be filled at once, before anything else is
    // added to the streams.
    Vector3* positions;
    Color32* colors;
    Vector2* uv0;
    Vector2* uv1;
    Vector2* uv2;
    Vector2* uv3;
    Vector3* normals;
    Vector4* tangents;
};

// All eight streams are four entries longer when this returns, with the values still to come, so
// the caller must write every slot.
template <class Positions, class Colors, class Uvs, class Normals, class Tangents>
QuadSlots TakeQuadSlots(Positions* positions, Colors* colors, Uvs* uv0, Uvs* uv1, Uvs* uv2, Uvs* uv3,
                        Normals* normals, Tangents* tangents)
{
    return QuadSlots{positions->AddSlots(4), colors->AddSlots(4),  uv0->AddSlots(4),
                     uv1->AddSlots(4),       uv2->AddSlots(4),     uv3->AddSlots(4),
                     normals->AddSlots(4),   tangents->AddSlots(4)};
}

// The quad's two triangles (start, +1, +2) and (+2, +3, start).
template <class Indices>
void AddQuadTriangles(Indices* indices, std::int32_t start)
{
    // With start 8 the six indices are 8, 9, 10, 10, 11, 8. Corners 0 and 2 are shared as the
    // diagonal, so the corners must be given in order around the quad's edge.
    std::int32_t* slots = indices->AddSlots(6);
    const std::int32_t order[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        slots[i] = start + order[i];
}
} // namespace

void VertexHelper::AddQuad(const Vector3 positions[4], Color32 color, const Vector2 uvs[4])
{
    // Must be read before the slots are taken. Read afterwards, the first quad of an empty helper
    // would get indices from 4 instead of from 0.
    const std::int32_t start = get_currentVertCount();
    const VertexHelperStatics* statics = Statics();
    const Vector3 normal = statics->s_DefaultNormal;
    const Vector4 tangent = statics->s_DefaultTangent;
    const QuadSlots slots =
        TakeQuadSlots(m_Positions, m_Colors, m_Uv0, m_Uv1, m_Uv2, m_Uv3, m_Normals, m_Tangents);
    for (int i = 0; i < 4; ++i)
    {
        slots.positions[i] = positions[i];
        slots.colors[i] = color;
        slots.uv0[i] = uvs[i];
        slots.uv1[i] = Vector2{0.0f, 0.0f};
        slots.uv2[i] = Vector2{0.0f, 0.0f};
        slots.uv3[i] = Vector2{0.0f, 0.0f};
        slots.normals[i] = normal;
        slots.tangents[i] = tangent;
    }
    AddQuadTriangles(m_Indices, start);
}

// The indices are stored unchecked and may name vertices that are added later.
void VertexHelper::AddTriangle(std::int32_t idx0, std::int32_t idx1, std::int32_t idx2)
{
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

// Both checks come before any stream grows, so a rejected array leaves the helper unchanged.
// Elements after the fourth are ignored.
void VertexHelper::AddUIVertexQuad(scripting::Array* verts)
{
    if (verts == nullptr)
        scripting::RaiseNullReference();
    if (scripting::ArrayLength(verts) < 4)
        scripting::Raise(
            scripting::ExceptionNew(scripting::IndexOutOfRangeException::ManagedClass(), nullptr));
    const std::int32_t start = get_currentVertCount();
    // The four vertices go into each stream in one step (text adds a quad per character).
    const UIVertex* quad = scripting::ArrayData<UIVertex>(verts);
    const QuadSlots slots =
        TakeQuadSlots(m_Positions, m_Colors, m_Uv0, m_Uv1, m_Uv2, m_Uv3, m_Normals, m_Tangents);
    for (int i = 0; i < 4; ++i)
    {
        slots.positions[i] = quad[i].position;
        slots.colors[i] = quad[i].color;
        slots.uv0[i] = quad[i].uv0;
        slots.uv1[i] = quad[i].uv1;
        // As in AddVert, the input's uv2 and uv3 are not taken over.
        slots.uv2[i] = Vector2{0.0f, 0.0f};
        slots.uv3[i] = Vector2{0.0f, 0.0f};
        slots.normals[i] = quad[i].normal;
        slots.tangents[i] = quad[i].tangent;
    }
    AddQuadTriangles(m_Indices, start);
}

// Either argument may be null and the other is still used. The indices are appended as given, not
// shifted by the vertices already in the helper.
void VertexHelper::AddUIVertexStream(CanvasRenderer::VertexList* verts,
                                     scripting::List<std::int32_t>* indices)
{
    if (verts != nullptr)
        CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0, m_Uv1, m_Uv2, m_Uv3,
                                             m_Normals, m_Tangents);
    if (indices == nullptr)
        return;
    // The count is taken first: the list may be this helper's own index list.
    const std::int32_t count = indices->m_Size;
    // Data() is asked for again on each pass because Add may move the storage when both lists are
    // the same. Six own indices become twelve, whereas a loop testing m_Size would never catch up.
    for (std::int32_t i = 0; i < count; ++i)
        m_Indices->Add(indices->Data()[i]);
}

// Unlike AddUIVertexStream, this lets the split call supply the indices too, so the caller passes
// none.
void VertexHelper::AddUIVertexTriangleStream(CanvasRenderer::VertexList* verts)
{
    if (verts == nullptr)
        return;
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0, m_Uv1, m_Uv2, m_Uv3, m_Normals,
                                         m_Tangents, m_Indices);
}

void VertexHelper::GetUIVertexStream(CanvasRenderer::VertexList* stream)
{
    if (stream == nullptr)
        return;
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0, m_Uv1, m_Uv2, m_Uv3, m_Normals,
                                         m_Tangents, m_Indices);
}

// The null check comes first, so nothing is touched when there is no mesh.
void VertexHelper::FillMesh(Mesh* mesh)
{
    if (mesh == nullptr)
        scripting::RaiseNullReference();
    mesh->Clear();
    // 16,249 quads make 64,996 vertices and pass. One more quad makes 65,000 and raises.
    if (get_currentVertCount() > kMaxUIMeshVertices)
        scripting::Raise(scripting::ExceptionNewArgument(kTooManyVerticesMessage, nullptr));
    // The vertices go up before the triangles that index them, and the bounds come last because
    // they need both.
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0);
    mesh->SetUVs(1, m_Uv1);
    mesh->SetUVs(2, m_Uv2);
    mesh->SetUVs(3, m_Uv3);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    // The bounds recalculation below computes the sub-mesh's bounds as well, from the same indices
    // and positions, so the triangles' set skips its own pass over them (the mesh ends the same).
    mesh->SetTrianglesList(m_Indices, 0, false, 0);
    mesh->RecalculateBounds();
}

// Ends the helper's use of its lists: the two count getters then give 0, while the methods that
// add or read vertices would follow null fields.
void VertexHelper::Dispose()
{
    GiveBack(m_Positions);
    GiveBack(m_Colors);
    GiveBack(m_Uv0);
    GiveBack(m_Uv1);
    GiveBack(m_Uv2);
    GiveBack(m_Uv3);
    GiveBack(m_Normals);
    GiveBack(m_Tangents);
    GiveBack(m_Indices);
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

// The backtick and 1 in the name are the .NET form for a generic type with one type parameter.
// Only the open definition is registered here.
SCRIPTING_CLASS(IndexedSetDefinition, kUICollectionsNamespace, "IndexedSet`1", kUIFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(InstancePoolDefinition, kUICollectionsNamespace, "InstancePool`1", kUIFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_CLASS(ListPoolDefinition, kUICollectionsNamespace, "ListPool`1", kUIFileName)
{
    builder.GenericDefinition();
}

namespace RazezAraruz::UI
{
// The same member table is included twice in this file, here to define the members and below to
// register them, so one list serves both and a change to it affects both.
#define SCRIPTING_MEMBERS_DEFINE VertexHelper
#include "Managed/RazezAraruz.UI/Core/VertexHelper.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(VertexHelper, kUINamespace, "VertexHelper", kUIFileName)
{

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/VertexHelper.members.inc"
}
