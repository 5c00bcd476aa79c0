// The engine mesh utilities on real engine meshes: unwelding and collapsing back, merging only
// within a submesh, counts by topology, copies without UV sets 2 and 3, the diagnostic dump, and
// bad input refused before the mesh changes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Compile/EngineMeshUtility.h"
#include "Managed/ZuvEvovado/Records/RoundedPositionKey.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::EngineMeshUtility;
using ZuvEvovado::ModelVertex;
using zuvevovadotests::ArrayOf;
using zuvevovadotests::RaisedClass;
using zuvevovadotests::UvsOf;
using zuvevovadotests::VectorOf;

using EngineMeshUtilityTest = EngineTest;

// The managed object is unusable until Construct has run. Nothing here releases it, so each test
// destroys the meshes it makes.
Mesh* NewMesh()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

// Copies the managed index array into a standard vector, so the tests can compare whole triangle
// lists by value.
std::vector<std::int32_t> TrianglesOf(Mesh* mesh, std::int32_t submesh)
{
    return VectorOf<std::int32_t>(mesh->GetTriangles(submesh));
}

// The corners run around the square, so triangles (0, 1, 2) and (0, 2, 3) share the diagonal from
// 0 to 2. Those two corners are the ones unwelding duplicates.
const std::vector<Vector3> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// A quad of two triangles over four shared vertices, with normals and UVs.
Mesh* QuadMesh()
{
    Mesh* mesh = NewMesh();
    mesh->set_vertices(ArrayOf(kQuad));
    mesh->set_normals(ArrayOf(std::vector<Vector3>(4, Vector3{0, 0, 1})));
    std::vector<Vector2> uv;
    for (const Vector3& p : kQuad)
        uv.push_back({p.x, p.y});
    // Each UV equals the corner's x and y, so it differs at every corner and no two of the four
    // vertices are equal. Collapsing may therefore merge only what unwelding split.
    mesh->set_uv(ArrayOf(uv));
    mesh->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}), 0, true, 0);
    return mesh;
}

// Follows a mesh from four vertices to six and back, then repeats the collapse with edited records
// to show that position alone does not make two vertices equal.
TEST_F(EngineMeshUtilityTest, UnweldingGivesEveryCornerAVertexAndCollapsingRestoresTheQuad)
{
    Mesh* mesh = QuadMesh();
    const std::vector<ModelVertex> split = EngineMeshUtility::UnweldTriangles(mesh);
    // Two triangles have six corners, so the four vertices become six and the indexes simply count
    // from 0 to 5.
    ASSERT_EQ(split.size(), 6u);
    EXPECT_EQ(mesh->get_vertexCount(), 6);
    EXPECT_EQ(TrianglesOf(mesh, 0), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    const std::vector<Vector3> corners = VectorOf<Vector3>(mesh->get_vertices());
    // The original index list tells which old vertex each new one copies: new vertices 3 and 4
    // repeat corners 0 and 2.
    const std::vector<std::int32_t> order = {0, 1, 2, 0, 2, 3};
    for (std::size_t k = 0; k < 6; ++k)
    {
        EXPECT_EQ(corners[k], kQuad[static_cast<std::size_t>(order[k])]) << k;
        EXPECT_EQ(split[k].position, corners[k]);
    }
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_normals()).size(), 6u) << "every channel moves with the vertex";

    // Vertices are numbered in the order they are first met. 0, 1 and 2 are new, 3 equals 0, 4
    // equals 2, and 5 becomes vertex 3, which gives back the original list.
    EngineMeshUtility::CollapseEqualVertices(mesh);
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_vertices()), kQuad);
    EXPECT_EQ(TrianglesOf(mesh, 0), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));

    // Corners at one place with different normals stay apart.
    std::vector<Vector3> normals(4, Vector3{0, 0, 1});
    normals[3] = {0, 1, 0};
    mesh->set_normals(ArrayOf(normals));
    EngineMeshUtility::UnweldTriangles(mesh);
    // The mesh is already unwelded, so this call again yields six records, one per corner, ready
    // to be edited.
    std::vector<ModelVertex> records = EngineMeshUtility::UnweldTriangles(mesh);
    records[3].normal = {1, 0, 0}; // the second triangle's first corner no longer equals vertex 0
    // Equality is judged on the records passed in. Corner 3 now differs from corner 0 and becomes
    // vertex 3, corner 4 still equals 2, and corner 5 becomes vertex 4, so five vertices remain.
    EngineMeshUtility::CollapseEqualVertices(mesh, &records);
    EXPECT_EQ(mesh->get_vertexCount(), 5);
    EXPECT_EQ(TrianglesOf(mesh, 0), (std::vector<std::int32_t>{0, 1, 2, 3, 2, 4}));
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// Also covers refusals, a mesh without triangles and null arguments.
TEST_F(EngineMeshUtilityTest, CollapsingMergesWithinEachSubmeshOnly)
{
    Mesh* mesh = QuadMesh();
    // The count is raised first, so that submesh 1 exists when its triangles are set below.
    mesh->set_subMeshCount(2);
    mesh->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 1, 2}), 0, true, 0);
    mesh->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 2, 3}), 1, true, 0);
    EngineMeshUtility::UnweldTriangles(mesh);
    // Within each submesh the three corners differ, so nothing merges. A merge across submeshes
    // would leave four vertices instead of six.
    EngineMeshUtility::CollapseEqualVertices(mesh);
    EXPECT_EQ(mesh->get_subMeshCount(), 2);
    EXPECT_EQ(TrianglesOf(mesh, 0), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(TrianglesOf(mesh, 1), (std::vector<std::int32_t>{3, 4, 5})) << "one numbering across submeshes";
    const std::vector<Vector3> vertices = VectorOf<Vector3>(mesh->get_vertices());
    EXPECT_EQ(vertices, (std::vector<Vector3>{kQuad[0], kQuad[1], kQuad[2], kQuad[0], kQuad[2], kQuad[3]}))
        << "corners 0 and 2 once per submesh";

    // Records that do not cover the triangles' indexes are refused before the mesh changes.
    const std::vector<ModelVertex> few(2);
    EXPECT_EQ(RaisedClass([&] { EngineMeshUtility::CollapseEqualVertices(mesh, &few); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_vertices()), vertices);
    EXPECT_EQ(TrianglesOf(mesh, 1), (std::vector<std::int32_t>{3, 4, 5}));

    // A mesh without triangles is left as it is.
    Mesh* bare = NewMesh();
    bare->set_vertices(ArrayOf(kQuad));
    // An empty result means there were no corners to split, although the mesh has four vertices.
    // Those must survive both calls, even though no triangle uses them.
    EXPECT_TRUE(EngineMeshUtility::UnweldTriangles(bare).empty());
    EngineMeshUtility::CollapseEqualVertices(bare);
    EXPECT_EQ(VectorOf<Vector3>(bare->get_vertices()), kQuad);

    // Runs the same null check on five entry points. For the copy the source is a good mesh and
    // the destination is the null one.
    for (const char* name : {"unweld", "collapse", "clone", "copy", "describe"})
    {
        const std::string raised = RaisedClass(
            [&]
            {
                // Held as a string so that == compares the text; on two char pointers it would
                // compare addresses.
                const std::string which = name;
                if (which == "unweld")
                    (void)EngineMeshUtility::UnweldTriangles(nullptr);
                else if (which == "collapse")
                    EngineMeshUtility::CollapseEqualVertices(nullptr);
                else if (which == "clone")
                    (void)EngineMeshUtility::Clone(nullptr);
                else if (which == "copy")
                    EngineMeshUtility::CopyTo(mesh, nullptr);
                else
                    (void)EngineMeshUtility::Describe(nullptr);
            });
        EXPECT_EQ(raised, "NullReferenceException") << name;
    }
    RazezAraruz::Object::DestroyImmediate(bare);
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// Gives three submeshes different topologies, since the number of indexes per primitive depends on
// the topology.
TEST_F(EngineMeshUtilityTest, CountsFollowEachSubmeshTopology)
{
    Mesh* mesh = NewMesh();
    std::vector<Vector3> positions;
    for (int i = 0; i < 8; ++i)
        positions.push_back({static_cast<float>(i), static_cast<float>(i % 2), 0});
    mesh->set_vertices(ArrayOf(positions));
    mesh->set_subMeshCount(3);
    mesh->SetIndices(ArrayOf(std::vector<std::int32_t>{0, 1, 2, 2, 3, 0}),
                     RazezAraruz::MeshTopology::Triangles, 0);
    mesh->SetIndices(ArrayOf(std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7}),
                     RazezAraruz::MeshTopology::Quads, 1);
    mesh->SetIndices(ArrayOf(std::vector<std::int32_t>{0, 1, 1, 2}), RazezAraruz::MeshTopology::Lines, 2);
    // All indexes count, whatever the topology: 6 + 8 + 4 = 18. The primitives are 6 / 3 = 2
    // triangles and 8 / 4 = 2 quads, and the line submesh adds none.
    EXPECT_EQ(EngineMeshUtility::GetIndexCount(mesh), 18);
    EXPECT_EQ(EngineMeshUtility::GetPrimitiveCount(mesh), 4) << "2 triangles, 2 quads, lines not counted";
    // Unlike the calls that raise on null, both counts answer 0 for a null mesh.
    EXPECT_EQ(EngineMeshUtility::GetIndexCount(nullptr), 0);
    EXPECT_EQ(EngineMeshUtility::GetPrimitiveCount(nullptr), 0);
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// Checks Clone and CopyTo with one set of expectations, because both must carry over the same
// things.
TEST_F(EngineMeshUtilityTest, CopiesTakeTheChannelsButNotUvSetsTwoAndThree)
{
    Mesh* source = QuadMesh();
    source->set_name(scripting::StringNew("Source"));
    source->set_subMeshCount(2);
    source->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 1, 2}), 0, true, 0);
    source->SetTriangles(ArrayOf(std::vector<std::int32_t>{0, 2, 3}), 1, true, 0);
    const std::vector<Vector2> uv1 = {{0.5f, 0}, {0.5f, 1}, {1, 1}, {1, 0}};
    source->set_uv2(ArrayOf(uv1));
    const std::vector<Vector4> tangents(4, Vector4{1, 0, 0, -1});
    source->set_tangents(ArrayOf(tangents));
    const std::vector<Color> colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};
    source->set_colors(ArrayOf(colors));
    auto* uv2 = scripting::List<Vector4>::New(4);
    for (int i = 0; i < 4; ++i)
        *uv2->AddSlots(1) = Vector4{static_cast<float>(i), 0, 0, 0};
    // The index counts from zero here. The source really holds set 2, so its absence from the
    // copies comes from the copying and not from an empty source.
    source->SetUVs4(2, uv2);

    Mesh* destination = NewMesh();
    // The destination starts with nine vertices against the source's four, so the copy has to
    // replace old, longer contents.
    destination->set_vertices(ArrayOf(std::vector<Vector3>(9)));
    // The clone is made while this list is built, before the first pass. The destination is filled
    // only when its own turn comes.
    for (Mesh* copy : {EngineMeshUtility::Clone(source), destination})
    {
        if (copy == destination)
            EngineMeshUtility::CopyTo(source, destination);
        std::string name;
        scripting::StringToUtf8(copy->get_name(), name);
        EXPECT_EQ(name, "Source");
        EXPECT_EQ(VectorOf<Vector3>(copy->get_vertices()), kQuad);
        ASSERT_EQ(copy->get_subMeshCount(), 2);
        EXPECT_EQ(TrianglesOf(copy, 1), (std::vector<std::int32_t>{0, 2, 3}));
        EXPECT_EQ(VectorOf<Vector2>(copy->get_uv2()), uv1);
        EXPECT_EQ(VectorOf<Vector4>(copy->get_tangents()), tangents);
        EXPECT_EQ(VectorOf<Vector3>(copy->get_normals()), std::vector<Vector3>(4, Vector3{0, 0, 1}));
        EXPECT_EQ(VectorOf<Color>(copy->get_colors()).size(), 4u);
        EXPECT_TRUE(UvsOf(copy, 2).empty()) << "UV set 2 is not copied";
        EXPECT_TRUE(UvsOf(copy, 3).empty());
        // The clone has no other name after the loop, so it is destroyed here. The destination is
        // skipped because it is destroyed once below.
        if (copy != destination)
            RazezAraruz::Object::DestroyImmediate(copy);
    }
    RazezAraruz::Object::DestroyImmediate(destination);
    RazezAraruz::Object::DestroyImmediate(source);
}

TEST_F(EngineMeshUtilityTest, DescribeListsEveryVertexAndTriangle)
{
    Mesh* mesh = QuadMesh();
    // One colour for four vertices: the dump must treat the channel as absent instead of reading
    // past its end.
    mesh->set_colors(ArrayOf(std::vector<Color>{{1, 0, 0, 1}})); // of another length: absent
    const std::string text = EngineMeshUtility::Describe(mesh);
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline yields no extra empty line after a final newline, so the count below holds with or
    // without one.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Two heading lines, then one line for each of the 4 vertices and 2 triangles, eight in all.
    ASSERT_EQ(lines.size(), 2u + 4u + 2u) << text;
    EXPECT_NE(lines[0].find("4 vertices"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("6 triangle indices"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("1 submeshes"), std::string::npos) << lines[0];
    const std::string& vertex2 = lines[2 + 2];
    // rfind with start position 0 can match only at the beginning, so this tests that the line
    // starts with the position.
    EXPECT_EQ(vertex2.rfind("1.000, 1.000, 0.000", 0), 0u) << vertex2;
    EXPECT_NE(vertex2.find("1.000, 1.000, 0.000, 0.000"), std::string::npos) << "UV set 0 as four values";
    const std::string hash = std::to_string(ZuvEvovado::PositionHash(1, 1, 0));
    // The line must end with the hash of the vertex position, so its tail of the same length is
    // compared.
    EXPECT_EQ(vertex2.substr(vertex2.size() - hash.size()), hash) << vertex2;
    EXPECT_NE(vertex2.find(" - "), std::string::npos) << "colours and tangents absent";
    EXPECT_EQ(lines[6], "0, 1, 2");
    EXPECT_EQ(lines[7], "0, 2, 3");
    RazezAraruz::Object::DestroyImmediate(mesh);
}
} // namespace
} // namespace enginetests
