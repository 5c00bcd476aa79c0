/*
 * Draws a string as screen text through the text mesh cache and reports the rectangle it covers.
 * Drawing and measuring follow one path: GetFontAndMaterial settles what to draw with, RequestMesh
 * fetches the laid-out mesh and its anchor offset, and the transform's position, a fraction of the
 * target area, places it. The pixel-correct flag chooses between whole-pixel placement and a 0 to
 * 1 space in which the transform's scale counts. RenderGUIElement and GetScreenRect each compute
 * this placement themselves, so a change in one has to be matched in the other.
 */
#include "Modules/TextRendering/Public/GUIText.h"

#include <cmath>

#include "Modules/TextRendering/FontImpl.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/TextMeshCache.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Component/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/MeshDrawNow.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialRendering.h"
#include "Runtime/Shaders/MaterialScriptingHelpers.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Utf16Buffer.h"

IMPLEMENT_OBJECT_CLASS(GUIText, kGUITextClassID, "TextRenderingPrivate", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(GUIText)

namespace
{
// Meta flags of two stored fields.
constexpr uint32_t kPixelOffsetMetaFlags = 0x200000;
constexpr uint32_t kFontStyleMetaFlags = 0x800000;

// The colour as stored: four bytes r, g, b, a read as one little-endian word.
struct StoredColor32
{
    uint32_t rgba = 0;

    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

// Red lands in the lowest byte, so opaque red is 0xFF0000FF; UnpackColor has to mirror these
// shifts.
uint32_t PackColor(const ColorRGBA32& c)
{
    return uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
}

ColorRGBA32 UnpackColor(uint32_t rgba)
{
    return ColorRGBA32(uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24));
}

// Halves go upward for negative values too, unlike std::round: 2.5 gives 3 and -2.5 gives -2.
float Round(float v)
{
    return std::floor(v + 0.5f);
}

Transform* TransformOf(const GUIText& text)
{
    GameObject* gameObject = text.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Transform*>(GameObjectQueryComponent(
                                       *gameObject, Transform::GetClassRuntimeType()))
                                 : nullptr;
}
} // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode), m_Text(kMemString) {}

bool GUIText::RegisterGUITextClass()
{
    return GUIText::RegisterClass("TextRendering");
}

// After its base, GUIElement.
REGISTER_ENGINE_CLASS("TextRendering", kEngineClassOrderBehaviours + 1, &GUIText::RegisterGUITextClass);

template <class TransferFunction>
void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kGUITextVersion);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_PixelOffset, "m_PixelOffset", kPixelOffsetMetaFlags);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle", kFontStyleMetaFlags);
    // The packed copy is filled before the transfer so that writing stores the present colour;
    // only reading unpacks it again.
    StoredColor32 color;
    color.rgba = PackColor(m_Color);
    transfer.Transfer(color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        m_Color = UnpackColor(color.rgba);
        // Stored data reaches the cache only with values its setters would take.
        if (m_Anchor < 0 || m_Anchor >= kTextAnchorCount)
            m_Anchor = 0;
        if (m_Alignment < 0 || m_Alignment >= kTextAlignmentCount)
            m_Alignment = 0;
        if (m_FontSize < 0)
            m_FontSize = 0;
        if (!std::isfinite(m_LineSpacing))
            m_LineSpacing = 1.0f;
        if (!std::isfinite(m_TabSize))
            m_TabSize = 4.0f;
    }
}

// The text, font, material, colour, font size, style and rich text flag are not touched here.
void GUIText::Reset()
{
    Super::Reset();
    m_Alignment = 0;
    m_Anchor = 0;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
    m_PixelCorrect = true;
    m_PixelOffset = Vector2f(0.0f, 0.0f);
}

void GUIText::SetAnchor(int32_t anchor)
{
    // Checked before the value is narrowed to 16 bits: 65536 would otherwise become 0 and pass for
    // a real anchor. A refused value leaves the old one in place.
    if (anchor < 0 || anchor >= kTextAnchorCount)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.anchor: %d is not a text anchor (0 to 8).", anchor);
        return;
    }
    m_Anchor = int16_t(anchor);
}

void GUIText::SetAlignment(int32_t alignment)
{
    if (alignment < 0 || alignment >= kTextAlignmentCount)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.alignment: %d is not a text alignment (0 to 2).",
                          alignment);
        return;
    }
    m_Alignment = int16_t(alignment);
}

void GUIText::SetFontSize(int32_t size)
{
    // A negative size is logged and the old one kept, whereas reading stored data turns it into 0.
    if (size < 0)
    {
        ErrorStringObject(GetInstanceID(), "GUIText.fontSize: %d is below 0.", size);
        return;
    }
    m_FontSize = size;
}

ColorRGBAf GUIText::GetColor() const
{
    return ColorRGBAf(float(m_Color.r) / 255.0f, float(m_Color.g) / 255.0f, float(m_Color.b) / 255.0f,
                      float(m_Color.a) / 255.0f);
}

void GUIText::SetColor(const ColorRGBAf& color)
{
    m_Color = ColorRGBA32(UnitFloatToByte(color.r), UnitFloatToByte(color.g), UnitFloatToByte(color.b),
                          UnitFloatToByte(color.a));
}

void GUIText::SetFont(Font* font)
{
    m_Font = font;
}

void GUIText::SetMaterial(Material* material)
{
    m_Material = material;
}

// On return both are set or both are null. A missing material comes from the font, then from the
// default font; a missing font is replaced by the default one while a given material is kept. A
// default font without a material fails the call even if only the font was missing.
void GUIText::GetFontAndMaterial(Font*& font, Material*& material)
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->GetMaterial();
    if (font != nullptr && material != nullptr)
        return;
    Font* fallback = GetCachedDefaultFont();
    if (fallback == nullptr)
    {
        LogString("Couldn't load default font!");
        font = nullptr;
        material = nullptr;
        return;
    }
    Material* fallbackMaterial = fallback->GetMaterial();
    if (fallbackMaterial == nullptr)
    {
        LogString("Couldn't load default font material!");
        font = nullptr;
        material = nullptr;
        return;
    }
    if (font == nullptr)
        font = fallback;
    if (material == nullptr)
        material = fallbackMaterial;
}

CachedTextMesh* GUIText::RequestMesh(Font& font, Vector2f& offset)
{
    // The request points into this buffer, so it has to live until the cache call has returned.
    const Utf16Buffer text(m_Text.c_str(), kMemUTF16String);
    TextMeshRequest request;
    request.text = text.GetUnits();
    request.length = text.GetLength();
    request.font = &font;
    request.anchor = m_Anchor;
    request.alignment = m_Alignment;
    request.wrapWidth = 0.0f;
    request.tabSize = m_TabSize;
    request.lineSpacing = m_LineSpacing;
    request.richText = m_RichText;
    request.pixelCorrect = m_PixelCorrect;
    request.color = m_Color;
    request.pixelScale = 1.0f;
    request.fontSize = m_FontSize;
    request.fontStyle = m_FontStyle;
    request.framesToKeep = kGUITextFramesToKeep;
    CachedTextMesh* entry = GetCachedTextMesh(request);
    if (entry == nullptr)
        return nullptr;
    const float w = entry->bounds.width;
    const float h = entry->bounds.height;
    // The offset is in the mesh's own units; callers scale it when the text is not pixel correct.
    // It is written only when an entry is returned.
    offset = GetTextMeshAnchorOffset(*entry, Rectf(0.0f, 0.0f, -w, 2.0f * h));
    return entry;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect, const GUIRenderArguments&)
{
    if (m_Text.empty() || !IsGfxDeviceCreated())
        return;
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr || material == nullptr)
        return;
    Vector2f o;
    CachedTextMesh* entry = RequestMesh(*font, o);
    Mesh* mesh = entry != nullptr ? static_cast<Mesh*>(entry->mesh) : nullptr;
    if (mesh == nullptr || mesh->GetVertexCount() == 0)
        return;
    // The cached lines hang from x = 0 by their alignment; the block's left edge is at o.x.
    const float w = entry->bounds.width;
    // Centred lines lie around x = 0 and right-aligned ones end there, so the mesh moves right by
    // half or all of its width. In pixel-correct mode the half is rounded, 101 giving 51, to stay
    // on whole pixels.
    if (m_Alignment == 1)
        o.x += m_PixelCorrect ? Round(w * 0.5f) : w * 0.5f;
    else if (m_Alignment == 2)
        o.x += w;

    GfxDevice& device = GetGfxDevice();
    // The placement below overwrites matrices that belong to the whole device, so no path may
    // leave before they are restored at the end.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Transform* transform = TransformOf(*this);
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    Matrix4x4f world;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true);
        // The position is a fraction of the camera's rectangle: 0.5 of a width of 800 plus a pixel
        // offset of 10 gives 410.
        const float sx = std::floor(p.x * cameraRect.width + m_PixelOffset.x + 0.5f);
        const float sy = std::floor(p.y * cameraRect.height + m_PixelOffset.y + 0.5f);
        Matrix4x4SetTranslate(world, Vector3f(sx, sy, 0.0f));
        // The flip makes the lines run down the screen. The offset's y is negated in the next
        // step, so the two signs cancel and the block's top is at sy + o.y, as in GetScreenRect.
        Matrix4x4fScale(world, Vector3f(1.0f, -1.0f, 1.0f));
        Matrix4x4fTranslate(world, Vector3f(o.x, -o.y, 0.0f));
    }
    else
    {
        Matrix4x4f projection;
        // Both axes run from 0 to 1, so the transform's position is used as it is. The pixel
        // offset has no effect in this mode.
        Matrix4x4SetOrtho(projection, 0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        device.SetProjectionMatrix(projection);
        Matrix4x4f identity;
        Matrix4x4fSetIdentity(identity);
        device.SetViewMatrix(identity);
        const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
        // Turns font pixels into fractions of the view: with a pixel scale of 0.1 and a transform
        // scale of 1, k is 0.005 and a block 20 high takes a tenth of the height.
        const float k = font->GetImpl().m_PixelScale * 0.05f;
        const float sx = s.x * k;
        const float sy = -s.y * k;
        // For a positive scale sy is negative, so subtracting o.y * sy adds the scaled offset to
        // the height.
        Matrix4x4SetTranslate(world, Vector3f(p.x + o.x * sx, p.y - o.y * sy, 0.0f));
        Matrix4x4fScale(world, Vector3f(sx, sy, 1.0f));
    }
    device.SetWorldMatrix(world);
    DrawTextMeshInEveryPass(device, *material, *mesh, GetTextMeshChannels());
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

Rectf GUIText::GetScreenRect(const Rectf&)
{
    if (m_Text.empty())
        return Rectf();
    Font* font = nullptr;
    Material* material = nullptr;
    GetFontAndMaterial(font, material);
    if (font == nullptr)
        return Rectf();
    Vector2f o;
    CachedTextMesh* entry = RequestMesh(*font, o);
    if (entry == nullptr)
        return Rectf();
    const ScreenManager* screen = GetScreenManagerPtr();
    // Without a screen manager both sizes are 0: pixel-correct text is then placed by its offsets
    // alone, and other text gets an empty rectangle.
    const float W = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    const float H = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
    const float w = entry->bounds.width;
    const float h = entry->bounds.height;
    Transform* transform = TransformOf(*this);
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    Rectf r;
    if (m_PixelCorrect)
    {
        const float sx = std::floor(W * p.x + m_PixelOffset.x + 0.5f);
        const float sy = std::floor(H * p.y + m_PixelOffset.y + 0.5f);
        r = Rectf(o.x + sx, o.y + sy, w, -h);
    }
    else
    {
        const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
        const float k = font->GetImpl().m_PixelScale * 0.05f;
        const float sx = s.x * k;
        const float sy = -s.y * k;
        r = Rectf((p.x + o.x * sx) * W, (p.y - o.y * sy) * H, w * sx * W, h * sy * H);
    }
    // The block was measured downward from its top, so y becomes the lower edge: y 300 with height
    // -20 turns into y 280 with height 20.
    if (r.height < 0.0f)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}
