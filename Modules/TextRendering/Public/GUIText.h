#pragma once
// GUIText: the legacy screen-text component, a GUI element a camera's GUI layer draws. It keeps what
// scripts set (the text, where it is anchored, how its lines align, its font size and colour; enabled
// is the behaviour's). Its position is its transform's, in screen fractions (0, 0 bottom left, 1, 1
// top right). Until the text mesh cache lays it out it draws nothing and covers no screen rectangle.
//
// Threads: main thread only, like every component.

#include <cstdint>

#include "Runtime/Camera/Component/GUILayer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/CoreString.h"

inline constexpr int32_t kGUITextClassID = 132;

// The text anchor (0 upper left .. 8 lower right) and the line alignment (0 left, 1 centre, 2 right).
inline constexpr int32_t kTextAnchorCount = 9;
inline constexpr int32_t kTextAlignmentCount = 3;

class GUIText final : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText, GUIElement)
public:
    GUIText(MemLabelId label, ObjectCreationMode mode);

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
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }

    void RenderGUIElement(const Rectf&, const GUIRenderArguments&) override {}
    Rectf GetScreenRect(const Rectf&) override { return Rectf(); }

    static bool RegisterGUITextClass();

private:
    core::string m_Text;
    int32_t m_Anchor = 0;
    int32_t m_Alignment = 0;
    int32_t m_FontSize = 0;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};
