/*
 * Turns a box's size, offset and edge radius into convex quadrilaterals for the physics body.
 * Loaded or reset values are written straight to the fields and repaired by CheckConsistency,
 * while the setters clamp their input first and then ask the base class for a rebuild. That
 * rebuild destroys the old shapes and comes back to CreateShapesSlot with the matrix that leads
 * from collider space to the body's frame. Tiling state arrives separately, through a message
 * handler registered when the class is initialised.
 */
#include "Modules/Physics2D/BoxCollider2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Modules/Physics2D/ColliderShapeTiling.h"
#include "Modules/Physics2D/PolygonDecomposition.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Geometry/Polygon2D.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/SpriteTiling.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(BoxCollider2D, kBoxCollider2DClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(BoxCollider2D)

namespace
{
constexpr uint32_t kTilingMetaFlags = 0x800011;
constexpr uint32_t kAutoTilingMetaFlags = 0x800000;
constexpr uint32_t kSizeMetaFlags = 0x200000;
// A squared length, so that distances are compared without a root: 0.0025 * 0.0025 = 6.25e-06.
constexpr float kMinimumSquaredEdge = 6.25e-06f;
constexpr float kMinimumSize = 0.0001f;
constexpr float kSizeTolerance = 1e-5f;
constexpr float kMaximumEdgeRadius = 1000000.0f;
// Geometry farther than this from the origin is not built.
constexpr float kMaximumDistance = 1000000.0f;

// NaN fails both comparisons and so counts as out of reach.
bool WithinReach(const Solver2D::b2Vector2& p)
{
    return std::fabs(p.x) <= kMaximumDistance && std::fabs(p.y) <= kMaximumDistance;
}

// NaN fails the first test and infinity the second, so both become 0, as does -3.
float NonNegative(float value)
{
    return value >= 0.0f && std::isfinite(value) ? value : 0.0f;
}

void OnTilingChange(Object* receiver, int32_t, MessageData& data)
{
    // A message without data leaves the tiling state as it is.
    if (const auto* property = reinterpret_cast<const SpriteTilingProperty*>(data.data))
        static_cast<BoxCollider2D*>(receiver)->SetTilingProperty(ToColliderSpriteTiling(*property));
}

void InitializeBoxCollider2DClass()
{
    BoxCollider2D::RegisterMessageCallbacks(GetMessageHandler());
}
} // namespace

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}

BoxCollider2D::~BoxCollider2D() = default;

bool BoxCollider2D::RegisterBoxCollider2DClass(const char* moduleName)
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeBoxCollider2DClass;
    return RegisterClass(moduleName, extras);
}

void BoxCollider2D::RegisterMessageCallbacks(MessageHandler& handler)
{
    // A message without a number is skipped, so the messages must be numbered before the class is
    // initialised for the handler to take effect.
    if (kSpriteTilingPropertyChangeMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, BoxCollider2D::GetClassRuntimeType(),
                                kSpriteTilingPropertyChangeMessage, &OnTilingChange, nullptr);
}

template <class TransferFunction>
void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        // The order of these calls, with the alignment between them, is the stored layout; moving
        // one would misread existing data.
        transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", kTilingMetaFlags);
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", kAutoTilingMetaFlags);
        transfer.Align();
        transfer.Transfer(m_Size, "m_Size", kSizeMetaFlags);
        transfer.Transfer(m_EdgeRadius, "m_EdgeRadius");
        if constexpr (TransferFunction::IsReading())
            if (transfer.IsOldVersion(1))
            {
                // The base class has already read its fields, so the old centre replaces whatever
                // offset that gave.
                transfer.Transfer(m_Offset, "m_Center");
                if (!std::isfinite(m_Offset.x) || !std::isfinite(m_Offset.y))
                    m_Offset = Vector2f(0.0f, 0.0f);
            }
    }
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    ColliderTilingExtension::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
    m_EdgeRadius = 0.0f;
}

void BoxCollider2D::PostReset()
{
    Super::PostReset();
    // The fields below are assigned directly, so unlike SetSize and SetOffset this fit requests no
    // rebuild.
    ReadSpriteRendererTiling(*this);
    AABB bounds;
    if (!GetSpriteBounds(*this, bounds))
        return;
    const Vector3f& c = bounds.m_Center;
    const Vector3f& e = bounds.m_Extent;
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(e.x) || !std::isfinite(e.y))
        return;
    // Extents are half sizes: (0.5, 1.25) gives a box of 1 by 2.5.
    m_Size = Vector2f(2.0f * e.x, 2.0f * e.y);
    m_Offset = Vector2f(c.x, c.y);
}

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad component resets both. A negative one is raised, not mirrored: (-2, 3) becomes
    // (0.0001, 3).
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
    m_Size = Vector2f(std::max(m_Size.x, kMinimumSize), std::max(m_Size.y, kMinimumSize));
    m_EdgeRadius = std::min(NonNegative(m_EdgeRadius), kMaximumEdgeRadius);
}

// Appends to `out` and tests the whole list at the end, so the caller must pass it in empty. An
// inactive object returns false without setting an error code.
bool BoxCollider2D::CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                                     const ColliderMatrix2D& matrix)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return false;
    const float hx = 0.5f * m_Size.x, hy = 0.5f * m_Size.y;
    const Vector2f o = m_Offset;
    const Vector2f lowerLeft(o.x - hx, o.y - hy), upperRight(o.x + hx, o.y + hy);
    // The quadrilaterals in collider space: the renderer's tiled layout of the box when the box
    // follows a sliced or tiled sprite, else the box itself.
    ColliderTilingPaths paths;
    if (IsTilingActive())
    {
        JobFence fence;
        ScheduleTiledColliderBox(fence, m_SpriteTilingProperty, kColliderTilingTolerance, lowerLeft,
                                 upperRight, paths);
        // The job fills the local `paths`, so it must have finished before the loop reads them or
        // the function returns.
        SyncFence(fence);
    }
    else
    {
        Polygon2DPath box;
        // Anticlockwise from the lower left: size (2, 1) at offset (0, 0) gives (-1, -0.5), (1,
        // -0.5), (1, 0.5), (-1, 0.5).
        box.push_back(lowerLeft);
        box.push_back(Vector2f(upperRight.x, lowerLeft.y));
        box.push_back(upperRight);
        box.push_back(Vector2f(lowerLeft.x, upperRight.y));
        paths.push_back(std::move(box));
    }
    for (const Polygon2DPath& path : paths)
    {
        if (path.size() != 4)
            continue;
        Solver2D::b2Vector2 points[4];
        bool reachable = true;
        for (int i = 0; i < 4; ++i)
        {
            // Mapped before the tests, so both limits apply to the scaled geometry in the body's
            // frame.
            points[i] = matrix.Apply(path[i].x, path[i].y);
            reachable = reachable && WithinReach(points[i]);
        }
        // Rejected quadrilaterals are skipped silently.
        if (!reachable || !ValidateConvexPolygon(points, 4, kMinimumSquaredEdge))
            continue;
        // The contact offset is part of the radius even when the edge radius is 0.
        out.push_back(NewPolygonShape(points, 4, m_EdgeRadius + GetDefaultContactOffset2D()));
    }
    if (out.empty())
    {
        shapeErrorCode = 1;
        return false;
    }
    return true;
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    const Vector2f wanted(std::max(NonNegative(size.x), kMinimumSize),
                          std::max(NonNegative(size.y), kMinimumSize));
    // Compared after clamping, so repeating a negative size does not rebuild again. An ignored
    // change is not stored either: from 1, a width of 1.000006 is dropped, while 1.000012 is then
    // measured against 1 and accepted.
    const float dx = wanted.x - m_Size.x, dy = wanted.y - m_Size.y;
    if (dx * dx + dy * dy <= kSizeTolerance * kSizeTolerance)
        return;
    m_Size = wanted;
    RecreateShapesSlot(nullptr);
}

void BoxCollider2D::OnPolygonChangedSlot(const Polygon2D& polygon)
{
    // Starting from the opposite extremes lets the first finite point set both corners.
    Vector2f low(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    Vector2f high(-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max());
    bool any = false;
    for (const Polygon2DPath& path : polygon.GetPaths())
        for (const Vector2f& p : path)
        {
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            low = Vector2f(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Vector2f(std::max(high.x, p.x), std::max(high.y, p.y));
            any = true;
        }
    // Without a point the box stays as it is.
    if (!any)
        return;
    // Points (0, 0), (4, 1), (1, 3) give offset (2, 1.5) and size (4, 3). Each setter rebuilds on
    // its own if its value changed.
    SetOffset(Vector2f(0.5f * (low.x + high.x), 0.5f * (low.y + high.y)));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::SetEdgeRadius(float radius)
{
    // Infinity ends as 0, not as the maximum, because NonNegative runs first. There is no
    // tolerance here: setting the same radius again still rebuilds.
    m_EdgeRadius = std::min(NonNegative(radius), kMaximumEdgeRadius);
    RecreateShapesSlot(nullptr);
}
