#pragma once
// The engine's colour, rectangle, bounds, mask, name and key value types of the managed core module,
// and RectOffset: plain structures whose members lie in stream order, so a stored value is the memory
// image of the managed one. Native code reads them at a field's address; the sizes are part of the
// managed layout.
//
// Included by CoreModule.h; include that one.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleVectors.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Color
{
    float r, g, b, a;
};
// One 32-bit value: red in the lowest byte, then green, blue and alpha.
struct Color32
{
    std::uint8_t r, g, b, a;
};
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;
};
struct RectInt
{
    std::int32_t m_XMin, m_YMin, m_Width, m_Height;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;
};
struct BoundsInt
{
    Vector3Int m_Position;
    Vector3Int m_Size;
};
struct LayerMask
{
    std::int32_t m_Mask;
};
// The id of a name in the engine's name table; no characters are held.
struct PropertyName
{
    std::int32_t id;
};
// An animation-curve key (time, value, slopes, weighting).
struct Keyframe
{
    float m_Time;
    float m_Value;
    float m_InTangent;
    float m_OutTangent;
    std::int32_t m_WeightedMode;
    float m_InWeight;
    float m_OutWeight;
};


static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4);
static_assert(sizeof(Rect) == 16 && sizeof(RectInt) == 16);
static_assert(sizeof(Bounds) == 24 && sizeof(BoundsInt) == 24);
static_assert(sizeof(LayerMask) == 4 && sizeof(PropertyName) == 4);
static_assert(sizeof(Keyframe) == 28);

// The native record a RectOffset owns: four 32-bit integers in stream order.
struct RectOffsetRecord
{
    std::int32_t m_Left, m_Right, m_Top, m_Bottom;
};
static_assert(sizeof(RectOffsetRecord) == 16);

// RazezAraruz.RectOffset: m_Ptr is its record. The parameterless constructor points it at the record
// the object carries itself (collected with it, nothing to free); an offset belonging to a style
// (m_SourceStyle non-null) points into the style's record instead.
struct RectOffset : scripting::Object
{
    SCRIPTING_OBJECT(RectOffset, scripting::Object)
    RectOffsetRecord* m_Ptr;
    scripting::Object* m_SourceStyle;
    RectOffsetRecord m_Record;
    void Construct();
};
} // namespace RazezAraruz
