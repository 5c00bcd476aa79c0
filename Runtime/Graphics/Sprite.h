#pragma once
// Sprite: a rectangle of a texture drawn as a 2D image. This holds what the scene runtime reads of a
// sprite so far: its rectangle in pixels, its pixels per unit and its local bounds (the lower-left
// corner is what a rect transform sizes itself by). Texture, geometry and the stored form come with
// the sprite subsystem.
//
// A sprite renderer shows one sprite ("m_Sprite"); the class that implements the renderer installs
// SpriteRendererSpriteServices so that code below it can find the sprite a game object shows.
//
// Threads: main thread, like every object.

#include <cstdint>

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"

class GameObject;

inline constexpr int32_t kSpriteClassID = 213;
inline constexpr float kSpriteDefaultPixelsPerUnit = 100.0f;

class Sprite : public NamedObject
{
    DECLARE_OBJECT_CLASS(Sprite, NamedObject)
public:
    Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    const SpriteRect& GetRect() const { return m_Rect; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    // Pivot as a fraction of the rect (0,0 lower left), its offset from the rect's centre in pixels
    // and the nine-slice border in pixels (left, bottom, right, top).
    const Vector2f& GetPivot() const { return m_Pivot; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    void SetBorder(const Vector4f& border) { m_Border = border; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }
    SpriteRenderData& GetRenderData() { return m_RD; }
    // Lower-left and upper-right corners of the local bounds, in units.
    const Vector2f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector2f& GetBoundsMax() const { return m_BoundsMax; }

    // The rect (width and height at least 0), the pixels per unit (above 0) and a pivot as a fraction
    // of the rect; the bounds follow from them. False (logged, nothing changed) for other values.
    bool Initialize(const SpriteRect& rect, float pixelsToUnits, const Vector2f& pivot);

private:
    SpriteRect m_Rect;
    Vector2f m_Offset{0.0f, 0.0f};
    Vector4f m_Border{0.0f, 0.0f, 0.0f, 0.0f};
    Vector2f m_Pivot{0.5f, 0.5f};
    SpriteRenderData m_RD;
    float m_PixelsToUnits = kSpriteDefaultPixelsPerUnit;
    Vector2f m_BoundsMin{0.0f, 0.0f};
    Vector2f m_BoundsMax{0.0f, 0.0f};
};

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
