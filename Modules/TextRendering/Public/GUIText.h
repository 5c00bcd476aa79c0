#pragma once
// GUIText: the legacy screen-text component, a GUI element a camera's GUI layer draws over the
// picture. Its position is its transform's, in viewport fractions (0, 0 bottom left, 1, 1 top right),
// plus a pixel offset. It keeps no mesh of its own: every frame it asks the text mesh cache for the
// mesh of its text and settings, which the cache keeps for 5 frames after the last request.
//
// Stored form (version 3, after the behaviour's fields): "m_Text", "m_Anchor", "m_Alignment" (anchor
// first, though declared the other way round), "m_PixelOffset", "m_LineSpacing", "m_TabSize",
// "m_Font", "m_Material", "m_FontSize", "m_FontStyle", "m_Color" (4 bytes), "m_PixelCorrect",
// "m_RichText". A read anchor or alignment outside its range counts as 0, a size below 0 as 0, a line
// spacing or tab size that is not finite as 1 and 4.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Component/GUILayer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/CoreString.h"

class Font;
class Material;
struct CachedTextMesh;

inline constexpr int32_t kGUITextClassID = 132;
inline constexpr int16_t kGUITextVersion = 3;
// How many rendered frames the cache keeps a GUIText's mesh after its last request.
inline constexpr int32_t kGUITextFramesToKeep = 5;

// The text anchor (0 upper left .. 8 lower right) and the line alignment (0 left, 1 centre, 2 right).
inline constexpr int32_t kTextAnchorCount = 9;
inline constexpr int32_t kTextAlignmentCount = 3;

class GUIText final : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement)
    DECLARE_OBJECT_TRANSFER(GUIText)
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);

    // Anchor and alignment 0, line spacing 1, tab size 4, pixel correct, no pixel offset; the text,
    // rich text, size, style, colour, font and material stay.
    void Reset() override;

    const core::string& GetText() const { return m_Text; }
    void SetText(const core::string& text) { m_Text = text; }
    // A value outside its range is refused (logged) and the old one kept.
    int32_t GetAnchor() const { return m_Anchor; }
    void SetAnchor(int32_t anchor);
    int32_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int32_t alignment);
    // 0 is the font's own size; negative sizes are refused (logged).
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size);
    int32_t GetFontStyle() const { return m_FontStyle; }
    void SetFontStyle(int32_t style) { m_FontStyle = style; }
    // Stored as bytes: each channel clamped to 0..1, times 255, rounded.
    ColorRGBAf GetColor() const;
    void SetColor(const ColorRGBAf& color);
    const ColorRGBA32& GetColor32() const { return m_Color; }
    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    float GetTabSize() const { return m_TabSize; }
    void SetTabSize(float size) { m_TabSize = size; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    void SetPixelCorrect(bool pixelCorrect) { m_PixelCorrect = pixelCorrect; }
    bool GetRichText() const { return m_RichText; }
    void SetRichText(bool richText) { m_RichText = richText; }
    const Vector2f& GetPixelOffset() const { return m_PixelOffset; }
    void SetPixelOffset(const Vector2f& offset) { m_PixelOffset = offset; }
    PPtr<Font> GetFontPPtr() const { return m_Font; }
    void SetFont(Font* font);
    PPtr<Material> GetMaterialPPtr() const { return m_Material; }
    void SetMaterial(Material* material);

    // The font and material the text draws with: its own, the font's default material, else the
    // built-in default font and its material. Both null (logged) when nothing can be drawn.
    void GetFontAndMaterial(Font*& font, Material*& material);

    // Draws the text over the camera's pixel rectangle; nothing for an empty text, without font or
    // material, or when the mesh has no vertices.
    void RenderGUIElement(const Rectf& cameraRect, const GUIRenderArguments& arguments) override;
    // The text block's rectangle in screen pixels (y up); empty for an empty text or without a font.
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    static bool RegisterGUITextClass();

private:
    // The cache's entry for the current settings, with the block offset (pixels, y down); null
    // when there is nothing to lay out.
    CachedTextMesh* RequestMesh(Font& font, Vector2f& offset);

    core::string m_Text;
    int16_t m_Alignment = 0;
    int16_t m_Anchor = 0;
    float m_LineSpacing = 1.0f;
    float m_TabSize = 4.0f;
    bool m_PixelCorrect = true;
    bool m_RichText = true;
    Vector2f m_PixelOffset{0.0f, 0.0f};
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
};
