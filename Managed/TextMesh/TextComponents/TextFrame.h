#pragma once
// TMP_TextFrame: an optional component beside a text that describes the text's rectangle itself: a
// size, a pivot chosen from nine named anchors (TMP_FrameAnchor) and four margins. Every change
// recomputes the four local corners (m_CornerPoints, from the pivot corner clockwise from bottom
// left), writes the size and pivot to the object's rectangle transform (marking it changed) and
// hands the margins to the text, whose vertices it marks dirty. A rectangle-dimension change reads
// the transform back (its size unless it is the unset 100 x 100). Waking logs
// kTextFrameWakeMessagePrefix, the object's name and kTextFrameWakeMessageSuffix. The notification
// caused by the frame's own writes to the transform is ignored.
//
// Threads: main thread only.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace RazezAraruz
{
struct RectTransform;
}

namespace TextMesh
{
struct TMP_TextBase;

inline constexpr const char* kTextFrameWakeMessagePrefix = "TMP_TextFrame on '";
inline constexpr const char* kTextFrameWakeMessageSuffix =
    "' is an older component: the text's own rectangle transform and margins describe its area.";

enum class TMP_FrameAnchor : std::int32_t
{
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Left = 3,
    Middle = 4,
    Right = 5,
    BottomLeft = 6,
    Bottom = 7,
    BottomRight = 8,
    Custom = 9,
};

struct TMP_TextFrame : RazezAraruz::EventSystems::UIComponent
{
    SCRIPTING_OBJECT(TMP_TextFrame, RazezAraruz::EventSystems::UIComponent)

    static constexpr RazezAraruz::Vector2 k_UnsetSize{100.0f, 100.0f};

    static RazezAraruz::Vector2 PivotFromAnchor(std::int32_t anchor);
    static std::int32_t AnchorFromPivot(RazezAraruz::Vector2 pivot);

    bool get_changed() const { return m_Changed; }
    void set_changed(bool value) { m_Changed = value; }
    RazezAraruz::Vector2 get_framePivot() const { return m_FramePivot; }
    void set_framePivot(RazezAraruz::Vector2 value);
    std::int32_t get_anchor() const { return m_Anchor; }
    void set_anchor(std::int32_t value);
    RazezAraruz::Rect get_frameRect() const { return m_FrameRect; }
    void set_frameRect(RazezAraruz::Rect value);
    RazezAraruz::Vector2 get_frameSize() const { return {m_FrameRect.m_Width, m_FrameRect.m_Height}; }
    void set_frameSize(RazezAraruz::Vector2 value);
    float get_frameWidth() const { return m_FrameRect.m_Width; }
    void set_frameWidth(float value);
    float get_frameHeight() const { return m_FrameRect.m_Height; }
    void set_frameHeight(float value);
    bool get_widthUnset() const { return m_WidthUnset; }
    bool get_heightUnset() const { return m_HeightUnset; }
    bool get_autoFit() const { return m_AutoFit; }
    void set_autoFit(bool value) { m_AutoFit = value; }
    scripting::Array* get_cornerPoints() const { return m_CornerPoints; }
    scripting::Array* get_worldCornerPoints() const { return m_WorldCornerPoints; }
    RazezAraruz::Vector4 get_frameMargins() const { return m_FrameMargins; }
    void set_frameMargins(RazezAraruz::Vector4 value);
    RazezAraruz::RectTransform* get_rectTransform();
    TMP_TextBase* get_ownerText();

    void UpdateCorners();
    void OnFrameChanged();

#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/TMP_TextFrame.members.inc"
};
} // namespace TextMesh

SCRIPTING_DECLARE_VALUE_TYPE(TextMesh::TMP_FrameAnchor)
