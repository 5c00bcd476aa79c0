#pragma once
// The line geometry builder: turns a polyline into a triangle strip of vertex pairs with width,
// colour and texture coordinates, facing the viewer or lying in the building space's XY plane, with
// optional rounded corners and end caps. Line and trail renderers own the points and the two
// transforms: B takes the points into the building space (view space for a viewer-facing line),
// O takes built points into the space the vertices are drawn in.
//
// LineParameters is the appearance record a renderer shares with its geometry jobs: reference
// counted, changed only on the main thread and only after MakeLineParametersUnique gave the caller a
// private copy, so a job that holds the old record keeps reading a consistent one.
//
// Points and widths come from scripts and are not trusted: the vertex count is computed before
// anything is written and checked against the caller's buffer; a line of fewer than two points (two
// given points for a loop) builds nothing; non-finite points give non-finite vertices, never a write
// past the count. Negative corner and cap counts count as 0.
//
// Threads: the builder writes only its own scratch and the caller's buffer, so jobs may build lines
// in parallel from one shared record (the width curve is evaluated with a cache of the builder's).

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Utilities/SharedObject.h"

struct AABB;
struct Matrix4x4f;

// 0: the strip faces a viewer at the building space's origin; any other stored value lays it in
// the building space's XY plane.
enum class LineAlignment : int32_t
{
    kView = 0,
    kTransformZ = 1,
};

// How u runs along the line: 0 from 0 to 1 by length, 1 the distance along the line, 2 from 0 to 1
// by point, 3 the point's index. Other stored values behave as 0.
enum class LineTextureMode : int32_t
{
    kStretchByLength = 0,
    kDistance = 1,
    kStretchByPoint = 2,
    kPointIndex = 3,
};

// The two vertex layouts of a strip, tightly packed (the device reads them by these strides): the
// plain one, and the lit one with the line space's Z axis as normal and the side direction as
// tangent (w = 1).
struct LineVertex
{
    float position[3];
    uint32_t color;
    float uv[2];
};
struct LitLineVertex
{
    float position[3];
    float normal[3];
    float tangent[4];
    uint32_t color;
    float uv[2];
};
static_assert(sizeof(LineVertex) == 24, "plain strip vertices are 24 bytes");
static_assert(sizeof(LitLineVertex) == 52, "lit strip vertices are 52 bytes");

inline constexpr size_t kLineVertexBytes = sizeof(LineVertex);
inline constexpr size_t kLitLineVertexBytes = sizeof(LitLineVertex);

// Corner and cap counts a renderer keeps after its consistency check.
inline constexpr int32_t kLineMaxCornerVertices = 90;
inline constexpr int32_t kLineMaxCapVertices = 90;
// Version of the stored form; version 1 kept a start and end width and colour.
inline constexpr int16_t kLineParametersVersion = 2;

// A 32-bit colour as the old stored forms keep it: one little-endian word, red in the low byte.
struct LineStoredColor32
{
    uint32_t rgba = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

struct LineParameters final : ThreadSharedObject<LineParameters, SharedObjectDeleteReleaseOp<LineParameters>>
{
    // The fields take the defaults of Reset.
    explicit LineParameters(MemLabelId label);
    // A deep copy under the same label with a count of its own (the width curve's keys copied).
    LineParameters(MemLabelId label, const LineParameters& source);

    // Width 1 along the whole line (one key (0, 1)), white at both ends, mitred joins, no caps,
    // facing the viewer, plain vertices.
    virtual void Reset();

    static const char* GetTypeString() { return "LineParameters"; }
    // Stored form (version 2): the eight fields in declaration order, aligned after the bool. A
    // type-checked read of version-1 data also reads the start and end widths and colours it kept
    // (missing widths read 1, missing colours white) and turns them into the multiplier, a two-key
    // width curve and a two-key gradient.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
    // The version-1 fields as the current ones (see Transfer).
    void UpgradeFromVersion1(float startWidth, float endWidth, LineStoredColor32 startColor,
                             LineStoredColor32 endColor);

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    LineAlignment alignment = LineAlignment::kView;
    LineTextureMode textureMode = LineTextureMode::kStretchByLength;
    bool generateLightingData = false;
};

template <class TransferFunction>
void LineParameters::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kLineParametersVersion);
    transfer.Transfer(widthMultiplier, "widthMultiplier");
    transfer.Transfer(widthCurve, "widthCurve");
    transfer.Transfer(colorGradient, "colorGradient");
    transfer.Transfer(numCornerVertices, "numCornerVertices");
    transfer.Transfer(numCapVertices, "numCapVertices");
    int32_t storedAlignment = static_cast<int32_t>(alignment);
    int32_t storedTextureMode = static_cast<int32_t>(textureMode);
    transfer.Transfer(storedAlignment, "alignment");
    transfer.Transfer(storedTextureMode, "textureMode");
    transfer.Transfer(generateLightingData, "generateLightingData");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        alignment = static_cast<LineAlignment>(storedAlignment);
        textureMode = static_cast<LineTextureMode>(storedTextureMode);
    }
    if constexpr (TransferFunction::IsTypeCheckedRead())
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            float startWidth = 1.0f;
            float endWidth = 1.0f;
            LineStoredColor32 startColor;
            LineStoredColor32 endColor;
            transfer.Transfer(startWidth, "startWidth");
            transfer.Transfer(endWidth, "endWidth");
            transfer.Transfer(startColor, "m_StartColor");
            transfer.Transfer(endColor, "m_EndColor");
            UpgradeFromVersion1(startWidth, endWidth, startColor, endColor);
        }
    }
}

// A new record with one reference (the caller's), allocated under label.
LineParameters* CreateLineParameters(MemLabelId label);
// Copy-on-write: when params is shared (count not 1) it is replaced by a deep copy with a count of
// 1 and the caller's reference to the old record is released. Returns the record now held.
LineParameters* MakeLineParametersUnique(LineParameters*& params);

// The owning renderer's consistency rule: a multiplier that is not above 0 (NaN included) becomes
// 0, corner and cap counts are clamped to 0..90. A record already consistent is left alone; else
// the caller's record is made unique first. Returns the record now held.
LineParameters* CheckLineParametersConsistency(LineParameters*& params);

// Vertex data one line renderer may ask for in a frame (100 MiB) and what is logged past it.
inline constexpr uint64_t kLineRendererMaxVertexBytes = 104857600;
inline constexpr char kLineRendererTooManyVerticesMessage[] =
    "Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex "
    "count.";

struct LineRendererVertexCount
{
    uint64_t positionCount = 0; // positions built: the stored ones, plus the repeated first of a loop
    uint64_t vertexCount = 0;   // 0 when fewer than two positions are stored
};
// The strip a line renderer of storedCount positions asks for; vertexCount is exactly what
// BuildLineGeometry writes for positionCount given points. Computed in 64 bits, so no count wraps.
LineRendererVertexCount LineRendererGetVertexCount(const LineParameters& params, uint64_t storedCount,
                                                   bool loop);
// Whether vertexCount vertices of stride bytes stay within kLineRendererMaxVertexBytes.
bool LineVertexDataWithinBudget(uint64_t vertexCount, size_t stride);

// The affine inverse used for line space and the line bounds: out maps world back through the frame
// with columns x, y, z and origin. Let μ be the mean squared column length: below 1e-30 (or NaN)
// out is all zero (every point collapses to the origin); else the 3×3 part is inverted at the scale
// 1/√μ, by cofactors when its determinant's magnitude is above 1e-6 and by the pseudo-inverse
// otherwise, so a flat frame still inverts.
void LineFrameInverse(const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& origin,
                      Matrix4x4f& out);

// The two matrices of a line renderer's geometry job. toLine maps the stored positions into the
// building space, fromLine maps the building space to world space.
//   kView: toLine is worldToCamera, fromLine its affine inverse.
//   kTransformZ: fromLine has the world matrix's three axes and origin (1 + e)·Z (e the largest
//   extent of the renderer's world bounds; the world translation is not used), toLine its inverse
//   (LineFrameInverse).
// Local positions (useWorldSpace false) get the world matrix folded into toLine.
void LineRendererLineSpace(LineAlignment alignment, const Matrix4x4f& worldToCamera, const Matrix4x4f& world,
                           float largestWorldExtent, bool useWorldSpace, Matrix4x4f& toLine,
                           Matrix4x4f& fromLine);

// The bounds of a line of count positions widened by widthMultiplier / 2 on every axis. In world
// space the box of the positions is the world box and the local box is its transform back through
// the world matrix (LineFrameInverse); in local space it is the local box and the world box its
// transform by the world matrix. No positions: zero extents at the world matrix's position (world)
// and the origin (local).
void LineRendererComputeBounds(const Vector3f* positions, size_t count, float widthMultiplier,
                               const Matrix4x4f& world, bool useWorldSpace, AABB& worldBounds,
                               AABB& localBounds);

// The building scratch for n strip points (the given points, plus 2 for a loop).
struct LinePreparation
{
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    size_t pointCount = 0; // n
    LineAlignment alignment = LineAlignment::kView;
    bool loop = false;
    float* positions = nullptr;      // n × 4 (w = 1)
    float* lengths = nullptr;        // n
    float* lengthRatios = nullptr;   // n
    float* perpendiculars = nullptr; // n × 2
    float* joinOffsets = nullptr;    // (n − 2) × 2; entry k belongs to point k + 1
};

// The strip points of a line of givenCount points: the given count, plus 2 when looped; 0 when the
// line builds nothing (fewer than 2 given points).
size_t LineStripPointCount(int64_t givenCount, bool loop);
// The vertices BuildLineGeometry writes for these parameters; 0 when it builds nothing; SIZE_MAX
// when the count does not fit in memory (a caller's buffer can never hold it).
size_t LineGeometryVertexCount(const LineParameters& params, int64_t givenCount, bool loop);
// Bytes of one vertex for the parameters (lit or plain).
size_t LineVertexStride(const LineParameters& params);

// Lays out the scratch for prep.pointCount points in one block under the temporary label (returned;
// free it with FreeLinePreparation). Null (logged) when it cannot be allocated.
void* AllocateLinePreparation(LinePreparation& prep);
void FreeLinePreparation(void* block);

// The preparation stage alone: positions, lengths, ratios, perpendiculars and join offsets for
// prep.pointCount strip points from the given points (prep.pointCount − 2 of them read for a loop,
// the last given point of a loop is not used). prep.pointCount must be at least 2 (3 for a loop).
void PrepareLinePoints(LinePreparation& prep, float& totalLength, const Matrix4x4f& build,
                       const Vector3f* points, float widthMultiplier);

// One 52-byte vertex of building-space point (x, y, z) with the perpendicular p: position
// O·(x, y, z, 1), normal O's z axis, tangent O·(pᵧ, −pₓ, 0) with w = 1. Advances cursor.
void WriteLineVertexLit(uint8_t*& cursor, const Matrix4x4f& output, float x, float y, float z, uint32_t color,
                        float u, float v, const float perpendicular[2]);
// One 24-byte vertex. Advances cursor.
void WriteLineVertex(uint8_t*& cursor, const Matrix4x4f& output, float x, float y, float z, uint32_t color,
                     float u, float v);

// Prepares the points and writes the strip at cursor, advancing it. widths (or null for all 1) holds
// one factor per emitted point (givenCount of them). capacityBytes is what the caller's buffer holds
// from cursor. Returns the vertices written: 0 without writing for a line that builds nothing, and 0
// with a logged error for a negative count or a buffer smaller than the computed count needs.
size_t BuildLineGeometry(uint8_t*& cursor, size_t capacityBytes, const LineParameters& params,
                         const Matrix4x4f& build, const Matrix4x4f& output, const Vector3f* points,
                         const float* widths, int64_t givenCount, bool loop);

// The builder's fast trigonometry (exposed for tests): atan2 from a polynomial, and sine and cosine
// together.
float LineFastAtan2(float y, float x);
void LineFastSinCos(float angle, float& sine, float& cosine);
