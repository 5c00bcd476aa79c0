// The shared collections and the vertex helper: the indexed set's order after swap-removal, unique
// adds and the indexed setter; pool reuse, createdCount and the double release; the helper's
// defaults, quads, triangle streams and the 64,999-vertex limit of a mesh upload; the destroyer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.h"
#include "Managed/RazezAraruz.UI/Core/UICollections.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/StaticFields.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace uitests
{
namespace
{
using RazezAraruz::Color32;
using RazezAraruz::UIVertex;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using RazezAraruz::UI::IndexedSet;
using RazezAraruz::UI::InstancePool;
using RazezAraruz::UI::ListPool;
using RazezAraruz::UI::VertexHelper;

// A class of the pool tests (a reference type with a parameterless constructor).
struct PoolItem : scripting::Object
{
    SCRIPTING_OBJECT(PoolItem, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Tests/PoolItem.members.inc"
};

// Counts constructor runs on this one instance. A value still at 1 after reuse proves that the
// pool handed the object back without constructing it again.
inline void PoolItem::Construct()
{
    ++m_Constructed;
}

using CollectionsTest = UITest;

// Runs `body`; the managed exception it raised, or null.
template <class Body>
scripting::Exception* Raised(Body body)
{
    try
    {
        // Managed exceptions alone are turned into a result; any other C++ exception passes
        // through to the test framework.
        body();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        // The body has already unwound here, so a caller can go on to check what state the failed
        // call left behind.
        return carrier.Get();
    }
    return nullptr;
}

// Copies the set in index order, so a comparison checks order as well as content. It goes through
// get_Count and get_Item because the set's enumerator raises.
std::vector<std::int32_t> Items(IndexedSet<std::int32_t>* set)
{
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; i < set->get_Count(); ++i)
        out.push_back(set->get_Item(i));
    return out;
}

TEST_F(CollectionsTest, RemovingFromAnIndexedSetMovesTheLastItemIntoThePlace)
{
    IndexedSet<std::int32_t>* set = IndexedSet<std::int32_t>::New();
    for (std::int32_t item : {1, 2, 3, 4})
        set->Add(item);
    EXPECT_TRUE(set->Remove(2));
    // 2 stood at index 1; the last item, 4, fills the gap and 3 stays where it was. Order is not
    // kept by a removal.
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{1, 4, 3}));
    // The moved item's stored index must follow it from 3 to 1, or a later lookup or removal of 4
    // would hit the wrong place.
    EXPECT_EQ(set->IndexOf(4), 1);
    EXPECT_EQ(set->IndexOf(2), -1);
    EXPECT_FALSE(set->Remove(2));
    // Index 2 is the last place, so no other item has to move.
    set->RemoveAt(2);
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{1, 4}));
    EXPECT_EQ(set->IndexOf(3), -1);

    set->Add(5);
    set->Add(6);
    // The set holds 1, 4, 5, 6 here. If 6 is swapped into the place of the removed 4, it has to be
    // tested as well, or an even number would survive.
    set->RemoveAll([](std::int32_t item) { return item % 2 == 0; });
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{1, 5}));
    set->Add(3);
    set->Sort([](std::int32_t a, std::int32_t b) { return a < b; });
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{1, 3, 5}));
    // Sorting moves 3 from index 2 to 1 and 5 from 1 to 2. This loop checks that the lookup was
    // renumbered along with the list.
    for (std::int32_t i = 0; i < set->get_Count(); ++i)
        EXPECT_EQ(set->IndexOf(set->get_Item(i)), i);
}

TEST_F(CollectionsTest, AnIndexedSetHoldsAnItemOnce)
{
    IndexedSet<std::int32_t>* set = IndexedSet<std::int32_t>::New();
    EXPECT_TRUE(set->AddUnique(7));
    EXPECT_TRUE(set->AddUnique(8));
    EXPECT_FALSE(set->AddUnique(7));
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{7, 8}));
    // Add raises on a duplicate where AddUnique returns false.
    scripting::Exception* duplicate = Raised([&] { set->Add(7); });
    ASSERT_NE(duplicate, nullptr);
    EXPECT_TRUE(scripting::ClassHasParent(duplicate->m_Class, scripting::ArgumentException::ManagedClass()));
    // The refused Add must leave both order and content as they were.
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{7, 8}));

    // The indexed setter: the old item leaves, the new one takes its place.
    set->set_Item(0, 9);
    EXPECT_TRUE(set->Contains(9));
    EXPECT_FALSE(set->Contains(7));
    EXPECT_EQ(set->IndexOf(9), 0);
    // 8 is already at index 1, so writing it to index 0 would hold it twice. The set refuses, and
    // the next check shows that 9 was not lost on the way.
    EXPECT_NE(Raised([&] { set->set_Item(0, 8); }), nullptr);
    EXPECT_EQ(Items(set), (std::vector<std::int32_t>{9, 8}));

    // Inserting at a position and enumerating are both refused with an exception, whatever the set
    // holds.
    EXPECT_NE(Raised([&] { set->Insert(0, 1); }), nullptr);
    EXPECT_NE(Raised([&] { set->GetEnumerator(); }), nullptr);
    set->Clear();
    EXPECT_EQ(set->get_Count(), 0);
    // Clear has to empty the lookup along with the list; a leftover entry would make a later Add
    // of 9 look like a duplicate.
    EXPECT_FALSE(set->Contains(9));
}

TEST_F(CollectionsTest, APoolReusesTheReleasedInstanceAndCountsOnlyConstructions)
{
    InstancePool<PoolItem>* pool = InstancePool<PoolItem>::New(nullptr, nullptr);
    PoolItem* first = pool->Acquire();
    PoolItem* second = pool->Acquire();
    EXPECT_NE(first, second);
    // Neither instance has been released yet, so the second Acquire had nothing to reuse and had
    // to construct.
    EXPECT_EQ(pool->get_createdCount(), 2);
    EXPECT_EQ(first->m_Constructed, 1);

    pool->Release(first);
    EXPECT_EQ(pool->get_idleCount(), 1);
    // Two created minus one idle leaves one outstanding, which is the second instance.
    EXPECT_EQ(pool->get_outstandingCount(), 1);
    // Reuse returns the very same object, and neither the created count nor the object's own
    // constructor count goes up.
    EXPECT_EQ(pool->Acquire(), first);
    EXPECT_EQ(pool->get_createdCount(), 2);
    EXPECT_EQ(first->m_Constructed, 1);
}

// The pools read their tables inside the class template: each instance registers every row under
// its managed name, with its parameter count, static or not, and its fields.
TEST_F(CollectionsTest, EachPoolInstanceRegistersItsTableRows)
{
    struct Case
    {
        scripting::ClassRecord* klass;
        const char* name;
        int parameters;
        // Restricts the lookup to instance or to static methods, so a row registered as the wrong
        // kind is not found and the case fails.
        std::uint32_t kind;
    };
    const Case cases[] = {
        {InstancePool<PoolItem>::ManagedClass(), "get_createdCount", 0, scripting::kFindInstanceOnly},
        {InstancePool<PoolItem>::ManagedClass(), "get_idleCount", 0, scripting::kFindInstanceOnly},
        {InstancePool<PoolItem>::ManagedClass(), "get_outstandingCount", 0, scripting::kFindInstanceOnly},
        {InstancePool<PoolItem>::ManagedClass(), "Acquire", 0, scripting::kFindInstanceOnly},
        {InstancePool<PoolItem>::ManagedClass(), "Release", 1, scripting::kFindInstanceOnly},
        {ListPool<std::int32_t>::ManagedClass(), "Get", 0, scripting::kFindStaticOnly},
        {ListPool<std::int32_t>::ManagedClass(), "Release", 1, scripting::kFindStaticOnly},
    };
    for (const Case& c : cases)
        EXPECT_NE(scripting::ClassFindMethod(c.klass, c.name, c.parameters, c.kind), nullptr)
            << c.name << " with " << c.parameters << " parameters";
    // The lookup under the C++ name has to fail. This guards against the method being registered
    // under both names.
    EXPECT_EQ(scripting::ClassFindMethod(ListPool<std::int32_t>::ManagedClass(), "Acquire", 0,
                                         scripting::kFindStaticOnly),
              nullptr)
        << "the list pool's Acquire is registered as Get only";
    // The fields are looked up by their managed names, so renaming one in the table breaks this
    // check.
    for (const char* field : {"m_Stack", "m_CountAll"})
        EXPECT_NE(scripting::ClassGetFieldFromName(InstancePool<PoolItem>::ManagedClass(), field), nullptr)
            << field;
    EXPECT_NE(scripting::ClassGetFieldFromName(ListPool<std::int32_t>::ManagedClass(), "s_ListPool"),
              nullptr);
}

// The indexed set reads its table inside the class template: each instance registers every row under
// its managed name with its parameter count, and its two fields.
TEST_F(CollectionsTest, EachIndexedSetInstanceRegistersItsTableRows)
{
    // The second closed set's class record is made here, on first use, and stays for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* name;
        int parameters;
    };
    // The accessors appear under their get_ and set_ names, and set_Item takes two parameters: the
    // index and the value.
    const Case cases[] = {{"Add", 1},      {"AddUnique", 1}, {"Remove", 1},
                          {"RemoveAt", 1}, {"Clear", 0},     {"Contains", 1},
                          {"IndexOf", 1},  {"get_Count", 0}, {"get_IsReadOnly", 0},
                          {"get_Item", 1}, {"set_Item", 2},  {"CopyTo", 2}};
    // One closed set over a value type and one over a reference type, because every closed class
    // registers its own rows.
    for (scripting::ClassRecord* klass :
         {IndexedSet<std::int32_t>::ManagedClass(), IndexedSet<PoolItem*>::ManagedClass()})
    {
        for (const Case& c : cases)
            EXPECT_NE(scripting::ClassFindMethod(klass, c.name, c.parameters, scripting::kFindInstanceOnly),
                      nullptr)
                << c.name << " with " << c.parameters << " parameters";
        for (const char* field : {"m_List", "m_Dictionary"})
            EXPECT_NE(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
    }
    // Calling Insert raises in the native code, but a lookup by name must not find it at all.
    EXPECT_EQ(scripting::ClassFindMethod(IndexedSet<std::int32_t>::ManagedClass(), "Insert", 2,
                                         scripting::kFindInstanceOnly),
              nullptr)
        << "Insert is no row: the set refuses it natively";
}

TEST_F(CollectionsTest, ADoubleReleaseLogsAndDoesNotPushTheInstanceAgain)
{
    scripting::List<std::int32_t>* list = ListPool<std::int32_t>::Acquire();
    list->Add(3);
    // Started before the first release, so the count below covers both releases. It must be
    // exactly one, from the second.
    LogCapture log;
    ListPool<std::int32_t>::Release(list);
    // The release empties the list, so the 3 added above cannot reach the next user.
    EXPECT_EQ(list->m_Size, 0);
    ListPool<std::int32_t>::Release(list);
    EXPECT_EQ(log.Count(RazezAraruz::UI::kDoubleReleaseMessage), 1u);

    // Two acquires in a row show whether the list was pushed twice. If it had been, both would
    // return the same list, and two users would write into each other's data.
    scripting::List<std::int32_t>* again = ListPool<std::int32_t>::Acquire();
    scripting::List<std::int32_t>* other = ListPool<std::int32_t>::Acquire();
    EXPECT_EQ(again, list);
    EXPECT_NE(other, list);
    // Both lists go back, since the pool is static and is shared with the tests that follow.
    ListPool<std::int32_t>::Release(other);
    ListPool<std::int32_t>::Release(again);
}

TEST_F(CollectionsTest, TheShortAddVertStoresTheDefaults)
{
    VertexHelper* helper = VertexHelper::New();
    helper->AddVert(Vector3{1, 2, 3}, Color32{10, 20, 30, 40}, Vector2{0.5f, 0.25f});
    ASSERT_EQ(helper->get_currentVertCount(), 1);
    // Zeroed first, so the non-zero values checked below must have been written by
    // PopulateUIVertex.
    UIVertex vertex{};
    helper->PopulateUIVertex(vertex, 0);
    EXPECT_EQ(vertex.position.x, 1.0f);
    EXPECT_EQ(vertex.color.g, 20);
    EXPECT_EQ(vertex.uv0.x, 0.5f);
    // The default normal is (0, 0, -1) and the default tangent (1, 0, 0, -1); the short overload
    // takes neither from the caller.
    EXPECT_EQ(vertex.normal.z, -1.0f);
    EXPECT_EQ(vertex.normal.x, 0.0f);
    EXPECT_EQ(vertex.tangent.x, 1.0f);
    EXPECT_EQ(vertex.tangent.w, -1.0f);
    for (Vector2 uv : {vertex.uv1, vertex.uv2, vertex.uv3})
    {
        EXPECT_EQ(uv.x, 0.0f);
        EXPECT_EQ(uv.y, 0.0f);
    }
    // With one vertex stored, index 1 is the first one out of range and raises.
    EXPECT_NE(Raised([&] { helper->PopulateUIVertex(vertex, 1); }), nullptr);

    // A full record keeps no uv2 or uv3.
    UIVertex record = UIVertex::get_simpleVert();
    // Non-zero values, so that a stored uv2 or uv3 would show when the vertex is read back.
    record.uv2 = Vector2{7, 7};
    record.uv3 = Vector2{8, 8};
    helper->AddVert(record);
    helper->PopulateUIVertex(vertex, 1);
    EXPECT_EQ(vertex.uv2.x, 0.0f);
    EXPECT_EQ(vertex.uv3.y, 0.0f);
    helper->Dispose();
    // Dispose lets go of the stream lists, so the helper must not be used after it.
    EXPECT_EQ(helper->m_Positions, nullptr);
}

// Every stream of the helper, for comparing two helpers entry by entry.
template <class T>
bool SameStream(scripting::List<T>* a, scripting::List<T>* b)
{
    // The sizes are compared first, so memcmp does not read past the shorter list. The comparison
    // is by bytes and therefore stricter than ==: 0.0f and -0.0f count as different.
    return a->m_Size == b->m_Size &&
           std::memcmp(a->Data(), b->Data(), sizeof(T) * std::size_t(a->m_Size)) == 0;
}

bool SameStreams(VertexHelper* a, VertexHelper* b)
{
    return SameStream(a->m_Positions, b->m_Positions) && SameStream(a->m_Colors, b->m_Colors) &&
           SameStream(a->m_Uv0, b->m_Uv0) && SameStream(a->m_Uv1, b->m_Uv1) &&
           SameStream(a->m_Uv2, b->m_Uv2) && SameStream(a->m_Uv3, b->m_Uv3) &&
           SameStream(a->m_Normals, b->m_Normals) && SameStream(a->m_Tangents, b->m_Tangents) &&
           SameStream(a->m_Indices, b->m_Indices);
}

TEST_F(CollectionsTest, AQuadAddsWhatFourShortAddVertsAndTwoTrianglesAdd)
{
    // The graphics' quads go in four slots at a time: the helper must end as with four short
    // AddVert calls and the two triangles, whatever it held before (the start index, a stream at
    // the edge of its room) and with the class's default normal and tangent as they stand.
    const struct
    {
        const char* name;
        int before; // vertices already in the helper
        // Replaces the class's default normal and tangent for this case, which shows whether
        // AddQuad reads them at the time of the call or has its own fixed values.
        bool otherDefaults;
    } cases[] = {
        {"empty helper", 0, false}, {"after one quad", 4, false},  {"odd start", 3, false},
        {"many before", 37, false}, {"changed defaults", 5, true},
    };
    // The corners differ in z, and one holds -0.0f, whose sign the byte comparison can see. A path
    // that flattened or recomputed a coordinate would fail.
    const Vector3 positions[4] = {Vector3{-1.5f, 2, 0.25f}, Vector3{-1.5f, 8, 0}, Vector3{6, 8, -0.0f},
                                  Vector3{6, 2, 3}};
    const Vector2 uvs[4] = {Vector2{0, 0.125f}, Vector2{0, 0.75f}, Vector2{0.5f, 0.75f},
                            Vector2{0.5f, 0.125f}};
    const Color32 color{12, 34, 56, 78};
    RazezAraruz::UI::VertexHelperStatics* statics =
        scripting::StaticsOf<VertexHelper, RazezAraruz::UI::VertexHelperStatics>();
    for (const auto& c : cases)
    {
        VertexHelper* quad = VertexHelper::New();
        VertexHelper* single = VertexHelper::New();
        // Both helpers get the same earlier vertices, so any later difference comes from the quad.
        for (int i = 0; i < c.before; ++i)
            for (VertexHelper* helper : {quad, single})
                helper->AddVert(Vector3{float(i), 1, 2}, Color32{1, 2, 3, 4}, Vector2{0.5f, float(i)});
        // The defaults are static and shared by every helper, so they are saved here and put back
        // once both helpers are filled.
        const Vector3 keptNormal = VertexHelper::DefaultNormal();
        const Vector4 keptTangent = VertexHelper::DefaultTangent();
        if (c.otherDefaults)
        {
            statics->s_DefaultNormal = Vector3{0, 1, 0};
            statics->s_DefaultTangent = Vector4{0, 0, 1, 1};
        }
        quad->AddQuad(positions, color, uvs);
        // The quad's indices count from the vertices already present. With 3 before it, the
        // triangles are 3, 4, 5 and 5, 6, 3.
        const std::int32_t start = single->get_currentVertCount();
        for (int corner = 0; corner < 4; ++corner)
            single->AddVert(positions[corner], color, uvs[corner]);
        single->AddTriangle(start, start + 1, start + 2);
        single->AddTriangle(start + 2, start + 3, start);
        // Restored before the checks and for every case, including those that changed nothing, so
        // the next case starts from the normal defaults.
        statics->s_DefaultNormal = keptNormal;
        statics->s_DefaultTangent = keptTangent;
        EXPECT_EQ(quad->get_currentVertCount(), c.before + 4) << c.name;
        EXPECT_TRUE(SameStreams(quad, single)) << c.name;
        quad->Dispose();
        single->Dispose();
    }
}

TEST_F(CollectionsTest, QuadsAndTriangleStreamsNumberTheirVertices)
{
    VertexHelper* helper = VertexHelper::New();
    scripting::Array* quad = scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 4, nullptr);
    ASSERT_NE(quad, nullptr);
    for (int i = 0; i < 4; ++i)
    {
        scripting::ArrayData<UIVertex>(quad)[i] = UIVertex::get_simpleVert();
        // The corner number is stored in x, so a vertex can be recognised when it is read back
        // further down.
        scripting::ArrayData<UIVertex>(quad)[i].position = Vector3{static_cast<float>(i), 0, 0};
    }
    helper->AddUIVertexQuad(quad);
    helper->AddUIVertexQuad(quad);
    // Each quad adds 4 vertices and 6 indices.
    ASSERT_EQ(helper->get_currentIndexCount(), 12);
    // Takes indices 6 to 11, those of the second quad. It starts at vertex 4, so the pattern 0, 1,
    // 2, 2, 3, 0 becomes 4, 5, 6, 6, 7, 4.
    const std::vector<std::int32_t> second(helper->m_Indices->Data() + 6, helper->m_Indices->Data() + 12);
    EXPECT_EQ(second, (std::vector<std::int32_t>{4, 5, 6, 6, 7, 4}));
    // An array of three is too short for a quad and must raise instead of being read past its end.
    scripting::Array* shortQuad =
        scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 3, nullptr);
    EXPECT_NE(Raised([&] { helper->AddUIVertexQuad(shortQuad); }), nullptr);

    // One quad read back as a triangle list, then put back.
    helper->Clear();
    helper->AddUIVertexQuad(quad);
    RazezAraruz::CanvasRenderer::VertexList* stream = RazezAraruz::CanvasRenderer::VertexList::New();
    helper->GetUIVertexStream(stream);
    ASSERT_EQ(stream->m_Size, 6);
    // The stream repeats a vertex for every index that names it. Entry 3 belongs to index 2 in 0,
    // 1, 2, 2, 3, 0, so its x is 2.
    EXPECT_EQ(stream->Data()[3].position.x, 2.0f);
    helper->Clear();
    helper->AddUIVertexTriangleStream(stream);
    // Putting the stream back does not merge the repeated corners: the quad that had 4 vertices
    // now has 6, numbered in order.
    EXPECT_EQ(helper->get_currentVertCount(), 6);
    EXPECT_EQ(helper->m_Normals->m_Size, 6);
    const std::vector<std::int32_t> indices(helper->m_Indices->Data(), helper->m_Indices->Data() + 6);
    EXPECT_EQ(indices, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));

    // A vertex stream with its own indices (here the helper's own list): appended as given, once.
    helper->AddUIVertexStream(stream, helper->m_Indices);
    // The helper held six vertices and was given six, yet the count stays at 6, so the vertices
    // were not added on top. The indices did grow, from 6 to 12. As source and target are the same
    // list, the copy has to stop at the six entries present at the start.
    EXPECT_EQ(helper->get_currentVertCount(), 6);
    EXPECT_EQ(helper->get_currentIndexCount(), 12);
    helper->Dispose();
}

TEST_F(CollectionsTest, AMeshTakesAtMost64999Vertices)
{
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    // ObjectNew makes the managed object without running its constructor, so Construct is called
    // separately before the mesh is used.
    mesh->Construct();
    VertexHelper* helper = VertexHelper::New();
    // Fills the helper to exactly the limit, with the vertices spread over a grid 100 wide.
    for (std::int32_t i = 0; i < RazezAraruz::UI::kMaxUIMeshVertices; ++i)
        helper->AddVert(Vector3{static_cast<float>(i % 100), static_cast<float>(i / 100), 0},
                        Color32{255, 255, 255, 255}, Vector2{0, 0});
    helper->AddTriangle(0, 1, 2);
    EXPECT_EQ(Raised([&] { helper->FillMesh(mesh); }), nullptr);
    EXPECT_EQ(mesh->get_vertexCount(), 64999);
    EXPECT_EQ(mesh->GetIndexCount(0), 3u);

    // One vertex over the limit. The helper itself accepts it; the refusal comes when the mesh is
    // filled.
    helper->AddVert(Vector3{0, 0, 0}, Color32{255, 255, 255, 255}, Vector2{0, 0});
    scripting::Exception* tooMany = Raised([&] { helper->FillMesh(mesh); });
    ASSERT_NE(tooMany, nullptr);
    EXPECT_TRUE(scripting::ClassHasParent(tooMany->m_Class, scripting::ArgumentException::ManagedClass()));
    // The refused fill does not leave the earlier 64,999 vertices in place: the mesh ends up
    // empty.
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    helper->Dispose();
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// The mesh's bounds cover every vertex and the sub-mesh's only the vertices its triangles use, each
// computed afresh on every fill (here against the extents worked out from the positions by hand),
// from single triangles and from quads alike.
TEST_F(CollectionsTest, AFilledMeshHasTheBoundsOfItsVerticesAndItsSubMeshThoseOfItsTriangles)
{
    auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
    mesh->Construct();
    VertexHelper* helper = VertexHelper::New();
    // One array serves all the quads and is overwritten for each, so the helper has to take the
    // values during the call.
    scripting::Array* quad = scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 4, nullptr);
    struct Case
    {
        std::vector<Vector3> positions;
        // Indices of the single extra triangle, or empty for none.
        std::vector<std::int32_t> triangle;
        // The expected corners of the two boxes: the mesh's from all vertices, the sub-mesh's from
        // those the triangles name. In the first case x = -6 and y = 8 come from the unused fourth
        // vertex, so they appear in the mesh's box alone.
        Vector3 meshMin, meshMax, subMin, subMax;
        // Added first, four at a time as quads (two triangles each).
        std::vector<Vector3> quads = {};
    };
    const Case cases[] = {
        // The fourth vertex lies outside the one triangle: the mesh reaches it, the sub-mesh not.
        {{{0, 0, 0}, {2, 0, 0}, {0, 4, 0}, {-6, 8, 1}},
         {0, 1, 2},
         {-6, 0, 0},
         {2, 8, 1},
         {0, 0, 0},
         {2, 4, 0}},
        // A refill with other geometry replaces both (a stale sub-mesh box would keep the first).
        {{{10, 10, -2}, {12, 10, -2}, {10, 13, 3}},
         {2, 1, 0},
         {10, 10, -2},
         {12, 13, 3},
         {10, 10, -2},
         {12, 13, 3}},
        // Quads alone: every vertex is named, both boxes are the same.
        {{},
         {},
         {-5, -1, 0},
         {3, 7, 2},
         {-5, -1, 0},
         {3, 7, 2},
         {{0, 0, 0}, {0, 7, 0}, {3, 7, 0}, {3, 0, 2}, {-5, -1, 0}, {-5, 1, 0}, {-4, 1, 1}, {-4, -1, 0}}},
        // Quads and one vertex no triangle names, out beyond them.
        {{{20, -30, 9}},
         {},
         {-5, -30, 0},
         {20, 7, 9},
         {-5, -1, 0},
         {3, 7, 2},
         {{0, 0, 0}, {0, 7, 0}, {3, 7, 0}, {3, 0, 2}, {-5, -1, 0}, {-5, 1, 0}, {-4, 1, 1}, {-4, -1, 0}}},
    };
    for (const Case& c : cases)
    {
        // The helper is emptied, but the mesh is kept from case to case, so every fill after the
        // first has to replace bounds that are already there.
        helper->Clear();
        // Steps through the corners four at a time; the condition q + 4 <= size stops before an
        // incomplete group could be read.
        for (std::size_t q = 0; q + 4 <= c.quads.size(); q += 4)
        {
            for (std::size_t k = 0; k < 4; ++k)
            {
                scripting::ArrayData<UIVertex>(quad)[k] = UIVertex::get_simpleVert();
                scripting::ArrayData<UIVertex>(quad)[k].position = c.quads[q + k];
            }
            helper->AddUIVertexQuad(quad);
        }
        for (const Vector3& position : c.positions)
            helper->AddVert(position, Color32{255, 255, 255, 255}, Vector2{0, 0});
        // The indices count from the helper's first vertex. That fits because the cases with a
        // triangle have no quads ahead of their positions.
        if (!c.triangle.empty())
            helper->AddTriangle(c.triangle[0], c.triangle[1], c.triangle[2]);
        ASSERT_EQ(Raised([&] { helper->FillMesh(mesh); }), nullptr);
        ::Mesh& native = EngineObjectReceiverOfClassOrThrow<::Mesh>(mesh);
        // Fatal, because the lines below read sub-mesh 0.
        ASSERT_EQ(native.GetSharedData().subMeshes.size(), 1u);
        const AABB& whole = native.m_LocalAABB;
        const AABB& sub = native.GetSharedData().subMeshes[0].localAABB;
        // Compares the box by its corners, one axis at a time, so a failure names the axis and the
        // side.
        const auto expectBox = [](const AABB& box, Vector3 min, Vector3 max)
        {
            EXPECT_FLOAT_EQ(box.GetMin().x, min.x);
            EXPECT_FLOAT_EQ(box.GetMin().y, min.y);
            EXPECT_FLOAT_EQ(box.GetMin().z, min.z);
            EXPECT_FLOAT_EQ(box.GetMax().x, max.x);
            EXPECT_FLOAT_EQ(box.GetMax().y, max.y);
            EXPECT_FLOAT_EQ(box.GetMax().z, max.z);
        };
        expectBox(whole, c.meshMin, c.meshMax);
        expectBox(sub, c.subMin, c.subMax);
    }
    helper->Dispose();
    RazezAraruz::Object::DestroyImmediate(mesh);
}

TEST_F(CollectionsTest, TheDestroyerIgnoresNullAndDestroysOutsidePlayAtOnce)
{
    // Both calls must simply return on null; there is nothing to check beyond getting past them.
    RazezAraruz::UI::ObjectDestroyer::Destroy(nullptr);
    RazezAraruz::UI::ObjectDestroyer::DestroyNow(nullptr);
    RazezAraruz::GameObject* parent = NewObject("Parent");
    RazezAraruz::GameObject* child = NewObject("Child", parent);
    RazezAraruz::UI::ObjectDestroyer::Destroy(child);
    // Destroy behaves differently in and out of play. In play the child leaves its parent at once
    // and lives until the frame ends, so a frame is run before the common check below.
    if (RazezAraruz::Application::get_isPlaying())
    {
        // Detached now, destroyed at the end of the frame.
        EXPECT_EQ(parent->get_transform()->get_childCount(), 0);
        RunFrame();
    }
    // The managed reference itself is not null after the destruction. The conversion to bool is
    // what tells whether the object still exists.
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(child));
    // The player defers DestroyNow to the end of the frame.
    RazezAraruz::UI::ObjectDestroyer::DestroyNow(parent);
    // Run in both modes, so the check holds whether the destruction happened at once or waited for
    // the frame's end.
    RunFrame();
    EXPECT_FALSE(RazezAraruz::Object::op_Implicit(parent));
}
// Every class and first-use path of the tests above (closed classes, exceptions, the pools, the
// native stream calls), before the first test's memory baseline.
class CollectionsWarmUp : public WarmUpRun<UITest>
{
protected:
    void Exercise() override
    {
        IndexedSet<std::int32_t>* set = IndexedSet<std::int32_t>::New();
        set->Add(1);
        set->AddUnique(2);
        // The exceptions are raised on purpose and their results ignored: the point is to create
        // the exception classes and take the raising paths once before memory is measured.
        Raised([&] { set->Add(1); });
        Raised([&] { set->Insert(0, 1); });
        Raised([&] { set->GetEnumerator(); });
        set->set_Item(0, 3);
        set->Sort([](std::int32_t a, std::int32_t b) { return a < b; });
        // Accepts every item, so the set ends up empty.
        set->RemoveAll([](std::int32_t) { return true; });
        InstancePool<PoolItem>* pool = InstancePool<PoolItem>::New(nullptr, nullptr);
        // Constructs one instance and returns it, which covers both directions of the pool.
        pool->Release(pool->Acquire());
        {
            // Confined to this block, so the expected double-release message is captured and later
            // logging is not.
            LogCapture log;
            scripting::List<std::int32_t>* list = ListPool<std::int32_t>::Acquire();
            ListPool<std::int32_t>::Release(list);
            ListPool<std::int32_t>::Release(list);
            // The list pool is static and outlives this run. This takes the twice-released list
            // out again, so it is not left idle there.
            ListPool<std::int32_t>::Acquire();
        }
        auto* mesh = static_cast<RazezAraruz::Mesh*>(scripting::ObjectNew(RazezAraruz::Mesh::ManagedClass()));
        mesh->Construct();
        VertexHelper* helper = VertexHelper::New();
        scripting::Array* quad = scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 4, nullptr);
        helper->AddUIVertexQuad(quad);
        Raised(
            [&] {
                helper->AddUIVertexQuad(
                    scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 3, nullptr));
            });
        UIVertex vertex{};
        helper->PopulateUIVertex(vertex, 0);
        // Index 9 is out of range, as the helper holds just the four vertices of one quad.
        Raised([&] { helper->PopulateUIVertex(vertex, 9); });
        RazezAraruz::CanvasRenderer::VertexList* stream = RazezAraruz::CanvasRenderer::VertexList::New();
        helper->GetUIVertexStream(stream);
        helper->AddUIVertexTriangleStream(stream);
        helper->AddUIVertexStream(stream, helper->m_Indices);
        // Filled once while small, so this call takes the successful path. The loop after it
        // prepares the refused one.
        helper->FillMesh(mesh);
        // With <= the loop alone adds 65,000 vertices, one over the limit, on top of those already
        // held. The next fill is certain to raise, and the helper's lists have grown to full size
        // once.
        for (std::int32_t i = 0; i <= RazezAraruz::UI::kMaxUIMeshVertices; ++i)
            helper->AddVert(Vector3{0, 0, 0}, Color32{0, 0, 0, 0}, Vector2{0, 0});
        Raised([&] { helper->FillMesh(mesh); });
        helper->Dispose();
        RazezAraruz::Object::DestroyImmediate(mesh);
    }
};

// A plain function, because the registration below takes a function pointer. The object lives just
// for the run.
void RunCollectionsWarmUp()
{
    CollectionsWarmUp warm;
    warm.Run();
}
// Initialising this constant is what registers the warm-up, before main starts the tests. Its
// value is not read in this file, so it must not be removed as unused.
const bool g_CollectionsWarmUpAdded = enginetests::AddTestWarmUp(&RunCollectionsWarmUp);
} // namespace
} // namespace uitests

namespace uitests
{
namespace
{
// Second reading of the PoolItem table, now for the definitions. It stands outside the struct,
// after the declarations it refers to.
#define SCRIPTING_MEMBERS_DEFINE PoolItem
#include "Managed/RazezAraruz.UI/Tests/PoolItem.members.inc"
} // namespace
} // namespace uitests

// Registers the class under its managed name in the test assembly, which the pools need in order
// to create instances through the scripting runtime.
SCRIPTING_CLASS(uitests::PoolItem, "UIFixture", "PoolItem", enginetests::kExportTestAssembly)
{
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Tests/PoolItem.members.inc"
}
