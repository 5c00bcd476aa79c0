/*
 * Draws a GUI style: it picks one of the style's states, then paints the background, any cursor or
 * selection, and the text and image on top. DrawStyle fixes that order, and its callers differ
 * only in what they draw in between. The rect and the state index are worked out once there and
 * handed to every step, so the layers line up. The bar and layout functions only compute
 * rectangles, and the drawing helpers paint them through the clip-texture matrix, a setting shared
 * by all of them that each helper changing it for a narrower clip puts back to the visible rect.
 */
#include "Modules/IMGUI/GUIStyle.h"

#include <algorithm>
#include <cmath>

#include "Modules/IMGUI/GUIClip.h"
#include "Modules/IMGUI/GUIControls.h"
#include "Modules/IMGUI/GUIMaterials.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleMeasure.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/Serialization/GUIStyleValues.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Shares of the free space placed before the content, indexed by alignment 0 to 8, row by row from
// the top left. Alignment 5 gives 1.0 and 0.5: right edge, middle height.
constexpr float kAlignX[9] = {0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f};
constexpr float kAlignY[9] = {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 1.0f};

Texture* ResolveTexture(int32_t instanceID)
{
    // ID 0 is not looked up. An ID whose object is gone or is not a texture gives null, which
    // callers treat as no image.
    Object* object = instanceID != 0 ? InstanceIDMapFind(instanceID) : nullptr;
    return object != nullptr && object->Is<Texture>() ? static_cast<Texture*>(object) : nullptr;
}

bool HasBackground(const GUIStyleValues& style, GUIStyleStateIndex index)
{
    // It is the resolved texture that counts, so a state whose background ID no longer leads to a
    // texture is passed over like one without a background.
    return ResolveTexture(style.m_States[size_t(index)].m_Background.GetInstanceID()) != nullptr;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

float Round(float value)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(value + 0.5f);
}

// The image scaled by s, clamped to [0, 1], each side rounded to whole points.
Vector2f Scaled(const Vector2f& image, float s)
{
    // The clamp means images shrink but do not grow, and a negative scale, from text wider than
    // its room, gives an image of zero size.
    s = std::clamp(s, 0.0f, 1.0f);
    return Vector2f(Round(image.x * s), Round(image.y * s));
}

Rectf Shrunk(const Rectf& rect, const RectOffsetValues& by)
{
    // The size can turn negative: a width of 6 with 4 off each side gives -2. Intersect then
    // reports no overlap.
    return Rectf(rect.x + float(by.m_Left), rect.y + float(by.m_Top),
                 rect.width - float(by.m_Left + by.m_Right), rect.height - float(by.m_Top + by.m_Bottom));
}

// The part of a that lies in b; false when nothing does.
bool Intersect(const Rectf& a, const Rectf& b, Rectf& out)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Written as a negated test so that a NaN edge also counts as no overlap. Rects that merely
    // touch do not overlap either.
    if (!(x1 - x0 > 0.0f && y1 - y0 > 0.0f))
        return false;
    // Written last because a caller may pass the same rect as a and out.
    out = Rectf(x0, y0, x1 - x0, y1 - y0);
    return true;
}

Rectf Moved(const Rectf& rect, const Vector2f& by)
{
    return Rectf(rect.x + by.x, rect.y + by.y, rect.width, rect.height);
}

Vector2f ClipOffset(const GUIStyleValues& style, const Vector2f& clipOffset)
{
    return Vector2f(style.m_ContentOffset.x + clipOffset.x, style.m_ContentOffset.y + clipOffset.y);
}

// A character's cursor position less the style's clip offset.
Vector2f CharacterAt(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                     const GUIContent& content, int32_t index)
{
    const Vector2f p = GUIStyleGetCursorPixelPosition(style, rect, content, index);
    return Vector2f(p.x - clipOffset.x, p.y - clipOffset.y);
}

void AddBar(GUITextBars& bars, const Rectf& bar)
{
    // Empty bars are dropped here, so callers can add a row without checking that it has any
    // height or width. The count stops at three: first row, middle block and last row.
    if (bar.width > 0.0f && bar.height > 0.0f && bars.count < 3)
        bars.rects[bars.count++] = bar;
}

Rectf CursorBar(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                const GUIContent& content, int32_t index, float lineHeight)
{
    Vector2f p = CharacterAt(style, clipOffset, rect, content, index);
    // At the end of the text, a cursor on or past the right edge moves one point left to stay
    // visible: in a rect from 0 to 100, a cursor at 100 is drawn from 99 to 100. A negative index
    // counts as 0, since converting it directly would give a huge size.
    if (size_t(std::max(index, 0)) == content.text.size() && p.x >= rect.x + rect.width)
        p.x -= 1.0f;
    return Rectf(p.x, p.y, 1.0f, lineHeight);
}

void DrawWhiteBar(const Rectf& bar, const ColorRGBAf& color)
{
    DrawGUITextureArgs args;
    args.screenRect = bar;
    args.color = color;
    args.texture = static_cast<Texture*>(GetWhiteTexture());
    args.material = GetGUIBlendMaterial();
    if (args.texture != nullptr)
        DrawGUITexture(args);
}

// The content rect the cursor and selection rows reach to, cut by the visible rect when the style
// clips text (and the clip-texture matrix set for it); false when nothing of it is visible.
bool BarsContentRect(GUIState& state, const GUIStyleValues& style, const Vector2f& clipOffset,
                     const Rectf& rect, bool intersectFirst, Rectf& contentRect)
{
    const Rectf& visible = state.GetClipState().GetVisibleRect();
    // Set before any return, so a style that does not clip text draws its bars against the whole
    // visible rect.
    SetGUIClipTextureMatrix(visible);
    contentRect = Shrunk(rect, style.m_Padding);
    if (style.m_TextClipping == 0)
        return true;
    // The two orders differ once the text is scrolled. Cutting first moves the already cut rect
    // along with the offset, so the result may reach outside the visible rect; moving first keeps
    // the result inside it. Range highlights use the first order, the cursor and plain selection
    // the second.
    if (intersectFirst)
    {
        if (!Intersect(contentRect, visible, contentRect))
            return false;
        contentRect = Moved(contentRect, ClipOffset(style, clipOffset));
    }
    else if (!Intersect(Moved(contentRect, ClipOffset(style, clipOffset)), visible, contentRect))
        return false;
    SetGUIClipTextureMatrix(contentRect);
    return true;
}

void DrawCursorOrSelection(GUIState& state, const GUIStyleValues& style, const Vector2f& clipOffset,
                           const Rectf& rect, const GUIContent& content, int32_t a, int32_t b,
                           const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    Rectf contentRect;
    if (BarsContentRect(state, style, clipOffset, rect, false, contentRect))
    {
        const GUITextBars bars =
            GUICursorOrSelectionBars(style, clipOffset, rect, contentRect, content, a, b);
        // Equal ends mean a bare cursor, so the cursor colour applies. Only the state's general
        // colour tints it; the content colour does not.
        const ColorRGBAf color = Multiply(state.m_Color, a == b ? cursorColor : selectionColor);
        for (int32_t i = 0; i < bars.count; ++i)
            DrawWhiteBar(bars.rects[i], color);
    }
    // Runs also when nothing was visible, so the narrower clip set for the bars does not reach
    // later drawing.
    SetGUIClipTextureMatrix(state.GetClipState().GetVisibleRect());
}

void DrawRangeHighlight(GUIState& state, const GUIStyleValues& style, const Vector2f& clipOffset,
                        const Rectf& rect, const GUIContent& content, int32_t a, int32_t b,
                        GUIStyleStateIndex index)
{
    Rectf contentRect;
    if (BarsContentRect(state, style, clipOffset, rect, true, contentRect))
    {
        dynamic_array<Rectf> bars(kMemTempAlloc);
        GUIRangeHighlightBars(style, clipOffset, rect, contentRect, content, a, b, bars);
        // Unlike the plain selection, the highlight takes the text colour of the chosen style
        // state, tinted by the general and content colours.
        const ColorRGBAf color = Multiply(Multiply(style.m_States[size_t(index)].m_TextColor, state.m_Color),
                                          state.m_ContentColor);
        for (const Rectf& bar : bars)
            DrawWhiteBar(bar, color);
    }
    SetGUIClipTextureMatrix(state.GetClipState().GetVisibleRect());
}

void DrawBackground(GUIState& state, const GUIStyleValues& style, const Rectf& rect, GUIStyleStateIndex index)
{
    // Comes before the null test because DrawContent can return without setting the matrix; the
    // visible rect is then in force even for a style with no background.
    SetGUIClipTextureMatrix(state.GetClipState().GetVisibleRect());
    Texture* background = ResolveTexture(style.m_States[size_t(index)].m_Background.GetInstanceID());
    if (background == nullptr)
        return;
    const RectOffsetValues& overflow = style.m_Overflow;
    DrawGUITextureArgs args;
    // Overflow makes the image larger than the control without moving the content: x 10 and width
    // 100 with overflow 2 left and 3 right draw from x 8 at width 105.
    args.screenRect = Rectf(rect.x - float(overflow.m_Left), rect.y - float(overflow.m_Top),
                            rect.width + float(overflow.m_Left + overflow.m_Right),
                            rect.height + float(overflow.m_Top + overflow.m_Bottom));
    args.borders = GUITextureBorders{style.m_Border.m_Left, style.m_Border.m_Right, style.m_Border.m_Top,
                                     style.m_Border.m_Bottom};
    args.color = GUIStyleBackgroundColor(state);
    args.texture = background;
    args.material = GetGUIBlendMaterial();
    DrawGUITexture(args);
}

// The laid-out text drawn with the clip-text material in every pass, its origin at the generator's
// anchor point in the text rect snapped to a device pixel. The vertex colours carry the text colour.
void DrawText(const GUIStyleValues& style, const Rectf& textRect,
              const TextRendering::GeneratedTextMesh& text)
{
    Material* material = GetGUIClipTextMaterial();
    if (material == nullptr || text.mesh == nullptr || !IsGfxDeviceCreated())
        return;
    MaterialEnsureBuilt(*material);
    MaterialUnshareData(*material);
    // White leaves the vertex colours as they are; any other value would tint the text a second
    // time.
    MaterialSetColor(*material, FastPropertyNameFromString("_Color"), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // When no font is found the material keeps the texture it already has.
    if (Font* font = GetStyleFont(style.m_Font.GetInstanceID()))
        MaterialSetTextureProperty(*material, FastPropertyNameFromString("_MainTex"), font->GetTexture());

    GfxDevice& device = GetGfxDevice();
    // Both matrices are saved and put back around the draw, so the translation to the anchor does
    // not shift what is drawn next.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Vector2f anchor = SnapGUIPointToPixels(GUIStyleTextAnchor(text, textRect)).gui;
    Matrix4x4f world;
    Matrix4x4SetTranslate(world, Vector3f(anchor.x, anchor.y, 0.0f));
    device.SetWorldMatrix(world);
    DrawTextMeshInEveryPass(device, *material, *text.mesh, text.channels);
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
}

// The content's text and image: the text laid out for the whole rect (its generated size placing it
// beside the image), each clipped to the content rect when the style clips and they do not fit.
void DrawContent(GUIState& state, const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                 GUIStyleStateIndex index)
{
    const ColorRGBAf contentColor = GUIStyleContentColor(state);
    TextRendering::GeneratedTextMesh text;
    // Position 2 shows the image alone, so its text is not even laid out; position 3 likewise
    // leaves the image out below.
    const bool hasText =
        style.m_ImagePosition != 2 && !content.text.empty() &&
        GUIStyleLayoutText(style, rect, content,
                           Multiply(style.m_States[size_t(index)].m_TextColor, contentColor), text);
    // The text has to be generated before the layout because LayoutContent shrinks the image to
    // the room the text leaves.
    const Vector2f textSize = hasText ? Vector2f(text.width, text.height) : Vector2f(0.0f, 0.0f);
    Texture* image = style.m_ImagePosition == 3 ? nullptr : ResolveTexture(content.image);
    const Vector2f imageSize = image != nullptr
                                   ? Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()))
                                   : Vector2f(0.0f, 0.0f);
    const Rectf contentRect = SnapGUIRectToPixels(Shrunk(rect, style.m_Padding)).gui;
    const GUIContentLayout layout = LayoutContent(contentRect, imageSize, textSize, style.m_ImagePosition,
                                                  style.m_Alignment, style.m_ContentOffset);
    const Rectf& visible = state.GetClipState().GetVisibleRect();
    bool clipped = false;
    // Clipping is narrowed only when the block is larger than the content rect in some direction;
    // content that fits uses the visible rect.
    if (style.m_TextClipping != 0 &&
        (layout.blockSize.x > contentRect.width || layout.blockSize.y > contentRect.height))
    {
        const float x0 = std::max(contentRect.x + style.m_ContentOffset.x, visible.x);
        const float y0 = std::max(contentRect.y + style.m_ContentOffset.y, visible.y);
        const float x1 =
            std::min(contentRect.x + style.m_ContentOffset.x + contentRect.width, visible.x + visible.width);
        const float y1 = std::min(contentRect.y + style.m_ContentOffset.y + contentRect.height,
                                  visible.y + visible.height);
        // The matrix has not been touched yet, so leaving here needs no restoring.
        if (!(x1 - x0 > 0.0f && y1 - y0 > 0.0f))
            return;
        SetGUIClipTextureMatrix(Rectf(x0, y0, x1 - x0, y1 - y0));
        clipped = true;
    }
    else
        SetGUIClipTextureMatrix(visible);
    // An item that LayoutContent left out has a zero width, which is the sign not to draw it.
    if (hasText && layout.textRect.width != 0.0f)
        DrawText(style, SnapGUIRectToPixels(layout.textRect).gui, text);
    if (image != nullptr && layout.imageRect.width != 0.0f)
    {
        DrawGUITextureArgs args;
        args.screenRect = layout.imageRect;
        args.color = contentColor;
        args.texture = image;
        args.material = GetGUIBlendMaterial();
        DrawGUITexture(args);
    }
    if (clipped)
        SetGUIClipTextureMatrix(visible);
}
} // namespace

// Candidates are tried from weakest to strongest: hover, keyboard focus, active, then disabled,
// which overrides them all. A state can only win if its background resolves, so a style with a
// normal background alone always gives kNormal. The result also selects the text colour.
GUIStyleStateIndex GetStyleState(const GUIStyleValues& style, const GUIState& state, bool isHover,
                                 bool isActive, bool on, bool hasKeyboardFocus)
{
    using S = GUIStyleStateIndex;
    const S hover = on ? S::kOnHover : S::kHover;
    const S focused = on ? S::kOnFocused : S::kFocused;
    const S active = on ? S::kOnActive : S::kActive;
    bool chosen = false;
    S s = S::kNormal;
    if (isHover && HasBackground(style, hover))
        s = hover, chosen = true;
    if (hasKeyboardFocus)
    {
        // Focus falls back to the hover look when the style has no focused background, even if the
        // mouse is elsewhere.
        if (HasBackground(style, focused))
            s = focused, chosen = true;
        else if (HasBackground(style, hover))
            s = hover, chosen = true;
    }
    // Active needs hover as well, so a control pressed and then left by the mouse loses its
    // pressed look.
    if (isHover && isActive && HasBackground(style, active))
        s = active, chosen = true;
    if (!state.m_Enabled)
        s = S::kNormal, chosen = true;
    // An on control that is disabled, or for which nothing better was found, falls to kOnNormal.
    // The last test below turns that into kNormal when the style has no background for it.
    if (on && (!chosen || !HasBackground(style, s) || !state.m_Enabled))
        s = S::kOnNormal;
    if (!chosen && !on)
        s = S::kNormal;
    if (!HasBackground(style, s))
        s = S::kNormal;
    return s;
}

GUIControlDrawFlags GetGUIControlDrawFlags(GUIState& state, const Rectf& rect, int32_t controlID)
{
    GUIControlDrawFlags flags;
    const int32_t hot = state.GetHotControl();
    const Vector2f mouse = state.GetEvent().mousePosition;
    flags.mouseOver = GUIRectContains(rect, mouse.x, mouse.y);
    if (flags.mouseOver && state.GetClipState().IsMouseInside())
    {
        // A side effect to know about: asking for the flags marks the mouse as used on this
        // canvas, whichever control is hot.
        state.m_CanvasGUIState.m_IsMouseUsed = true;
        // While another control is hot, this one shows no hover, so dragging across controls does
        // not light them up.
        flags.isHover = hot == controlID || hot == 0;
    }
    flags.isActive = hot == controlID && state.m_Enabled && flags.mouseOver;
    flags.hasKeyboardFocus =
        controlID == state.GetKeyboardControl() && state.m_Enabled && state.GetShowKeyboardControl();
    return flags;
}

ColorRGBAf GUIStyleBackgroundColor(const GUIState& state)
{
    ColorRGBAf color = Multiply(state.m_Color, state.m_BackgroundColor);
    // Disabled controls are drawn at half strength: an alpha of 0.8 becomes 0.4.
    if (!state.m_Enabled)
        color.a *= 0.5f;
    return color;
}

ColorRGBAf GUIStyleContentColor(const GUIState& state)
{
    ColorRGBAf color = Multiply(state.m_Color, state.m_ContentColor);
    if (!state.m_Enabled)
        color.a *= 0.5f;
    return color;
}

// Scales the image to fit, forms a block of image and text, aligns the block in c and places both
// parts in it. With c 100 by 20 at the origin, image 40 by 40, text 30 by 16, position 0,
// alignment 4 and no offset: the scale is min(0.5, 1.75), the image 20 by 20, the block 50 by 20,
// the image starts at x 25 and the text at x 46, y 2.
GUIContentLayout LayoutContent(const Rectf& c, Vector2f image, const Vector2f& text, int32_t position,
                               int32_t alignment, const Vector2f& offset)
{
    GUIContentLayout out;
    Vector2f block(0.0f, 0.0f);
    switch (position)
    {
        case 0:
            if (image.x > 0.0f)
                image = Scaled(image, std::min(c.height / image.y, (c.width - text.x) / image.x));
            block = Vector2f(image.x + text.x, std::max(image.y, text.y));
            break;
        case 1:
            // Here the image sits above the text, so the text's height is what limits it.
            if (image.x > 0.0f)
                image = Scaled(image, std::min(c.width / image.x, (c.height - text.y) / image.y));
            block = Vector2f(std::max(image.x, text.x), image.y + text.y);
            break;
        case 2:
            if (image.x > 0.0f)
                image = Scaled(image, std::min({c.width / image.x, c.height / image.y, 1.0f}));
            block = image;
            break;
        case 3:
            block = text;
            break;
        default:
            // An unknown position returns before anything is placed; DrawContent then finds zero
            // widths and draws nothing.
            return out;
    }
    out.blockSize = block;
    // An alignment outside 0 to 8 acts as top left instead of reading past the tables.
    const bool aligned = alignment >= 0 && alignment <= 8;
    const float hx = aligned ? kAlignX[alignment] : 0.0f;
    const float vy = aligned ? kAlignY[alignment] : 0.0f;
    const float x0 = c.x + hx * (c.width - block.x) + offset.x;
    const float y0 = c.y + vy * (c.height - block.y) + offset.y;
    switch (position)
    {
        case 0:
            if (image.x > 0.0f)
                out.imageRect = Rectf(x0, y0 + (block.y - image.y) * 0.5f, image.x, image.y);
            if (text.x > 0.0f)
                out.textRect = Rectf(image.x > 0.0f ? x0 + image.x + 1.0f : x0,
                                     y0 + (block.y - text.y) * 0.5f, text.x, text.y);
            break;
        case 1:
            // Centring can give half points, so the image's x is rounded; the text is snapped
            // later, when DrawContent draws it.
            if (image.x > 0.0f)
                out.imageRect = Rectf(Round(x0 + (block.x - image.x) * 0.5f), y0, image.x, image.y);
            if (text.x > 0.0f)
                out.textRect = Rectf(x0 + (block.x - text.x) * 0.5f, y0 + image.y, text.x, text.y);
            break;
        case 2:
            if (image.x > 0.0f)
                out.imageRect = Rectf(Round(x0 + (block.x - image.x) * 0.5f), y0, image.x, image.y);
            break;
        case 3:
            if (text.x > 0.0f)
                out.textRect = Rectf(x0, y0, text.x, text.y);
            break;
    }
    return out;
}

namespace
{
// The style's drawing with whatever draws between the background and the content.
template <typename Between>
void DrawStyle(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content, bool isHover,
               bool isActive, bool on, bool hasKeyboardFocus, Between&& between)
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr)
        return;
    Rectf r = rect;
    // A fixed size of 0 means none; any other value replaces the caller's size. This comes before
    // the snapping so the final size is the one snapped.
    if (style.m_FixedWidth != 0.0f)
        r.width = style.m_FixedWidth;
    if (style.m_FixedHeight != 0.0f)
        r.height = style.m_FixedHeight;
    r = SnapGUIRectToPixels(r).gui;
    // With hover turned off in the shared record the pressed look goes too, since GetStyleState
    // requires hover for it.
    const GUIStyleStateIndex index = GetStyleState(style, *state, isHover && state->GetShared().hoverEnabled,
                                                   isActive, on, hasKeyboardFocus);
    DrawBackground(*state, style, r, index);
    // Drawn after the background and before the content, so selection bars lie under the text and
    // do not cover it.
    between(*state, r, index);
    DrawContent(*state, style, r, content, index);
}
} // namespace

void DrawGUIStyle(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content, bool isHover,
                  bool isActive, bool on, bool hasKeyboardFocus)
{
    DrawStyle(style, rect, content, isHover, isActive, on, hasKeyboardFocus,
              [](GUIState&, const Rectf&, GUIStyleStateIndex) {});
}

void DrawGUIStyleWithTextSelection(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                                   const GUIContent& content, bool isHover, bool isActive, bool on,
                                   bool hasKeyboardFocus, bool range, int32_t first, int32_t last,
                                   const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor)
{
    DrawStyle(style, rect, content, isHover, isActive, on, hasKeyboardFocus,
              [&](GUIState& state, const Rectf& r, GUIStyleStateIndex index)
              {
                  // Focus and the enabled flag decide whether bars appear at all; the style itself
                  // is drawn either way.
                  if (!hasKeyboardFocus || !state.m_Enabled)
                      return;
                  if (range)
                  {
                      // The bars use r, the fixed and snapped rect, and not the caller's, so they
                      // match the text. A range gets its highlight and then a cursor at its last
                      // end, which is why that index is passed twice.
                      DrawRangeHighlight(state, style, clipOffset, r, content, first, last, index);
                      DrawCursorOrSelection(state, style, clipOffset, r, content, last, last, cursorColor,
                                            selectionColor);
                  }
                  else
                      DrawCursorOrSelection(state, style, clipOffset, r, content, first, last, cursorColor,
                                            selectionColor);
              });
}

// Draws the cursor alone, in the rect as given: no fixed size or snapping is applied and the
// clip-texture matrix is left as it stands. Keyboard focus is not checked, so that is up to the
// caller.
void DrawCursor(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                const GUIContent& content, int32_t index, const ColorRGBAf& cursorColor)
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr || !state->m_Enabled)
        return;
    DrawWhiteBar(CursorBar(style, clipOffset, rect, content, index, GUIStyleGetLineHeight(style)),
                 Multiply(state->m_Color, cursorColor));
}

GUITextBars GUICursorOrSelectionBars(const GUIStyleValues& style, const Vector2f& clipOffset,
                                     const Rectf& rect, const Rectf& c, const GUIContent& content, int32_t a,
                                     int32_t b)
{
    GUITextBars bars;
    const float lh = GUIStyleGetLineHeight(style);
    if (a == b)
    {
        AddBar(bars, CursorBar(style, clipOffset, rect, content, a, lh));
        return bars;
    }
    // The ends may come in either order, as when selecting backwards; from here on start is the
    // earlier one.
    const Vector2f start = CharacterAt(style, clipOffset, rect, content, std::min(a, b));
    const Vector2f end = CharacterAt(style, clipOffset, rect, content, std::max(a, b));
    if (start.y == end.y)
    {
        // The extra point makes the bar include its end position: from x 10 to 40 it is 31 wide.
        AddBar(bars, Rectf(start.x, start.y, end.x - start.x + 1.0f, lh));
        return bars;
    }
    AddBar(bars, Rectf(start.x, start.y, c.x + c.width - start.x, lh));
    AddBar(bars, Rectf(c.x, start.y + lh, c.width, end.y - start.y - lh));
    // A selection ending right at the start of a row gets no bar there; it would be a stub one
    // point wide.
    if (end.x != c.x)
        AddBar(bars, Rectf(c.x, end.y, end.x - c.x + 1.0f, lh));
    return bars;
}

void GUIRangeHighlightBars(const GUIStyleValues& style, const Vector2f& clipOffset, const Rectf& rect,
                           const Rectf& c, const GUIContent& content, int32_t a, int32_t b,
                           dynamic_array<Rectf>& bars)
{
    const float lh = GUIStyleGetLineHeight(style);
    const Vector2f start = CharacterAt(style, clipOffset, rect, content, std::min(a, b));
    const Vector2f end = CharacterAt(style, clipOffset, rect, content, std::max(a, b));
    // One position that is not finite makes every row meaningless, so nothing is added.
    if (!std::isfinite(start.x) || !std::isfinite(start.y) || !std::isfinite(end.x) ||
        !std::isfinite(end.y) || !std::isfinite(lh))
        return;
    const float h = std::max(0.95f * lh, 1.0f);
    // A character's position is the top of its row (the cursor's bar and the selection hang down from
    // it), so a row's highlight starts 3% of a line below that top. Taking the height off as well
    // would put every highlight over the row above its characters.
    // A line height below a point still moves on a point a row, so the rows always end.
    const float step = std::max(std::ceil(lh), 1.0f);
    // Every row holds a character at least, which bounds the rows of any positions.
    const size_t most = content.text.size() + 1;
    float ly = start.y;
    float x = start.x;
    for (size_t rows = 1; ly < end.y - 0.01f && rows < most; ly += step, x = c.x, ++rows)
        bars.push_back(Rectf(x, ly + 0.03f * lh, c.x + c.width - x + 1.0f, h));
    bars.push_back(Rectf(x, ly + 0.03f * lh, end.x - x + 1.0f, h));
}

void GUIStyleDrawWithControlID(const GUIStyleValues& style, const Rectf& rect, const GUIContent& content,
                               int32_t controlID, bool on)
{
    GUIState* state = GetCurrentGUIContextState();
    if (state == nullptr)
        return;
    // Taken before drawing and kept, because the tooltip choice below needs the same mouse and
    // focus answers.
    const GUIControlDrawFlags flags = GetGUIControlDrawFlags(*state, rect, controlID);
    DrawGUIStyle(style, rect, content, flags.isHover, flags.isActive, on, flags.hasKeyboardFocus);
    // A control without a tooltip leaves the stored ones alone, so one set earlier in the pass
    // survives.
    if (content.tooltip.empty())
        return;
    auto copy = [&](dynamic_array<uint16_t>& into, bool& has)
    {
        // Emptied first, so the last matching control drawn replaces the earlier tooltip and does
        // not add to it.
        into.resize_uninitialized(0);
        for (char16_t unit : content.tooltip)
            into.push_back(uint16_t(unit));
        has = true;
    };
    // The hot control keeps its tooltip even when the mouse has left it. The mouse and keyboard
    // tooltips are stored apart, so one control can set both.
    if (state->GetHotControl() == controlID || (flags.mouseOver && state->GetClipState().IsMouseInside()))
        copy(state->m_MouseTooltip, state->m_HasMouseTooltip);
    if (flags.hasKeyboardFocus)
        copy(state->m_KeyboardTooltip, state->m_HasKeyboardTooltip);
}
