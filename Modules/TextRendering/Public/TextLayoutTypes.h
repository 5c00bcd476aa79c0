#pragma once
// The records laid-out text is reported in: the vertex of interface geometry, one record per laid-out
// character (its cursor position and advance) and one per line. Plain values in the layouts the
// managed records share field by field; any thread.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

// One vertex of interface geometry. A new vertex is the default one: at the origin, facing -z,
// white, every texture coordinate 0.
struct UIVertex
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, -1.0f};
    Vector4f tangent{1.0f, 0.0f, 0.0f, -1.0f};
    ColorRGBA32 color{255, 255, 255, 255};
    Vector2f uv0, uv1, uv2, uv3;
};

// A laid-out character: the top-left of its line at the character's left edge, and its advance.
struct UICharInfo
{
    Vector2f cursorPos;
    float charWidth = 0.0f;
};

// A laid-out line: its first character, its height (the font's line spacing at the line's size),
// the y of its top and its leading.
struct UILineInfo
{
    int32_t startCharIdx = 0;
    int32_t height = 0;
    float topY = 0.0f;
    float leading = 0.0f;
};

// Horizontal alignment of every line of a layout. Other stored values leave lines where they are.
enum class TextLineAlignment : int32_t
{
    kLeft = 0,
    kCenter = 1,
    kRight = 2,
};
