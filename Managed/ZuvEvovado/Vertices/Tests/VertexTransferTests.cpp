// Vertex records moved between per-channel sources, per-channel arrays and engine meshes: presence
// decided by exact source lengths, masks, and a described mesh given back channel by channel.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/Tests/MeshArraysTestSupport.h"
#include "Managed/ZuvEvovado/Vertices/VertexTransfer.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"

namespace enginetests
{
namespace
{
using RazezAraruz::Color;
using RazezAraruz::Mesh;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;
using ZuvEvovado::ModelVertex;
using ZuvEvovado::VertexAttributes;
using zuvevovadotests::ArrayOf;
using zuvevovadotests::RaisedClass;
using zuvevovadotests::UvsOf;
using zuvevovadotests::VectorOf;

scripting::List<Vector4>* ListOf(const std::vector<Vector4>& values)
{
    auto* list = scripting::List<Vector4>::New(static_cast<std::int32_t>(values.size()));
    // AddSlots grows the list by the whole count and returns where the new entries start, so one
    // copy fills them.
    std::copy(values.begin(), values.end(), list->AddSlots(static_cast<std::int32_t>(values.size())));
    return list;
}

// Colours as 4-vectors, which compare exactly.
std::vector<Vector4> AsVectors(const std::vector<Color>& colors)
{
    std::vector<Vector4> v;
    for (const Color& c : colors)
        v.push_back({c.r, c.g, c.b, c.a});
    return v;
}

Mesh* NewMesh()
{
    auto* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
    mesh->Construct();
    return mesh;
}

// A described mesh of n vertices: every channel distinct per vertex and per component.
struct Described
{
    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector4> tangents, uv2, uv3;
    std::vector<Vector2> uv0, uv1;
};

// Vertex 2 gets position (2, 2.5, -2), colour (0.25, 0.75, 0.25, 1) and uv2 (2, 4, 6, 8), so a
// swapped vertex or channel shows up in a comparison. Up to n = 9 the colours stay within 0 to 1.
Described Describe(int n)
{
    Described d;
    for (int i = 0; i < n; ++i)
    {
        const float f = static_cast<float>(i);
        d.positions.push_back({f, f + 0.5f, -f});
        // z stays 1, so no described normal equals the zeros of an absent channel. Past vertex 0
        // the length is not 1, so a step that normalised them would show.
        d.normals.push_back({0, f / 10, 1});
        d.colors.push_back({f / 8, 1 - f / 8, 0.25f, 1});
        d.tangents.push_back({1, 0, f, -1});
        d.uv0.push_back({f / 4, 0.125f});
        d.uv1.push_back({0.5f, f / 16});
        d.uv2.push_back({f, 2 * f, 3 * f, 4 * f});
        d.uv3.push_back({-f, 0.75f, f * f, 1});
    }
    return d;
}

// The vertices go in first, as every other array holds one entry for each of them. With tangents
// false that channel is never set, which gives a mesh for the absent case.
void Fill(Mesh* mesh, const Described& d, bool tangents)
{
    mesh->set_vertices(ArrayOf(d.positions));
    mesh->set_normals(ArrayOf(d.normals));
    mesh->set_colors(ArrayOf(d.colors));
    if (tangents)
        mesh->set_tangents(ArrayOf(d.tangents));
    mesh->set_uv(ArrayOf(d.uv0));
    // The uv2 setter takes the described uv1; SetUVs4 takes a channel number instead, so the
    // described uv2 and uv3 go to channels 2 and 3.
    mesh->set_uv2(ArrayOf(d.uv1));
    mesh->SetUVs4(2, ListOf(d.uv2));
    mesh->SetUVs4(3, ListOf(d.uv3));
}

using VertexTransferTest = EngineTest;

// The mesh class, its channel arrays and the UV lists made once before the first test.
class VertexTransferWarmUp : public WarmUpRun<EngineTest>
{
protected:
    // Runs the path the mesh tests take: create, fill, read into records, write back, destroy. The
    // result is tested before use because FromMesh can return no value.
    void Exercise() override
    {
        Mesh* mesh = NewMesh();
        Fill(mesh, Describe(3), true);
        const auto records = ZuvEvovado::FromMesh(mesh);
        if (records)
            ZuvEvovado::ApplyToMesh(mesh, *records);
        RazezAraruz::Object::DestroyImmediate(mesh);
    }
};
void WarmUpVertexTransfer()
{
    VertexTransferWarmUp warm;
    warm.Run();
}
// Initialising this variable registers the warm-up as a side effect; its value is never read,
// hence the attribute.
[[maybe_unused]] const bool g_VertexTransferWarmUpAdded = AddTestWarmUp(&WarmUpVertexTransfer);

// A channel counts only when its source holds exactly as many entries as the vertex count, here 4.
// Three normals and five texcoord1 entries are each dropped for all records instead of being
// padded or cut.
TEST(ModelVertexTransfer, ASourceOffByOneLeavesItsChannelAbsentInEveryRecord)
{
    const Described d = Describe(4);
    const std::vector<Vector3> shortNormals(d.normals.begin(), d.normals.begin() + 3);
    std::vector<Vector2> longUv1 = d.uv1;
    longUv1.push_back({9, 9});
    ZuvEvovado::VertexChannelSources sources;
    sources.positions = d.positions;
    sources.colors = d.colors;
    sources.normals = shortNormals;
    sources.tangents = d.tangents;
    sources.texcoord0 = d.uv0;
    sources.texcoord1 = longUv1;
    sources.texcoord3 = d.uv3; // texcoord2 missing
    const std::vector<ModelVertex> records = ZuvEvovado::FromChannels(4, sources);
    ASSERT_EQ(records.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
    {
        const ModelVertex& r = records[i];
        EXPECT_TRUE(r.positionPresent && r.colorPresent && r.tangentPresent && r.texcoord0Present &&
                    r.texcoord3Present);
        EXPECT_FALSE(r.normalPresent) << "one short";
        EXPECT_FALSE(r.texcoord1Present) << "one long";
        EXPECT_FALSE(r.texcoord2Present) << "missing";
        EXPECT_EQ(r.position, d.positions[i]);
        EXPECT_EQ(r.tangent, d.tangents[i]);
        EXPECT_EQ(r.texcoord3, d.uv3[i]);
        // Records 0 to 2 could have taken a normal from the short source, yet they hold zeros: an
        // absent channel is not partly filled.
        EXPECT_EQ(r.normal, (Vector3{0, 0, 0}));
        EXPECT_EQ(r.texcoord1, (Vector2{0, 0}));
    }

    // The list picks vertices in its own order and may repeat them: three entries give three
    // records, from vertices 3, 0 and 3.
    const std::vector<std::int32_t> picked = {3, 0, 3};
    const std::vector<ModelVertex> some = ZuvEvovado::FromChannels(4, sources, &picked);
    ASSERT_EQ(some.size(), 3u);
    EXPECT_EQ(some[0].position, d.positions[3]);
    EXPECT_EQ(some[1].texcoord0, d.uv0[0]);
    // 4 is the first index past the four vertices and -1 the nearest below them, so both ends of
    // the range are tried.
    const std::vector<std::int32_t> outside = {4};
    const std::vector<std::int32_t> negative = {-1};
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::FromChannels(4, sources, &outside); }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { (void)ZuvEvovado::FromChannels(4, sources, &negative); }),
              "IndexOutOfRangeException");
}

// SplitIntoArrays goes by the mask alone. The records set values but no presence flags, so a split
// that consulted the flags would return nothing here.
TEST(ModelVertexTransfer, SplittingCopiesTheMaskedChannelsWhateverTheFlags)
{
    std::vector<ModelVertex> records(3);
    for (int i = 0; i < 3; ++i)
    {
        ModelVertex& r = records[static_cast<std::size_t>(i)];
        r.position = {static_cast<float>(i), 0, 0};
        r.texcoord0 = {0, static_cast<float>(i)};
        r.normal = {1, 0, 0};
        r.texcoord3 = {static_cast<float>(i), 0, 0, 1};
    }
    const auto masked =
        ZuvEvovado::SplitIntoArrays(records, VertexAttributes::Position | VertexAttributes::Texcoord0);
    ASSERT_TRUE(masked.positions && masked.texcoord0);
    EXPECT_EQ(*masked.positions, (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    EXPECT_EQ(*masked.texcoord0, (std::vector<Vector2>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_FALSE(masked.colors || masked.normals || masked.tangents || masked.texcoord1 || masked.texcoord2 ||
                 masked.texcoord3);

    const auto all = ZuvEvovado::SplitIntoArrays(records);
    ASSERT_TRUE(all.positions && all.colors && all.texcoord0 && all.normals && all.tangents &&
                all.texcoord1 && all.texcoord2 && all.texcoord3);
    EXPECT_EQ(all.normals->size(), 3u) << "no record carries a flag; every channel is still copied";
    EXPECT_EQ((*all.texcoord3)[2], (Vector4{2, 0, 0, 1}));
    EXPECT_EQ((*all.tangents)[1], (Vector4{0, 0, 0, 0}));
    // No records still gives a positions array, empty but present.
    EXPECT_TRUE(ZuvEvovado::SplitIntoArrays({}, VertexAttributes::All).positions->empty());
}

// Goes from a source mesh to records to a second mesh. Comparing the target with the description,
// not with the source, catches a channel lost on either leg.
TEST_F(VertexTransferTest, ModelVertexTransferGivesBackEveryChannelOfADescribedMesh)
{
    const Described d = Describe(6);
    Mesh* source = NewMesh();
    Fill(source, d, true);
    const auto records = ZuvEvovado::FromMesh(source);
    ASSERT_TRUE(records.has_value());
    ASSERT_EQ(records->size(), 6u);
    for (const ModelVertex& r : *records)
        EXPECT_TRUE(r.positionPresent && r.colorPresent && r.normalPresent && r.tangentPresent &&
                    r.texcoord0Present && r.texcoord1Present && r.texcoord2Present && r.texcoord3Present);

    Mesh* target = NewMesh();
    // The target starts with 9 vertices at (7, 7, 7), so the count of 6 and the positions below
    // show that old contents are replaced, not merged or left at the end.
    target->set_vertices(ArrayOf(std::vector<Vector3>(9, Vector3{7, 7, 7})));
    ZuvEvovado::ApplyToMesh(target, *records);
    EXPECT_EQ(target->get_vertexCount(), 6);
    EXPECT_EQ(VectorOf<Vector3>(target->get_vertices()), d.positions);
    EXPECT_EQ(VectorOf<Vector3>(target->get_normals()), d.normals);
    EXPECT_EQ(AsVectors(VectorOf<Color>(target->get_colors())), AsVectors(d.colors));
    EXPECT_EQ(VectorOf<Vector4>(target->get_tangents()), d.tangents);
    EXPECT_EQ(VectorOf<Vector2>(target->get_uv()), d.uv0);
    EXPECT_EQ(VectorOf<Vector2>(target->get_uv2()), d.uv1);
    EXPECT_EQ(UvsOf(target, 2), d.uv2);
    EXPECT_EQ(UvsOf(target, 3), d.uv3);
    RazezAraruz::Object::DestroyImmediate(source);
    RazezAraruz::Object::DestroyImmediate(target);
}

// Makes three writes to one mesh: records without tangents, then the same with the first record's
// normal flag cleared, then a list led by a blended record. The first record's flags decide the
// channels for the whole mesh.
TEST_F(VertexTransferTest, ModelVertexTransferWithoutTangentsAndTheFirstRecordDeciding)
{
    const Described d = Describe(4);
    Mesh* mesh = NewMesh();
    Fill(mesh, d, false);
    auto records = ZuvEvovado::FromMesh(mesh);
    ASSERT_TRUE(records.has_value());
    for (const ModelVertex& r : *records)
        EXPECT_FALSE(r.tangentPresent);
    ZuvEvovado::ApplyToMesh(mesh, *records);
    EXPECT_EQ(scripting::ArrayLength(mesh->get_tangents()), 0u) << "the cleared mesh gains no tangents";
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_vertices()), d.positions);

    (*records)[0].normalPresent = false;
    // Records 1 to 3 still carry the normal flag; only record 0 lost it, and that alone stops the
    // normals.
    ZuvEvovado::ApplyToMesh(mesh, *records);
    // The cleared mesh keeps its channel layout, so the normals it reports are the layout's zeros,
    // not the records' (every one of which has z = 1).
    for (const Vector3& n : VectorOf<Vector3>(mesh->get_normals()))
        EXPECT_EQ(n, (Vector3{0, 0, 0})) << "the first record carries no normals";
    EXPECT_EQ(VectorOf<Vector2>(mesh->get_uv()), d.uv0);

    // A blended record carries no flag: nothing at all is written.
    std::vector<ModelVertex> blended = {ModelVertex::Blend((*records)[1], (*records)[2], 0.5f),
                                        (*records)[1]};
    // The second record has its position flag, but the blended one comes first, so not even
    // positions are written and the cleared mesh stays at 0 vertices.
    ZuvEvovado::ApplyToMesh(mesh, blended);
    EXPECT_EQ(mesh->get_vertexCount(), 0);
    RazezAraruz::Object::DestroyImmediate(mesh);
}

// Reading and writing refuse differently: FromMesh returns no value for a null or destroyed mesh,
// while ApplyToMesh raises for a null mesh or an empty list.
TEST_F(VertexTransferTest, ModelVertexTransferRefusesMissingMeshesAndEmptyLists)
{
    EXPECT_FALSE(ZuvEvovado::FromMesh(nullptr).has_value());
    Mesh* gone = NewMesh();
    RazezAraruz::Object::DestroyImmediate(gone);
    EXPECT_FALSE(ZuvEvovado::FromMesh(gone).has_value()) << "a destroyed mesh reads as none";

    // Holds one record, so the exception below comes from the null mesh and not from an empty
    // list.
    const std::vector<ModelVertex> one(1, ModelVertex(true));
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::ApplyToMesh(nullptr, one); }), "NullReferenceException");
    const Described d = Describe(3);
    Mesh* mesh = NewMesh();
    Fill(mesh, d, true);
    // With no records there is no first one to decide the channels, hence the index error.
    EXPECT_EQ(RaisedClass([&] { ZuvEvovado::ApplyToMesh(mesh, {}); }), "IndexOutOfRangeException");
    EXPECT_EQ(VectorOf<Vector3>(mesh->get_vertices()), d.positions) << "refused before the mesh is cleared";
    RazezAraruz::Object::DestroyImmediate(mesh);
}
} // namespace
} // namespace enginetests
