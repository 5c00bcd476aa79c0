/*
 * Turns a rectangle of a texture into drawable sprite geometry and keeps that geometry in step
 * with its atlas and its users. Initialize or the stored fields supply rect, pivot and scale;
 * BindToAtlas may then redirect the render data to an atlas texture and mark it dirty, and
 * PrepareRenderData rebuilds coordinates and uploads. Users sit in an intrusive ring headed by the
 * sprite and are told of atlas changes and of destruction. Rects, offsets and borders are in
 * pixels, while bounds and outlines are divided by the pixels per unit.
 */
#include "Runtime/Graphics/Sprite.h"

#include <atomic>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SpriteAtlas.h"
#include "Runtime/Graphics/SpriteAtlasManager.h"
#include "Runtime/Graphics/SpriteOutline.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/HandleTable.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
// Holds the caller's table by pointer, so the table must stay alive while installed. The release
// store pairs with the acquire load, so a reader that sees the pointer also sees the table's
// contents.
std::atomic<const SpriteRendererSpriteServices*> s_SpriteRendererServices{nullptr};

// The handle table the sprites' 24-bit IDs come from.
struct SpriteIDGenerator
{
    SpriteIDGenerator() { HandleTableInit(&table, kMemSprites); }
    ~SpriteIDGenerator() { HandleTableDestroy(&table); }
    HandleTable table;
};
// Allocation goes through Get and release through GetIfCreated, so freeing an ID does not create
// the table.
RuntimeStatic<SpriteIDGenerator> s_SpriteIDs(kMemSprites, "Rendering", "SpriteIDGenerator");

// Either side below this gives a plain quad: a 31 x 200 rect is not traced, a 32 x 32 one can be.
constexpr int kMinTightMeshSide = 32;

bool IsFinite(const SpriteRect& rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height);
}

bool HasReadablePixels(const Texture2D* texture)
{
    return texture != nullptr && texture->GetSharedData() != nullptr &&
           !texture->GetSharedData()->imageData.empty();
}

} // namespace

// A null next marks a node outside any ring, which makes a second call harmless. Both links are
// cleared so that the node can be added again.
void SpriteUserNode::Unlink()
{
    if (next == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

IMPLEMENT_OBJECT_CLASS(Sprite, kSpriteClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(Sprite)

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_AtlasTags(kMemSprites), m_PhysicsShape(kMemSprites), m_Bones(kMemSprites)
{
    // An empty ring is a head linked to itself, so insertion and removal need no null checks.
    m_Users.previous = &m_Users;
    m_Users.next = &m_Users;
}

Sprite::~Sprite()
{
    // Users were told in MainThreadCleanup; a sprite destroyed without it still leaves no dangling links.
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
    // Does nothing if MainThreadCleanup has already given the ID back.
    ReleaseSpriteID();
}

// The order of the calls and the Align steps define the stored layout, so fields cannot be moved
// without changing the format. After a read the values are checked and the bounds, which are not
// stored, are derived again.
template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Rect, "m_Rect");
    transfer.Transfer(m_Offset, "m_Offset");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_PixelsToUnits, "m_PixelsToUnits");
    transfer.Transfer(m_Pivot, "m_Pivot");
    transfer.Transfer(m_Extrude, "m_Extrude");
    transfer.Transfer(m_IsPolygon, "m_IsPolygon");
    transfer.Align();
    transfer.Transfer(m_RenderDataKey, "m_RenderDataKey");
    transfer.Transfer(m_AtlasTags, "m_AtlasTags");
    // The atlas is held as a bare instance ID and wrapped in a PPtr just for the transfer; a read
    // writes the ID back.
    PPtr<Object> atlas = PPtr<Object>::FromInstanceID(m_SpriteAtlas);
    transfer.TransferWithTypeString(atlas, "m_SpriteAtlas", "PPtr<SpriteAtlas>");
    m_SpriteAtlas = atlas.GetInstanceID();
    transfer.Align();
    transfer.Transfer(m_RD, "m_RD");
    transfer.Align();
    transfer.Transfer(m_PhysicsShape, "m_PhysicsShape");
    transfer.Transfer(m_Bones, "m_Bones");
    if constexpr (TransferFunction::IsReading())
    {
        m_RD.CheckStoredMesh(GetName(), GetInstanceID());
        if (transfer.GetOptions() == kTransferCopyState)
            m_RD.SetDirty();
        // The negated comparison also catches NaN, and the second test catches infinity. This has
        // to come before UpdateBounds, which divides by the value.
        if (!(m_PixelsToUnits > 0.0f) || !std::isfinite(m_PixelsToUnits))
        {
            ErrorStringObject(GetInstanceID(),
                              "Sprite '%s': stored pixels per unit %g is not above 0; 100 is used", GetName(),
                              double(m_PixelsToUnits));
            m_PixelsToUnits = kSpriteDefaultPixelsPerUnit;
        }
        UpdateBounds();
    }
}

// The bounds are relative to the pivot, in units. A 100 x 50 rect at 100 pixels per unit with
// pivot (0.5, 0) spans -0.5 to 0.5 across and 0 to 0.5 up. Non-finite input collapses them to a
// point.
void Sprite::UpdateBounds()
{
    if (!IsFinite(m_Rect) || !std::isfinite(m_Pivot.x) || !std::isfinite(m_Pivot.y))
    {
        m_BoundsMin = m_BoundsMax = Vector2f(0.0f, 0.0f);
        return;
    }
    const Vector2f size(m_Rect.width / m_PixelsToUnits, m_Rect.height / m_PixelsToUnits);
    m_BoundsMin = Vector2f(-m_Pivot.x * size.x, -m_Pivot.y * size.y);
    m_BoundsMax = Vector2f((1.0f - m_Pivot.x) * size.x, (1.0f - m_Pivot.y) * size.y);
}

bool Sprite::Initialize(const SpriteRect& rect, float pixelsToUnits, const Vector2f& pivot)
{
    // Everything is validated before the first assignment, so a refused call changes no field.
    const bool rectValid = IsFinite(rect) && rect.width >= 0.0f && rect.height >= 0.0f;
    if (!rectValid || !std::isfinite(pixelsToUnits) || !(pixelsToUnits > 0.0f) || !std::isfinite(pivot.x) ||
        !std::isfinite(pivot.y))
    {
        ErrorStringObject(GetInstanceID(),
                          "Sprite: the rect must be finite with a size of at least 0, the pixels per unit "
                          "above 0 and the pivot finite; the sprite was left unchanged");
        return false;
    }
    m_Rect = rect;
    m_Pivot = pivot;
    // The distance from the rect's centre to the pivot, in pixels: a width of 100 with pivot 0.25
    // gives -25.
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    UpdateBounds();
    return true;
}

// Builds the geometry as well as the fields, unlike the shorter overload. A pixels-per-unit value
// that is not finite and above 0 is not an error here: the sprite keeps the one it had.
bool Sprite::Initialize(Texture2D* texture, const SpriteRect& rect, const Vector2f& pivot,
                        float pixelsToUnits, uint32_t extrude, SpriteMeshType meshType,
                        const Vector4f& border, bool generateFallbackPhysicsShape)
{
    if (!IsFinite(rect) || !std::isfinite(pivot.x) || !std::isfinite(pivot.y))
    {
        ErrorStringObject(GetInstanceID(),
                          "Sprite: the rect and the pivot must be finite; the sprite was left "
                          "unchanged");
        return false;
    }
    const bool readable = HasReadablePixels(texture);
    // Tracing needs CPU pixels, so a tight request on an unreadable texture falls back to the
    // quad.
    const bool tight = meshType == SpriteMeshType::kTight && rect.width >= kMinTightMeshSide &&
                       rect.height >= kMinTightMeshSide && readable;
    m_Rect = rect;
    m_Pivot = pivot;
    m_Offset = Vector2f((rect.x + rect.width * pivot.x) - (rect.x + rect.width * 0.5f),
                        (rect.y + rect.height * pivot.y) - (rect.y + rect.height * 0.5f));
    if (pixelsToUnits > 0.0f && std::isfinite(pixelsToUnits))
        m_PixelsToUnits = pixelsToUnits;
    m_Extrude = extrude;
    m_Border = border;
    // Cleared before the outline call below, which would otherwise return the mesh boundary
    // instead of tracing pixels.
    m_IsPolygon = false;
    m_RD.texture = PPtr<Texture2D>(texture);
    if (tight)
    {
        SpriteRect covered;
        BuildSpriteTightMesh(m_RD, m_Rect, m_Offset, m_PixelsToUnits, m_Extrude, covered);
        // The covered area comes back relative to the rect, so the rect's origin is added: covered
        // x 3 in a rect at x 64 gives 67.
        m_RD.textureRect = SpriteRect{covered.x + rect.x, covered.y + rect.y, covered.width, covered.height};
        m_RD.settingsRaw |= kSpriteSettingTightMesh;
    }
    else
    {
        m_RD.BuildFullRectQuad(m_Rect, m_Offset, m_PixelsToUnits);
        m_RD.textureRect = m_Rect;
        // The flag records the requested mesh type, so it stays set when a tight request ended up
        // as a quad.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteSettingTightMesh) |
                           (meshType == SpriteMeshType::kTight ? kSpriteSettingTightMesh : 0u);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    if (generateFallbackPhysicsShape)
    {
        m_PhysicsShape.clear();
        // Runs after the render data has its texture and texture rect, because the outline is
        // traced from them. Without readable pixels the shape stays empty.
        if (readable)
            GenerateOutline(0.25f, 200, true, m_PhysicsShape, 0);
    }
    UpdateBounds();
    return true;
}

Texture2D* Sprite::GetTexture() const
{
    return m_RD.texture.Get();
}

Texture2D* Sprite::GetAlphaTexture() const
{
    return m_RD.alphaTexture.Get();
}

// The margins trimmed from the rect, ordered left, bottom, right, top. A rect 100 wide whose
// texture rect is 80 wide at offset 5 has 5 on the left and 15 on the right.
Vector4f Sprite::GetPadding() const
{
    const SpriteRect& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + t.width), m_Rect.height - (o.y + t.height));
}

// The downscale multiplier enlarges or shrinks the texel step so that rects in sprite pixels still
// map onto the texture. Without a texture the outputs are left alone and both UV getters answer
// the full 0 to 1 range.
bool Sprite::GetScaledTexelSize(float& width, float& height) const
{
    const Texture2D* texture = GetTexture();
    if (texture == nullptr)
        return false;
    texture->GetTexelSize(width, height);
    width *= m_RD.downscaleMultiplier;
    height *= m_RD.downscaleMultiplier;
    return true;
}

Vector4f Sprite::GetOuterUVs() const
{
    float tx = 0.0f, ty = 0.0f;
    if (!GetScaledTexelSize(tx, ty))
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const SpriteRect& t = m_RD.textureRect;
    return Vector4f(t.x * tx, t.y * ty, (t.x + t.width) * tx, (t.y + t.height) * ty);
}

Vector4f Sprite::GetInnerUVs() const
{
    float tx = 0.0f, ty = 0.0f;
    if (!GetScaledTexelSize(tx, ty))
        return Vector4f(0.0f, 0.0f, 1.0f, 1.0f);
    const SpriteRect& t = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    // Borders are measured from the full rect, so what was already trimmed is taken off first.
    // With a rect 100 wide, a texture rect of 80 at x 0 and offset 5, and borders of 10 and 20,
    // left is 0 + 10 - 5 = 5 and right is 80 - (20 - 15) = 75.
    const float left = t.x + m_Border.x - o.x;
    const float bottom = t.y + m_Border.y - o.y;
    const float right = t.x + t.width - (m_Border.z - (m_Rect.width - (o.x + t.width)));
    const float top = t.y + t.height - (m_Border.w - (m_Rect.height - (t.height + o.y)));
    return Vector4f(left * tx, bottom * ty, right * tx, top * ty);
}

AABB Sprite::GetBounds(bool flipX, bool flipY, bool pivotCentred) const
{
    const Vector2f size(m_Rect.width / m_PixelsToUnits, m_Rect.height / m_PixelsToUnits);
    Vector2f half(0.5f, 0.5f);
    Vector2f shift(m_Offset.x / m_PixelsToUnits, m_Offset.y / m_PixelsToUnits);
    if (pivotCentred)
    {
        // Widens the box until it is symmetric about the pivot and still covers the sprite: for
        // pivot 0.25 and width 1 the sprite spans -0.25 to 0.75, and the box -0.75 to 0.75.
        // Flipping such a box changes nothing.
        half = Vector2f(std::fabs(m_Pivot.x - 0.5f) + 0.5f, std::fabs(m_Pivot.y - 0.5f) + 0.5f);
        shift = Vector2f(0.0f, 0.0f);
    }
    float left = -size.x * half.x - shift.x, right = size.x * half.x - shift.x;
    float bottom = -size.y * half.y - shift.y, top = size.y * half.y - shift.y;
    if (flipX)
    {
        // Mirroring negates and swaps the edges, so the old one is saved first: 0 to 1 becomes -1
        // to 0.
        const float oldLeft = left;
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldBottom = bottom;
        bottom = -top;
        top = -oldBottom;
    }
    return AABB(Vector3f((left + right) * 0.5f, (bottom + top) * 0.5f, 0.0f),
                Vector3f((right - left) * 0.5f, (top - bottom) * 0.5f, 0.1f));
}

// Coordinates are generated before the upload so that the buffers receive current ones. True does
// not promise an upload, which is skipped while no device exists; IsRenderDataReady tests for
// finished buffers.
bool Sprite::PrepareRenderData()
{
    if (GetTexture() == nullptr && (m_RD.settingsRaw & kSpriteSettingPrepareWithoutTexture) == 0)
        return false;
    m_RD.GenerateTextureCoordinates(m_Pivot, m_Rect);
    if (m_RD.IsGpuDirty() && IsGfxDeviceCreated())
        m_RD.UploadIfDirty(GetGfxDevice());
    return true;
}

bool Sprite::IsRenderDataReady() const
{
    return m_RD.GetGpuBuffers() != nullptr && !m_RD.IsUVDirty() && !m_RD.IsGpuDirty();
}

// A polygon sprite answers its mesh boundary as it is and ignores the tracing settings. Otherwise
// a negative extrude stands for the sprite's own, and the traced points are scaled from pixels to
// units: 50 at 100 pixels per unit becomes 0.5.
void Sprite::GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, SpritePathList& paths,
                             int32_t extrude) const
{
    if (m_IsPolygon)
    {
        paths.resize(1);
        SpriteMeshBoundary(m_RD.GetSharedMesh(), paths[0]);
        return;
    }
    const uint32_t usedExtrude = extrude < 0 ? m_Extrude : uint32_t(extrude);
    paths.clear();
    GenerateSpriteOutline(m_RD.texture.GetInstanceID(), m_PixelsToUnits, m_RD.textureRect, m_Offset, detail,
                          alphaTolerance, holeDetection, usedExtrude, &paths, nullptr, nullptr, nullptr);
    for (SpritePath& path : paths)
        for (Vector2f& point : path)
            point = Vector2f(point.x / m_PixelsToUnits, point.y / m_PixelsToUnits);
}

// Unlinking first lets a node move straight from another sprite's ring. Insertion is at the head,
// so the latest user is notified first.
void Sprite::AddUser(SpriteUserNode& node)
{
    node.Unlink();
    node.previous = &m_Users;
    node.next = m_Users.next;
    m_Users.next->previous = &node;
    m_Users.next = &node;
}

void Sprite::NotifyUsersRenderDataChanged()
{
    for (SpriteUserNode* node = m_Users.next; node != &m_Users;)
    {
        // Fetched before the callback, which may unlink the current node and clear its links.
        SpriteUserNode* next = node->next;
        if (node->user != nullptr)
            node->user->OnSpriteRenderDataChanged(*this);
        node = next;
    }
}

void Sprite::SpriteGenerateOutline(const SpriteOutlineParameters& parameters, SpritePathList& paths) const
{
    GenerateOutline(parameters.detail, parameters.alphaTolerance, parameters.holeDetection, paths, -1);
}

void Sprite::BindToAtlas(bool lookup)
{
    SpriteAtlas* atlas = PPtr<SpriteAtlas>::FromInstanceID(m_SpriteAtlas).Get();
    // The stored atlas wins; the manager is searched only when that does not resolve and the
    // sprite carries tags. A hit is remembered, so the next bind need not search.
    if (lookup && atlas == nullptr && !m_AtlasTags.empty())
    {
        if (SpriteAtlasManager* manager = GetSpriteAtlasManager())
            atlas = manager->FindAtlasForSprite(GetInstanceID());
        if (atlas != nullptr)
            m_SpriteAtlas = atlas->GetInstanceID();
    }
    if (atlas == nullptr)
        return;
    // An atlas without an entry for this key leaves the existing texture and rects in place.
    const SpriteAtlasData* data = atlas->FindRenderData(m_RenderDataKey);
    if (data == nullptr)
        return;
    m_RD.texture = data->texture;
    m_RD.alphaTexture = data->alphaTexture;
    m_RD.textureRect = data->textureRect;
    m_RD.textureRectOffset = data->textureRectOffset;
    m_RD.atlasRectOffset = data->atlasRectOffset;
    m_RD.uvTransform = data->uvTransform;
    m_RD.downscaleMultiplier = data->downscaleMultiplier;
    m_RD.settingsRaw = data->settingsRaw;
    // The geometry was built for the previous texture rect, so it is marked for rebuilding.
    m_RD.SetDirty();
}

void Sprite::SetAtlas(int32_t atlasInstanceID)
{
    m_SpriteAtlas = atlasInstanceID;
    BindToAtlas(true);
    // Users are notified even when no atlas data was found.
    NotifyUsersRenderDataChanged();
}

void Sprite::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Tested as a bit rather than for equality, so combined modes containing it skip the atlas
    // too.
    if ((int32_t(mode) & int32_t(kAwakeAfterAddOrClone)) == 0)
        BindToAtlas(true);
    // Awake can run more than once on a sprite, as in CreateSprite, and an ID already held is
    // kept.
    if (m_SpriteID == 0)
    {
        if (SpriteIDGenerator* generator = s_SpriteIDs.Get())
            m_SpriteID = HandleTableAllocateIndex(&generator->table);
    }
}

void Sprite::ReleaseSpriteID()
{
    if (m_SpriteID == 0)
        return;
    if (SpriteIDGenerator* generator = s_SpriteIDs.GetIfCreated())
        HandleTableFreeIndex(&generator->table, m_SpriteID);
    m_SpriteID = 0;
}

// Users are told while the render data still exists, then detached, and only then are the buffers
// released. Detaching here also covers users that did not unlink themselves in their callback.
void Sprite::MainThreadCleanup()
{
    for (SpriteUserNode* node = m_Users.next; node != &m_Users;)
    {
        SpriteUserNode* next = node->next;
        if (node->user != nullptr)
            node->user->OnSpriteDestroyed(*this);
        node = next;
    }
    while (m_Users.next != &m_Users)
        m_Users.next->Unlink();
    m_RD.Release(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr);
    ReleaseSpriteID();
    Super::MainThreadCleanup();
}

Sprite* CreateSprite(Texture2D* texture, const SpriteRect& rect, const Vector2f& pivot, float pixelsPerUnit,
                     uint32_t extrude, SpriteMeshType meshType, const Vector4f& border,
                     bool generateFallbackPhysicsShape)
{
    if (texture == nullptr)
    {
        ErrorString("Sprite.Create: the texture is null; no sprite was made");
        return nullptr;
    }
    Sprite* sprite = static_cast<Sprite*>(ProduceObjectFromType(nullptr, Sprite::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
    if (sprite == nullptr)
        return nullptr;
    sprite->Reset();
    // This first awake gives the sprite its ID before Initialize fills it; the mode keeps both
    // awakes from looking for an atlas.
    sprite->AwakeFromLoad(kAwakeAfterAddOrClone);
    sprite->Initialize(texture, rect, pivot, pixelsPerUnit, extrude, meshType, border,
                       generateFallbackPhysicsShape);
    sprite->AwakeFromLoad(kAwakeAfterAddOrClone);
    return sprite;
}

// Marks only: each sprite rebuilds when it is next prepared. Before the object tables exist there
// is nothing to search.
void MarkAllSpritesRenderDataDirty()
{
    if (!AreObjectTablesCreated())
        return;
    dynamic_array<Object*> sprites(kMemTempAlloc);
    FindAllObjectsOfType(Sprite::GetClassRuntimeType(), sprites, ObjectSortMode::kByInstanceID);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->GetRenderData().SetDirty();
}

// Null removes the table. An incomplete one is refused and the installed one stays, so
// FindSpriteOfGameObject can use both entries without checking them.
bool SetSpriteRendererSpriteServices(const SpriteRendererSpriteServices* services)
{
    if (services != nullptr && (services->type == nullptr || services->getSprite == nullptr))
    {
        ErrorString("SetSpriteRendererSpriteServices: the table needs the renderer class and its sprite "
                    "getter; it was not installed");
        return false;
    }
    s_SpriteRendererServices.store(services, std::memory_order_release);
    return true;
}

const SpriteRendererSpriteServices* GetSpriteRendererSpriteServices()
{
    return s_SpriteRendererServices.load(std::memory_order_acquire);
}

// The output is cleared first, so it is null for both failure results. A renderer whose ID is
// none, stale or names an object of another class counts as having no sprite.
SpriteRendererQuery FindSpriteOfGameObject(GameObject& gameObject, Sprite*& sprite)
{
    sprite = nullptr;
    const SpriteRendererSpriteServices* services = GetSpriteRendererSpriteServices();
    if (services == nullptr)
        return SpriteRendererQuery::kNoSpriteRenderer;
    Component* renderer = GameObjectQueryComponent(gameObject, services->type);
    if (renderer == nullptr)
        return SpriteRendererQuery::kNoSpriteRenderer;
    const int32_t id = services->getSprite(*renderer);
    Object* object = id != kInstanceIDNone ? InstanceIDMapFind(id) : nullptr;
    if (object == nullptr || !object->Is<Sprite>())
        return SpriteRendererQuery::kNoSprite;
    sprite = static_cast<Sprite*>(object);
    return SpriteRendererQuery::kSprite;
}
