// Graphic, Image and the canvas update registry (UIGraphics.h).

#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"

#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/GraphicRegistry.h"
#include "Managed/RazezAraruz.UI/Core/Mask.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UI/Core/SetPropertyUtility.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutRootRebuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDurezException.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleSprites.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/EventSystem/SerializedFields.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
// The fallback for a missing sprite, a missing canvas and a scale that cannot be used. When both
// sides of the ratio in get_pixelsPerUnit fall back to it they cancel to 1, so one sprite pixel is
// one rect unit.
constexpr float kDefaultPixelsPerUnit = 100.0f;
constexpr float kMinPixelsPerUnitRatio = 1e-4f;

// Asks the engine's conversion instead of comparing with nullptr, because a destroyed object can
// still be held by a non-null pointer. Cached references in the code below go through this before
// they are used.
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

GraphicStatics* Shared()
{
    return scripting::StaticsOf<Graphic, GraphicStatics>();
}

// The border (left, bottom, right, top) in rect units fitted to `rect`: scaled with the rect against
// the full rect of the transform, then scaled down where the two borders of an axis overlap.
Vector4 FitBordersToRect(Vector4 border, Rect rect, Rect full)
{
    // Pointers into the by-value copy of border, so scaling through them changes the returned
    // vector and not the caller's. Index 0 is the horizontal axis (left, right), index 1 the
    // vertical one (bottom, top).
    float* sides[2][2] = {{&border.x, &border.z}, {&border.y, &border.w}};
    const float sizes[2] = {rect.m_Width, rect.m_Height};
    const float fullSizes[2] = {full.m_Width, full.m_Height};
    for (int axis = 0; axis < 2; ++axis)
    {
        // A pixel-adjusted rect can differ slightly from the transform's own, and the border
        // follows it: with a full width of 100 and an adjusted width of 101, a border of 10
        // becomes 10.1. An axis with no full size is left unscaled, as the division would have no
        // answer.
        if (fullSizes[axis] != 0.0f)
        {
            const float ratio = sizes[axis] / fullSizes[axis];
            *sides[axis][0] *= ratio;
            *sides[axis][1] *= ratio;
        }
        // Borders that would cross are shrunk together until they meet. With left 30, right 20 and
        // a width of 40 the ratio is 0.8, giving 24 and 16, which fill the width exactly and leave
        // no centre on that axis.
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

// The sprite's border (left, bottom, right, top) in pixels, each side within 0 and the sprite's size
// along its axis: a stored border past the sprite (or not a number) would slice outside it and
// overflow once scaled into the rect.
Vector4 SpriteBorder(Sprite* sprite)
{
    const Vector4 border = sprite->get_border();
    const Rect rect = sprite->get_rect();
    auto side = [](float value, float size)
    {
        // Each side is limited by itself: a border of 40 on a sprite 32 wide becomes 32. A NaN
        // fails the comparison with 0 and becomes 0. The two sides of an axis may still add up to
        // more than the sprite, so callers must expect a centre of zero or negative size.
        const float limit = std::isfinite(size) && size > 0.0f ? size : 0.0f;
        return value > 0.0f ? std::min(value, limit) : 0.0f;
    };
    return Vector4{side(border.x, rect.m_Width), side(border.y, rect.m_Height), side(border.z, rect.m_Width),
                   side(border.w, rect.m_Height)};
}

float Lerp(float a, float b, float t)
{
    // The clamp keeps the result between a and b, and the radial cuts and the hit test rely on
    // that to stay inside their rectangle. A NaN is not caught here, so a caller that can produce
    // one has to replace it first.
    t = std::clamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

float Clamp01(float value)
{
    // Written so that NaN fails the comparison and yields 0. Fill amounts pass through here both
    // when they are set and after loading, so m_FillAmount holds a real number from 0 to 1 on
    // those paths.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// The number of tiles covering `length` (rounded up), in double so that a tile near 0 in size
// cannot overflow; 0 when nothing is to be tiled or the division has no answer.
double TileCount(float length, float tile)
{
    // A region of 250 with tiles of 100 gives 3, the last tile being cut later. A tile size of 0
    // gives infinity or NaN, and both turn into 0 tiles.
    const double count = std::ceil(double(length) / double(tile));
    return std::isfinite(count) && count > 0.0 ? count : 0.0;
}

// The quads a tiling of nW x nH tiles emits: the centre, and with a border the sides and corners.
double TiledQuads(double nW, double nH, bool centre, bool border)
{
    // For 3 x 2 tiles with a centre and a border this is 5 * 4 = 20: six centre quads, ten side
    // quads and four corners. Without the centre it is 2 * 5 + 4 = 14. It has to match what
    // BuildTiledMesh emits, or the budget check no longer holds.
    if (centre)
        return border ? (nW + 2.0) * (nH + 2.0) : nW * nH;
    return border ? 2.0 * (nW + nH) + 4.0 : 0.0;
}

// The largest count along one direction that keeps the tiling within the quad budget while the other
// direction has `other` tiles.
double TilesBesides(double other, bool centre, bool border)
{
    // Each branch is the matching formula of TiledQuads solved for one count. The borderless
    // centre divides by `other`, which must not be 0 there; CapTileCounts keeps to that, since a
    // borderless tiling with a zero count has no quads and never exceeds the budget.
    const double budget = double(kMaxTiledQuads);
    if (centre)
        return border ? std::floor(budget / (other + 2.0)) - 2.0 : std::floor(budget / other);
    return std::floor((budget - 4.0) / 2.0 - other);
}

// Reduces the tile counts so that the tiling needs at most kMaxTiledQuads quads, keeping the ratio
// of the two counts (each direction that has tiles keeps at least one). True when they were reduced.
bool CapTileCounts(double& nW, double& nH, bool centre, bool border)
{
    if (TiledQuads(nW, nH, centre, border) <= double(kMaxTiledQuads))
        return false;
    // With no tiles in one direction there is no ratio to keep, so only the other count is lowered
    // to what the budget allows.
    if (nW == 0.0 || nH == 0.0)
    {
        double& only = nW == 0.0 ? nH : nW;
        only = TilesBesides(0.0, centre, border);
        return true;
    }
    if (centre)
    {
        // The grid's width and height, border rows included, are chosen so that their product is
        // the budget and their quotient stays the same. For a budget of 10000 and borderless
        // counts of 400 x 100 the ratio is 4, the height is sqrt(2500) = 50 and the width 200.
        const double ratio = border ? (nW + 2.0) / (nH + 2.0) : nW / nH;
        double targetH = std::sqrt(double(kMaxTiledQuads) / ratio);
        double targetW = targetH * ratio;
        if (border)
        {
            targetW -= 2.0;
            targetH -= 2.0;
        }
        nW = std::floor(targetW);
        nH = std::floor(targetH);
    }
    else
    {
        // Only the frame is drawn, so the cost grows with the sum of the counts instead of their
        // product. Putting nW = ratio * nH into 2 * (nW + nH) + 4 = budget and solving for nH
        // gives this line.
        const double ratio = nW / nH;
        const double targetH = (double(kMaxTiledQuads) - 4.0) / (2.0 * (1.0 + ratio));
        nW = std::floor(targetH * ratio);
        nH = std::floor(targetH);
    }
    // A very lopsided tiling leaves one direction without tiles: it keeps one and the other fits.
    if (nW < 1.0)
    {
        // Raising a count to one adds quads that the ratio did not allow for, so the other count
        // is fitted again beside it.
        nW = 1.0;
        nH = std::min(nH, TilesBesides(nW, centre, border));
    }
    if (nH < 1.0)
    {
        nH = 1.0;
        nW = std::min(nW, TilesBesides(nH, centre, border));
    }
    return true;
}

// Moves corners of one quad (x and y only) so that it becomes the part swept about the corner.
void CutCornerRadially(Vector3 a[4], float cos, float sin, bool invert, std::int32_t corner)
{
    // The array runs bottom-left, top-left, top-right, bottom-right. i0 is the corner swept about,
    // i2 the opposite one, and i1 and i3 are the neighbours. Dividing the smaller of cos and sin
    // by the larger puts the end of the ray on the edge of the box, as fractions of its width and
    // height.
    const std::int32_t i0 = corner, i1 = (corner + 1) % 4, i2 = (corner + 2) % 4, i3 = (corner + 3) % 4;
    if ((corner & 1) == 1)
    {
        if (sin > cos)
        {
            cos /= sin;
            sin = 1.0f;
            if (invert)
            {
                a[i1].x = Lerp(a[i0].x, a[i2].x, cos);
                a[i2].x = a[i1].x;
            }
        }
        else if (cos > sin)
        {
            sin /= cos;
            cos = 1.0f;
            if (!invert)
            {
                a[i2].y = Lerp(a[i0].y, a[i2].y, sin);
                a[i3].y = a[i2].y;
            }
        }
        else
        {
            cos = 1.0f;
            sin = 1.0f;
        }
        // This last move reads only coordinates that the step above left alone: that step changes
        // i2 along one axis, and this one interpolates along the other. Reordering or merging the
        // moves must keep this true.
        if (!invert)
            a[i3].x = Lerp(a[i0].x, a[i2].x, cos);
        else
            a[i1].y = Lerp(a[i0].y, a[i2].y, sin);
        return;
    }
    // Traced for corner 0 of a unit quad, not inverted, with sin / cos = 0.5: top-left and
    // top-right both end at (1, 0.5), leaving the triangle (0,0), (1,0.5), (1,0). With cos / sin =
    // 0.5 only top-left moves, to (0.5, 1), and four distinct corners remain.
    if (cos > sin)
    {
        sin /= cos;
        cos = 1.0f;
        if (!invert)
        {
            a[i1].y = Lerp(a[i0].y, a[i2].y, sin);
            a[i2].y = a[i1].y;
        }
    }
    else if (sin > cos)
    {
        cos /= sin;
        sin = 1.0f;
        if (invert)
        {
            a[i2].x = Lerp(a[i0].x, a[i2].x, cos);
            a[i3].x = a[i2].x;
        }
    }
    else
    {
        // The ray goes exactly through the opposite corner, so i2 stays where it is and one
        // neighbour is folded onto it, which gives half the quad.
        cos = 1.0f;
        sin = 1.0f;
    }
    if (invert)
        a[i3].y = Lerp(a[i0].y, a[i2].y, sin);
    else
        a[i1].x = Lerp(a[i0].x, a[i2].x, cos);
}

// The quad between the fractions (fx0, fy0) and (fx1, fy1) of the bounds and of the UV rectangle.
// The meshes' scratch corners (main thread only, rebuilt by every sliced or filled mesh): the
// sliced mesh's four positions and UVs per axis, the filled mesh's quad in the order bottom-left,
// top-left, top-right, bottom-right.
Vector2 s_SliceVerts[4];
Vector2 s_SliceUVs[4];
Vector3 s_FillVerts[4];
Vector3 s_FillUVs[4];

// v and t are (left, bottom, right, top) of the bounds and of the UV rectangle. The same fractions
// pick the part of both, so a piece of the quad shows the matching piece of the sprite. The corner
// order is the one CutCornerRadially indexes by, so the two must change together.
void SetFillQuad(Vector3 verts[4], Vector3 uvs[4], Vector4 v, Vector4 t, float fx0, float fx1, float fy0,
                 float fy1)
{
    const float x0 = Lerp(v.x, v.z, fx0), x1 = Lerp(v.x, v.z, fx1);
    const float y0 = Lerp(v.y, v.w, fy0), y1 = Lerp(v.y, v.w, fy1);
    const float u0 = Lerp(t.x, t.z, fx0), u1 = Lerp(t.x, t.z, fx1);
    const float w0 = Lerp(t.y, t.w, fy0), w1 = Lerp(t.y, t.w, fy1);
    verts[0] = Vector3{x0, y0, 0.0f};
    verts[1] = Vector3{x0, y1, 0.0f};
    verts[2] = Vector3{x1, y1, 0.0f};
    verts[3] = Vector3{x1, y0, 0.0f};
    uvs[0] = Vector3{u0, w0, 0.0f};
    uvs[1] = Vector3{u0, w1, 0.0f};
    uvs[2] = Vector3{u1, w1, 0.0f};
    uvs[3] = Vector3{u1, w0, 0.0f};
}
} // namespace

Color32 ToColor32(Color color)
{
    return Color::ToColor32(color);
}

void AppendQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax)
{
    const Vector3 corners[4] = {Vector3{posMin.x, posMin.y, 0.0f}, Vector3{posMin.x, posMax.y, 0.0f},
                                Vector3{posMax.x, posMax.y, 0.0f}, Vector3{posMax.x, posMin.y, 0.0f}};
    const Vector2 uvs[4] = {Vector2{uvMin.x, uvMin.y}, Vector2{uvMin.x, uvMax.y}, Vector2{uvMax.x, uvMax.y},
                            Vector2{uvMax.x, uvMin.y}};
    vh->AddQuad(corners, color, uvs);
}

void AppendQuad(VertexHelper* vh, const Vector3 positions[4], Color32 color, const Vector3 uvs[4])
{
    // The filled mesh keeps its UVs in Vector3 so that CutCornerRadially can treat them like
    // positions; the unused z is dropped here.
    const Vector2 flat[4] = {Vector2{uvs[0].x, uvs[0].y}, Vector2{uvs[1].x, uvs[1].y},
                             Vector2{uvs[2].x, uvs[2].y}, Vector2{uvs[3].x, uvs[3].y}};
    vh->AddQuad(positions, color, flat);
}

void Graphic::Construct()
{
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_RaycastTarget = true;
    // An existing runner is kept, so constructing again does not drop a runner that is already
    // attached to this graphic.
    if (m_ColorTweenRunner == nullptr)
    {
        m_ColorTweenRunner = TweenRunner<ColorTween>::New();
        m_ColorTweenRunner->Attach(this);
    }
    // Graphics start on the path that fills a Mesh directly. Image::Construct turns this off after
    // its base has run.
    m_UseLegacyMeshGeneration = true;
}

void Graphic::OnEnable()
{
    // The canvas is looked up before registering because the registry files the graphic under it.
    // Everything is then marked dirty, which also makes up for changes made while disabled, as the
    // Set...Dirty methods ignore those.
    CacheCanvas();
    GraphicRegistry::Register(get_canvas(), this);
    SetAllDirty();
}

// Takes the first canvas in the list that is alive and both active and enabled. If canvases are
// found but none qualifies, m_Canvas keeps its value, so callers that must not see a former canvas
// set it to null beforehand.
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

// Looks the canvas up again when the cached one is gone, and gives back a plain nullptr instead of
// a destroyed object, so callers can test the result with an ordinary null check.
Canvas* Graphic::get_canvas()
{
    if (!Alive(m_Canvas))
        CacheCanvas();
    return Alive(m_Canvas) ? m_Canvas : nullptr;
}

void Graphic::OnCanvasHierarchyChanged()
{
    // The old canvas is kept because the registration has to be removed under the canvas it was
    // made for. The cache is cleared even for a graphic that is not operational, so that its next
    // get_canvas searches again.
    Canvas* previous = m_Canvas;
    m_Canvas = nullptr;
    if (!IsOperational())
        return;
    CacheCanvas();
    if (RazezAraruz::Object::op_Inequality(previous, m_Canvas))
    {
        GraphicRegistry::Unregister(previous, this);
        if (IsOperational())
            GraphicRegistry::Register(get_canvas(), this);
    }
}

void Graphic::OnCullingChanged()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Rebuild returns early while the renderer is culled and leaves the dirty flags set. When the
    // graphic comes back into view this queues it again, otherwise the postponed work would wait
    // for the next change.
    if (renderer != nullptr && !renderer->get_cull() && (m_VerticesDirty || m_MaterialDirty))
        CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
}

bool Graphic::CanvasSnaps()
{
    // Snapping needs a canvas that is not in world space, has a scale other than 0 and asks for
    // pixel precision. PixelAdjustPoint and GetPixelAdjustedRect both decide by this, so points
    // and rects are snapped under the same conditions.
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
    // Takes the graphic out of the registry and the rebuild queue, empties the renderer so that
    // the last mesh is no longer drawn, and has the layout recomputed without it. OnEnable brings
    // all of this back.
    GraphicRegistry::Unregister(get_canvas(), this);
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
    // A layout pass resizes its children itself. Marking the layout dirty from inside that pass
    // would ask for another one because of its own result, so only the vertices are marked then.
    if (!CanvasUpdateRegistry::IsRebuildingLayout())
        SetLayoutDirty();
}

void Graphic::OnBeforeTransformParentChanged()
{
    GraphicRegistry::Unregister(get_canvas(), this);
    // The old layout root is rebuilt without this graphic.
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged()
{
    // The cached canvas belonged to the former parents. It is dropped before the operational
    // check, so a disabled graphic does not carry it along to its new place.
    m_Canvas = nullptr;
    if (!IsOperational())
        return;
    CacheCanvas();
    GraphicRegistry::Register(get_canvas(), this);
    SetAllDirty();
}

std::int32_t Graphic::get_depth()
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Without a renderer the depth is -1.
    return renderer != nullptr ? renderer->get_absoluteDepth() : -1;
}

Material* Graphic::get_defaultGraphicMaterial()
{
    GraphicStatics* shared = Shared();
    // One default material serves all graphics and is fetched again if it has been destroyed.
    if (!Alive(shared->s_DefaultUIMaterial))
        shared->s_DefaultUIMaterial = Canvas::GetDefaultCanvasMaterial();
    return shared->s_DefaultUIMaterial;
}

Material* Graphic::get_materialBody()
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

Material* Graphic::ApplyMaterialModifiers(Material* baseMaterial)
{
    // The modifiers form a chain: each is given the result of the one before, so component order
    // matters. m_Material is not touched; the result is meant for the renderer alone.
    Material* current = baseMaterial;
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

namespace
{
// The innermost open walk. Each walk remembers the one before it in m_Previous, which makes a
// stack for casts started from within another cast.
SharedRaycastWalk* g_SharedWalk = nullptr;

// The most ancestors a cast keeps; past them the walk reads each level itself.
constexpr std::int32_t kSharedWalkLevels = 64;

// Only these two kinds of component affect Raycast, so a shared level records nothing else. A
// further kind that Raycast should react to must be added here too, or it is missed on ancestors
// while being noticed on the graphic itself.
bool IsWalkComponent(Component* component)
{
    return component->m_Class == Canvas::ManagedClass() ||
           scripting::ClassIsSubclassOf(component->m_Class, IRaycastFilter::ManagedClass(), true);
}

// Whether asking the filter runs only the framework's own code, which reads and changes nothing of
// the hierarchy (an image's alpha test may log, and a log handler may do anything).
bool FilterOnlyReads(Component* filter)
{
    // The classes are compared exactly, so a subclass, which may bring its own filter code, is
    // treated as able to change the hierarchy.
    scripting::ClassRecord* klass = filter->m_Class;
    if (klass == CanvasGroup::ManagedClass() || klass == Mask::ManagedClass() ||
        klass == RectMask2D::ManagedClass())
        return true;
    // The negated comparison accepts NaN as well. It matches the first test of
    // Image::AcceptsRaycast, which returns before reaching any texture or log.
    return klass == Image::ManagedClass() && !(static_cast<Image*>(filter)->m_AlphaHitTestMinimumThreshold > 0.0f);
}
} // namespace

SharedRaycastWalk::SharedRaycastWalk()
    : m_Transforms(ListPool<Transform*>::Acquire()), m_Parents(ListPool<Transform*>::Acquire()),
      m_Ends(ListPool<std::int32_t>::Acquire()), m_Components(ListPool<Component*>::Acquire()),
      m_Scratch(ListPool<Component*>::Acquire()), m_Previous(g_SharedWalk)
{
    // Walks must end in the reverse order of their creation, since the destructor puts back the
    // walk that was current when this one began. Scoped local objects do this by themselves.
    g_SharedWalk = this;
}

SharedRaycastWalk::~SharedRaycastWalk()
{
    g_SharedWalk = m_Previous;
    ListPool<Component*>::Release(m_Scratch);
    ListPool<Component*>::Release(m_Components);
    ListPool<std::int32_t>::Release(m_Ends);
    ListPool<Transform*>::Release(m_Parents);
    ListPool<Transform*>::Release(m_Transforms);
}

SharedRaycastWalk* SharedRaycastWalk::Usable()
{
    // Looks only at the innermost walk. When that one may no longer be used the answer is null,
    // even if an outer walk is still usable.
    return g_SharedWalk != nullptr && g_SharedWalk->m_Usable ? g_SharedWalk : nullptr;
}

bool SharedRaycastWalk::Level(Transform* transform, std::int32_t& first, std::int32_t& end, Transform*& parent)
{
    // The latest levels first: graphics of one parent come together in the registry.
    for (std::int32_t i = m_Transforms->m_Size - 1; i >= 0; --i)
    {
        if (m_Transforms->Data()[i] != transform)
            continue;
        // The components of all levels lie in one flat list, and m_Ends holds where each level
        // stops. With two components on level 0 and three on level 1 the ends are 2 and 5, so
        // level 1 covers the indices 2 up to but not including 5.
        first = i == 0 ? 0 : m_Ends->Data()[i - 1];
        end = m_Ends->Data()[i];
        parent = m_Parents->Data()[i];
        return true;
    }
    // Levels already recorded are still found once the limit is reached. Only a new transform is
    // refused, and the caller then reads that one itself.
    if (m_Transforms->m_Size >= kSharedWalkLevels)
        return false;
    m_Scratch->Clear();
    transform->GetComponentsForList(Component::ManagedClass(), m_Scratch);
    parent = transform->get_parent();
    first = m_Components->m_Size;
    for (std::int32_t i = 0; i < m_Scratch->m_Size; ++i)
    {
        Component* component = m_Scratch->Data()[i];
        if (Alive(component) && IsWalkComponent(component))
            m_Components->Add(component);
    }
    end = m_Components->m_Size;
    // The three lists are parallel, one entry each per level, and the lookup above depends on it.
    // An addition to one needs an addition to the others.
    m_Transforms->Add(transform);
    m_Parents->Add(parent);
    m_Ends->Add(end);
    return true;
}

bool Graphic::Raycast(Vector2 screenPoint, Camera* eventCamera)
{
    // Walks from the graphic up through its ancestors and asks the filters on the way; a single
    // refusal rejects the point. If the walk ends at the root or at a canvas with its own sorting,
    // the point is accepted.
    if (!get_isActiveAndEnabled())
        return false;
    bool ignoreParentGroups = false;
    bool keepWalking = true;
    bool accepted = true;
    scripting::List<Component*>* components = ListPool<Component*>::Acquire();
    Transform* own = get_transform();
    for (Transform* walk = own; accepted && Alive(walk);)
    {
        // The level's components: the graphic's own read afresh, an ancestor's from the cast's
        // shared levels while they may be used.
        scripting::List<Component*>* list = components;
        std::int32_t first = 0, end = 0;
        Transform* parent = nullptr;
        bool haveParent = false;
        SharedRaycastWalk* shared = walk != own ? SharedRaycastWalk::Usable() : nullptr;
        if (shared != nullptr && shared->Level(walk, first, end, parent))
        {
            haveParent = true;
            list = shared->Components();
        }
        else
        {
            components->Clear();
            walk->GetComponentsForList(Component::ManagedClass(), components);
            end = components->m_Size;
        }
        // By index: a filter's code may grow the shared list (a nested cast) while this runs.
        for (std::int32_t i = first; i < end; ++i)
        {
            Component* component = list->Data()[i];
            if (!Alive(component))
                continue;
            // Such a canvas ends the walk, but only after its level is done: the flag is read
            // behind the loop, so filters sitting beside the canvas still have their say.
            if (component->m_Class == Canvas::ManagedClass() &&
                static_cast<Canvas*>(component)->get_overrideSorting())
                keepWalking = false;
            if (!scripting::ClassIsSubclassOf(component->m_Class, IRaycastFilter::ManagedClass(), true))
                continue;
            if (component->m_Class == CanvasGroup::ManagedClass())
            {
                // The group that asks to ignore its parents is itself still consulted. Only canvas
                // groups met after it are skipped, while other kinds of filter further up are
                // asked as before.
                if (ignoreParentGroups)
                    continue;
                ignoreParentGroups = static_cast<CanvasGroup*>(component)->get_ignoreParentGroups();
            }
            // Foreign filter code may move, add or destroy objects, after which recorded levels
            // might no longer describe the hierarchy. Sharing is therefore stopped before the
            // filter runs and not after it.
            if (!FilterOnlyReads(component))
            {
                if (SharedRaycastWalk* open = SharedRaycastWalk::Usable())
                    open->StopSharing();
            }
            if (!FilterAcceptsRaycast(component, screenPoint, eventCamera))
            {
                accepted = false;
                break;
            }
        }
        if (!accepted || !keepWalking)
            break;
        // The parent is read after the filters have run, or taken from the level recorded for this
        // cast.
        walk = haveParent ? parent : walk->get_parent();
    }
    ListPool<Component*>::Release(components);
    return accepted;
}

void Graphic::SetMaterialDirty()
{
    // Requests made while the graphic is not operational are dropped and not stored; OnEnable
    // marks everything dirty again. The listeners come last, so they see the flag set and the
    // rebuild queued.
    if (!IsOperational())
        return;
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    if (m_MaterialDirtyListeners != nullptr)
        m_MaterialDirtyListeners->Invoke();
}

void Graphic::SetLayoutDirty()
{
    if (!IsOperational())
        return;
    // Layout has no dirty flag of its own here. The request goes straight to the rebuilder, while
    // vertices and material are flagged and wait for Rebuild.
    LayoutRootRebuilder::MarkForRebuild(get_rectTransform());
    if (m_LayoutDirtyListeners != nullptr)
        m_LayoutDirtyListeners->Invoke();
}

namespace
{
using DirtyListeners = Events::EngineDelegate<>;

// Combining yields a new delegate, so the field is taken by reference and reassigned. Removing the
// last callback leaves null, which is why the callers test the field before invoking it.
void AddListener(DirtyListeners*& listeners, DirtyListeners* callback)
{
    listeners = static_cast<DirtyListeners*>(scripting::Delegate::Combine(listeners, callback));
}

void RemoveListener(DirtyListeners*& listeners, DirtyListeners* callback)
{
    listeners = static_cast<DirtyListeners*>(scripting::Delegate::Remove(listeners, callback));
}
} // namespace

void Graphic::AddLayoutDirtyListener(DirtyListeners* callback)
{
    AddListener(m_LayoutDirtyListeners, callback);
}

void Graphic::RemoveLayoutDirtyListener(DirtyListeners* callback)
{
    RemoveListener(m_LayoutDirtyListeners, callback);
}

void Graphic::AddVerticesDirtyListener(DirtyListeners* callback)
{
    AddListener(m_VerticesDirtyListeners, callback);
}

void Graphic::RemoveVerticesDirtyListener(DirtyListeners* callback)
{
    RemoveListener(m_VerticesDirtyListeners, callback);
}

void Graphic::AddMaterialDirtyListener(DirtyListeners* callback)
{
    AddListener(m_MaterialDirtyListeners, callback);
}

void Graphic::RemoveMaterialDirtyListener(DirtyListeners* callback)
{
    RemoveListener(m_MaterialDirtyListeners, callback);
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::UpdateMaterialBody()
{
    if (!IsOperational())
        return;
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        return;
    renderer->set_materialCount(1);
    // The material passes through the modifiers on the object each time it is uploaded, so a
    // modifier whose result changes needs SetMaterialDirty to be seen.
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
    // NaN is unequal to itself, so without the second test a colour holding a NaN would never
    // count as reached.
    auto same = [](float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    if (same(current.r, targetColor.r) && same(current.g, targetColor.g) && same(current.b, targetColor.b) &&
        same(current.a, targetColor.a))
    {
        // The renderer already shows the target, but an earlier tween may still be running and
        // would carry the colour away again, so it is stopped.
        m_ColorTweenRunner->Stop();
        return;
    }
    ColorTween tween{};
    tween.set_duration(duration);
    tween.set_startColor(renderer->GetColor());
    tween.set_targetColor(targetColor);
    // The tween drives SetRendererColor on this graphic, which changes the renderer's colour and
    // leaves m_Color alone. A fade therefore needs no new vertices, and it is the renderer's
    // colour, not m_Color, that the next fade starts from.
    scripting::MethodRecord* setter =
        scripting::ClassFindMethodOf<&Graphic::SetRendererColor>(Graphic::ManagedClass());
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
}

Mesh* Graphic::get_workerMesh()
{
    // One mesh is shared by all graphics, so its contents last only until the next graphic is
    // built. It is created on first use and again if it was destroyed.
    GraphicStatics* shared = Shared();
    if (!Alive(shared->s_WorkerMesh))
    {
        Mesh* mesh = static_cast<Mesh*>(scripting::ObjectNew(Mesh::ManagedClass()));
        mesh->Construct();
        mesh->set_name(scripting::StringNew(kWorkerMeshName));
        mesh->set_hideFlags(HideFlags::HideAndDontSave);
        mesh->MarkDynamic();
        shared->s_WorkerMesh = mesh;
    }
    return shared->s_WorkerMesh;
}

void Graphic::DestroyWorkerMesh()
{
    GraphicStatics* shared = Shared();
    if (Alive(shared->s_WorkerMesh))
        Object::DestroyImmediate(shared->s_WorkerMesh);
    // Clearing the pointer lets get_workerMesh make a new mesh on the next request.
    shared->s_WorkerMesh = nullptr;
}

VertexHelper* Graphic::get_vertexHelper()
{
    // Shared like the worker mesh, so whatever the last graphic wrote may still be in it. Code
    // that fills it has to clear it first, as the mesh builders here do.
    GraphicStatics* shared = Shared();
    if (shared->s_VertexHelper == nullptr)
        shared->s_VertexHelper = VertexHelper::New();
    return shared->s_VertexHelper;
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
    // Counted before the operational check, so the counter also covers requests that cause no
    // rebuild.
    ++m_RedrawRequests;
    if (!IsOperational())
        return;
    m_VerticesDirty = true;
    CanvasUpdateRegistry::RegisterCanvasElementForGraphicRebuild(this);
    if (m_VerticesDirtyListeners != nullptr)
        m_VerticesDirtyListeners->Invoke();
}

Rect Graphic::GetPixelAdjustedRect()
{
    RectTransform* rectTransform = get_rectTransform();
    if (rectTransform == nullptr)
        return Rect{0.0f, 0.0f, 0.0f, 0.0f};
    return CanvasSnaps() ? RectTransformUtility::PixelAdjustRect(rectTransform, get_canvas())
                         : rectTransform->get_rect();
}

void Graphic::OnPopulateMeshBody(VertexHelper* vh)
{
    const Rect r = GetPixelAdjustedRect();
    vh->Clear();
    AppendQuad(vh, Vector2{r.m_XMin, r.m_YMin}, Vector2{r.m_XMin + r.m_Width, r.m_YMin + r.m_Height},
               ToColor32(get_color()), Vector2{0.0f, 0.0f}, Vector2{1.0f, 1.0f});
}

void Graphic::Rebuild(CanvasUpdateStage stage)
{
    CanvasRenderer* renderer = get_canvasRenderer();
    // Work is done only in the stage before rendering. For a culled renderer the flags stay set,
    // and OnCullingChanged queues the graphic again later.
    if (stage != CanvasUpdateStage::BeforeRender || (renderer != nullptr && renderer->get_cull()))
        return;
    if (m_VerticesDirty)
    {
        UpdateGeometry();
        // Cleared after the update: if building the mesh raises, the graphic stays dirty. It also
        // means that a dirty mark made during the update is wiped with it.
        m_VerticesDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateGeometryBody()
{
    if (m_UseLegacyMeshGeneration)
        DoLegacyMeshGeneration();
    else
        DoMeshGeneration();
}

namespace
{
// A rect of negative size has no geometry: the mesh is uploaded empty.
bool HasGeometry(RectTransform* rectTransform)
{
    const Rect rect = rectTransform->get_rect();
    // A rect of size 0 still counts as having geometry. Only negative sizes, and NaN, which fails
    // both comparisons, are turned away.
    return rect.m_Width >= 0.0f && rect.m_Height >= 0.0f;
}

// Populates the target (the shared helper or the shared mesh) with the graphic's geometry, or
// clears it when the rect has none, then lets every mesh modifier on the object rewrite it through
// its overload for the target (`Slot`), in component order; a modifier without one changes nothing.
template <auto Slot, class Target>
void PopulateAndModify(Graphic* graphic, Target* target, bool drawn)
{
    // The target is shared, so a graphic without geometry has to empty it; otherwise the vertices
    // of the graphic built before would be uploaded. The modifiers run in both cases and may add
    // geometry of their own.
    if (drawn)
        graphic->OnPopulateMesh(target);
    else
        target->Clear();
    scripting::List<Component*>* modifiers = ListPool<Component*>::Acquire();
    graphic->GetComponentsForList(IMeshModifier::ManagedClass(), modifiers);
    for (std::int32_t i = 0; i < modifiers->m_Size; ++i)
    {
        Component* modifier = modifiers->Data()[i];
        const MeshModifierVirtuals& ops = scripting::VirtualsOf<MeshModifierVirtuals>(modifier);
        if (ops.*Slot != nullptr)
            (ops.*Slot)(modifier, target);
    }
    ListPool<Component*>::Release(modifiers);
}

// Hands the graphic's canvas renderer the mesh `build` (told whether the rect has geometry) made;
// nothing without a renderer or a rect transform. A build that raises (too many vertices) leaves
// the renderer's mesh as it was.
template <class Build>
void UploadGeometry(Graphic* graphic, Build build)
{
    CanvasRenderer* renderer = graphic->get_canvasRenderer();
    RectTransform* rectTransform = graphic->get_rectTransform();
    if (renderer == nullptr || rectTransform == nullptr)
        return;
    // The build finishes before the renderer is touched, and the counter goes up after the upload,
    // so a build that raises is not counted.
    renderer->SetMesh(build(HasGeometry(rectTransform)));
    ++graphic->m_Rebuilds;
}
} // namespace

void Graphic::DoMeshGeneration()
{
    UploadGeometry(this,
                   [this](bool drawn)
                   {
                       VertexHelper* vh = get_vertexHelper();
                       // The modifiers work on the vertex helper here, and the mesh is filled once
                       // from their combined result.
                       PopulateAndModify<&MeshModifierVirtuals::ModifyMesh>(this, vh, drawn);
                       Mesh* mesh = get_workerMesh();
                       vh->FillMesh(mesh);
                       return mesh;
                   });
}

void Graphic::DoLegacyMeshGeneration()
{
    UploadGeometry(this,
                   [this](bool drawn)
                   {
                       // On this path the modifiers receive the finished mesh and not the helper,
                       // so one that implements only the helper overload has no effect.
                       Mesh* mesh = get_workerMesh();
                       PopulateAndModify<&MeshModifierVirtuals::ModifyMeshOfMesh>(this, mesh, drawn);
                       return mesh;
                   });
}

void Graphic::OnPopulateMeshOfMeshBody(Mesh* mesh)
{
    // Bridges the two paths: a graphic that only overrides the helper overload still works with
    // mesh generation, because its vertices are built in the shared helper and then copied over.
    VertexHelper* vh = get_vertexHelper();
    OnPopulateMesh(vh);
    vh->FillMesh(mesh);
}

void Graphic::set_colorBody(Color value)
{
    // The colour is written into the vertices, so a change needs a new mesh but neither a new
    // material nor a layout pass.
    if (SetPropertyUtility::SetColor(m_Color, value))
        SetVerticesDirty();
}

RectTransform* CachedRectTransform(Component* owner, RectTransform*& cache)
{
    if (!Object::op_Implicit(cache))
    {
        // The class is compared exactly before the cast. An owner with a plain transform gets null
        // and is looked up again on the next call, so a rect transform it receives later is picked
        // up.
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
    // Has to follow the base call, because Graphic::Construct switches the flag on. Images build
    // through the vertex helper.
    m_UseLegacyMeshGeneration = false;
    m_FillCenter = true;
    m_FillMethod = FillMethod::Radial360;
    m_FillAmount = 1.0f;
    m_FillClockwise = true;
}

void Image::set_sprite(Sprite* value)
{
    if (!SetPropertyUtility::SetClass(m_Sprite, value))
        return;
    // Size, mesh and texture may all depend on the sprite, so nothing less than a full update will
    // do. The same holds for the override sprite below.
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

Sprite* Image::get_effectiveSprite()
{
    // The override wins while it is alive. The other branch can return null or a destroyed sprite,
    // so callers check the result.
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
    // The flag tells whether the image is on the waiting list, which saves a search of the list
    // for images that never waited. Flag and list have to change together.
    if (!m_AwaitingAtlas)
        return;
    RemoveAwaitingImage(this);
    m_AwaitingAtlas = false;
}

void Image::RemoveAwaitingImage(Image* image)
{
    if (scripting::List<Image*>* waiting = ImagesAwaitingAtlas())
        waiting->Remove(image);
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
    Sprite* sprite = get_effectiveSprite();
    // An image already waiting is not added twice. It stays listed if its sprite is exchanged
    // meanwhile, since OnAtlasRegistered asks for the sprite in effect at that time.
    if (m_AwaitingAtlas || !Alive(sprite) || Alive(sprite->get_texture()))
        return;
    AddAwaitingImage(this);
    m_AwaitingAtlas = true;
}

void Image::AddAwaitingImage(Image* image)
{
    ImageStatics* statics = scripting::StaticsOf<Image, ImageStatics>();
    // The engine event is subscribed to once for all images, with a handler that has no target
    // object. The flag is set only after the handler was found, so a failed lookup is tried again
    // with the next image.
    if (!statics->s_AtlasHookInstalled)
    {
        scripting::MethodRecord* handler =
            scripting::ClassFindMethodOf<&Image::OnAtlasRegistered>(ManagedClass());
        if (handler != nullptr)
        {
            U2D::SpriteAtlasManager::add_atlasRegistered(
                scripting::DelegateNew(U2D::SpriteAtlasAction::ManagedClass(), nullptr, handler, nullptr));
            statics->s_AtlasHookInstalled = true;
        }
    }
    ImagesAwaitingAtlas()->Add(image);
}

void Image::OnAtlasRegistered(U2D::SpriteAtlas* atlas)
{
    if (!Alive(atlas))
        return;
    scripting::List<Image*>* waiting = ImagesAwaitingAtlas();
    // Going backwards means that removing an entry shifts only those already visited.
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
        if (!atlas->CanBindTo(image->get_effectiveSprite()))
            continue;
        // The image leaves the list and loses its flag before it is marked dirty, so code run by
        // the dirty listeners can put it back on the list if it has to wait again.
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

void Image::set_preserveAspect(bool value)
{
    if (SetPropertyUtility::SetStruct(m_PreserveAspect, value))
        SetVerticesDirty();
}

void Image::set_fillMethod(FillMethod value)
{
    if (!SetPropertyUtility::SetStruct(m_FillMethod, value))
        return;
    SetVerticesDirty();
    // What an origin means depends on the method: 1 is the far edge for a horizontal fill but one
    // of four corners or sides for a radial one. The old value is not carried over.
    m_FillOrigin = 0;
}

void Image::set_fillAmount(float value)
{
    // Clamped before it is compared, so setting 1.5 on an image already at 1 changes nothing and
    // causes no rebuild.
    if (SetPropertyUtility::SetStruct(m_FillAmount, Clamp01(value)))
        SetVerticesDirty();
}

void Image::set_fillClockwise(bool value)
{
    if (SetPropertyUtility::SetStruct(m_FillClockwise, value))
        SetVerticesDirty();
}

void Image::set_fillOrigin(std::int32_t value)
{
    if (SetPropertyUtility::SetStruct(m_FillOrigin, value))
        SetVerticesDirty();
}

void Image::OnAfterDeserialize()
{
    // Linear fills know the origins 0 and 1, radial ones 0 to 3. A stored 3 is kept for a radial
    // method but becomes 0 for a horizontal one.
    const bool linear = m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical;
    if (m_FillOrigin < 0 || (linear && m_FillOrigin > 1) || m_FillOrigin > 3)
        m_FillOrigin = 0;
    m_FillAmount = Clamp01(m_FillAmount);
}

bool Image::get_hasBorder()
{
    Sprite* sprite = get_effectiveSprite();
    if (!Alive(sprite))
        return false;
    const Vector4 border = sprite->get_border();
    return border.x * border.x + border.y * border.y + border.z * border.z + border.w * border.w > 0.0f;
}

float Image::get_pixelsPerUnit()
{
    Sprite* sprite = get_effectiveSprite();
    // A scale of 0 or below (or a broken one) would make borders and tile sizes infinite or flip
    // them: such a scale counts as the usual 100 pixels per unit.
    auto usable = [](float value)
    { return std::isfinite(value) && value > 0.0f ? value : kDefaultPixelsPerUnit; };
    // The result is sprite pixels per rect unit. A sprite of 200 pixels per unit under a canvas
    // reference of 100 gives 2, so 64 pixels cover 32 units. Borders, padding and tile sizes are
    // divided by it.
    const float spritePixelsPerUnit =
        usable(Alive(sprite) ? sprite->get_pixelsPerUnit() : kDefaultPixelsPerUnit);
    float reference = kDefaultPixelsPerUnit;
    if (Canvas* canvas = GetComponentInParent<Canvas>(); Alive(canvas))
        reference = usable(canvas->get_referencePixelsPerUnit());
    // A sprite of a tiny scale over a large reference would make its pixels infinitely large in
    // the rect (borders and tiles overflow); it is drawn at 10,000 units per pixel at most.
    return std::max(spritePixelsPerUnit / reference, kMinPixelsPerUnitRatio);
}

Texture* Image::get_mainTextureOfImage()
{
    Sprite* sprite = get_effectiveSprite();
    if (Alive(sprite))
    {
        // A sprite waiting for its atlas draws white until the atlas binds it.
        Texture2D* texture = sprite->get_texture();
        return Alive(texture) ? static_cast<Texture*>(texture) : Texture2D::get_whiteTexture();
    }
    // Without a sprite the texture of the material is used, and white if that has none either.
    if (Material* material = get_material(); Alive(material))
        if (Texture* texture = material->get_mainTexture(); Alive(texture))
            return texture;
    return Texture2D::get_whiteTexture();
}

void Image::SetNativeSize()
{
    Sprite* sprite = get_effectiveSprite();
    RectTransform* rectTransform = get_rectTransform();
    if (!Alive(sprite) || rectTransform == nullptr)
        return;
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect rect = sprite->get_rect();
    // The size delta is measured against the distance between the anchors. Only with both anchors
    // on one point is it the real size, so they are joined before it is set.
    rectTransform->set_anchorMax(rectTransform->get_anchorMin());
    rectTransform->set_sizeDelta(Vector2{rect.m_Width / pixelsPerUnit, rect.m_Height / pixelsPerUnit});
    SetAllDirty();
}

Vector2 Image::PreferredSize()
{
    Sprite* sprite = get_effectiveSprite();
    if (!Alive(sprite))
        return Vector2{0.0f, 0.0f};
    const float pixelsPerUnit = get_pixelsPerUnit();
    // Sliced and tiled images can shrink until little more than their borders is left, so they ask
    // for the sprite's minimum size. The other types ask for the whole sprite.
    if (m_Type == ImageType::Sliced || m_Type == ImageType::Tiled)
    {
        const Vector2 border = Sprites::DataUtility::GetMinSize(sprite);
        return Vector2{border.x / pixelsPerUnit, border.y / pixelsPerUnit};
    }
    const Rect rect = sprite->get_rect();
    return Vector2{rect.m_Width / pixelsPerUnit, rect.m_Height / pixelsPerUnit};
}

void Image::OnPopulateMeshOfImage(VertexHelper* vh)
{
    vh->Clear();
    Sprite* sprite = get_effectiveSprite();
    if (!Alive(sprite))
    {
        // Without a sprite the type and the fill settings have no effect: the plain coloured quad
        // of Graphic is drawn.
        OnPopulateMeshBody(vh);
        return;
    }
    switch (m_Type)
    {
        case ImageType::Simple:
            BuildSimpleMesh(vh, m_PreserveAspect);
            break;
        case ImageType::Sliced:
            BuildSlicedMesh(vh);
            break;
        case ImageType::Tiled:
            BuildTiledMesh(vh);
            break;
        case ImageType::Filled:
            BuildFilledMesh(vh, m_PreserveAspect);
            break;
    }
}

// Returns left, bottom, right and top of the quad without the sprite's transparent padding. For a
// sprite 100 wide with padding 10 on the left and 20 on the right, the fractions are 0.1 and 0.8,
// so in a rect 200 wide the quad runs from 20 to 160. The sprite must be alive.
Vector4 Image::GetDrawingBounds(bool preserveAspect)
{
    Sprite* sprite = get_effectiveSprite();
    const Vector4 padding = sprite->GetPadding();
    const Rect spriteRect = sprite->get_rect();
    const Vector2 size{spriteRect.m_Width, spriteRect.m_Height};
    // Whole pixels, halves to even.
    const float w = std::nearbyint(size.x), h = std::nearbyint(size.y);
    // The padding as fractions of the sprite; a sprite without size is drawn over the whole rect.
    const float f0 = w > 0.0f ? padding.x / w : 0.0f, f1 = h > 0.0f ? padding.y / h : 0.0f;
    const float f2 = w > 0.0f ? (w - padding.z) / w : 1.0f, f3 = h > 0.0f ? (h - padding.w) / h : 1.0f;
    Rect r = GetPixelAdjustedRect();
    // A sprite without a positive, finite width and height has no aspect to keep.
    const float spriteAspect = size.x / size.y;
    if (preserveAspect && size.x > 0.0f && size.y > 0.0f && std::isfinite(spriteAspect) &&
        spriteAspect > 0.0f)
    {
        const Vector2 pivot = get_rectTransform()->get_pivot();
        const float spriteRatio = spriteAspect;
        const float rectRatio = r.m_Width / r.m_Height;
        // The side with room to spare is shortened and the pivot divides the gap. A 200 x 50
        // sprite in a 100 x 100 rect has ratio 4 against 1: the height becomes 25, and with a
        // pivot of 0.5 the bottom edge moves up by 37.5.
        if (spriteRatio > rectRatio)
        {
            const float old = r.m_Height;
            // Divided rather than multiplied by the inverse, which overflows for a very flat sprite.
            r.m_Height = r.m_Width / spriteRatio;
            r.m_YMin += (old - r.m_Height) * pivot.y;
        }
        else
        {
            const float old = r.m_Width;
            r.m_Width = r.m_Height * spriteRatio;
            r.m_XMin += (old - r.m_Width) * pivot.x;
        }
    }
    return Vector4{r.m_XMin + r.m_Width * f0, r.m_YMin + r.m_Height * f1, r.m_XMin + r.m_Width * f2,
                   r.m_YMin + r.m_Height * f3};
}

void Image::BuildSimpleMesh(VertexHelper* vh, bool preserveAspect)
{
    const Vector4 v = GetDrawingBounds(preserveAspect);
    const Vector4 uv = get_effectiveSprite()->GetOuterUVs();
    AppendQuad(vh, Vector2{v.x, v.y}, Vector2{v.z, v.w}, ToColor32(m_Color), Vector2{uv.x, uv.y},
               Vector2{uv.z, uv.w});
}

void Image::BuildTiledMesh(VertexHelper* vh)
{
    Sprite* sprite = get_effectiveSprite();
    const Vector4 outer = sprite->GetOuterUVs();
    const Vector4 inner = sprite->GetInnerUVs();
    const Vector4 spriteBorder = SpriteBorder(sprite);
    const Rect spriteRect = sprite->get_rect();
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Rect rect = GetPixelAdjustedRect();
    // The tile is the sprite without its borders, in rect units: 64 pixels with borders of 16 on
    // both sides and a ratio of 1 give 32. It uses the sprite's border and not the fitted one, so
    // tiles keep their size when the borders are squeezed.
    float tileWidth = (spriteRect.m_Width - spriteBorder.x - spriteBorder.z) / pixelsPerUnit;
    float tileHeight = (spriteRect.m_Height - spriteBorder.y - spriteBorder.w) / pixelsPerUnit;
    const Vector4 border =
        FitBordersToRect(Divided(spriteBorder, pixelsPerUnit), rect, get_rectTransform()->get_rect());
    const Vector2 uvMin{inner.x, inner.y};
    const Vector2 uvMax{inner.z, inner.w};
    // These are offsets from the corner of the rect; `at` adds the rect's position when a quad is
    // emitted. They bound the region between the borders.
    const float xMin = border.x, xMax = rect.m_Width - border.z;
    const float yMin = border.y, yMax = rect.m_Height - border.w;
    const Vector2 pos{rect.m_XMin, rect.m_YMin};
    auto at = [pos](float x, float y) { return Vector2{x + pos.x, y + pos.y}; };
    // A sprite without a centre is stretched once.
    if (!(tileWidth > 0.0f))
        tileWidth = xMax - xMin;
    if (!(tileHeight > 0.0f))
        tileHeight = yMax - yMin;
    const bool hasBorder = get_hasBorder();

    // A sprite still waiting for its atlas has no texture to ask: it is tiled as quads.
    Texture2D* texture = sprite->get_texture();
    if (!hasBorder && !sprite->get_packed() && Alive(texture) && texture->get_wrapMode() == 0)
    {
        if (!m_FillCenter)
            return;
        // One quad is enough when the texture itself repeats. A region of 250 with tiles of 100
        // gives a scale of 2.5, so UVs from 0 to 1 run on to 2.5. A packed sprite shares its
        // texture with others, so its UVs may not leave its own area and it is tiled as quads.
        const Vector2 uvScale{(xMax - xMin) / tileWidth, (yMax - yMin) / tileHeight};
        AppendQuad(vh, at(xMin, yMin), at(xMax, yMax), ToColor32(m_Color),
                   Vector2{uvMin.x * uvScale.x, uvMin.y * uvScale.y},
                   Vector2{uvMax.x * uvScale.x, uvMax.y * uvScale.y});
        return;
    }

    double countW = 0.0, countH = 0.0;
    // With neither a centre nor a border the counts stay 0, no error is logged and no quads are
    // emitted.
    if (m_FillCenter || hasBorder)
    {
        countW = TileCount(xMax - xMin, tileWidth);
        countH = TileCount(yMax - yMin, tileHeight);
        if (CapTileCounts(countW, countH, m_FillCenter, hasBorder))
        {
            std::string text = kTooManyTilesHead;
            std::string name;
            if (scripting::String* objectName = get_name())
                scripting::StringToUtf8(objectName, name);
            text += name;
            text += kTooManyTilesTail;
            Debug::LogErrorWithContext(scripting::StringNew(text.c_str()), this);
            // Fewer tiles have to cover the same region, so each one grows: 1000 units over 50
            // remaining tiles makes them 20 wide.
            if (countW > 0.0)
                tileWidth = (xMax - xMin) / float(countW);
            if (countH > 0.0)
                tileHeight = (yMax - yMin) / float(countH);
        }
    }
    // Converted only after the cap, since an uncapped count may lie far beyond what an integer
    // holds.
    const std::int64_t nW = std::int64_t(countW), nH = std::int64_t(countH);
    // The tile's far edge and the UV there: the last tile is cut at the region's edge, its UV in
    // proportion.
    auto cut = [](float low, float high, float limit, float uvLow, float uvHigh, float& uvCut)
    {
        if (high > limit)
        {
            // A tile from 64 to 96 with the region ending at 80 shows half of its texture, so its
            // UV ends midway between uvLow and uvHigh. uvCut is written only when a tile is cut;
            // otherwise it keeps the value the caller gave it.
            uvCut = uvLow + (uvHigh - uvLow) * (limit - low) / (high - low);
            return limit;
        }
        return high;
    };
    // Without tiles across there is no centre to fill: the rows alone, however many the height
    // asks for, would emit nothing.
    if (m_FillCenter && nW > 0 && nH > 0)
    {
        Vector2 clipped = uvMax;
        for (std::int64_t j = 0; j < nH; ++j)
        {
            // Edges are computed from the index and not by adding up, so the far edge of one tile
            // and the near edge of the next come from the same expression and leave no seam.
            const float y1 = yMin + float(j) * tileHeight;
            const float y2 = cut(y1, yMin + float(j + 1) * tileHeight, yMax, uvMin.y, uvMax.y, clipped.y);
            // The last column of the row before may have left a shortened U here, and `cut` does
            // not restore it.
            clipped.x = uvMax.x;
            for (std::int64_t i = 0; i < nW; ++i)
            {
                const float x1 = xMin + float(i) * tileWidth;
                const float x2 = cut(x1, xMin + float(i + 1) * tileWidth, xMax, uvMin.x, uvMax.x, clipped.x);
                AppendQuad(vh, at(x1, y1), at(x2, y2), ToColor32(m_Color), uvMin, clipped);
            }
        }
    }
    if (!hasBorder)
        return;
    Vector2 clipped = uvMax;
    for (std::int64_t j = 0; j < nH; ++j)
    {
        const float y1 = yMin + float(j) * tileHeight;
        const float y2 = cut(y1, yMin + float(j + 1) * tileHeight, yMax, uvMin.y, uvMax.y, clipped.y);
        // The side strips use the UVs between the outer and the inner border across, and repeat up
        // the side with the same rows as the centre, so their tiles line up with it.
        AppendQuad(vh, at(0.0f, y1), at(xMin, y2), ToColor32(m_Color), Vector2{outer.x, uvMin.y},
                   Vector2{uvMin.x, clipped.y});
        AppendQuad(vh, at(xMax, y1), at(rect.m_Width, y2), ToColor32(m_Color), Vector2{uvMax.x, uvMin.y},
                   Vector2{outer.z, clipped.y});
    }
    clipped = uvMax;
    for (std::int64_t i = 0; i < nW; ++i)
    {
        const float x1 = xMin + float(i) * tileWidth;
        const float x2 = cut(x1, xMin + float(i + 1) * tileWidth, xMax, uvMin.x, uvMax.x, clipped.x);
        AppendQuad(vh, at(x1, 0.0f), at(x2, yMin), ToColor32(m_Color), Vector2{uvMin.x, outer.y},
                   Vector2{clipped.x, uvMin.y});
        AppendQuad(vh, at(x1, yMax), at(x2, rect.m_Height), ToColor32(m_Color), Vector2{uvMin.x, uvMax.y},
                   Vector2{clipped.x, outer.w});
    }
    // The four corners are emitted once each, whatever the tile counts, and account for the fixed
    // 4 in TiledQuads.
    AppendQuad(vh, at(0.0f, 0.0f), at(xMin, yMin), ToColor32(m_Color), Vector2{outer.x, outer.y},
               Vector2{uvMin.x, uvMin.y});
    AppendQuad(vh, at(xMax, 0.0f), at(rect.m_Width, yMin), ToColor32(m_Color), Vector2{uvMax.x, outer.y},
               Vector2{outer.z, uvMin.y});
    AppendQuad(vh, at(0.0f, yMax), at(xMin, rect.m_Height), ToColor32(m_Color), Vector2{outer.x, uvMax.y},
               Vector2{uvMin.x, outer.w});
    AppendQuad(vh, at(xMax, yMax), at(rect.m_Width, rect.m_Height), ToColor32(m_Color),
               Vector2{uvMax.x, uvMax.y}, Vector2{outer.z, outer.w});
}

bool Image::CutQuadRadially(Vector3 positions[4], Vector3 uvs[4], float fill, bool invert,
                            std::int32_t corner)
{
    // False means that there is nothing to draw and the caller must skip the quad; NaN ends here
    // too. True means that the corners are ready, changed or not.
    if (!(fill >= 0.001f))
        return false;
    // Corners are taken modulo 4, so an origin set at run time never reaches past the quad.
    corner = ((corner % 4) + 4) % 4;
    // At odd corners the same turning direction runs the opposite way between the x and the y
    // axis, so the flag is flipped to keep clockwise the same for all corners.
    if ((corner & 1) == 1)
        invert = !invert;
    if (!invert && fill > 0.999f)
        return true;
    float angle = Clamp01(fill);
    // The inverted case measures the part to take away. A full fill then has angle 0, for which
    // the cut leaves the quad as it is, so the shortcut above can do without it.
    if (invert)
        angle = 1.0f - angle;
    angle *= 1.5707964f;
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    // Positions and UVs get the same cut with the same factors, so the remaining piece shows the
    // sprite undistorted.
    CutCornerRadially(positions, cos, sin, invert, corner);
    CutCornerRadially(uvs, cos, sin, invert, corner);
    return true;
}

void Image::BuildFilledMesh(VertexHelper* vh, bool preserveAspect)
{
    if (!(m_FillAmount >= 0.001f))
        return;
    Vector4 v = GetDrawingBounds(preserveAspect);
    const Vector4 outer = get_effectiveSprite()->GetOuterUVs();
    float tx0 = outer.x, ty0 = outer.y, tx1 = outer.z, ty1 = outer.w;
    if (m_FillMethod == FillMethod::Horizontal)
    {
        // Bounds and UVs are shortened alike. With a fill of 0.25, origin 1 and a quad from 0 to
        // 200, the quad starts at 150 and its U three quarters of the way along, so the sprite is
        // uncovered and not squeezed.
        const float fill = (tx1 - tx0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.x = v.z - (v.z - v.x) * m_FillAmount;
            tx0 = tx1 - fill;
        }
        else
        {
            v.z = v.x + (v.z - v.x) * m_FillAmount;
            tx1 = tx0 + fill;
        }
    }
    else if (m_FillMethod == FillMethod::Vertical)
    {
        const float fill = (ty1 - ty0) * m_FillAmount;
        if (m_FillOrigin == 1)
        {
            v.y = v.w - (v.w - v.y) * m_FillAmount;
            ty0 = ty1 - fill;
        }
        else
        {
            v.w = v.y + (v.w - v.y) * m_FillAmount;
            ty1 = ty0 + fill;
        }
    }
    const Vector4 t{tx0, ty0, tx1, ty1};
    Vector3* const verts = s_FillVerts;
    Vector3* const uvs = s_FillUVs;
    // Linear fills have already shortened v and t, so the whole quad is right for them. It also
    // serves a full fill of any method, and is the starting quad for the 90-degree cut.
    SetFillQuad(verts, uvs, v, t, 0.0f, 1.0f, 0.0f, 1.0f);
    const Color32 color = ToColor32(m_Color);
    if (m_FillAmount >= 1.0f || m_FillMethod == FillMethod::Horizontal ||
        m_FillMethod == FillMethod::Vertical)
    {
        AppendQuad(vh, verts, color, uvs);
        return;
    }
    // Stored origins outside 0..3 are repaired on load; one set at run time is wrapped.
    const std::int32_t origin = ((m_FillOrigin % 4) + 4) % 4;
    if (m_FillMethod == FillMethod::Radial90)
    {
        if (CutQuadRadially(verts, uvs, m_FillAmount, m_FillClockwise, origin))
            AppendQuad(vh, verts, color, uvs);
        return;
    }
    if (m_FillMethod == FillMethod::Radial180)
    {
        for (std::int32_t side = 0; side < 2; ++side)
        {
            const std::int32_t even = origin > 1 ? 1 : 0;
            float fx0 = 0.0f, fx1 = 1.0f, fy0 = 0.0f, fy1 = 1.0f;
            // Origins 0 and 2 split the quad into left and right halves, 1 and 3 into upper and
            // lower ones. For origins 2 and 3 the halves change places, so that side 0 is still
            // the one a clockwise fill reaches first.
            if (origin == 0 || origin == 2)
            {
                fx0 = side == even ? 0.0f : 0.5f;
                fx1 = side == even ? 0.5f : 1.0f;
            }
            else
            {
                fy0 = side == even ? 0.5f : 0.0f;
                fy1 = side == even ? 1.0f : 0.5f;
            }
            SetFillQuad(verts, uvs, v, t, fx0, fx1, fy0, fy1);
            // Each half takes its share of the doubled amount. At 0.75, clockwise, side 0 gets
            // 1.5, clamped to 1, and side 1 gets 0.5. Counter-clockwise the halves fill in the
            // opposite order.
            const float amount = Clamp01(m_FillClockwise ? m_FillAmount * 2.0f - float(side)
                                                         : m_FillAmount * 2.0f - float(1 - side));
            // The corner is the one both halves share at the middle of an edge. For origin 0 that
            // is bottom-right of the left half (3) and bottom-left of the right half (0); origins
            // 1, 2 and 3 give the middle of the left, top and right edges.
            if (CutQuadRadially(verts, uvs, amount, m_FillClockwise, (side + origin + 3) % 4))
                AppendQuad(vh, verts, color, uvs);
        }
        return;
    }
    if (m_FillMethod == FillMethod::Radial360)
    {
        for (std::int32_t c = 0; c < 4; ++c)
        {
            const float fx0 = c < 2 ? 0.0f : 0.5f, fx1 = c < 2 ? 0.5f : 1.0f;
            const float fy0 = (c == 0 || c == 3) ? 0.0f : 0.5f, fy1 = (c == 0 || c == 3) ? 0.5f : 1.0f;
            SetFillQuad(verts, uvs, v, t, fx0, fx1, fy0, fy1);
            // k is the quarter's turn in the clockwise order, shifted by the origin. At a fill of
            // 0.6 the amounts are 2.4 - k: the first two quarters are full, the third gets 0.4 and
            // the last falls to 0 and is dropped.
            const std::int32_t k = (c + origin) % 4;
            const float amount = Clamp01(m_FillClockwise ? m_FillAmount * 4.0f - float(k)
                                                         : m_FillAmount * 4.0f - float(3 - k));
            // The quarters run bottom-left, top-left, top-right, bottom-right, so the corner two
            // steps on is the one lying at the centre of the image, and all four cuts turn about
            // the same point.
            if (CutQuadRadially(verts, uvs, amount, m_FillClockwise, (c + 2) % 4))
                AppendQuad(vh, verts, color, uvs);
        }
    }
}

void Image::BuildSlicedMesh(VertexHelper* vh)
{
    if (!get_hasBorder())
    {
        BuildSimpleMesh(vh, false);
        return;
    }
    Sprite* sprite = get_effectiveSprite();
    const Vector4 outer = sprite->GetOuterUVs();
    const Vector4 inner = sprite->GetInnerUVs();
    const float pixelsPerUnit = get_pixelsPerUnit();
    const Vector4 padding = Divided(sprite->GetPadding(), pixelsPerUnit);
    const Rect rect = GetPixelAdjustedRect();
    const Vector4 adjusted =
        FitBordersToRect(Divided(SpriteBorder(sprite), pixelsPerUnit), rect, get_rectTransform()->get_rect());

    Vector2* const verts = s_SliceVerts;
    Vector2* const uvs = s_SliceUVs;
    // Four lines per axis bound a grid of nine cells. With a rect 100 wide, borders 10 and 20 and
    // no padding, they lie at 0, 10, 80 and 100: the outer columns keep their width and only the
    // middle one stretches. Padding moves the outermost lines inward, as no pixels are drawn
    // there.
    verts[0] = Vector2{rect.m_XMin + padding.x, rect.m_YMin + padding.y};
    verts[1] = Vector2{rect.m_XMin + adjusted.x, rect.m_YMin + adjusted.y};
    verts[2] = Vector2{rect.m_XMin + rect.m_Width - adjusted.z, rect.m_YMin + rect.m_Height - adjusted.w};
    verts[3] = Vector2{rect.m_XMin + rect.m_Width - padding.z, rect.m_YMin + rect.m_Height - padding.w};
    uvs[0] = Vector2{outer.x, outer.y};
    uvs[1] = Vector2{inner.x, inner.y};
    uvs[2] = Vector2{inner.z, inner.w};
    uvs[3] = Vector2{outer.z, outer.w};
    const Color32 color = ToColor32(m_Color);
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
        {
            // Cell (1, 1) is the centre; without it eight quads form a frame.
            if (!m_FillCenter && x == 1 && y == 1)
                continue;
            AppendQuad(vh, Vector2{verts[x].x, verts[y].y}, Vector2{verts[x + 1].x, verts[y + 1].y}, color,
                       Vector2{uvs[x].x, uvs[y].y}, Vector2{uvs[x + 1].x, uvs[y + 1].y});
        }
}

namespace
{
// Mathf.Repeat: t wrapped into 0..length (0 for an empty length).
float Repeat(float t, float length)
{
    if (!(length > 0.0f))
        return 0.0f;
    // Repeat(70, 32) is 70 - 2 * 32 = 6. The clamp catches rounding that would land slightly
    // outside the range.
    return std::clamp(t - std::floor(t / length) * length, 0.0f, length);
}

float InverseLerp(float a, float b, float value)
{
    // Equal ends give 0 instead of a division by zero.
    return a != b ? Clamp01((value - a) / (b - a)) : 0.0f;
}

// The engine's exception for a texture whose pixels cannot be read.
bool IsUnreadableTexture(scripting::Exception* exception)
{
    return exception != nullptr && exception->m_Class == DurezException::ManagedClass();
}
} // namespace

Material* Image::get_defaultAlphaSplitMaterial()
{
    ImageStatics* statics = scripting::StaticsOf<Image, ImageStatics>();
    if (!Alive(statics->s_DefaultAlphaSplitMaterial))
        statics->s_DefaultAlphaSplitMaterial = Canvas::GetETC1SupportedCanvasMaterial();
    return statics->s_DefaultAlphaSplitMaterial;
}

Material* Image::get_materialOfImage()
{
    if (Alive(m_Material))
        return m_Material;
    // A material set on the image wins. Otherwise a sprite that keeps its alpha in a second
    // texture needs the material that can read both, and other images share the default.
    if (Sprite* sprite = get_effectiveSprite();
        Alive(sprite) && Alive(sprite->get_associatedAlphaSplitTexture()))
        return get_defaultAlphaSplitMaterial();
    return get_defaultGraphicMaterial();
}

void Image::UpdateMaterialOfImage()
{
    UpdateMaterialBody();
    CanvasRenderer* renderer = get_canvasRenderer();
    if (renderer == nullptr)
        return;
    Sprite* sprite = get_effectiveSprite();
    if (!Alive(sprite))
    {
        // Without a sprite the alpha texture is cleared, so that one from a former sprite is not
        // applied to the plain quad.
        renderer->SetAlphaTexture(nullptr);
        return;
    }
    if (Texture2D* alpha = sprite->get_associatedAlphaSplitTexture(); Alive(alpha))
        renderer->SetAlphaTexture(alpha);
}

Vector2 Image::MapToSpriteSpace(Vector2 local, Rect rect)
{
    Sprite* sprite = get_effectiveSprite();
    const Rect spriteRect = sprite->get_rect();
    // The point is measured from the rect's bottom-left corner and the result is in sprite pixels.
    // These types are simply scaled: 50 in a rect 200 wide is pixel 16 of a sprite 64 wide.
    if (m_Type == ImageType::Simple || m_Type == ImageType::Filled)
        return Vector2{local.x * spriteRect.m_Width / rect.m_Width,
                       local.y * spriteRect.m_Height / rect.m_Height};
    const Vector4 border = SpriteBorder(sprite);
    const Vector4 adjusted = FitBordersToRect(Divided(border, get_pixelsPerUnit()), rect, rect);
    float* point[2] = {&local.x, &local.y};
    const float sizes[2] = {rect.m_Width, rect.m_Height};
    const float spriteSizes[2] = {spriteRect.m_Width, spriteRect.m_Height};
    const float lows[2] = {border.x, border.y}, highs[2] = {border.z, border.w};
    const float adjustedLows[2] = {adjusted.x, adjusted.y}, adjustedHighs[2] = {adjusted.z, adjusted.w};
    for (int axis = 0; axis < 2; ++axis)
    {
        float& p = *point[axis];
        const float size = sizes[axis], spriteSize = spriteSizes[axis];
        if (p <= adjustedLows[axis])
            continue;
        // Near the far edge the distance to that edge is kept: in a rect 200 wide with a sprite of
        // 64, the point 195 becomes 59, five from the end in both.
        if (size - p <= adjustedHighs[axis])
            p -= size - spriteSize;
        else if (m_Type == ImageType::Sliced)
            p = Lerp(lows[axis], spriteSize - highs[axis],
                     InverseLerp(adjustedLows[axis], size - adjustedHighs[axis], p));
        else
            p = Repeat(p - adjustedLows[axis], spriteSize - lows[axis] - highs[axis]) + lows[axis];
    }
    return local;
}

bool Image::AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera)
{
    const float threshold = m_AlphaHitTestMinimumThreshold;
    // A threshold of 0 or below, or NaN, switches the alpha test off and the whole rect is hit.
    // One above 1 refuses every point without reading a pixel.
    if (!(threshold > 0.0f))
        return true;
    if (threshold > 1.0f)
        return false;
    Sprite* sprite = get_effectiveSprite();
    if (!Alive(sprite))
        return true;
    // A sprite waiting for its atlas has no pixels to test yet.
    Texture2D* texture = sprite->get_texture();
    if (!Alive(texture) || texture->get_width() <= 0 || texture->get_height() <= 0)
        return true;
    RectTransform* rectTransform = get_rectTransform();
    Vector2 local{};
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera,
                                                                  local))
        return false;
    const Rect rect = rectTransform->get_rect();
    const Vector2 pivot = rectTransform->get_pivot();
    // The local point is measured from the pivot; adding the pivot's share of the size moves the
    // origin to the bottom-left corner, as MapToSpriteSpace expects.
    local.x += pivot.x * rect.m_Width;
    local.y += pivot.y * rect.m_Height;
    local = MapToSpriteSpace(local, rect);
    const Rect t = sprite->get_textureRect();
    auto along = [](float start, float size, float at, float textureSize)
    {
        // Becomes a coordinate in the whole texture: at 16 of a 64-pixel area that starts at 128
        // in a texture of 256, it is (128 + 16) / 256 = 0.5625. Lerp clamps the fraction, so
        // neighbouring sprites are not sampled. 0 / 0 is NaN, which the clamp would let through,
        // hence the check.
        const float fraction = at / size;
        return Lerp(start, start + size, std::isnan(fraction) ? 0.0f : fraction) / textureSize;
    };
    const float u = along(t.m_XMin, t.m_Width, local.x, float(texture->get_width()));
    const float v = along(t.m_YMin, t.m_Height, local.y, float(texture->get_height()));
    if (!std::isfinite(u) || !std::isfinite(v))
        return false;
    try
    {
        return texture->GetPixelBilinear(u, v).a >= threshold;
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        // Only the engine's exception is handled: the problem is logged and the image keeps
        // reacting over its whole rect. Anything else is passed on.
        if (!IsUnreadableTexture(carrier.Get()))
            throw;
        std::string message = kAlphaHitTestUnreadableHead;
        std::string reason;
        scripting::StringToUtf8(scripting::ExceptionGetMessage(carrier.Get()), reason);
        message += reason;
        Debug::LogErrorWithContext(scripting::StringNew(message.c_str()), this);
        return true;
    }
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
using RazezAraruz::EventSystems::UIComponentVirtuals;

namespace RazezAraruz::UI
{
Color Graphic::get_colorBody()
{
    return m_Color;
}

bool Graphic::get_useLegacyMeshGeneration()
{
    return m_UseLegacyMeshGeneration;
}

void Graphic::set_useLegacyMeshGeneration(bool value)
{
    m_UseLegacyMeshGeneration = value;
}

void Graphic::OnDidApplyAnimationProperties()
{
    // Animation can write the fields without going through the setters, so nothing tells which
    // part changed and everything is updated.
    SetAllDirty();
}

bool Graphic::get_raycastTarget()
{
    return m_RaycastTarget;
}

void Graphic::set_raycastTarget(bool value)
{
    m_RaycastTarget = value;
}

Material* Graphic::get_materialForRendering()
{
    return ApplyMaterialModifiers(get_material());
}

void Graphic::CrossFadeColor4(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
}

Color Graphic::CreateColorFromAlpha(float alpha)
{
    // Only the alpha counts. CrossFadeAlpha asks for the alpha channel alone, so the black does
    // not reach the renderer.
    return Color{0.0f, 0.0f, 0.0f, alpha};
}

// The member list is included twice, here for the definitions and in the class block below for the
// registration, with a macro choosing the form. A member added to the list is thus covered by
// both.
#define SCRIPTING_MEMBERS_DEFINE Graphic
#include "Managed/RazezAraruz.UI/Core/Graphic.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Graphic, kUINamespace, "Graphic", kUIFileName)
{
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Graphic.members.inc"
    builder.Implements<ICanvasElement>();
    // One managed WasDestroyed: the element interface's member and the behaviour's virtual.
    scripting::MethodRecord& isDestroyed =
        SCRIPTING_OVERRIDE_AS(CanvasElementVirtuals, WasDestroyed, WasDestroyedOfElement, "WasDestroyed");
    // Binds the second slot to the same method, so a call through either one gets the same answer.
    scripting::AlsoOverride<&UIComponentVirtuals::WasDestroyed, &Graphic::WasDestroyedOfElement>(builder,
                                                                                                 isDestroyed);
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE IMeshModifier
#include "Managed/RazezAraruz.UI/Core/IMeshModifier.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(IMeshModifier, kUINamespace, "IMeshModifier", kUIFileName)
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IMeshModifier.members.inc"
}

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE IMaterialModifier
#include "Managed/RazezAraruz.UI/Core/IMaterialModifier.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_INTERFACE(IMaterialModifier, kUINamespace, "IMaterialModifier", kUIFileName)
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/IMaterialModifier.members.inc"
}

// The image's drawing type (the nested Image.Type, registered at namespace level).
SCRIPTING_VALUE_TYPE(ImageType, kUINamespace, "ImageType", kUIFileName) {}
SCRIPTING_VALUE_TYPE(FillMethod, kUINamespace, "FillMethod", kUIFileName) {}

namespace RazezAraruz::UI
{
Sprite* Image::get_overrideSprite()
{
    // Gives the sprite in effect, so without an override it returns the base sprite and not null.
    // Assigning the result back would turn that base sprite into an override.
    return get_effectiveSprite();
}

Sprite* Image::get_sprite()
{
    return m_Sprite;
}

ImageType Image::get_type()
{
    return m_Type;
}

bool Image::get_fillCenter()
{
    return m_FillCenter;
}

bool Image::get_preserveAspect()
{
    return m_PreserveAspect;
}

FillMethod Image::get_fillMethod()
{
    return m_FillMethod;
}

float Image::get_fillAmount()
{
    return m_FillAmount;
}

bool Image::get_fillClockwise()
{
    return m_FillClockwise;
}

std::int32_t Image::get_fillOrigin()
{
    return m_FillOrigin;
}

float Image::get_alphaHitTestMinimumThreshold()
{
    return m_AlphaHitTestMinimumThreshold;
}

void Image::set_alphaHitTestMinimumThreshold(float value)
{
    // Nothing is marked dirty, because the threshold affects hit tests only and is read afresh at
    // each one.
    m_AlphaHitTestMinimumThreshold = value;
}

float Image::get_eventAlphaThreshold()
{
    // The same field seen from the other end: a minimum of 0.25 reads as 0.75 here, and setting
    // either property changes both.
    return 1.0f - m_AlphaHitTestMinimumThreshold;
}

void Image::set_eventAlphaThreshold(float value)
{
    m_AlphaHitTestMinimumThreshold = 1.0f - value;
}

#define SCRIPTING_MEMBERS_DEFINE Image
#include "Managed/RazezAraruz.UI/Core/Image.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(Image, kUINamespace, "Image", kUIFileName)
{
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("UI/Image", 11);
    // Raycast finds filters by this interface, so without it the image's alpha test would not be
    // asked.
    builder.Implements<IRaycastFilter>();
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/Image.members.inc"
    builder.Implements<ILayoutSizeSource>();
    // Lets the engine call OnAfterDeserialize, which brings a stored fill origin and amount back
    // into range.
    builder.Implements<RazezAraruz::ISerializationCallbackReceiver>();
}
