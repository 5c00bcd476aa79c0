#pragma once
// Outline simplification: reduces a traced contour to a target number of points. Mode 1 removes
// points one at a time while keeping the outline around every opaque pixel (points may move outward)
// and then clips outer contours to the image; any other mode keeps the most significant traced
// points by a best-first split. RemoveCollinearPoints drops points lying on the segment between their
// neighbours. Stateless functions over a caller-owned contour; one thread per contour.

#include <cstddef>

#include "Runtime/Geometry/OutlineTypes.h"

inline constexpr int kOutlineSimplifyDecimate = 1;
inline constexpr float kOutlineEpsilon = 1e-5f;
inline constexpr float kOutlineCollinearEpsilon = 1e-4f;

// Clip sides.
inline constexpr int kOutlineSideMinX = 1;
inline constexpr int kOutlineSideMaxX = 2;
inline constexpr int kOutlineSideMaxY = 4;
inline constexpr int kOutlineSideMinY = 8;

struct SplitRecord
{
    int start = 0;
    int end = 0;
    int split = -1;
    int span = 0;
};

// reduction in [0, 1] is the fraction of points to drop; negative drops none.
void SimplifyContour(OutlineContour& contour, float reduction, int simplifyMode);

void ComputeVertexNormal(OutlineContour& contour, int index);
void ComputeVertexConvexity(OutlineContour& contour, int index);
bool ComputeShiftedRemovalCost(OutlineContour& contour, int index);
bool ComputeDirectRemovalCost(OutlineContour& contour, int index);
int PickCheapestPoint(const OutlineContour& contour);
bool RemoveCheapestPoint(OutlineContour& contour);
bool SegmentIntersectsContour(const OutlineContour& contour, const OutlinePoint& p, const OutlinePoint& q);

int FarthestPointFrom(const OutlinePointArray& points, int index);
int FarthestPointInSpan(SplitRecord& record, const OutlinePointArray& points, int start, int end);
void MakeSplitRecord(SplitRecord& record, const OutlinePointArray& points, int start, int end);

void ClipContourToBounds(OutlineContour& contour);
void ClipContourToBoundsSide(OutlineContour& contour, int side);
void IntersectLineWithBoundsSide(OutlinePoint& out, const OutlineContour& contour, const OutlinePoint& a,
                                 const OutlinePoint& b, int side);

// Returns the remaining count.
size_t RemoveCollinearPoints(OutlinePointArray& points);
bool PointOnSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b);
// Copies contour `index` of the list (every field) and removes collinear points from the copy. False
// (error logged) for an index out of range.
bool CopyContourWithoutCollinearPoints(OutlineContour& out, const OutlineContourList& contours, size_t index);
