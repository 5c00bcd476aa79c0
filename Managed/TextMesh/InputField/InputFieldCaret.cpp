// The input field's caret blink, its caret and selection geometry, and keeping the caret inside the
// viewport (moving the text, the scrollbar and the wheel).

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleDevice.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "Managed/RazezAraruz.UI/Controls/UIScrollbar.h"
#include "Managed/RazezAraruz.UI/Core/UIGraphics.h"
#include "Managed/RazezAraruz.UI/Core/VertexHelper.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventRecords.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/InputField/InputField.h"
#include "Managed/TextMesh/InputField/InputFieldDetail.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "ScriptingRuntime/Coroutine.h"

namespace TextMesh
{
using namespace inputfielddetail;
using RazezAraruz::UIVertex;
using RazezAraruz::Vector3;
using RazezAraruz::UI::VertexHelper;

// ---- Blinking ----

void TMP_InputField::SetCaretVisible()
{
    // An inactive field keeps its blink phase as it is, so activation has to set m_InputActive
    // before calling this.
    if (!m_InputActive)
        return;
    m_CaretVisible = true;
    // Restarting the phase puts the caret at the beginning of its visible half, so it stays on for
    // half a period after this call. Unscaled time keeps the blink running while the game's time
    // scale is zero.
    m_BlinkStartTime = RazezAraruz::Time::get_unscaledTime();
    SetCaretActive();
}

// Starts the blink when the rate is positive. With a rate of zero or less no coroutine is needed
// and the caret simply stays on.
void TMP_InputField::SetCaretActive()
{
    if (!m_InputActive)
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        // The stored handle guards against a second coroutine on the same field; Blinking clears
        // it when it ends, so a later call can start a new one.
        if (m_BlinkCoroutine == nullptr)
            m_BlinkCoroutine = StartCoroutine(CaretBlink());
    }
    else
    {
        m_CaretVisible = true;
    }
}

namespace
{
// Derives visibility from the time elapsed since m_BlinkStartTime instead of toggling a flag, so
// uneven frames cause no drift and SetCaretVisible can restart the phase from outside. The rate is
// read again each frame, and a rate of zero or less ends the loop.
scripting::CoroutineBody Blinking(TMP_InputField* field)
{
    field->m_CaretVisible = true;
    // Yielding before the loop keeps the handle reset at the end out of the coroutine's first
    // step, even if the rate has already dropped to zero.
    co_yield nullptr;
    while (field->m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / field->m_CaretBlinkRate;
        // Visible during the first half of each period: at a rate of 2 the period is 0.5 s, so the
        // caret shows for 0.25 s and hides for 0.25 s.
        const bool visible = std::fmod(RazezAraruz::Time::get_unscaledTime() - field->m_BlinkStartTime,
                                       period) < period * 0.5f;
        if (visible != field->m_CaretVisible)
        {
            field->m_CaretVisible = visible;
            // The highlight is drawn without looking at m_CaretVisible, so a blink during a
            // selection needs no rebuild.
            if (!field->get_hasSelection())
                field->MarkGeometryAsDirty();
        }
        co_yield nullptr;
    }
    field->m_BlinkCoroutine = nullptr;
}
} // namespace

scripting::IEnumerator* TMP_InputField::CaretBlink()
{
    return scripting::CoroutineEnumerator::Start(Blinking(this));
}

// ---- Geometry ----

void TMP_InputField::Rebuild(RazezAraruz::UI::CanvasUpdateStage stage)
{
    // The caret is built from laid-out characters, so the other stages are ignored and the work
    // waits for the late one.
    if (stage == RazezAraruz::UI::CanvasUpdateStage::LateBeforeRender)
        UpdateGeometry();
}

void TMP_InputField::UpdateGeometry()
{
    if (!get_shouldHideKeyboardInputLine() || !Alive(m_CaretRenderer))
        return;
    RazezAraruz::Mesh* mesh = get_mesh();
    OnFillVBO(mesh);
    m_CaretRenderer->SetMesh(mesh);
}

// Fills the mesh with either the caret or the highlight, and reports the matching selection event.
// The builder is written to the mesh even when nothing was added, which is how a hidden caret or a
// deactivated field ends up with no quad.
void TMP_InputField::OnFillVBO(RazezAraruz::Mesh* mesh)
{
    VertexHelper* builder = VertexHelper::New();
    if ((m_InputActive || !m_ResetOnDeactivation) && Alive(m_TextComponent))
    {
        // A dirty flag means the caret indices were moved and the string indices lag behind. They
        // are brought up to date before get_hasSelection, which compares string indices; the other
        // order would choose between caret and highlight from old positions.
        if (m_CaretPositionDirty)
        {
            m_StringPosition = ClampStringIndex(GetStringIndexFromCaretIndex(m_CaretPosition));
            m_StringSelectPosition = ClampStringIndex(GetStringIndexFromCaretIndex(m_CaretSelectPosition));
            m_CaretPositionDirty = false;
        }
        const Vector2 offset{0.0f, 0.0f};
        if (!get_hasSelection())
        {
            GenerateCaret(builder, offset);
            SendOnEndTextSelection();
        }
        else
        {
            GenerateHighlight(builder, offset);
            SendOnTextSelection();
        }
    }
    builder->FillMesh(mesh);
    builder->Dispose();
}

namespace
{
UIVertex TemplateVertex()
{
    UIVertex vertex = UIVertex::get_simpleVert();
    vertex.uv0 = RazezAraruz::Vector2{0.0f, 0.0f};
    return vertex;
}
} // namespace

// Allocates the four-vertex quad that GenerateCaret keeps and reuses; later rebuilds overwrite
// just position and color.
void TMP_InputField::CreateCursorVerts()
{
    m_CursorVertices = scripting::ArrayNew(scripting::ManagedClassOf<UIVertex>::Get(), 4, nullptr);
    UIVertex* vertices = scripting::ArrayData<UIVertex>(m_CursorVertices);
    for (int i = 0; i < 4; ++i)
        vertices[i] = TemplateVertex();
}

// Adds one quad at the anchor position. During the hidden half of the blink it returns at once,
// leaving the builder empty.
void TMP_InputField::GenerateCaret(VertexHelper* builder, Vector2 offset)
{
    if (!m_CaretVisible)
        return;
    if (m_CursorVertices == nullptr)
        CreateCursorVerts();
    const Layout layout(m_TextComponent);
    // Without laid-out characters there is nowhere to stand.
    if (layout.characterCount == 0)
        return;
    // The string index is the source here: the caret index is recomputed from it on each build,
    // because a new layout may have moved the character to another record.
    m_CaretPosition = ClampCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
    const std::int32_t index = get_anchorCaretIndex();
    const TMP_CharacterInfo* r;
    float x;
    if (index <= 0)
    {
        r = &layout.chars[0];
        x = r->origin;
    }
    else if (index < layout.characterCount)
    {
        r = &layout.chars[index];
        x = r->origin;
    }
    else
    {
        // Past the last record there is no origin to stand on, so the caret takes the trailing
        // edge of the last character. With 5 records, index 5 uses the advanceX of record 4.
        r = &layout.chars[layout.characterCount - 1];
        x = r->advanceX;
    }
    const float bottom = r->descender;
    const float height = r->ascender - r->descender;
    const Vector2 start{x, bottom};
    // The view follows the caret when it has moved in an active field, or when an adjustment is
    // forced. Blink rebuilds at an unchanged position therefore leave the text where it is.
    if ((m_InputActive && (start.x != m_LastCaretPosition.x || start.y != m_LastCaretPosition.y)) ||
        m_ForceCaretAdjustment)
        AdjustRectTransformRelativeToViewport(start, height, r->isVisible);
    m_LastCaretPosition = start;
    const float w = static_cast<float>(m_CaretWidth);
    const RazezAraruz::Color32 color = RazezAraruz::Color::ToColor32(get_caretColor());
    UIVertex* quad = scripting::ArrayData<UIVertex>(m_CursorVertices);
    // Corners run bottom left, top left, top right, bottom right; the caret grows to the right of
    // x by m_CaretWidth.
    const Vector3 corners[4] = {Vector3{x, bottom, 0.0f}, Vector3{x, bottom + height, 0.0f},
                                Vector3{x + w, bottom + height, 0.0f}, Vector3{x + w, bottom, 0.0f}};
    for (int i = 0; i < 4; ++i)
    {
        quad[i].position = Vector3{corners[i].x + offset.x, corners[i].y + offset.y, 0.0f};
        quad[i].color = color;
    }
    builder->AddUIVertexQuad(m_CursorVertices);
    const auto screenHeight = static_cast<float>(RazezAraruz::Screen::get_height());
    RazezAraruz::Input::set_compositionCursorPos(Vector2{x, screenHeight - bottom});
}

// Adds one quad per line touched by the selection. Both caret indices are refreshed from the
// string indices first, and the view follows the focus end, which is the one being moved.
void TMP_InputField::GenerateHighlight(VertexHelper* builder, Vector2 offset)
{
    const Layout layout(m_TextComponent);
    if (layout.characterCount == 0 || layout.lineCount == 0)
        return;
    m_CaretPosition = ClampCaretIndex(GetCaretIndexFromStringIndex(get_anchorStringIndex()));
    m_CaretSelectPosition = ClampCaretIndex(GetCaretIndexFromStringIndex(get_focusStringIndex()));
    const std::int32_t f = ClampTo(get_focusCaretIndex(), 0, layout.characterCount);
    Vector2 start;
    const TMP_CharacterInfo* r;
    if (f < layout.characterCount)
    {
        r = &layout.chars[f];
        start = Vector2{r->origin, r->descender};
    }
    else
    {
        // The early return for zero characters guarantees f is at least 1 here, so f - 1 is a
        // valid record.
        r = &layout.chars[f - 1];
        start = Vector2{r->advanceX, r->descender};
    }
    // Passing true lets a multi-line field scroll right for the focus even when its character is
    // not visible.
    AdjustRectTransformRelativeToViewport(start, r->ascender - r->descender, true);
    std::int32_t s = std::max(0, get_anchorCaretIndex());
    std::int32_t e = std::max(0, get_focusCaretIndex());
    if (s > e)
        std::swap(s, e);
    // The end becomes inclusive: a selection between carets 2 and 5 covers characters 2, 3 and 4.
    e -= 1;
    if (!layout.HasChar(s))
        return;
    std::int32_t line = layout.LineOf(s);
    std::int32_t lineEnd = layout.LastOf(line);
    UIVertex vertex = TemplateVertex();
    vertex.color = RazezAraruz::Color::ToColor32(m_SelectionColor);
    for (std::int32_t i = s; i <= e && i < layout.characterCount && line < layout.lineCount; ++i)
    {
        if (i != lineEnd && i != e)
            continue;
        const float left = layout.chars[s].origin;
        float right = layout.chars[i].advanceX;
        // For a carriage return followed by a line feed, the right edge is taken from the carriage
        // return, not from the line feed's own record.
        if (i > 0 && layout.chars[i].character == 10 && layout.chars[i - 1].character == 13)
            right = layout.chars[i - 1].advanceX;
        // Line extents, not character extents, give each quad an even height across mixed glyph
        // sizes.
        const float top = layout.lines[line].ascender;
        const float bottom = layout.lines[line].descender;
        // Indices are relative to the vertices already added: the second quad starts at 4 and uses
        // triangles 4, 5, 6 and 6, 7, 4.
        const std::int32_t first = builder->get_currentVertCount();
        const Vector2 corners[4] = {Vector2{left, bottom}, Vector2{right, bottom}, Vector2{right, top},
                                    Vector2{left, top}};
        for (const Vector2& corner : corners)
        {
            vertex.position = Vector3{corner.x + offset.x, corner.y + offset.y, 0.0f};
            builder->AddVert(vertex);
        }
        builder->AddTriangle(first, first + 1, first + 2);
        builder->AddTriangle(first + 2, first + 3, first);
        s = i + 1;
        line += 1;
        if (line < layout.lineCount)
            lineEnd = layout.LastOf(line);
    }
    m_ScrollbarUpdatePending = true;
}

// ---- Keeping the caret in view ----

void TMP_InputField::AdjustRectTransformRelativeToViewport(Vector2 start, float height, bool isCharVisible)
{
    // Moves the text, not the viewport, until the caret at start fits inside. The position is read
    // again after each shift, so later checks see earlier corrections and win when both edges
    // cannot be satisfied: left over right, bottom over top.
    if (!Alive(m_TextViewport) || !Alive(m_TextComponent))
    {
        m_ForceCaretAdjustment = false;
        return;
    }
    RazezAraruz::RectTransform* text = m_TextComponent->get_rectTransform();
    const RazezAraruz::Rect view = m_TextViewport->get_rect();
    const float xMin = view.get_xMin();
    const float xMax = view.get_xMax();
    const float yMin = view.get_yMin();
    const float yMax = view.get_yMax();
    const RazezAraruz::Vector4 margin = m_TextComponent->get_margin();
    auto anchored = [&] { return text->get_anchoredPosition(); };
    auto shift = [&](float dx, float dy)
    {
        Vector2 a = anchored();
        a.x += dx;
        a.y += dy;
        text->set_anchoredPosition(a);
        AssignPositioningIfNeeded();
    };
    // Negative means overflow. With xMax 100, text at 0, start.x 120, no margin and a caret width
    // of 1, the result is -21 and the text moves 21 to the left.
    const float right = xMax - (anchored().x + start.x + margin.z + static_cast<float>(m_CaretWidth));
    if (right < 0.0f && (!get_multiLine() || isCharVisible))
        shift(right, 0.0f);
    const float left = (anchored().x + start.x - margin.x) - xMin;
    if (left < 0.0f)
        shift(-left, 0.0f);
    if (get_multiLine())
    {
        // start.y is the descender, so adding height gives the caret's top. The small tolerance
        // keeps rounding errors from causing a shift.
        const float top = yMax - (anchored().y + start.y + height);
        if (top < -0.0001f)
        {
            shift(0.0f, top);
            m_ScrollbarUpdatePending = true;
        }
        const float bottom = (anchored().y + start.y) - yMin;
        if (bottom < 0.0f)
        {
            shift(0.0f, -bottom);
            m_ScrollbarUpdatePending = true;
        }
    }
    // After a backspace the shortened text may leave unused room on the right while its start is
    // still scrolled out on the left; this pulls it back. The flag is cleared below, so each
    // backspace is handled once.
    if (m_LastKeyWasBackspace)
    {
        const Layout layout(m_TextComponent);
        if (layout.characterCount > 0)
        {
            const float first = anchored().x + layout.chars[0].origin - margin.x;
            const float last = anchored().x + layout.chars[layout.characterCount - 1].origin + margin.z;
            if (anchored().x + start.x > xMin + 0.0001f)
            {
                // The shift closes the gap on the right without pulling the start past the left
                // edge. With a view from 0 to 100, first at -30 and last at 80, it is min(20, 30)
                // = 20.
                if (first < xMin && last < xMax)
                    shift(std::min(xMax - last, xMin - first), 0.0f);
            }
            else if (first < xMin)
            {
                // With the caret at the left edge, up to half a viewport of the preceding text is
                // brought into view, so further deletions can be seen.
                shift(std::min((xMax - xMin) * 0.5f, xMin - first), 0.0f);
            }
        }
        m_LastKeyWasBackspace = false;
    }
    m_ForceCaretAdjustment = false;
}

// Maps a scroll position to a text offset: 0 is the top and 1 the end. With a preferred height of
// 300 and a view of 100, 0.5 gives y = 100. The horizontal offset is kept.
void TMP_InputField::AdjustTextPositionRelativeToViewport(float relative)
{
    if (!Alive(m_TextViewport) || !Alive(m_TextComponent))
        return;
    TMP_TextInfo* info = m_TextComponent->m_TextInfo;
    if (info == nullptr || info->lineCount == 0 || info->lineInfo == nullptr ||
        static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo)) < info->lineCount)
        return;
    RazezAraruz::RectTransform* text = m_TextComponent->get_rectTransform();
    Vector2 anchored = text->get_anchoredPosition();
    anchored.y = (m_TextComponent->get_preferredHeight() - m_TextViewport->get_rect().m_Height) * relative;
    text->set_anchoredPosition(anchored);
    AssignPositioningIfNeeded();
}

// The caret mesh is built in the text component's coordinates, so its object must carry the same
// transform or the caret would be drawn beside the text. Nothing is written while all eight values
// agree.
void TMP_InputField::AssignPositioningIfNeeded()
{
    if (!Alive(m_TextComponent) || !Alive(m_CaretRectTransform))
        return;
    RazezAraruz::RectTransform* source = m_TextComponent->get_rectTransform();
    RazezAraruz::RectTransform* caret = m_CaretRectTransform;
    using RazezAraruz::Quaternion;
    if (Vector3::op_Inequality(caret->get_localPosition(), source->get_localPosition()) ||
        Quaternion::op_Inequality(caret->get_localRotation(), source->get_localRotation()) ||
        Vector3::op_Inequality(caret->get_localScale(), source->get_localScale()) ||
        Vector2::op_Inequality(caret->get_anchorMin(), source->get_anchorMin()) ||
        Vector2::op_Inequality(caret->get_anchorMax(), source->get_anchorMax()) ||
        Vector2::op_Inequality(caret->get_anchoredPosition(), source->get_anchoredPosition()) ||
        Vector2::op_Inequality(caret->get_sizeDelta(), source->get_sizeDelta()) ||
        Vector2::op_Inequality(caret->get_pivot(), source->get_pivot()))
    {
        caret->set_localPosition(source->get_localPosition());
        caret->set_localRotation(source->get_localRotation());
        caret->set_localScale(source->get_localScale());
        // Anchors are copied before the anchored position, which is measured from them.
        caret->set_anchorMin(source->get_anchorMin());
        caret->set_anchorMax(source->get_anchorMax());
        caret->set_anchoredPosition(source->get_anchoredPosition());
        caret->set_sizeDelta(source->get_sizeDelta());
        caret->set_pivot(source->get_pivot());
    }
}

// ---- Scrollbar and wheel ----

void TMP_InputField::UpdateScrollbar()
{
    if (!Alive(m_VerticalScrollbar) || !Alive(m_TextComponent) || !Alive(m_TextViewport))
        return;
    const float preferred = m_TextComponent->get_preferredHeight();
    const float viewHeight = m_TextViewport->get_rect().m_Height;
    // A text no taller than its viewport has nothing to scroll: no division by zero.
    const float size = preferred > 0.0f ? viewHeight / preferred : 1.0f;
    // Raised before the scrollbar is touched, so that its change notification is not taken for a
    // user's drag and does not move the text again.
    m_UpdatingScrollbar = true;
    m_VerticalScrollbar->set_size(size);
    const float range = preferred - viewHeight;
    // The inverse of AdjustTextPositionRelativeToViewport: an offset of 150 over a range of 300
    // gives 0.5. Equal heights give a range of zero and the value 0.
    const float value =
        range != 0.0f ? m_TextComponent->get_rectTransform()->get_anchoredPosition().y / range : 0.0f;
    m_VerticalScrollbar->set_value(value);
    m_ScrollPosition = value;
}

void TMP_InputField::OnScrollbarValueChange(float value)
{
    // A value set by the field itself is recognised by the flag, which is used up by this one
    // notification.
    if (m_UpdatingScrollbar)
    {
        m_UpdatingScrollbar = false;
        return;
    }
    if (value < 0.0f || value > 1.0f)
        return;
    AdjustTextPositionRelativeToViewport(value);
    m_ScrollPosition = value;
}

void TMP_InputField::OnScroll(PointerEventRecord* eventData)
{
    if (eventData == nullptr || !Alive(m_TextComponent) || !Alive(m_TextViewport))
        return;
    // A text shorter than its viewport would give a negative range, and the wheel would push it
    // the wrong way.
    if (m_TextComponent->get_preferredHeight() < m_TextViewport->get_rect().m_Height)
        return;
    const TMP_TextInfo* info = m_TextComponent->m_TextInfo;
    const std::int32_t lines = info != nullptr ? info->lineCount : 0;
    if (lines <= 0)
        return;
    // One wheel unit moves by one line's share of the range: with 20 lines, a delta of 1 and a
    // sensitivity of 1, the step is -0.05, toward the top.
    const float step =
        -1.0f / static_cast<float>(lines) * eventData->get_scrollDelta().y * m_ScrollSensitivity;
    m_ScrollPosition = ClampTo01(m_ScrollPosition + step);
    AdjustTextPositionRelativeToViewport(m_ScrollPosition);
    // With the field inactive, a caret rebuild no longer follows a moved caret, so it does not
    // pull the view back from where the wheel put it unless an adjustment is forced.
    m_InputActive = false;
    if (Alive(m_VerticalScrollbar))
    {
        m_UpdatingScrollbar = true;
        m_VerticalScrollbar->set_value(m_ScrollPosition);
    }
}
} // namespace TextMesh
