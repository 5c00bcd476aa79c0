// Face append records: renumbering onto the end of the vertices, offsets, the shared maps with
// short lists, refusals before anything changes, and the append written back into a mesh component.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/ZuvEvovado/Compile/FaceAppend.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using ZuvEvovado::EditableMesh;
using ZuvEvovado::FaceAppend;
using ZuvEvovado::FaceAppendRecord;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshFace;
using ZuvEvovado::ModelVertex;
using ZuvEvovado::SharedIndexMap;

using FaceAppendTest = enginetests::EngineTest;

// Builds a record whose vertices are at (x, i, 0): x tells records apart and y gives the vertex's
// number within its record. An empty optional for the shared list means no list at all, which is a
// different input from a short one.
FaceAppendRecord Record(std::size_t vertexCount, IndexList indexes,
                        std::optional<std::vector<std::int32_t>> shared, float x = 0)
{
    FaceAppendRecord record;
    record.m_Face = MeshFace(std::make_shared<IndexList>(std::move(indexes)));
    std::vector<ModelVertex> vertices(vertexCount);
    for (std::size_t i = 0; i < vertexCount; ++i)
    {
        vertices[i].position = {x, static_cast<float>(i), 0};
        vertices[i].positionPresent = true;
    }
    record.m_Vertices = vertices;
    record.m_SharedIndexes = std::move(shared);
    return record;
}

// Looks a key up and records a failure if it is missing. The value -99 is not one the tests
// expect, so a missing key cannot pass a later comparison. EXPECT is used because ASSERT works
// only in functions that return nothing.
std::int32_t ValueOf(const SharedIndexMap& map, std::int32_t key)
{
    std::int32_t value = -99;
    EXPECT_TRUE(map.TryGet(key, value)) << key;
    return value;
}

// Repeats one append on 8, 0 and 5 existing vertices. Results are written relative to n, so
// nothing may depend on the starting size, including an empty start.
TEST_F(FaceAppendTest, RecordsAreRenumberedOntoTheEndWithTheirGroups)
{
    const struct
    {
        std::size_t existing;
    } bases[] = {{8}, {0}, {5}};
    for (const auto& b : bases)
    {
        const auto n = static_cast<std::int32_t>(b.existing);
        std::vector<ModelVertex> vertices(b.existing);
        std::vector<MeshFace> faces;
        SharedIndexMap shared;
        // The existing vertices fill keys 0 to n - 1, so n is the first free key for the appended
        // ones.
        for (std::int32_t v = 0; v < n; ++v)
            shared.Add(v, v);
        std::vector<FaceAppendRecord> records;
        records.push_back(Record(4, {0, 1, 2, 1, 3, 2}, std::vector<std::int32_t>{7, 7, 2, 3}, 1));
        records.push_back(Record(3, {0, 1, 2}, std::vector<std::int32_t>{1, 2, 3}, 2));
        records.push_back(Record(4, {0, 1, 2, 0, 2, 3}, std::vector<std::int32_t>{1, 2, 3}, 3)); // short list
        records.push_back(Record(2, {0, 1, 1}, std::nullopt, 4));                                // no list
        FaceAppend::AppendRecords(records, vertices, faces, &shared, nullptr);

        // Each offset is the previous one plus that record's vertex count (4, 3, 4, 2). With 8
        // existing vertices they are 8, 12, 15 and 19, and the total ends at 21.
        EXPECT_EQ(records[0].Offset(), n);
        EXPECT_EQ(records[1].Offset(), n + 4);
        EXPECT_EQ(records[2].Offset(), n + 7);
        EXPECT_EQ(records[3].Offset(), n + 11);
        ASSERT_EQ(faces.size(), 4u);
        EXPECT_EQ(*faces[0].Indexes(), (IndexList{n, n + 1, n + 2, n + 1, n + 3, n + 2}));
        EXPECT_EQ(*faces[1].Indexes(), (IndexList{n + 4, n + 5, n + 6}));
        EXPECT_EQ(*records[0].m_Face->Indexes(), *faces[0].Indexes())
            << "the record's face is the appended one";
        // The face has six indexes but four distinct ones. They must show the new numbers, as a
        // list kept from before the renumbering would still read 0 to 3.
        const std::vector<std::int32_t> distinct(faces[0].DistinctIndexes().begin(),
                                                 faces[0].DistinctIndexes().end());
        EXPECT_EQ(distinct, (std::vector<std::int32_t>{n, n + 1, n + 2, n + 3})) << "caches rebuilt";
        ASSERT_EQ(vertices.size(), b.existing + 13);
        // The sixth new vertex is vertex 1 of the second record, hence x = 2 and y = 1.
        EXPECT_EQ(vertices[b.existing + 5].position, (Vector3{2, 1, 0}));
        EXPECT_EQ(shared.Count(), b.existing + 13);
        // The first seven values come from the two full lists. The third record has four vertices
        // but three entries, so its whole list is ignored and all four get -1, as do the two
        // vertices of the record without a list.
        const std::int32_t expected[] = {7, 7, 2, 3, 1, 2, 3, -1, -1, -1, -1, -1, -1};
        for (std::int32_t i = 0; i < 13; ++i)
            EXPECT_EQ(ValueOf(shared, n + i), expected[i]) << "vertex " << n + i;
    }
}

// Checks that a failing append leaves the vertices, the faces and the shared map as they were.
TEST_F(FaceAppendTest, BadRecordsAreRefusedBeforeAnythingChanges)
{
    std::vector<ModelVertex> vertices(2);
    std::vector<MeshFace> faces;
    SharedIndexMap shared;
    shared.Add(0, 0);
    shared.Add(1, 0);
    // With two vertices present, a new three-vertex record takes keys 2, 3 and 4, so it collides
    // with this entry at 3.
    shared.Add(3, 1); // a stray entry past the vertices
    const struct
    {
        FaceAppendRecord bad;
        const char* raised;
    } cases[] = {
        {FaceAppendRecord{}, "NullReferenceException"},
        {Record(3, {0, 1, 3}, std::nullopt), "IndexOutOfRangeException"},
        {Record(3, {0, -1, 2}, std::nullopt), "IndexOutOfRangeException"},
        {Record(3, {0, 1, 2}, std::nullopt), "ArgumentException"}, // its vertex 3 is taken
    };
    // In the two index cases the record has vertices 0 to 2, so 3 is just past the end and -1 is
    // before the start.
    for (const auto& c : cases)
    {
        // A good record first (except where its new vertex would be the one taken): nothing of it stays.
        std::vector<FaceAppendRecord> records = {c.bad};
        if (std::string(c.raised) != "ArgumentException")
            records.insert(records.begin(), Record(1, {0, 0, 0}, std::nullopt));
        EXPECT_EQ(RaisedClass([&] { FaceAppend::AppendRecords(records, vertices, faces, &shared, nullptr); }),
                  c.raised);
        // Where a good record comes first, it alone would add a vertex, a face and a map entry.
        // Unchanged sizes show that all records are checked before the first is written.
        EXPECT_EQ(vertices.size(), 2u) << c.raised;
        EXPECT_TRUE(faces.empty()) << c.raised;
        EXPECT_EQ(shared.Count(), 3u) << c.raised;
    }
}

class FaceAppendMeshTest : public enginetests::ScriptedEngineTest
{
protected:
    EditableMesh* AddMesh(const char* name)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        // Tracked whether or not the component was added; the null result is left to the test to
        // check.
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        return behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
    }
};

// Appends one triangle to a component that already has one, then checks positions, UVs, faces and
// groups together.
TEST_F(FaceAppendMeshTest, AnAppendIsWrittenBackIntoTheMesh)
{
    EditableMesh* mesh = AddMesh("append");
    ASSERT_NE(mesh, nullptr);
    mesh->MutablePositions() = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->Data().uv0 = {{0, 0}, {1, 0}, {0, 1}};
    mesh->SetFaces({MeshFace(std::make_shared<IndexList>(IndexList{0, 1, 2}))});
    mesh->SetSharedVertices(std::vector<ZuvEvovado::IndexPair>{{0, 0}, {1, 1}, {2, 2}});

    // The list names existing groups: the first vertex goes to 0, the second to 1, and -1 asks for
    // a group of its own.
    std::vector<FaceAppendRecord> records = {Record(3, {0, 2, 1}, std::vector<std::int32_t>{0, 1, -1}, 5)};
    for (ModelVertex& v : *records[0].m_Vertices)
    {
        v.texcoord0 = {0.5f, 0.5f};
        v.texcoord0Present = true;
    }
    FaceAppend::AppendToMesh(records, *mesh);
    ASSERT_EQ(mesh->Positions().size(), 6u);
    // Position 4 is the record's vertex 1, after the three old ones, hence (5, 1, 0).
    EXPECT_EQ(mesh->Positions()[4], (Vector3{5, 1, 0}));
    EXPECT_EQ(mesh->Data().uv0.size(), 6u) << "the mesh's first vertex carries UV0";
    EXPECT_EQ(mesh->Data().uv0[1], (Vector2{1, 0}));
    ASSERT_EQ(mesh->Faces().size(), 2u);
    // The record's {0, 2, 1} is moved up by the three existing vertices, and the winding order is
    // kept.
    EXPECT_EQ(*mesh->Faces()[1].Indexes(), (IndexList{3, 5, 4}));
    // Vertex 3 joins group 0 with vertex 0, 4 joins vertex 1's, 5 stands alone; no UV groups.
    const ZuvEvovado::SharedIndexMap map = ZuvEvovado::BuildSharedIndexMap(mesh->SharedVertices());
    // Values are compared with each other and not with fixed numbers, so the test does not depend
    // on how the groups are numbered.
    EXPECT_EQ(ValueOf(map, 3), ValueOf(map, 0));
    EXPECT_EQ(ValueOf(map, 4), ValueOf(map, 1));
    EXPECT_NE(ValueOf(map, 5), ValueOf(map, 2));
    // The groups are {0, 3}, {1, 4}, {2} and {5}: three old ones, two of them grown, and one new.
    EXPECT_EQ(mesh->SharedVertices().size(), 4u);
    EXPECT_TRUE(mesh->SharedUvs().empty());
}
} // namespace
} // namespace zuvevovadotests
