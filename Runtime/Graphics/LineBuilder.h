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

inline constexpr size_t kLineVertexBytes = 24;    // position, packed colour, u, v
inline constexpr size_t kLitLineVertexBytes = 52; // position, normal, tangent, packed colour, u, v

struct LineParameters : ThreadSharedObject<LineParameters, SharedObjectDeleteReleaseOp<LineParameters>>
{
    // Width 1 along the whole line (one key), white, mitred joins, no caps, facing the viewer.
    explicit LineParameters(MemLabelId label);
    // A deep copy under the same label with a count of its own (the width curve's keys copied).
    LineParameters(MemLabelId label, const LineParameters& source);

    float widthMultiplier = 1.0f;
    AnimationCurve widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    LineAlignment alignment = LineAlignment::kView;
    LineTextureMode textureMode = LineTextureMode::kStretchByLength;
    bool generateLightingData = false;
};

// A new record with one reference (the caller's), allocated under label.
LineParameters* CreateLineParameters(MemLabelId label);
// Copy-on-write: when params is shared (count not 1) it is replaced by a deep copy with a count of
// 1 and the caller's reference to the old record is released. Returns the record now held.
LineParameters* MakeLineParametersUnique(LineParameters*& params);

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
