#pragma once
// The engine's rectangle, bounds, ray, plane, mask, name and key value types of the managed
// core module, and RectOffset: plain structures whose members lie in stream order, so a stored value
// is the memory image of the managed one. Native code reads them at a field's address; the sizes are
// part of the managed layout. They stay aggregates (no C++ constructors): the managed constructors
// are the Construct members, registered as ".ctor".
//
// The arithmetic is single precision in the stated operation order; == of the float records is the
// tolerant vector comparison unless noted, Equals the exact one (NaN equals NaN). Members are
// allocation-free except ToString and the boxing of Equals (object). CoreModuleRecords.cpp.
//
// Their class records are declared in CoreModuleTypes.h (the six records only this header names, below).

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleQuaternion.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Rect
{
    float m_XMin, m_YMin, m_Width, m_Height;

    void Construct(float x, float y, float width, float height);
    void Construct(Vector2 position, Vector2 size);
    void Construct(Rect source);
    void Set(float x, float y, float width, float height);
    static Rect get_zero();
    static Rect MinMaxRect(float xmin, float ymin, float xmax, float ymax);
    float get_x() const;
    void set_x(float value);
    float get_y() const;
    void set_y(float value);
    float get_width() const;
    void set_width(float value);
    float get_height() const;
    void set_height(float value);
    Vector2 get_position() const;
    void set_position(Vector2 value);
    Vector2 get_size() const;
    Vector2 get_center() const;
    void set_center(Vector2 value); // keeps width and height
    Vector2 get_min() const;
    Vector2 get_max() const;
    float get_xMin() const;
    void set_xMin(float value); // keeps the right edge
    float get_yMin() const;
    void set_yMin(float value); // keeps the top edge
    float get_xMax() const;
    void set_xMax(float value);
    float get_yMax() const;
    void set_yMax(float value);
    // Half-open: the minimum edges are inside, the maximum ones are not; z is ignored.
    bool Contains(Vector2 point) const;
    bool Contains(Vector3 point) const;
    // Touching edges do not overlap; a negative size overlaps nothing unless allowInverse.
    bool Overlaps(Rect other) const;
    bool Overlaps(Rect other, bool allowInverse) const;
    // Exact on the four fields (NaN never equal); Equals lets NaN equal NaN.
    static bool op_Equality(Rect a, Rect b);
    static bool op_Inequality(Rect a, Rect b);
    bool Equals(scripting::Object* other) const;
    bool Equals(Rect other) const;
    std::int32_t GetHashCode() const;
    scripting::String* ToString() const;
};
struct RectInt
{
    std::int32_t m_XMin, m_YMin, m_Width, m_Height;
};
struct Bounds
{
    Vector3 m_Center;
    Vector3 m_Extents;

    void Construct(Vector3 center, Vector3 size);
    Vector3 get_center() const;
    void set_center(Vector3 value);
    Vector3 get_extents() const;
    void set_extents(Vector3 value);
    Vector3 get_size() const;
    void set_size(Vector3 value);
    Vector3 get_min() const;
    Vector3 get_max() const;
    void SetMinMax(Vector3 min, Vector3 max);
    void Encapsulate(Vector3 point);
    void Encapsulate(Bounds bounds);
    static bool op_Equality(Bounds a, Bounds b);
    static bool op_Inequality(Bounds a, Bounds b);
    bool Equals(scripting::Object* other) const;
    bool Equals(Bounds other) const;
    std::int32_t GetHashCode() const;
    scripting::String* ToString() const;
};
struct BoundsInt
{
    Vector3Int m_Position;
    Vector3Int m_Size;
};
struct LayerMask
{
    std::int32_t m_Mask;

    std::int32_t get_value() const;
    static std::int32_t ToInt(LayerMask mask);
    static LayerMask FromInt(std::int32_t value);
};
struct BoundingSphere
{
    Vector3 position;
    float radius;
    void Construct(Vector3 position, float radius);
};
// A ray: its direction is kept normalised (zero below length 1e-5).
struct Ray
{
    Vector3 m_Origin;
    Vector3 m_Direction;

    void Construct(Vector3 origin, Vector3 direction);
    Vector3 get_origin() const;
    void set_origin(Vector3 value);
    Vector3 get_direction() const;
    void set_direction(Vector3 value);
    Vector3 GetPoint(float distance) const;
    scripting::String* ToString() const;
};
// A point p lies on the plane when Dot(normal, p) + distance = 0.
struct Plane
{
    Vector3 m_Normal;
    float m_Distance;

    void Construct(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const;
    // False (enter 0) when the ray is parallel; false with a negative enter for a hit behind it.
    bool Raycast(Ray ray, float& enter) const;
    scripting::String* ToString() const;
};
struct Pose
{
    Vector3 position;
    Quaternion rotation;

    void Construct(Vector3 position, Quaternion rotation);
    // Position zero, rotation identity.
    static Pose get_identity();
    scripting::String* ToString() const;
};
struct RangeInt
{
    std::int32_t start;
    std::int32_t length;

    void Construct(std::int32_t start, std::int32_t length);
    // start + length, wrapping.
    std::int32_t get_end() const;
};
struct BoneWeight
{
    float m_Weight0, m_Weight1, m_Weight2, m_Weight3;
    std::int32_t m_BoneIndex0, m_BoneIndex1, m_BoneIndex2, m_BoneIndex3;

    float get_weight0() const;
    void set_weight0(float value);
    float get_weight1() const;
    void set_weight1(float value);
    float get_weight2() const;
    void set_weight2(float value);
    float get_weight3() const;
    void set_weight3(float value);
    std::int32_t get_boneIndex0() const;
    void set_boneIndex0(std::int32_t value);
    std::int32_t get_boneIndex1() const;
    void set_boneIndex1(std::int32_t value);
    std::int32_t get_boneIndex2() const;
    void set_boneIndex2(std::int32_t value);
    std::int32_t get_boneIndex3() const;
    void set_boneIndex3(std::int32_t value);
    bool Equals(scripting::Object* other) const;
    bool Equals(BoneWeight other) const;
    std::int32_t GetHashCode() const;
};
// A compact name: the 32-bit identifier the engine derives from a text (the CRC-32 of its UTF-8
// bytes, 0 for null), so names compare and store as integers; no characters are held. The members
// are in CoreModulePropertyName.cpp; the text constructor goes through PropertyNameUtils.
struct PropertyName
{
    std::int32_t id;

    void ConstructFromString(scripting::String* name);
    void ConstructFromPropertyName(PropertyName other) { id = other.id; }
    void ConstructFromId(std::int32_t identifier) { id = identifier; }
    static PropertyName op_Implicit(scripting::String* name);
    static PropertyName op_Implicit(std::int32_t identifier) { return PropertyName{identifier}; }
    static bool op_Equality(PropertyName lhs, PropertyName rhs) { return lhs.id == rhs.id; }
    static bool op_Inequality(PropertyName lhs, PropertyName rhs) { return lhs.id != rhs.id; }
    bool Equals(PropertyName other) const { return id == other.id; }
    // True only for a boxed PropertyName (of exactly that class) with the same identifier.
    bool Equals(scripting::Object* other) const;
    std::int32_t GetHashCode() const { return id; }
    // The identifier in decimal in a fixed format ("PropertyName(<id>)").
    scripting::String* ToString() const;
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

    // The four values; weighted mode and both weights 0.
    void Construct(float time, float value, float inTangent, float outTangent);
    float get_time() const;
    void set_time(float value);
    float get_value() const;
    float get_inTangent() const;
    void set_inTangent(float value);
    float get_outTangent() const;
    void set_outTangent(float value);
};

static_assert(sizeof(Rect) == 16 && sizeof(RectInt) == 16);
static_assert(sizeof(Bounds) == 24 && sizeof(BoundsInt) == 24);
static_assert(sizeof(LayerMask) == 4 && sizeof(PropertyName) == 4);
static_assert(sizeof(Keyframe) == 28);
static_assert(sizeof(BoundingSphere) == 16 && sizeof(Ray) == 24 && sizeof(Plane) == 16);
static_assert(sizeof(Pose) == 28 && sizeof(RangeInt) == 8 && sizeof(BoneWeight) == 32);

// The native record a RectOffset owns: four 32-bit integers in stream order.
struct RectOffsetRecord
{
    std::int32_t m_Left, m_Right, m_Top, m_Bottom;
};
static_assert(sizeof(RectOffsetRecord) == 16);

// RazezAraruz.RectOffset: m_Ptr is its record. The parameterless constructor points it at the record
// the object carries itself (collected with it, nothing to free); an offset belonging to a style
// (m_SourceStyle non-null) points into the style's record instead, and its owner frees it. A record
// made by the engine and owned by this object (m_SourceStyle null, m_Ptr elsewhere) is freed by
// Destroy (and so by the finaliser, on the main thread) through "InternalDestroy". The accessors are
// internal calls resolved at first use; after Destroy the engine raises for the null record.
struct RectOffset : scripting::Object
{
    SCRIPTING_OBJECT(RectOffset, scripting::Object)
    RectOffsetRecord* m_Ptr;
    scripting::Object* m_SourceStyle;
    RectOffsetRecord m_Record;
    void Construct();
    void ConstructFromSource(scripting::Object* sourceStyle, void* source);
    std::int32_t get_left();
    void set_left(std::int32_t value);
    std::int32_t get_right();
    void set_right(std::int32_t value);
    std::int32_t get_top();
    void set_top(std::int32_t value);
    std::int32_t get_bottom();
    void set_bottom(std::int32_t value);
    std::int32_t get_horizontal();
    std::int32_t get_vertical();
    Rect Remove(Rect rect);
    scripting::String* ToString();
    void Finalize();
    void Destroy();
};
} // namespace RazezAraruz

template <>
struct scripting::ManagedClassOf<RazezAraruz::BoundingSphere>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::Ray>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::Plane>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::Pose>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::RangeInt>
{
    static ::scripting::ClassRecord* Get();
};
template <>
struct scripting::ManagedClassOf<RazezAraruz::BoneWeight>
{
    static ::scripting::ClassRecord* Get();
};
