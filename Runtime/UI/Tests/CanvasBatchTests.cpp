// Canvas batching: instruction depths from the overlap grid, the sort, the merge into batches and
// sub-batches, the colours, the records (bounds, visibility per render mode, totals), the geometry
// written for the draw records, and a whole build of a canvas on the job system and a memory device.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CameraIntermediateRenderers.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/Camera/Component/CameraTypes.h"
#include "Runtime/Camera/IntermediateRenderers.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/Tests/RenderNodeTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/Tests/MemoryGfxDevice.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tests/ShaderTestSupport.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/GlobalCallbacks.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatch.h"
#include "Runtime/UI/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasManager.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using UI::CanvasInstruction;

// A quad instruction covering (x0, y0)-(x1, y1) in the canvas plane.
CanvasInstruction Quad(float x0, float y0, float x1, float y1, int32_t material, uint32_t texture,
                       uint32_t vertices = 4)
{
    // The two rectangles hold the same box with the far edges negated, so that two instructions
    // overlap exactly when all four components of one's rectA are less than the other's rectB. For
    // x 0 to 10 against x 10 to 20, the first one's rectA.z is -10 and the second one's rectB.z is
    // -10; -10 < -10 is false, so touching boxes stay apart.
    CanvasInstruction instruction;
    instruction.material = material;
    instruction.mainTexture = texture;
    instruction.rectA = Vector4f(x0, y0, -x1, -y1);
    instruction.rectB = Vector4f(x1, y1, -x0, -y0);
    instruction.bounds = MinMaxAABB(Vector3f(x0, y0, 0.0f), Vector3f(x1, y1, 0.0f));
    instruction.subMesh.vertexCount = vertices;
    // Whole quads only, in integer arithmetic: 4 vertices give 6 indices, 10000 give 15000. A
    // vertex count that is not a multiple of 4 loses its remainder here.
    instruction.subMesh.indexCount = vertices / 4 * 6;
    instruction.visible = true;
    return instruction;
}

// The two arrays run in parallel after the sort: depths[k] belongs to instructions[k], not to the
// k-th input. To get back to the input, go through the instruction's sequence.
struct Sorted
{
    std::vector<CanvasInstruction> instructions;
    std::vector<int32_t> depths;
};

// Takes its input by value because it numbers the instructions before sorting them. Both outputs
// are sized to the input beforehand, since SortForBatching receives bare pointers and has no way
// to grow them. The default cell size is larger than most quads used here; cases about the grid
// itself pass their own.
Sorted Sort(std::vector<CanvasInstruction> input, int32_t cellSize = 120)
{
    // The sequence is the input position. It breaks ties between instructions equal in depth,
    // material and texture, and it is the one trace of the input order left after the sort.
    for (size_t i = 0; i < input.size(); ++i)
        input[i].sequence = int32_t(i);
    Sorted out;
    out.instructions.resize(input.size());
    out.depths.resize(input.size());
    UI::SortForBatching(input.data(), uint32_t(input.size()), out.instructions.data(), cellSize,
                        out.depths.data());
    return out;
}

// Gives the input positions in sorted order, so {0, 2, 1} reads as: the first input, then the
// third, then the second.
std::vector<int32_t> Sequences(const Sorted& sorted)
{
    std::vector<int32_t> out;
    for (const CanvasInstruction& instruction : sorted.instructions)
        out.push_back(instruction.sequence);
    return out;
}

// Merges the instructions (in the given order); every instruction shares one fake mesh pointer so
// the merge sees something to draw (it never reads the mesh).
struct Merged
{
    // The block owns a reference to the property sheet of each sub-batch slot that has one, so the
    // result has to stay alive while its sheets are read.
    UI::CanvasBatchBlock block;
    std::vector<UI::CanvasDrawRecord> draws;
    ~Merged()
    {
        // Walks all slots of the block rather than the first usedSubBatches, because a slot can
        // hold a sheet whether or not the last merge used it. A slot without a sheet is passed
        // over.
        for (UI::CanvasSubBatch& slot : block.subBatches)
            if (slot.properties != nullptr)
                slot.properties->Release();
    }
};

// The address belongs to no object. Draw records made through Merge may be inspected but must not
// be given to WriteCanvasGeometry, which reads vertices through the mesh pointer.
SharedMeshData* FakeMesh()
{
    return reinterpret_cast<SharedMeshData*>(uintptr_t(0x1000));
}

// Without a property registry the sheets stay empty (names -1).
void Merge(Merged& merged, std::vector<CanvasInstruction> sorted, ColorRGBAf colour = ColorRGBAf(1, 1, 1, 1),
           bool linear = false, const UI::CanvasSheetNames& names = UI::CanvasSheetNames())
{
    // The vector is a copy, so the caller's instructions keep their own mesh pointers.
    // Placeholders are left as they came, since they have nothing to draw.
    for (CanvasInstruction& instruction : sorted)
        if (!instruction.placeholder)
            instruction.mesh = FakeMesh();
    // One draw record per instruction, at the same index, which is why the tests can look up
    // draws[i] for the i-th instruction even when that instruction ends up skipped.
    merged.draws.resize(sorted.size());
    UI::GenerateBatches(merged.block, sorted.data(), uint32_t(sorted.size()), merged.draws.data(), colour,
                        linear, 1u << 30, 1u << 30, names);
}
} // namespace

// ---- Depths and order ----

TEST(CanvasBatchSort, TwoImagesSharingATextureShareDepthAndOneSubBatch)
{
    // The boxes are 10 units apart, so neither lifts the other and both get depth 0. With material
    // and texture alike they merge into one range of 4 + 4 vertices and 6 + 6 indices.
    const Sorted sorted = Sort({Quad(0, 0, 10, 10, 5, 1), Quad(20, 0, 30, 10, 5, 1)});
    EXPECT_EQ(sorted.depths, (std::vector<int32_t>{0, 0}));
    Merged merged;
    Merge(merged, sorted.instructions);
    ASSERT_EQ(merged.block.batches.size(), 1u);
    EXPECT_EQ(merged.block.batches[0].subBatchCount, 1);
    EXPECT_EQ(merged.block.usedSubBatches, 1u);
    EXPECT_EQ(merged.block.subBatches[0].range.vertexCount, 8u);
    EXPECT_EQ(merged.block.subBatches[0].range.indexCount, 12u);
    EXPECT_EQ(merged.block.subBatches[0].range.primitive, 0);
}

// The text overlaps the first image between 50 and 100 and has another texture, so it goes to
// depth 1. The last image overlaps nothing and falls back to depth 0, where it sorts directly
// behind the first image although it was submitted after the text. This reordering is what lets
// the two images share a draw.
TEST(CanvasBatchSort, AnOverlappingTextureGoesAboveAndALaterImageBatchesWithTheFirst)
{
    // image (texture 1), text over it (texture 2), a third image (texture 1) away from both.
    const Sorted sorted =
        Sort({Quad(0, 0, 100, 100, 5, 1), Quad(50, 50, 150, 150, 5, 2), Quad(300, 300, 400, 400, 5, 1)});
    EXPECT_EQ(Sequences(sorted), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(sorted.depths, (std::vector<int32_t>{0, 0, 1}));
    Merged merged;
    Merge(merged, sorted.instructions);
    ASSERT_EQ(merged.block.batches.size(), 1u);
    ASSERT_EQ(merged.block.batches[0].subBatchCount, 2);
    EXPECT_EQ(merged.block.subBatches[0].range.vertexCount, 8u);
    EXPECT_EQ(merged.block.subBatches[1].range.firstVertex, 8u);
    // An offset in bytes, not in indices: the first sub-batch has 12 indices of 16 bits, and 12 x
    // 2 = 24.
    EXPECT_EQ(merged.block.subBatches[1].range.firstIndexByte, 24u);
}

// The textures differ, so any overlap forces the second quad up to depth 1 and a depth of 0 proves
// that no overlap was found. The comparison is strict: a start at 10 is clear of an end at 10,
// while 9.999 is not.
TEST(CanvasBatchSort, TouchingEdgesDoNotOverlap)
{
    struct Case
    {
        float x0, x1;
        int32_t secondDepth;
    };
    const Case cases[] = {{10.0f, 20.0f, 0}, {9.999f, 20.0f, 1}, {10.001f, 20.0f, 0}};
    for (const Case& c : cases)
    {
        const Sorted sorted = Sort({Quad(0, 0, 10, 10, 5, 1), Quad(c.x0, 0, c.x1, 10, 5, 2)});
        ASSERT_EQ(sorted.depths.size(), 2u);
        // The last entry is the second quad in each case. At depth 1 it sorts last by depth, and
        // at depth 0 its larger texture number puts it behind the first quad.
        EXPECT_EQ(sorted.depths.back(), c.secondDepth) << "second starts at " << c.x0;
    }
}

TEST(CanvasBatchSort, AnOutOfPlaneRendererSitsAboveEverythingBeforeAndBelowEverythingAfter)
{
    // Placed far away from the others, so that its depth can come only from the flag and not from
    // an overlap.
    CanvasInstruction tilted = Quad(500, 500, 510, 510, 5, 1);
    tilted.inCanvasPlane = false;
    // Nothing overlaps, so without the barrier all four would batch at depth 0.
    const Sorted sorted =
        Sort({Quad(0, 0, 10, 10, 5, 1), Quad(20, 0, 30, 10, 5, 2), tilted, Quad(40, 0, 50, 10, 5, 1)});
    EXPECT_EQ(Sequences(sorted), (std::vector<int32_t>{0, 1, 2, 3}));
    // The barrier takes the highest depth so far plus one, 0 + 1 = 1, and whatever follows starts
    // one above it, at 2. The last quad therefore cannot join the first one, though material and
    // texture match and nothing overlaps.
    EXPECT_EQ(sorted.depths, (std::vector<int32_t>{0, 0, 1, 2}));
    EXPECT_EQ(UI::BatchBreakReasons(sorted.instructions[1], sorted.instructions[2]),
              uint32_t(UI::kCanvasBreakNotInPlane));
}

// An instruction spread over more than 4,096 cells is not entered in the grid but handled like an
// out-of-plane one. This bounds the work per instruction, whatever its size.
TEST(CanvasBatchSort, AnInstructionOverTooManyCellsIsABarrierNotAHang)
{
    // Cell size 1: the big quad covers 100 x 100 cells (past 4,096), the small one 4.
    CanvasInstruction big = Quad(0, 0, 100, 100, 5, 1);
    // Two billion cells along each side at cell size 1. Visiting them one by one would practically
    // never end, and the cell numbers multiplied would pass the range of 32 bits, so the count has
    // to be judged before any cell is touched.
    CanvasInstruction huge = Quad(-1.0e9f, -1.0e9f, 1.0e9f, 1.0e9f, 5, 1);
    const Sorted sorted =
        Sort({Quad(200, 200, 202, 202, 5, 1), big, huge, Quad(300, 300, 302, 302, 5, 1)}, 1);
    // Each of the two large quads is a barrier of its own, so consecutive barriers take 1 and 2
    // rather than sharing a depth, and the small quad after them starts at 3.
    EXPECT_EQ(sorted.depths, (std::vector<int32_t>{0, 1, 2, 3}));
    // A 64 x 64 quad is 4,096 cells: still sorted in the grid.
    const Sorted fits = Sort({Quad(0, 0, 64, 64, 5, 1), Quad(100, 100, 101, 101, 5, 1)}, 1);
    // The limit is inclusive: 64 x 64 = 4,096 cells still go through the grid, and the separate
    // second quad stays at depth 0 beside it.
    EXPECT_EQ(fits.depths, (std::vector<int32_t>{0, 0}));
}

// No quad overlaps another, so all have depth 0 and the later keys decide. Material -2 comes
// before 7, which needs a signed comparison; among the three of material 7, texture 1 comes before
// 3; the two that are alike in everything keep their input order, 0 before 3.
TEST(CanvasBatchSort, SortOrderIsDepthMaterialTextureSequence)
{
    const Sorted sorted = Sort({Quad(0, 0, 1, 1, 7, 3), Quad(10, 0, 11, 1, -2, 9), Quad(20, 0, 21, 1, 7, 1),
                                Quad(30, 0, 31, 1, 7, 3)});
    EXPECT_EQ(Sequences(sorted), (std::vector<int32_t>{1, 2, 0, 3}));
}

// The grid gives every instruction the depth of the plain rule over all earlier instructions since
// the last barrier: one above the highest overlapping one when one at that depth cannot batch with
// it, else that depth (0 without overlaps).
TEST(CanvasBatchSort, TheGridAgreesWithThePlainRuleOnRandomLayouts)
{
    // The seed is fixed, so a failure reported for an instruction and cell size comes up again on
    // the next run of the same build.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> position(0.0f, 400.0f);
    std::uniform_real_distribution<float> size(1.0f, 60.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    // The sizes cover both extremes. At 1 a quad spreads over many cells, and at 1000 all quads,
    // whose coordinates stay under 460, share a single cell. The depths must not depend on the
    // choice; the cell size affects the work done and the point at which a quad counts as too
    // large.
    for (int32_t cellSize : {1, 7, 50, 1000})
    {
        std::vector<CanvasInstruction> input;
        for (int i = 0; i < 300; ++i)
        {
            const float x = position(random), y = position(random);
            // The compiler is free to choose the order in which these arguments draw from the
            // generator, so layouts may differ between compilers. The comparison does not mind,
            // because the expected depths are worked out from the same input.
            CanvasInstruction instruction = Quad(x, y, x + size(random), y + size(random),
                                                 5 + pick(random) % 2, uint32_t(pick(random) % 3));
            // False only when the index is a multiple of 50 and the draw is 0, so at most six of
            // the 300 instructions become barriers. Fewer barriers leave long stretches between
            // them in which overlaps can pile up.
            instruction.inCanvasPlane = pick(random) != 0 || i % 50 != 0;
            input.push_back(instruction);
        }
        const Sorted sorted = Sort(input, cellSize);
        // Puts the depths back into input order, because the plain rule below runs over the
        // instructions as they were submitted.
        std::vector<int32_t> depthOf(input.size());
        for (size_t k = 0; k < sorted.instructions.size(); ++k)
            depthOf[size_t(sorted.instructions[k].sequence)] = sorted.depths[k];

        // The plain rule, with the grid's barrier rule for instructions over more than 4,096 cells.
        auto cells = [&](const CanvasInstruction& c)
        {
            // Cells touched along x, from the floor of the left edge to the ceiling of the right
            // one. At cell size 7 a quad from 3 to 10 gives 2 - 0 = 2. With sides under 60 even
            // cell size 1 gives at most 61 x 61 = 3,721 cells, so the barriers in these layouts
            // come from inCanvasPlane.
            const double w =
                std::ceil(double(c.rectB.x) / cellSize) - std::floor(double(c.rectA.x) / cellSize);
            const double h =
                std::ceil(double(c.rectB.y) / cellSize) - std::floor(double(c.rectA.y) / cellSize);
            return w * h;
        };
        // running is the highest depth handed out so far, and base is the depth at which the
        // current stretch between barriers starts. The list since holds the in-plane instructions
        // of that stretch, and relative holds their depths counted from base.
        int32_t running = 0, base = 0;
        bool afterBarrier = false;
        std::vector<size_t> since;
        std::vector<int32_t> relative(input.size(), 0);
        for (size_t i = 0; i < input.size(); ++i)
        {
            const CanvasInstruction& c = input[i];
            int32_t expected;
            if (!c.inCanvasPlane || cells(c) > 4096.0)
            {
                // Raising running itself gives each of several barriers in a row its own depth.
                // With 3 as the highest depth so far, two barriers take 4 and 5 and the next
                // in-plane instruction starts at 6.
                expected = ++running;
                afterBarrier = true;
            }
            else
            {
                // The reset waits for the first in-plane instruction after the barrier, so a run
                // of barriers causes one reset. Clearing the list keeps instructions below the
                // barrier from being compared again; the barrier already separates them.
                if (afterBarrier)
                {
                    since.clear();
                    base = running + 1;
                    running = base;
                    afterBarrier = false;
                }
                // -1 stands for no overlap found yet. It lies below any relative depth, so the
                // first overlapping instruction replaces it.
                int32_t highest = -1;
                bool broken = false;
                for (size_t j : since)
                {
                    const CanvasInstruction& e = input[j];
                    const bool overlaps = e.rectA.x < c.rectB.x && e.rectA.y < c.rectB.y &&
                                          e.rectA.z < c.rectB.z && e.rectA.w < c.rectB.w;
                    // An overlapping instruction below the highest depth found so far has no say:
                    // the new one will sit at or above that highest depth in any case, and so
                    // above the lower one.
                    if (!overlaps || relative[j] < highest)
                        continue;
                    const bool breaks = UI::BatchBreakReasons(e, c) != 0;
                    // A higher overlap starts the verdict afresh, while an equal one can only add
                    // a reason to break. One instruction at the highest depth that cannot batch
                    // with the new one is enough to push it up.
                    if (relative[j] > highest)
                    {
                        highest = relative[j];
                        broken = breaks;
                    }
                    else
                        broken = broken || breaks;
                }
                // For example, overlaps at relative depths 1 and 2 give 2 when the one at 2 can
                // batch with the new instruction, even if the one at 1 cannot. They give 3 when
                // the one at 2 cannot.
                relative[i] = highest < 0 ? 0 : (broken ? highest + 1 : highest);
                expected = base + relative[i];
                // A maximum, not an assignment: an instruction without overlaps returns to base,
                // and the next barrier must still clear the highest one before it.
                running = std::max(running, expected);
                since.push_back(i);
            }
            // Stops at the first difference, because later depths build on earlier ones and would
            // only repeat the same error.
            ASSERT_EQ(depthOf[i], expected) << "instruction " << i << " at cell size " << cellSize;
        }
    }
}

// ---- Merge ----

TEST(CanvasBatchMerge, APlaceholderMakesABatchWithoutSubBatches)
{
    CanvasInstruction placeholder;
    placeholder.placeholder = true;
    placeholder.visible = true;
    Merged merged;
    // The quads on both sides could batch with each other, so three batches rather than two show
    // that nothing is merged across a placeholder. Its place in the order is kept for whatever is
    // drawn there.
    Merge(merged, {Quad(0, 0, 1, 1, 5, 1), placeholder, Quad(0, 0, 1, 1, 5, 1)});
    ASSERT_EQ(merged.block.batches.size(), 3u);
    EXPECT_FALSE(merged.block.batches[0].placeholder);
    EXPECT_TRUE(merged.block.batches[1].placeholder);
    EXPECT_EQ(merged.block.batches[1].subBatchCount, 0);
    // With no sub-batch of its own, the placeholder still records where its slots would begin:
    // slot 0 went to the first quad, so it gets 1, and the batch after it starts at the same slot.
    EXPECT_EQ(merged.block.batches[1].firstSubBatch, 1);
    EXPECT_FALSE(merged.draws[1].valid);
    EXPECT_EQ(merged.block.batches[2].subBatchCount, 1);
}

// Indices are 16 bits wide, so a sub-batch is closed before it would pass 65535 vertices. Six
// instructions of 10000 fit; the seventh would make 70000 and opens a second sub-batch in the same
// batch, since material and texture have not changed.
TEST(CanvasBatchMerge, SeventyThousandVerticesMakeTwoSubBatches)
{
    std::vector<CanvasInstruction> instructions;
    for (int i = 0; i < 7; ++i)
        instructions.push_back(Quad(float(i) * 10.0f, 0, float(i) * 10.0f + 5.0f, 5, 5, 1, 10000));
    Merged merged;
    Merge(merged, instructions);
    ASSERT_EQ(merged.block.batches.size(), 1u);
    ASSERT_EQ(merged.block.batches[0].subBatchCount, 2);
    EXPECT_EQ(merged.block.subBatches[0].range.vertexCount, 60000u);
    EXPECT_LE(merged.block.subBatches[0].range.vertexCount, UI::kCanvasMaxSubBatchVertices);
    EXPECT_EQ(merged.block.subBatches[1].range.firstVertex, 60000u);
    EXPECT_EQ(merged.block.subBatches[1].range.vertexCount, 10000u);
    // Indices of the second sub-batch start at its own first vertex.
    EXPECT_EQ(merged.draws[6].subBatchFirstVertex, 60000u);
}

// An instruction larger than any sub-batch (were one to reach the merge) is not drawn and does not
// keep the merge opening empty sub-batches; the rest still batch.
TEST(CanvasBatchMerge, AnInstructionLargerThanASubBatchIsSkippedNotLoopedOn)
{
    // 65536 is one vertex past the limit, so it would not fit even an empty sub-batch, and a merge
    // that merely opened a new one and tried again would never get on. The quads before and after
    // share one range of 4 + 4 vertices, as though nothing stood between them.
    Merged merged;
    Merge(merged, {Quad(0, 0, 1, 1, 5, 1), Quad(2, 0, 3, 1, 5, 1, 65536), Quad(4, 0, 5, 1, 5, 1, 70000),
                   Quad(6, 0, 7, 1, 5, 1)});
    ASSERT_EQ(merged.block.batches.size(), 1u);
    EXPECT_EQ(merged.block.batches[0].subBatchCount, 1);
    EXPECT_EQ(merged.block.subBatches[0].range.vertexCount, 8u);
    EXPECT_TRUE(merged.draws[0].valid);
    EXPECT_FALSE(merged.draws[1].valid);
    EXPECT_FALSE(merged.draws[2].valid);
    EXPECT_TRUE(merged.draws[3].valid);
    EXPECT_EQ(merged.draws[3].subBatchFirstVertex, 0u);
}

// Clip rectangles of neighbouring elements are often computed along different paths and differ in
// the last bits; comparing them exactly would split sub-batches for nothing. A difference of
// 0.0000005 is accepted, while 0.00001 counts as another rectangle.
TEST(CanvasBatchMerge, ClipRectanglesWithinAMillionthShareASubBatch)
{
    struct Case
    {
        float offset;
        int32_t subBatches;
    };
    const Case cases[] = {{0.0000005f, 1}, {0.00001f, 2}};
    for (const Case& c : cases)
    {
        CanvasInstruction a = Quad(0, 0, 10, 10, 5, 1);
        CanvasInstruction b = Quad(20, 0, 30, 10, 5, 1);
        a.clipping = b.clipping = true;
        a.clipRect = Vector4f(1.0f, 2.0f, 100.0f, 50.0f);
        // Only one component differs, so the result depends on that offset alone. Added to 1.0,
        // the smaller offset is still a few representable steps of a float and does not vanish in
        // rounding.
        b.clipRect = Vector4f(1.0f + c.offset, 2.0f, 100.0f, 50.0f);
        Merged merged;
        Merge(merged, {a, b});
        ASSERT_EQ(merged.block.batches.size(), 1u);
        EXPECT_EQ(merged.block.batches[0].subBatchCount, c.subBatches) << "offset " << c.offset;
        // Holds the sort's view against the merge's: the pair must count as batchable exactly when
        // the merge puts both into one sub-batch. If the two disagreed, depths would be chosen for
        // draws that are then split.
        EXPECT_EQ(UI::BatchBreakReasons(a, b) == 0, c.subBatches == 1);
    }
}

// BatchBreakReasons gives the first reason that applies, not a combination. Several cases
// therefore change two things at once, and the expected value shows which of them is checked
// first.
TEST(CanvasBatchMerge, BreakReasonsComeInTableOrder)
{
    const CanvasInstruction base = Quad(0, 0, 1, 1, 5, 1);
    struct Case
    {
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(CanvasInstruction&);
        uint32_t reason;
    };
    const Case cases[] = {
        {[](CanvasInstruction& i) { i.inCanvasPlane = false; }, UI::kCanvasBreakNotInPlane},
        {[](CanvasInstruction& i) { i.placeholder = true; }, UI::kCanvasBreakPlaceholder},
        {[](CanvasInstruction& i)
         {
             // The texture differs as well, but the material is reported, so it is compared before
             // the texture.
             i.material = 6;
             i.mainTexture = 2;
         },
         UI::kCanvasBreakMaterial},
        {[](CanvasInstruction& i)
         {
             // Clipping is reported although the texture also differs, which places it ahead of
             // the texture in the order.
             i.clipping = true;
             i.mainTexture = 2;
         },
         UI::kCanvasBreakClipping},
        {[](CanvasInstruction& i)
         {
             // Both texture differences are present and the texture itself wins. The case after
             // this one changes the alpha-only flag alone to show that it is a reason in its own
             // right, and the last shows that a different alphaTexture does not break a batch.
             i.mainTexture = 2;
             i.alphaOnlyTexture = true;
         },
         UI::kCanvasBreakTexture},
        {[](CanvasInstruction& i) { i.alphaOnlyTexture = true; }, UI::kCanvasBreakAlphaOnly},
        {[](CanvasInstruction& i) { i.alphaTexture = 9; }, 0u},
    };
    for (const Case& c : cases)
    {
        // Starts from a fresh copy each time, so that changes from one case do not leak into the
        // next.
        CanvasInstruction later = base;
        c.change(later);
        EXPECT_EQ(UI::BatchBreakReasons(base, later), c.reason);
    }
    EXPECT_EQ(UI::BatchBreakReasons(base, base), 0u);
}

TEST(CanvasBatchMerge, ColoursAreQuantisedAndConvertedInLinearSpace)
{
    CanvasInstruction grey = Quad(0, 0, 1, 1, 5, 1);
    grey.colour = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    grey.alphaMultiplier = 0.5f;
    {
        Merged merged;
        Merge(merged, {grey}, ColorRGBAf(1, 1, 1, 1), true);
        const ColorRGBAf& c = merged.draws[0].colour;
        EXPECT_NEAR(c.r, 0.214f, 0.0005f);
        EXPECT_NEAR(c.g, 0.214f, 0.0005f);
        EXPECT_NEAR(c.b, 0.214f, 0.0005f);
        EXPECT_FLOAT_EQ(c.a, 0.25f); // alpha is not converted; times the multiplier
    }
    {
        CanvasInstruction white = Quad(0, 0, 1, 1, 5, 1);
        Merged merged;
        Merge(merged, {white}, ColorRGBAf(1, 1, 1, 0.5f), false);
        EXPECT_FLOAT_EQ(merged.draws[0].colour.a, 128.0f / 255.0f);
        EXPECT_FLOAT_EQ(merged.draws[0].colour.r, 1.0f);
    }
    struct Case
    {
        float in, out;
    };
    // The points sit where the curve changes its formula: 0.04045 is the last value of the
    // straight part, divided by 12.92, and 2.0 lies above 1, where a plain power of 2.2 applies
    // (about 4.59). 0 and 1 must map to themselves.
    const Case curve[] = {
        {0.04045f, 0.04045f / 12.92f}, {1.0f, 1.0f}, {2.0f, std::pow(2.0f, 2.2f)}, {0.0f, 0.0f}};
    for (const Case& c : curve)
        EXPECT_FLOAT_EQ(UI::CanvasGammaToLinear(c.in), c.out) << c.in;
}

// ---- Records, instructions and geometry ----

namespace
{
// A quad mesh (positions, colours, one coordinate set) of the given size in renderer space.
SharedMeshData* QuadMesh(float width, float height, uint8_t alpha = 255, bool normals = false)
{
    // The mesh comes back with one reference, which belongs to the caller and has to be given back
    // with SharedMeshDataRelease. Records and instructions made from it hold references of their
    // own.
    SharedMeshData* mesh = SharedMeshDataConstruct(kMemVertexData);
    uint32_t channels = VertexChannelBit(VertexChannel::kPosition) | VertexChannelBit(VertexChannel::kColor) |
                        VertexChannelBit(VertexChannel::kTexCoord0);
    if (normals)
        channels |= VertexChannelBit(VertexChannel::kNormal);
    EXPECT_TRUE(mesh->vertexData.Resize(4, channels, 0));
    uint32_t stride = 0;
    // The call also fills in the stride. Channels are interleaved, so each element is reached by
    // adding whole strides, and the pointer is only good for the channel it was asked for.
    uint8_t* positions = mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    // The corners go round the quad from the origin, up, across and down, which is the order the
    // index list 0, 1, 2, 2, 3, 0 relies on. A width or height of 0 gives a degenerate quad, used
    // for the visibility rules.
    const float corners[4][3] = {{0, 0, 0}, {0, height, 0}, {width, height, 0}, {width, 0, 0}};
    for (int i = 0; i < 4; ++i)
        std::memcpy(positions + i * stride, corners[i], sizeof(corners[i]));
    uint8_t* colours = mesh->vertexData.GetChannelPointer(VertexChannel::kColor, stride);
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t c[4] = {255, 128, 0, alpha};
        std::memcpy(colours + i * stride, c, 4);
    }
    if (normals)
    {
        uint8_t* n = mesh->vertexData.GetChannelPointer(VertexChannel::kNormal, stride);
        for (int i = 0; i < 4; ++i)
        {
            // Points along y on purpose, so that it can be told apart from the (0, 0, -1) that the
            // geometry writer supplies for meshes without normals.
            const float up[3] = {0, 1, 0};
            std::memcpy(n + i * stride, up, sizeof(up));
        }
    }
    EXPECT_TRUE(mesh->ResizeIndices16(6));
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    std::memcpy(mesh->GetIndices16(), indices, sizeof(indices));
    SubMesh subMesh;
    subMesh.indexCount = 6;
    subMesh.vertexCount = 4;
    mesh->SetSingleSubMesh(subMesh);
    return mesh;
}

// Builds a record by hand in the state a renderer would leave it. The record takes its own
// reference to the mesh, and whoever receives the record either destroys it or hands it to a
// canvas.
UI::CanvasSourceRecord* QuadRecord(SharedMeshData* mesh, const Matrix4x4f& matrix)
{
    UI::CanvasSourceRecord* record = UI::CreateCanvasSourceRecord(0);
    UI::SetCanvasRecordMesh(*record, mesh);
    record->subMeshCount = 1;
    record->subMeshes[0] = mesh->subMeshes[0];
    record->materials[0] = 1;
    record->liveMaterials = 1;
    record->matrix = matrix;
    uint32_t stride = 0;
    const uint8_t* p = mesh->vertexData.GetChannelPointer(VertexChannel::kPosition, stride);
    // The local bounds are gathered from the actual positions and must be complete, with the
    // matrix set, before UpdateRecordBounds runs, because the canvas-space bounds and rectangles
    // are derived from both.
    for (uint32_t i = 0; i < mesh->vertexData.GetVertexCount(); ++i)
    {
        Vector3f v;
        std::memcpy(&v, p + i * stride, sizeof(v));
        record->localBounds.Encapsulate(v);
    }
    UI::UpdateRecordBounds(*record);
    return record;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    Matrix4x4fSetIdentity(m);
    return m;
}
} // namespace

// The matrix is stored column by column, so elements 12 and 14 are the x and z translation. A quad
// of width 10 moved by 5 covers x 5 to 15, which gives rectA.x = 5 and the negated far edge
// rectA.z = -15.
TEST(CanvasRecords, BoundsRectanglesAndThePlane)
{
    SharedMeshData* mesh = QuadMesh(10, 20);
    Matrix4x4f moved = Identity();
    moved.m_Data[12] = 5.0f;
    moved.m_Data[14] = 0.0005f;
    UI::CanvasSourceRecord* record = QuadRecord(mesh, moved);
    EXPECT_EQ(record->rectA.x, 5.0f);
    EXPECT_EQ(record->rectA.z, -15.0f);
    EXPECT_EQ(record->rectB.y, 20.0f);
    EXPECT_EQ(record->rectB.w, -0.0f);
    EXPECT_TRUE(record->inCanvasPlane);
    // The plane test has a tolerance: an offset of 0.0005 still counts as in the plane, and 0.002
    // does not. Changing the matrix alone has no effect on the flag; the bounds have to be updated
    // afterwards.
    record->matrix.m_Data[14] = 0.002f;
    UI::UpdateRecordBounds(*record);
    EXPECT_FALSE(record->inCanvasPlane);
    UI::DestroyCanvasSourceRecord(record);
    // Back to the caller's single reference, so destroying the record gave back the one it took.
    EXPECT_EQ(mesh->refCount.load(), 1);
    SharedMeshDataRelease(mesh);
}

TEST(CanvasRecords, VisibilityRulesPerRenderMode)
{
    struct Case
    {
        const char* name;
        float width, height;
        bool notWorldSpace;
        void (*change)(UI::CanvasSourceRecord&);
        bool visible;
    };
    // Zero width or height hides a quad on a screen canvas only. The range cases go just past the
    // mesh: 5 vertices where there are 4, and 6 indices of 2 bytes starting at byte 2, which end
    // at 14 in a 12-byte index buffer. Such ranges must be refused here, because the geometry jobs
    // later read the mesh by them.
    const Case cases[] = {
        {"plain quad on a screen canvas", 10, 10, true, nullptr, true},
        {"zero height on a screen canvas", 10, 0, true, nullptr, false},
        {"zero width on a screen canvas", 0, 10, true, nullptr, false},
        {"zero height in world space", 10, 0, false, nullptr, true},
        {"colour alpha 0", 10, 10, false, [](UI::CanvasSourceRecord& r) { r.colour.a = 0.0f; }, false},
        {"group alpha 0", 10, 10, false, [](UI::CanvasSourceRecord& r) { r.alphaMultiplier = 0.0f; }, false},
        {"culled", 10, 10, false, [](UI::CanvasSourceRecord& r) { r.culled = true; }, false},
        {"material gone", 10, 10, false, [](UI::CanvasSourceRecord& r) { r.liveMaterials = 0; }, false},
        {"sub-mesh past the count", 10, 10, false, [](UI::CanvasSourceRecord& r) { r.subMeshCount = 0; },
         false},
        {"vertex range past the mesh", 10, 10, false,
         [](UI::CanvasSourceRecord& r) { r.subMeshes[0].vertexCount = 5; }, false},
        {"index range past the mesh", 10, 10, false,
         [](UI::CanvasSourceRecord& r) { r.subMeshes[0].firstByte = 2; }, false},
        {"non-finite bounds", 10, 10, false,
         [](UI::CanvasSourceRecord& r)
         {
             r.matrix.m_Data[12] = INFINITY;
             UI::UpdateRecordBounds(r);
         },
         false},
        {"opaque mesh, cull transparent", 10, 10, false,
         [](UI::CanvasSourceRecord& r) { r.cullTransparent = true; }, true},
    };
    for (const Case& c : cases)
    {
        // A new mesh and record for each case, since the change functions edit the record in
        // place.
        SharedMeshData* mesh = QuadMesh(c.width, c.height);
        UI::CanvasSourceRecord* record = QuadRecord(mesh, Identity());
        if (c.change != nullptr)
            c.change(*record);
        CanvasInstruction instruction;
        EXPECT_EQ(UI::BuildInstruction(instruction, *record, 0, c.notWorldSpace), c.visible) << c.name;
        EXPECT_EQ(instruction.visible, c.visible) << c.name;
        // One reference is held here and one by the record; a visible instruction takes a third to
        // keep the mesh alive until it is released. A refused instruction must take none, or the
        // mesh would leak.
        EXPECT_EQ(mesh->refCount.load(), c.visible ? 3 : 2) << c.name;
        // Called for refused instructions as well, so releasing one that never took a mesh must do
        // nothing.
        UI::ReleaseInstruction(instruction);
        UI::DestroyCanvasSourceRecord(record);
        SharedMeshDataRelease(mesh);
    }
}

TEST(CanvasRecords, CullTransparentFollowsTheVertexAlphas)
{
    SharedMeshData* mesh = QuadMesh(10, 10, 0);
    UI::CanvasSourceRecord* record = QuadRecord(mesh, Identity());
    record->cullTransparent = true;
    CanvasInstruction instruction;
    EXPECT_FALSE(UI::BuildInstruction(instruction, *record, 0, true));
    uint32_t stride = 0;
    // The alpha byte of the third vertex: two strides on, fourth byte of the colour. A single
    // vertex that is not fully transparent is enough to keep the mesh, since it fades across its
    // triangle and can be seen.
    mesh->vertexData.GetChannelPointer(VertexChannel::kColor, stride)[stride * 2 + 3] = 255;
    EXPECT_TRUE(UI::BuildInstruction(instruction, *record, 0, true));
    UI::ReleaseInstruction(instruction);
    UI::DestroyCanvasSourceRecord(record);
    SharedMeshDataRelease(mesh);
}

TEST(CanvasRecords, OversizedSubMeshIsNotAnInstruction)
{
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::CanvasSourceRecord* record = QuadRecord(mesh, Identity());
    record->subMeshes[0].vertexCount = 65536;
    // Nothing is released for the instruction afterwards, because a refused build takes no
    // reference to the mesh.
    CanvasInstruction instruction;
    EXPECT_FALSE(UI::BuildInstruction(instruction, *record, 0, false));
    UI::DestroyCanvasSourceRecord(record);
    SharedMeshDataRelease(mesh);
}

TEST(CanvasRecords, TotalsFollowTheRenderersShare)
{
    SharedMeshData* mesh = QuadMesh(10, 10);
    struct Case
    {
        bool culled, pop;
        uint32_t vertices, indices;
    };
    // A pop draw submits the same mesh a second time, so 4 vertices and 6 indices count as 8 and
    // 12. Culling comes first: a culled renderer adds nothing, with or without the pop draw.
    const Case cases[] = {
        {false, false, 4, 6}, {true, false, 0, 0}, {false, true, 8, 12}, {true, true, 0, 0}};
    for (const Case& c : cases)
    {
        const UI::CanvasRendererTotals totals = UI::ComputeCanvasRendererTotals(mesh, c.culled, c.pop);
        EXPECT_EQ(totals.vertexCount, c.vertices);
        EXPECT_EQ(totals.indexCount, c.indices);
    }
    EXPECT_EQ(UI::ComputeCanvasRendererTotals(nullptr, false, true).vertexCount, 0u);
    UI::CanvasData data;
    UI::CanvasRendererTotals share;
    // The share remembers what this renderer last added. An update takes the old share out and
    // puts the new one in, so the total goes from 0 to 8 and then to 4, not to 12.
    UI::UpdateCanvasTotals(data, share, UI::ComputeCanvasRendererTotals(mesh, false, true));
    EXPECT_EQ(data.vertexCount, 8u);
    UI::UpdateCanvasTotals(data, share, UI::ComputeCanvasRendererTotals(mesh, false, false));
    EXPECT_EQ(data.vertexCount, 4u);
    EXPECT_EQ(data.indexCount, 6u);
    // A total never goes below zero, even when the canvas was reset meanwhile.
    data.vertexCount = 1;
    // The total holds 1 while the share still claims 4. The counts are unsigned, so a plain
    // subtraction would wrap round to more than four billion; the result stops at 0 instead.
    UI::UpdateCanvasTotals(data, share, UI::CanvasRendererTotals());
    EXPECT_EQ(data.vertexCount, 0u);
    EXPECT_EQ(data.indexCount, 0u);
    SharedMeshDataRelease(mesh);
}

TEST(CanvasGeometry, StrideAndChannelMaskFollowTheChannels)
{
    struct Case
    {
        int32_t channels;
        uint32_t stride, mask;
    };
    // Strides and masks add up flag by flag. Flag 8 adds 12 bytes to the 24 that are there with no
    // flag, flag 16 adds 16, and both together give 24 + 12 + 16 = 52. The masks combine the same
    // way: 0x19 with 0x02 and 0x04 is 0x1f. A change to one function without the other would make
    // the vertex declaration disagree with the written data.
    const Case cases[] = {{0, 24, 0x19},  {8, 36, 0x1b}, {16, 40, 0x1d},
                          {24, 52, 0x1f}, {1, 32, 0x39}, {31, 76, 0xff}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(UI::CanvasVertexStride(c.channels), c.stride) << c.channels;
        EXPECT_EQ(UI::CanvasVertexChannelMask(c.channels), c.mask) << c.channels;
    }
}

TEST(CanvasGeometry, VerticesAreTransformedColouredAndIndicesRelative)
{
    SharedMeshData* plain = QuadMesh(10, 10);
    SharedMeshData* withNormals = QuadMesh(10, 10, 255, true);
    // A quarter turn about x: (0, 0, -1) becomes (0, 1, 0); (0, 1, 0) becomes (0, 0, 1).
    Matrix4x4f turn = Identity();
    // These entries give x' = x + 100, y' = -z and z' = y. The translation is there to show that
    // it moves positions and leaves normals alone.
    turn.Get(1, 1) = 0.0f;
    turn.Get(1, 2) = -1.0f;
    turn.Get(2, 1) = 1.0f;
    turn.Get(2, 2) = 0.0f;
    turn.Get(0, 3) = 100.0f;
    UI::CanvasDrawRecord records[3];
    for (UI::CanvasDrawRecord& r : records)
    {
        r.vertexCount = 4;
        r.indexCount = 6;
        r.matrix = turn;
        r.valid = true;
        r.colour = ColorRGBAf(1.0f, 0.5f, 1.0f, 0.5f);
    }
    records[0].mesh = plain;
    records[1].mesh = withNormals;
    // An invalid record takes no room in the output: the third record's vertices follow at vertex
    // 4 and its indices at index 6, directly behind the first record's.
    records[1].valid = false; // skipped
    records[2].mesh = withNormals;
    records[2].subBatchFirstVertex = 4; // a second sub-batch starting at vertex 4
    const int32_t channels = UI::kCanvasChannelNormal;
    const uint32_t stride = UI::CanvasVertexStride(channels);
    // Filled with a pattern the writer would not produce here, so that untouched bytes can be told
    // from written ones.
    std::vector<uint8_t> vertices(stride * 8, 0xCD);
    std::vector<uint16_t> indices(12, 0xCDCD);
    UI::WriteCanvasGeometry(records, 3, false, channels, vertices.data(), 8, indices.data(), 12);
    // Copies the bytes out instead of casting the pointer, since the byte vector holds no float
    // objects.
    auto floatAt = [&](uint32_t vertex, uint32_t offset)
    {
        float value;
        std::memcpy(&value, vertices.data() + vertex * stride + offset, sizeof(float));
        return value;
    };
    // Vertex 1 of the first record: (0, 10, 0) turned is (100, 0, 10).
    EXPECT_FLOAT_EQ(floatAt(1, 0), 100.0f);
    EXPECT_FLOAT_EQ(floatAt(1, 4), 0.0f);
    EXPECT_FLOAT_EQ(floatAt(1, 8), 10.0f);
    // Normals: the mesh without normals gets (0, 0, -1) turned, the one with (0, 1, 0) turned.
    EXPECT_FLOAT_EQ(floatAt(0, 16), 1.0f);
    // With normals the layout is position at 0, normal at 12 and colour at 24, so offsets 16 and
    // 20 are the normal's y and z. The supplied (0, 0, -1) turns into (0, 1, 0).
    EXPECT_FLOAT_EQ(floatAt(0, 20), 0.0f);
    EXPECT_FLOAT_EQ(floatAt(4, 16), 0.0f);
    EXPECT_FLOAT_EQ(floatAt(4, 20), 1.0f);
    // Colour bytes: mesh (255, 128, 0, 255) times (1, 0.5, 1, 0.5).
    const uint8_t* colour = vertices.data() + 24;
    EXPECT_EQ(colour[0], 255);
    // Products are rounded to the nearest byte: 128 x 0.5 = 64, and for the alpha 255 x 0.5 =
    // 127.5 becomes 128.
    EXPECT_EQ(colour[1], 64);
    EXPECT_EQ(colour[2], 0);
    EXPECT_EQ(colour[3], 128);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6),
              (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // These vertices sit at 4 to 7 in the buffer, but the indices are counted from
    // subBatchFirstVertex, so 4 - 4 = 0 and the list looks the same as the first one.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 6, indices.end()),
              (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
    // Too little room: the record is skipped, nothing is written past the end.
    std::vector<uint8_t> small(stride * 3, 0xCD);
    // Room for 3 vertices and a record of 4: the record is dropped whole and not cut short,
    // because its indices would then point at vertices that were never written.
    UI::WriteCanvasGeometry(records, 1, false, channels, small.data(), 3, indices.data(), 12);
    EXPECT_EQ(small[0], 0xCD);
    SharedMeshDataRelease(plain);
    SharedMeshDataRelease(withNormals);
}

// ---- A whole build ----

namespace
{
// Runs canvas builds against a device that keeps buffer contents in memory, where they can be
// compared. No renderer hooks are installed, so records are put on the canvases by hand and no
// renderer components are needed.
class CanvasBuildTest : public enginetests::EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        // The device is a global, so the one found here is kept and put back in TearDown for the
        // tests that follow.
        m_PreviousDevice = GetGfxDevicePtr();
        SetGfxDevice(&m_Device);
        UI::InstallCanvasBatching(nullptr);
    }
    void TearDown() override
    {
        // The canvases go while the batching code and the device that made their buffers are there.
        for (GameObject* gameObject : m_Canvases)
            DestroyObjectImmediately(gameObject);
        UI::UninstallCanvasBatching();
        SetGfxDevice(m_PreviousDevice);
        EngineTest::TearDown();
    }
    // Each canvas is listed for TearDown, which destroys it. If the component cannot be added the
    // result is null after a recorded failure, so callers check it before going on.
    UI::Canvas* NewCanvas()
    {
        GameObject* gameObject = NewGameObject("Canvas");
        m_Canvases.push_back(gameObject);
        core::string error;
        auto* canvas = static_cast<UI::Canvas*>(
            AddComponent(*gameObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
        EXPECT_NE(canvas, nullptr) << error.c_str();
        return canvas;
    }
    // Adds a record of the mesh at x to the canvas (material: the canvas itself, any live object).
    void AddQuad(UI::Canvas& canvas, SharedMeshData* mesh, float x, uint32_t texture)
    {
        Matrix4x4f m = Identity();
        m.m_Data[12] = x;
        UI::CanvasSourceRecord* record = QuadRecord(mesh, m);
        // The helper's placeholder id 1 is replaced, because a build looks for a live object
        // behind the id and would otherwise treat the material as gone.
        record->materials[0] = canvas.GetInstanceID();
        record->mainTexture = texture;
        UI::CanvasData& data = canvas.GetCanvasData();
        // Read before the record is appended, so the first one gets 0. The canvas's list holds the
        // record from here on; the caller keeps only its own mesh reference.
        record->sequence = int32_t(data.sourceRecords.size());
        data.sourceRecords.push_back(record);
        UI::CanvasRendererTotals share;
        UI::UpdateCanvasTotals(data, share, UI::ComputeCanvasRendererTotals(mesh, false, false));
    }
    // Schedules the build and waits for it at once. The request points to the canvas's own record
    // list and does not copy it, so the list must stay as it is until the wait returns.
    void Build(UI::Canvas& canvas)
    {
        UI::CanvasBatchRequest request;
        request.screenSpace = true;
        request.records = &canvas.GetCanvasData().sourceRecords;
        UI::ScheduleCanvasBatchBuild(canvas, request);
        UI::WaitForCanvasGeometry(canvas);
    }
    MemoryGfxDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    std::vector<GameObject*> m_Canvases;
};
} // namespace

TEST_F(CanvasBuildTest, ABuildOnTheJobSystemWritesTheCanvasBuffers)
{
    JobSystemScope jobs(1);
    UI::Canvas* canvas = NewCanvas();
    ASSERT_NE(canvas, nullptr);
    SharedMeshData* mesh = QuadMesh(10, 10);
    AddQuad(*canvas, mesh, 0.0f, 1);
    AddQuad(*canvas, mesh, 5.0f, 2);  // overlaps the first with another texture
    AddQuad(*canvas, mesh, 50.0f, 1); // batches with the first
    Build(*canvas);
    UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*canvas);
    ASSERT_NE(block, nullptr);
    // The quads cover x 0 to 10, 5 to 15 and 50 to 60. The second overlaps the first with another
    // texture and goes to depth 1, the third joins the first at depth 0, and since the material is
    // the same for all, one batch with two sub-batches results.
    ASSERT_EQ(block->batches.size(), 1u);
    ASSERT_EQ(block->batches[0].subBatchCount, 2);
    EXPECT_EQ(block->subBatches[0].range.vertexCount, 8u);
    EXPECT_EQ(block->subBatches[1].range.vertexCount, 4u);
    EXPECT_EQ(canvas->GetBatchData().bounds.max.x, 60.0f);
    ASSERT_NE(block->buffers, nullptr);
    const std::vector<uint8_t>& vertices = m_Device.memory[block->buffers->vertexBuffer];
    // 12 vertices of 24 bytes each, the stride without optional channels. The data follows the
    // sorted order, so vertices 4 to 7 are the third quad and 8 to 11 the second.
    ASSERT_EQ(vertices.size(), 12u * 24u);
    float x;
    std::memcpy(&x, vertices.data() + 4 * 24, sizeof(x)); // first vertex of the third quad
    EXPECT_EQ(x, 50.0f);
    std::memcpy(&x, vertices.data() + 8 * 24, sizeof(x)); // the second texture's quad comes last
    EXPECT_EQ(x, 5.0f);
    // Rebuilding keeps the unshared buffers.
    GfxBuffer* before = block->buffers->vertexBuffer;
    Build(*canvas);
    EXPECT_EQ(UI::FindCanvasBatchBlock(*canvas)->buffers->vertexBuffer, before);
    EXPECT_EQ(mesh->refCount.load(), 4); // ours and three records: the jobs gave theirs back
    // Dropping the geometry takes the block with it, so the pointer found earlier must not be used
    // after this.
    canvas->DiscardGeneratedGeometry();
    EXPECT_EQ(UI::FindCanvasBatchBlock(*canvas), nullptr);
    SharedMeshDataRelease(mesh);
}

TEST_F(CanvasBuildTest, AnOversizedMeshIsReportedOnceAndNotDrawn)
{
    UI::Canvas* canvas = NewCanvas();
    ASSERT_NE(canvas, nullptr);
    ExemptMemoryLabelFromThisTest(kMemDefault);
    SharedMeshData* mesh = QuadMesh(10, 10);
    AddQuad(*canvas, mesh, 0.0f, 1);
    AddQuad(*canvas, mesh, 20.0f, 1);
    auto* big = static_cast<UI::CanvasSourceRecord*>(canvas->GetCanvasData().sourceRecords[0]);
    // Edited after the quad was added, so the totals still count 4 vertices and the build itself
    // is what notices the size.
    big->subMeshes[0].vertexCount = 70000;
    LogCapture log;
    // Built twice on purpose. The message must come once in all and not with each rebuild, or an
    // animated canvas would fill the log.
    Build(*canvas);
    Build(*canvas);
    EXPECT_EQ(
        log.Count("A UI mesh of 70000 vertices is more than one canvas batch holds (65535) and is not drawn"),
        1u);
    UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*canvas);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->batches.size(), 1u);
    // The 4 vertices of the other quad: refusing one mesh does not keep the rest of the canvas
    // from being drawn.
    EXPECT_EQ(block->subBatches[0].range.vertexCount, 4u);
    SharedMeshDataRelease(mesh);
}

TEST_F(CanvasBuildTest, AnInvisibleCanvasBuildsNothing)
{
    UI::Canvas* canvas = NewCanvas();
    ASSERT_NE(canvas, nullptr);
    SharedMeshData* mesh = QuadMesh(10, 10);
    AddQuad(*canvas, mesh, 0.0f, 1);
    UI::CanvasBatchRequest request;
    request.records = nullptr; // inherited alpha 0
    // The canvas does have a record, but the request carries no list, and that decides. A block is
    // still made, empty, so that whoever looks it up afterwards finds a finished build with
    // nothing to draw.
    UI::ScheduleCanvasBatchBuild(*canvas, request);
    UI::WaitForCanvasGeometry(*canvas);
    UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*canvas);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(block->batches.empty());
    EXPECT_TRUE(canvas->GetBatchData().bounds.IsEmpty());
    SharedMeshDataRelease(mesh);
}

TEST_F(CanvasBuildTest, SubBatchSheetsCarryTextureAndClipping)
{
    CanvasInstruction clipped = Quad(0, 0, 1, 1, 5, 1);
    clipped.clipping = true;
    clipped.clipRect = Vector4f(1, 2, 3, 4);
    CanvasInstruction plain = Quad(0, 0, 1, 1, 5, 2);
    plain.alphaOnlyTexture = true;
    Merged merged;
    // Passes real property names where Merge by default passes empty ones, with which the sheets
    // would stay without values. The two quads also differ in texture, so each sheet has its own
    // set to check.
    Merge(merged, {clipped, plain}, ColorRGBAf(1, 1, 1, 1), false, UI::GetCanvasSheetNames());
    ASSERT_EQ(merged.block.usedSubBatches, 2u);
    struct Case
    {
        int slot;
        float useClip;
        float clip[4];
        float sampleAdd[4];
    };
    // The clip rectangle goes in as position and size and reaches the shader as minimum and
    // maximum: (1, 2, 3, 4) becomes (1, 2, 1 + 3, 2 + 4). Without clipping the range is infinite,
    // so that no pixel falls outside. An alpha-only texture adds 1 to red, green and blue and
    // leaves the sampled alpha alone.
    const Case cases[] = {{0, 1.0f, {1, 2, 4, 6}, {0, 0, 0, 0}},
                          {1, 0.0f, {-INFINITY, -INFINITY, INFINITY, INFINITY}, {1, 1, 1, 0}}};
    for (const Case& c : cases)
    {
        const ShaderPropertySheet& sheet = *merged.block.subBatches[c.slot].properties;
        const int useClip = sheet.Find(FastPropertyNameFromString("_UseClipRect"), ShaderPropertyKind::Float);
        // Find gives a negative index for a missing property, and the value must not be read with
        // it.
        ASSERT_GE(useClip, 0);
        EXPECT_EQ(sheet.GetFloat(useClip), c.useClip);
        float value[4];
        sheet.GetVector(sheet.Find(FastPropertyNameFromString("_ClipRect"), ShaderPropertyKind::Vector),
                        value);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(value[k], c.clip[k]) << "slot " << c.slot << " component " << k;
        sheet.GetVector(
            sheet.Find(FastPropertyNameFromString("_TextureSampleAdd"), ShaderPropertyKind::Vector), value);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(value[k], c.sampleAdd[k]);
        EXPECT_NE(sheet.GetTexture(FastPropertyNameFromString("_MainTex")), nullptr);
    }
}

// ---- The renderer list ----

namespace
{
// Stands in for the renderer component: the hooks find it by game object.
struct FakeRenderer
{
    // Indexed by the pop flag: element 0 belongs to the normal draw and element 1 to the draw that
    // follows the children. They are kept apart because one renderer can appear twice in a canvas.
    UI::CanvasRendererReference references[2];
    bool pop = false;
    // The pop flag of each registration, in the order the calls came.
    std::vector<bool> registrations;
};
// The hooks are plain functions without a user pointer, so they reach the fakes through this
// global. It is set before they are installed and cleared after the last canvas has gone.
std::map<GameObject*, FakeRenderer>* g_Fakes = nullptr;

// The result is no real CanvasRenderer. It may only be passed around and turned back with AsFake
// inside the hooks; reading it as a renderer would be undefined.
UI::CanvasRenderer* AsRenderer(FakeRenderer& fake)
{
    return reinterpret_cast<UI::CanvasRenderer*>(&fake);
}
FakeRenderer& AsFake(UI::CanvasRenderer& renderer)
{
    return *reinterpret_cast<FakeRenderer*>(&renderer);
}

const UI::CanvasRendererHooks kFakeHooks = []
{
    UI::CanvasRendererHooks hooks;
    // Null for a game object without an entry is an ordinary answer and says that the object draws
    // nothing itself; its children are still visited.
    hooks.rendererOf = [](GameObject& gameObject) -> UI::CanvasRenderer*
    {
        auto found = g_Fakes->find(&gameObject);
        return found != g_Fakes->end() ? AsRenderer(found->second) : nullptr;
    };
    hooks.reference = [](UI::CanvasRenderer& renderer, bool pop)
    { return &AsFake(renderer).references[pop]; };
    hooks.hasPopDraw = [](const UI::CanvasRenderer& renderer)
    { return reinterpret_cast<const FakeRenderer*>(&renderer)->pop; };
    hooks.registered = [](UI::CanvasRenderer& renderer, UI::Canvas&, bool pop)
    { AsFake(renderer).registrations.push_back(pop); };
    return hooks;
}();

class CanvasRendererListTest : public CanvasBuildTest
{
protected:
    void SetUp() override
    {
        CanvasBuildTest::SetUp();
        // Set before the hooks go in, because from then on a call may look up the map. The second
        // installation replaces the one without hooks made by the base class.
        g_Fakes = &m_Fakes;
        UI::InstallCanvasBatching(&kFakeHooks);
    }
    void TearDown() override
    {
        // The base class destroys the canvases first, and that may still come back through the
        // hooks, so the map has to be reachable until it returns.
        CanvasBuildTest::TearDown();
        g_Fakes = nullptr;
    }
    GameObject* Child(const char* name, GameObject& parent, bool renderer, bool pop = false)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        EXPECT_NE(AddComponent(*gameObject, UI::RectTransform::GetClassRuntimeType(), nullptr, &error),
                  nullptr);
        TransformSetParent(*static_cast<Transform*>(GameObjectGetTransform(*gameObject)),
                           static_cast<Transform*>(GameObjectGetTransform(parent)),
                           TransformSetParentMode::kWorldPositionStays);
        // Without the flag no entry is made, and the object then counts as having no renderer. The
        // entry has to exist before the list is rebuilt.
        if (renderer)
            m_Fakes[gameObject].pop = pop;
        return gameObject;
    }
    // A std::map keeps its elements in place when others are added, so renderer pointers and
    // references handed out earlier stay valid while more children are created.
    std::map<GameObject*, FakeRenderer> m_Fakes;
};
} // namespace

TEST_F(CanvasRendererListTest, PopDrawsFollowTheirChildrenAndNestedCanvasesGetAPlaceholder)
{
    UI::Canvas* root = NewCanvas();
    ASSERT_NE(root, nullptr);
    GameObject& rootObject = root->GetGameObject();
    GameObject* a = Child("A", rootObject, true, true);
    GameObject* b = Child("B", *a, true);
    GameObject* nestedObject = Child("N", rootObject, false);
    core::string error;
    auto* nested = static_cast<UI::Canvas*>(
        AddComponent(*nestedObject, UI::Canvas::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(nested, nullptr);
    GameObject* e = Child("E", *nestedObject, true);
    GameObject* c = Child("C", rootObject, true);
    // Inactive objects are left out: C gets no record, no slot and no registration, and D behind
    // it moves up as if C were not there.
    GameObjectSetActive(*c, false);
    GameObject* d = Child("D", rootObject, true);
    ASSERT_EQ(nested->GetParentCanvas(), root);

    UI::RebuildRendererList(*nested);
    UI::RebuildRendererList(*root);
    // A reference to the live data, so the checks after the removal and the second rebuild see the
    // changed lists.
    const UI::CanvasData& data = root->GetCanvasData();
    // The records are A, B, A's pop draw, the placeholder for N, and D. The placeholder has no
    // renderer, so there are five records but four renderer entries.
    ASSERT_EQ(data.sourceRecords.size(), 5u);
    ASSERT_EQ(data.renderers.size(), 4u);
    struct Expected
    {
        GameObject* object;
        bool pop;
        int32_t record, slot, depth;
    };
    // D shows the two countings part: record 4 but slot 3, because the placeholder before it uses
    // a record and no slot. E is record 0 of its own canvas, yet its absolute depth of 3 is
    // counted through the root, at the place where the nested canvas sits.
    const Expected expected[] = {{a, false, 0, 0, 0},
                                 {b, false, 1, 1, 1},
                                 {a, true, 2, 2, 2},
                                 {e, false, 0, 0, 3},
                                 {d, false, 4, 3, 4}};
    for (const Expected& x : expected)
    {
        const UI::CanvasRendererReference& reference = m_Fakes[x.object].references[x.pop];
        EXPECT_EQ(reference.recordIndex, x.record) << x.object->GetName();
        EXPECT_EQ(reference.listSlot, x.slot) << x.object->GetName();
        EXPECT_EQ(reference.absoluteDepth, x.depth) << x.object->GetName();
    }
    EXPECT_EQ(m_Fakes[a].registrations, (std::vector<bool>{false, true}));
    EXPECT_TRUE(m_Fakes[c].registrations.empty());
    EXPECT_EQ(m_Fakes[e].references[0].canvasData, &nested->GetCanvasData());
    const auto* placeholder = static_cast<const UI::CanvasSourceRecord*>(data.sourceRecords[3]);
    EXPECT_TRUE(placeholder->placeholder);
    EXPECT_EQ(placeholder->sequence, 3);
    EXPECT_GE(nested->GetNestedSlot(), 0.0f);
    // A rebuild settles the renderer list and leaves the batches marked, since new records mean
    // that the old batches no longer fit.
    EXPECT_EQ(root->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0);
    EXPECT_NE(root->GetDirtyFlags() & UI::kCanvasDirtyBatches, 0);

    // Removing a draw leaves its slot empty and marks the canvas for a new list.
    UI::RemoveRendererRecord(m_Fakes[b].references[0]);
    // The slot is emptied and not erased, so the indices that the other renderers hold stay
    // correct until the next rebuild.
    EXPECT_EQ(data.renderers[1], nullptr);
    EXPECT_EQ(m_Fakes[b].references[0].recordIndex, -1);
    EXPECT_NE(root->GetDirtyFlags() & UI::kCanvasDirtyRenderers, 0);
    // A second rebuild makes the records anew (the old ones are freed).
    UI::RebuildRendererList(*root);
    // Still 5 and not 10, so the rebuild replaces the old records instead of adding to them, and
    // the removed renderer gets its place back.
    EXPECT_EQ(data.sourceRecords.size(), 5u);
    EXPECT_EQ(m_Fakes[b].references[0].recordIndex, 1);
}

// ---- The overlay pass ----

namespace
{
// A fixed size makes the viewport and the screen parameters predictable without a window.
class FixedScreen final : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 200; }
    int32_t GetHeight() const override { return 100; }
};

// Records the overlay pass's clears, viewports and draws, with the clip keyword as it was at each draw.
class OverlayDevice final : public MemoryGfxDevice
{
public:
    void Clear(uint32_t flags, const ColorRGBAf& colour, float depth, int stencil) override
    {
        clears.push_back(flags);
        MemoryGfxDevice::Clear(flags, colour, depth, stencil);
    }
    void SetViewport(const RectInt& rect) override
    {
        viewports.push_back(rect);
        MemoryGfxDevice::SetViewport(rect);
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration) override
    {
        for (int i = 0; i < rangeCount; ++i)
            draws.push_back(ranges[i]);
        // The keyword is read at the moment of the draw, because the pass restores it afterwards
        // and the change could not be seen later. Without a material to watch, false is noted.
        keywordAtDraw.push_back(material != nullptr &&
                                MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword));
        streamStrides.push_back(streamCount > 0 ? streams[0].stride : 0);
        MemoryGfxDevice::DrawBuffers(indexBuffer, streams, streamCount, ranges, rangeCount, declaration);
    }
    std::vector<uint32_t> clears;
    std::vector<RectInt> viewports;
    std::vector<DrawBuffersRange> draws;
    std::vector<bool> keywordAtDraw;
    std::vector<uint32_t> streamStrides;
    // Not owned. It has to be set to null before the material is destroyed, since later draws
    // would read it.
    Material* material = nullptr;
};

class CanvasOverlayTest : public CanvasBuildTest
{
protected:
    void SetUp() override
    {
        CanvasBuildTest::SetUp();
        // The pass writes "durez_GUIZTestMode" into the global properties, which keep their storage.
        ExemptMemoryLabelFromThisTest(kMemShader);
        // Replaces the base class's device before any canvas is built, so the canvases' buffers
        // are made on this one. The base TearDown puts the original device back.
        SetGfxDevice(&m_Overlay);
        m_PreviousScreen = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
    }
    void TearDown() override
    {
        // The canvases' buffers belong to the overlay device: they go before it is unset.
        for (GameObject* gameObject : m_Canvases)
            DestroyObjectImmediately(gameObject);
        // Empties the list so that the base class does not destroy the same objects a second time.
        m_Canvases.clear();
        // Backwards, so that a material goes before the shader it was made from: MakeMaterial
        // lists the shader first.
        for (size_t i = m_Objects.size(); i-- > 0;)
            DestroyObjectImmediately(m_Objects[i], true);
        SetScreenManager(m_PreviousScreen);
        CanvasBuildTest::TearDown();
    }
    // A material over a shader of one pass that any device can set up.
    Material* MakeMaterial()
    {
        auto* shader = static_cast<Shader*>(ProduceObjectFromType(nullptr, Shader::GetClassRuntimeType(), 0,
                                                                  kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(shader);
        SerializedShader& parsed = *shader->GetParsedForm();
        parsed.m_Name = "Tests/Overlay";
        SerializedSubShader subShader;
        subShader.m_Passes.push_back(MakeVertexFragmentPass());
        parsed.m_SubShaders.push_back(subShader);
        // Comes after the parsed form is filled in, as the shader takes its passes from it, and
        // before the material is created from the shader.
        shader->AwakeFromLoad(kAwakeFromCode);
        Material* material = MaterialCreateWithShader(shader, 0);
        m_Objects.push_back(material);
        return material;
    }
    // An overlay canvas with a clipped quad and a plain one of another texture, both of the material.
    UI::Canvas* OverlayCanvas(Material& material, SharedMeshData* mesh)
    {
        UI::Canvas* canvas = NewCanvas();
        canvas->SetRenderMode(UI::kRenderModeScreenSpaceOverlay);
        AddQuad(*canvas, mesh, 0.0f, 1);
        AddQuad(*canvas, mesh, 50.0f, 2);
        for (void* pointer : canvas->GetCanvasData().sourceRecords)
            static_cast<UI::CanvasSourceRecord*>(pointer)->materials[0] = material.GetInstanceID();
        auto* clipped = static_cast<UI::CanvasSourceRecord*>(canvas->GetCanvasData().sourceRecords[0]);
        clipped->clipping = true;
        clipped->clipRect = Vector4f(0, 0, 5, 5);
        // Built last, when mode, materials and clipping are all in place. Callers that change any
        // of these later have to build again.
        Build(*canvas);
        return canvas;
    }
    OverlayDevice m_Overlay;
    FixedScreen m_Screen;
    ScreenManager* m_PreviousScreen = nullptr;
    std::vector<Object*> m_Objects;
};
} // namespace

TEST_F(CanvasOverlayTest, TheOverlayPassDrawsEverySubBatchWithTheClipKeywordForTheBatch)
{
    Material* material = MakeMaterial();
    ASSERT_GT(MaterialGetPassCount(*material), 0);
    m_Overlay.material = material;
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* canvas = OverlayCanvas(*material, mesh);
    // A check on the starting point: with the keyword already on, the checks below could not tell
    // whether the pass switched it.
    ASSERT_FALSE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword));

    UI::Canvas* canvases[] = {canvas};
    EXPECT_EQ(UI::RenderCanvasOverlays(m_Overlay, canvases, 1, 0), 1u);
    EXPECT_EQ(m_Overlay.clears, (std::vector<uint32_t>{kGfxClearStencil}));
    ASSERT_EQ(m_Overlay.viewports.size(), 1u);
    EXPECT_EQ(m_Overlay.viewports[0], (RectInt{0, 0, 200, 100}));
    const Vector4f params = m_Overlay.GetBuiltinParamValues().vectors[kCameraBuiltinScreenParams];
    // The third component is 1 + 1 / width, here 1.005 from the fixed screen's width of 200.
    EXPECT_FLOAT_EQ(params.z, 1.0f + 1.0f / 200.0f);
    int ztest = GetGlobalShaderProperties().Find(FastPropertyNameFromString(UI::kCanvasGUIZTestModeName),
                                                 ShaderPropertyKind::Float);
    ASSERT_GE(ztest, 0);
    // The pass sets 8 for overlays; emitting canvases for cameras sets 4 in the same global
    // property. Each path therefore has to write it anew.
    EXPECT_EQ(GetGlobalShaderProperties().GetFloat(ztest), 8.0f);

    // One batch (one material), two sub-batches (two textures), drawn with the keyword on; back off after.
    ASSERT_EQ(m_Overlay.draws.size(), 2u);
    EXPECT_EQ(m_Overlay.draws[0].indexCount, 6u);
    EXPECT_EQ(m_Overlay.draws[0].firstIndexByte, 0u);
    // The first sub-batch's 6 indices take 6 x 2 = 12 bytes. The second one's indices start again
    // at 0, so the base vertex of 4 has to lead them to their own vertices.
    EXPECT_EQ(m_Overlay.draws[1].firstIndexByte, 12u);
    EXPECT_EQ(m_Overlay.draws[1].baseVertex, 4u);
    // Only the first quad is clipped, but the keyword holds for the whole batch. The plain quad is
    // still drawn whole because its sheet carries the infinite rectangle.
    EXPECT_EQ(m_Overlay.keywordAtDraw, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_Overlay.streamStrides, (std::vector<uint32_t>{24u, 24u}));
    EXPECT_FALSE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword));

    // Another display, or a world-space canvas, is not drawn by this pass.
    m_Overlay.clears.clear();
    m_Overlay.draws.clear();
    EXPECT_EQ(UI::RenderCanvasOverlays(m_Overlay, canvases, 1, 1), 0u);
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    EXPECT_EQ(UI::RenderCanvasOverlays(m_Overlay, canvases, 1, 0), 0u);
    // A pass without canvases must not even clear, so both calls are checked to have left the
    // target alone.
    EXPECT_TRUE(m_Overlay.clears.empty());
    EXPECT_TRUE(m_Overlay.draws.empty());
    SharedMeshDataRelease(mesh);
}

namespace
{
// A VR device that is active or not as the test says.
class OverlayVRDevice final : public IVRDevice
{
public:
    bool AllowPauseChange(PlayerPauseState, PlayerPauseState) override { return true; }
    void OnPauseChanged(bool) override {}
    bool TakesOverFirstScene() const override { return false; }
    void StartFirstScene() override {}
    bool AllowPresent() const override { return true; }
    bool IsActive() const override { return active; }
    bool active = false;
};

// The part of the message that does not depend on the canvas's name, so counting it counts the
// warnings of both forms.
constexpr const char* kOverlayVRWarning = "with a render mode of ScreenSpaceOverlay is being used while VR is also "
                                          "enabled. This Canvas will continue to incur a rendering cost, but will "
                                          "not be visible while in VR. Is this intentional?";
} // namespace

TEST_F(CanvasOverlayTest, AnOverlayDrawnUnderAnActiveVRDeviceWarnsOnceUntilTheReset)
{
    UI::CanvasManager* manager = UI::GetCanvasManagerPtr();
    ASSERT_NE(manager, nullptr);
    manager->SetWarned(false);
    Material* material = MakeMaterial();
    m_Overlay.material = material;
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* named = OverlayCanvas(*material, mesh);
    named->GetGameObject().SetName("HUD");
    UI::Canvas* unnamed = OverlayCanvas(*material, mesh);
    unnamed->GetGameObject().SetName("");
    UI::Canvas* canvases[] = {named, unnamed};
    UI::Canvas* unnamedFirst[] = {unnamed, named};
    IVRDevice* previous = GetVRDevice();
    OverlayVRDevice vr;
    struct Case
    {
        const char* what;
        bool registered;
        bool active;
        UI::Canvas** list;
        const char* warning; // null: no warning
    };
    // The first case has an active device that is not registered, so it shows that the registered
    // device is the one asked. The two orders of the list show that the first canvas drawn gives
    // the message its name, or leaves the name out when it is empty.
    const Case cases[] = {
        {"no device", false, true, canvases, nullptr},
        {"an inactive device", true, false, canvases, nullptr},
        {"an active device, the named canvas first", true, true, canvases,
         "A Canvas named \"HUD\" with a render mode of ScreenSpaceOverlay"},
        {"an active device, the unnamed canvas first", true, true, unnamedFirst,
         "A Canvas with a render mode of ScreenSpaceOverlay"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The flag outlives a single pass, so each case has to start with it cleared.
        manager->SetWarned(false);
        vr.active = c.active;
        SetVRDevice(c.registered ? &vr : nullptr);
        {
            LogCapture capture;
            // Both canvases are drawn either way; the warning is given for the first one alone.
            EXPECT_EQ(UI::RenderCanvasOverlays(m_Overlay, c.list, 2, 0), 2u);
            EXPECT_EQ(capture.Count(kOverlayVRWarning), c.warning != nullptr ? 1u : 0u);
            if (c.warning != nullptr)
            {
                EXPECT_EQ(capture.Count(c.warning), 1u);
                for (const CapturedLogEntry& entry : capture.entries())
                {
                    if (entry.message.find(kOverlayVRWarning) != std::string::npos)
                    {
                        EXPECT_EQ(entry.type, kLogTypeWarning);
                    }
                }
            }
            EXPECT_EQ(manager->GetWarned(), c.warning != nullptr);
        }
        // Without a warning there is nothing to stay quiet about or to re-arm.
        if (c.warning == nullptr)
            continue;
        // Later frames stay quiet until the manager's reset callback re-arms the warning.
        {
            LogCapture capture;
            UI::RenderCanvasOverlays(m_Overlay, c.list, 2, 0);
            EXPECT_EQ(capture.Count(kOverlayVRWarning), 0u);
        }
        // Goes through the global callback rather than through SetWarned, which also proves that
        // the manager is registered for it.
        GlobalCallbacksGet()[kGlobalCallbackCanvasReset].InvokeAll();
        EXPECT_FALSE(manager->GetWarned());
        {
            LogCapture capture;
            UI::RenderCanvasOverlays(m_Overlay, c.list, 2, 0);
            EXPECT_EQ(capture.Count(kOverlayVRWarning), 1u);
        }
    }
    // The device is a local object, so the global pointer must be put back before it goes out of
    // scope.
    SetVRDevice(previous);
    manager->SetWarned(false);
    SharedMeshDataRelease(mesh);
}

TEST_F(CanvasOverlayTest, AMaterialThatIsGoneDrawsNothingAndAKeywordOnStaysOn)
{
    Material* material = MakeMaterial();
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* canvas = OverlayCanvas(*material, mesh);
    // Without clipping the keyword a material has on is turned off for the draw and back on after.
    for (void* pointer : canvas->GetCanvasData().sourceRecords)
        static_cast<UI::CanvasSourceRecord*>(pointer)->clipping = false;
    // The records were edited directly, which the canvas cannot notice, so it is marked before the
    // new build.
    canvas->SetDirty(UI::kCanvasDirtyBatches);
    Build(*canvas);
    MaterialEnableKeyword(*material, UI::kCanvasClipRectKeyword);
    m_Overlay.material = material;
    UI::Canvas* canvases[] = {canvas};
    UI::RenderCanvasOverlays(m_Overlay, canvases, 1, 0);
    EXPECT_EQ(m_Overlay.keywordAtDraw, (std::vector<bool>{false, false}));
    // The material's own setting survives: the pass puts back what it found and does not simply
    // switch the keyword off.
    EXPECT_TRUE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword));

    m_Overlay.draws.clear();
    m_Overlay.material = nullptr;
    // The material is the last entry, because MakeMaterial adds it after its shader and nothing
    // was added since. Taking it out keeps TearDown from destroying it again.
    m_Objects.pop_back();
    DestroyObjectImmediately(material, true);
    // The canvas still counts as drawn, since its batches exist. The missing material is noticed
    // batch by batch, and only the draws are left out.
    EXPECT_EQ(UI::RenderCanvasOverlays(m_Overlay, canvases, 1, 0), 1u);
    EXPECT_TRUE(m_Overlay.draws.empty());
    SharedMeshDataRelease(mesh);
}

namespace
{
// The lookup is a bare function pointer, so its answer and the kind it was asked for pass through
// these globals.
Material* g_BuiltinUIMaterial = nullptr;
int32_t g_AskedKind = -1;
Material* BuiltinUIMaterial(int32_t kind)
{
    g_AskedKind = kind;
    return g_BuiltinUIMaterial;
}
} // namespace

TEST_F(CanvasOverlayTest, DefaultMaterialsAreMadeOnceHiddenAndNamedUnlessThePipelineHasOne)
{
    struct Case
    {
        Material* (*get)();
        const char* name;
        int32_t kind;
    };
    const Case cases[] = {{UI::GetDefaultCanvasMaterial, UI::kDefaultCanvasMaterialName, 4},
                          {UI::GetETC1SupportedCanvasMaterial, UI::kETC1CanvasMaterialName, 6}};
    for (const Case& c : cases)
    {
        Material* first = c.get();
        ASSERT_NE(first, nullptr) << c.name;
        EXPECT_STREQ(first->GetName(), c.name);
        EXPECT_EQ(first->GetHideFlags(), 61u);
        // The same object on the second call: the material is made on first use and kept, not made
        // again for each caller.
        EXPECT_EQ(c.get(), first) << c.name;
        // The pipeline's built-in material of the kind comes first.
        Material* builtin = MakeMaterial();
        g_BuiltinUIMaterial = builtin;
        UI::SetCanvasBuiltinMaterialLookup(&BuiltinUIMaterial);
        EXPECT_EQ(c.get(), builtin);
        EXPECT_EQ(g_AskedKind, c.kind);
        g_BuiltinUIMaterial = nullptr;
        // The lookup is still installed but returns null, and the material made earlier is used.
        // It was kept while the built-in one took precedence.
        EXPECT_EQ(c.get(), first) << "no built-in of the kind: the made one";
        UI::SetCanvasBuiltinMaterialLookup(nullptr);
    }
    // The made materials are held globally and would otherwise outlive this test.
    UI::ReleaseDefaultCanvasMaterials();
}

// ---- Canvases drawn by cameras ----

TEST_F(CanvasOverlayTest, AWorldCanvasBatchBecomesAnIntermediateRendererThatDrawsItsSubBatches)
{
    Material* material = MakeMaterial();
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* canvas = OverlayCanvas(*material, mesh);
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    // The helper built the canvas as an overlay, so the geometry is made again for the new render
    // mode before anything is emitted.
    Build(*canvas);
    UI::CanvasBatchBlock* block = UI::FindCanvasBatchBlock(*canvas);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(block->buffers, nullptr);

    IntermediateRendererList list;
    uint32_t counter = 0;
    // One intermediate renderer per batch, not per sub-batch. The counter is raised before it is
    // used, so the first renderer from 0 gets number 1.
    ASSERT_EQ(UI::EmitCanvasToList(*canvas, list, counter), 1u);
    EXPECT_EQ(counter, 1u);
    ASSERT_EQ(list.size(), 1u);
    auto* renderer = static_cast<UI::CanvasBatchIntermediateRenderer*>(list.GetRenderer(0));
    EXPECT_EQ(renderer->GetSubBatches().size(), 2u);
    EXPECT_TRUE(renderer->UsesClipRect());
    EXPECT_EQ(renderer->GetSequence(), 1u);
    EXPECT_EQ(renderer->m_Material.GetInstanceID(), material->GetInstanceID());
    EXPECT_EQ(renderer->m_RendererData.sortingKey, 0x80008000u);
    EXPECT_EQ(renderer->m_RendererData.sortingGroup, 0xFFFFF000u) << "the secondary sorting value -4096";
    // One reference is the block's and one the renderer's. The renderer needs its own, because it
    // may be drawn after the canvas has replaced its buffers.
    EXPECT_EQ(block->buffers->refCount.load(), 2);
    EXPECT_EQ(block->subBatches[0].properties->GetRefCount(), 2);

    m_Overlay.material = material;
    {
        TestScene scene;
        scene.nodes.assign(list.GetSceneNodes().begin(), list.GetSceneNodes().end());
        scene.lists = {{0}};
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        const RenderNode& node = queue.GetNode(0);
        EXPECT_EQ(node.sequence, 1u) << "the renderer's emission number";
        EXPECT_EQ(node.sortingGroup, 0xFFFFF000u);
        ASSERT_NE(node.draw, nullptr);
        EXPECT_FALSE(MaterialIsKeywordEnabled(*material, UI::kCanvasClipRectKeyword))
            << "put back after the node";
        // The queued node holds a third reference, so the buffers stay alive until the queue is
        // destroyed at the end of this scope.
        EXPECT_EQ(block->buffers->refCount.load(), 3);
        node.draw(m_Overlay, node, 0, 0);
        ASSERT_EQ(m_Overlay.draws.size(), 2u);
        EXPECT_EQ(m_Overlay.draws[1].firstIndexByte, 12u);
        EXPECT_EQ(m_Overlay.draws[1].baseVertex, 4u);
    }
    EXPECT_EQ(block->buffers->refCount.load(), 2) << "the queue gave its references back";

    // The canvas's batches going away empties the renderer.
    canvas->DiscardGeneratedGeometry();
    // The renderer is still in the list, so the pointer is valid, but it has let go of its
    // sub-batches and buffers and would draw nothing.
    EXPECT_TRUE(renderer->GetSubBatches().empty());
    EXPECT_EQ(renderer->GetBuffers(), nullptr);
    ClearIntermediateRenderers(list, 0);

    // An empty hierarchy (nothing visible) emits nothing.
    for (void* pointer : canvas->GetCanvasData().sourceRecords)
        static_cast<UI::CanvasSourceRecord*>(pointer)->colour.a = 0.0f;
    Build(*canvas);
    // The alpha was written straight into the records, so the cached bounds of the hierarchy have
    // to be marked before the emission asks whether there is anything to see.
    canvas->SetHierarchyBoundsDirtyUpwards();
    EXPECT_EQ(UI::EmitCanvasToList(*canvas, list, counter), 0u);
    EXPECT_TRUE(list.empty());
    SharedMeshDataRelease(mesh);
}

// The emission counter runs on across canvases and emissions; each node carries its renderer's number,
// which the render loop's transparent order reads where the batches' bounds and sorting data agree,
// and each scene node the canvas object's scene mask.
TEST_F(CanvasOverlayTest, EachEmittedBatchNodeCarriesItsEmissionNumberAndTheSceneMask)
{
    Material* material = MakeMaterial();
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* canvas = OverlayCanvas(*material, mesh);
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    Build(*canvas);
    IntermediateRendererList list;
    // Starts above 0 to show that the caller's counter is continued and not reset: the two
    // emissions get 5 and 6 and leave it at 6.
    uint32_t counter = 4;
    ASSERT_EQ(UI::EmitCanvasToList(*canvas, list, counter), 1u);
    ASSERT_EQ(UI::EmitCanvasToList(*canvas, list, counter), 1u);
    EXPECT_EQ(counter, 6u);
    // The cull's scene-mask test sees the canvas object's mask (a mask of 0 is never seen).
    for (const RegistryNode& node : list.GetSceneNodes())
        EXPECT_EQ(node.sceneCullingMask, canvas->GetGameObject().GetSceneMask());
    // Without this check the loop above would also pass if all masks were 0.
    EXPECT_NE(canvas->GetGameObject().GetSceneMask(), 0u);
    m_Overlay.material = material;
    {
        TestScene scene;
        scene.nodes.assign(list.GetSceneNodes().begin(), list.GetSceneNodes().end());
        scene.lists = {{0, 1}};
        RenderNodeQueue queue(kMemRenderer);
        PrepareRenderNodesNow(scene.Output(), RenderNodePrepareFlags::kNone, queue);
        ASSERT_EQ(queue.GetNodeCount(), 2u);
        for (size_t i = 0; i < 2; ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            // The node keeps the number in 16 bits, hence the cast.
            EXPECT_EQ(node.sequence, uint16_t(5 + i)) << i;
            EXPECT_EQ(node.sortingKey, queue.GetNode(0).sortingKey) << "sorting data alike";
            EXPECT_EQ(node.sortingGroup, UI::kCanvasBatchSecondarySortingValue) << i;
        }
    }
    ClearIntermediateRenderers(list, 0);
    SharedMeshDataRelease(mesh);
}

// Renderers of the pool still listed for the last frame go before the pool does: destroying it
// empties the global list and the cameras' lists, which then have nothing left to destroy.
TEST_F(CanvasOverlayTest, DestroyingThePoolFirstDropsTheRenderersStillListed)
{
    Material* material = MakeMaterial();
    SharedMeshData* mesh = QuadMesh(10, 10);
    UI::Canvas* canvas = OverlayCanvas(*material, mesh);
    canvas->SetRenderMode(UI::kRenderModeWorldSpace);
    Build(*canvas);
    GameObject* holder = NewGameObject("Camera");
    core::string error;
    auto* camera =
        static_cast<Camera*>(AddComponent(*holder, Camera::GetClassRuntimeType(), nullptr, &error));
    ASSERT_NE(camera, nullptr);
    // The environment's canvas manager may have made the pool already; it is made again afterwards.
    const bool hadPool = UI::GetCanvasBatchIntermediateRendererPool() != nullptr;
    UI::CreateCanvasBatchIntermediateRendererPool();
    ASSERT_NE(UI::GetCanvasBatchIntermediateRendererPool(), nullptr);
    uint32_t counter = 0;
    // A null camera puts the renderer into the global list; with a camera it goes to that camera's
    // own list. Both kinds have to be emptied when the pool goes.
    ASSERT_EQ(UI::EmitCanvasForCamera(*canvas, nullptr, counter), 1u);
    CameraIntermediateRendererMap* map = GetCameraIntermediateRendererMap();
    const bool cameraList = map != nullptr;
    if (cameraList)
    {
        ASSERT_EQ(UI::EmitCanvasForCamera(*canvas, camera, counter), 1u);
    }
    const size_t globalBefore = GetIntermediateRenderers().size();
    EXPECT_GE(globalBefore, 1u);

    UI::DestroyCanvasBatchIntermediateRendererPool();
    EXPECT_EQ(UI::GetCanvasBatchIntermediateRendererPool(), nullptr);
    // The renderers live in the pool's memory, so an entry left in a list would point to freed
    // storage.
    EXPECT_EQ(GetIntermediateRenderers().size(), 0u);
    if (cameraList)
    {
        EXPECT_EQ(CameraIntermediateRendererMapGet(*map, camera->GetInstanceID()).size(), 0u);
    }
    // The lists' own clearing (next frame, shutdown) finds nothing of the pool left.
    ClearIntermediateRenderers(GetIntermediateRenderers(), 0);
    GetIntermediateRenderers().FreeStorage();
    if (cameraList)
        CameraIntermediateRendererMapRemove(*map, camera->GetInstanceID());
    if (hadPool)
        UI::CreateCanvasBatchIntermediateRendererPool();
    SharedMeshDataRelease(mesh);
}

namespace
{
struct CameraLists
{
    Camera* first = nullptr;
    IntermediateRendererList* firstList = nullptr;
    IntermediateRendererList* secondList = nullptr;
};
// Chooses the list for a camera from the data passed along with the callback. Any camera other
// than the first gets the second list.
IntermediateRendererList* ListFor(Camera& camera, void* userData)
{
    auto* lists = static_cast<CameraLists*>(userData);
    return &camera == lists->first ? lists->firstList : lists->secondList;
}
} // namespace

TEST_F(CanvasOverlayTest, WorldCanvasesGoToEveryCameraAndCameraCanvasesToTheirOwn)
{
    Material* material = MakeMaterial();
    SharedMeshData* mesh = QuadMesh(10, 10);
    auto addCamera = [&](const char* name)
    {
        GameObject* gameObject = NewGameObject(name);
        core::string error;
        return static_cast<Camera*>(
            AddComponent(*gameObject, Camera::GetClassRuntimeType(), nullptr, &error));
    };
    Camera* first = addCamera("First");
    Camera* second = addCamera("Second");
    ASSERT_TRUE(first != nullptr && second != nullptr);
    UI::Canvas* world = OverlayCanvas(*material, mesh);
    world->SetRenderMode(UI::kRenderModeWorldSpace);
    UI::Canvas* own = OverlayCanvas(*material, mesh);
    // The camera is assigned before the mode, and the mode is read back below before it is relied
    // on.
    own->SetWorldCamera(first);
    own->SetRenderMode(UI::kRenderModeScreenSpaceCamera);
    UI::Canvas* overlay = OverlayCanvas(*material, mesh);
    for (UI::Canvas* canvas : {world, own})
        Build(*canvas);
    ASSERT_EQ(own->GetRenderMode(), UI::kRenderModeScreenSpaceCamera);

    UI::Canvas* canvases[] = {world, own, overlay};
    Camera* cameras[] = {first, second};
    struct Case
    {
        bool secondEnabled, enabledOnly;
        size_t firstCount, secondCount;
    };
    // The first camera gets the world canvas and its own, which makes 2; the second gets the world
    // canvas alone. The overlay canvas goes to neither. A disabled camera is passed over only when
    // enabled ones alone are asked for.
    const Case cases[] = {{true, true, 2, 1}, {false, true, 2, 0}, {false, false, 2, 1}};
    for (const Case& c : cases)
    {
        second->SetEnabled(c.secondEnabled);
        IntermediateRendererList firstList, secondList;
        CameraLists lists{first, &firstList, &secondList};
        // The filter -1 accepts the cameras whatever their display, while 3 below matches neither
        // of them.
        const uint32_t added =
            UI::EmitCanvasesForCameras(canvases, 3, cameras, 2, -1, c.enabledOnly, &ListFor, &lists);
        EXPECT_EQ(added, uint32_t(c.firstCount + c.secondCount));
        EXPECT_EQ(firstList.size(), c.firstCount);
        EXPECT_EQ(secondList.size(), c.secondCount);
        // Another display filter than the cameras' takes nothing.
        IntermediateRendererList none;
        CameraLists elsewhere{first, &none, &none};
        EXPECT_EQ(UI::EmitCanvasesForCameras(canvases, 3, cameras, 2, 3, c.enabledOnly, &ListFor, &elsewhere),
                  0u);
    }
    const int ztest = GetGlobalShaderProperties().Find(
        FastPropertyNameFromString(UI::kCanvasGUIZTestModeName), ShaderPropertyKind::Float);
    ASSERT_GE(ztest, 0);
    EXPECT_EQ(GetGlobalShaderProperties().GetFloat(ztest), 4.0f);
    SharedMeshDataRelease(mesh);
}
