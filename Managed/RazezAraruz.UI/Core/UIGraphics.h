#pragma once
// The interface's graphics and their canvas update queue ("RazezAraruz.UI").
//
// - Graphic: a colour (white unless set), a material (the default canvas material unless set), a
//   raycast-target flag, and its rect transform, canvas renderer and canvas, looked up and kept.
//   `color` is a virtual property (GraphicVirtuals): a graphic that draws differently overrides it.
//   Changes are never applied at once: while the graphic is active, SetVerticesDirty and
//   SetMaterialDirty set their flag and queue it in the CanvasUpdateRegistry, and SetLayoutDirty
//   marks the layout root above it (LayoutRootRebuilder). Every call of SetVerticesDirty is also
//   counted in m_RedrawRequests (kept for the text tests). Enabling marks everything; disabling
//   leaves the queues, clears the canvas renderer and marks the layout.
// - Registration: while enabled, a graphic is in the GraphicRegistry under its nearest active
//   canvas; it moves when that canvas changes and leaves before its parent changes.
// - Rebuild (a canvas element): at BeforeRender, unless the renderer is culled, a geometry mark
//   runs OnPopulateMesh, a virtual, into the one VertexHelper all graphics share, in the graphic's
//   rect (relative to the pivot; nothing for a negative rect), lets every mesh modifier on the
//   object rewrite it in component order, fills the one shared mesh ("UI Graphic Mesh") from it
//   and hands that to the CanvasRenderer, which keeps its own copy. Geometry lives in the shared
//   helper and mesh only between population and upload. Geometry of 65,000 vertices or more is
//   refused with an argument error: the renderer keeps its previous mesh and the mark stays set;
//   a material mark hands it the material for rendering (after the material
//   modifiers on the object) and the main texture (white when it has none). A graphic without a
//   canvas renderer or a rect transform builds nothing. The colour is in the vertex colours;
//   cross-fades animate the renderer's colour through a tween runner.
// - Image: its sprite and type. Simple: one quad over the sprite's outer UVs, inset by its padding
//   (optionally keeping the sprite's aspect). Sliced: nine quads (eight without the centre) cut by
//   the sprite's border; borders wider than the rect are scaled down to meet in the middle; a sprite
//   without border draws as Simple. Tiled: the centre and the borders repeated at the sprite's size,
//   the last row and column cut (one quad with scaled UVs for an unpacked, borderless sprite whose
//   texture repeats), never more than 16,250 quads. Filled: part of the quad, cut horizontally,
//   vertically or radially around a corner, an edge or the centre. Without a sprite: the plain white
//   quad. Assigning a different sprite redraws.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/MaskInterfaces.h"
#include "Managed/RazezAraruz.UI/Core/Tweens.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::U2D
{
struct SpriteAtlas;
}

namespace RazezAraruz::UI
{
struct Graphic;

// The cached rect transform of a component's object: when the cache is empty or its object is gone,
// the object's transform is stored if it is exactly a RectTransform, else null.
RectTransform* CachedRectTransform(Component* owner, RectTransform*& cache);

// Components on a graphic's object that substitute the material it renders with (masks).
struct IMaterialModifier : scripting::Object
{
    SCRIPTING_OBJECT(IMaterialModifier, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IMaterialModifier.members.inc"
};
struct MaterialModifierVirtuals
{
    Material* (*GetModifiedMaterial)(scripting::Object*, Material*);
};

// Components on a graphic's object that rewrite its geometry after OnPopulateMesh (mesh effects).
// ModifyMesh (VertexHelper) serves the current mesh path; the obsolete ModifyMesh (Mesh) serves
// graphics on the legacy path, and a modifier that leaves it empty changes nothing there.
struct IMeshModifier : scripting::Object
{
    SCRIPTING_OBJECT(IMeshModifier, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/IMeshModifier.members.inc"
};
struct MeshModifierVirtuals
{
    void (*ModifyMesh)(scripting::Object*, VertexHelper*);
    void (*ModifyMeshOfMesh)(scripting::Object*, Mesh*);
};

struct GraphicVirtuals
{
    Color (*get_color)(Graphic*);
    void (*set_color)(Graphic*, Color);
    void (*OnPopulateMesh)(Graphic*, VertexHelper*);
    Texture* (*get_mainTexture)(Graphic*);
    void (*UpdateGeometry)(Graphic*);
    // The obsolete OnPopulateMesh (Mesh) of the legacy mesh path.
    void (*OnPopulateMeshOfMesh)(Graphic*, Mesh*);
    Material* (*get_material)(Graphic*);
    void (*UpdateMaterial)(Graphic*);
};

// The geometry every graphic is built in: one vertex helper and one mesh, made on first use (the
// mesh again when it was destroyed); and the engine's default canvas material, fetched again
// whenever it reads as null.
struct GraphicStatics
{
    VertexHelper* s_VertexHelper;
    Mesh* s_WorkerMesh;
    Material* s_DefaultUIMaterial;
};

// Appends the quad (posMin, posMax) with the colour and the UVs (uvMin, uvMax): corners bottom-left,
// top-left, top-right, bottom-right; triangles (0, 1, 2) and (2, 3, 0).
void AppendQuad(VertexHelper* vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin,
                Vector2 uvMax);
// The same with the four corners and their UVs (x and y) given in that order.
void AppendQuad(VertexHelper* vh, const Vector3 positions[4], Color32 color, const Vector3 uvs[4]);
// Each channel clamped to 0..1, times 255 and truncated to a byte (NaN gives 0), as the engine
// colour's own conversion.
Color32 ToColor32(Color color);

// While one is open (on the stack, one per cast), the raycasts of graphics share their ancestors'
// part of the filter walk: each ancestor's canvases and raycast filters, in component order, and its
// parent are read once and kept for the other graphics of the cast. Only filters of the framework's
// own kinds (canvas groups, masks, rect masks, images without an alpha test), which change nothing,
// may run while the kept levels are used; the first other filter asked, whose code might add,
// remove or move anything, ends the sharing for the rest of the cast, as does the scope's end. A
// graphic's own object is always read afresh.
class SharedRaycastWalk
{
public:
    SharedRaycastWalk();
    ~SharedRaycastWalk();
    SharedRaycastWalk(const SharedRaycastWalk&) = delete;
    SharedRaycastWalk& operator=(const SharedRaycastWalk&) = delete;

    // The innermost open scope whose levels may still be used, or none.
    static SharedRaycastWalk* Usable();
    void StopSharing() { m_Usable = false; }
    // The level of `transform` (read on first use): the range [first, end) of Components() and the
    // parent. False when the scope keeps no more levels (the caller reads the level itself).
    bool Level(Transform* transform, std::int32_t& first, std::int32_t& end, Transform*& parent);
    scripting::List<Component*>* Components() const { return m_Components; }

private:
    scripting::List<Transform*>* m_Transforms;
    scripting::List<Transform*>* m_Parents;
    scripting::List<std::int32_t>* m_Ends;
    scripting::List<Component*>* m_Components;
    scripting::List<Component*>* m_Scratch;
    SharedRaycastWalk* m_Previous;
    bool m_Usable = true;
};

struct Graphic : EventSystems::UIComponent
{
    SCRIPTING_OBJECT(Graphic, EventSystems::UIComponent)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Graphic.members.inc"

    // The stored material, or the default canvas material when none is stored (or it is gone).
    Material* get_material()
    {
        return scripting::VirtualsOf<GraphicVirtuals>(this).get_material(this);
    }
    // `baseMaterial` passed through every material modifier on the object, in component order.
    Material* ApplyMaterialModifiers(Material* baseMaterial);
    // The colour the geometry is built in; a graphic may answer another than the stored one.
    Color get_color()
    {
        return scripting::VirtualsOf<GraphicVirtuals>(this).get_color(this);
    }
    void set_color(Color value)
    {
        scripting::VirtualsOf<GraphicVirtuals>(this).set_color(this, value);
    }
    // The shared mesh ("UI Graphic Mesh"), made again when it was destroyed.
    static Mesh* get_workerMesh();
    // Destroys the shared mesh (the next rebuild makes it again): for shutdown and test isolation.
    static void DestroyWorkerMesh();
    // The shared vertex helper.
    static VertexHelper* get_vertexHelper();
    // The texture the graphic draws with; white unless a graphic has its own.
    Texture* get_mainTexture()
    {
        return scripting::VirtualsOf<GraphicVirtuals>(this).get_mainTexture(this);
    }
    // The canvas renderer's material (the material for rendering) and texture.
    void UpdateMaterial()
    {
        scripting::VirtualsOf<GraphicVirtuals>(this).UpdateMaterial(this);
    }
    // The behaviour's own test, answering for the element interface and the behaviour's virtual alike.
    bool WasDestroyedOfElement()
    {
        return WasDestroyedBody();
    }
    // The geometry handed to the canvas renderer: DoLegacyMeshGeneration while
    // m_UseLegacyMeshGeneration is set, else DoMeshGeneration. A virtual: a graphic that cannot
    // build yet (a text without a font) keeps its previous mesh.
    void UpdateGeometry()
    {
        scripting::VirtualsOf<GraphicVirtuals>(this).UpdateGeometry(this);
    }
    // Built in the shared helper (OnPopulateMesh and ModifyMesh of the VertexHelper), then filled
    // into the shared mesh.
    void DoMeshGeneration();
    // Built in the shared mesh itself (OnPopulateMesh and ModifyMesh of the Mesh).
    void DoLegacyMeshGeneration();
    void OnPopulateMesh(VertexHelper* vh)
    {
        scripting::VirtualsOf<GraphicVirtuals>(this).OnPopulateMesh(this, vh);
    }
    // Obsolete (use the VertexHelper overload).
    void OnPopulateMesh(Mesh* mesh)
    {
        scripting::VirtualsOf<GraphicVirtuals>(this).OnPopulateMeshOfMesh(this, mesh);
    }

private:
    void CacheCanvas();
    bool CanvasSnaps();

public:
public:
};

inline Transform* Graphic::get_transformOfElement()
{
    return get_transform();
}
inline void Graphic::LayoutComplete() {}
inline void Graphic::GraphicUpdateComplete() {}

struct RectMask2D;
using CullStateChangedEvent = Events::DurezEvent<bool>;

// A graphic that masks take part in (Image, RawImage and Text derive from it).
// - Stencil: its stencil value is the number of active masks above it, up to the nearest
//   override-sorting canvas (or the outermost canvas); below at least one mask it draws with a
//   shared stencil variant of its material that passes only where all their bits are set and never
//   writes the stencil. A graphic that carries an active mask is drawn by the mask's material
//   instead. The value is computed at the first material request after something that can change
//   it (enable, disable, re-parenting, canvas changes, `maskable`, RecalculateMasking).
// - Clipping: it attaches itself to the nearest rect mask above it (not one on its own object, and
//   not one above an override-sorting canvas between them); the mask hands it the clip rectangle
//   and culls it when the rectangle misses it. Leaving the mask turns its clipping off and shows it.
// `maskable` false takes it out of both.
struct MaskableGraphic : Graphic
{
    SCRIPTING_OBJECT(MaskableGraphic, Graphic)

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/MaskableGraphic.members.inc"

    // The number of active masks above it (for tests and diagnostics).
    std::int32_t get_stencilValue()
    {
        return m_StencilValue;
    }
};

inline bool MaskableGraphic::get_maskable()
{
    return m_Maskable;
}
inline CullStateChangedEvent* MaskableGraphic::get_onCullStateChanged()
{
    return m_OnCullStateChanged;
}
inline void MaskableGraphic::set_onCullStateChanged(CullStateChangedEvent* value)
{
    m_OnCullStateChanged = value;
}

enum class ImageType : std::int32_t
{
    Simple = 0,
    Sliced = 1,
    Tiled = 2,
    Filled = 3,
};

// How a filled image cuts its quad; the fill origin's meaning depends on it: Horizontal 0 left,
// 1 right; Vertical 0 bottom, 1 top; Radial90 the pivot corner (0 bottom-left, 1 top-left,
// 2 top-right, 3 bottom-right); Radial180 the edge of the half-disc (0 bottom, 1 left, 2 top,
// 3 right); Radial360 the edge where the sweep starts (0 bottom, 1 right, 2 top, 3 left).
enum class FillMethod : std::int32_t
{
    Horizontal = 0,
    Vertical = 1,
    Radial90 = 2,
    Radial180 = 3,
    Radial360 = 4,
};

// The most quads one tiled image emits: as many as a mesh takes (16,249 quads, 64,996 vertices),
// so that a capped image still uploads.
inline constexpr std::int64_t kMaxTiledQuads = kMaxUIMeshVertices / 4;

struct ImageStatics
{
    scripting::List<struct Image*>* s_ImagesAwaitingAtlas;
    bool s_AtlasHookInstalled;
    Material* s_DefaultAlphaSplitMaterial;
};

struct Image : MaskableGraphic
{
    SCRIPTING_OBJECT(Image, MaskableGraphic)
    // The notice the obsolete eventAlphaThreshold property carries.
    inline static constexpr const char* kEventAlphaThresholdObsoleteMessage =
        "eventAlphaThreshold has been deprecated. Use eventMinimumAlphaThreshold instead "
        "(DurezUpgradable) -> alphaHitTestMinimumThreshold";
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.UI/Core/Image.members.inc"

    // Images whose sprite had no texture yet wait, each at most once, for an atlas that can bind
    // it; the atlas-registered handler marks them dirty and drops them, and drops images that are
    // gone. Disabling an image takes it out.
    void TrackUnboundSprite();
    // The list's two ends: the first add installs the atlas-registered handler, then appends the
    // image (no check whether it is already there); the removal takes its first entry out.
    static void AddAwaitingImage(Image* image);
    static void RemoveAwaitingImage(Image* image);
    // The waiting images (for tests and diagnostics).
    static scripting::List<Image*>* ImagesAwaitingAtlas();
    // A point relative to the rect's lower-left corner in sprite pixels: scaled for Simple and
    // Filled; for Sliced and Tiled the borders keep their pixels and the middle is stretched or
    // repeated.
    Vector2 MapToSpriteSpace(Vector2 local, Rect rect);
    // The sprite's rect inset by its padding within the pixel-adjusted rect, as (xMin, yMin, xMax,
    // yMax); with preserveAspect the sprite's aspect is kept and the free space split by the pivot.
    Vector4 GetDrawingBounds(bool preserveAspect);
    // Turns the quad (corners bottom-left, top-left, top-right, bottom-right) into the part swept
    // about the corner by the fill (0..1); false when nothing of it is drawn.
    static bool CutQuadRadially(Vector3 positions[4], Vector3 uvs[4], float fill, bool invert,
                                std::int32_t corner);

private:
    Vector2 PreferredSize();
    void BuildSimpleMesh(VertexHelper* vh, bool preserveAspect);
    void BuildSlicedMesh(VertexHelper* vh);
    void BuildTiledMesh(VertexHelper* vh);
    void BuildFilledMesh(VertexHelper* vh, bool preserveAspect);
};

inline void Image::ComputeHorizontalInput() {}
inline void Image::ComputeVerticalInput() {}
inline float Image::get_minWidth()
{
    return 0.0f;
}
inline float Image::get_preferredWidth()
{
    return PreferredSize().x;
}
inline float Image::get_flexibleWidth()
{
    return -1.0f;
}
inline float Image::get_minHeight()
{
    return 0.0f;
}
inline float Image::get_preferredHeight()
{
    return PreferredSize().y;
}
inline float Image::get_flexibleHeight()
{
    return -1.0f;
}
inline std::int32_t Image::get_priority()
{
    return 0;
}
inline void Image::OnBeforeSerialize() {}

} // namespace RazezAraruz::UI

SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::ImageType)
SCRIPTING_DECLARE_VALUE_TYPE(RazezAraruz::UI::FillMethod)
