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
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct Rect
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRect.members.inc"

    // keeps width and height
    // keeps the right edge
    // keeps the top edge
};
struct RectInt
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectInt.members.inc"
};
struct Bounds
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBounds.members.inc"
};
struct BoundsInt
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundsInt.members.inc"
};
struct LayerMask
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleLayerMask.members.inc"
};
struct BoundingSphere
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoundingSphere.members.inc"
};
// A ray: its direction is kept normalised (zero below length 1e-5).
struct Ray
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRay.members.inc"
};
// A point p lies on the plane when Dot(normal, p) + distance = 0.
struct Plane
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePlane.members.inc"
};
struct Pose
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePose.members.inc"
};
struct RangeInt
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRangeInt.members.inc"
};
struct BoneWeight
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleBoneWeight.members.inc"
};
// A compact name: the 32-bit identifier the engine derives from a text (the CRC-32 of its UTF-8
// bytes, 0 for null), so names compare and store as integers; no characters are held. The members
// are in CoreModulePropertyName.cpp; the text constructor goes through PropertyNameUtils.
struct PropertyName
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.members.inc"
};

// Bodies of PropertyName's members, inline as before.
inline auto PropertyName::ConstructFromPropertyName(PropertyName other) -> void
{
    id = other.id;
}

inline auto PropertyName::ConstructFromId(std::int32_t identifier) -> void
{
    id = identifier;
}

inline auto PropertyName::op_Implicit(std::int32_t identifier) -> PropertyName
{
    return PropertyName{identifier};
}

inline auto PropertyName::op_Equality(PropertyName lhs, PropertyName rhs) -> bool
{
    return lhs.id == rhs.id;
}

inline auto PropertyName::op_Inequality(PropertyName lhs, PropertyName rhs) -> bool
{
    return lhs.id != rhs.id;
}

inline auto PropertyName::Equals(PropertyName other) const -> bool
{
    return id == other.id;
}

inline auto PropertyName::GetHashCode() const -> std::int32_t
{
    return id;
}

// An animation-curve key (time, value, slopes, weighting).
struct Keyframe
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleKeyframe.members.inc"
};
// Read for every key a curve's length is worked out from, so inline.
inline float Keyframe::get_time() const
{
    return m_Time;
}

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
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectOffset.members.inc"
    RectOffsetRecord m_Record;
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
