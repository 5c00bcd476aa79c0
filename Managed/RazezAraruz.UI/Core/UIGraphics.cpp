// Graphic, Image, RawImage and the canvas update registry (UIGraphics.h).

#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"

#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"

#include <algorithm>
#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
constexpr float kDefaultPixelsPerUnit = 100.0f;

bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

GraphicStatics* Lists()
{
    GraphicStatics* statics = scripting::StaticsOf<Graphic, GraphicStatics>();
    if (statics->s_Positions == nullptr)
    {
        statics->s_Positions = scripting::List<Vector3>::New();
        statics->s_Colors = scripting::List<Color32>::New();
        statics->s_Uvs = scripting::List<Vector2>::New();
        statics->s_Indices = scripting::List<std::int32_t>::New();
    }
    return statics;
}

void ClearLists()
{
    GraphicStatics* lists = Lists();
    lists->s_Positions->Clear();
    lists->s_Colors->Clear();
    lists->s_Uvs->Clear();
    lists->s_Indices->Clear();
}

// The border (left, bottom, right, top) in rect units fitted to `rect`: scaled with the rect against
// the full rect of the transform, then scaled down where the two borders of an axis overlap.
Vector4 FitBordersToRect(Vector4 border, Rect rect, Rect full)
{
    float* sides[2][2] = {{&border.x, &border.z}, {&border.y, &border.w}};
    const float sizes[2] = {rect.m_Width, rect.m_Height};
    const float fullSizes[2] = {full.m_Width, full.m_Height};
    for (int axis = 0; axis < 2; ++axis)
    {
        if (fullSizes[axis] != 0.0f)
        {
            const float ratio = sizes[axis] / fullSizes[axis];
            *sides[axis][0] *= ratio;
            *sides[axis][1] *= ratio;
        }
        const float combined = *sides[axis][0] + *sides[axis][1];
        if (combined != 0.0f && sizes[axis] < combined)
        {
            const float ratio = sizes[axis] / combined;
            *sides[axis][0] *= ratio;
            *sides[axis][1] *= ratio;
        }
    }
    return border;
}

Vector4 Divided(Vector4 value, float by)
{
    return Vector4{value.x / by, value.y / by, value.z / by, value.w / by};
}
} // namespace

Color32 ToColor32(Color color)
{
    auto byte = [](float value)
    {
        if (!(value > 0.0f))
            return std::uint8_t{0};
        return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
    };
    return Color32{byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

void AppendQuad(Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    GraphicStatics* lists = Lists();
    const std::int32_t start = lists->s_Positions->m_Size;
    const Vector3 corners[4] = {Vector3{posMin.x, posMin.y, 0.0f}, Vector3{posMin.x, posMax.y, 0.0f},
                                Vector3{posMax.x, posMax.y, 0.0f}, Vector3{posMax.x, posMin.y, 0.0f}};
    const Vector2 uvs[4] = {Vector2{uvMin.x, uvMin.y}, Vector2{uvMin.x, uvMax.y}, Vector2{uvMax.x, uvMax.y},
                            Vector2{uvMax.x, uvMin.y}};
    for (int corner = 0; corner < 4; ++corner)
    {
        lists->s_Positions->Add(corners[corner]);
        lists->s_Colors->Add(color);
        lists->s_Uvs->Add(uvs[corner]);
    }
    const std::int32_t triangles[6] = {0, 1, 2, 2, 3, 0};
    for (std::int32_t index : triangles)
        lists->s_Indices->Add(start + index);
}

void Graphic::Construct()
{
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_RaycastTarget = true;
    if (m_ColorTweenRunner == nullptr)
    {
        m_ColorTweenRunner = TweenRunner<ColorTween>::New();
        m_ColorTweenRunner->Attach(this);
    }
}

void Graphic::OnEnable()
{
    CacheCanvas();
    SetAllDirty();
}

void Graphic::CacheCanvas()
{
    scripting::List<Canvas*>* canvases = ListPool<Canvas*>::Acquire();
    GetComponentsInParent<Canvas>(false, canvases);
    if (canvases->m_Size == 0)
        m_Canvas = nullptr;
    else
        for (std::int32_t i = 0; i < canvases->m_Size; ++i)
            if (Canvas* candidate = canvases->Data()[i];
                Alive(candidate) && candidate->get_isActiveAndEnabled())
            {
                m_Canvas = candidate;
                break;
            }
    ListPool<Canvas*>::Release(canvases);
}

Canvas* Graphic::get_canvas()
{
    if (!Alive(m_Canvas))
        CacheCanvas();
    return Alive(m_Canvas) ? m_Canvas : nullptr;
}

void Graphic::OnCanvasHierarchyChanged()
{
    m_Canvas = nullptr;
    if (IsActive())
        CacheCanvas();
}

void Graphic::OnCullingChanged()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer != nullptr && !renderer->get_cull() && (m_VertsDirty || m_MaterialDirty))
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

bool Graphic::CanvasSnaps()
{
    Canvas* canvas = get_canvas();
    return canvas != nullptr && canvas->get_renderMode() != RenderMode::WorldSpace &&
           canvas->get_scaleFactor() != 0.0f && canvas->get_pixelPerfect();
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    return CanvasSnaps() ? RectTransformUtility::PixelAdjustPoint(point, get_transform(), get_canvas())
                         : point;
}

void Graphic::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (CanvasRenderer* renderer = get_canvasRenderer())
        renderer->Clear();
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void Graphic::OnRectTransformDimensionsChange()
{
    GameObject* gameObject = get_gameObject();
    if (gameObject == nullptr || !gameObject->get_activeInHierarchy())
        return;
    SetVerticesDirty();
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        SetLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    // The old layout root is rebuilt without this graphic.
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    SetAllDirty();
}

Material* Graphic::get_defaultGraphicMaterial()
{
    return Canvas::GetDefaultCanvasMaterial();
}

Material* Graphic::get_material()
{
    return Alive(m_Material) ? m_Material : get_defaultGraphicMaterial();
}

void Graphic::set_material(Material* value)
{
    if (RazezAraruz::Object::op_Equality(m_Material, value))
        return;
    m_Material = value;
    SetMaterialDirty();
}

Material* Graphic::get_materialForRendering()
{
    Material* current = get_material();
    scripting::List<Component*>* modifiers = ListPool<Component*>::Acquire();
    GetComponentsForList(IMaterialModifier::ManagedClass(), modifiers);
    for (std::int32_t i = 0; i < modifiers->m_Size; ++i)
    {
        Component* modifier = modifiers->Data()[i];
        const MaterialModifierVirtuals& ops = scripting::VirtualsOf<MaterialModifierVirtuals>(modifier);
        if (ops.GetModifiedMaterial != nullptr)
            current = ops.GetModifiedMaterial(modifier, current);
    }
    ListPool<Component*>::Release(modifiers);
    return current;
}

bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return false;
    bool ignoreParentGroups = false;
    bool keepWalking = true;
    bool accepted = true;
    scripting::List<Component*>* components = ListPool<Component*>::Acquire();
    for (Transform* walk = get_transform(); accepted && Alive(walk);
         walk = keepWalking ? walk->get_parent() : nullptr)
    {
        components->Clear();
        walk->GetComponentsForList(Component::ManagedClass(), components);
        for (std::int32_t i = 0; i < components->m_Size; ++i)
        {
            Component* component = components->Data()[i];
            if (!Alive(component))
                continue;
            if (component->m_Class == Canvas::ManagedClass() &&
                static_cast<Canvas*>(component)->get_overrideSorting())
                keepWalking = false;
            if (!scripting::ClassIsSubclassOf(component->m_Class, IRaycastFilter::ManagedClass(), true))
                continue;
            if (component->m_Class == CanvasGroup::ManagedClass())
            {
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = static_cast<CanvasGroup*>(component)->get_ignoreParentGroups();
            }
            if (!FilterAcceptsRaycast(component, screenPoint, eventCamera))
            {
                accepted = false;
                break;
            }
        }
    }
    ListPool<Component*>::Release(components);
    return accepted;
}

void Graphic::SetMaterialDirty()
{
    if (!IsActive())
        return;
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

void Graphic::SetLayoutDirty()
{
    if (!IsActive())
        return;
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::UpdateMaterial()
{
    if (!IsActive())
        return;
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        return;
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_materialForRendering(), 0);
    renderer->SetTexture(get_mainTexture());
}

void Graphic::SetRendererColor(Color color)
{
    if (CanvasRenderer* renderer = get_canvasRenderer())
        renderer->SetColor(color);
}

void Graphic::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha,
                             bool useRGB)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    const Color current = renderer->GetColor();
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(current.r, targetColor.r) && same(current.g, targetColor.g) && same(current.b, targetColor.b) &&
        same(current.a, targetColor.a))
    {
        m_ColorTweenRunner->Stop();
        return;
    }
    ColorTween tween{};
    tween.set_duration(duration);
    tween.set_startColor(renderer->GetColor());
    tween.set_targetColor(targetColor);
    scripting::MethodRecord* setter =
        scripting::ClassGetMethodFromName(Graphic::ManagedClass(), "SetRendererColor", 1);
    auto* listener = static_cast<Events::EngineDelegate<Color>*>(
        scripting::DelegateNew(Events::EngineDelegate<Color>::ManagedClass(), this, setter, nullptr));
    tween.AddListener(listener);
    tween.set_ignoreTimeScale(ignoreTimeScale);
    tween.set_tweenMode(useRGB && useAlpha ? TweenChannels::All
                                           : (useRGB ? TweenChannels::RGB : TweenChannels::Alpha));
    m_ColorTweenRunner->Play(tween);
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    CrossFadeColor(CreateColorFromAlpha(alpha), duration, ignoreTimeScale, true, false);
}

void Graphic::OnDestroy()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    if (Alive(m_Mesh))
        Object::DestroyImmediate(m_Mesh);
    m_Mesh = nullptr;
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    if (!Alive(m_CanvasRenderer))
        m_CanvasRenderer = GetComponent<CanvasRenderer>();
    return Alive(m_CanvasRenderer) ? m_CanvasRenderer : nullptr;
}

Texture* Graphic::get_mainTextureBody()
{
    return Texture2D::get_whiteTexture();
}

void Graphic::SetVerticesDirty()
{
    ++m_RedrawRequests;
    if (!IsActive())
        return;
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

Rect Graphic::GetPixelAdjustedRect()
{
    RectTransform* rectTransform = get_rectTransform();
    if (rectTransform == nullptr)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    return CanvasSnaps() ? RectTransformUtility::PixelAdjustRect(rectTransform, get_canvas())
                         : rectTransform->get_rect();
}

void Graphic::OnPopulateMeshBody()
{
    const Rect r = GetPixelAdjustedRect();
    AppendQuad(Vector2{r.m_XMin, r.m_YMin}, Vector2{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height},
               ToColor32(m_Color), Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
}

void Graphic::Rebuild(CanvasUpdateStage stage)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (stage != CanvasUpdateStage::BeforeRender || (renderer != nullptr && renderer->get_cull()))
        return;
    if (m_VertsDirty)
    {
        UpdateGeometry();
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateGeometry()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr || get_rectTransform() == nullptr)
        return;
    ClearLists();
    // A rect of negative size has no geometry: the mesh is uploaded empty.
    const Rect rect = get_rectTransform()->get_rect();
    if (rect.m_Width >= 0.0f && rect.m_Height >= 0.0f)
        OnPopulateMesh();
    if (!Alive(m_Mesh))
    {
        m_Mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        m_Mesh->Construct();
        m_Mesh->MarkDynamic();
    }
    GraphicStatics* lists = Lists();
    m_Mesh->Clear();
    m_Mesh->SetVertices(lists->s_Positions);
    m_Mesh->SetColors(lists->s_Colors);
    m_Mesh->SetUVs(0, lists->s_Uvs);
    m_Mesh->SetTrianglesList(lists->s_Indices, 0);
    renderer->SetMesh(m_Mesh);
    ++m_Rebuilds;
}

void Graphic::set_colorBody(Color value)
{
    if (SetPropertyUtility::SetColor(m_Color, value))
        SetVerticesDirty();
}

RectTransform* CachedRectTransform(Component* owner, RectTransform*& cache)
{
    if (!Object::op_Implicit(cache))
    {
        Transform* transform = owner->get_transform();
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

void Image::Construct()
{
    MaskableGraphic::Construct();
    m_FillCenter = true;
}

void Image::set_sprite(Sprite* value)
{
    if (!SetPropertyUtility::SetClass(m_Sprite, value))
        return;
    SetAllDirty();
    TrackUnboundSprite();
}

void Image::set_overrideSprite(Sprite* value)
{
    if (!SetPropertyUtility::SetClass(m_OverrideSprite, value))
        return;
    SetAllDirty();
    TrackUnboundSprite();
}

Sprite* Image::activeSprite()
{
    return Alive(m_OverrideSprite) ? m_OverrideSprite : m_Sprite;
}

void Image::OnEnableOfImage()
{
    OnEnableOfMaskable();
    TrackUnboundSprite();
}

void Image::OnDisableOfImage()
{
    OnDisableOfMaskable();
    if (!m_AwaitingAtlas)
        return;
    if (scripting::List<Image*>* waiting = ImagesAwaitingAtlas())
        waiting->Remove(this);
    m_AwaitingAtlas = false;
}

scripting::List<Image*>* Image::ImagesAwaitingAtlas()
{
    ImageStatics* statics = scripting::StaticsOf<Image, ImageStatics>();
    if (statics->s_ImagesAwaitingAtlas == nullptr)
        statics->s_ImagesAwaitingAtlas = scripting::List<Image*>::New();
    return statics->s_ImagesAwaitingAtlas;
}

void Image::TrackUnboundSprite()
{
    Sprite* sprite = activeSprite();
    if (m_AwaitingAtlas || !Alive(sprite) || Alive(sprite->get_texture()))
        return;
    ImageStatics* statics = scripting::StaticsOf<Image, ImageStatics>();
    if (!statics->s_AtlasHookInstalled)
    {
        scripting::MethodRecord* handler =
            scripting::ClassGetMethodFromName(ManagedClass(), "OnAtlasRegistered", 1);
        if (handler != nullptr)
        {
            U2D::SpriteAtlasManager::add_atlasRegistered(
                scripting::DelegateNew(U2D::SpriteAtlasAction::ManagedClass(), nullptr, handler, nullptr));
            statics->s_AtlasHookInstalled = true;
        }
    }
    ImagesAwaitingAtlas()->Add(this);
    m_AwaitingAtlas = true;
}

void Image::OnAtlasRegistered(U2D::SpriteAtlas* atlas)
{
    if (!Alive(atlas))
        return;
    scripting::List<Image*>* waiting = ImagesAwaitingAtlas();
    for (std::int32_t i = waiting->m_Size - 1; i >= 0; --i)
    {
        // A later entry's SetAllDirty may have changed the list.
        if (i >= waiting->m_Size)
            continue;
        Image* image = waiting->Data()[i];
        // An image destroyed without being disabled would answer its engine calls with errors.
        if (!Alive(image))
        {
            waiting->RemoveAt(i);
            continue;
        }
        if (!atlas->CanBindTo(image->activeSprite()))
            continue;
        waiting->RemoveAt(i);
        image->m_AwaitingAtlas = false;
        image->SetAllDirty();
    }
}

void Image::set_type(ImageType value)
{
    if (SetPropertyUtility::SetStruct(m_Type, value))
        SetVerticesDirty();
}

void Image::set_fillCenter(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillCenter, value))
        SetVerticesDirty();
}

bool Image::get_hasBorder()
{
    Sprite* sprite = activeSprite();
    if (!Alive(sprite))
        return false;
    const Vector4 border = sprite->get_border();
    return border.x * border.x + border.y * border.y + border.z * border.z + border.w * border.w > 0.0f;
}

float Image::get_pixelsPerUnit()
{
    Sprite* sprite = activeSprite();
    // A scale of 0 or below (or a broken one) would make borders and tile sizes infinite or flip
    // them: such a scale counts as the usual 100 pixels per unit.
    auto usable = [](float value)
    { return std::isfinite(value) && value > 0.0f ? value : kDefaultPixelsPerUnit; };
    const float spritePixelsPerUnit =
        usable(Alive(sprite) ? sprite->get_pixelsPerUnit() : kDefaultPixelsPerUnit);
    float reference = kDefaultPixelsPerUnit;
    if (Canvas* canvas = GetComponentInParent<Canvas>(); Alive(canvas))
        reference = usable(canvas->get_referencePixelsPerUnit());
    return spritePixelsPerUnit / reference;
}

Texture* Image::get_mainTextureOfImage()
{
    Sprite* sprite = activeSprite();
    if (Alive(sprite))
        if (Texture2D* texture = sprite->get_texture(); Alive(texture))
            return texture;
    return Texture2D::get_whiteTexture();
}

void Image::OnPopulateMeshOfImage()
{
    Sprite* sprite = activeSprite();
    if (!Alive(sprite))
    {
        OnPopulateMeshBody();
        return;
    }
    if (m_Type == ImageType::Sliced)
        BuildSlicedMesh();
    else if (m_Type == ImageType::Simple)
        BuildSimpleMesh();
}

void Image::BuildSimpleMesh()
{
    Sprite* sprite = activeSprite();
    const Rect r = GetPixelAdjustedRect();
    const Vector4 padding = sprite->GetPadding();
    const Rect spriteRect = sprite->get_rect();
    const float w = spriteRect.m_Width, h = spriteRect.m_Height;
    // The padding as fractions of the sprite; a sprite without size is drawn over the whole rect.
    const float f0 = w > 0.0f ? padding.x / w : 0.0f, f1 = h > 0.0f ? padding.y / h : 0.0f;
    const float f2 = w > 0.0f ? (w - padding.z) / w : 1.0f, f3 = h > 0.0f ? (h - padding.w) / h : 1.0f;
    const Vector4 uv = sprite->GetOuterUVs();
    AppendQuad(Vector2{r.m_XMin + r.m_Width * f0, r.m_YMin + r.m_Height * f1},
               Vector2{r.m_XMin + r.m_Width * f2, r.m_YMin + r.m_Height * f3}, ToColor32(m_Color),
               Vector2{uv.x, uv.y}, Vector2{uv.z, uv.w});
}

void Image::BuildSlicedMesh()
{
    if (!get_hasBorder())
    {
        BuildSimpleMesh();
        return;
    }
    Sprite* sprite = activeSprite();
    const Vector4 outer = sprite->GetOuterUVs();
    const Vector4 inner = sprite->GetInnerUVs();
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Vector4 padding = Divided(sprite->GetPadding(), pixelsPerUnit);
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 adjusted =
        FitBordersToRect(Divided(sprite->get_border(), pixelsPerUnit), rect, get_rectTransform()->get_rect());

    const Vector2 verts[4] = {
        Vector2{rect.m_XMin + padding.x, rect.m_YMin + padding.y},
        Vector2{rect.m_XMin + adjusted.x, rect.m_YMin + adjusted.y},
        Vector2{rect.m_XMin + rect.m_Width - adjusted.z, rect.m_YMin + rect.m_Height - adjusted.w},
        Vector2{rect.m_XMin + rect.m_Width - padding.z, rect.m_YMin + rect.m_Height - padding.w},
    };
    const Vector2 uvs[4] = {Vector2{outer.x, outer.y}, Vector2{inner.x, inner.y}, Vector2{inner.z, inner.w},
                            Vector2{outer.z, outer.w}};
    const Color32 color = ToColor32(m_Color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AppendQuad(Vector2{verts[x].x, verts[y].y}, Vector2{verts[x + 1].x, verts[y + 1].y}, color,
                       Vector2{uvs[x].x, uvs[y].y}, Vector2{uvs[x + 1].x, uvs[y + 1].y});
        }
}

void RawImage::Construct()
{
    MaskableGraphic::Construct();
    m_UVRect = Rect{0.0f, 0.0f, 1.0f, 1.0f};
}

void RawImage::set_texture(Texture* value)
{
    if (value == m_Texture)
        return;
    m_Texture = value;
    SetVerticesDirty();
}

void RawImage::set_uvRect(Rect value)
{
    if (value.m_XMin == m_UVRect.m_XMin && value.m_YMin == m_UVRect.m_YMin &&
        value.m_Width == m_UVRect.m_Width && value.m_Height == m_UVRect.m_Height)
        return;
    m_UVRect = value;
    SetVerticesDirty();
}

Texture* RawImage::get_mainTextureOfRawImage()
{
    return Alive(m_Texture) ? m_Texture : Texture2D::get_whiteTexture();
}

void RawImage::OnPopulateMeshOfRawImage()
{
    const Rect r = GetPixelAdjustedRect();
    const Rect uv = m_UVRect;
    AppendQuad(Vector2{r.m_XMin, r.m_YMin}, Vector2{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height},
               ToColor32(m_Color), Vector2{uv.m_XMin, uv.m_YMin},
               Vector2{uv.m_XMin + uv.m_Width, uv.m_YMin + uv.m_Height});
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
using RazezAraruz::EventSystems::UIBehaviourVirtuals;

SCRIPTING_CLASS(Graphic, kUINamespace, "Graphic", kUIFileName)
{
    scripting::AddAttribute<RazezAraruz::FormerlySerializedAsAttribute>(
        Serialized(SCRIPTING_FIELD(m_Material, scripting::kFieldPrivate)), "m_Mat");
    Serialized(SCRIPTING_FIELD(m_Color, scripting::kFieldPrivate));
    Serialized(SCRIPTING_FIELD(m_RaycastTarget, scripting::kFieldPrivate));
    SCRIPTING_FIELD(m_RectTransform, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_CanvasRenderer, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_Canvas, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_Mesh, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_RedrawRequests, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_Rebuilds, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_VertsDirty, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_MaterialDirty, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_ColorTweenRunner, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    scripting::StaticField<&GraphicStatics::s_Positions>(builder, "s_Positions", scripting::kFieldPrivate);
    scripting::StaticField<&GraphicStatics::s_Colors>(builder, "s_Colors", scripting::kFieldPrivate);
    scripting::StaticField<&GraphicStatics::s_Uvs>(builder, "s_Uvs", scripting::kFieldPrivate);
    scripting::StaticField<&GraphicStatics::s_Indices>(builder, "s_Indices", scripting::kFieldPrivate);
    builder.Constructor<&Graphic::Construct>();
    SCRIPTING_METHOD(get_color);
    SCRIPTING_OVERRIDE(GraphicVirtuals, set_color, set_colorBody);
    SCRIPTING_OVERRIDE(GraphicVirtuals, OnPopulateMesh, OnPopulateMeshBody);
    SCRIPTING_OVERRIDE(GraphicVirtuals, get_mainTexture, get_mainTextureBody);
    SCRIPTING_METHOD(get_rectTransform);
    SCRIPTING_METHOD(get_canvasRenderer);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnEnable, OnEnable);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDisable, OnDisable);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDestroy, OnDestroy);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnRectTransformDimensionsChange, OnRectTransformDimensionsChange);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnBeforeTransformParentChanged, OnBeforeTransformParentChanged);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnTransformParentChanged, OnTransformParentChanged);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnDidApplyAnimationProperties, OnDidApplyAnimationProperties);
    SCRIPTING_METHOD(SetVerticesDirty);
    SCRIPTING_METHOD(Raycast);
    SCRIPTING_OVERRIDE(UIBehaviourVirtuals, OnCanvasHierarchyChanged, OnCanvasHierarchyChanged);
    SCRIPTING_METHOD(get_canvas);
    SCRIPTING_METHOD(OnCullingChanged);
    SCRIPTING_METHOD(PixelAdjustPoint);
    SCRIPTING_METHOD(GetPixelAdjustedRect);
    SCRIPTING_METHOD(SetMaterialDirty);
    SCRIPTING_METHOD(SetLayoutDirty);
    SCRIPTING_METHOD(SetAllDirty);
    SCRIPTING_METHOD(UpdateMaterial);
    SCRIPTING_METHOD(get_raycastTarget);
    SCRIPTING_METHOD(set_raycastTarget);
    SCRIPTING_METHOD(get_material);
    SCRIPTING_METHOD(set_material);
    SCRIPTING_METHOD(get_defaultGraphicMaterial);
    SCRIPTING_METHOD(get_materialForRendering);
    SCRIPTING_METHOD(CrossFadeColor);
    builder.Method<&Graphic::CrossFadeColor4>("CrossFadeColor");
    SCRIPTING_METHOD(CrossFadeAlpha);
    SCRIPTING_METHOD(CreateColorFromAlpha);
    SCRIPTING_METHOD(SetRendererColor);
    builder.Implements<ICanvasElement>();
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, Rebuild, Rebuild);
    SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, get_transform, get_transformOfElement, "get_transform");
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, LayoutComplete, LayoutComplete);
    SCRIPTING_OVERRIDE(CanvasElementVirtuals, GraphicUpdateComplete, GraphicUpdateComplete);
    // One managed IsDestroyed: the element interface's member and the behaviour's virtual.
    scripting::MethodRecord& isDestroyed =
        SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, IsDestroyed, IsDestroyedOfElement, "IsDestroyed");
    scripting::AlsoOverride<&UIBehaviourVirtuals::IsDestroyed, &Graphic::IsDestroyedOfElement>(builder,
                                                                                               isDestroyed);
}

SCRIPTING_INTERFACE(IMaterialModifier, kUINamespace, "IMaterialModifier", kUIFileName)
{
    builder.AbstractMethod<Material*(Material*)>("GetModifiedMaterial");
}

// The image's drawing type (the nested Image.Type, registered at namespace level).
SCRIPTING_VALUE_TYPE(ImageType, kUINamespace, "ImageType", kUIFileName) {}

SCRIPTING_CLASS(Image, kUINamespace, "Image", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_Sprite, scripting::kFieldPrivate));
    Serialized(SCRIPTING_FIELD(m_Type, scripting::kFieldPrivate));
    Serialized(SCRIPTING_FIELD(m_FillCenter, scripting::kFieldPrivate));
    SCRIPTING_FIELD(m_OverrideSprite, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    SCRIPTING_FIELD(m_AwaitingAtlas, scripting::kFieldPrivate | scripting::kFieldNotSerialized);
    scripting::StaticField<&ImageStatics::s_ImagesAwaitingAtlas>(builder, "s_ImagesAwaitingAtlas",
                                                                 scripting::kFieldPrivate);
    scripting::StaticField<&ImageStatics::s_AtlasHookInstalled>(builder, "s_AtlasHookInstalled",
                                                                scripting::kFieldPrivate);
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnEnable, OnEnableOfImage, "OnEnable");
    SCRIPTING_OVERRIDE_AS(UIBehaviourVirtuals, OnDisable, OnDisableOfImage, "OnDisable");
    SCRIPTING_METHOD(get_overrideSprite);
    SCRIPTING_METHOD(set_overrideSprite);
    SCRIPTING_METHOD(OnAtlasRegistered);
    builder.Constructor<&Image::Construct>();
    SCRIPTING_OVERRIDE(GraphicVirtuals, OnPopulateMesh, OnPopulateMeshOfImage);
    SCRIPTING_OVERRIDE(GraphicVirtuals, get_mainTexture, get_mainTextureOfImage);
    SCRIPTING_METHOD(get_sprite);
    SCRIPTING_METHOD(set_sprite);
    SCRIPTING_METHOD(get_type);
    SCRIPTING_METHOD(set_type);
    SCRIPTING_METHOD(get_fillCenter);
    SCRIPTING_METHOD(set_fillCenter);
    SCRIPTING_METHOD(get_hasBorder);
    SCRIPTING_METHOD(get_pixelsPerUnit);
}

SCRIPTING_CLASS(RawImage, kUINamespace, "RawImage", kUIFileName)
{
    Serialized(SCRIPTING_FIELD(m_Texture, scripting::kFieldPrivate));
    Serialized(SCRIPTING_FIELD(m_UVRect, scripting::kFieldPrivate));
    builder.Constructor<&RawImage::Construct>();
    SCRIPTING_OVERRIDE(GraphicVirtuals, OnPopulateMesh, OnPopulateMeshOfRawImage);
    SCRIPTING_OVERRIDE(GraphicVirtuals, get_mainTexture, get_mainTextureOfRawImage);
    SCRIPTING_METHOD(get_texture);
    SCRIPTING_METHOD(set_texture);
    SCRIPTING_METHOD(get_uvRect);
    SCRIPTING_METHOD(set_uvRect);
}
