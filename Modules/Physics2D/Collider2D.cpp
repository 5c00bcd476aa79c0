/*
 * Keeps a collider's solver shapes in step with its fields, its transform and the body it hangs
 * on, or hands its geometry to a composite collider instead. Changes that affect geometry go
 * through RecreateShapesSlot, which tears the old shapes down and calls CreateShapesOnBody; that
 * finds the body, works out the collider's matrix in the body's frame and asks the subclass slots
 * for geometry. Surface and density changes are written into the existing shapes. The shape list,
 * the composite link and the stored matrix are shared by these paths, and a contributor to a
 * composite has an empty shape list.
 */
#include "Modules/Physics2D/Collider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/CompositeCollider2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Modules/Physics2D/Solver/Contact.h"
#include "Modules/Physics2D/Solver/SolverSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferInstantiation.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformAccess.h"

IMPLEMENT_OBJECT_CLASS(Collider2D, kCollider2DClassID, "", kObjectClassAbstract)
IMPLEMENT_OBJECT_TRANSFER(Collider2D)

namespace
{
constexpr uint32_t kUsedByCompositeMetaFlags = 0x800000;
constexpr uint32_t kOffsetMetaFlags = 0x200000;
constexpr float kOffsetTolerance = 1e-5f;
constexpr const char* kDensityWarning =
    "Density cannot be set on the collider unless it is attached to a dynamic rigid-body that is using "
    "auto-mass.";

bool UsesAutoMassDensity(const Rigidbody2D* body)
{
    return body != nullptr && body->m_UseAutoMass &&
           body->GetBodyType() == int32_t(RigidbodyType2D::kDynamic);
}

PhysicsMaterial2D* Resolve(PPtr<PhysicsMaterial2D> reference)
{
    return reference.IsNull() ? nullptr : static_cast<PhysicsMaterial2D*>(reference);
}

// inverse(T(p) R(theta)) applied to the collider's local-to-world map, in 2D.
ColliderMatrix2D RelativeTo(const Matrix4x4f& localToWorld, const Vector3f& p, float theta)
{
    // Only the body's position and rotation are taken out. Any scale stays in the matrix and so
    // ends up in the geometry.
    const float c = std::cos(theta), s = std::sin(theta);
    // Turns by -theta. With theta at 90 degrees, c = 0 and s = 1, so the world direction (0, 1)
    // becomes (1, 0) in the body's frame.
    auto rotate = [&](float x, float y) { return Vector2f(c * x + s * y, -s * x + c * y); };
    const Vector2f ax = rotate(localToWorld.Get(0, 0), localToWorld.Get(1, 0));
    const Vector2f ay = rotate(localToWorld.Get(0, 1), localToWorld.Get(1, 1));
    // The position is subtracted before turning, whereas the two axes above are directions and are
    // only turned. For a body at (3, 0) turned by 90 degrees, a collider at (3, 2) lands at (2,
    // 0).
    const Vector2f t = rotate(localToWorld.Get(0, 3) - p.x, localToWorld.Get(1, 3) - p.y);
    ColliderMatrix2D m;
    m.m00 = ax.x;
    m.m10 = ax.y;
    m.m01 = ay.x;
    m.m11 = ay.y;
    m.m03 = t.x;
    m.m13 = t.y;
    return m;
}
} // namespace

// Each element is compared on its own with an absolute tolerance. A NaN in either matrix makes the
// result false, which callers take as a change.
bool ColliderMatrix2D::Near(const ColliderMatrix2D& o, float tolerance) const
{
    return std::fabs(m00 - o.m00) <= tolerance && std::fabs(m01 - o.m01) <= tolerance &&
           std::fabs(m03 - o.m03) <= tolerance && std::fabs(m10 - o.m10) <= tolerance &&
           std::fabs(m11 - o.m11) <= tolerance && std::fabs(m13 - o.m13) <= tolerance;
}

// Tells whether the points span a usable convex hull. Near duplicates are dropped, the hull is
// walked, and then its edges and area are measured. The input may be in any order and may hold
// inner points, since only the hull is judged and the caller's array stays untouched.
bool ValidateConvexPolygon(const Solver2D::b2Vector2* points, int32_t count, float weldSquared)
{
    // The upper limit also protects the fixed-size arrays below.
    if (points == nullptr || count < 3 || count > Solver2D::kMaxPolygonPoints)
        return false;
    // The welded points: each at least the weld distance from every point kept before it.
    Solver2D::b2Vector2 kept[Solver2D::kMaxPolygonPoints];
    int32_t keptCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const Solver2D::b2Vector2& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
        bool unique = true;
        for (int32_t j = 0; j < keptCount && unique; ++j)
        {
            const float dx = p.x - kept[j].x, dy = p.y - kept[j].y;
            // With a weld of 6.25e-06, a point 0.002 from a kept one (4e-06 squared) is dropped
            // and one 0.003 away (9e-06) stays. The earlier point of a close pair wins.
            unique = dx * dx + dy * dy >= weldSquared;
        }
        if (unique)
            kept[keptCount++] = p;
    }
    if (keptCount < 3)
        return false;
    // Gift wrapping from the rightmost point (the lower one on a tie).
    int32_t first = 0;
    // An extreme point is certain to be a hull corner, which the walk needs as its start and its
    // end.
    for (int32_t i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[first].x || (kept[i].x == kept[first].x && kept[i].y < kept[first].y))
            first = i;
    int32_t hull[Solver2D::kMaxPolygonPoints];
    int32_t hullCount = 0;
    int32_t current = first;
    for (;;)
    {
        // A hull cannot have more corners than there are points. Rounding in the cross product
        // could keep the walk from returning to its start, and this limit ends it.
        if (hullCount >= keptCount)
            return false;
        hull[hullCount++] = current;
        int32_t next = 0;
        for (int32_t j = 1; j < keptCount; ++j)
        {
            // The current point cannot be its own successor. If the walk stands on index 0, the
            // first candidate moves on to index 1; later the current point gives a zero vector,
            // which never wins the test below.
            if (next == current)
            {
                next = j;
                continue;
            }
            const Solver2D::b2Vector2& origin = kept[current];
            const float rx = kept[next].x - origin.x, ry = kept[next].y - origin.y;
            const float vx = kept[j].x - origin.x, vy = kept[j].y - origin.y;
            const float cross = rx * vy - ry * vx;
            // A negative cross product means j lies to the right of the candidate edge, so the
            // walk runs anticlockwise. On the unit square from (1, 0), candidate (0, 0) loses to
            // (1, 1): -1 * 1 - 0 * 0 = -1. On a line the farther point wins, which leaves points
            // in the middle of an edge out of the hull.
            if (cross < 0.0f || (cross == 0.0f && vx * vx + vy * vy > rx * rx + ry * ry))
                next = j;
        }
        current = next;
        if (next == first)
            break;
    }
    // Points on one line end here: the walk goes to the far end and straight back, giving two
    // corners.
    if (hullCount < 3)
        return false;
    Solver2D::b2Vector2 mean;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const Solver2D::b2Vector2& a = kept[hull[i]];
        const Solver2D::b2Vector2& b = kept[hull[(i + 1) % hullCount]];
        const float dx = b.x - a.x, dy = b.y - a.y;
        // Hull edges have their own limit because the weld distance is the caller's choice and may
        // be smaller.
        if (!(dx * dx + dy * dy > kMinimumHullEdgeSquared2D))
            return false;
        mean.x += a.x;
        mean.y += a.y;
    }
    mean.x /= float(hullCount);
    mean.y /= float(hullCount);
    float area = 0.0f;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const Solver2D::b2Vector2& a = kept[hull[i]];
        const Solver2D::b2Vector2& b = kept[hull[(i + 1) % hullCount]];
        // Each term is the signed area of a triangle from the mean to one edge. Measuring from the
        // mean keeps the products small for geometry far from the origin, where rounding would
        // swamp a small area. The unit square gives four terms of 0.25.
        area += 0.5f * ((a.x - mean.x) * (b.y - mean.y) - (a.y - mean.y) * (b.x - mean.x));
    }
    // The anticlockwise walk makes a proper area positive, and the finite test rejects sums that
    // overflowed.
    return std::isfinite(area) && area > kMinimumHullArea2D;
}

float GetDefaultContactOffset2D()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr ? settings->m_DefaultContactOffset
                               : Solver2D::GetSolverSettings().contactOffset;
}

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

Collider2D::~Collider2D()
{
    // May follow an earlier DestroyShapes, as in MainThreadCleanup: with the list empty, only the
    // stored matrix is reset.
    DestroyShapes();
}

namespace
{
void OnColliderLayersChangedMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->RefilterShapes();
}

// "OnSetPolygon2D" carries the polygon the collider takes (a box fits around it, a polygon takes its
// first path); a message without one changes nothing.
void OnColliderSetPolygonMessage(Object* receiver, int32_t, MessageData& data)
{
    if (const auto* polygon = reinterpret_cast<const Polygon2D*>(data.data))
        static_cast<Collider2D*>(receiver)->OnPolygonChangedSlot(*polygon);
}

void InitializeCollider2DClass()
{
    Collider2D::RegisterMessageCallbacks(GetMessageHandler());
}
} // namespace

void Collider2D::RegisterMessageCallbacks(MessageHandler& handler)
{
    if (kLayersChanged.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider2D::GetClassRuntimeType(), kLayersChanged,
                                &OnColliderLayersChangedMessage, nullptr);
    if (kSetPolygon2DMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider2D::GetClassRuntimeType(), kSetPolygon2DMessage,
                                &OnColliderSetPolygonMessage, nullptr);
}

bool Collider2D::RegisterCollider2DClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeCollider2DClass;
    return RegisterClass(moduleName, extras);
}

// Brings existing shapes and contacts up to date without a rebuild, after a layer change or after
// ApplyMaterial has written new surface values.
void Collider2D::RefilterShapes()
{
    if (shapes.empty())
        return;
    for (Solver2D::b2BodyShape* shape : shapes)
        if (shape != nullptr)
            shape->RefreshFilter();
    // All shapes of a collider sit on one body, so the first one leads to it.
    Solver2D::b2RigidBody* body = shapes[0] != nullptr ? shapes[0]->body : nullptr;
    if (body == nullptr)
        return;
    Solver2D::b2WakeBody(*body);
    for (Solver2D::b2ContactLink* link = body->contactList; link != nullptr; link = link->next)
    {
        Solver2D::b2Contact* contact = link->contact;
        if (contact == nullptr || contact->bodyShapeA == nullptr || contact->bodyShapeB == nullptr)
            continue;
        // A contact holds its own mixed friction and restitution, so new values on the shapes
        // would not reach contacts that already exist. The list covers the whole body; remixing
        // contacts of other colliders only derives their values again from their shapes.
        contact->friction =
            Solver2D::b2MixFriction(contact->bodyShapeA->friction, contact->bodyShapeB->friction);
        contact->restitution =
            Solver2D::b2MixRestitution(contact->bodyShapeA->restitution, contact->bodyShapeB->restitution);
    }
}

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // The remap pass is about object references, and the material is the one such field here.
        transfer.Transfer(m_Material, "m_Material");
    }
    else
    {
        transfer.Transfer(m_Density, "m_Density");
        transfer.Transfer(m_Material, "m_Material");
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
        transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
        transfer.Transfer(m_UsedByComposite, "m_UsedByComposite", kUsedByCompositeMetaFlags);
        // Closes the run of flags so that the offset starts on an aligned position; this is part
        // of the stored layout.
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset", kOffsetMetaFlags);
    }
}

INSTANTIATE_TRANSFER(Collider2D)

Transform* Collider2D::GetTransformPtr() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectGetTransform(*gameObject)) : nullptr;
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Density = 1.0f;
    m_Material = PPtr<PhysicsMaterial2D>();
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
    m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // Written as a negation so that NaN is caught along with negative values. Infinity passes and
    // is cut to the maximum below.
    if (!(m_Density >= 0.0f))
        m_Density = 0.0f;
    m_Density = std::min(m_Density, kMaxColliderDensity2D);
    if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
        m_Offset = Vector2f(0.0f, 0.0f);
    // A collider type that cannot contribute must not keep the flag, since other methods here take
    // it as a wish to join a composite.
    if (GetCompositeUsageSlot() == CompositeUsage2D::kNone)
        m_UsedByComposite = false;
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A first awake builds through the registration; a later one rebuilds from the new values.
    const bool wasAdded = IsAddedToManager();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject))
    {
        // Has to come before the base call, because registration reads both the link and the flag
        // set below, and IsInComposite needs the link as well.
        compositeCollider = FindCompositeCollider(nullptr);
        // Loaded while the loaded composite lists it: the composite's stored paths hold its part.
        keepLoadedContribution = mode == kAwakeAfterLoading && !wasAdded && IsInComposite();
    }
    Super::AwakeFromLoad(mode);
    // The flag holds for this one awake. Left set, a later registration would skip its build.
    keepLoadedContribution = false;
    if (wasAdded && IsAddedToManager())
        RecreateShapesSlot(nullptr);
}

void Collider2D::Deactivate(DeactivationMode mode)
{
    // A collider that is only disabled keeps its link, which CreateShapesOnBody uses as it stands
    // when no rigidbody is ignored.
    Super::Deactivate(mode);
    if (mode == DeactivationMode::kComponentRemoved)
        compositeCollider = PPtr<CompositeCollider2D>();
}

void Collider2D::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    DestroyShapes();
    if (PhysicsManager2D* manager = GetPhysicsManager2DInstance())
        manager->RemovePairsOf(*this);
}

void Collider2D::RegisterWithManagers()
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    // `interested` pairs each added interest with one removal in UnregisterFromManagers, even if
    // registration runs twice.
    if (manager != nullptr && !interested)
    {
        manager->AddColliderInterest(*this);
        interested = true;
    }
    // Only the matrix and the scale are recorded; handing the geometry over again would repeat
    // what the composite already holds. The composite is not null here, because AwakeFromLoad set
    // the flag only after IsInComposite had found it.
    if (keepLoadedContribution)
    {
        ColliderMatrix2D matrix;
        CalculateBodyTransform(matrix, nullptr);
        colliderTransform = matrix;
        RefreshBodyScale(Rigidbody2D::FromBody(GetCompositeCollider()->GetBody()));
        return;
    }
    // Registration always builds, whatever a subclass does with its rebuild requests.
    Collider2D::RecreateShapesSlot(nullptr);
}

void Collider2D::UnregisterFromManagers()
{
    DestroyShapes();
    // A disabled or inactive contributor leaves its composite.
    if (CompositeCollider2D* composite = GetCompositeCollider())
        if (composite->ListsSubCollider(*this))
            composite->RemoveSubCollider(*this);
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    if (manager != nullptr)
    {
        // With callbacks on disable the pairs' exits go now; either way none outlives the shapes.
        const Physics2DSettings* settings = GetPhysics2DSettings();
        if (settings != nullptr && settings->m_CallbacksOnDisable)
            manager->ProcessContacts(this, IsPlaying());
        // Must come after ProcessContacts, which needs the pairs in order to report their exits.
        manager->RemovePairsOf(*this);
    }
    if (manager != nullptr && interested)
        manager->RemoveColliderInterest(*this);
    interested = false;
}

Rigidbody2D* Collider2D::FindAttachedRigidbody(const Rigidbody2D* ignore) const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? Rigidbody2D::FindRigidbodyFor(*gameObject, ignore) : nullptr;
}

// Gives the body that the shapes are on, hence null for a contributor to a composite or an unbuilt
// collider. GetAttachedRigidbody shares this limit, while FindAttachedRigidbody searches from the
// game object and needs no shapes.
Solver2D::b2RigidBody* Collider2D::GetBody() const
{
    return shapes.empty() ? nullptr : shapes[0]->body;
}

Rigidbody2D* Collider2D::GetAttachedRigidbody() const
{
    Solver2D::b2RigidBody* body = GetBody();
    return Rigidbody2D::FromBody(body);
}

// Picks the body to build on and writes the matrix from collider space to that body's frame.
// Without a manager or a transform it returns null and leaves the default matrix.
Solver2D::b2RigidBody* Collider2D::CalculateBodyTransform(ColliderMatrix2D& matrix,
                                                          const Rigidbody2D* ignore) const
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    Transform* transform = GetTransformPtr();
    matrix = ColliderMatrix2D();
    if (manager == nullptr || transform == nullptr)
        return nullptr;
    Matrix4x4f localToWorld;
    TransformGetLocalToWorldMatrix(TransformGetTransformAccess(*transform), localToWorld);
    Rigidbody2D* attached = FindAttachedRigidbody(ignore);
    if (attached != nullptr && attached->GetBody() != nullptr)
    {
        // A composite builds in its own rigidbody's frame.
        if (Is<CompositeCollider2D>() && attached->GetGameObjectPtr() == GetGameObjectPtr())
            return attached->GetBody();
        Transform* bodyTransform = attached->GetTransformPtr();
        matrix =
            RelativeTo(localToWorld, bodyTransform->GetPosition(), TwistAngle(bodyTransform->GetRotation()));
        return attached->GetBody();
    }
    // Without a rigidbody that has a solver body, the collider goes onto the ground body. Position
    // and angle are zero, so the matrix keeps world coordinates.
    matrix = RelativeTo(localToWorld, Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    return manager->GetGroundBody();
}

// The base has no geometry of its own; a subclass supplies it here or in CreateGeometrySlot.
bool Collider2D::CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>&, const ColliderMatrix2D&)
{
    return false;
}

bool Collider2D::CreateGeometrySlot(ColliderGeometryList2D& out, const ColliderMatrix2D& matrix)
{
    // By default the geometry is polygons only. A subclass that also needs chains fills both lists
    // in its own override.
    return CreateShapesSlot(out.polygons, matrix);
}

// Looks only on the game object that owns the rigidbody, so a composite elsewhere in the hierarchy
// is not found. A null `body` means searching for the attached one first. A composite never joins
// another composite.
CompositeCollider2D* Collider2D::FindCompositeCollider(const Rigidbody2D* body) const
{
    if (GetCompositeUsageSlot() == CompositeUsage2D::kNone || Is<CompositeCollider2D>())
        return nullptr;
    if (body == nullptr)
        body = FindAttachedRigidbody(nullptr);
    GameObject* owner = body != nullptr ? body->GetGameObjectPtr() : nullptr;
    if (owner == nullptr)
        return nullptr;
    return static_cast<CompositeCollider2D*>(
        GameObjectQueryComponent(*owner, CompositeCollider2D::GetClassRuntimeType()));
}

CompositeCollider2D* Collider2D::GetCompositeCollider() const
{
    return compositeCollider.IsNull() ? nullptr : static_cast<CompositeCollider2D*>(compositeCollider);
}

// The link alone does not make a member: the flag must be set, the type must be able to
// contribute, and the composite must list this collider.
bool Collider2D::IsInComposite() const
{
    const CompositeCollider2D* composite = GetCompositeCollider();
    return composite != nullptr && m_UsedByComposite && GetCompositeUsageSlot() != CompositeUsage2D::kNone &&
           composite->ListsSubCollider(*this);
}

// Changes the link and moves the geometry to match. A collider that does not contribute keeps its
// shapes, since only the link differs for it.
void Collider2D::RelinkComposite(CompositeCollider2D* composite)
{
    if (!m_UsedByComposite)
    {
        compositeCollider = PPtr<CompositeCollider2D>(composite);
        return;
    }
    DestroyShapes();
    if (PhysicsManager2D* manager = GetPhysicsManager2DInstance())
        manager->RemovePairsOf(*this);
    compositeCollider = PPtr<CompositeCollider2D>(composite);
    GameObject* gameObject = GetGameObjectPtr();
    // Passing null makes CreateShapesOnBody use the link just stored instead of searching. After a
    // composite's removal that link is null, so the collider gets shapes of its own again.
    if (GetEnabled() && IsAddedToManager() && gameObject != nullptr &&
        GameObjectIsActiveInHierarchy(*gameObject))
        CreateShapesOnBody(nullptr);
}

void Collider2D::OnCompositeColliderAdded(CompositeCollider2D& composite)
{
    // A repeated notice from the composite already linked would only cause a needless rebuild.
    if (GetCompositeCollider() == &composite || Is<CompositeCollider2D>())
        return;
    if (FindAttachedRigidbody(nullptr) != composite.FindAttachedRigidbody(nullptr))
        return;
    RelinkComposite(&composite);
}

void Collider2D::OnCompositeColliderRemoved(CompositeCollider2D& composite)
{
    if (Is<CompositeCollider2D>() ||
        FindAttachedRigidbody(nullptr) != composite.FindAttachedRigidbody(nullptr))
        return;
    RelinkComposite(nullptr);
}

void Collider2D::RefreshBodyScale(const Rigidbody2D* attached)
{
    // A collider without a rigidbody keeps a scale of 1 on each axis.
    bodyScale = Vector3f(1.0f, 1.0f, 1.0f);
    if (attached != nullptr)
        if (Transform* bodyTransform = attached->GetTransformPtr())
            bodyScale = bodyTransform->GetLocalScale();
}

// The first material found supplies both values, in the order collider, rigidbody, project
// settings. With none, the defaults of the result type stay.
FrictionAndBounciness2D Collider2D::GetFrictionAndBounciness() const
{
    FrictionAndBounciness2D result;
    const PhysicsMaterial2D* material = Resolve(m_Material);
    if (material == nullptr)
        if (const Rigidbody2D* body = FindAttachedRigidbody(nullptr))
            material = Resolve(body->GetMaterial());
    if (material == nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettings())
            material = Resolve(settings->m_DefaultMaterial);
    if (material != nullptr)
    {
        result.friction = material->GetFriction();
        result.bounciness = material->GetBounciness();
    }
    return result;
}

// Makes the geometry and routes it either to the linked composite or to new shapes on the body.
// The result tells whether any geometry was made; a contributor can return true while its own
// shape list stays empty.
bool Collider2D::CreateShapesOnBody(const Rigidbody2D* ignore)
{
    // Cleared ahead of the early returns, so a code found afterwards belongs to this attempt and
    // not to an older one.
    shapeErrorCode = 0;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject) || !GetEnabled())
        return false;
    if (!shapes.empty())
        DestroyShapes();
    ColliderMatrix2D matrix;
    Solver2D::b2RigidBody* body = CalculateBodyTransform(matrix, ignore);
    // Shapes cannot be added while the world is locked, so nothing is built in this call.
    if (body == nullptr || body->world == nullptr || body->world->IsLocked())
        return false;
    const Rigidbody2D* attached = Rigidbody2D::FromBody(body);
    // Ignoring a rigidbody can change which body was chosen, and the composite then has to be
    // looked up again for that body. Otherwise the stored link stands, which RelinkComposite
    // depends on.
    if (ignore != nullptr)
        compositeCollider = FindCompositeCollider(attached);
    CompositeCollider2D* composite = GetCompositeCollider();
    const CompositeUsage2D usage = GetCompositeUsageSlot();
    if (composite != nullptr && m_UsedByComposite && usage != CompositeUsage2D::kNone)
    {
        // The geometry goes to the composite, even an empty one (which takes the old part away).
        colliderTransform = matrix;
        RefreshBodyScale(attached);
        bool made = false;
        // Some types contribute integer paths. The others reuse the polygons they would have built
        // for themselves.
        if (usage == CompositeUsage2D::kPaths)
        {
            ColliderIntPaths2D paths;
            made = GetCompositePathsSlot(paths, matrix);
            composite->AddSubColliderPaths(*this, paths);
        }
        else
        {
            std::vector<Solver2D::b2PolygonShape> polygons;
            made = CreateShapesSlot(polygons, matrix);
            composite->AddSubColliderShapes(*this, polygons);
        }
        return made;
    }
    ColliderGeometryList2D geometries;
    if (!CreateGeometrySlot(geometries, matrix))
        return false;
    const FrictionAndBounciness2D surface = GetFrictionAndBounciness();
    // The stored density counts only on a dynamic body with auto mass; elsewhere the shapes get 1
    // whatever m_Density holds.
    const float density = UsesAutoMassDensity(attached) ? m_Density : 1.0f;
    auto add = [&](const Solver2D::b2Shape& geometry)
    {
        Solver2D::b2BodyShapeDesc desc;
        desc.shape = &geometry;
        desc.owner = this;
        desc.friction = surface.friction;
        desc.restitution = surface.bounciness;
        desc.density = density;
        desc.isSensor = m_IsTrigger;
        // A shape that could not be made is left out, so the list holds no null entry from here
        // and the final result is false if none was made.
        if (Solver2D::b2BodyShape* shape = body->CreateShape(desc, 0))
            shapes.push_back(shape);
    };
    for (const Solver2D::b2PolygonShape& geometry : geometries.polygons)
        add(geometry);
    for (const Solver2D::b2ChainShape& geometry : geometries.chains)
        add(geometry);
    // Done once after the last shape, because the mass depends on all of them together.
    body->RecomputeMass();
    Solver2D::b2WakeBody(*body);
    colliderTransform = matrix;
    RefreshBodyScale(attached);
    return !shapes.empty();
}

// Takes away the collider's own shapes only. A part held by a composite is removed through
// RemoveSubCollider.
void Collider2D::DestroyShapes()
{
    if (!shapes.empty())
    {
        Solver2D::b2RigidBody* body = shapes[0]->body;
        if (body != nullptr && body->world != nullptr && !body->world->IsLocked())
        {
            for (Solver2D::b2BodyShape* shape : shapes)
                body->DestroyShape(shape, 0);
            body->RecomputeMass();
        }
        shapes.clear();
    }
    colliderTransform = ColliderMatrix2D();
}

// Drops the pointers without following them, unlike DestroyShapes, which reads the body from the
// first shape. It therefore also works when the shapes no longer exist.
void Collider2D::ForgetShapes()
{
    shapes.clear();
    colliderTransform = ColliderMatrix2D();
}

// The order matters: pairs are marked and neighbours woken while the old shapes still exist, then
// the shapes go, then a collider whose flag was cleared leaves its composite, and only then is new
// geometry built.
void Collider2D::RecreateShapesSlot(const Rigidbody2D* ignore)
{
    PhysicsManager2D* manager = GetPhysicsManager2DInstance();
    // The pairs wait, held, for the rebuilt shapes' contacts instead of exiting and entering again.
    if (manager != nullptr && !shapes.empty())
        manager->MarkPairsHeld(*this);
    // Whatever touches the old shapes wakes (unless its contact is held disabled), so nothing stays
    // asleep against geometry that is about to change. A composite's part rebuilds through it.
    if (!shapes.empty() && shapes[0] != nullptr && shapes[0]->body != nullptr && !IsInComposite())
        for (Solver2D::b2ContactLink* link = shapes[0]->body->contactList; link != nullptr; link = link->next)
        {
            // The list belongs to the body, so bodies touching its other colliders are woken too.
            const Solver2D::b2Contact* contact = link->contact;
            if (contact == nullptr || (contact->flags & Solver2D::kContactHeldDisabled) != 0 ||
                contact->bodyShapeA == nullptr || contact->bodyShapeB == nullptr)
                continue;
            Solver2D::b2WakeBody(*contact->bodyShapeA->body);
            Solver2D::b2WakeBody(*contact->bodyShapeB->body);
        }
    DestroyShapes();
    // The flag was cleared: the composite lets go of this collider's part.
    if (!m_UsedByComposite)
        if (CompositeCollider2D* composite = GetCompositeCollider())
            if (composite->ListsSubCollider(*this))
                composite->RemoveSubCollider(*this);
    // An unregistered collider is only torn down here; RegisterWithManagers builds it later.
    if (IsAddedToManager())
        CreateShapesOnBody(ignore);
    if (manager != nullptr)
        manager->ClearContactsWhenNotPlaying();
}

void Collider2D::ReattachAfterHierarchyChange()
{
    // A contributor leaves its composite and joins the one of the rigidbody it hangs on now.
    CompositeCollider2D* composite = GetCompositeCollider();
    if (composite != nullptr || m_UsedByComposite)
    {
        CompositeCollider2D* found = FindCompositeCollider(nullptr);
        // A contributor rebuilds even when the composite is the same, because the composite holds
        // its geometry as placed before the move.
        if (composite != found || IsInComposite())
        {
            // Leaves before the link changes, since the link is the only way back to the old
            // composite.
            if (composite != nullptr && composite->ListsSubCollider(*this))
                composite->RemoveSubCollider(*this);
            compositeCollider = PPtr<CompositeCollider2D>(found);
            RecreateShapesSlot(nullptr);
            return;
        }
    }
    ColliderMatrix2D matrix;
    Solver2D::b2RigidBody* wanted = CalculateBodyTransform(matrix, nullptr);
    // Moving a rigidbody together with its colliders leaves the relative matrix alone and costs no
    // rebuild. Shifting a child by 0.1 changes it by more than 1e-5 and does. A collider without
    // shapes has a null body, so it tries again whenever a body is available.
    if (wanted != GetBody() || !matrix.Near(colliderTransform, 1e-5f))
        RecreateShapesSlot(nullptr);
}

void Collider2D::ReattachToRigidbody(const Rigidbody2D* body)
{
    // As above, the old composite is left while the link still points to it; the new link then
    // comes from the body the caller names.
    if (CompositeCollider2D* composite = GetCompositeCollider())
        if (composite->ListsSubCollider(*this))
            composite->RemoveSubCollider(*this);
    compositeCollider = PPtr<CompositeCollider2D>(FindCompositeCollider(body));
    if (GetEnabled())
        RecreateShapesSlot(nullptr);
}

// Writes into the live shapes, so contacts and pairs survive. RefilterShapes must follow to remix
// the values held by existing contacts.
void Collider2D::ApplyMaterial()
{
    const FrictionAndBounciness2D surface = GetFrictionAndBounciness();
    for (Solver2D::b2BodyShape* shape : shapes)
    {
        shape->friction = surface.friction;
        shape->restitution = surface.bounciness;
    }
    RefilterShapes();
}

void Collider2D::SetMaterial(PPtr<PhysicsMaterial2D> material)
{
    m_Material = material;
    ApplyMaterial();
}

void Collider2D::SetIsTrigger(bool value)
{
    if (m_IsTrigger == value)
        return;
    m_IsTrigger = value;
    // The sensor setting is given to a shape when it is created, hence a rebuild.
    RecreateShapesSlot(nullptr);
}

void Collider2D::SetDensity(float value)
{
    Rigidbody2D* attached = GetAttachedRigidbody();
    // A contributor to a composite has no shapes and is refused as well. A refused value is not
    // stored.
    if (shapes.empty() || !UsesAutoMassDensity(attached))
    {
        LogStringWithMode(kLogModeWarning, __LINE__, GetInstanceID(), "%s", kDensityWarning);
        return;
    }
    if (!(value >= 0.0f))
        value = 0.0f;
    m_Density = std::min(value, kMaxColliderDensity2D);
    // Updated in place without a rebuild; the body's mass is then worked out again and the body
    // woken so that it reacts.
    for (Solver2D::b2BodyShape* shape : shapes)
        shape->density = m_Density;
    Solver2D::b2RigidBody* body = shapes[0]->body;
    body->RecomputeMass();
    Solver2D::b2WakeBody(*body);
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y))
        return;
    const bool same = std::fabs(offset.x - m_Offset.x) <= kOffsetTolerance &&
                      std::fabs(offset.y - m_Offset.y) <= kOffsetTolerance;
    // Stored before the rebuild, which reads it. A change within the tolerance is stored too but
    // rebuilds nothing: moving x from 0 to 0.000005 updates only the field.
    m_Offset = offset;
    if (!same)
        RecreateShapesSlot(nullptr);
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    // Pending transform changes may move the bodies, so they are applied before the poses are
    // read.
    if (PhysicsManager2D* manager = GetPhysicsManager2DInstance())
        manager->SyncTransformsIfAutoSync();
    for (const Solver2D::b2BodyShape* shape : shapes)
        if (shape->shape != nullptr && shape->body != nullptr &&
            shape->shape->ContainsPoint(shape->body->pose, Solver2D::b2Vector2{point.x, point.y}))
            return true;
    return false;
}
