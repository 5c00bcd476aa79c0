#pragma once
// Collider2D: the base of the 2D colliders. A collider hangs solver shapes built from its geometry
// on a body: its attached Rigidbody2D's (on its game object or the nearest active ancestor), else
// the manager's static ground body, in which case the geometry is in world coordinates. The
// collider-to-body matrix leaves the body's scale in the geometry.
//
// Stored form (no version), after the behaviour's fields: "m_Density", "m_Material", "m_IsTrigger",
// "m_UsedByEffector", "m_UsedByComposite" (meta 0x800000), align, "m_Offset" (meta 0x200000).
// CheckConsistency clamps the density to [0, 1000000] and resets a non-finite offset to (0, 0).
//
// Friction and bounciness come from the first material that resolves: the collider's, its attached
// rigidbody's, the settings' default, else 0.4 and 0.
//
// A collider with `m_UsedByComposite` set whose attached rigidbody carries a CompositeCollider2D on
// its own game object makes no shapes: it hands its geometry to that composite (solver polygons or
// integer outline paths, after its composite usage) and is listed there. CheckConsistency clears the
// flag on a class that cannot feed a composite.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "Modules/Physics2D/Solver/ChainShape.h"
#include "Modules/Physics2D/Solver/PolygonShape.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/DynamicArray.h"

class CompositeCollider2D;
class MessageHandler;
class PhysicsMaterial2D;
class Polygon2D;
class Rigidbody2D;
class Transform;

namespace Solver2D
{
struct b2BodyShape;
struct b2RigidBody;
} // namespace Solver2D

inline constexpr int32_t kCollider2DClassID = 53;
inline constexpr float kMaxColliderDensity2D = 1000000.0f;

// A 2D affine map: x' = m00 x + m01 y + m03, y' = m10 x + m11 y + m13.
struct ColliderMatrix2D
{
    float m00 = 1.0f, m01 = 0.0f, m03 = 0.0f;
    float m10 = 0.0f, m11 = 1.0f, m13 = 0.0f;

    Solver2D::b2Vector2 Apply(float x, float y) const
    {
        return {m00 * x + m01 * y + m03, m10 * x + m11 * y + m13};
    }
    // Every element within `tolerance`.
    bool Near(const ColliderMatrix2D& other, float tolerance) const;
};

// A point of the integer outline paths a collider hands to a composite (ColliderClipperPaths.h).
// Stored as "IntPoint" with "X" and "Y" ("SInt64").
struct ColliderIntPoint2D
{
    int64_t x = 0;
    int64_t y = 0;

    static const char* GetTypeString() { return "IntPoint"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "X");
        transfer.Transfer(y, "Y");
    }
};
using ColliderIntPath2D = std::vector<ColliderIntPoint2D>;
using ColliderIntPaths2D = std::vector<ColliderIntPath2D>;

// How a collider can feed a composite: not at all, as solver shapes, or as outline paths.
enum class CompositeUsage2D : int32_t
{
    kNone = 0,
    kShapes = 1,
    kPaths = 2,
};

// The solver geometries of one build: convex polygons and closed outline chains.
struct ColliderGeometryList2D
{
    std::vector<Solver2D::b2PolygonShape> polygons;
    std::vector<Solver2D::b2ChainShape> chains;

    bool Empty() const { return polygons.empty() && chains.empty(); }
};

// What a collider's shapes use of its materials.
struct FrictionAndBounciness2D
{
    float friction = 0.4f;
    float bounciness = 0.0f;
};

inline constexpr float kMinimumHullEdgeSquared2D = 1.4210855e-14f; // 2^-46
inline constexpr float kMinimumHullArea2D = 1.1920929e-07f;

// Whether the solver can take the points as one polygon: 3 to 8 finite points; after welding those
// closer than sqrt(weldSquared) to a point kept before, at least 3 remain; their convex hull (gift
// wrapped from the rightmost point) has 3 to 8 points, every edge's square above 2^-46 and an area
// above 1.1920929e-07.
bool ValidateConvexPolygon(const Solver2D::b2Vector2* points, int32_t count, float weldSquared);

class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    DECLARE_OBJECT_TRANSFER(Collider2D)
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    ~Collider2D() override;

    // Registers the class with its "OnLayersChanged" handler (RefilterShapes), which the collider
    // kinds inherit.
    static bool RegisterCollider2DClass(const char* moduleName = "Physics2D");
    static void RegisterMessageCallbacks(MessageHandler& handler);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Deactivate(DeactivationMode mode) override;
    void MainThreadCleanup() override;

    // The geometries of the collider for the collider-to-body matrix; false when there are none.
    virtual bool CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out, const ColliderMatrix2D& matrix);
    // Every geometry of the collider; the base gives CreateShapesSlot's polygons.
    virtual bool CreateGeometrySlot(ColliderGeometryList2D& out, const ColliderMatrix2D& matrix);
    virtual CompositeUsage2D GetCompositeUsageSlot() const { return CompositeUsage2D::kNone; }
    // The collider's outline as integer paths in the body's frame, for a composite; false without one.
    virtual bool GetCompositePathsSlot(ColliderIntPaths2D&, const ColliderMatrix2D&) { return false; }
    // A polygon handed to the collider (the polygon-set message); the base ignores it.
    virtual void OnPolygonChangedSlot(const Polygon2D&) {}

    // The body the shapes hang on and the collider-to-body matrix; `ignore` is passed over.
    Solver2D::b2RigidBody* CalculateBodyTransform(ColliderMatrix2D& matrix, const Rigidbody2D* ignore) const;
    bool CreateShapesOnBody(const Rigidbody2D* ignore);
    void DestroyShapes();
    // Destroy and build again; the collider moves to the body that now carries it.
    virtual void RecreateShapesSlot(const Rigidbody2D* ignore = nullptr);
    // Rebuilds when the body that would carry the collider differs from the one that does.
    void ReattachAfterHierarchyChange();
    // The rigidbody's hierarchy changed: leave the composite this collider is listed in, link to
    // the one of `body`'s game object, and rebuild when enabled.
    void ReattachToRigidbody(const Rigidbody2D* body);
    Rigidbody2D* FindAttachedRigidbody(const Rigidbody2D* ignore = nullptr) const;
    Rigidbody2D* GetAttachedRigidbody() const;
    Solver2D::b2RigidBody* GetBody() const;
    FrictionAndBounciness2D GetFrictionAndBounciness() const;
    // Writes the material's values into the shapes, then RefilterShapes.
    void ApplyMaterial();
    // After a layer change (the "OnLayersChanged" message) or a material change: every shape's
    // contacts are filtered again on the next step and its proxies re-paired; the collider's body
    // wakes (a static one is put to rest), and each of that body's contacts takes the mixed friction
    // (square root of the product) and restitution (the larger) of its two shapes again.
    void RefilterShapes();
    void SetMaterial(PPtr<PhysicsMaterial2D> material);
    PPtr<PhysicsMaterial2D> GetMaterial() const { return m_Material; }
    void SetIsTrigger(bool value);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // Stored only: nothing is rebuilt.
    void SetUsedByEffector(bool value) { m_UsedByEffector = value; }
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    // Only with shapes on a dynamic auto-mass rigidbody; otherwise the warning "Density cannot be
    // set on the collider unless it is attached to a dynamic rigid-body that is using auto-mass.".
    void SetDensity(float value);
    float GetDensity() const { return m_Density; }
    // Rebuilds unless both components moved by at most 1e-5.
    virtual void SetOffset(const Vector2f& offset);
    Vector2f GetOffset() const { return m_Offset; }
    // True when the world point is inside one of the shapes.
    bool OverlapPoint(const Vector2f& point) const;

    const dynamic_array<Solver2D::b2BodyShape*>& GetShapes() const { return shapes; }
    const ColliderMatrix2D& GetColliderTransform() const { return colliderTransform; }
    const Vector3f& GetBodyScale() const { return bodyScale; }
    int32_t GetShapeErrorCode() const { return shapeErrorCode; }
    Transform* GetTransformPtr() const;
    // The world went away with the shapes: the list is dropped unread.
    void ForgetShapes();

    // The composite on the game object of the rigidbody (the attached one when null), or null for a
    // collider that cannot feed one or is itself a composite.
    CompositeCollider2D* FindCompositeCollider(const Rigidbody2D* body) const;
    CompositeCollider2D* GetCompositeCollider() const;
    // Linked to a composite that lists it, with the flag set and a composite usage.
    bool IsInComposite() const;
    // The composite broadcasts: link to it (or drop the link) and rebuild when the flag is set.
    void OnCompositeColliderAdded(CompositeCollider2D& composite);
    void OnCompositeColliderRemoved(CompositeCollider2D& composite);

    float m_Density = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    bool m_UsedByComposite = false;
    Vector2f m_Offset;

protected:
    // Enabled and active: the shapes are built and the transform watched; otherwise neither.
    void RegisterWithManagers() override;
    void UnregisterFromManagers() override;

    int32_t shapeErrorCode = 0;

private:
    void RelinkComposite(CompositeCollider2D* composite);
    void RefreshBodyScale(const Rigidbody2D* attached);

    dynamic_array<Solver2D::b2BodyShape*> shapes;
    ColliderMatrix2D colliderTransform;
    Vector3f bodyScale{1.0f, 1.0f, 1.0f};
    PPtr<CompositeCollider2D> compositeCollider;
    bool interested = false;
    // Loaded while its composite lists it: the registration keeps the stored contribution.
    bool keepLoadedContribution = false;
};

// The default contact offset of the settings (0.01 without them).
float GetDefaultContactOffset2D();
