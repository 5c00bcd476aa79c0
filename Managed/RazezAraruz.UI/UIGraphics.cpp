// Graphic, Image, RawImage and CanvasScaler (UIGraphics.h).

#include "Managed/RazezAraruz.UI/UIGraphics.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// Applies changes to the drawn state of interface graphics and registers their classes with the
// scripting runtime. The colour, sprite and texture setters share one pattern: return if the value
// equals the stored one, otherwise store it and then request a redraw, which raises the graphic's
// counter by one. The scaler only stores its resolution, with near-zero components pushed
// outwards, and requests nothing. The registration blocks decide which fields the stored form
// carries.
constexpr float kMinimumResolution = 0.00001f;

float AwayFromZero(float value)
{
    // Both bounds are exclusive: -0.000004 becomes -0.00001, while 0.00001 itself passes
    // unchanged. NaN fails both comparisons and is returned as it is.
    if (value > -kMinimumResolution && value < kMinimumResolution)
        return value < 0.0f ? -kMinimumResolution : kMinimumResolution;
    return value;
}
} // namespace

void Graphic::Construct()
{
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void Graphic::set_colorBody(Color value)
{
    // Exact comparison of all four channels; a colour holding NaN never counts as equal, so
    // assigning it requests a redraw each time.
    if (value.r == m_Color.r && value.g == m_Color.g && value.b == m_Color.b && value.a == m_Color.a)
        return;
    m_Color = value;
    SetVerticesDirty();
}

RectTransform* CachedRectTransform(Component* owner, RectTransform*& cache)
{
    if (!Object::op_Implicit(cache))
    {
        Transform* transform = owner->get_transform();
        // The exact class match is what makes the static_cast valid. A null result is not
        // remembered as an answer: the next call looks the transform up again.
        cache = transform != nullptr && transform->m_Class == RectTransform::ManagedClass()
                    ? static_cast<RectTransform*>(transform)
                    : nullptr;
    }
    return cache;
}

RectTransform* Graphic::get_rectTransform()
{
    return CachedRectTransform(this, m_RectTransform);
}

void Image::set_sprite(Sprite* value)
{
    if (value == m_Sprite)
        return;
    m_Sprite = value;
    SetAllDirty();
}

void RawImage::set_texture(Texture* value)
{
    if (value == m_Texture)
        return;
    m_Texture = value;
    SetVerticesDirty();
}

void CanvasScaler::Construct()
{
    m_ReferenceResolution = Vector2{800.0f, 600.0f};
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{AwayFromZero(value.x), AwayFromZero(value.y)};
}
} // namespace RazezAraruz::UI


namespace
{
// A private field the stored form keeps (scene data and clones carry it).
scripting::FieldRecord& Serialized(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}
} // namespace

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

SCRIPTING_CLASS(Graphic, kUINamespace, "Graphic", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_Color, scripting::kFieldPrivate));
    // The cache stays out of the stored form, so a clone finds its own transform instead of
    // carrying a pointer to the original's.
    SCRIPTING_FIELD(m_RectTransform, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_RedrawRequests, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    builder.Constructor<&Graphic::Construct>();
    SCRIPTING_METHOD(get_color);
    // Fills the slot that set_color dispatches through; set_colorBody runs unless a derived class
    // puts its own function there.
    SCRIPTING_OVERRIDE(GraphicVirtuals, set_color, set_colorBody);
    SCRIPTING_METHOD(get_rectTransform);
    SCRIPTING_METHOD(SetVerticesDirty);
    SCRIPTING_METHOD(SetAllDirty);
}

SCRIPTING_CLASS(Image, kUINamespace, "Image", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_Sprite, scripting::kFieldPrivate));
    SCRIPTING_METHOD(get_sprite);
    SCRIPTING_METHOD(set_sprite);
}

SCRIPTING_CLASS(RawImage, kUINamespace, "RawImage", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_Texture, scripting::kFieldPrivate));
    SCRIPTING_METHOD(get_texture);
    SCRIPTING_METHOD(set_texture);
}

SCRIPTING_CLASS(CanvasScaler, kUINamespace, "CanvasScaler", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_ReferenceResolution, scripting::kFieldPrivate));
    builder.Constructor<&CanvasScaler::Construct>();
    SCRIPTING_METHOD(get_referenceResolution);
    SCRIPTING_METHOD(set_referenceResolution);
}
