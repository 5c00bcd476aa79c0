// Internal calls of RazezAraruz.Collider2D, BoxCollider2D, PolygonCollider2D, CompositeCollider2D,
// Rigidbody2D and PhysicsMaterial2D: each property through the component's setters (which rebuild the shapes
// when a value changes), the attached body, the shared material and the collider's point test. A null
// receiver, one whose object is gone, or one of another class raises NullReferenceException.
//
// Vector2 arrays: arguments are viewed in place (8-byte elements; another element size is refused,
// logged, as an empty array); results are new managed arrays of the core module's Vector2, and
// without that class the call raises ArgumentException "Cannot unmarshal. No scripting class type for
// element!". A path index outside 0 .. count - 1 reaching the native side (the managed members check
// it first) gives an empty path or changes nothing, with the polygon's logged error. A polygon's path
// count is set up to 1 << 20 paths (new paths empty); a count outside 0 to that is logged and changes
// nothing.
//
// A composite's path is copied into the caller's Vector2[], lent to the collider as a native list
// over its elements: at most the array's length, the count copied returned (0 for an empty or null
// array, an index outside the paths, or an array of another element size, which is logged).
//
// Threads: the main thread, as every engine-object member.

#include <cstdint>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.Physics2DModule/Physics2DModule.h"
#include "Modules/Physics2D/BoxCollider2D.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/PolygonCollider2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/BodyRecords.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Utilities/DynamicArray.h"

namespace
{
template <class T>
T& Self(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<T>(receiver);
}

ScriptingObjectPtr WrapperOrNull(Object* native)
{
    return native != nullptr ? ManagedObjectForNative(native) : nullptr;
}

// A new Vector2[] holding the points.
ScriptingArrayPtr PointsToManaged(const Polygon2DPath& points)
{
    ScriptingClassPtr vector2 = FindManagedClass("RazezAraruz.CoreModule.dll", "RazezAraruz", "Vector2");
    return NativeBlockToManagedArray(vector2, points.data(), points.size(), sizeof(Vector2f));
}

// ---- Collider2D ----

float Collider2D_get_density(ScriptingObjectPtr receiver)
{
    return Self<Collider2D>(receiver).GetDensity();
}
void Collider2D_set_density(ScriptingObjectPtr receiver, float value)
{
    Self<Collider2D>(receiver).SetDensity(value);
}
bool Collider2D_get_isTrigger(ScriptingObjectPtr receiver)
{
    return Self<Collider2D>(receiver).GetIsTrigger();
}
void Collider2D_set_isTrigger(ScriptingObjectPtr receiver, bool value)
{
    Self<Collider2D>(receiver).SetIsTrigger(value);
}
bool Collider2D_get_usedByEffector(ScriptingObjectPtr receiver)
{
    return Self<Collider2D>(receiver).GetUsedByEffector();
}
void Collider2DSetUsedByEffector(Collider2D& collider, bool value)
{
    collider.SetUsedByEffector(value);
}
void Collider2D_set_usedByEffector(ScriptingObjectPtr receiver, bool value)
{
    Collider2DSetUsedByEffector(Self<Collider2D>(receiver), value);
}
void Collider2D_get_offset_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    *out = Self<Collider2D>(receiver).GetOffset();
}
void Collider2D_set_offset_Injected(ScriptingObjectPtr receiver, Vector2f* value)
{
    Self<Collider2D>(receiver).SetOffset(*value);
}
// The body of the first shape; without shapes, the rigidbody that would carry the collider.
ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr receiver)
{
    Collider2D& collider = Self<Collider2D>(receiver);
    const auto& shapes = collider.GetShapes();
    Rigidbody2D* body = !shapes.empty() && shapes[0] != nullptr ? Rigidbody2D::FromBody(shapes[0]->body)
                                                                : collider.FindAttachedRigidbody();
    return WrapperOrNull(body);
}
ScriptingObjectPtr Collider2D_get_sharedMaterial(ScriptingObjectPtr receiver)
{
    PhysicsMaterial2D* material = Self<Collider2D>(receiver).GetMaterial();
    return WrapperOrNull(material);
}
void Collider2DSetSharedMaterial(Collider2D& collider, PhysicsMaterial2D* material)
{
    collider.SetMaterial(PPtr<PhysicsMaterial2D>(material));
}
void Collider2D_set_sharedMaterial(ScriptingObjectPtr receiver, ScriptingObjectPtr material)
{
    Collider2D& collider = Self<Collider2D>(receiver);
    Collider2DSetSharedMaterial(collider, ObjectArgumentOfClass<PhysicsMaterial2D>(material));
}
bool Collider2D_OverlapPoint_Injected(ScriptingObjectPtr receiver, Vector2f* point)
{
    return Self<Collider2D>(receiver).OverlapPoint(*point);
}

// ---- BoxCollider2D ----

void BoxCollider2D_get_size_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    *out = Self<BoxCollider2D>(receiver).GetSize();
}
void BoxCollider2D_set_size_Injected(ScriptingObjectPtr receiver, Vector2f* value)
{
    Self<BoxCollider2D>(receiver).SetSize(*value);
}

// ---- PolygonCollider2D ----

ScriptingArrayPtr PolygonCollider2D_get_points(ScriptingObjectPtr receiver)
{
    return PointsToManaged(Self<PolygonCollider2D>(receiver).GetPoints());
}
void PolygonCollider2D_set_points(ScriptingObjectPtr receiver, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = Self<PolygonCollider2D>(receiver);
    NativeArrayViewOfManaged<Vector2f> view(points);
    collider.SetPoints(view.data(), view.size());
}
int32_t PolygonCollider2D_get_pathCount(ScriptingObjectPtr receiver)
{
    return static_cast<int32_t>(Self<PolygonCollider2D>(receiver).GetPathCount());
}
// Every path costs its slot even empty: a count past this bound is refused rather than allocated.
constexpr int32_t kMaxPolygonPathCount = 1 << 20;
void PolygonCollider2D_set_pathCount_Internal(ScriptingObjectPtr receiver, int32_t count)
{
    PolygonCollider2D& collider = Self<PolygonCollider2D>(receiver);
    if (count < 0 || count > kMaxPolygonPathCount)
    {
        ErrorString(("Failed setting the path count: " + std::to_string(count) + " is outside 0 to " +
                     std::to_string(kMaxPolygonPathCount) + ".")
                        .c_str());
        return;
    }
    collider.SetPathCount(static_cast<size_t>(count));
}
ScriptingArrayPtr PolygonCollider2D_GetPath_Internal(ScriptingObjectPtr receiver, int32_t index)
{
    return PointsToManaged(Self<PolygonCollider2D>(receiver).GetPath(index));
}
void PolygonCollider2D_SetPath_Internal(ScriptingObjectPtr receiver, int32_t index, ScriptingArrayPtr points)
{
    PolygonCollider2D& collider = Self<PolygonCollider2D>(receiver);
    NativeArrayViewOfManaged<Vector2f> view(points);
    collider.SetPath(index, view.data(), view.size());
}

// ---- CompositeCollider2D ----

int32_t ClampedCount(size_t count)
{
    return count > size_t(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(count);
}
int32_t CompositeCollider2D_get_pathCount(ScriptingObjectPtr receiver)
{
    return ClampedCount(Self<CompositeCollider2D>(receiver).GetPathCount());
}
int32_t CompositeCollider2D_get_pointCount(ScriptingObjectPtr receiver)
{
    return ClampedCount(Self<CompositeCollider2D>(receiver).GetPointCount());
}
int32_t CompositeCollider2D_GetPath_Internal(ScriptingObjectPtr receiver, int32_t index,
                                             ScriptingArrayPtr points)
{
    const CompositeCollider2D& collider = Self<CompositeCollider2D>(receiver);
    ScriptingClassPtr vector2 = FindManagedClass("RazezAraruz.CoreModule.dll", "RazezAraruz", "Vector2");
    OutArrayMarshaller<Vector2f, OutArrayElementKind::kValue> lent(points, vector2);
    dynamic_array<Vector2f>& list = lent.Get();
    if (list.empty())
        return 0;
    return ClampedCount(collider.GetPath(index, list.data(), list.size()));
}

// ---- Rigidbody2D ----

void Rigidbody2D_get_velocity_Injected(ScriptingObjectPtr receiver, Vector2f* out)
{
    *out = Self<Rigidbody2D>(receiver).GetVelocity();
}
bool Rigidbody2D_get_useAutoMass(ScriptingObjectPtr receiver)
{
    return Self<Rigidbody2D>(receiver).UsesAutoMass();
}
float Rigidbody2D_get_mass(ScriptingObjectPtr receiver)
{
    return Self<Rigidbody2D>(receiver).GetMass();
}

// ---- PhysicsMaterial2D ----

// A new material, reset, awoken and named (null: no name), bound to the managed object that asked.
PhysicsMaterial2D* PhysicsMaterial2DCreateBound(ScriptingObjectPtr wrapper, const char* name)
{
    PhysicsMaterial2D* material = PhysicsMaterial2D::CreateFromScript(name);
    if (material != nullptr && wrapper != nullptr)
        BindManagedWrapper(wrapper, material);
    return material;
}
void PhysicsMaterial2D_Create_Internal(ScriptingObjectPtr wrapper, ScriptingStringPtr name)
{
    MarshalledString text(name);
    PhysicsMaterial2DCreateBound(wrapper, text.CStr());
}
float PhysicsMaterial2D_get_bounciness(ScriptingObjectPtr receiver)
{
    return Self<PhysicsMaterial2D>(receiver).GetBounciness();
}
void PhysicsMaterial2D_set_bounciness(ScriptingObjectPtr receiver, float value)
{
    Self<PhysicsMaterial2D>(receiver).SetBounciness(value);
}
float PhysicsMaterial2D_get_friction(ScriptingObjectPtr receiver)
{
    return Self<PhysicsMaterial2D>(receiver).GetFriction();
}
void PhysicsMaterial2D_set_friction(ScriptingObjectPtr receiver, float value)
{
    Self<PhysicsMaterial2D>(receiver).SetFriction(value);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES Physics2DModuleCollider2D
#include "Managed/RazezAraruz.Physics2DModule/Collider2D.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES Physics2DModuleBoxCollider2D
#include "Managed/RazezAraruz.Physics2DModule/BoxCollider2D.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES Physics2DModulePolygonCollider2D
#include "Managed/RazezAraruz.Physics2DModule/PolygonCollider2D.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES Physics2DModuleCompositeCollider2D
#include "Managed/RazezAraruz.Physics2DModule/CompositeCollider2D.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES Physics2DModuleRigidbody2D
#include "Managed/RazezAraruz.Physics2DModule/Rigidbody2D.members.inc"
#define SCRIPTING_MEMBERS_ENTRIES Physics2DModulePhysicsMaterial2D
#include "Managed/RazezAraruz.Physics2DModule/PhysicsMaterial2D.members.inc"
