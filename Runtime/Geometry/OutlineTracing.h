#pragma once
// Outline tracing: turns a rectangle of RGBA pixels into closed contours around the opaque areas
// (outer contours and, on request, holes), pre-simplified and simplified, with whole-number corners.
// An OutlineTracer is the state of one run, owned by its caller and used by one thread; separate
// tracers may run on separate threads.
//
// Bad input (null pixels with a non-empty size, negative or oversized dimensions) logs an error and
// gives no contours.

#include <cstddef>
#include <cstdint>

#include "Runtime/Geometry/OutlineTypes.h"

// The largest image side the tracer accepts; larger images are refused with an error, so the masks'
// sizes and the distance values stay well inside 32 bits.
inline constexpr int kOutlineMaxImageSide = 16384;
// Contours enclosing less than this area are dropped by the tracer.
inline constexpr float kOutlineMinContourArea = 4.0f;
// The automatic reduction's factor.
inline constexpr float kOutlineAutomaticReductionFactor = 0.00040690103f;

// One bit per vertex, (x, y) at bit x + y * width. Reads outside the mask give false; writes there are
// ignored.
struct VertexMask
{
    int width = 0;
    int height = 0;
    dynamic_array<uint32_t> words{kMemGeometry};
    size_t bitCount = 0;
};

struct OutlineTracer
{
    OutlineContourList contours{kMemGeometry};
    VertexMask solidMask;
    VertexMask workMask;
};

struct OutlineIntPoint
{
    int x = 0;
    int y = 0;
};

bool VertexMaskInit(VertexMask& mask, int width, int height);
bool VertexMaskTest(const VertexMask& mask, int x, int y);
void VertexMaskToggle(VertexMask& mask, int x, int y);
void VertexMaskClear(VertexMask& mask, int x, int y);
void VertexMaskSet(VertexMask& mask, int x, int y);

// The whole run; the result is in tracer.contours (cleared first). False (error logged) on bad input.
// Pixels are 4 bytes each, rows of width pixels; only alpha (the fourth byte) is read.
bool OutlineTracerGenerate(OutlineTracer& tracer, const uint8_t* pixels, int width, int height,
                           float reduction, int alphaTolerance, bool keepHoles, int extrude, float offset,
                           int simplifyMode);

// A (width + 1) x (height + 1) vertex mask of the pixels whose alpha > alphaTolerance, dilated by
// extrude pixels first.
bool BuildVertexMask(VertexMask& mask, const uint8_t* pixels, int width, int height, int alphaTolerance,
                     int extrude);
// pixelMask holds width * height flags (0 or 1). False for an empty size.
bool DilatePixelMask(int width, int height, int extrude, uint8_t* pixelMask);
// City-block distance of every pixel to the nearest set pixel; false for a null output.
bool CityBlockDistance(int width, int height, uint32_t* distances, const uint8_t* pixelMask);

bool TraceNextContour(OutlineTracer& tracer, dynamic_array<OutlineIntPoint>& points, int& sign, float& area);
bool ContourNextPoint(const OutlineTracer& tracer, OutlineIntPoint previous, OutlineIntPoint current,
                      OutlineIntPoint& next);
void RemoveTracedRegion(OutlineTracer& tracer, const dynamic_array<OutlineIntPoint>& points);

// The ring slot (0..7) of the step from previous to current, or -1 when they are the same point.
int OutlineStepSlot(float previousX, float previousY, float currentX, float currentY);

void OutlineContourInit(OutlineContour& contour, const dynamic_array<OutlineIntPoint>& points, int imageWidth,
                        int imageHeight, int sign, float area, float offset);
void PresimplifyContour(OutlineContour& contour, float offset);
float ComputeAutomaticReduction(const OutlineContourList& contours, float factor, float totalArea);
void OutlineContourUpdateBounds(OutlineContour& contour);
void OutlineContourSetImageSize(OutlineContour& contour, int width, int height);
bool OutlineContoursGetBounds(const OutlineContourList& contours, Rectf& bounds);
