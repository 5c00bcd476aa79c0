#pragma once
// Sprite: a rectangle of a texture drawn as a 2D image in world units. It keeps the rectangle in
// texture pixels, the pivot, the pixels-per-unit scale, the nine-slice border, its render data (the
// mesh over the visible pixels, SpriteRenderData), an optional physics outline, skinning bones and
// its link to a sprite atlas. Sprites are read from files or made from a texture (CreateSprite).
// Objects that hold a sprite register as users and are told when its render data changes and when
// it goes away.
//
// Stored form (after the named object's "m_Name"): "m_Rect", "m_Offset", "m_Border",
// "m_PixelsToUnits", "m_Pivot", "m_Extrude", "m_IsPolygon" (align), "m_RenderDataKey",
// "m_AtlasTags", "m_SpriteAtlas" (align), "m_RD" (align), "m_PhysicsShape", "m_Bones". A stored mesh
// whose parts disagree is dropped on read with an error naming the sprite (it then draws nothing).
//
// A sprite renderer shows one sprite ("m_Sprite"); the class that implements the renderer installs
// SpriteRendererSpriteServices so that code below it can find the sprite a game object shows.
//
// Threads: main thread, like every object.

#include <cstdint>
#include <utility>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/SpriteShapeSource.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/CommonStringBuffer.h"
#include "Runtime/Utilities/CoreString.h"

class GameObject;
class Sprite;

inline constexpr int32_t kSpriteClassID = 213;
inline constexpr float kSpriteDefaultPixelsPerUnit = 100.0f;

enum class SpriteMeshType : int32_t
{
    kFullRect = 0,
    kTight = 1,
};

// The key of a sprite's render data inside an atlas: a 128-bit GUID and a 64-bit number.
struct SpriteGuid
{
    uint32_t data[4] = {};

    static const char* GetTypeString() { return CommonString::kGUID; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};
using SpriteRenderDataKey = std::pair<SpriteGuid, int64_t>;

struct SpriteBone
{
    core::string name;
    Vector3f position;
    Quaternionf rotation;
    float length = 0.0f;
    int32_t parentId = -1;

    static const char* GetTypeString() { return "SpriteBone"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(position, "position");
        transfer.Transfer(rotation, "rotation");
        transfer.Transfer(length, "length");
        transfer.Transfer(parentId, "parentId");
    }
};

// An object that holds a sprite. The first two virtual operations are the notifications.
class SpriteUser
{
public:
    virtual void OnSpriteDestroyed(Sprite& sprite) = 0;
    virtual void OnSpriteRenderDataChanged(Sprite& sprite) = 0;
    virtual ~SpriteUser() = default;
};

// A user's link in a sprite's user list; a user unlinks its own node when it lets the sprite go.
struct SpriteUserNode
{
    SpriteUserNode* previous = nullptr;
    SpriteUserNode* next = nullptr;
    SpriteUser* user = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
};

// A sprite is also the shape source of the 2D polygon code (its physics shape and traced outline).
class Sprite : public NamedObject, public SpriteShapeSource
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject)
    DECLARE_OBJECT_TRANSFER(Sprite)
public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    const SpriteRect& GetRect() const { return m_Rect; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    // Pivot as a fraction of the rect (0,0 lower left), its offset from the rect's centre in pixels
    // and the nine-slice border in pixels (left, bottom, right, top).
    const Vector2f& GetPivot() const { return m_Pivot; }
    // The pivot in pixels from the rect's lower-left corner.
    Vector2f GetPivotInPixels() const
    {
        return Vector2f(m_Pivot.x * m_Rect.width, m_Pivot.y * m_Rect.height);
    }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }
    void SetIsPolygon(bool polygon) { m_IsPolygon = polygon; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpritePathList& GetPhysicsShape() const override { return m_PhysicsShape; }
    SpritePathList& GetPhysicsShape() { return m_PhysicsShape; }
    dynamic_array<core::string>& GetAtlasTags() { return m_AtlasTags; }
    SpriteRenderDataKey& GetRenderDataKey() { return m_RenderDataKey; }
    const SpriteRenderDataKey& GetRenderDataKey() const { return m_RenderDataKey; }
    int32_t GetSpriteAtlasInstanceID() const { return m_SpriteAtlas; }
    dynamic_array<SpriteBone>& GetBones() { return m_Bones; }
    // Lower-left and upper-right corners of the local bounds, in units.
    const Vector2f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector2f& GetBoundsMax() const { return m_BoundsMax; }
    // The 24-bit index from the sprite ID generator; 0 until the sprite is awake.
    uint32_t GetSpriteID() const { return m_SpriteID; }

    // The rect (width and height at least 0), the pixels per unit (above 0) and a pivot as a fraction
    // of the rect; the bounds follow from them. False (logged, nothing changed) for other values.
    bool Initialize(const SpriteRect& rect, float pixelsToUnits, const Vector2f& pivot);
    // The whole set-up of a sprite over a texture region: rect, pivot, scale (a value of 0 or less
    // keeps the current one), border and extrude, and its mesh (tight when asked, the rect is at least
    // 32 pixels both ways and the texture has readable pixels; else the quad). A non-finite rect or
    // pivot is refused (logged, false, nothing changed).
    bool Initialize(Texture2D* texture, const SpriteRect& rect, const Vector2f& pivot, float pixelsToUnits,
                    uint32_t extrude, SpriteMeshType meshType, const Vector4f& border,
                    bool generateFallbackPhysicsShape);

    // The texture the render data samples (null when gone) and its alpha texture.
    Texture2D* GetTexture() const;
    Texture2D* GetAlphaTexture() const;
    const SpriteRect& GetTextureRect() const { return m_RD.textureRect; }
    bool GetPacked() const { return (m_RD.settingsRaw & kSpriteSettingPacked) != 0; }
    int32_t GetPackingMode() const { return (m_RD.settingsRaw & kSpriteSettingPackingMode) != 0 ? 1 : 0; }
    // The transparent margins trimmed by tight packing (left, bottom, right, top).
    Vector4f GetPadding() const;
    // The texture rectangle and its border-inset rectangle in texture coordinates; (0, 0, 1, 1)
    // without a texture.
    Vector4f GetOuterUVs() const;
    Vector4f GetInnerUVs() const;
    AABB GetBounds(bool flipX = false, bool flipY = false, bool pivotCentred = false) const;

    // Regenerates the texture coordinates and uploads the mesh when they are dirty; false (nothing
    // done) when the texture does not resolve and the settings do not allow drawing without it.
    bool PrepareRenderData();
    bool IsRenderDataReady() const;

    // The sprite's outline paths in units: the boundary of its own mesh for polygon sprites, else the
    // traced outline of its texture rectangle (a negative extrude means the sprite's own).
    void GenerateOutline(float detail, uint8_t alphaTolerance, bool holeDetection, SpritePathList& paths,
                         int32_t extrude) const;

    // SpriteShapeSource: the traced outline with the sprite's own extrude.
    void SpriteGenerateOutline(const SpriteOutlineParameters& parameters,
                               SpritePathList& paths) const override;

    // Links node (unlinking it from any list first) at the front of the user list.
    void AddUser(SpriteUserNode& node);
    // With lookup, a sprite whose atlas does not resolve and that names atlas tags asks the sprite
    // atlas manager for one (and waits for it when there is none). When the atlas resolves and holds
    // data under this sprite's render-data key, that data (texture, alpha texture, rectangles, offsets,
    // UV transform, downscale and settings; the mesh stays) replaces the sprite's, and both render-data
    // dirty flags are set.
    void BindToAtlas(bool lookup);
    // Stores the atlas reference, binds to it with lookup and tells every user the render data changed.
    void SetAtlas(int32_t atlasInstanceID);

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

private:
    // The texture's texel size times the render data's downscale; false without a texture.
    bool GetScaledTexelSize(float& width, float& height) const;
    void UpdateBounds();
    void NotifyUsersRenderDataChanged();
    void ReleaseSpriteID();

    SpriteRect m_Rect;
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = kSpriteDefaultPixelsPerUnit;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteUserNode m_Users; // sentinel of the circular user list
    SpriteRenderDataKey m_RenderDataKey;
    dynamic_array<core::string> m_AtlasTags;
    int32_t m_SpriteAtlas = 0; // instance ID of the bound atlas
    SpritePathList m_PhysicsShape;
    dynamic_array<SpriteBone> m_Bones;
    uint32_t m_SpriteID = 0;
    Vector2f m_BoundsMin{0.0f, 0.0f};
    Vector2f m_BoundsMax{0.0f, 0.0f};
};

// Sprite.CreateSprite: a new awake sprite over the texture region; null (logged) without a texture,
// and then nothing is made. The binding raises the managed argument error for that case.
Sprite* CreateSprite(Texture2D* texture, const SpriteRect& rect, const Vector2f& pivot, float pixelsPerUnit,
                     uint32_t extrude, SpriteMeshType meshType, const Vector4f& border,
                     bool generateFallbackPhysicsShape);

// Sets both render-data dirty flags of every loaded sprite, so each regenerates its texture
// coordinates and device buffers before its next draw (after its textures went to the device again).
// Main thread.
void MarkAllSpritesRenderDataDirty();

// How code below the renderer class reads a sprite renderer. Installed by the renderer class when it
// is registered (null removes it); the table must outlive its installation.
struct SpriteRendererSpriteServices
{
    const RuntimeTypeRecord* type = nullptr; // the sprite renderer class (and classes derived from it)
    int32_t (*getSprite)(const Object& spriteRenderer) = nullptr; // "m_Sprite" as an instance ID
};
// A table without a type or a getter is refused (logged, false).
bool SetSpriteRendererSpriteServices(const SpriteRendererSpriteServices* services);
const SpriteRendererSpriteServices* GetSpriteRendererSpriteServices();

// What a game object's sprite renderer shows.
enum class SpriteRendererQuery : int32_t
{
    kNoSpriteRenderer = 0, // none on the game object (or no renderer class installed)
    kNoSprite = 1,         // a sprite renderer whose sprite is empty or not a live sprite
    kSprite = 2,           // the sprite was found
};
SpriteRendererQuery FindSpriteOfGameObject(GameObject& gameObject, Sprite*& sprite);
