#pragma once
// TMP_TextTools' hit tests: what character, word, line or link of a text lies under (or nearest to)
// a screen point, and where a text cursor goes. The screen point becomes a point on the plane of the
// text's transform (a camera's ray through it; without a camera a ray from (x, y, -100) along +z);
// each character quad is taken from the layout records to world space and tested there. When the
// ray misses the plane (a camera looking along it) the queries test the world origin.
//
// Character quad: BL = bottomLeft, TL = (bottomLeft.x, topRight.y, 0), TR = topRight,
// BR = (topRight.x, bottomLeft.y, 0). Words and links are tested as one quad per line run. Points on
// an edge are inside; among equal distances the lower index wins. The answers when nothing
// qualifies: -1 for the intersecting queries and NearestLine, 0 for NearestCharacter, NearestWord
// and NearestLink, the line's last character for NearestCharacterOnLine (the last character of a
// line is never tested). CursorIndexAt answers 0 on a text without characters, and with a side on a
// text without lines 0 and Left.
//
// The layout records are not trusted: counts are bounded by their arrays and records whose ranges
// leave them are skipped. Degenerate transforms (zero scale) give finite indices by the same rules.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"

namespace RazezAraruz
{
struct Camera;
struct RectTransform;
struct Transform;
} // namespace RazezAraruz

namespace TextMesh
{
struct TMP_TextBase;

struct TMP_LineSegment
{
    RazezAraruz::Vector3 start;
    RazezAraruz::Vector3 end;

    static TMP_LineSegment Of(RazezAraruz::Vector3 start, RazezAraruz::Vector3 end) { return {start, end}; }
};

enum class TMP_CaretSide : std::int32_t
{
    Left = 1,
    Right = 2,
};

namespace TMP_TextTools
{
// The point of the transform's plane under the screen point; false (worldPoint zero) on a miss.
bool ScreenToPlanePoint(RazezAraruz::Transform* transform, RazezAraruz::Vector2 screenPoint,
                        RazezAraruz::Camera* camera, RazezAraruz::Vector3& worldPoint);
// Whether m lies in the quad of the consecutive corners a, b, c (edges inclusive; d unused).
bool PointInQuad(RazezAraruz::Vector3 m, RazezAraruz::Vector3 a, RazezAraruz::Vector3 b,
                 RazezAraruz::Vector3 c, RazezAraruz::Vector3 d);
float SquaredDistanceToSegment(RazezAraruz::Vector3 a, RazezAraruz::Vector3 b, RazezAraruz::Vector3 point);
bool SegmentPlaneIntersection(TMP_LineSegment segment, RazezAraruz::Vector3 planePoint,
                              RazezAraruz::Vector3 planeNormal, RazezAraruz::Vector3& point);
bool IsPointInRectTransform(RazezAraruz::RectTransform* rectTransform, RazezAraruz::Vector3 screenPoint,
                            RazezAraruz::Camera* camera);

std::int32_t IntersectingCharacter(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint,
                                   RazezAraruz::Camera* camera, bool visibleOnly);
std::int32_t NearestCharacter(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint,
                              RazezAraruz::Camera* camera, bool visibleOnly);
std::int32_t NearestCharacterOnLine(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, std::int32_t line,
                                    RazezAraruz::Camera* camera, bool visibleOnly);
std::int32_t IntersectingLine(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint,
                              RazezAraruz::Camera* camera);
std::int32_t NearestLine(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, RazezAraruz::Camera* camera);
std::int32_t IntersectingWord(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint,
                              RazezAraruz::Camera* camera);
std::int32_t NearestWord(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, RazezAraruz::Camera* camera);
std::int32_t IntersectingLink(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint,
                              RazezAraruz::Camera* camera);
std::int32_t NearestLink(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, RazezAraruz::Camera* camera);
std::int32_t CursorIndexAt(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, RazezAraruz::Camera* camera);
std::int32_t CursorIndexAt(TMP_TextBase* text, RazezAraruz::Vector3 screenPoint, RazezAraruz::Camera* camera,
                           TMP_CaretSide& side);
} // namespace TMP_TextTools
} // namespace TextMesh
