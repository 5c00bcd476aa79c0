// The mesh component's selections: faces deriving edges and vertices (against a direct walk of the
// faces' triangles on random selections), repeated and removed faces, edges and vertices, one
// notification per setter and none for clearing, bad indexes refused, and the notification
// subscribed from many threads at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "Managed/ZuvEvovado/Model/MeshSelection.h"
#include "Managed/ZuvEvovado/Records/EditableMesh.h"
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Runtime/Mono/MonoScript.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/ScriptedEngineTest.h"
#include "Tests/Engine/WarmUpRun.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::EditableMesh;
using ZuvEvovado::IndexList;
using ZuvEvovado::MeshEdge;
using ZuvEvovado::MeshFace;
using ZuvEvovado::MeshSelection;

// Quads of their own vertices (four each), or a triangle where `triangles` says so.
std::vector<MeshFace> Faces(std::size_t count, const std::vector<bool>& triangles = {})
{
    std::vector<MeshFace> faces;
    std::int32_t base = 0;
    for (std::size_t f = 0; f < count; ++f)
    {
        // Faces past the end of `triangles` are quads, so an empty list gives quads only. Because
        // `base` moves on by exactly the vertices used, no two faces share an index: with {true,
        // false}, face 0 takes 0 to 2 and face 1 takes 3 to 6.
        const bool triangle = f < triangles.size() && triangles[f];
        const IndexList indexes = triangle ? IndexList{base, base + 1, base + 2}
                                           : IndexList{base, base + 1, base + 2, base, base + 2, base + 3};
        faces.emplace_back(std::make_shared<IndexList>(indexes));
        base += triangle ? 3 : 4;
    }
    return faces;
}

// A handler's state, passed as the context pointer. The event stores that raw address, so a
// Counter must stay in place until the same function and context pair has been removed.
struct Counter
{
    std::atomic<int> calls{0};
    EditableMesh* last = nullptr;
    static void Count(void* context, EditableMesh* mesh)
    {
        auto* self = static_cast<Counter*>(context);
        self->calls.fetch_add(1);
        self->last = mesh;
    }
};

class SelectionTest : public enginetests::ScriptedEngineTest
{
protected:
    // Returns null when no script instance came up, so callers assert on the result before using
    // it. The mesh gets faces but no positions, since these tests work on indexes alone.
    EditableMesh* AddMesh(const char* name, std::vector<MeshFace> faces)
    {
        ::GameObject* object = NewGameObject(name);
        ::MonoBehaviour* behaviour = AddScript(*object, EditableMesh::ManagedClass());
        Track(static_cast<::Object*>(FindMonoScriptByClass(EditableMesh::ManagedClass())));
        EditableMesh* mesh =
            behaviour != nullptr ? static_cast<EditableMesh*>(behaviour->GetInstance()) : nullptr;
        if (mesh != nullptr)
            mesh->SetFaces(std::move(faces));
        return mesh;
    }
    // The event is reached through the class and not through a mesh, so it outlives each test. The
    // handler is added after the base set-up and removed before the base tear-down; left in place,
    // it would point at a destroyed fixture.
    void SetUp() override
    {
        ScriptedEngineTest::SetUp();
        EditableMesh::SelectionChanged().Add({&Counter::Count, &events});
    }
    void TearDown() override
    {
        EditableMesh::SelectionChanged().Remove({&Counter::Count, &events});
        ScriptedEngineTest::TearDown();
    }
    Counter events;
};

// Runs one face selection and one lookup through the same fixture as the tests. A missing mesh
// ends it quietly, as there is no test here to fail.
class SelectionWarmUp : public enginetests::WarmUpRun<SelectionTest>
{
protected:
    void Exercise() override
    {
        EditableMesh* mesh = AddMesh("warm", Faces(2));
        if (mesh == nullptr)
            return;
        const std::vector<std::int32_t> both = {1, 0};
        MeshSelection::SelectFaces(*mesh, both);
        (void)MeshSelection::FacesInSelection(*mesh);
    }
};
void WarmUpSelection()
{
    SelectionWarmUp warm;
    warm.Run();
}
// Only the call in the initialiser matters: it registers the warm-up while the program's statics
// are set up. The value itself is never read.
[[maybe_unused]] const bool g_SelectionWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpSelection);

// A span has no equality operator, so its contents are copied into a vector that EXPECT_EQ can
// compare and print.
std::vector<std::int32_t> Values(std::span<const std::int32_t> values)
{
    return {values.begin(), values.end()};
}

// The face's edges from its triangles: those that occur once, unordered, as sorted pairs.
std::vector<std::pair<std::int32_t, std::int32_t>> BorderByHand(const IndexList& indexes)
{
    // The quad 0 1 2, 0 2 3 counts 0-2 twice and 0-1, 1-2, 2-3, 0-3 once each, so the diagonal
    // drops out and four edges remain. The map hands them out in ascending order, which the
    // comparison with a sorted list relies on.
    std::map<std::pair<std::int32_t, std::int32_t>, int> count;
    for (std::size_t t = 0; t + 2 < indexes.size(); t += 3)
        for (int e = 0; e < 3; ++e)
        {
            const std::int32_t a = indexes[t + e], b = indexes[t + (e + 1) % 3];
            ++count[{std::min(a, b), std::max(a, b)}];
        }
    std::vector<std::pair<std::int32_t, std::int32_t>> border;
    for (const auto& [edge, n] : count)
        if (n == 1)
            border.push_back(edge);
    return border;
}

TEST_F(SelectionTest, FacesDeriveEdgesAndVerticesInSelectionOrder)
{
    EditableMesh* mesh = AddMesh("quads", Faces(3));
    ASSERT_NE(mesh, nullptr);
    // Descending on purpose: a result sorted by face index would put vertices 0 to 3 before 8 to
    // 11 and fail.
    const std::vector<std::int32_t> picked = {2, 0};
    MeshSelection::SelectFaces(*mesh, picked);
    EXPECT_EQ(events.calls.load(), 1);
    EXPECT_EQ(events.last, mesh);
    EXPECT_EQ(Values(mesh->SelectedFaces()), picked);
    EXPECT_EQ(Values(MeshSelection::VerticesInSelection(*mesh)),
              (std::vector<std::int32_t>{8, 9, 10, 11, 0, 1, 2, 3}));
    // Four border edges per quad, without the diagonal. This has to be an ASSERT, because the loop
    // below reads eight entries.
    ASSERT_EQ(MeshSelection::CountSelectedEdges(*mesh), 8);
    EXPECT_EQ(MeshSelection::CountSelectedFaces(*mesh), 2);
    EXPECT_EQ(MeshSelection::CountSelectedVertices(*mesh), 8);
    const std::span<const MeshEdge> edges = MeshSelection::EdgesInSelection(*mesh);
    for (std::size_t i = 0; i < 8; ++i)
    {
        // Edges come in blocks, one per face in selection order: the first four lie within face
        // 2's vertices 8 to 11, the rest within face 0's 0 to 3.
        const std::int32_t low = i < 4 ? 8 : 0;
        EXPECT_TRUE(edges[i].first >= low && edges[i].first < low + 4 && edges[i].second >= low &&
                    edges[i].second < low + 4)
            << i;
    }
    const std::vector<MeshFace*> faces = MeshSelection::FacesInSelection(*mesh);
    ASSERT_EQ(faces.size(), 2u);
    EXPECT_EQ(faces[0], &mesh->Faces()[2]);
    EXPECT_EQ(faces[1], &mesh->Faces()[0]);

    // The face form finds faces by identity and skips strangers.
    MeshFace stranger = MeshFace::CopyOf(mesh->Faces()[1]);
    // The stranger has the contents of face 1 but another address, so it must not match. Face 1
    // itself is given twice and is kept twice.
    const std::vector<MeshFace*> given = {&mesh->Faces()[1], &stranger, &mesh->Faces()[1]};
    MeshSelection::SelectFaces(*mesh, &given);
    EXPECT_EQ(Values(mesh->SelectedFaces()), (std::vector<std::int32_t>{1, 1}));
    EXPECT_EQ(events.calls.load(), 2);
}

TEST_F(SelectionTest, RandomSelectionsMatchADirectWalkOfTheTriangles)
{
    // A fixed seed makes every run draw the same faces and selections, so a failing round can be
    // repeated.
    std::mt19937 random(204);
    std::vector<bool> triangles;
    for (int f = 0; f < 12; ++f)
        triangles.push_back(random() % 2 == 0);
    EditableMesh* mesh = AddMesh("mixed", Faces(12, triangles));
    ASSERT_NE(mesh, nullptr);
    for (int round = 0; round < 30; ++round)
    {
        // Between 0 and 7 picks out of 12 faces, so a selection may be empty or name a face more
        // than once.
        std::vector<std::int32_t> picked(random() % 8);
        for (std::int32_t& f : picked)
            f = static_cast<std::int32_t>(random() % 12);
        MeshSelection::SelectFaces(*mesh, picked);
        std::vector<std::int32_t> vertices;
        // Position in the flat edge list. It runs on across the picked faces, each taking as many
        // entries as its border has.
        std::size_t at = 0;
        const std::span<const MeshEdge> edges = MeshSelection::EdgesInSelection(*mesh);
        for (std::int32_t f : picked)
        {
            const IndexList& indexes = *mesh->Faces()[static_cast<std::size_t>(f)].Indexes();
            // Vertices are made unique within one face only, in order of first appearance: 0 1 2 0
            // 2 3 gives 0 1 2 3. A face picked twice adds its vertices twice.
            std::vector<std::int32_t> seen;
            for (std::int32_t v : indexes)
                if (std::find(seen.begin(), seen.end(), v) == seen.end())
                    seen.push_back(v);
            vertices.insert(vertices.end(), seen.begin(), seen.end());
            const auto border = BorderByHand(indexes);
            ASSERT_LE(at + border.size(), edges.size());
            std::vector<std::pair<std::int32_t, std::int32_t>> got;
            for (std::size_t i = 0; i < border.size(); ++i, ++at)
                got.push_back({std::min(edges[at].first, edges[at].second),
                               std::max(edges[at].first, edges[at].second)});
            // The order of edges inside a face's block, and the direction of each edge, are left
            // free; only the set must match.
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, border) << "round " << round << " face " << f;
        }
        // Catches surplus edges after the last face, which the checks per face would not see.
        EXPECT_EQ(at, edges.size());
        EXPECT_EQ(Values(MeshSelection::VerticesInSelection(*mesh)), vertices) << "round " << round;
    }
    EXPECT_EQ(events.calls.load(), 30);
}

TEST_F(SelectionTest, RepeatsRemovalsEdgesAndVertices)
{
    EditableMesh* mesh = AddMesh("quads", Faces(3));
    ASSERT_NE(mesh, nullptr);
    MeshSelection::SelectAnotherFace(*mesh, &mesh->Faces()[0]);
    MeshSelection::SelectAnotherFace(*mesh, &mesh->Faces()[1]);
    MeshSelection::SelectAnotherFace(*mesh, &mesh->Faces()[0]);
    EXPECT_EQ(Values(mesh->SelectedFaces()), (std::vector<std::int32_t>{0, 1, 0}));
    // Only the first occurrence goes: {0, 1, 0} becomes {1, 0}, and the vertices are derived again
    // in the new order.
    MeshSelection::DeselectFace(*mesh, &mesh->Faces()[0]);
    EXPECT_EQ(Values(mesh->SelectedFaces()), (std::vector<std::int32_t>{1, 0}));
    EXPECT_EQ(Values(mesh->SelectedVertices()), (std::vector<std::int32_t>{4, 5, 6, 7, 0, 1, 2, 3}));
    // The argument is a position in the selection, not a face index: position 1 holds face 0, so
    // face 1 stays.
    MeshSelection::DeselectEntryAt(*mesh, 1);
    EXPECT_EQ(Values(mesh->SelectedFaces()), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(events.calls.load(), 5);
    MeshFace stranger;
    MeshSelection::SelectAnotherFace(*mesh, &stranger);
    MeshSelection::DeselectFace(*mesh, &stranger);
    EXPECT_EQ(events.calls.load(), 5) << "a face not in the mesh changes nothing";

    // Edges sharing vertex 2 list it twice, while the vertex setter below drops repeats and turns
    // {3, 1, 3} into {3, 1}. Each of the two setters also empties the other kinds of selection.
    const std::vector<MeshEdge> path = {MeshEdge(1, 2), MeshEdge(2, 3)};
    MeshSelection::SelectEdges(*mesh, path);
    EXPECT_EQ(Values(mesh->SelectedVertices()), (std::vector<std::int32_t>{1, 2, 2, 3}));
    EXPECT_EQ(MeshSelection::CountSelectedFaces(*mesh), 0);
    EXPECT_EQ(MeshSelection::CountSelectedEdges(*mesh), 2);

    const std::vector<std::int32_t> vertices = {3, 1, 3};
    MeshSelection::SelectVertices(*mesh, &vertices);
    EXPECT_EQ(Values(mesh->SelectedVertices()), (std::vector<std::int32_t>{3, 1}));
    EXPECT_EQ(MeshSelection::CountSelectedEdges(*mesh), 0);
    // Null counts as an empty selection and still notifies, which brings the five calls so far to
    // eight.
    MeshSelection::SelectVertices(*mesh, nullptr);
    EXPECT_EQ(MeshSelection::CountSelectedVertices(*mesh), 0);
    EXPECT_EQ(events.calls.load(), 8);

    const std::vector<std::int32_t> two = {2, 1};
    MeshSelection::SelectFaces(*mesh, two);
    EXPECT_EQ(events.calls.load(), 9);
    MeshSelection::DeselectAll(*mesh);
    EXPECT_EQ(events.calls.load(), 9) << "clearing raises nothing";
    EXPECT_EQ(MeshSelection::CountSelectedFaces(*mesh), 0);
    EXPECT_EQ(MeshSelection::CountSelectedEdges(*mesh), 0);
    EXPECT_EQ(MeshSelection::CountSelectedVertices(*mesh), 0);
}

TEST_F(SelectionTest, BadIndexesAreRefusedBeforeAnythingChanges)
{
    EditableMesh* mesh = AddMesh("quads", Faces(3));
    ASSERT_NE(mesh, nullptr);
    const std::vector<std::int32_t> good = {0};
    MeshSelection::SelectFaces(*mesh, good);
    // Index 1 is valid and 3 is one past the last face, so a setter that applied entries while
    // checking them would leave face 1 selected.
    const std::vector<std::int32_t> bad = {1, 3};
    EXPECT_EQ(RaisedClass([&] { MeshSelection::SelectFaces(*mesh, bad); }), "IndexOutOfRangeException");
    const std::vector<std::int32_t> negative = {-1};
    EXPECT_EQ(RaisedClass([&] { MeshSelection::SelectFaces(*mesh, negative); }), "IndexOutOfRangeException");
    EXPECT_EQ(Values(mesh->SelectedFaces()), good);
    EXPECT_EQ(Values(mesh->SelectedVertices()), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(events.calls.load(), 1);
    EXPECT_EQ(RaisedClass([&] { MeshSelection::DeselectEntryAt(*mesh, 1); }), "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { MeshSelection::DeselectEntryAt(*mesh, -1); }), "IndexOutOfRangeException");
    EXPECT_EQ(
        RaisedClass(
            [&] { MeshSelection::SelectFaces(*mesh, static_cast<const std::vector<MeshFace*>*>(nullptr)); }),
        "NullReferenceException");
    // A selection left naming a face the mesh no longer has.
    mesh->SetSelection({2}, {}, {});
    // Replacing the faces leaves the stored selection alone, so index 2 now points past the single
    // face and the lookup has to check it again.
    mesh->SetFaces(Faces(1));
    EXPECT_EQ(RaisedClass([&] { (void)MeshSelection::FacesInSelection(*mesh); }), "IndexOutOfRangeException");
}

TEST_F(SelectionTest, SubscribingFromEightThreadsLosesNoHandler)
{
    constexpr int kThreads = 8, kEach = 64;
    std::vector<std::vector<Counter>> counters(kThreads);
    // Counter holds an atomic and cannot be copied or moved. The list is built at full size and
    // its buffer handed over whole, so the addresses given to the event stay valid.
    for (auto& list : counters)
        list = std::vector<Counter>(kEach);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < kEach; ++i)
                    EditableMesh::SelectionChanged().Add({&Counter::Count, &counters[t][i]});
                // Each thread removes its own even handlers while others may still be adding,
                // leaving 256 of the 512.
                for (int i = 0; i < kEach; i += 2)
                    EditableMesh::SelectionChanged().Remove({&Counter::Count, &counters[t][i]});
            });
    // All threads must be finished before the event is raised, or the counts below would depend on
    // timing.
    for (std::thread& thread : threads)
        thread.join();
    EditableMesh* mesh = AddMesh("quads", Faces(1));
    ASSERT_NE(mesh, nullptr);
    MeshSelection::SelectVertices(*mesh, nullptr);
    // One raise reaches each odd handler once and no removed one, so the expected count is i % 2.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(counters[t][i].calls.load(), i % 2) << t << " " << i;
    EXPECT_EQ(events.calls.load(), 1);
    // The counters die with this test but the event does not, so the remaining odd handlers are
    // taken off here.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 1; i < kEach; i += 2)
            EditableMesh::SelectionChanged().Remove({&Counter::Count, &counters[t][i]});
}
} // namespace
} // namespace zuvevovadotests
