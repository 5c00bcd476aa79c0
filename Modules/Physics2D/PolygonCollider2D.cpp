/*
 * Holds a collider's outline as a set of 2D paths and turns it into convex physics shapes or into
 * integer paths for a composite. Default outlines come from the sprite, or a pentagon when that
 * yields no path; setters and an edited polygon replace them, and after a successful change the
 * shapes are rebuilt. Both builders start from the same check of the game object and first path.
 * While tiling is active they work on the sprite's placed pieces merged into one outline, and the
 * stored paths themselves stay untiled.
 */
#include "Modules/Physics2D/PolygonCollider2D.h"

#include <algorithm>
#include <cmath>

#include "Modules/Physics2D/ColliderClipperPaths.h"
#include "Modules/Physics2D/ColliderShapeTiling.h"
#include "Modules/Physics2D/PolygonDecomposition.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Renderers/Renderer.h"
#include "Runtime/Graphics/Renderers/SpriteRenderer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PolygonCollider2D, kPolygonCollider2DClassID, "", kObjectClassSealed)
IMPLEMENT_OBJECT_TRANSFER(PolygonCollider2D)

namespace
{
constexpr uint32_t kTilingMetaFlags = 0x800011;
constexpr uint32_t kAutoTilingMetaFlags = 0x800000;

// The stored "Polygon2D" node: its paths as "m_Paths".
struct StoredPolygon2D
{
    // A borrowed reference, so a reading transfer fills the collider's own polygon directly; the
    // wrapper must not outlive it.
    Polygon2D& polygon;

    static const char* GetTypeString() { return "Polygon2D"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(polygon.GetPaths(), "m_Paths");
    }
};

constexpr float kOutlineDetail = 0.25f;
constexpr unsigned char kOutlineAlphaTolerance = 200;
constexpr int kFitPentagonSides = 5;

// The collider's paths laid out as the sprite renderer draws its sprite (the placed pieces, not yet
// merged).
ColliderTilingPaths TiledPaths(const ColliderSpriteTiling& tiling, const Polygon2D& points)
{
    // The scheduled work writes into this local and reads the caller's points, so the fence has to
    // be waited on before the weld reads the result or the function returns it. Welding brings
    // nearly equal coordinates of neighbouring pieces together, so that a later union can join
    // them without slivers between.
    ColliderTilingPaths tiled;
    JobFence fence;
    ScheduleTiledColliderShapes(fence, tiling, kColliderTilingTolerance, kColliderTilingPolygonMinimumPoints,
                                points.GetPaths(), tiled);
    SyncFence(fence);
    WeldTiledCoordinates(tiled, kColliderTilingWeldDistance);
    return tiled;
}

void OnTilingChange(Object* receiver, int32_t, MessageData& data)
{
    // A message without a payload is ignored. The cast of the receiver relies on the callback
    // being registered for this class's runtime type.
    if (const auto* property = reinterpret_cast<const SpriteTilingProperty*>(data.data))
        static_cast<PolygonCollider2D*>(receiver)->SetTilingProperty(ToColliderSpriteTiling(*property));
}

void InitializePolygonCollider2DClass()
{
    PolygonCollider2D::RegisterMessageCallbacks(GetMessageHandler());
}
} // namespace

PolygonCollider2D::PolygonCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Collider2D(label, mode), m_Points(label)
{
}

PolygonCollider2D::~PolygonCollider2D() = default;

bool PolygonCollider2D::RegisterPolygonCollider2DClass(const char* moduleName)
{
    // Data stored under the field name m_Poly is still read into m_Points.
    RegisterRenamedField("PolygonCollider2D", "m_Poly", "m_Points");
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializePolygonCollider2DClass;
    return RegisterClass(moduleName, extras);
}

void PolygonCollider2D::RegisterMessageCallbacks(MessageHandler& handler)
{
    // A message that has not been given its number yet cannot be registered under it, so it is
    // skipped.
    if (kSpriteTilingPropertyChangeMessage.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(handler, PolygonCollider2D::GetClassRuntimeType(),
                                kSpriteTilingPropertyChangeMessage, &OnTilingChange, nullptr);
}

template <class TransferFunction>
void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // A pass that only remaps object references stops after the base class. For the others, the
    // order, names and alignment below are the stored layout, and changing them changes how
    // existing data is read.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_SpriteTilingProperty, "m_SpriteTilingProperty", kTilingMetaFlags);
        transfer.Transfer(m_AutoTiling, "m_AutoTiling", kAutoTilingMetaFlags);
        transfer.Align();
        StoredPolygon2D stored{m_Points};
        transfer.Transfer(stored, "m_Points");
    }
}

void PolygonCollider2D::Reset()
{
    Super::Reset();
    ColliderTilingExtension::Reset();
    // Leaves no path at all; PostReset then supplies the default outline, which needs the game
    // object.
    Polygon2DSetPathCount(m_Points, 0);
}

void PolygonCollider2D::PostReset()
{
    Super::PostReset();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    const auto* spriteRenderer = dynamic_cast<const SpriteRenderer*>(
        GameObjectQueryComponent(*gameObject, SpriteRenderer::GetClassRuntimeType()));
    if (spriteRenderer != nullptr)
        if (const Sprite* sprite = spriteRenderer->GetSprite())
        {
            SpriteOutlineParameters parameters;
            parameters.detail = kOutlineDetail;
            parameters.alphaTolerance = kOutlineAlphaTolerance;
            parameters.holeDetection = true;
            Polygon2DSetFromSprite(m_Points, *sprite, Vector2f(0.0f, 0.0f), parameters);
            // A sprite whose outline gives no path falls through to the pentagon below.
            if (m_Points.GetPathCount() > 0)
            {
                Polygon2DSanitize(m_Points);
                ReadSpriteRendererTiling(*this);
                return;
            }
        }
    // A pentagon over the renderer's bounds, else of radius 1 around the origin.
    Vector2f centre(0.0f, 0.0f);
    float radius = 1.0f;
    if (const auto* renderer = dynamic_cast<const Renderer*>(
            GameObjectQueryComponent(*gameObject, Renderer::GetClassRuntimeType())))
    {
        const AABB bounds = renderer->GetLocalBounds();
        centre = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
        radius = std::max(bounds.m_Extent.x, bounds.m_Extent.y);
        // The negated comparison also catches NaN. Extents of (0.5, 1.25) give radius 1.25;
        // extents of (0, 0) give radius 1 around the bounds' centre, which is dropped for the
        // origin only when it is not finite.
        if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(centre.x) ||
            !std::isfinite(centre.y))
        {
            radius = 1.0f;
            if (!std::isfinite(centre.x) || !std::isfinite(centre.y))
                centre = Vector2f(0.0f, 0.0f);
        }
    }
    Polygon2DCreatePrimitive(m_Points, kFitPentagonSides, Vector2f(radius, radius), centre);
    ReadSpriteRendererTiling(*this);
}

void PolygonCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    Polygon2DSanitize(m_Points);
}

// An inactive or missing game object returns false without touching shapeErrorCode, whereas a bad
// outline sets it to 1. Only path 0 is checked: with two points there it fails, however many
// points later paths have.
bool PolygonCollider2D::HasBuildablePaths()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !GameObjectIsActiveInHierarchy(*gameObject))
        return false;
    if (m_Points.GetPathCount() == 0 || m_Points.GetPath(0).size() < 3)
    {
        shapeErrorCode = 1;
        return false;
    }
    return true;
}

bool PolygonCollider2D::CreateShapesSlot(std::vector<Solver2D::b2PolygonShape>& out,
                                         const ColliderMatrix2D& matrix)
{
    if (!HasBuildablePaths())
        return false;
    // Following the sprite's tiling: the placed pieces merged into one outline, then cut as the paths.
    Polygon2D merged(kMemTempAlloc);
    // The pieces are merged with a default matrix and no offset, because the decomposition below
    // applies the real matrix and m_Offset; passing them here too would apply them twice. A failed
    // union leaves merged empty and ends as error 1.
    if (IsTilingActive())
    {
        ColliderIntPaths2D integers, united;
        ToClipperPaths(TiledPaths(m_SpriteTilingProperty, m_Points), integers, ColliderMatrix2D(),
                       Vector2f(0.0f, 0.0f));
        if (ClipperUnion(integers, united))
            FromClipperPaths(united, kColliderFromIntegerScale, merged);
        if (merged.GetPathCount() == 0)
        {
            shapeErrorCode = 1;
            return false;
        }
    }
    // Binds to merged or m_Points without copying, which is why merged is declared outside the
    // tiling block.
    const dynamic_array<Polygon2DPath>& paths = IsTilingActive() ? merged.GetPaths() : m_Points.GetPaths();
    if (DecomposePolygonPaths(out, paths, matrix, m_Offset, kPolygonWeldDistance2D, shapeErrorCode))
        return true;
    // Paths that weld or reach away to nothing give no piece at all: no shape, as for an empty path.
    if (shapeErrorCode == 0)
        shapeErrorCode = 1;
    return false;
}

// Here the matrix and offset go in during the conversion to integers, and the result stays as
// outlines, with no cut into convex pieces.
bool PolygonCollider2D::GetCompositePathsSlot(ColliderIntPaths2D& out, const ColliderMatrix2D& matrix)
{
    if (!HasBuildablePaths())
        return false;
    if (IsTilingActive())
    {
        ColliderIntPaths2D integers;
        ToClipperPaths(TiledPaths(m_SpriteTilingProperty, m_Points), integers, matrix, m_Offset);
        ColliderIntPaths2D united;
        if (ClipperUnion(integers, united))
            out.insert(out.end(), united.begin(), united.end());
    }
    else
        ToClipperPaths(m_Points.GetPaths(), out, matrix, m_Offset);
    for (const ColliderIntPath2D& path : out)
        if (!path.empty())
            return true;
    return false;
}

// Takes over only the first path of the edited polygon; an empty polygon leaves the collider as it
// was.
void PolygonCollider2D::OnPolygonChangedSlot(const Polygon2D& polygon)
{
    if (polygon.GetPathCount() == 0)
        return;
    Polygon2DSetPath(m_Points, 0, polygon.GetPath(0));
    Polygon2DSanitize(m_Points);
    RecreateShapesSlot(nullptr);
}

bool PolygonCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    if (points == nullptr || count == 0)
        return false;
    if (!Polygon2DSetPoints(m_Points, points, count))
        return false;
    // Cleaning comes before the rebuild so that the shapes are made from the cleaned points. The
    // failing returns above skip the rebuild.
    Polygon2DSanitize(m_Points);
    RecreateShapesSlot(nullptr);
    return true;
}

// Returns a copy of the first path, so changing it does not affect the collider; without paths the
// result is empty.
Polygon2DPath PolygonCollider2D::GetPoints() const
{
    if (m_Points.GetPathCount() == 0)
        return Polygon2DPath(kMemTempAlloc);
    return m_Points.GetPath(0);
}

bool PolygonCollider2D::SetPath(int index, const Vector2f* points, size_t count)
{
    if (points == nullptr || count == 0)
        return false;
    Polygon2DPath path(kMemTempAlloc);
    path.assign(points, points + count);
    // The index is not checked here; a refusal by this call returns false before any rebuild.
    if (!Polygon2DSetPath(m_Points, index, path))
        return false;
    Polygon2DSanitize(m_Points);
    RecreateShapesSlot(nullptr);
    return true;
}

Polygon2DPath PolygonCollider2D::GetPath(int index) const
{
    // With two paths, indices 0 and 1 are answered, while -1 and 2 give an empty path.
    if (index < 0 || size_t(index) >= m_Points.GetPathCount())
        return Polygon2DPath(kMemTempAlloc);
    return m_Points.GetPath(size_t(index));
}

void PolygonCollider2D::SetPathCount(size_t count)
{
    // Shapes are rebuilt only when the call reports success.
    if (Polygon2DSetPathCount(m_Points, count))
        RecreateShapesSlot(nullptr);
}
