#include "Runtime/Graphics/Sprite.h"

#include <atomic>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<const SpriteRendererSpriteServices*> s_SpriteRendererServices{nullptr};
} // namespace

IMPLEMENT_OBJECT_CLASS(Sprite, kSpriteClassID, "", kObjectClassNone)

bool Sprite::Initialize(const SpriteRect& rect, float pixelsToUnits, const Vector2f& pivot)
{
    const bool rectValid = std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width) &&
                           std::isfinite(rect.height) && rect.width >= 0.0f && rect.height >= 0.0f;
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
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    m_PixelsToUnits = pixelsToUnits;
    const Vector2f size(rect.width / pixelsToUnits, rect.height / pixelsToUnits);
    m_BoundsMin = Vector2f(-pivot.x * size.x, -pivot.y * size.y);
    m_BoundsMax = Vector2f((1.0f - pivot.x) * size.x, (1.0f - pivot.y) * size.y);
    return true;
}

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
    Object* object = id != kInstanceIDNone ? FindObjectInInstanceIDMap(id) : nullptr;
    if (object == nullptr || !object->Is<Sprite>())
        return SpriteRendererQuery::kNoSprite;
    sprite = static_cast<Sprite*>(object);
    return SpriteRendererQuery::kSprite;
}
