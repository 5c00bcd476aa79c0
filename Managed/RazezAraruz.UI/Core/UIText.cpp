#include "Managed/RazezAraruz.UI/Core/UIText.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.UI/Core/CanvasUpdateRegistry.h"
#include "Managed/RazezAraruz.UI/Core/FontTextTracker.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "ScriptingRuntime/ManagedArray.h"

#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz::UI
{
namespace
{
bool Alive(Object* object)
{
    return Object::op_Implicit(object);
}

bool IsEmpty(scripting::String* text)
{
    return text == nullptr || scripting::StringLength(text) == 0;
}
} // namespace

void UIText::Construct()
{
    m_FontSettings = FontSettings::get_defaultFontSettings();
    m_Text = scripting::StringNew("");
    m_QuadScratch = scripting::ArrayNew(scripting::detail::ClassOfValue<UIVertex>(), 4, nullptr);
    MaskableGraphic::Construct();
    m_UseLegacyMeshGeneration = false;
}

void UIText::set_text(scripting::String* value)
{
    if (IsEmpty(value))
    {
        if (IsEmpty(m_Text))
            return;
        m_Text = scripting::StringNew("");
        SetVerticesDirty();
        return;
    }
    if (scripting::collections::StringsEqual(m_Text, value))
        return;
    m_Text = value;
    SetVerticesDirty();
    SetLayoutDirty();
}

void UIText::set_font(Font* value)
{
    if (Object::op_Equality(get_font(), value))
        return;
    FontTextTracker::Unregister(this);
    Settings()->m_Font = value;
    FontTextTracker::Register(this);
    SetAllDirty();
}

template <class T>
void UIText::SetFontValue(T& field, T value, bool marksLayout)
{
    if (field == value)
        return;
    field = value;
    SetVerticesDirty();
    if (marksLayout)
        SetLayoutDirty();
}

void UIText::set_richText(bool value)
{
    SetFontValue(Settings()->m_RichText, value);
}
void UIText::set_bestFit(bool value)
{
    SetFontValue(Settings()->m_BestFit, value);
}
void UIText::set_minSize(std::int32_t value)
{
    SetFontValue(Settings()->m_MinSize, value);
}
void UIText::set_maxSize(std::int32_t value)
{
    SetFontValue(Settings()->m_MaxSize, value);
}
void UIText::set_alignment(TextAnchor value)
{
    SetFontValue(Settings()->m_Alignment, value);
}
void UIText::set_alignByGeometry(bool value)
{
    SetFontValue(Settings()->m_AlignByGeometry, value, false);
}
void UIText::set_fontSize(std::int32_t value)
{
    SetFontValue(Settings()->m_FontSize, value);
}
void UIText::set_horizontalOverflow(HorizontalWrapMode value)
{
    SetFontValue(Settings()->m_HorizontalOverflow, value);
}
void UIText::set_verticalOverflow(VerticalWrapMode value)
{
    SetFontValue(Settings()->m_VerticalOverflow, value);
}
void UIText::set_lineSpacing(float value)
{
    SetFontValue(Settings()->m_LineSpacing, value);
}
void UIText::set_fontStyle(FontStyle value)
{
    SetFontValue(Settings()->m_FontStyle, value);
}

TextGenerator* UIText::get_textGenerator()
{
    if (m_Generator == nullptr)
    {
        const std::int32_t length = m_Text != nullptr ? std::int32_t(scripting::StringLength(m_Text)) : 0;
        m_Generator = length != 0 ? TextGenerator::New(length) : TextGenerator::New();
    }
    return m_Generator;
}

void UIText::InvalidateGenerator()
{
    // A generator made later has not generated yet: nothing to mark, and no native block made early.
    if (m_Generator != nullptr)
        m_Generator->MarkStale();
}

TextGenerator* UIText::get_layoutTextGenerator()
{
    if (m_LayoutGenerator == nullptr)
        m_LayoutGenerator = TextGenerator::New();
    return m_LayoutGenerator;
}

float UIText::get_pixelsPerUnit()
{
    Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return 1.0f;
    Font* font = get_font();
    if (!Alive(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const std::int32_t requested = Settings()->m_FontSize;
    const std::int32_t own = font->get_fontSize();
    if (requested <= 0 || own <= 0)
        return 1.0f;
    return float(own) / float(requested);
}

TextGenerationSettings UIText::GetGenerationSettings(Vector2 extents)
{
    const FontSettings& fs = *Settings();
    Font* font = fs.m_Font;
    const bool dynamic = Alive(font) && font->get_dynamic();
    TextGenerationSettings settings{};
    settings.font = font;
    settings.color = get_color();
    settings.fontSize = dynamic ? fs.m_FontSize : 0;
    settings.lineSpacing = fs.m_LineSpacing;
    settings.richText = fs.m_RichText;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.fontStyle = fs.m_FontStyle;
    settings.anchor = fs.m_Alignment;
    settings.alignByGeometry = fs.m_AlignByGeometry;
    settings.resizeTextForBestFit = fs.m_BestFit;
    settings.resizeTextMinSize = dynamic ? fs.m_MinSize : 0;
    settings.resizeTextMaxSize = dynamic ? fs.m_MaxSize : 0;
    settings.refreshBounds = false;
    settings.verticalOverflow = fs.m_VerticalOverflow;
    settings.horizontalOverflow = fs.m_HorizontalOverflow;
    settings.layoutExtents = extents;
    RectTransform* rectTransform = get_rectTransform();
    settings.pivot = rectTransform != nullptr ? rectTransform->get_pivot() : Vector2{0.5f, 0.5f};
    settings.emitOutOfBounds = false;
    return settings;
}

Vector2 UIText::GetAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
        case TextAnchor::UpperLeft:
            return Vector2{0.0f, 1.0f};
        case TextAnchor::UpperCenter:
            return Vector2{0.5f, 1.0f};
        case TextAnchor::UpperRight:
            return Vector2{1.0f, 1.0f};
        case TextAnchor::MiddleLeft:
            return Vector2{0.0f, 0.5f};
        case TextAnchor::MiddleCenter:
            return Vector2{0.5f, 0.5f};
        case TextAnchor::MiddleRight:
            return Vector2{1.0f, 0.5f};
        case TextAnchor::LowerLeft:
            return Vector2{0.0f, 0.0f};
        case TextAnchor::LowerCenter:
            return Vector2{0.5f, 0.0f};
        case TextAnchor::LowerRight:
            return Vector2{1.0f, 0.0f};
    }
    return Vector2{0.0f, 0.0f};
}

void UIText::AssignDefaultFont()
{
    set_font(Resources::GetBuiltinResource<Font>(scripting::StringNew(kDefaultFontResourceName)));
}

void UIText::OnFontTextureRebuilt()
{
    if (!Object::IsAlive(this) || m_IgnoreFontRebuild)
        return;
    InvalidateGenerator();
    if (!IsOperational())
        return;
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        UpdateGeometry();
    else
        SetAllDirty();
}

Texture* UIText::get_mainTextureOfText()
{
    Font* font = get_font();
    if (Alive(font))
        if (Material* material = font->get_material(); Alive(material))
            if (Texture* texture = material->get_mainTexture(); Alive(texture))
                return texture;
    if (Alive(m_Material))
        return m_Material->get_mainTexture();
    return get_mainTextureBody();
}

void UIText::OnEnableOfText()
{
    OnEnableOfMaskable();
    InvalidateGenerator();
    FontTextTracker::Register(this);
}

void UIText::OnDisableOfText()
{
    FontTextTracker::Unregister(this);
    OnDisableOfMaskable();
}

void UIText::UpdateGeometryOfText()
{
    if (Alive(get_font()))
        UpdateGeometryBody();
}

void UIText::OnPopulateMeshOfText(VertexHelper* vh)
{
    if (!Alive(get_font()))
        return;
    m_IgnoreFontRebuild = true;
    RectTransform* rectTransform = get_rectTransform();
    const Rect rect = rectTransform != nullptr ? rectTransform->get_rect() : Rect{0.0f, 0.0f, 0.0f, 0.0f};
    const TextGenerationSettings settings = GetGenerationSettings(Vector2{rect.m_Width, rect.m_Height});
    TextGenerator* generator = get_textGenerator();
    generator->PopulateAndLogErrors(get_text(), settings, get_gameObject());

    scripting::List<UIVertex>* verts = generator->get_vertices();
    const std::int32_t count = verts != nullptr ? verts->GetCount() : 0;
    if (count == 0)
    {
        vh->Clear();
        m_IgnoreFontRebuild = false;
        return;
    }
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    const std::int32_t vertCount = count - 4;
    const UIVertex* source = verts->Data();
    const Vector2 corner{source[0].position.x * unitsPerPixel, source[0].position.y * unitsPerPixel};
    const Vector2 roundingOffset = Vector2::op_Subtraction(PixelAdjustPoint(corner), corner);
    const bool shift = Vector2::op_Inequality(roundingOffset, Vector2{0.0f, 0.0f});

    vh->Clear();
    UIVertex* quad = scripting::ArrayData<UIVertex>(m_QuadScratch);
    for (std::int32_t i = 0; i < vertCount; ++i)
    {
        const std::int32_t k = i & 3;
        quad[k] = source[i];
        quad[k].position.x *= unitsPerPixel;
        quad[k].position.y *= unitsPerPixel;
        quad[k].position.z *= unitsPerPixel;
        if (shift)
        {
            quad[k].position.x += roundingOffset.x;
            quad[k].position.y += roundingOffset.y;
        }
        if (k == 3)
            vh->AddUIVertexQuad(m_QuadScratch);
    }
    m_IgnoreFontRebuild = false;
}

float UIText::get_preferredWidth()
{
    const TextGenerationSettings settings = GetGenerationSettings(Vector2{0.0f, 0.0f});
    return get_layoutTextGenerator()->MeasureWidth(m_Text, settings) / get_pixelsPerUnit();
}

float UIText::get_preferredHeight()
{
    const TextGenerationSettings settings =
        GetGenerationSettings(Vector2{GetPixelAdjustedRect().m_Width, 0.0f});
    return get_layoutTextGenerator()->MeasureHeight(m_Text, settings) / get_pixelsPerUnit();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
scripting::String* UIText::get_text()
{
    return m_Text;
}

Font* UIText::get_font()
{
    return Settings()->m_Font;
}

bool UIText::get_richText()
{
    return Settings()->m_RichText;
}

bool UIText::get_bestFit()
{
    return Settings()->m_BestFit;
}

std::int32_t UIText::get_minSize()
{
    return Settings()->m_MinSize;
}

std::int32_t UIText::get_maxSize()
{
    return Settings()->m_MaxSize;
}

TextAnchor UIText::get_alignment()
{
    return Settings()->m_Alignment;
}

bool UIText::get_alignByGeometry()
{
    return Settings()->m_AlignByGeometry;
}

std::int32_t UIText::get_fontSize()
{
    return Settings()->m_FontSize;
}

HorizontalWrapMode UIText::get_horizontalOverflow()
{
    return Settings()->m_HorizontalOverflow;
}

VerticalWrapMode UIText::get_verticalOverflow()
{
    return Settings()->m_VerticalOverflow;
}

float UIText::get_lineSpacing()
{
    return Settings()->m_LineSpacing;
}

FontStyle UIText::get_fontStyle()
{
    return Settings()->m_FontStyle;
}

#define SCRIPTING_MEMBERS_DEFINE UIText
#include "Managed/RazezAraruz.UI/Core/UIText.members.inc"
} // namespace RazezAraruz::UI

SCRIPTING_CLASS(UIText, kUINamespace, "Text", kUIFileName)
{
    using RazezAraruz::EventSystems::UIComponentVirtuals;
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>("UI/Text", 10);
    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/UIText.members.inc"
    builder.Implements<ILayoutSizeSource>();
}
