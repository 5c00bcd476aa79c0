// Builds line strips from arbitrary bytes, as scripts hand points and parameters to the line
// builder. The first byte holds flags (bit 0 loop, bit 1 lit vertices, bit 2 per-point widths,
// bit 3 a build matrix from the bytes); then alignment, texture mode, corner and cap counts (one
// signed byte each, so negative and unknown values arrive), the width multiplier, up to 16 floats
// of the build matrix, and points (three floats each) followed by their widths, all unchecked.
// The strip goes into a heap buffer of exactly the computed size: the written count must equal the
// computed one, and one byte less must be refused without a write. Any crash, sanitizer report or
// broken promise is a finding.
//
//
// With bit 4 the parameters come from stored data, as a loaded renderer's do: after the header (and
// the matrix) a 16-bit length and that many bytes of a stored parameter record, read by the streamed
// reader, or with bit 5 by the type-checked reader against the version-1 layout (start and end width
// and colour, which the read turns into the curve and gradient). The renderer's consistency rule then
// clamps what was read, and the points follow as above.
//
// With bit 6 the input is a stored renderer object instead (FuzzObjectRead.h: the next byte picks the
// streamed or the type-checked read in either byte order, the rest is the object): a line renderer,
// or with bit 7 a trail renderer. What was read is made sound by the renderer's consistency check and
// used as a frame would: a line's positions are built into a strip of exactly the vertex count it
// asks for (when that stays within the renderer's vertex budget), and its bounds are taken; a trail
// records points at steps of a quarter second, drops the expired ones and builds its strip the same
// way. The promises: the parameters clamped, no count wrapping, the strip written to its last byte
// and not past it. With bit 5 as well the type-checked read takes an older stored form: a line
// renderer whose world-space switch is stored under its former name "m_WorldSpace", or a version-1
// trail renderer (its time, legacy widths and five colours, which the read turns into the curve and
// gradient).
//
// LINE_GEOMETRY_SEED_DIR=DIR writes the seed corpus (lines made by the tests' shapes, and line and
// trail renderers written by their own writers) into DIR and exits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/FuzzObjectRead.h"
#include "Runtime/GfxDevice/GeometryJobTypes.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Graphics/Renderers/TrailRenderer.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"

namespace
{
constexpr size_t kHeaderBytes = 4 + sizeof(float);
constexpr size_t kMaxPoints = 512;

enum : uint8_t
{
    kFlagLoop = 1,
    kFlagLit = 2,
    kFlagWidths = 4,
    kFlagMatrix = 8,
    kFlagStored = 16,
    kFlagVersion1 = 32,
    kFlagRenderer = 64,
    kFlagTrail = 128,
};

// Strips of more vertices than this are counted but not built (the fuzzer's time, not a limit of
// the renderers: their own budget is checked below it).
constexpr uint64_t kMaxBuiltVertices = 1u << 16;

TypeTree* g_LineRendererTree = nullptr;
TypeTree* g_TrailRendererTree = nullptr;
// The older stored forms: the line's tree with the former field name, the version-1 trail's.
TypeTree* g_RenamedLineRendererTree = nullptr;
TypeTree* g_Version1TrailRendererTree = nullptr;

template <class T>
T* NewRendererObject()
{
    Object* object =
        ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        std::abort();
    return static_cast<T*>(object);
}

void RequireConsistentParameters(const LineParameters& params)
{
    FuzzRequire(params.numCornerVertices >= 0 && params.numCornerVertices <= kLineMaxCornerVertices);
    FuzzRequire(params.numCapVertices >= 0 && params.numCapVertices <= kLineMaxCapVertices);
    FuzzRequire(params.widthMultiplier >= 0.0f);
}

// Builds count points (and widths, or none) into a buffer of exactly vertexCount vertices.
void BuildExactStrip(const LineParameters& params, const Vector3f* points, const float* widths, int64_t count,
                     bool loop, uint64_t vertexCount)
{
    const size_t stride = LineVertexStride(params);
    if (vertexCount == 0 || vertexCount > kMaxBuiltVertices ||
        !LineVertexDataWithinBudget(vertexCount, stride))
        return;
    Matrix4x4f identity;
    Matrix4x4fSetIdentity(identity);
    std::vector<uint8_t> buffer(size_t(vertexCount) * stride);
    uint8_t* cursor = buffer.data();
    FuzzRequire(BuildLineGeometry(cursor, buffer.size(), params, identity, identity, points, widths, count,
                                  loop) == vertexCount);
    FuzzRequire(cursor == buffer.data() + buffer.size());
}

void UseLineRenderer(LineRenderer& line)
{
    line.CheckConsistency();
    const LineParameters& params = line.GetParameters();
    RequireConsistentParameters(params);
    const size_t stored = line.GetPositionCount();
    const LineRendererVertexCount vertices = LineRendererGetVertexCount(params, stored, line.GetLoop());
    FuzzRequire(stored >= 2 || vertices.vertexCount == 0);
    FuzzRequire(vertices.positionCount <= uint64_t(stored) + 1);
    volatile float sink = line.GetLocalBounds().m_Center.x;
    (void)sink;
    // As the renderer's job builds: the stored positions, the loop's repeated first one included in
    // the count.
    BuildExactStrip(params, line.GetPoints().positions.data(), nullptr, int64_t(vertices.positionCount),
                    line.GetLoop(), vertices.vertexCount);
}

void UseTrailRenderer(TrailRenderer& trail)
{
    trail.CheckConsistency();
    const LineParameters& params = trail.GetParameters();
    RequireConsistentParameters(params);
    FuzzRequire(TrailRendererGetVertexCount(trail).positionCount == 0);
    for (int step = 0; step < 8; ++step)
        TrailRendererAddPointIfFarEnough(trail, 0.25f * float(step),
                                         Vector3f(0.3f * float(step), 0.1f * float(step * step), 0.0f));
    const float now = 2.0f;
    TrailRendererRemoveExpiredPoints(trail, now, false);
    FuzzRequire(trail.GetPointCount() >= 0 && trail.GetPointCount() <= 8);
    const TrailVertexCount vertices = TrailRendererGetVertexCount(trail);
    FuzzRequire(vertices.positionCount ==
                (trail.GetPointCount() == 0 ? 0u : uint64_t(trail.GetPointCount()) + 1));
    if (vertices.positionCount < 2)
        return;
    TrailGeometryJobData job;
    job.parameters = trail.ParametersReference();
    job.points = trail.PointsReference();
    job.positionCount = int32_t(vertices.positionCount);
    job.oldest = trail.GetOldestIndex();
    job.head = Vector3f(3.0f, 3.0f, 0.0f);
    job.time = now;
    job.lifetime = trail.GetTime();
    job.emitting = trail.GetEmitting() ? 1 : 0;
    std::vector<Vector3f> positions(size_t(job.positionCount));
    std::vector<float> widths(size_t(job.positionCount));
    TrailFillStripPoints(positions.data(), widths.data(), job);
    BuildExactStrip(params, positions.data(), widths.data(), job.positionCount, false, vertices.vertexCount);
}

// The stored layout of version-1 parameters: the current fields, then the legacy width and colour.
struct Version1Parameters
{
    LineParameters* base = nullptr;
    float startWidth = 0.5f;
    float endWidth = 2.0f;
    LineStoredColor32 startColor;
    LineStoredColor32 endColor;

    static const char* GetTypeString() { return "LineParameters"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(base->widthMultiplier, "widthMultiplier");
        transfer.Transfer(base->widthCurve, "widthCurve");
        transfer.Transfer(base->colorGradient, "colorGradient");
        transfer.Transfer(base->numCornerVertices, "numCornerVertices");
        transfer.Transfer(base->numCapVertices, "numCapVertices");
        int32_t alignment = 0;
        int32_t textureMode = 0;
        transfer.Transfer(alignment, "alignment");
        transfer.Transfer(textureMode, "textureMode");
        transfer.Transfer(base->generateLightingData, "generateLightingData");
        transfer.Align();
        transfer.Transfer(startWidth, "startWidth");
        transfer.Transfer(endWidth, "endWidth");
        transfer.Transfer(startColor, "m_StartColor");
        transfer.Transfer(endColor, "m_EndColor");
    }
};

// The stored layout of a version-1 trail renderer: its time, the legacy widths and five colours
// (either group may be missing), then its distance and destruction switch.
struct Version1Trail
{
    float time = 2.0f;
    float startWidth = 0.5f;
    float endWidth = 2.0f;
    LineStoredColor32 colors[5];
    float minVertexDistance = 0.1f;
    bool autodestruct = false;
    bool storeWidths = true;
    bool storeColors = true;

    static const char* GetTypeString() { return "TrailRenderer"; }
    struct ColorsField
    {
        LineStoredColor32* colors;
        static const char* GetTypeString() { return "DeprecatedColors"; }
        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            const char* names[5] = {"m_Color0", "m_Color1", "m_Color2", "m_Color3", "m_Color4"};
            for (int i = 0; i < 5; ++i)
                transfer.Transfer(colors[i], names[i]);
        }
    };
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(time, "m_Time");
        if (storeWidths)
        {
            transfer.Transfer(startWidth, "m_StartWidth");
            transfer.Transfer(endWidth, "m_EndWidth");
        }
        if (storeColors)
        {
            ColorsField field{colors};
            transfer.Transfer(field, "m_Colors");
        }
        transfer.Transfer(minVertexDistance, "m_MinVertexDistance");
        transfer.Transfer(autodestruct, "m_Autodestruct");
    }
};

// The line renderer's current tree with its world-space switch under the former name.
TypeTree* RenamedLineRendererTree(const TypeTree& current)
{
    TypeTree* tree = new TypeTree(current);
    TypeTreeIterator field = TypeTreeRoot(*tree).FindChild("m_UseWorldSpace");
    if (field.IsNull())
        std::abort();
    TypeTreeSetFieldName(*tree, field, "m_WorldSpace");
    return tree;
}

TypeTree* Version1TrailRendererTree()
{
    Version1Trail layout;
    TypeTree* tree = new TypeTree();
    BuildTypeTreeOf(layout, "Base", *tree, 0);
    return tree;
}

// Reads stored parameters into params (streamed, or type-checked against the version-1 layout).
void ReadStoredParameters(const uint8_t* data, size_t size, bool version1, LineParameters& params)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    if (!version1)
    {
        ReadValueFromMemory(params, bytes);
        return;
    }
    LineParameters* layoutBase = CreateLineParameters(kMemTempAlloc);
    Version1Parameters layout;
    layout.base = layoutBase;
    TypeTree tree;
    BuildTypeTreeOf(layout, "Base", tree, 0);
    layoutBase->Release();
    MemoryCacheReader backend(bytes);
    TypeTreeReader reader;
    reader.Init(TypeTreeRoot(tree), &backend, 0, static_cast<int64_t>(bytes.size()), 0, kMemTempAlloc);
    reader.Transfer(params, "Base");
}

struct SeedLine
{
    uint8_t flags;
    int8_t alignment, textureMode, corners, caps;
    float widthMultiplier;
    std::vector<float> points; // x, y, z per point
};

void Append(std::vector<uint8_t>& out, const void* bytes, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), b, b + size);
}

void WriteSeeds(const char* folder)
{
    const float nan = __builtin_nanf("");
    const SeedLine seeds[] = {
        {0, 1, 0, 0, 0, 1.0f, {0, 0, 0, 5, 0, 0, 10, 0, 0}},
        {kFlagLoop, 1, 1, 0, 0, 0.5f, {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0, 99, 99, 0}},
        {kFlagWidths, 1, 3, 4, 3, 0.1f, {0, 0, 0, 10, 0, 0, 0, 0.01f, 0}},
        {kFlagLit, 0, 2, 2, 2, 1.0f, {-1, 0, -10, 1, 0, -10, 1, 2, -8, 3, 1, 2}},
        {kFlagLoop | kFlagLit, 0, 0, 3, 0, 2.0f, {2, 3, -1, 2, 3, -1, 2.5f, 3, -1}},
        {kFlagWidths, 1, 0, -3, -2, 0.0f, {0, 0, 0, nan, 1, 0, 3, 3, 0}},
        {kFlagMatrix, 0, 1, 1, 1, 1.0f, {0, 0, 0, 1, 1, 1}},
    };
    int index = 0;
    for (const SeedLine& seed : seeds)
    {
        std::vector<uint8_t> bytes;
        const int8_t header[4] = {seed.alignment, seed.textureMode, seed.corners, seed.caps};
        Append(bytes, header, sizeof(header));
        Append(bytes, &seed.widthMultiplier, sizeof(float));
        if (seed.flags & kFlagMatrix)
        {
            Matrix4x4f m;
            Matrix4x4fSetScale(m, Vector3f(2, 0.5f, 1));
            m.m_Data[14] = -5.0f;
            Append(bytes, m.m_Data, sizeof(m.m_Data));
        }
        Append(bytes, seed.points.data(), seed.points.size() * sizeof(float));
        if (seed.flags & kFlagWidths)
            for (size_t i = 0; i < seed.points.size() / 3; ++i)
            {
                const float w = 1.0f / float(i + 1);
                Append(bytes, &w, sizeof(w));
            }
        FuzzWriteSeed(folder, index++, seed.flags, bytes);
    }
    // Stored parameters: a current record with rounded corners, and a version-1 record.
    for (bool version1 : {false, true})
    {
        LineParameters* params = CreateLineParameters(kMemTempAlloc);
        params->numCornerVertices = 3;
        params->alignment = LineAlignment::kTransformZ;
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        if (version1)
        {
            Version1Parameters layout;
            layout.base = params;
            WriteValueToMemory(layout, stored);
        }
        else
            WriteValueToMemory(*params, stored);
        params->Release();
        std::vector<uint8_t> bytes = {1, 0, 0, 0};
        const float width = 1.0f;
        Append(bytes, &width, sizeof(width));
        const uint16_t length = static_cast<uint16_t>(stored.size());
        Append(bytes, &length, sizeof(length));
        Append(bytes, stored.data(), stored.size());
        const float points[] = {0, 0, 0, 4, 0, 0, 4, 4, 0, 0, 4, 0};
        Append(bytes, points, sizeof(points));
        FuzzWriteSeed(folder, index++, uint8_t(kFlagStored | (version1 ? kFlagVersion1 : 0)), bytes);
    }
    // Renderer objects by their own writers, in both read modes: a looped line with rounded corners
    // and a lit trail with caps.
    LineRenderer* line = NewRendererObject<LineRenderer>();
    line->Reset();
    line->SetPositionCount(4);
    const Vector3f square[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    line->SetPositions(square, 4);
    line->SetLoop(true);
    line->GetWritableParameters().numCornerVertices = 3;
    TrailRenderer* trail = NewRendererObject<TrailRenderer>();
    trail->Reset();
    trail->GetWritableParameters().numCapVertices = 2;
    trail->GetWritableParameters().generateLightingData = true;
    for (Object* object : {static_cast<Object*>(line), static_cast<Object*>(trail)})
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        WriteObjectToMemory(*object, stored, 0);
        const uint8_t flags = uint8_t(kFlagRenderer | (object == trail ? kFlagTrail : 0));
        for (uint8_t mode : {uint8_t(0), uint8_t(1)})
        {
            std::vector<uint8_t> bytes = {mode};
            Append(bytes, stored.data(), stored.size());
            FuzzWriteSeed(folder, index++, flags, bytes);
        }
        DeleteObjectInternal(object);
    }
    // The older forms, type-checked: a line written now, read under the former field name, and
    // version-1 trails with both legacy groups and with neither.
    LineRenderer* renamed = NewRendererObject<LineRenderer>();
    renamed->Reset();
    renamed->SetUseWorldSpace(false);
    renamed->SetPositionCount(3);
    const Vector3f bend[] = {{0, 0, 0}, {2, 1, 0}, {4, 0, 0}};
    renamed->SetPositions(bend, 3);
    {
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        WriteObjectToMemory(*renamed, stored, 0);
        std::vector<uint8_t> bytes = {1};
        Append(bytes, stored.data(), stored.size());
        FuzzWriteSeed(folder, index++, uint8_t(kFlagRenderer | kFlagVersion1), bytes);
    }
    DeleteObjectInternal(renamed);
    for (bool legacy : {true, false})
    {
        Version1Trail layout;
        layout.storeWidths = layout.storeColors = legacy;
        for (int i = 0; i < 5; ++i)
            layout.colors[i].rgba = 0xFF000000u | uint32_t(51 * i) | (uint32_t(255 - 51 * i) << 8);
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        WriteValueToMemory(layout, stored);
        std::vector<uint8_t> bytes = {1};
        Append(bytes, stored.data(), stored.size());
        FuzzWriteSeed(folder, index++, uint8_t(kFlagRenderer | kFlagTrail | kFlagVersion1), bytes);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    if (!InitializeEngineClassList())
        std::abort();
    g_LineRendererTree = FuzzTypeTreeOf(NewRendererObject<LineRenderer>());
    g_TrailRendererTree = FuzzTypeTreeOf(NewRendererObject<TrailRenderer>());
    g_RenamedLineRendererTree = RenamedLineRendererTree(*g_LineRendererTree);
    g_Version1TrailRendererTree = Version1TrailRendererTree();
    FuzzWriteSeedsIfAsked("LINE_GEOMETRY_SEED_DIR", WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size >= 1 && (data[0] & kFlagRenderer) != 0)
    {
        const bool older = (data[0] & kFlagVersion1) != 0;
        if ((data[0] & kFlagTrail) != 0)
            FuzzReadUseDelete(data + 1, size - 1, older ? *g_Version1TrailRendererTree : *g_TrailRendererTree,
                              NewRendererObject<TrailRenderer>, UseTrailRenderer);
        else
            FuzzReadUseDelete(data + 1, size - 1, older ? *g_RenamedLineRendererTree : *g_LineRendererTree,
                              NewRendererObject<LineRenderer>, UseLineRenderer);
        return 0;
    }
    if (size < 1 + kHeaderBytes)
        return 0;
    const uint8_t flags = data[0];
    const bool loop = (flags & kFlagLoop) != 0;
    LineParameters* params = CreateLineParameters(kMemDefault);
    params->generateLightingData = (flags & kFlagLit) != 0;
    params->alignment = static_cast<LineAlignment>(static_cast<int8_t>(data[1]));
    params->textureMode = static_cast<LineTextureMode>(static_cast<int8_t>(data[2]));
    params->numCornerVertices = static_cast<int8_t>(data[3]);
    params->numCapVertices = static_cast<int8_t>(data[4]);
    std::memcpy(&params->widthMultiplier, data + 5, sizeof(float));
    size_t at = 1 + kHeaderBytes;

    Matrix4x4f build;
    Matrix4x4fSetIdentity(build);
    if ((flags & kFlagMatrix) != 0 && size - at >= sizeof(build.m_Data))
    {
        std::memcpy(build.m_Data, data + at, sizeof(build.m_Data));
        at += sizeof(build.m_Data);
    }
    if ((flags & kFlagStored) != 0 && size - at >= sizeof(uint16_t))
    {
        uint16_t length;
        std::memcpy(&length, data + at, sizeof(length));
        at += sizeof(length);
        const size_t stored = std::min<size_t>(length, size - at);
        ReadStoredParameters(data + at, stored, (flags & kFlagVersion1) != 0, *params);
        at += stored;
        // A loaded renderer applies its consistency rule before it draws.
        CheckLineParametersConsistency(params);
        FuzzRequire(params->numCornerVertices >= 0 && params->numCornerVertices <= kLineMaxCornerVertices);
        FuzzRequire(params->numCapVertices >= 0 && params->numCapVertices <= kLineMaxCapVertices);
        FuzzRequire(params->widthMultiplier >= 0.0f);
    }
    Matrix4x4f output;
    Matrix4x4fSetScale(output, Vector3f(1.5f, -2.0f, 0.5f));
    output.m_Data[12] = 3.0f;

    const bool withWidths = (flags & kFlagWidths) != 0;
    const size_t perPoint = sizeof(Vector3f) + (withWidths ? sizeof(float) : 0);
    size_t count = (size - at) / perPoint;
    if (count > kMaxPoints)
        count = kMaxPoints;
    std::vector<Vector3f> points(count);
    // An empty vector's data may be null, which memcpy may not be given even for no bytes.
    if (count > 0)
        std::memcpy(points.data(), data + at, count * sizeof(Vector3f));
    std::vector<float> widths(withWidths ? count : 0);
    if (withWidths && count > 0)
        std::memcpy(widths.data(), data + at + count * sizeof(Vector3f), count * sizeof(float));

    const size_t expected = LineGeometryVertexCount(*params, static_cast<int64_t>(count), loop);
    const size_t stride = LineVertexStride(*params);
    FuzzRequire(expected != SIZE_MAX);
    const size_t bytes = expected * stride;
    std::vector<uint8_t> buffer(bytes);
    uint8_t* cursor = buffer.data();
    const float* widthData = withWidths ? widths.data() : nullptr;
    if (bytes > 0)
    {
        // One byte short: refused, nothing written, cursor unchanged.
        FuzzRequire(BuildLineGeometry(cursor, bytes - 1, *params, build, output, points.data(), widthData,
                                      static_cast<int64_t>(count), loop) == 0);
        FuzzRequire(cursor == buffer.data());
    }
    const size_t written = BuildLineGeometry(cursor, bytes, *params, build, output, points.data(), widthData,
                                             static_cast<int64_t>(count), loop);
    FuzzRequire(written == expected);
    FuzzRequire(cursor == buffer.data() + bytes);
    params->Release();
    return 0;
}
