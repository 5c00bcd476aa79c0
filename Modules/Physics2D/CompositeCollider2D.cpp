/*
 * Unites the geometry of several colliders into one set of paths and builds closed chains or
 * convex pieces from it. Contributors hand in their geometry through AddSubColliderShapes or
 * AddSubColliderPaths, which keep one record of integer paths per collider and mark the merged
 * paths stale through `regenerate`. CreateGeometrySlot runs MergeRecords only while that mark is
 * set; otherwise it builds straight from the paths already held, which is how a loaded composite
 * gets its shapes. While `hold` is set, ContributorChanged only marks and does not rebuild, so a
 * broadcast that makes many contributors answer does not cause a rebuild for each of them.
 */
#include "Modules/Physics2D/CompositeCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/ColliderClipperPaths.h"
#include "Modules/Physics2D/PolygonDecomposition.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"

IMPLEMENT_OBJECT_CLASS(CompositeCollider2D, kCompositeCollider2DClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(CompositeCollider2D)

MessageIdentifier kCompositeColliderAddedMessage("OnCompositeColliderAdded", kMessageNoOptions, nullptr,
                                                 "CompositeCollider2D");
MessageIdentifier kCompositeColliderRemovedMessage("OnCompositeColliderRemoved", kMessageNoOptions, nullptr,
                                                   "CompositeCollider2D");

namespace
{
constexpr uint32_t kCompositeMetaFlags = 0x800000;
constexpr float kOffsetTolerance = 1e-5f;

// The stored "Polygon2D" node: its paths as "m_Paths".
struct StoredPolygon2D
{
    // Held by reference, so a reading transfer fills the composite's own paths directly.
    Polygon2D& polygon;

    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(polygon.GetPaths(), "m_Paths");
    }
};

CompositeCollider2D* CompositeOf(MessageData& data)
{
    return reinterpret_cast<CompositeCollider2D*>(data.data);
}

void OnCompositeAdded(Object* receiver, int32_t, MessageData& data)
{
    if (CompositeCollider2D* composite = CompositeOf(data))
        static_cast<Collider2D*>(receiver)->OnCompositeColliderAdded(*composite);
}

void OnCompositeRemoved(Object* receiver, int32_t, MessageData& data)
{
    if (CompositeCollider2D* composite = CompositeOf(data))
        static_cast<Collider2D*>(receiver)->OnCompositeColliderRemoved(*composite);
}

void InitializeCompositeCollider2DClass()
{
    CompositeCollider2D::RegisterMessageCallbacks(GetMessageHandler());
}

// Any non-finite value falls to `low`, positive infinity included: with the range 0 to 1000000,
// infinity gives 0 while 2000000 gives 1000000.
float Clamped(float value, float low, float high)
{
    if (!std::isfinite(value) || value < low)
        return low;
    return std::min(value, high);
}

// The union takes a list of path sets, so the single set is wrapped in a list of one pointer.
// `paths` must outlive the call; false means that the library refused the union.
bool MergeIntoRecord(ColliderIntPaths2D& record, const ColliderIntPaths2D& paths, ClipperFillRule2D fill)
{
    std::vector<const ColliderIntPaths2D*> sets{&paths};
    return ClipperUnionWithFill(sets, record, fill);
}
} // namespace

template <class TransferFunction>
void CompositeCollider2D::SubCollider::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Collider, "m_Collider");
    transfer.Transfer(m_ColliderPaths, "m_ColliderPaths");
    transfer.Align();
}

CompositeCollider2D::CompositeCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_CompositePaths(label)
{
}

CompositeCollider2D::~CompositeCollider2D() = default;

bool CompositeCollider2D::RegisterCompositeCollider2DClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeCompositeCollider2DClass;
    return RegisterClass(moduleName, extras);
}

// A message without a number gets no handler, which matches Broadcast: it sends nothing for such a
// message.
void CompositeCollider2D::RegisterMessageCallbacks(MessageHandler& handler)
{
    // Every collider answers; the handlers pass over composites themselves.
    if (kCompositeColliderAddedMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider2D::GetClassRuntimeType(), kCompositeColliderAddedMessage,
                                &OnCompositeAdded, nullptr);
    if (kCompositeColliderRemovedMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, Collider2D::GetClassRuntimeType(), kCompositeColliderRemovedMessage,
                                &OnCompositeRemoved, nullptr);
}

template <class TransferFunction>
void CompositeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The remapping pass is only after object references, so it visits each record's collider and
    // skips the paths and settings, which hold none.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (SubCollider& record : m_ColliderPaths)
            transfer.Transfer(record.m_Collider, "m_Collider");
    }
    else
    {
        transfer.Transfer(m_GeometryType, "m_GeometryType", kCompositeMetaFlags);
        transfer.Transfer(m_GenerationType, "m_GenerationType", kCompositeMetaFlags);
        transfer.Transfer(m_EdgeRadius, "m_EdgeRadius", kCompositeMetaFlags);
        transfer.Transfer(m_ColliderPaths, "m_ColliderPaths", kCompositeMetaFlags);
        transfer.Align();
        // The order of these calls is the stored layout, so a field moved here no longer matches
        // data written before.
        StoredPolygon2D stored{m_CompositePaths};
        transfer.Transfer(stored, "m_CompositePaths", kCompositeMetaFlags);
        transfer.Transfer(m_VertexDistance, "m_VertexDistance", kCompositeMetaFlags);
    }
}

void CompositeCollider2D::Reset()
{
    Super::Reset();
    Polygon2DSetPathCount(m_CompositePaths, 0);
    m_GeometryType = int32_t(CompositeGeometryType2D::kOutlines);
    m_GenerationType = int32_t(CompositeGenerationType2D::kSynchronous);
    m_VertexDistance = kCompositeMinimumVertexDistance2D;
    m_EdgeRadius = 0.0f;
}

void CompositeCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_GeometryType != 0 && m_GeometryType != 1)
        m_GeometryType = 0;
    // Unknown stored values fall back to 0, the synchronous type, just as an unknown geometry type
    // falls back to outlines.
    if (m_GenerationType != 0 && m_GenerationType != 1)
        m_GenerationType = 0;
    // NaN is handled first because std::clamp compares with < and would hand it back unchanged.
    // Infinity clamps to the maximum here, whereas the edge radius below becomes 0 for it.
    m_VertexDistance =
        std::isnan(m_VertexDistance)
            ? kCompositeMinimumVertexDistance2D
            : std::clamp(m_VertexDistance, kCompositeMinimumVertexDistance2D, kCompositeMaximumDistance2D);
    m_EdgeRadius = Clamped(m_EdgeRadius, 0.0f, kCompositeMaximumDistance2D);
    Polygon2DSanitize(m_CompositePaths);
    // A disabled flag that came in with stored data is overridden, since a composite has no
    // disabled state.
    Behaviour::SetEnabled(true);
}

void CompositeCollider2D::SetEnabled(bool)
{
    Behaviour::SetEnabled(true);
}

// The base call comes last because it builds the shapes: by then the records are gathered, the
// contributors have heard the message and the merge mark is set. A plain load takes none of the
// inner branches and so builds from the stored paths. On an inactive game object only the base
// call runs.
void CompositeCollider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && GameObjectIsActiveInHierarchy(*gameObject))
    {
        if (mode == kAwakeAfterAddOrClone)
            if (Transform* transform = GetTransformPtr())
                GatherContributors(*transform);
        if (mode == kAwakeFromCode || mode == kAwakeAfterAddOrClone)
            Broadcast(kCompositeColliderAddedMessage);
        if (mode == kAwakeFromCode)
            regenerate = true;
    }
    Super::AwakeFromLoad(mode);
}

// The message goes out before the records are cleared, so a receiver that calls ListsSubCollider
// or RemoveSubCollider still finds its record. The merged paths are not touched here.
void CompositeCollider2D::Deactivate(DeactivationMode mode)
{
    if (mode != DeactivationMode::kGameObjectDestroyed)
        Broadcast(kCompositeColliderRemovedMessage);
    m_ColliderPaths.clear();
    Super::Deactivate(mode);
}

void CompositeCollider2D::Broadcast(const MessageIdentifier& message)
{
    Transform* transform = GetTransformPtr();
    if (transform == nullptr || message.messageID == kMessageIDNotNumbered)
        return;
    MessageData data;
    data.data = reinterpret_cast<intptr_t>(this);
    // Receivers that call back into the composite end in ContributorChanged, which only sets
    // `regenerate` while this is set. It is a flag and not a count: a hold set earlier through
    // SetHoldRegeneration is over once the broadcast returns.
    hold = true;
    TransformSendMessageRecursive(*transform, message, data);
    hold = false;
}

// Walks depth first, a game object before its children. An inactive game object, or one with a
// different composite, ends the walk for its whole subtree, so colliders below a nested composite
// are left to that one.
void CompositeCollider2D::GatherContributors(Transform& transform)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return;
    Component* other = GameObjectQueryComponent(*gameObject, CompositeCollider2D::GetClassRuntimeType());
    if (other != nullptr && other != this)
        return;
    for (size_t i = 0, count = gameObject->GetComponentCount(); i < count; ++i)
    {
        Component* component = GameObjectGetComponentAt(*gameObject, i);
        // A composite is itself a Collider2D, so it has to be ruled out explicitly or it would
        // list itself.
        if (component == nullptr || !component->Is<Collider2D>() || component->Is<CompositeCollider2D>())
            continue;
        auto* collider = static_cast<Collider2D*>(component);
        // The record starts with empty paths. RecordFor later finds it by instance ID when the
        // collider hands over its geometry.
        if (collider->GetEnabled() && collider->GetCompositeUsageSlot() != CompositeUsage2D::kNone &&
            collider->m_UsedByComposite)
            m_ColliderPaths.push_back(SubCollider{PPtr<Collider2D>(collider), {}});
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        if (Transform* child = transform.GetChild(i))
            GatherContributors(*child);
}

// Finds the collider's record by instance ID or appends one. The paths come back empty either way,
// so each hand-over replaces the last one instead of adding to it. The reference holds only until
// `m_ColliderPaths` next grows or loses an element.
CompositeCollider2D::SubCollider& CompositeCollider2D::RecordFor(Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    for (SubCollider& record : m_ColliderPaths)
        if (record.m_Collider.GetInstanceID() == id)
        {
            record.m_ColliderPaths.clear();
            return record;
        }
    m_ColliderPaths.push_back(SubCollider{PPtr<Collider2D>(&collider), {}});
    return m_ColliderPaths.back();
}

// The mark is set before the rebuild because CreateGeometrySlot reads it to decide whether to
// merge. Under a hold or the manual generation type no shapes are made now, but the mark stays for
// the next build.
void CompositeCollider2D::ContributorChanged()
{
    regenerate = true;
    if (!hold)
        RecreateShapesSlot(nullptr);
}

// Turns each polygon into one integer path and unites them under the non-zero rule, so two
// overlapping boxes of one collider become a single outline.
void CompositeCollider2D::AddSubColliderShapes(Collider2D& collider,
                                               const std::vector<Solver2D::b2PolygonShape>& shapes)
{
    SubCollider& record = RecordFor(collider);
    ColliderIntPaths2D paths;
    paths.reserve(shapes.size());
    for (const Solver2D::b2PolygonShape& shape : shapes)
    {
        ColliderIntPath2D path;
        // A negative point count would turn into a huge size in the cast, hence the floor of 0.
        path.reserve(size_t(std::max(shape.pointCount, 0)));
        for (int32_t i = 0; i < shape.pointCount; ++i)
        {
            const Solver2D::b2Vector2& p = shape.points[i];
            // Converting a non-finite value to an integer is undefined, so the path ends here and
            // keeps the points before it.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                break;
            // The product is taken in double because a float holds whole numbers exactly only up
            // to 16777216, under 1.7 world units at this scale. A coordinate of 0.5 becomes
            // 5000000; the cast cuts towards zero.
            path.push_back(
                {int64_t(double(p.x) * kColliderIntegerScale), int64_t(double(p.y) * kColliderIntegerScale)});
        }
        paths.push_back(std::move(path));
    }
    // After a refused union the collider stays listed but contributes nothing.
    if (!MergeIntoRecord(record.m_ColliderPaths, paths, ClipperFillRule2D::kNonZero))
        record.m_ColliderPaths.clear();
    ContributorChanged();
}

// A single path is copied without a union. With more, even-odd keeps holes: a 10 by 10 square with
// a 2 by 2 square inside it encloses 96 square units, not 100. An empty list leaves the record as
// RecordFor returned it, without paths.
void CompositeCollider2D::AddSubColliderPaths(Collider2D& collider, const ColliderIntPaths2D& paths)
{
    SubCollider& record = RecordFor(collider);
    if (paths.size() == 1)
        record.m_ColliderPaths = paths;
    else if (paths.size() > 1 && !MergeIntoRecord(record.m_ColliderPaths, paths, ClipperFillRule2D::kEvenOdd))
        record.m_ColliderPaths.clear();
    ContributorChanged();
}

// The erase invalidates the iterator, so the function returns at once. A collider that is not
// listed causes no mark and no rebuild.
void CompositeCollider2D::RemoveSubCollider(Collider2D& collider)
{
    const int32_t id = collider.GetInstanceID();
    for (auto it = m_ColliderPaths.begin(); it != m_ColliderPaths.end(); ++it)
        if (it->m_Collider.GetInstanceID() == id)
        {
            m_ColliderPaths.erase(it);
            ContributorChanged();
            return;
        }
}

bool CompositeCollider2D::ListsSubCollider(const Collider2D& collider) const
{
    const int32_t id = collider.GetInstanceID();
    return std::any_of(m_ColliderPaths.begin(), m_ColliderPaths.end(),
                       [id](const SubCollider& record) { return record.m_Collider.GetInstanceID() == id; });
}

size_t CompositeCollider2D::GetPath(int index, Vector2f* out, size_t capacity) const
{
    if (out == nullptr || capacity == 0 || index < 0 || size_t(index) >= m_CompositePaths.GetPathCount())
        return 0;
    const Polygon2DPath& path = m_CompositePaths.GetPath(size_t(index));
    // A longer path is cut off: 8 points with room for 5 copies the first 5 and returns 5, so a
    // result equal to the capacity does not tell whether more points follow.
    const size_t count = std::min(capacity, path.size());
    std::copy(path.begin(), path.begin() + ptrdiff_t(count), out);
    return count;
}

// Counts the stored points before welding, including those of paths that BuildOutlines would skip,
// so a built chain can have fewer.
size_t CompositeCollider2D::GetPointCount() const
{
    size_t total = 0;
    for (size_t i = 0; i < m_CompositePaths.GetPathCount(); ++i)
        total += m_CompositePaths.GetPath(i).size();
    return total;
}

void CompositeCollider2D::RecreateShapesSlot(const Rigidbody2D* ignore)
{
    if (m_GenerationType == int32_t(CompositeGenerationType2D::kManual))
        return;
    Collider2D::RecreateShapesSlot(ignore);
}

void CompositeCollider2D::SetOffset(const Vector2f& offset)
{
    // MergeRecords bakes the offset into the merged paths, so a new offset needs a new merge. The
    // mark precedes the base call so that a rebuild made there sees it. From zero, an x of 0.00002
    // marks the paths and 0.000005 does not; the axes are compared separately.
    if (std::fabs(offset.x - m_Offset.x) > kOffsetTolerance ||
        std::fabs(offset.y - m_Offset.y) > kOffsetTolerance)
        regenerate = true;
    Collider2D::SetOffset(offset);
}

bool CompositeCollider2D::MergeRecords(const ColliderMatrix2D& matrix)
{
    // Old paths go first, so every early return leaves the paths empty rather than stale. Without
    // any records the result is true and the mark stays set.
    Polygon2DSetPathCount(m_CompositePaths, 0);
    if (m_ColliderPaths.empty())
        return true;
    std::vector<const ColliderIntPaths2D*> sets;
    sets.reserve(m_ColliderPaths.size());
    for (const SubCollider& record : m_ColliderPaths)
        sets.push_back(&record.m_ColliderPaths);
    ColliderIntPaths2D merged;
    const bool united = ClipperUnionWithFill(sets, merged, ClipperFillRule2D::kNonZero);
    // Cleared even when the union failed: the same records are not united again on each build,
    // only after something sets the mark anew.
    regenerate = false;
    if (!united || merged.empty())
        return false;
    FromClipperPaths(merged, kColliderFromIntegerScale, m_CompositePaths);
    // The record points are already in the composite's frame and are only shifted, while the
    // offset still has to pass through the matrix.
    const Solver2D::b2Vector2 shift = matrix.Apply(m_Offset.x, m_Offset.y);
    for (size_t i = 0; i < m_CompositePaths.GetPathCount(); ++i)
        for (Vector2f& point : m_CompositePaths.GetPath(i))
            point = Vector2f(point.x + shift.x, point.y + shift.y);
    return true;
}

bool CompositeCollider2D::CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                                           const ColliderMatrix2D& matrix)
{
    if (m_GeometryType != int32_t(CompositeGeometryType2D::kPolygons))
        return false;
    // Built into a local list, so `out` is untouched on failure. Testing the geometry type first
    // also avoids a merge for the outline type.
    ColliderGeometryList2D geometries;
    if (!CreateGeometrySlot(geometries, matrix))
        return false;
    out.insert(out.end(), geometries.polygons.begin(), geometries.polygons.end());
    return true;
}

bool CompositeCollider2D::CreateGeometrySlot(ColliderGeometryList2D& out, const ColliderMatrix2D& matrix)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return false;
    // The default vertex distance of 0.0005 therefore welds at 0.005; a setting has an effect only
    // above that, so 0.02 welds at 0.02.
    const float weld = m_VertexDistance > kCompositeWeldFloor2D ? m_VertexDistance : kCompositeWeldFloor2D;
    if (regenerate && !MergeRecords(matrix))
        return false;
    if (m_GeometryType == int32_t(CompositeGeometryType2D::kPolygons))
    {
        int32_t ignoredErrorCode = 0;
        // A default matrix and a zero offset are passed because MergeRecords has already applied
        // both to the paths.
        return DecomposePolygonPaths(out.polygons, m_CompositePaths.GetPaths(), ColliderMatrix2D(),
                                     Vector2f(0.0f, 0.0f), weld, ignoredErrorCode);
    }
    if (m_GeometryType == int32_t(CompositeGeometryType2D::kOutlines))
        return BuildOutlines(m_CompositePaths, weld, m_EdgeRadius + GetDefaultContactOffset2D(), out.chains);
    return false;
}

// Appends to `out` and returns true only when at least one chain was added; chains already in the
// list do not count.
bool CompositeCollider2D::BuildOutlines(const Polygon2D& paths, float weld, float radius,
                                        std::vector<Solver2D::b2ChainShape>& out)
{
    const size_t before = out.size();
    const float weldSquared = weld * weld;
    Solver2D::b2Vector2 stackBuffer[kCompositeOutlineStackPoints];
    std::vector<Solver2D::b2Vector2> heapBuffer;
    for (size_t p = 0; p < paths.GetPathCount(); ++p)
    {
        const Polygon2DPath& path = paths.GetPath(p);
        // A path too short or too long is skipped as a whole, and the others still give chains.
        if (path.size() < 3 || path.size() > size_t(Solver2D::b2ChainShape::kMaxChainPoints))
            continue;
        Solver2D::b2Vector2* kept = stackBuffer;
        // Paths of up to 249 points use the stack buffer. The heap buffer is reused between paths,
        // and its pointer is fetched after the resize because that can move the storage.
        if (path.size() >= kCompositeOutlineStackPoints)
        {
            heapBuffer.resize(path.size());
            kept = heapBuffer.data();
        }
        size_t count = 0;
        for (const Vector2f& point : path)
        {
            if (!std::isfinite(point.x) || !std::isfinite(point.y))
                continue;
            if (count > 0)
            {
                // Measured from the last kept point, not from the previous one in the path. With a
                // weld of 0.005 and points at x 0, 0.003 and 0.006, the second is dropped and the
                // third stays, so a run of tiny steps cannot vanish altogether.
                const float dx = point.x - kept[count - 1].x, dy = point.y - kept[count - 1].y;
                if (!(dx * dx + dy * dy > weldSquared))
                    continue;
            }
            kept[count++] = Solver2D::b2Vector2{point.x, point.y};
        }
        // The chain closes from the last point back to the first, so trailing points within the
        // weld distance of the first are dropped one at a time. The loop ends after one attempt at
        // a chain, or without one when fewer than three points remain.
        while (count >= 3)
        {
            const float dx = kept[count - 1].x - kept[0].x, dy = kept[count - 1].y - kept[0].y;
            if (dx * dx + dy * dy <= weldSquared)
            {
                --count;
                continue;
            }
            // The chain is built in place at the end of the list and taken off again when the
            // solver refuses the loop.
            Solver2D::b2ChainShape& chain = out.emplace_back();
            if (chain.MakeClosedLoop(kept, int32_t(count)))
                chain.radius = radius;
            else
                out.pop_back();
            break;
        }
    }
    return out.size() > before;
}
