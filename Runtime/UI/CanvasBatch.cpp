/*
 * Turns the renderers below a canvas into batches that share draw state and fills the vertex and
 * index buffers they draw from. RebuildRendererList walks the transforms and leaves source records
 * for draws and nested canvases. ScheduleCanvasBatchBuild then turns records into instructions,
 * sorts them by depth, material and texture, groups them and writes the geometry, as chained jobs
 * or inline when there is no job queue. One CanvasBuildState carries the mesh references from
 * stage to stage until its last step frees it. The canvas's build fence covers records and batch
 * lists; the buffer write is waited for separately.
 */
#include "Runtime/UI/CanvasBatch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/Utilities/HashFunctions.h"
#include "Runtime/Utilities/HashTable.h"

namespace UI
{
namespace
{
constexpr MemLabelId kCanvasLabel = kMemRenderer;
// How far from z = 0 in canvas space a box may reach and still count as flat. Anything beyond it
// cannot be ordered by 2D overlap, so SortForBatching treats it as a barrier.
constexpr float kInPlaneTolerance = 0.001f;
constexpr float kClipTolerance = 0.000001f;
// The largest float below 2^31, so a size clamped to it still converts to int32_t without
// overflow.
constexpr float kMaxCellSize = 2147483520.0f;

// An infinite or NaN corner cannot be placed on the sorting grid or added to the canvas bounds, so
// BuildInstruction drops such a record.
bool IsFinite(const MinMaxAABB& box)
{
    return std::isfinite(box.min.x) && std::isfinite(box.min.y) && std::isfinite(box.min.z) &&
           std::isfinite(box.max.x) && std::isfinite(box.max.y) && std::isfinite(box.max.z);
}

// Every component of a below b's (false when any is NaN): with the two rectangle forms, whether two
// boxes overlap with positive area.
inline bool AllLess(const Vector4f& a, const Vector4f& b)
{
#if defined(__SSE2__)
    // The mask holds one bit per lane, so 0xF means that all four comparisons held. A NaN lane
    // compares false and clears its bit.
    return _mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(&a.x), _mm_loadu_ps(&b.x))) == 0xF;
#else
    return a.x < b.x && a.y < b.y && a.z < b.z && a.w < b.w;
#endif
}

bool ClipRectsEqual(const Vector4f& a, const Vector4f& b)
{
    // Compared per component with a tolerance, so rounding differences between two clip rectangles
    // do not split a batch.
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > kClipTolerance)
            return false;
    return true;
}

uint8_t ToByte(float value)
{
    // Clamps to 0..1 and rounds to the nearest step: 0.5 gives 0.5 * 255 + 0.5 = 128, and 1.0
    // gives 255.
    const float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return static_cast<uint8_t>(clamped * 255.0f + 0.5f);
}

CanvasBatchHooks s_BatchHooks;
CanvasRendererHooks s_RendererHooks;
bool s_RendererHooksSet = false;

const CanvasRendererHooks* RendererHooks()
{
    // Null until InstallCanvasBatching is given renderer hooks. Callers test this pointer and then
    // the single hook they need, since either may be missing.
    return s_RendererHooksSet ? &s_RendererHooks : nullptr;
}
} // namespace

CanvasSheetNames GetCanvasSheetNames()
{
    // ScheduleCanvasBatchBuild looks these up before it starts any job and stores them in the
    // build state, so GenerateJob works with ready ids.
    CanvasSheetNames names;
    names.mainTex = FastPropertyNameFromString("_MainTex");
    names.mainTexTexelSize = FastPropertyNameFromString("_MainTex_TexelSize");
    names.alphaTex = FastPropertyNameFromString("_AlphaTex");
    names.textureSampleAdd = FastPropertyNameFromString("_TextureSampleAdd");
    names.useClipRect = FastPropertyNameFromString("_UseClipRect");
    names.clipRect = FastPropertyNameFromString("_ClipRect");
    return names;
}

// ---- Records ----

CanvasSourceRecord* CreateCanvasSourceRecord(int32_t sequence)
{
    CanvasSourceRecord* record = NEW_WITH_LABEL(CanvasSourceRecord, kCanvasLabel)();
    record->sequence = sequence;
    return record;
}

// A placeholder's mesh pointer carries no reference, so it is not released here. Null is accepted.
void DestroyCanvasSourceRecord(CanvasSourceRecord* record)
{
    if (record == nullptr)
        return;
    if (record->mesh != nullptr && !record->placeholder)
        SharedMeshDataRelease(record->mesh);
    record->mesh = nullptr;
    DeleteWithLabel(record, kCanvasLabel);
}

void SetCanvasRecordMesh(CanvasSourceRecord& record, SharedMeshData* mesh)
{
    if (mesh == record.mesh)
        return;
    // The new mesh is retained before the old one is released, so the record holds a reference to
    // whatever its pointer names at each step.
    if (mesh != nullptr)
        SharedMeshDataRetain(mesh);
    if (record.mesh != nullptr)
        SharedMeshDataRelease(record.mesh);
    record.mesh = mesh;
}

void UpdateRecordBounds(CanvasSourceRecord& record)
{
    // An empty local box is not transformed: the canvas box then stays as MinMaxAABB constructs
    // it.
    MinMaxAABB box;
    if (!record.localBounds.IsEmpty())
        TransformMinMaxAABB(record.localBounds, record.matrix, box);
    record.canvasBounds = box;
    // Negating the maxima lets one four-way "less than" test overlap: a.rectA < b.rectB means
    // a.min < b.max and a.max > b.min on both axes. Boxes spanning x 0..10 and 10..20 give -10 <
    // -10, which is false, so touching edges do not overlap.
    record.rectA = Vector4f(box.min.x, box.min.y, -box.max.x, -box.max.y);
    record.rectB = Vector4f(box.max.x, box.max.y, -box.min.x, -box.min.y);
    record.inCanvasPlane =
        std::fabs(box.min.z) <= kInPlaneTolerance && std::fabs(box.max.z) <= kInPlaneTolerance;
}

CanvasRendererTotals ComputeCanvasRendererTotals(const SharedMeshData* mesh, bool culled, bool hasPopDraw)
{
    // A culled renderer or one without a mesh counts as zero, so it takes no room in the canvas's
    // buffers.
    CanvasRendererTotals totals;
    if (mesh == nullptr || culled)
        return totals;
    // Sub-meshes past the limit are never turned into instructions, so they are left out of the
    // totals as well.
    const size_t count = std::min<size_t>(mesh->subMeshes.size(), kCanvasMaxSubMeshes);
    uint64_t vertices = 0;
    uint64_t indices = 0;
    for (size_t i = 0; i < count; ++i)
    {
        vertices += mesh->subMeshes[i].vertexCount;
        indices += mesh->subMeshes[i].indexCount;
    }
    // The pop draw is a second record that draws the same mesh again, so it needs its own copy of
    // the vertices and indices.
    if (hasPopDraw)
    {
        vertices *= 2;
        indices *= 2;
    }
    // Summed in 64 bits and then clamped, so a huge mesh saturates instead of wrapping round to a
    // small count.
    totals.vertexCount = static_cast<uint32_t>(std::min<uint64_t>(vertices, UINT32_MAX));
    totals.indexCount = static_cast<uint32_t>(std::min<uint64_t>(indices, UINT32_MAX));
    return totals;
}

// Swaps one renderer's old share of the canvas totals for its new one without summing all
// renderers again. EnsureCanvasBuffers sizes the buffers from these totals.
void UpdateCanvasTotals(CanvasData& canvas, CanvasRendererTotals& previous,
                        const CanvasRendererTotals& current)
{
    auto adjust = [](uint32_t total, uint32_t before, uint32_t after) -> uint32_t
    {
        // With a total of 100, a share that goes from 30 to 50 gives 120. Signed 64-bit arithmetic
        // lets a result below zero be caught and clamped.
        const int64_t value = int64_t(total) - int64_t(before) + int64_t(after);
        return value < 0 ? 0u : static_cast<uint32_t>(std::min<int64_t>(value, UINT32_MAX));
    };
    canvas.vertexCount = adjust(canvas.vertexCount, previous.vertexCount, current.vertexCount);
    canvas.indexCount = adjust(canvas.indexCount, previous.indexCount, current.indexCount);
    // Remembering the new share keeps a repeated call with the same values from changing the
    // totals again.
    previous = current;
}

bool IsCanvasMeshTransparent(const SharedMeshData& mesh)
{
    // Scans vertex alpha and stops at the first visible vertex, so only fully transparent meshes
    // pay for the whole scan. A mesh without a colour channel counts as visible.
    const VertexData& data = mesh.vertexData;
    if (!data.HasChannel(VertexChannel::kColor))
        return false;
    const uint32_t count = data.GetVertexCount();
    if (count == 0)
        return true;
    uint32_t stride = 0;
    if (const uint8_t* bytes = data.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, stride))
    {
        for (uint32_t i = 0; i < count; ++i)
            if (bytes[size_t(i) * stride + 3] != 0)
                return false;
        return true;
    }
    if (const uint8_t* floats =
            data.GetChannelPointer(VertexChannel::kColor, VertexFormat::kFloat, 4, stride))
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float alpha;
            // Alpha is the fourth float, 12 bytes into the colour. It is copied out because the
            // stride need not keep it aligned.
            std::memcpy(&alpha, floats + size_t(i) * stride + 12, sizeof(float));
            // Written as a negated comparison so that a NaN alpha counts as visible.
            if (!(alpha <= 0.001f))
                return false;
        }
        return true;
    }
    // A colour channel in a format we do not read counts as visible.
    return false;
}

// ---- Instructions ----

uint32_t BatchBreakReasons(const CanvasInstruction& earlier, const CanvasInstruction& later)
{
    // Returns the first difference found, not a combination of all of them, and callers here only
    // test for non-zero. The state compared must match what GenerateBatches compares when it cuts
    // sub-batches, or the sort would place instructions together that then need separate draws.
    if (&earlier == &later)
        return 0;
    // Only the later instruction is tested for plane and placeholder: SortForBatching puts neither
    // kind on the grid, so the earlier one is a regular one.
    if (!later.inCanvasPlane)
        return kCanvasBreakNotInPlane;
    if (later.placeholder)
        return kCanvasBreakPlaceholder;
    if (earlier.material != later.material)
        return kCanvasBreakMaterial;
    if (earlier.clipping != later.clipping)
        return kCanvasBreakClipping;
    if (earlier.mainTexture != later.mainTexture)
        return kCanvasBreakTexture;
    if (earlier.alphaOnlyTexture != later.alphaOnlyTexture)
        return kCanvasBreakAlphaOnly;
    // The rectangle matters only while clipping is on. The flags are equal by now, so testing one
    // side is enough.
    if (earlier.clipping && !ClipRectsEqual(earlier.clipRect, later.clipRect))
        return kCanvasBreakClipRect;
    return 0;
}

namespace
{
// Whether the sub-mesh's ranges lie inside the mesh and it has positions to read.
bool SubMeshReadable(const SharedMeshData& mesh, const SubMesh& subMesh)
{
    // Sums are taken in 64 bits so that a large first vertex plus count cannot wrap and pass the
    // test.
    const uint64_t vertexEnd = uint64_t(subMesh.firstVertex) + subMesh.vertexCount;
    if (vertexEnd > mesh.vertexData.GetVertexCount())
        return false;
    // A range that does not start on a whole index cannot be read as an array of indices, so it is
    // refused. A 32-bit format needs firstByte to be a multiple of 4.
    const uint32_t indexSize = IndexFormatSize(mesh.indexFormat);
    if (subMesh.firstByte % indexSize != 0)
        return false;
    const uint64_t indexEnd = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
    if (indexEnd > mesh.indexBuffer.size())
        return false;
    uint32_t stride = 0;
    return mesh.vertexData.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, stride) !=
           nullptr;
}
} // namespace

// Fills the instruction for one sub-mesh, or returns false when nothing would be drawn. Every
// rejection comes before the mesh is retained, so a caller may reuse the slot after false without
// releasing anything. After true, a non-placeholder instruction owns one mesh reference that
// ReleaseInstruction or the draw record must give back.
bool BuildInstruction(CanvasInstruction& instruction, const CanvasSourceRecord& record, int subMesh,
                      bool notWorldSpace)
{
    instruction = CanvasInstruction();
    instruction.placeholder = record.placeholder;
    instruction.sequence = record.sequence;
    if (record.placeholder)
    {
        // A nested canvas takes a place in the order but draws nothing itself. It skips the
        // visibility checks, so the canvas's place is kept even when its bounds are empty.
        instruction.material = 0;
        instruction.mesh = record.mesh; // no reference
        instruction.matrix = record.matrix;
        instruction.bounds = record.canvasBounds;
        instruction.rectA = record.rectA;
        instruction.rectB = record.rectB;
        instruction.colour = record.colour;
        instruction.alphaMultiplier = record.alphaMultiplier;
        instruction.inCanvasPlane = record.inCanvasPlane;
        instruction.visible = true;
        return true;
    }
    if (record.culled || record.mesh == nullptr || subMesh < 0 || subMesh >= record.subMeshCount ||
        subMesh >= kCanvasMaxSubMeshes)
        return false;
    if (!IsFinite(record.canvasBounds))
        return false;
    // Comparing a record's own two rectangle forms asks whether max exceeds min on both axes.
    // World-space canvases skip this, because a box seen edge-on in canvas space can still be
    // visible from elsewhere.
    if (notWorldSpace && !AllLess(record.rectA, record.rectB))
        return false;
    // The negated comparisons reject NaN along with zero and negative values.
    if (!(record.alphaMultiplier > 0.0f) || !(record.colour.a > 0.0f))
        return false;
    const SubMesh& entry = record.subMeshes[subMesh];
    if (entry.vertexCount == 0 || entry.indexCount == 0)
        return false;
    // Larger than any sub-batch: reported when the build starts.
    if (entry.vertexCount > kCanvasMaxSubBatchVertices)
        return false;
    // One bit per sub-mesh, set by ScheduleCanvasBatchBuild before the jobs start. With bits 101,
    // sub-mesh 1 is skipped while 0 and 2 may draw.
    if ((record.liveMaterials & (1u << subMesh)) == 0)
        return false;
    // WriteCanvasGeometry later reads these ranges straight from the mesh, so they are checked
    // before the instruction can reserve any buffer space.
    if (!SubMeshReadable(*record.mesh, entry))
        return false;
    // Left to the end because it may have to read every vertex of the mesh.
    if (record.cullTransparent && IsCanvasMeshTransparent(*record.mesh))
        return false;

    instruction.material = record.materials[subMesh];
    instruction.subMesh.firstByte = entry.firstByte;
    instruction.subMesh.indexCount = entry.indexCount;
    instruction.subMesh.firstVertex = entry.firstVertex;
    instruction.subMesh.vertexCount = entry.vertexCount;
    instruction.mainTexture = record.mainTexture;
    instruction.alphaTexture = record.alphaTexture;
    instruction.texelSize = record.texelSize;
    instruction.alphaOnlyTexture = record.alphaOnlyTexture;
    instruction.clipping = record.clipping;
    instruction.clipRect = record.clipRect;
    instruction.matrix = record.matrix;
    instruction.bounds = record.canvasBounds;
    instruction.rectA = record.rectA;
    instruction.rectB = record.rectB;
    instruction.colour = record.colour;
    instruction.alphaMultiplier = record.alphaMultiplier;
    instruction.inCanvasPlane = record.inCanvasPlane;
    instruction.mesh = record.mesh;
    // Keeps the mesh data alive until the geometry is written, even if the source record changes
    // its mesh or is destroyed meanwhile.
    SharedMeshDataRetain(record.mesh);
    instruction.visible = true;
    return true;
}

void ReleaseInstruction(CanvasInstruction& instruction)
{
    // Must mirror BuildInstruction, which retains for regular instructions and not for
    // placeholders. Clearing the pointer makes a second call harmless.
    if (instruction.mesh != nullptr && !instruction.placeholder)
        SharedMeshDataRelease(instruction.mesh);
    instruction.mesh = nullptr;
}

// ---- Sorting ----

namespace
{
struct CellKeyHash
{
    uint32_t operator()(uint64_t key) const
    {
        // Both halves of the key go into the hash, so cells that differ only in x or only in y
        // still spread over the table.
        return HashInteger32(static_cast<uint32_t>(key) ^ HashInteger32(static_cast<uint32_t>(key >> 32)));
    }
};

// The entries of all cells live in one array, each cell's chained from its newest (the scan over a
// cell does not depend on the order).
constexpr uint32_t kNoGridEntry = UINT32_MAX;
struct GridEntry
{
    Vector4f rectA;
    int32_t depth;        // relative to the grid's base depth
    // Refers back to the full instruction, which BatchBreakReasons needs once the rectangle test
    // has found an overlap.
    uint32_t instruction; // index into the instructions being sorted
    uint32_t next;        // the cell's previous entry, kNoGridEntry at its first
};

using CellTable = HashTable<uint64_t, uint32_t, CellKeyHash>;

// The cells the last instructions used: neighbouring instructions mostly share cells, so most look-ups
// end here. A new cell may move the table's slots, so it empties the list.
struct RecentCells
{
    // Replaced in turn, oldest first. A null head marks a free place, since a key of 0 is a real
    // cell.
    static constexpr int kCount = 4;
    uint64_t keys[kCount] = {};
    uint32_t* heads[kCount] = {};
    int next = 0;
};

// The newest entry of the cell (kNoGridEntry for a new one), as a reference valid until the next new cell.
uint32_t& CellHead(CellTable& grid, RecentCells& recent, uint64_t key)
{
    for (int i = 0; i < RecentCells::kCount; ++i)
        if (recent.heads[i] != nullptr && recent.keys[i] == key)
            return *recent.heads[i];
    auto slot = grid.FindOrInsert(key);
    if (slot.second)
    {
        // The insertion may have moved slots that the cached pointers refer to, so all of them are
        // dropped before the new cell is remembered.
        recent = RecentCells();
        slot.first->second = kNoGridEntry;
    }
    recent.keys[recent.next] = key;
    recent.heads[recent.next] = &slot.first->second;
    recent.next = (recent.next + 1) % RecentCells::kCount;
    return slot.first->second;
}

uint64_t PackCell(int32_t x, int32_t y)
{
    // Going through uint32_t stops a negative coordinate from spreading its sign over the other
    // half: (-1, 2) packs to 0xFFFFFFFF00000002.
    return (uint64_t(uint32_t(x)) << 32) | uint64_t(uint32_t(y));
}

// The cell range of a regular instruction; false when it is too large (or not representable) and
// the instruction must be sorted as a barrier.
bool CellRange(const CanvasInstruction& instruction, double cell, int64_t& x0, int64_t& x1, int64_t& y0,
               int64_t& y1)
{
    // rectA holds min.x, min.y, -max.x, -max.y, hence the sign change for the upper ends. The
    // range is half open: with cells of 120, x from 100 to 250 gives floor(0.83) = 0 and
    // ceil(2.08) = 3, so columns 0, 1 and 2.
    const double fx0 = std::floor(double(instruction.rectA.x) / cell);
    const double fy0 = std::floor(double(instruction.rectA.y) / cell);
    const double fx1 = std::ceil(double(-instruction.rectA.z) / cell);
    const double fy1 = std::ceil(double(-instruction.rectA.w) / cell);
    constexpr double kLow = double(INT32_MIN);
    constexpr double kHigh = double(INT32_MAX);
    // Negated so that NaN fails too. The limits also make the casts to integer below valid.
    if (!(fx0 >= kLow && fx1 <= kHigh && fy0 >= kLow && fy1 <= kHigh))
        return false;
    x0 = int64_t(fx0);
    y0 = int64_t(fy0);
    x1 = int64_t(fx1);
    y1 = int64_t(fy1);
    // Each side is below 2^32 after the range test, so the product cannot overflow 64 bits. An
    // inverted range counts as zero cells.
    const uint64_t width = x1 > x0 ? uint64_t(x1 - x0) : 0;
    const uint64_t height = y1 > y0 ? uint64_t(y1 - y0) : 0;
    return width * height <= kCanvasMaxGridCellsPerInstruction;
}
} // namespace

// Gives each instruction the lowest depth that keeps it above what it overlaps, then sorts by
// depth, material, texture and input order. An instruction may share the depth of the ones below
// it when it can batch with them, and goes one higher when it cannot. Say B overlaps A with
// another texture: A is 0 and B is 1. A later C like A that touches only A gets 0 and joins it; if
// it touches B it gets 2.
void SortForBatching(const CanvasInstruction* instructions, uint32_t count, CanvasInstruction* sorted,
                     int32_t cellSize, int32_t* depths)
{
    if (count == 0)
        return;
    // The cell size changes how much each scan has to look at, not the resulting depths of gridded
    // instructions, since overlap is decided by the exact rectangles.
    const double cell = cellSize < 1 ? 1.0 : double(cellSize);
    // The sort records, packed: depth and material (signed) as the high key, texture and sequence
    // as the low one, both unsigned (a signed value biased by 2^31 keeps its order).
    struct SortKey
    {
        uint64_t high;
        uint64_t low;
    };
    dynamic_array<SortKey> keys(kCanvasLabel);
    keys.resize_uninitialized(count);
    auto store = [&](uint32_t i, int32_t depth)
    {
        // Flipping the top bit makes signed values sort correctly as unsigned: material -5 becomes
        // 0x7FFFFFFB, which is below 3 as 0x80000003.
        keys[i].high = (uint64_t(uint32_t(depth) ^ 0x80000000u) << 32) |
                       (uint32_t(instructions[i].material) ^ 0x80000000u);
        // The input index in the low half makes every key unique, so the unstable std::sort still
        // gives one fixed order. It also leads back to the instruction after sorting.
        keys[i].low = (uint64_t(instructions[i].mainTexture) << 32) | i;
        return depth;
    };
    // Cell key to the cell's newest entry.
    CellTable grid(kCanvasLabel);
    RecentCells recent;
    dynamic_array<GridEntry> entries(kCanvasLabel);
    entries.reserve(size_t(count) * 2);
    int32_t maxDepth = 0;
    int32_t base = 0;
    bool afterBarrier = false;

    for (uint32_t i = 0; i < count; ++i)
    {
        const CanvasInstruction& instruction = instructions[i];
        int64_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        const bool regular = instruction.inCanvasPlane && !instruction.placeholder &&
                             CellRange(instruction, cell, x0, x1, y0, y1);
        if (!regular)
        {
            // A barrier takes a depth of its own above everything so far, so nothing before it can
            // move past it.
            store(i, ++maxDepth);
            afterBarrier = true;
            continue;
        }
        if (afterBarrier)
        {
            // Everything after a barrier starts above it, so older entries can no longer influence
            // a depth. The cached heads point into the cleared table and must go with it.
            grid.clear();
            recent = RecentCells();
            entries.resize_uninitialized(0);
            // Depths on the grid count from here. If the barrier took depth 4, the next regular
            // instruction starts at 5 + 0.
            base = maxDepth + 1;
            maxDepth = base;
            afterBarrier = false;
        }
        // Each covered cell once: scan what it holds, then chain this instruction's entry to it (its
        // depth is known once every cell was scanned). The cells differ, so no scan sees the
        // instruction's own entries.
        int32_t largest = 0;
        // Marks where this instruction's entries begin, so their depth can be filled in after the
        // last cell was scanned.
        const uint32_t firstEntry = uint32_t(entries.size());
        for (int64_t x = x0; x < x1; ++x)
            for (int64_t y = y0; y < y1; ++y)
            {
                uint32_t& cellHead = CellHead(grid, recent, PackCell(int32_t(x), int32_t(y)));
                const uint32_t newest = cellHead;
                // One pass: the highest depth among the overlapping entries, and whether one of the
                // entries at that depth cannot batch with the instruction.
                int32_t highest = -1;
                bool broken = false;
                for (uint32_t e = newest; e != kNoGridEntry; e = entries[e].next)
                {
                    // Entries below the highest depth found so far cannot raise the result, so the
                    // cheap depth test comes first and spares the rectangle comparison.
                    const GridEntry& entry = entries[e];
                    if (entry.depth < highest || !AllLess(entry.rectA, instruction.rectB))
                        continue;
                    if (entry.depth > highest)
                    {
                        // A higher depth makes the findings for lower ones irrelevant, so the flag
                        // is worked out afresh. At an equal depth one instruction that cannot
                        // batch is enough to set it.
                        highest = entry.depth;
                        broken = BatchBreakReasons(instructions[entry.instruction], instruction) != 0;
                    }
                    else if (!broken)
                        broken = BatchBreakReasons(instructions[entry.instruction], instruction) != 0;
                }
                if (highest >= 0)
                    largest = std::max(largest, broken ? highest + 1 : highest);
                // The reference from CellHead is still valid here: only looking up a new cell can
                // move it, and adding to the entries array does not touch the table.
                cellHead = uint32_t(entries.size());
                entries.push_back(GridEntry{instruction.rectA, 0, i, newest});
            }
        // Written only now because an overlap in a later cell may still raise the depth. All cells
        // of an instruction must hold the same value.
        for (size_t e = firstEntry; e < entries.size(); ++e)
            entries[e].depth = largest;
        maxDepth = std::max(maxDepth, store(i, base + largest));
    }

    std::sort(keys.begin(), keys.end(),
              [](const SortKey& a, const SortKey& b)
              { return a.high != b.high ? a.high < b.high : a.low < b.low; });
    for (uint32_t i = 0; i < count; ++i)
    {
        // The low 32 bits of the key are the input index. The copy takes no mesh reference, so a
        // reference passes from the input to the sorted array.
        sorted[i] = instructions[uint32_t(keys[i].low)];
        if (depths != nullptr)
            depths[i] = int32_t(uint32_t(keys[i].high >> 32) ^ 0x80000000u);
    }
}

// ---- Batches ----

float CanvasGammaToLinear(float value)
{
    // The sRGB transfer curve: a linear part near black, then a power curve, so 0.5 becomes about
    // 0.214. Values above 1 follow a plain 2.2 power, and exactly 1 stays exactly 1.
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    if (value == 1.0f)
        return 1.0f;
    return std::pow(value, 2.2f);
}

void CanvasBuffersRetain(CanvasBuffers* buffers)
{
    if (buffers != nullptr)
        buffers->refCount.fetch_add(1, std::memory_order_relaxed);
}

void CanvasBuffersRelease(CanvasBuffers* buffers)
{
    // The acquire-release order makes the writes of other holders visible to the thread that drops
    // the last reference, before it deletes the buffers.
    if (buffers == nullptr || buffers->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (GfxDevice* device = buffers->device != nullptr ? buffers->device : GetGfxDevicePtr())
    {
        if (buffers->vertexBuffer != nullptr)
            device->DeleteBuffer(buffers->vertexBuffer);
        if (buffers->indexBuffer != nullptr)
            device->DeleteBuffer(buffers->indexBuffer);
    }
    DeleteWithLabel(buffers, kCanvasLabel);
}

// Cuts the sorted instructions into batches of one material, and each batch into sub-batches that
// share texture, clipping and a 16-bit index range. It also assigns buffer space: one draw record
// is written per instruction, and the valid ones take consecutive vertex and index ranges in this
// order. WriteCanvasGeometry must walk the records in the same order for the draw ranges to match.
void GenerateBatches(CanvasBatchBlock& block, const CanvasInstruction* sorted, uint32_t count,
                     CanvasDrawRecord* drawRecords, const ColorRGBAf& colour, bool linear,
                     uint32_t vertexCapacity, uint32_t indexCapacity, const CanvasSheetNames& names)
{
    // Without property ids the sheets are still created and cleared, but nothing is set on them.
    const bool named = names.mainTex != -1;
    // The canvas colour is rounded to 8-bit steps first, so 0.5 becomes 128 / 255, about 0.502.
    // The conversion to linear follows the rounding and leaves alpha alone.
    ColorRGBAf quantised(ToByte(colour.r) / 255.0f, ToByte(colour.g) / 255.0f, ToByte(colour.b) / 255.0f,
                         ToByte(colour.a) / 255.0f);
    if (linear)
    {
        quantised.r = CanvasGammaToLinear(quantised.r);
        quantised.g = CanvasGammaToLinear(quantised.g);
        quantised.b = CanvasGammaToLinear(quantised.b);
    }
    block.batches.clear();
    // The sub-batch slots stay allocated with their property sheets, and only the used count goes
    // back to zero, so a rebuild can reuse them.
    block.usedSubBatches = 0;
    MinMaxAABB bounds;
    uint32_t vertexOffset = 0;
    uint32_t indexOffset = 0;
    uint32_t i = 0;
    while (i < count)
    {
        const CanvasInstruction& first = sorted[i];
        if (first.placeholder)
        {
            // A placeholder becomes a batch of its own and uses up no sub-batch, which splits the
            // batches around the nested canvas even when they share a material.
            CanvasBatch batch;
            batch.placeholder = true;
            batch.material = 0;
            batch.firstSubBatch = int32_t(block.usedSubBatches);
            block.batches.push_back(batch);
            drawRecords[i] = CanvasDrawRecord();
            ++i;
            continue;
        }
        CanvasBatch batch;
        batch.material = first.material;
        batch.firstSubBatch = int32_t(block.usedSubBatches);
        while (i < count && !sorted[i].placeholder && sorted[i].material == batch.material)
        {
            if (block.usedSubBatches == block.subBatches.size())
                block.subBatches.emplace_back();
            CanvasSubBatch& slot = block.subBatches[block.usedSubBatches++];
            // Someone else still holds this sheet, so changing it would alter their draw. The slot
            // gives up its reference and gets a new sheet instead.
            if (slot.properties != nullptr && slot.properties->GetRefCount() > 1)
            {
                slot.properties->Release();
                slot.properties = nullptr;
            }
            if (slot.properties == nullptr)
                slot.properties = ShaderPropertySheet::Create(kMemShader);
            ShaderPropertySheet& sheet = *slot.properties;
            const CanvasInstruction& head = sorted[i];
            sheet.Clear(true);
            // Room for the six properties set below.
            sheet.Reserve(6);
            if (named)
            {
                sheet.SetTextureRaw(names.mainTex, int32_t(head.mainTexture), 2);
                sheet.SetVector(names.mainTexTexelSize, head.texelSize.x, head.texelSize.y, head.texelSize.z,
                                head.texelSize.w);
                sheet.SetTextureRaw(names.alphaTex, int32_t(head.alphaTexture), 2);
                if (head.alphaOnlyTexture)
                    sheet.SetVector(names.textureSampleAdd, 1.0f, 1.0f, 1.0f, 0.0f);
                else
                    sheet.SetVector(names.textureSampleAdd, 0.0f, 0.0f, 0.0f, 0.0f);
                sheet.SetFloat(names.useClipRect, head.clipping ? 1.0f : 0.0f);
                // The clip rectangle is stored as position and size but passed on as two corners:
                // (10, 20, 100, 50) becomes (10, 20, 110, 70). Without clipping the corners are
                // infinite, so the rectangle contains every point.
                if (head.clipping)
                    sheet.SetVector(names.clipRect, head.clipRect.x, head.clipRect.y,
                                    head.clipRect.x + head.clipRect.z, head.clipRect.y + head.clipRect.w);
                else
                    sheet.SetVector(names.clipRect, -INFINITY, -INFINITY, INFINITY, INFINITY);
            }
            slot.range = CanvasDrawRange();
            slot.range.primitive = 0;
            // Indices are written as 16-bit values, hence two bytes each.
            slot.range.firstIndexByte = indexOffset * 2;
            slot.range.firstVertex = vertexOffset;
            // Indices are stored relative to this vertex, which is what lets a canvas hold more
            // vertices than 16 bits can address.
            const uint32_t subBatchFirstVertex = vertexOffset;
            bool firstAdded = false;
            while (i < count)
            {
                const CanvasInstruction& next = sorted[i];
                // The first instruction skips this test, so each sub-batch consumes at least one
                // and the outer loops always move on.
                if (firstAdded &&
                    (next.placeholder || next.material != head.material || next.clipping != head.clipping ||
                     next.mainTexture != head.mainTexture || next.alphaOnlyTexture != head.alphaOnlyTexture ||
                     (head.clipping && !ClipRectsEqual(head.clipRect, next.clipRect))))
                    break;
                CanvasDrawRecord& draw = drawRecords[i];
                draw = CanvasDrawRecord();
                // Larger than any sub-batch: never drawn, and it cuts no sub-batch.
                if (next.visible && next.mesh != nullptr &&
                    next.subMesh.vertexCount <= kCanvasMaxSubBatchVertices)
                {
                    // When the limit is reached the loop stops without consuming the instruction,
                    // and the next sub-batch of the same batch starts with it. At the 65535 limit,
                    // 40000 vertices followed by 30000 give two sub-batches, the second starting
                    // at vertex 40000 with its indices counted from 0.
                    const uint32_t vertices = next.subMesh.vertexCount;
                    const uint32_t indices = next.subMesh.indexCount;
                    // Never more than a sub-batch holds; a lone instruction that large never gets here.
                    if (firstAdded &&
                        uint64_t(vertexOffset - subBatchFirstVertex) + vertices > kCanvasMaxSubBatchVertices)
                        break;
                    // Capacities come from the buffers allocated when the build was scheduled. An
                    // instruction that does not fit keeps an invalid draw record and leaves the
                    // offsets alone, so a smaller one later may still fit.
                    const bool fits = uint64_t(vertexOffset) + vertices <= vertexCapacity &&
                                      uint64_t(indexOffset) + indices <= indexCapacity &&
                                      vertices <= kCanvasMaxSubBatchVertices;
                    if (fits)
                    {
                        // The pointer is copied without a new reference. GenerateJob lets valid
                        // records keep the instruction's reference and releases the others.
                        draw.mesh = next.mesh;
                        draw.firstVertex = next.subMesh.firstVertex;
                        draw.vertexCount = vertices;
                        draw.firstIndexByte = next.subMesh.firstByte;
                        draw.indexCount = indices;
                        draw.matrix = next.matrix;
                        draw.subBatchFirstVertex = subBatchFirstVertex;
                        draw.valid = true;
                        ColorRGBAf c = next.colour;
                        if (linear)
                        {
                            c.r = CanvasGammaToLinear(c.r);
                            c.g = CanvasGammaToLinear(c.g);
                            c.b = CanvasGammaToLinear(c.b);
                        }
                        // Canvas colour, renderer colour and alpha multiplier are combined once
                        // here, so the vertex loop has a single multiplication left per channel.
                        draw.colour = ColorRGBAf(quantised.r * c.r, quantised.g * c.g, quantised.b * c.b,
                                                 quantised.a * c.a * next.alphaMultiplier);
                        bounds.Encapsulate(next.bounds.min);
                        bounds.Encapsulate(next.bounds.max);
                        vertexOffset += vertices;
                        indexOffset += indices;
                    }
                }
                // Set even when the instruction was not drawable, because it was still consumed as
                // the head of this sub-batch.
                firstAdded = true;
                ++i;
            }
            slot.range.vertexCount = vertexOffset - slot.range.firstVertex;
            // Both counts come from the difference in offsets, so they cover exactly what was
            // accepted and are zero when nothing fitted.
            slot.range.indexCount = indexOffset - slot.range.firstIndexByte / 2;
            ++batch.subBatchCount;
        }
        block.batches.push_back(batch);
    }
    block.bounds = bounds;
}

// ---- Geometry ----

uint32_t CanvasVertexStride(int32_t channels)
{
    // 24 bytes are the fixed part: position 12, colour 4 and the first texture coordinates 8. With
    // normals and the second coordinates the stride is 24 + 12 + 8 = 44. It must agree with what
    // WriteCanvasGeometry stores per vertex.
    uint32_t stride = 24;
    if (channels & kCanvasChannelNormal)
        stride += 12;
    if (channels & kCanvasChannelTangent)
        stride += 16;
    if (channels & kCanvasChannelTexCoord1)
        stride += 8;
    if (channels & kCanvasChannelTexCoord2)
        stride += 8;
    if (channels & kCanvasChannelTexCoord3)
        stride += 8;
    return stride;
}

uint32_t CanvasVertexChannelMask(int32_t channels)
{
    // Bits 0, 3 and 4 are set for the position, colour and first texture coordinates that every
    // vertex has. Normals and the second coordinates add bits 1 and 5, giving 0x3B. An optional
    // channel needs its bit here and its size in CanvasVertexStride.
    uint32_t mask = 0x19;
    if (channels & kCanvasChannelNormal)
        mask |= 1u << 1;
    if (channels & kCanvasChannelTangent)
        mask |= 1u << 2;
    if (channels & kCanvasChannelTexCoord1)
        mask |= 1u << 5;
    if (channels & kCanvasChannelTexCoord2)
        mask |= 1u << 6;
    if (channels & kCanvasChannelTexCoord3)
        mask |= 1u << 7;
    return mask;
}

namespace
{
void Store(uint8_t*& out, const void* data, size_t bytes)
{
    // Advances the caller's pointer, so the order of the Store calls is the layout of the vertex.
    std::memcpy(out, data, bytes);
    out += bytes;
}

Vector3f RotateVector(const Matrix4x4f& m, const Vector3f& v)
{
    // Uses the upper 3x3 part and leaves out the translation. Scale in the matrix stays in the
    // result, as nothing is normalised afterwards.
    return Vector3f(m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z,
                    m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z,
                    m.Get(2, 0) * v.x + m.Get(2, 1) * v.y + m.Get(2, 2) * v.z);
}

Vector3f TransformPoint(const Matrix4x4f& m, const Vector3f& v)
{
    Vector3f r = RotateVector(m, v);
    return Vector3f(r.x + m.Get(0, 3), r.y + m.Get(1, 3), r.z + m.Get(2, 3));
}

template <class T>
T ReadAt(const uint8_t* base, uint32_t stride, uint32_t index)
{
    T value;
    // Copied instead of read through a cast pointer, since a channel's offset and stride need not
    // suit the alignment of T.
    std::memcpy(&value, base + size_t(index) * stride, sizeof(T));
    return value;
}
} // namespace

// Writes the transformed vertices and rebased indices of the valid records one after another. The
// sheets and draw ranges are already fixed by then, so p and q have to advance exactly as the
// offsets in GenerateBatches did.
void WriteCanvasGeometry(const CanvasDrawRecord* records, uint32_t count, bool linear, int32_t channels,
                         uint8_t* vertices, uint32_t vertexCapacity, uint16_t* indices,
                         uint32_t indexCapacity)
{
    if (vertices == nullptr || indices == nullptr)
        return;
    const bool normals = (channels & kCanvasChannelNormal) != 0;
    const bool tangents = (channels & kCanvasChannelTangent) != 0;
    const bool extraUV[3] = {(channels & kCanvasChannelTexCoord1) != 0,
                             (channels & kCanvasChannelTexCoord2) != 0,
                             (channels & kCanvasChannelTexCoord3) != 0};
    const uint32_t stride = CanvasVertexStride(channels);
    uint32_t p = 0;
    uint32_t q = 0;
    for (uint32_t r = 0; r < count; ++r)
    {
        const CanvasDrawRecord& record = records[r];
        if (!record.valid || record.mesh == nullptr)
            continue;
        // The buffers handed in are measured again here, so no write can pass their end whatever
        // capacity GenerateBatches worked with.
        if (uint64_t(p) + record.vertexCount > vertexCapacity ||
            uint64_t(q) + record.indexCount > indexCapacity)
            continue;
        const VertexData& data = record.mesh->vertexData;
        if (uint64_t(record.firstVertex) + record.vertexCount > data.GetVertexCount())
            continue;
        uint32_t posStride = 0, normalStride = 0, tangentStride = 0, colourStride = 0, uvStride[4] = {};
        const uint8_t* pos =
            data.GetChannelPointer(VertexChannel::kPosition, VertexFormat::kFloat, 3, posStride);
        if (pos == nullptr)
            continue;
        const uint8_t* nrm =
            data.GetChannelPointer(VertexChannel::kNormal, VertexFormat::kFloat, 3, normalStride);
        const uint8_t* tan =
            data.GetChannelPointer(VertexChannel::kTangent, VertexFormat::kFloat, 4, tangentStride);
        const uint8_t* col32 =
            data.GetChannelPointer(VertexChannel::kColor, VertexFormat::kColor, 4, colourStride);
        // Float colours are looked for only when there are no 8-bit ones. With neither, the
        // vertices stay white.
        uint32_t colourFloatStride = 0;
        const uint8_t* colF =
            col32 == nullptr
                ? data.GetChannelPointer(VertexChannel::kColor, VertexFormat::kFloat, 4, colourFloatStride)
                : nullptr;
        const uint8_t* uv[4];
        for (int k = 0; k < 4; ++k)
            uv[k] = data.GetChannelPointer(VertexChannel(int(VertexChannel::kTexCoord0) + k),
                                           VertexFormat::kFloat, 2, uvStride[k]);

        for (uint32_t v = 0; v < record.vertexCount; ++v)
        {
            // Source vertices are counted from the record's first vertex, while the output
            // position is counted from p.
            const uint32_t src = record.firstVertex + v;
            uint8_t* out = vertices + size_t(p + v) * stride;
            const Vector3f position = TransformPoint(record.matrix, ReadAt<Vector3f>(pos, posStride, src));
            Store(out, &position, 12);
            if (normals)
            {
                // A mesh without normals gets one facing -z, and the matrix turns it like a stored
                // one.
                const Vector3f n =
                    nrm != nullptr ? ReadAt<Vector3f>(nrm, normalStride, src) : Vector3f(0, 0, -1);
                const Vector3f t = RotateVector(record.matrix, n);
                Store(out, &t, 12);
            }
            if (tangents)
            {
                const Vector4f t =
                    tan != nullptr ? ReadAt<Vector4f>(tan, tangentStride, src) : Vector4f(1, 0, 0, -1);
                const Vector3f xyz = RotateVector(record.matrix, Vector3f(t.x, t.y, t.z));
                // Only the direction is rotated. The w component is carried over unchanged.
                const float tangent[4] = {xyz.x, xyz.y, xyz.z, t.w};
                Store(out, tangent, 16);
            }
            float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            if (col32 != nullptr)
            {
                const uint8_t* c = col32 + size_t(src) * colourStride;
                for (int k = 0; k < 4; ++k)
                    rgba[k] = c[k] / 255.0f;
            }
            else if (colF != nullptr)
            {
                std::memcpy(rgba, colF + size_t(src) * colourFloatStride, sizeof(rgba));
                // Rounded to 8-bit steps so that float colours go through the same values as 8-bit
                // ones before the linear conversion.
                for (float& value : rgba)
                    value = ToByte(value) / 255.0f;
            }
            // Alpha is left out, as it is not gamma encoded. The record's colour was already
            // converted by GenerateBatches.
            if (linear)
                for (int k = 0; k < 3; ++k)
                    rgba[k] = CanvasGammaToLinear(rgba[k]);
            const uint8_t colour[4] = {ToByte(rgba[0] * record.colour.r), ToByte(rgba[1] * record.colour.g),
                                       ToByte(rgba[2] * record.colour.b), ToByte(rgba[3] * record.colour.a)};
            Store(out, colour, 4);
            for (int k = 0; k < 4; ++k)
            {
                if (k > 0 && !extraUV[k - 1])
                    continue;
                // A requested channel that the mesh lacks is written as zeros. Skipping it would
                // shift everything after it and break the stride.
                float coordinate[2] = {0.0f, 0.0f};
                if (uv[k] != nullptr)
                    std::memcpy(coordinate, uv[k] + size_t(src) * uvStride[k], sizeof(coordinate));
                Store(out, coordinate, 8);
            }
        }

        const uint32_t indexSize = IndexFormatSize(record.mesh->indexFormat);
        const uint8_t* indexBytes = record.mesh->indexBuffer.data() + record.firstIndexByte;
        const bool indicesInside =
            uint64_t(record.firstIndexByte) + uint64_t(record.indexCount) * indexSize <=
            record.mesh->indexBuffer.size();
        // Takes an index from the source mesh to a position relative to its sub-batch. With p =
        // 100, firstVertex = 40 and a sub-batch starting at 80, index 43 becomes 43 + 100 - 40 -
        // 80 = 23, the fourth of the vertices that start at 20.
        const int64_t shift = int64_t(p) - int64_t(record.firstVertex) - int64_t(record.subBatchFirstVertex);
        const int64_t lowest = int64_t(p) - int64_t(record.subBatchFirstVertex);
        for (uint32_t k = 0; k < record.indexCount; ++k)
        {
            int64_t index = 0;
            if (indicesInside)
                index = indexSize == 4 ? int64_t(ReadAt<uint32_t>(indexBytes, 4, k))
                                       : int64_t(ReadAt<uint16_t>(indexBytes, 2, k));
            int64_t out = index + shift;
            // An index outside the record's own vertices would reach another record's: degenerate.
            if (!indicesInside || out < lowest || out >= lowest + int64_t(record.vertexCount))
                out = lowest;
            // Fits 16 bits because GenerateBatches keeps the vertices of a sub-batch within
            // kCanvasMaxSubBatchVertices.
            indices[q + k] = static_cast<uint16_t>(out);
        }
        p += record.vertexCount;
        q += record.indexCount;
    }
}

void EnsureCanvasBuffers(CanvasBatchBlock& block, int32_t shaderChannels, uint32_t vertexCount,
                         uint32_t indexCount)
{
    // Updated even when the old buffers are kept: their size is compared in bytes, so they may
    // serve a different vertex layout than before.
    block.channelMask = CanvasVertexChannelMask(shaderChannels);
    block.vertexStride = CanvasVertexStride(shaderChannels);
    const uint64_t vertexBytes = uint64_t(vertexCount) * block.vertexStride;
    const uint64_t indexBytes = uint64_t(indexCount) * 2;
    // Buffer sizes are 32-bit, so the products are formed in 64 bits and refused when they do not
    // fit. The block then has no buffers, and the build accepts no geometry.
    if (vertexBytes > UINT32_MAX || indexBytes > UINT32_MAX)
    {
        ErrorStringMsg("Canvas geometry of %u vertices and %u indices is too large for its buffers",
                       vertexCount, indexCount);
        CanvasBuffersRelease(block.buffers);
        block.buffers = nullptr;
        return;
    }
    CanvasBuffers* current = block.buffers;
    // Reuse needs a count of one: any other holder may still be drawing from these buffers, and
    // writing into them would change its picture. Buffers larger than needed are kept.
    if (current != nullptr && current->refCount.load(std::memory_order_acquire) == 1 &&
        current->vertexBytes >= vertexBytes && current->indexBytes >= indexBytes)
        return;
    // Gives up only the block's own reference, so another holder keeps the old buffers alive until
    // it is done.
    CanvasBuffersRelease(current);
    block.buffers = nullptr;
    if (vertexBytes == 0 && indexBytes == 0)
        return;
    GfxDevice* device = GetGfxDevicePtr();
    if (device == nullptr)
        return;
    GfxBufferDesc vertexDesc;
    // At least one byte, because one of the two may be empty while the other is not.
    vertexDesc.size = std::max<uint32_t>(1, uint32_t(vertexBytes));
    vertexDesc.stride = block.vertexStride;
    vertexDesc.target = kGfxBufferTargetVertex;
    vertexDesc.usage = 1;
    GfxBufferDesc indexDesc;
    indexDesc.size = std::max<uint32_t>(1, uint32_t(indexBytes));
    indexDesc.stride = 2;
    indexDesc.target = kGfxBufferTargetIndex;
    indexDesc.usage = 1;
    GfxBuffer* vertexBuffer = device->CreateBuffer(vertexDesc);
    GfxBuffer* indexBuffer = device->CreateBuffer(indexDesc);
    // Either both buffers exist or neither does. The one that was created is deleted, and the
    // block stays without buffers.
    if (vertexBuffer == nullptr || indexBuffer == nullptr)
    {
        ErrorString("Canvas geometry buffers could not be created");
        if (vertexBuffer != nullptr)
            device->DeleteBuffer(vertexBuffer);
        if (indexBuffer != nullptr)
            device->DeleteBuffer(indexBuffer);
        return;
    }
    CanvasBuffers* buffers = NEW_WITH_LABEL(CanvasBuffers, kCanvasLabel)();
    buffers->vertexBuffer = vertexBuffer;
    buffers->indexBuffer = indexBuffer;
    buffers->vertexBytes = vertexDesc.size;
    buffers->indexBytes = indexDesc.size;
    // Remembered so that the last release goes to the device that made the buffers.
    buffers->device = device;
    block.buffers = buffers;
    block.device = device;
}

// ---- The build ----

namespace
{
// Below this many records another job is not worth starting, so small canvases are prepared by a
// single job.
constexpr uint32_t kMinRecordsPerJob = 1024;
constexpr uint32_t kMaxPrepareJobs = 16;

struct PrepareBatch
{
    // One job's share of the records and its results. Each job writes only its own entry, so the
    // jobs need no locking and CombineJob reads the entries afterwards.
    uint32_t firstRecord = 0;
    uint32_t recordCount = 0;
    uint32_t kept = 0;
    MinMaxAABB bounds;
};

// Everything one build owns; freed by its last job.
struct CanvasBuildState
{
    // Borrowed from the canvas, not owned. The records must stay alive and unchanged until the
    // build fence is reached, which is why RebuildRendererList waits for it.
    dynamic_array<CanvasSourceRecord*> records{kCanvasLabel};
    // Sized before the jobs start, with kCanvasMaxSubMeshes places per record, so every preparing
    // job has a fixed region to write to.
    dynamic_array<CanvasInstruction> instructions{kCanvasLabel};
    dynamic_array<CanvasInstruction> sorted{kCanvasLabel};
    dynamic_array<CanvasDrawRecord> drawRecords{kCanvasLabel};
    PrepareBatch batches[kMaxPrepareJobs];
    uint32_t batchCount = 0;
    uint32_t instructionCount = 0;
    MinMaxAABB bounds;
    bool notWorldSpace = false;
    float sortingBucket = 0.1f;
    int32_t canvasCellSize = 120;
    ColorRGBAf colour{1.0f, 1.0f, 1.0f, 1.0f};
    bool linear = false;
    int32_t channels = 0;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    // Points into the canvas's batch data, as does canvasBounds. Neither may be freed while the
    // build runs, so ReleaseBatches waits first.
    CanvasBatchBlock* block = nullptr;
    MinMaxAABB* canvasBounds = nullptr;
    // Lets the geometry step wait for GenerateJob, since the device runs that step outside the job
    // chain.
    JobFence buildFence;
    GeometryJobData geometry;
    CanvasSheetNames names;
};

void PrepareJob(void* userData, unsigned index)
{
    CanvasBuildState& state = *static_cast<CanvasBuildState*>(userData);
    PrepareBatch& batch = state.batches[index];
    // With, say, 8 places per record, a share that starts at record 100 would write from place 800
    // on. No two shares overlap.
    CanvasInstruction* out = state.instructions.data() + size_t(batch.firstRecord) * kCanvasMaxSubMeshes;
    uint32_t kept = 0;
    for (uint32_t r = 0; r < batch.recordCount; ++r)
    {
        const CanvasSourceRecord& record = *state.records[batch.firstRecord + r];
        // A placeholder has no sub-meshes to go through but still yields one instruction.
        const int subMeshes = record.placeholder ? 1 : std::min(record.subMeshCount, kCanvasMaxSubMeshes);
        for (int k = 0; k < subMeshes; ++k)
        {
            CanvasInstruction& instruction = out[kept];
            // A rejected instruction leaves the place free, and the next one overwrites it, so the
            // kept ones are contiguous within the share.
            if (!BuildInstruction(instruction, record, k, state.notWorldSpace))
                continue;
            batch.bounds.Encapsulate(instruction.bounds.min);
            batch.bounds.Encapsulate(instruction.bounds.max);
            ++kept;
        }
    }
    batch.kept = kept;
}

void CombineJob(void* userData)
{
    // Closes the gaps between the shares in place. The write position never passes the read
    // position, so going forward overwrites nothing that is still to be read.
    CanvasBuildState& state = *static_cast<CanvasBuildState*>(userData);
    uint32_t total = 0;
    for (uint32_t b = 0; b < state.batchCount; ++b)
    {
        const PrepareBatch& batch = state.batches[b];
        CanvasInstruction* from = state.instructions.data() + size_t(batch.firstRecord) * kCanvasMaxSubMeshes;
        for (uint32_t k = 0; k < batch.kept; ++k)
        {
            CanvasInstruction& instruction = state.instructions[total];
            if (&instruction != &from[k])
                instruction = from[k];
            // Numbered by final position, so the sequence runs without gaps over all shares, in
            // renderer order.
            instruction.sequence = int32_t(total);
            ++total;
        }
        if (!batch.bounds.IsEmpty())
        {
            state.bounds.Encapsulate(batch.bounds.min);
            state.bounds.Encapsulate(batch.bounds.max);
        }
    }
    state.instructionCount = total;
}

void SortJob(void* userData)
{
    CanvasBuildState& state = *static_cast<CanvasBuildState*>(userData);
    const uint32_t count = state.instructionCount;
    state.sorted.resize_uninitialized(count);
    int32_t cellSize = 120;
    if (!state.bounds.IsEmpty())
    {
        // The cell follows the larger side of the content: a bucket of 0.1 over a width of 1920
        // gives about 192.
        const float extent = std::max(std::fabs(state.bounds.max.x - state.bounds.min.x),
                                      std::fabs(state.bounds.max.y - state.bounds.min.y));
        const float size = std::min(state.sortingBucket * extent, kMaxCellSize);
        cellSize = size >= 1.0f ? int32_t(size) : (size >= 0.0f ? int32_t(size) : 0);
    }
    // The size taken from the canvas rectangle is the lower limit, so a little content on a large
    // canvas does not get tiny cells.
    cellSize = std::max(cellSize, state.canvasCellSize);
    SortForBatching(state.instructions.data(), count, state.sorted.data(), cellSize);
    // The sorted copies now stand for the mesh references, so the originals are dropped without a
    // release.
    state.instructions.clear();
}

void GenerateJob(void* userData)
{
    CanvasBuildState& state = *static_cast<CanvasBuildState*>(userData);
    const uint32_t count = state.instructionCount;
    // May stay uninitialised because GenerateBatches assigns every record, including those of
    // placeholders.
    state.drawRecords.resize_uninitialized(count);
    GenerateBatches(*state.block, state.sorted.data(), count, state.drawRecords.data(), state.colour,
                    state.linear, state.vertexCapacity, state.indexCapacity, state.names);
    *state.canvasBounds = state.block->bounds;
    // The draw records keep the mesh references of the visible instructions; the rest are dropped.
    for (uint32_t i = 0; i < count; ++i)
        if (!state.drawRecords[i].valid)
            ReleaseInstruction(state.sorted[i]);
    // By now each remaining mesh reference belongs to a valid draw record, and FinishBuild gives
    // it back.
    state.sorted.clear();
}

// The last step of each build that gets as far as sorting. Null buffers are allowed: nothing is
// written then, but the references are still released and the state is still freed.
void FinishBuild(CanvasBuildState* state, uint8_t* vertices, uint32_t vertexBytes, uint8_t* indices,
                 uint32_t indexBytes)
{
    // A geometry job may start before GenerateJob is done, and the draw records are complete only
    // after it.
    SyncFence(state->buildFence);
    const uint32_t stride = CanvasVertexStride(state->channels);
    WriteCanvasGeometry(state->drawRecords.data(), uint32_t(state->drawRecords.size()), state->linear,
                        state->channels, vertices, vertexBytes / stride, reinterpret_cast<uint16_t*>(indices),
                        indexBytes / 2);
    for (CanvasDrawRecord& record : state->drawRecords)
        if (record.valid && record.mesh != nullptr)
            SharedMeshDataRelease(record.mesh);
    // Nothing may touch the state after this, including the GeometryJobData inside it.
    DeleteWithLabel(state, kCanvasLabel);
}

void GeometryJob(GeometryJobData* job)
{
    auto* state = static_cast<CanvasBuildState*>(job->userData);
    FinishBuild(state, static_cast<uint8_t*>(job->vertexData), job->vertexBytes,
                static_cast<uint8_t*>(job->indexData), job->indexBytes);
}

// Without a device's geometry job: the draw records are released without writing anything.
void ReleaseBuildJob(void* userData)
{
    // Runs after GenerateJob when the device offers no geometry job, so that the state and its
    // references do not outlive the build.
    FinishBuild(static_cast<CanvasBuildState*>(userData), nullptr, 0, nullptr, 0);
}

struct CanvasBatchBlockOwner
{
    // The canvas stores a plain pointer to the whole owner, while other code gets only the block.
    CanvasBatchBlock block;
    JobFence releaseFence; // the build's clean-up when no device geometry job ran
};

CanvasBatchBlockOwner* OwnerOf(const Canvas& canvas)
{
    // Null until GetCanvasBatchBlock creates the owner. The const_cast is there because a const
    // canvas gives no access to its batch data.
    return static_cast<CanvasBatchBlockOwner*>(const_cast<Canvas&>(canvas).GetBatchData().buffers);
}

void WaitForBuildJobs(CanvasBatchBlockOwner& owner)
{
    // The fence is cleared after it was ended, so a second call does not end the same job again.
    // The release fence covers builds that had no geometry job.
    if (owner.block.geometryJob != kNoGeometryJobFence)
    {
        if (GfxDevice* device = owner.block.device != nullptr ? owner.block.device : GetGfxDevicePtr())
            device->EndGeometryJob(owner.block.geometryJob);
        owner.block.geometryJob = kNoGeometryJobFence;
    }
    SyncFence(owner.releaseFence);
}

void ReportOversizedMeshes(const CanvasSourceRecord& record)
{
    // BuildInstruction drops such sub-meshes without a word from within a job. The warning is
    // given here, on the thread that schedules the build.
    if (record.placeholder || record.mesh == nullptr)
        return;
    const int subMeshes = std::min(record.subMeshCount, kCanvasMaxSubMeshes);
    for (int k = 0; k < subMeshes; ++k)
    {
        const uint32_t vertices = record.subMeshes[k].vertexCount;
        if (vertices <= kCanvasMaxSubBatchVertices)
            continue;
        char text[128];
        // The count is clamped to INT32_MAX because it is printed as a signed number.
        std::snprintf(text, sizeof(text),
                      "A UI mesh of %d vertices is more than one canvas batch holds (65535) and is not drawn",
                      int(std::min<uint32_t>(vertices, INT32_MAX)));
        LogMessageOnce(core::string(text), kLogModeWarning, 0);
    }
}
} // namespace

void AddCanvasBatchListener(CanvasBatchBlock& block, CanvasBatchListener* listener)
{
    if (listener != nullptr)
        block.listeners.push_back(listener);
}

void RemoveCanvasBatchListener(CanvasBatchBlock& block, CanvasBatchListener* listener)
{
    // Removes one entry, so a listener added twice must be removed twice. An unknown listener is
    // ignored.
    for (size_t i = 0; i < block.listeners.size(); ++i)
        if (block.listeners[i] == listener)
        {
            // The last entry fills the gap, so removal does not keep the order of the listeners.
            block.listeners[i] = block.listeners.back();
            block.listeners.pop_back();
            return;
        }
}

CanvasBatchBlock& GetCanvasBatchBlock(Canvas& canvas)
{
    // Creates the owner on first use. FindCanvasBatchBlock is the variant that returns null
    // instead.
    CanvasBatchData& data = canvas.GetBatchData();
    if (data.buffers == nullptr)
        data.buffers = NEW_WITH_LABEL(CanvasBatchBlockOwner, kCanvasLabel)();
    return static_cast<CanvasBatchBlockOwner*>(data.buffers)->block;
}

CanvasBatchBlock* FindCanvasBatchBlock(const Canvas& canvas)
{
    CanvasBatchBlockOwner* owner = OwnerOf(canvas);
    return owner != nullptr ? &owner->block : nullptr;
}

void WaitForCanvasGeometry(Canvas& canvas)
{
    // The build fence comes first, then the buffer write. Afterwards the batch lists, bounds and
    // buffers are no longer being changed by this build.
    SyncFence(canvas.GetBatchData().buildFence);
    if (CanvasBatchBlockOwner* owner = OwnerOf(canvas))
        WaitForBuildJobs(*owner);
}

int32_t GetSortingGridCellSize(Canvas& canvas)
{
    // Derives the cell from the canvas rectangle: 1920 by 1080 with a bucket of 0.1 gives about
    // 192. Without a RectTransform there is no rectangle to measure, so a fixed 120 is used.
    GameObject* gameObject = canvas.GetGameObjectPtr();
    Transform* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform == nullptr || !transform->Is<RectTransform>())
        return 120;
    const Rectf rect = RectTransformGetRect(*static_cast<RectTransform*>(transform));
    // A stored size of zero means not set and falls back to 0.1.
    const float bucketStored = canvas.GetSortingBucketNormalizedSize();
    const float bucket = bucketStored == 0.0f ? 0.1f : bucketStored;
    float size = std::fabs(std::max(rect.width, rect.height)) * bucket;
    // The negated test catches NaN as well as values that are too large. NaN becomes 1, the
    // smallest cell allowed.
    if (!(size <= kMaxCellSize))
        size = std::isnan(size) ? 1.0f : kMaxCellSize;
    const int32_t cells = int32_t(size);
    return cells < 1 ? 1 : cells;
}

// Starts one build from the request's records and returns without waiting for it when there is a
// job queue. Callers must keep the records unchanged until the canvas's build fence is reached,
// and call WaitForCanvasGeometry before they rely on the buffers.
void ScheduleCanvasBatchBuild(Canvas& canvas, const CanvasBatchRequest& request)
{
    CanvasBatchData& data = canvas.GetBatchData();
    // The previous build writes to the same block and bounds, and its geometry job to the same
    // buffers. Both must be over before anything is reset.
    SyncFence(data.buildFence);
    CanvasBatchBlock& block = GetCanvasBatchBlock(canvas);
    CanvasBatchBlockOwner& owner = *OwnerOf(canvas);
    WaitForBuildJobs(owner);
    block.usedSubBatches = 0;
    block.batches.clear();
    block.bounds = MinMaxAABB();
    data.bounds = MinMaxAABB();

    CanvasData& canvasData = canvas.GetCanvasData();
    // Comes after the waits because it may release the current buffers, and before the state is
    // filled because the capacities are read from them.
    EnsureCanvasBuffers(block, request.shaderChannels, canvasData.vertexCount, canvasData.indexCount);
    const uint32_t recordCount = request.records != nullptr ? uint32_t(request.records->size()) : 0;
    // Nothing to draw: the block was emptied above, so the canvas ends up with no batches.
    if (recordCount == 0 || canvasData.vertexCount == 0 || canvasData.indexCount == 0)
        return;

    auto* state = NEW_WITH_LABEL(CanvasBuildState, kCanvasLabel)();
    state->names = GetCanvasSheetNames();
    state->records.reserve(recordCount);
    for (void* pointer : *request.records)
    {
        auto* record = static_cast<CanvasSourceRecord*>(pointer);
        if (record == nullptr)
            continue;
        // Materials are looked up here, before any job runs. The jobs then read only the resulting
        // bit and never the object map.
        uint8_t live = 0;
        for (int k = 0; k < kCanvasMaxSubMeshes && k < record->subMeshCount; ++k)
            if (record->materials[k] != 0 && InstanceIDMapFind(record->materials[k]) != nullptr)
                live = uint8_t(live | (1u << k));
        record->liveMaterials = live;
        ReportOversizedMeshes(*record);
        state->records.push_back(record);
    }
    const uint32_t kept = uint32_t(state->records.size());
    // The one large allocation of the build, so its failure is handled: no job has started yet,
    // and the state can simply be deleted.
    if (!state->instructions.resize(size_t(kept) * kCanvasMaxSubMeshes))
    {
        ErrorStringMsg("Canvas batches of %u renderers could not be built: out of memory", kept);
        DeleteWithLabel(state, kCanvasLabel);
        return;
    }
    state->notWorldSpace = request.screenSpace;
    state->sortingBucket = request.sortingBucket;
    state->canvasCellSize = GetSortingGridCellSize(canvas);
    // Only the inherited alpha is applied to the whole canvas, in 8-bit steps. The white colour
    // leaves the renderers' own colours as they are.
    state->colour = ColorRGBAf(1.0f, 1.0f, 1.0f, ToByte(canvas.GetCachedInheritedAlpha()) / 255.0f);
    GfxDevice* device = GetGfxDevicePtr();
    state->linear = device != nullptr && device->UsesLinearColorSpace();
    state->channels = request.shaderChannels;
    state->block = &block;
    state->canvasBounds = &data.bounds;
    // Without buffers the capacities stay zero. Batches are still formed, but no geometry is
    // accepted into them.
    if (block.buffers != nullptr)
    {
        state->vertexCapacity = block.buffers->vertexBytes / block.vertexStride;
        state->indexCapacity = block.buffers->indexBytes / 2;
    }
    // Between 1 and 16 jobs: 5001 records give 5001 / 1024 = 4, and 500 records give 1.
    uint32_t jobs = std::max<uint32_t>(1, std::min<uint32_t>(kMaxPrepareJobs, kept / kMinRecordsPerJob));
    if (kept == 0)
        jobs = 0;
    // Rounded up so that no record is left over: 5001 records in 4 jobs give 1251 each, and the
    // last job takes the remaining 1248.
    const uint32_t perJob = jobs > 0 ? (kept + jobs - 1) / jobs : 0;
    for (uint32_t j = 0; j < jobs; ++j)
    {
        PrepareBatch& batch = state->batches[j];
        batch.firstRecord = j * perJob;
        // The inner minimum keeps the subtraction from going below zero, which would wrap round to
        // a huge unsigned count.
        batch.recordCount = std::min(perJob, kept - std::min(kept, j * perJob));
    }
    state->batchCount = jobs;

    if (GetJobQueue() == nullptr)
    {
        // No job system (tools, start-up): the same steps, here and now.
        for (uint32_t j = 0; j < jobs; ++j)
            PrepareJob(state, j);
        CombineJob(state);
        SortJob(state);
        GenerateJob(state);
        CanvasBuffers* buffers = block.buffers;
        if (device == nullptr || buffers == nullptr)
        {
            // Nothing to write into, but the state and the mesh references still have to be
            // released.
            FinishBuild(state, nullptr, 0, nullptr, 0);
            return;
        }
        void* vertices = device->BeginBufferWrite(buffers->vertexBuffer, 0, buffers->vertexBytes);
        void* indices = device->BeginBufferWrite(buffers->indexBuffer, 0, buffers->indexBytes);
        // A write that could not be opened is passed on as null with size zero.
        // WriteCanvasGeometry then writes nothing, and only the writes that were opened are ended.
        FinishBuild(state, static_cast<uint8_t*>(vertices), vertices != nullptr ? buffers->vertexBytes : 0,
                    static_cast<uint8_t*>(indices), indices != nullptr ? buffers->indexBytes : 0);
        if (vertices != nullptr)
            device->EndBufferWrite(buffers->vertexBuffer, buffers->vertexBytes);
        if (indices != nullptr)
            device->EndBufferWrite(buffers->indexBuffer, buffers->indexBytes);
        return;
    }

    // With no records this fence stays unset and CombineJob is not run. Sorting and grouping still
    // run on zero instructions and leave the block empty.
    JobFence prepared;
    if (jobs > 0)
        ScheduleJobForEach(prepared, &PrepareJob, state, jobs, &CombineJob);
    JobFence sortedFence;
    ScheduleJobWithFenceAndDependency(sortedFence, &SortJob, state, prepared);
    ScheduleJobWithFenceAndDependency(data.buildFence, &GenerateJob, state, sortedFence);
    // Set after the jobs were scheduled, which is fine because only FinishBuild reads it, and that
    // is scheduled further down.
    state->buildFence = data.buildFence;

    if (device != nullptr && block.buffers != nullptr)
    {
        const GeometryJobFence fence = device->CreateGeometryJobFence();
        if (fence != kNoGeometryJobFence)
        {
            state->geometry.userData = state;
            GeometryJobInstruction instruction;
            instruction.fence = fence;
            instruction.vertexBuffer = block.buffers->vertexBuffer;
            instruction.vertexBytes = block.buffers->vertexBytes;
            instruction.indexBuffer = block.buffers->indexBuffer;
            instruction.indexBytes = block.buffers->indexBytes;
            instruction.job = &state->geometry;
            // Recorded in the block so that WaitForBuildJobs can end the job before the next build
            // or before the block goes away.
            block.geometryJob = fence;
            block.device = device;
            device->ScheduleGeometryJobs(&GeometryJob, &instruction, 1);
            return;
        }
    }
    // Reached when there are no buffers or the device gave no geometry fence. Without this job
    // nobody would free the state.
    ScheduleJobWithFenceAndDependency(owner.releaseFence, &ReleaseBuildJob, state, data.buildFence);
}

namespace
{
void ReleaseBatches(Canvas& canvas)
{
    CanvasBatchBlockOwner* owner = OwnerOf(canvas);
    if (owner == nullptr)
        return;
    // All jobs must be finished before the owner is deleted, since they hold pointers into its
    // block.
    SyncFence(canvas.GetBatchData().buildFence);
    WaitForBuildJobs(*owner);
    // Listeners unlink themselves as they are told.
    while (!owner->block.listeners.empty())
    {
        CanvasBatchListener* listener = owner->block.listeners.back();
        // Taken off the list before it is told, so a listener that removes itself finds nothing
        // left to remove, and the loop copes with changes made during the call.
        owner->block.listeners.pop_back();
        listener->OnCanvasBatchesGone();
    }
    // Gives up the block's references only. A sheet or buffer that someone else still holds lives
    // on.
    for (CanvasSubBatch& slot : owner->block.subBatches)
        if (slot.properties != nullptr)
            slot.properties->Release();
    CanvasBuffersRelease(owner->block.buffers);
    DeleteWithLabel(owner, kCanvasLabel);
    canvas.GetBatchData().buffers = nullptr;
}

void ReleaseSourceRecord(void* record)
{
    DestroyCanvasSourceRecord(static_cast<CanvasSourceRecord*>(record));
}
} // namespace

// ---- Renderer list ----

CanvasSourceRecord* GetCanvasRecord(const CanvasRendererReference& reference)
{
    // Null for a renderer that is in no canvas, and for an index outside the canvas's current
    // records.
    if (reference.canvasData == nullptr || reference.recordIndex < 0 ||
        size_t(reference.recordIndex) >= reference.canvasData->sourceRecords.size())
        return nullptr;
    return static_cast<CanvasSourceRecord*>(
        reference.canvasData->sourceRecords[size_t(reference.recordIndex)]);
}

void RemoveRendererRecord(CanvasRendererReference& reference)
{
    CanvasData* data = reference.canvasData;
    if (data != nullptr)
    {
        // The record and the list entry are emptied, not erased, so the indices kept by all other
        // renderers stay valid. A record without a mesh yields no instructions, and the next
        // rebuild removes it.
        if (CanvasSourceRecord* record = GetCanvasRecord(reference))
            SetCanvasRecordMesh(*record, nullptr);
        if (reference.listSlot >= 0 && size_t(reference.listSlot) < data->renderers.size())
            data->renderers[size_t(reference.listSlot)] = nullptr;
        data->dirtyFlags |= kCanvasDirtyAll;
    }
    reference = CanvasRendererReference();
}

void AddRendererToCanvas(CanvasRenderer& renderer, Canvas& canvas, bool pop)
{
    const CanvasRendererHooks* hooks = RendererHooks();
    if (hooks == nullptr || hooks->reference == nullptr)
        return;
    // A renderer has separate references for its main draw and its pop draw, and the flag chooses
    // between them.
    CanvasRendererReference* reference = hooks->reference(renderer, pop);
    if (reference == nullptr)
        return;
    CanvasData& data = canvas.GetCanvasData();
    // The old canvas is told while the reference still names its place there. Afterwards that
    // information is overwritten.
    if (reference->canvasData != nullptr && reference->canvasData != &data)
    {
        if (hooks->leftCanvas != nullptr)
            hooks->leftCanvas(renderer, *reference->canvasData);
    }
    const int32_t index = int32_t(data.sourceRecords.size());
    data.sourceRecords.push_back(CreateCanvasSourceRecord(index));
    reference->canvasData = &data;
    reference->recordIndex = index;
    // Record index and list slot are kept apart because placeholders add a record but no renderer.
    // After two renderers and one placeholder, the next renderer has record 3 and slot 2.
    reference->listSlot = int32_t(data.renderers.size());
    data.renderers.push_back(&renderer);
    data.dirtyFlags |= kCanvasDirtyAll;
    if (hooks->registered != nullptr)
        hooks->registered(renderer, canvas, pop);
}

namespace
{
Canvas* EnabledCanvasOn(GameObject& gameObject)
{
    // The component must be enabled and its object active in the hierarchy. A canvas that is
    // switched off is passed over, and its renderers go to the next one above.
    auto* canvas = static_cast<Canvas*>(GameObjectQueryComponent(gameObject, Canvas::GetClassRuntimeType()));
    return canvas != nullptr && canvas->GetEnabled() && GameObjectIsActiveInHierarchy(gameObject) ? canvas
                                                                                                  : nullptr;
}

// The nearest enabled canvas at or above the transform.
Canvas* CanvasAbove(Transform* transform)
{
    for (Transform* walk = transform; walk != nullptr; walk = walk->GetParent())
        if (GameObject* gameObject = walk->GetGameObjectPtr())
            if (Canvas* canvas = EnabledCanvasOn(*gameObject))
                return canvas;
    return nullptr;
}

void AppendPlaceholder(Canvas& canvas, Canvas& nested)
{
    const CanvasRendererHooks* hooks = RendererHooks();
    if (hooks != nullptr && hooks->takeNestedTransformChanges != nullptr)
        hooks->takeNestedTransformChanges(nested);
    CanvasData& data = canvas.GetCanvasData();
    CanvasSourceRecord* record = CreateCanvasSourceRecord(int32_t(data.sourceRecords.size()));
    record->placeholder = true;
    // Stays the identity when the nested canvas has no transform. Otherwise the result takes the
    // nested canvas's local space to the space of this canvas.
    Matrix4x4f localToWorld;
    Matrix4x4fSetIdentity(localToWorld);
    GameObject* gameObject = nested.GetGameObjectPtr();
    Transform* transform =
        gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
    if (transform != nullptr)
        TransformGetLocalToWorldMatrix(transform->GetAccess(), localToWorld);
    Matrix4x4fMultiply(data.rootWorldToLocal, localToWorld, record->matrix);
    if (transform != nullptr && transform->Is<RectTransform>())
    {
        // Only a RectTransform has a size to report. For any other transform the local bounds
        // remain empty.
        const Rectf rect = RectTransformGetRect(*static_cast<RectTransform*>(transform));
        record->localBounds = MinMaxAABB(Vector3f(rect.x, rect.y, 0.0f),
                                         Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f));
    }
    UpdateRecordBounds(*record);
    data.sourceRecords.push_back(record);
    // Between the renderers listed so far and the next one: the depth numbering puts the nested
    // canvas's tree before the first renderer listed after it.
    nested.SetNestedSlot(float(data.renderers.size()) - 0.5f);
}

// Visits the tree depth first and lists each renderer before its children, so children are drawn
// over their parents.
void Walk(Canvas& canvas, Transform& transform)
{
    const CanvasRendererHooks* hooks = RendererHooks();
    GameObject* gameObject = transform.GetGameObjectPtr();
    CanvasRenderer* renderer = nullptr;
    bool own = false;
    if (gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject) && hooks != nullptr &&
        hooks->rendererOf != nullptr)
        renderer = hooks->rendererOf(*gameObject);
    if (renderer != nullptr)
    {
        // The search starts at the transform itself, so a renderer on the same object as a nested
        // canvas already belongs to that canvas.
        Canvas* above = CanvasAbove(&transform);
        if (above == &canvas)
        {
            own = true;
            AddRendererToCanvas(*renderer, canvas, false);
        }
        else if (above != nullptr)
        {
            // The owner may be nested several levels deep. Climbing finds the canvas directly
            // below this one, as only that one is represented here.
            Canvas* nested = above;
            while (nested != nullptr && nested->GetParentCanvas() != &canvas)
                nested = nested->GetParentCanvas();
            if (nested != nullptr && nested->GetNestedSlot() < 0.0f)
                AppendPlaceholder(canvas, *nested);
            return; // below a nested canvas's renderer: that canvas lists it
        }
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            Walk(canvas, *child);
    // Added after the children, so the pop draw comes on top of the whole subtree. Only renderers
    // listed by this canvas get one.
    if (own && hooks->hasPopDraw != nullptr && hooks->hasPopDraw(*renderer))
        AddRendererToCanvas(*renderer, canvas, true);
}

void DetachRenderers(Canvas& canvas)
{
    // Must run while the renderer list is still filled, since that list is how the renderers are
    // found.
    const CanvasRendererHooks* hooks = RendererHooks();
    if (hooks == nullptr || hooks->reference == nullptr)
        return;
    CanvasData& data = canvas.GetCanvasData();
    for (CanvasRenderer* renderer : data.renderers)
    {
        if (renderer == nullptr)
            continue;
        // A reference that already points to another canvas is left alone, because the renderer
        // has moved and belongs there now.
        for (bool pop : {false, true})
            if (CanvasRendererReference* reference = hooks->reference(*renderer, pop);
                reference != nullptr && reference->canvasData == &data)
                *reference = CanvasRendererReference();
    }
}

void ClearDepths(Canvas& canvas, const CanvasRendererHooks& hooks)
{
    // The value -1 marks a depth as not yet given, and AssignDepth relies on it to tell the first
    // listing from the second. Nested canvases are included because the numbering covers the whole
    // tree.
    for (CanvasRenderer* renderer : canvas.GetCanvasData().renderers)
        if (renderer != nullptr)
            for (bool pop : {false, true})
                if (CanvasRendererReference* reference = hooks.reference(*renderer, pop))
                    reference->absoluteDepth = -1;
    for (Canvas* nested : canvas.GetNestedCanvases())
        ClearDepths(*nested, hooks);
}

// A renderer listed twice gets its main draw's depth first, its pop draw's second.
void AssignDepth(CanvasRenderer* renderer, int32_t depth, void* userData)
{
    const auto& hooks = *static_cast<const CanvasRendererHooks*>(userData);
    if (renderer == nullptr)
        return;
    // A main depth that is still negative means this is the first time the renderer comes up. So
    // ClearDepths has to run before each numbering.
    CanvasRendererReference* main = hooks.reference(*renderer, false);
    if (main != nullptr && main->absoluteDepth < 0)
        main->absoluteDepth = depth;
    else if (CanvasRendererReference* pop = hooks.reference(*renderer, true))
        pop->absoluteDepth = depth;
}

void TakeTransformChanges(Canvas& canvas)
{
    // Passed on to the installed renderer hooks, and does nothing when there are none.
    if (const CanvasRendererHooks* hooks = RendererHooks();
        hooks != nullptr && hooks->takeRendererTransformChanges)
        hooks->takeRendererTransformChanges(canvas);
}

void ApplyChanges(Canvas& canvas)
{
    if (const CanvasRendererHooks* hooks = RendererHooks(); hooks != nullptr && hooks->applyRendererChanges)
        hooks->applyRendererChanges(canvas);
}
} // namespace

// Throws away the canvas's records and builds them anew from the hierarchy. The order matters:
// detach while the list is filled, clear it, walk the transforms, sort the nested canvases, then
// number the depths.
void RebuildRendererList(Canvas& canvas)
{
    // The preparing jobs read the source records directly. The geometry step does not, as it works
    // on draw records with their own mesh references, so waiting for the build fence is enough.
    SyncFence(canvas.GetBatchData().buildFence);
    CanvasData& data = canvas.GetCanvasData();
    DetachRenderers(canvas);
    data.renderers.clear();
    for (void* record : data.sourceRecords)
        DestroyCanvasSourceRecord(static_cast<CanvasSourceRecord*>(record));
    data.sourceRecords.clear();
    data.vertexCount = 0;
    data.indexCount = 0;
    // A slot of zero or more left over from the last walk would keep Walk from adding the
    // placeholder again.
    for (Canvas* nested : canvas.GetNestedCanvases())
        nested->SetNestedSlot(-1.0f);
    GameObject* gameObject = canvas.GetGameObjectPtr();
    if (Transform* transform =
            gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr)
        Walk(canvas, *transform);
    // Walk has just given the nested canvases new slots, so they are put in order before the
    // numbering below goes through them.
    canvas.SortNestedCanvases();
    if (const CanvasRendererHooks* hooks = RendererHooks(); hooks != nullptr && hooks->reference != nullptr)
    {
        // Both steps call the reference hook without testing it, hence the condition above.
        ClearDepths(canvas, *hooks);
        NumberAbsoluteDepths(canvas, &AssignDepth, const_cast<CanvasRendererHooks*>(hooks));
    }
    // Must stay last: AddRendererToCanvas sets dirty flags during the walk, and clearing the
    // renderer flag earlier would leave the list marked for another rebuild.
    data.dirtyFlags = uint16_t((data.dirtyFlags | kCanvasDirtyBatches) & ~kCanvasDirtyRenderers);
}

// May be called without renderer hooks. Batching is then installed all the same, but the walk
// finds no renderers.
void InstallCanvasBatching(const CanvasRendererHooks* hooks)
{
    s_RendererHooksSet = hooks != nullptr;
    // Copied, so the caller's structure need not outlive this call.
    s_RendererHooks = hooks != nullptr ? *hooks : CanvasRendererHooks();
    s_BatchHooks = CanvasBatchHooks();
    s_BatchHooks.detachRenderers = &DetachRenderers;
    s_BatchHooks.releaseSourceRecord = &ReleaseSourceRecord;
    s_BatchHooks.releaseBatches = &ReleaseBatches;
    s_BatchHooks.takeRendererTransformChanges = &TakeTransformChanges;
    s_BatchHooks.rebuildRendererList = &RebuildRendererList;
    s_BatchHooks.applyRendererChanges = &ApplyChanges;
    s_BatchHooks.buildBatches = &ScheduleCanvasBatchBuild;
    // The canvas code gets a pointer to the static table, which is filled in completely before it
    // is handed over.
    InstallCanvasBatchHooks(&s_BatchHooks);
}

void UninstallCanvasBatching()
{
    // The canvas hooks go first, so that nothing can come in through them while the renderer hooks
    // are being cleared.
    InstallCanvasBatchHooks(nullptr);
    s_RendererHooksSet = false;
    s_RendererHooks = CanvasRendererHooks();
}

} // namespace UI
