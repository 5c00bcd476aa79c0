// The line renderer component: its defaults, the positions interface scripts use, copy-on-write of
// its shared records, its consistency rule, its stored form (with the former "m_WorldSpace" name)
// and its bounds.
#include "Runtime/Graphics/Renderers/LineRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/RenderServices/RenderNodeBatching.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace
{
// Works on real line components, each on a game object of its own, so that defaults, loading and
// transforms behave as they do in the engine.
class LineRendererTest : public enginetests::EngineTest
{
protected:
    // A failed add is reported with the engine's error text and returns null, so most tests assert
    // on the result before using it.
    LineRenderer* NewLine(const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        auto* line = static_cast<LineRenderer*>(
            AddComponent(*gameObject, LineRenderer::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(line, nullptr) << error.c_str();
        return line;
    }

    // The array is sized to the position count, so GetPositions has room for everything and must
    // report having filled all of it.
    static std::vector<Vector3f> Positions(const LineRenderer& line)
    {
        std::vector<Vector3f> out(line.GetPositionCount());
        EXPECT_EQ(line.GetPositions(out.data(), out.size()), out.size());
        return out;
    }
};

// Compares exactly, which suits its callers: they check values that were stored and read back, not
// computed ones.
void ExpectPosition(const Vector3f& got, float x, float y, float z)
{
    EXPECT_EQ(got.x, x);
    EXPECT_EQ(got.y, y);
    EXPECT_EQ(got.z, z);
}
} // namespace

TEST_F(LineRendererTest, ANewLineHasTwoPositionsInWorldSpaceAndDefaultParameters)
{
    LineRenderer* line = NewLine("Line");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(LineRenderer::GetClassRuntimeType()->persistentTypeID, kLineRendererClassID);
    EXPECT_EQ(line->GetRendererType(), RendererType::kLineRenderer);
    ASSERT_EQ(line->GetPositionCount(), 2u);
    ExpectPosition(line->GetPosition(0), 0, 0, 0);
    ExpectPosition(line->GetPosition(1), 0, 0, 1);
    EXPECT_TRUE(line->GetUseWorldSpace());
    EXPECT_FALSE(line->GetLoop());
    EXPECT_EQ(line->GetMotionVectors(), 0u);
    EXPECT_EQ(line->GetLightProbeUsage(), 0u);
    EXPECT_EQ(line->GetReflectionProbeUsage(), 0u);
    const LineParameters& params = line->GetParameters();
    EXPECT_EQ(params.widthMultiplier, 1.0f);
    EXPECT_EQ(params.widthCurve.m_Curve.size(), 1u);
    EXPECT_EQ(params.numCornerVertices, 0);
    EXPECT_EQ(params.alignment, LineAlignment::kView);
    // Vertices exist only after a geometry pass has run, so a new line reports none.
    EXPECT_EQ(line->GetGeometryState().vertexCount, 0u);
}

TEST_F(LineRendererTest, PositionCountAndPositionsFromScripts)
{
    LineRenderer* line = NewLine("Line");
    ASSERT_NE(line, nullptr);
    {
        LogCapture capture;
        // A negative count logs one message and leaves the line empty; it does not keep the two
        // positions the line had.
        line->SetPositionCount(-3);
        EXPECT_EQ(capture.Count(kLineRendererNegativeCountMessage), 1u);
        EXPECT_EQ(line->GetPositionCount(), 0u);
    }
    // Brings back the two default positions. Growing to five then keeps (0,0,0) and (0,0,1) and
    // fills the other three with zeros.
    line->Reset();
    line->SetPositionCount(5);
    const std::vector<Vector3f> five = Positions(*line);
    ASSERT_EQ(five.size(), 5u);
    ExpectPosition(five[1], 0, 0, 1);
    for (size_t i = 2; i < 5; ++i)
        ExpectPosition(five[i], 0, 0, 0);

    line->SetPositionCount(4);
    // The length is what the caller passes; written is the smaller of that and the line's four
    // positions. Ten given writes four, two given writes two.
    struct Case
    {
        size_t length;
        size_t written;
    };
    for (const Case c : {Case{10, 4}, Case{2, 2}})
    {
        SCOPED_TRACE(c.length);
        const Vector3f marker(9, 9, 9);
        // Fills all four positions with a value the source never holds, so a position that was not
        // written can be recognised.
        line->SetPositions(std::vector<Vector3f>(4, marker).data(), 4);
        std::vector<Vector3f> source(c.length);
        for (size_t i = 0; i < c.length; ++i)
            source[i] = Vector3f(float(i), float(2 * i), -1.0f);
        line->SetPositions(source.data(), c.length);
        ASSERT_EQ(line->GetPositionCount(), 4u) << "the count does not change";
        for (size_t i = 0; i < 4; ++i)
        {
            if (i < c.written)
                ExpectPosition(line->GetPosition(i), float(i), float(2 * i), -1.0f);
            else
                ExpectPosition(line->GetPosition(i), 9, 9, 9);
        }
    }

    // The line has five positions and the array holds three: three are copied and one message is
    // logged. The second is (1,2,-1), left by the last case above, which wrote two positions over
    // the markers.
    line->SetPositionCount(5);
    Vector3f three[3];
    LogCapture capture;
    EXPECT_EQ(line->GetPositions(three, 3), 3u);
    EXPECT_EQ(capture.Count(kLineRendererShortArrayMessage), 1u);
    ExpectPosition(three[1], 1, 2, -1);
}

TEST_F(LineRendererTest, WritersCopyRecordsAGeometryJobStillHolds)
{
    LineRenderer* line = NewLine("Line");
    ASSERT_NE(line, nullptr);
    // A job of the previous frame holds both records.
    LinePoints* jobPoints = const_cast<LinePoints*>(&line->GetPoints());
    LineParameters* jobParams = const_cast<LineParameters*>(&line->GetParameters());
    // With this extra reference each record has two holders, which is what makes the next write
    // copy it. The casts above serve only to count references; nothing is written through them.
    jobPoints->Retain();
    jobParams->Retain();

    const Vector3f moved[2] = {{5, 5, 5}, {6, 6, 6}};
    line->SetPositions(moved, 2);
    line->GetWritableParameters().widthMultiplier = 3.0f;
    EXPECT_NE(&line->GetPoints(), jobPoints);
    EXPECT_NE(&line->GetParameters(), jobParams);
    // The held records keep their old values, so a job reading them would not see the new
    // positions or width.
    ExpectPosition(jobPoints->positions[0], 0, 0, 0);
    EXPECT_EQ(jobParams->widthMultiplier, 1.0f);
    ExpectPosition(line->GetPosition(0), 5, 5, 5);
    EXPECT_EQ(line->GetParameters().widthMultiplier, 3.0f);
    // The renderer gave up its own reference when it moved to the copy, so only the test's is left
    // and the releases below are the last ones.
    EXPECT_EQ(jobPoints->GetRefCount(), 1);
    jobPoints->Release();
    jobParams->Release();

    // A record held by the renderer alone is written in place.
    const LinePoints* own = &line->GetPoints();
    line->SetPositions(moved, 1);
    EXPECT_EQ(&line->GetPoints(), own);
}

// The values are written straight into the record, past any setter, and CheckConsistency brings
// them into range: a width of -1 becomes 0, -5 corner vertices become 0, and 120 cap vertices
// become 90.
TEST_F(LineRendererTest, ConsistencyClampsTheParameters)
{
    LineRenderer* line = NewLine("Line");
    ASSERT_NE(line, nullptr);
    LineParameters& params = line->GetWritableParameters();
    params.widthMultiplier = -1.0f;
    params.numCornerVertices = -5;
    params.numCapVertices = 120;
    line->CheckConsistency();
    EXPECT_EQ(line->GetParameters().widthMultiplier, 0.0f);
    EXPECT_EQ(line->GetParameters().numCornerVertices, 0);
    EXPECT_EQ(line->GetParameters().numCapVertices, 90);
}

TEST_F(LineRendererTest, StoredFormKeepsEveryFieldAndReadsTheFormerWorldSpaceName)
{
    LineRenderer* source = NewLine("Stored");
    ASSERT_NE(source, nullptr);
    TypeTree tree;
    BuildObjectTypeTree(*source, tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Type(), "LineRenderer");
    std::vector<std::string> fields;
    // Turns true at "m_Positions" and stays true, so fields listed before it, which the line class
    // does not add itself, are left out of the comparison.
    bool own = false;
    for (TypeTreeIterator it = root.FirstChild(); !it.IsNull(); it = it.Next())
    {
        own = own || std::string(it.Name()) == "m_Positions";
        if (own)
            fields.push_back(std::string(it.Name()) + " " + it.Type());
    }
    const std::vector<std::string> expected = {"m_Positions vector", "m_Parameters LineParameters",
                                               "m_UseWorldSpace bool", "m_Loop bool"};
    EXPECT_EQ(fields, expected);
    EXPECT_NE(root.FindChild("m_Positions").GetNode().m_MetaFlag & kMetaAlignAfter, 0u);
    EXPECT_EQ(root.FindChild("m_Parameters").GetNode().m_Version, kLineParametersVersion);

    // Each value differs from a new line's default (two positions, world space on, loop off, no
    // corner vertices), so a field that failed to load would show up below.
    source->SetPositionCount(3);
    const Vector3f positions[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    source->SetPositions(positions, 3);
    source->SetUseWorldSpace(false);
    source->SetLoop(true);
    source->GetWritableParameters().numCornerVertices = 4;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToMemory(*source, bytes, 0));

    LineRenderer* read = NewLine("Read");
    ASSERT_TRUE(ReadObjectFromMemory(*read, bytes, 0));
    read->AwakeFromLoad(kAwakeAfterLoading);
    ASSERT_EQ(read->GetPositionCount(), 3u);
    ExpectPosition(read->GetPosition(2), 7, 8, 9);
    EXPECT_FALSE(read->GetUseWorldSpace());
    EXPECT_TRUE(read->GetLoop());
    EXPECT_EQ(read->GetParameters().numCornerVertices, 4);

    // Looks the field up by class and current name; the set holds the names it was stored under
    // before.
    const RenamedFieldNameSet* formers =
        FindRenamedFieldSet(GetRenamedFieldRegistry(), "LineRenderer", "m_UseWorldSpace");
    ASSERT_NE(formers, nullptr);
    bool found = false;
    for (const char* name : *formers)
        found = found || std::strcmp(name, "m_WorldSpace") == 0;
    EXPECT_TRUE(found);

    // Data stored under the former name, read against its own tree, sets the switch.
    TypeTree older(tree);
    TypeTreeIterator field = TypeTreeRoot(older).FindChild("m_UseWorldSpace");
    ASSERT_FALSE(field.IsNull());
    // Only the name in the copied tree changes. The stored bytes hold values and no field names,
    // so the same bytes now pass for data saved under the former name.
    TypeTreeSetFieldName(older, field, "m_WorldSpace");
    ASSERT_TRUE(TypeTreeRoot(older).FindChild("m_UseWorldSpace").IsNull());
    LineRenderer* formerly = NewLine("Former name");
    // The switch must start on: the data holds false, so finding it off afterwards proves that the
    // renamed field was read.
    ASSERT_TRUE(formerly->GetUseWorldSpace());
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(older), &backend, 0, int64_t(bytes.size()), 0, kMemTempAlloc);
    TypeTreeReaderTransferObject(reader, *formerly);
    EXPECT_FALSE(formerly->GetUseWorldSpace());
    // The loop flag follows the renamed field in the data, so a correct value here shows that the
    // reader kept its place.
    EXPECT_TRUE(formerly->GetLoop());
    ASSERT_EQ(formerly->GetPositionCount(), 3u);
    ExpectPosition(formerly->GetPosition(1), 4, 5, 6);
}

// The positions span x 0 to 2 and y 0 to 4, and the width of 0.5 adds half of itself, 0.25, on
// every side. That gives a centre of x = 1 and extents of 1 + 0.25, 2 + 0.25 and 0 + 0.25.
TEST_F(LineRendererTest, BoundsFollowThePositionsTheWidthAndTheSpace)
{
    LineRenderer* line = NewLine("Bounds");
    ASSERT_NE(line, nullptr);
    Transform& transform = *line->GetTransformToDrawWith();
    transform.SetPosition(Vector3f(10, 0, 0));
    line->SetPositionCount(2);
    const Vector3f positions[2] = {{0, 0, 0}, {2, 4, 0}};
    line->SetPositions(positions, 2);
    line->GetWritableParameters().widthMultiplier = 0.5f;

    // The test reads the cached bounds directly, so they have to be recomputed after each change
    // to the line.
    line->UpdateTransformInfo();
    const AABB world = line->m_TransformInfo.worldAABB;
    EXPECT_EQ(world.m_Center.x, 1.0f);
    EXPECT_EQ(world.m_Extent.x, 1.25f);
    EXPECT_EQ(world.m_Extent.y, 2.25f);
    EXPECT_EQ(world.m_Extent.z, 0.25f);
    // In world space the transform does not move the line, so the local box is shifted back by it:
    // 1 - 10 = -9.
    EXPECT_NEAR(line->m_TransformInfo.localAABB.m_Center.x, -9.0f, 1e-5f);

    // The same positions now count as local, so the local centre is 1 and the world centre is 1 +
    // 10 = 11.
    line->SetUseWorldSpace(false);
    line->UpdateTransformInfo();
    EXPECT_EQ(line->m_TransformInfo.localAABB.m_Center.x, 1.0f);
    EXPECT_NEAR(line->m_TransformInfo.worldAABB.m_Center.x, 11.0f, 1e-5f);
    EXPECT_NEAR(line->GetLocalBounds().m_Extent.y, 2.25f, 1e-6f);
}

// Mixes two drawable lines with three entries that must be passed over: a line with one position,
// a line with too many vertices and a null. The result of 2 counts only the drawable ones.
TEST_F(LineRendererTest, GeometryPassSchedulesEachDrawableLineInTheChunkOfItsLayout)
{
    LineRenderer* plain = NewLine("Plain");
    LineRenderer* lit = NewLine("Lit");
    LineRenderer* single = NewLine("Single");
    LineRenderer* huge = NewLine("Huge");
    ASSERT_TRUE(plain && lit && single && huge);
    const Vector3f ends[2] = {{0, 0, 0}, {2, 0, 0}};
    plain->SetPositions(ends, 2);
    plain->GetWritableParameters().alignment = LineAlignment::kTransformZ;
    lit->SetPositionCount(4);
    const Vector3f square[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    lit->SetPositions(square, 4);
    lit->SetLoop(true);
    lit->GetWritableParameters().numCornerVertices = 2;
    lit->GetWritableParameters().generateLightingData = true;
    single->SetPositionCount(1);
    // 24,100 positions with 90 corner vertices: 2·24100 + 180·24098 vertices, past the budget.
    huge->SetPositionCount(24100);
    // By the sum above, 48,200 + 4,337,640 makes 4,385,840 vertices.
    huge->GetWritableParameters().numCornerVertices = 90;
    LineRenderer* renderers[5] = {plain, single, huge, nullptr, lit};
    // The bounds are brought up to date before the pass. The null is skipped here but stays in the
    // array, so the pass has to cope with it.
    for (LineRenderer* r : renderers)
        if (r != nullptr)
            r->UpdateTransformInfo();

    MemoryGfxDevice device;
    Matrix4x4f camera;
    Matrix4x4fSetIdentity(camera);
    // Shifts the world by -10 along the camera's z axis, which puts the lines ten units in front
    // of it.
    camera.Get(2, 3) = -10.0f;
    LogCapture capture;
    EXPECT_EQ(LineRendererPrepareGeometry(renderers, 5, camera, device), 2u);
    EXPECT_EQ(capture.Count(kLineRendererTooManyVerticesMessage), 1u);
    EXPECT_EQ(single->GetGeometryState().vertexCount, 0u);
    EXPECT_EQ(huge->GetGeometryState().vertexCount, 0u);
    const LineGeometryState& a = plain->GetGeometryState();
    const LineGeometryState& b = lit->GetGeometryState();
    // Two positions give a pair of vertices each.
    EXPECT_EQ(a.vertexCount, 4u);
    EXPECT_EQ(a.vertexOffset, 0u);
    EXPECT_EQ(a.lit, 0);
    // Agrees with the sum used for the huge line: five pairs, as the loop returns to its start,
    // make 10, and four corners with 2 x 2 extra vertices make 16.
    EXPECT_EQ(b.vertexCount, 26u);
    EXPECT_EQ(b.vertexOffset, 0u) << "a chunk has one stride: the lit line starts a chunk of its own";
    EXPECT_EQ(b.lit, 1);
    EXPECT_NE(a.chunk.chunkId, b.chunk.chunkId);
    // The state is const, so the wait is done on a copy of the fence. It comes before the
    // reference counts are read, because the jobs hold the records while they run.
    JobFence fence = a.geometryFence;
    SyncFence(fence);
    // The jobs gave back their references.
    EXPECT_EQ(plain->GetPoints().GetRefCount(), 1);
    EXPECT_EQ(lit->GetParameters().GetRefCount(), 1);

    // Draws no ranges; the call is there for the lit chunk itself, whose contents are read from
    // the device below.
    DrawDynamicVBOGeometryJobChunk(device, b.chunk, kLitLineVertexChannels, nullptr, 0);
    ASSERT_EQ(device.chunks.size(), 2u);
    EXPECT_EQ(device.chunks[0].vertexStride, 24u);
    EXPECT_EQ(device.chunks[1].vertexStride, 52u);
    const std::vector<uint8_t> bytes = device.Vertices<uint8_t>(0);
    // A chunk may be larger than its line, so only a lower bound is asserted. It must hold before
    // the copies below read from the array.
    ASSERT_GE(bytes.size(), 4u * 24u);
    const std::vector<uint8_t> litBytes = device.Vertices<uint8_t>(1);
    ASSERT_GE(litBytes.size(), 26u * 52u);
    // The transform-aligned line across x: pairs at y = -0.5 and +0.5 around each end.
    const float want[4][2] = {{0, -0.5f}, {0, 0.5f}, {2, -0.5f}, {2, 0.5f}};
    for (size_t i = 0; i < 4; ++i)
    {
        float position[3];
        // The position is the first three floats of a vertex, and vertices are 24 bytes apart, so
        // the third one starts at byte 48. Copying avoids reading floats through a byte pointer.
        std::memcpy(position, bytes.data() + i * kLineVertexBytes, sizeof(position));
        EXPECT_NEAR(position[0], want[i][0], 1e-5f) << i;
        EXPECT_NEAR(position[1], want[i][1], 1e-5f) << i;
        EXPECT_NEAR(position[2], 0.0f, 1e-5f) << i;
    }
    // The lit line's first vertex lies on its first position's corner, in front of the camera.
    float litFirst[3];
    std::memcpy(litFirst, litBytes.data() + b.vertexOffset, sizeof(litFirst));
    // A loose bound: the first position is (0,0,0) and the line is one unit wide, so the vertex
    // only has to be near the origin.
    EXPECT_LT(std::fabs(litFirst[0]) + std::fabs(litFirst[1]), 1.5f);
    EXPECT_NEAR(litFirst[2], 0.0f, 1e-4f);
    device.EndGeometryJobFrame();
}

// The class puts its geometry pass in the camera's line list: run with a camera's visible lines on
// the current device, it fills each drawable line's state; the nodes built from those states carry
// the line flags and draw their strips from their chunks by handle in world space, alone or as a
// run; a line without geometry makes no node.
TEST_F(LineRendererTest, TheLineListFillsTheStatesTheNodesDrawFrom)
{
    LineRenderer* plain = NewLine("Plain");
    LineRenderer* lit = NewLine("Lit");
    LineRenderer* single = NewLine("Single");
    ASSERT_TRUE(plain && lit && single);
    // Both lines keep their two default positions, which gives four vertices each; only the
    // lighting data sets them apart.
    lit->GetWritableParameters().generateLightingData = true;
    single->SetPositionCount(1);
    BaseRenderer* visible[3] = {plain, single, lit};
    for (LineRenderer* r : {plain, single, lit})
        r->UpdateTransformInfo();

    MemoryGfxDevice device;
    // The pass works on the current device, so the test's device is put in its place and the
    // previous one returned right after the callbacks. The check in between is an EXPECT, which
    // does not leave the test early.
    GfxDevice* previous = GetGfxDevicePtr();
    SetGfxDevice(&device);
    RendererGeometryContext context;
    Matrix4x4fSetIdentity(context.worldToCamera);
    context.worldToCamera.Get(2, 3) = -10.0f;
    CallbackArray& lines = GlobalCallbacksGet()[kGlobalCallbackLineGeometry];
    // One entry means the pass runs once for each list of lines.
    EXPECT_EQ(lines.Count(), 1u);
    // The argument types are spelled out because deduction would give others, such as int for the
    // count, and they have to agree with what the callback was registered to take.
    lines.InvokeAllWith<BaseRenderer* const*, size_t, const RendererGeometryContext*>(visible, 3, &context);
    SetGfxDevice(previous);
    EXPECT_EQ(plain->GetGeometryState().vertexCount, 4u);
    EXPECT_EQ(lit->GetGeometryState().vertexCount, 4u);
    EXPECT_EQ(single->GetGeometryState().vertexCount, 0u);

    RenderNodeQueue queue(kMemRenderer);
    PagedBuffer pages;
    // Node data is taken from the queue's own allocator, so this is connected before any node is
    // built.
    pages.m_Allocator = &queue.m_PageAllocator;
    RenderNodeSetup setup;
    setup.pages = &pages;
    // Adds an empty node first and passes its index in the setup, as AddAsRenderNode fills a node
    // that is already in the queue. A result of -1 means the line has nothing to draw.
    auto build = [&](LineRenderer& line)
    {
        queue.m_Nodes.push_back(RenderNode());
        setup.nodeIndex = int32_t(queue.GetNodeCount() - 1);
        return line.AddAsRenderNode(queue, setup);
    };
    EXPECT_EQ(build(*single), -1);
    const int32_t a = build(*plain);
    const int32_t b = build(*lit);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // These references are taken after the last node was added, since growing the array can move
    // its nodes.
    const RenderNode& nodeA = queue.GetNode(size_t(a));
    const RenderNode& nodeB = queue.GetNode(size_t(b));
    // The two values differ only in the lowest bit, which the lit line has.
    EXPECT_EQ(nodeA.flags, 14u);
    EXPECT_EQ(nodeB.flags, 15u);
    // Asserted, not just expected, because the test calls through both pointers below.
    ASSERT_EQ(nodeA.draw, &LineTrailDrawNode);
    ASSERT_EQ(nodeA.drawBatched, &LineTrailDrawNodes);
    const auto* stateB = static_cast<const LineGeometryState*>(nodeB.customData);
    ASSERT_NE(stateB, nullptr);
    // The node's data must lead to the lit line's own chunk and not to the plain one.
    EXPECT_EQ(stateB->chunk.chunkId, lit->GetGeometryState().chunk.chunkId);

    // The plain chunk was submitted when the lit one was taken; the lit one is still pending.
    Matrix4x4f moved;
    Matrix4x4fSetIdentity(moved);
    moved.Get(0, 3) = 5.0f;
    // Moves the world matrix 5 along x so that the check after the draw can tell whether the node
    // set it back to identity.
    device.SetWorldMatrix(moved);
    device.log.clear();
    nodeA.draw(device, nodeA, 0, 0);
    EXPECT_EQ(device.log, std::vector<std::string>{"DrawRanges(1, decl, 1)"});
    EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 0.0f) << "line vertices are in world space";
    // The first draw left the matrix at identity, so it is moved again to test the batched path in
    // the same way.
    device.SetWorldMatrix(moved);
    device.log.clear();
    RenderNodeRunItem run[2];
    // Run items name their nodes by index into the array handed to the draw.
    run[0].node = uint32_t(a);
    run[1].node = uint32_t(b);
    RenderNodeRunOptions options;
    nodeA.drawBatched(device, queue.m_Nodes.data(), run, 2, 0, options);
    // The lines lie in different chunks, so the run takes two draws. Chunk 2 was still pending and
    // is submitted just before its own draw, while chunk 1 needs no submit.
    const std::vector<std::string> want = {"DrawRanges(1, decl, 1)", "SubmitChunk(2, 4, 0)",
                                           "DrawRanges(2, decl, 1)"};
    EXPECT_EQ(device.log, want);
    EXPECT_EQ(device.GetWorldMatrix().Get(0, 3), 0.0f);
    RenderNodeQueueClear(queue, false);
    device.EndGeometryJobFrame();
}
