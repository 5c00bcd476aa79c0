#pragma once
// The interface's graphics and the canvas scaler ("RazezAraruz.UI").
//
// - Graphic: a colour (white unless set) and its rect transform, looked up on first use and kept.
//   `color` is a virtual property (GraphicVirtuals): a graphic that draws differently overrides it.
//   A change asks for a redraw (SetVerticesDirty); this build has no canvas renderer, so a redraw
//   request is counted (m_RedrawRequests) for the renderer and for tests.
// - Image: its sprite; assigning a different sprite redraws the image.
// - RawImage: its texture; assigning a different texture stores it and redraws.
// - CanvasScaler: the reference resolution (canvas units); each component that lies strictly between
//   -0.00001 and 0.00001 is stored as 0.00001 with its sign (0 counts as positive).
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.UI/UIEvents.h"
#include "ScriptingRuntime/VirtualDispatch.h"

namespace RazezAraruz::UI
{
struct Graphic;

// The cached rect transform of a component's object: when the cache is empty or its object is gone,
// the object's transform is stored if it is exactly a RectTransform, else null.
RectTransform* CachedRectTransform(Component* owner, RectTransform*& cache);

struct GraphicVirtuals
{
    void (*set_color)(Graphic*, Color);
};

struct Graphic : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(Graphic, EventSystems::UIBehaviour)

    Color m_Color;
    RectTransform* m_RectTransform;
    std::int32_t m_RedrawRequests;

    void Construct();
    Color get_color() { return m_Color; }
    void set_color(Color value) { scripting::VirtualsOf<GraphicVirtuals>(this).set_color(this, value); }
    void set_colorBody(Color value);
    // Null when the object's transform is not a rect transform.
    RectTransform* get_rectTransform();
    void SetVerticesDirty() { ++m_RedrawRequests; }
    void SetAllDirty() { ++m_RedrawRequests; }
};

struct Image : Graphic
{
    SCRIPTING_OBJECT(Image, Graphic)

    Sprite* m_Sprite;

    Sprite* get_sprite() { return m_Sprite; }
    void set_sprite(Sprite* value);
};

struct RawImage : Graphic
{
    SCRIPTING_OBJECT(RawImage, Graphic)

    Texture* m_Texture;

    Texture* get_texture() { return m_Texture; }
    void set_texture(Texture* value);
};

struct CanvasScaler : EventSystems::UIBehaviour
{
    SCRIPTING_OBJECT(CanvasScaler, EventSystems::UIBehaviour)

    Vector2 m_ReferenceResolution;

    void Construct();
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 value);
};
} // namespace RazezAraruz::UI
