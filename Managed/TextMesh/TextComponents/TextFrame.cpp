// TMP_TextFrame (see TextFrame.h).

#include "Managed/TextMesh/TextComponents/TextFrame.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;

// Keeps a text's frame (size, pivot, named anchor, margins) in step with the rectangle transform
// and the text on the same object. The setters store the new value, raise m_Changed and then call
// OnFrameChanged, which reads the stored fields, so the store has to come first. The other
// direction enters through OnRectTransformDimensionsChange, which feeds the transform's values
// through the same setters. m_WritingTransform separates the two directions; without it a write to
// the transform could re-enter the frame as if it came from outside.
constexpr std::int32_t kCornerCount = 4;
constexpr std::int32_t kNamedAnchors = 9;
// Indexed by TMP_FrameAnchor, so the order must follow the enum: rows from top to bottom, each
// from left to right. Index 5 (Right) gives (1, 0.5).
constexpr Vector2 kAnchorPivots[kNamedAnchors] = {{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f},
                                                  {0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f},
                                                  {0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}};

scripting::Array* NewCorners()
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<Vector3>(),
                                              kCornerCount);
}
} // namespace

void TMP_TextFrame::Construct()
{
    m_Anchor = static_cast<std::int32_t>(TMP_FrameAnchor::Middle);
    m_CornerPoints = NewCorners();
    m_WorldCornerPoints = NewCorners();
}

Vector2 TMP_TextFrame::PivotFromAnchor(std::int32_t anchor)
{
    // Custom (9) has no table entry and takes this branch too, so it yields (0, 0), the same pivot
    // as BottomLeft.
    if (anchor < 0 || anchor >= kNamedAnchors)
        return Vector2{0.0f, 0.0f};
    return kAnchorPivots[anchor];
}

std::int32_t TMP_TextFrame::AnchorFromPivot(Vector2 pivot)
{
    // The inverse of PivotFromAnchor for the nine named values: (0.5, 1) gives 1 (Top), while
    // (0.25, 0.5) matches no entry and gives Custom.
    for (std::int32_t a = 0; a < kNamedAnchors; ++a)
        if (pivot == kAnchorPivots[a])
            return a;
    return static_cast<std::int32_t>(TMP_FrameAnchor::Custom);
}

void TMP_TextFrame::set_framePivot(Vector2 value)
{
    if (value == m_FramePivot)
        return;
    m_FramePivot = value;
    // Anchor and pivot are two views of one setting, so each setter derives the other field before
    // anything is notified.
    m_Anchor = AnchorFromPivot(value);
    m_Changed = true;
    OnFrameChanged();
}

void TMP_TextFrame::set_anchor(std::int32_t value)
{
    if (value == m_Anchor)
        return;
    m_Anchor = value;
    m_FramePivot = PivotFromAnchor(value);
    m_Changed = true;
    OnFrameChanged();
}

void TMP_TextFrame::set_frameRect(RazezAraruz::Rect value)
{
    if (!RazezAraruz::Rect::op_Inequality(value, m_FrameRect))
        return;
    m_FrameRect = value;
    m_Changed = true;
    OnFrameChanged();
}

void TMP_TextFrame::set_frameSize(Vector2 value)
{
    // An unchanged size returns before the unset flags are cleared, so they keep their state.
    if (value == get_frameSize())
        return;
    m_FrameRect.m_Width = value.x;
    m_FrameRect.m_Height = value.y;
    m_Changed = true;
    m_WidthUnset = false;
    m_HeightUnset = false;
    OnFrameChanged();
}

void TMP_TextFrame::set_frameWidth(float value)
{
    // Unlike set_frameSize there is no equality test, so a call with the same width still clears
    // the flag and notifies.
    m_FrameRect.m_Width = value;
    m_WidthUnset = false;
    m_Changed = true;
    OnFrameChanged();
}

void TMP_TextFrame::set_frameHeight(float value)
{
    m_FrameRect.m_Height = value;
    m_HeightUnset = false;
    m_Changed = true;
    OnFrameChanged();
}

void TMP_TextFrame::set_frameMargins(RazezAraruz::Vector4 value)
{
    if (!RazezAraruz::Vector4::op_Inequality(value, m_FrameMargins))
        return;
    m_FrameMargins = value;
    m_Changed = true;
    OnFrameChanged();
}

RazezAraruz::RectTransform* TMP_TextFrame::get_rectTransform()
{
    // The cached component is looked up again once it is no longer alive; the result can still be
    // a dead or null reference, so callers test it.
    if (!RazezAraruz::Object::IsAlive(m_RectTransform))
        m_RectTransform = GetComponent<RazezAraruz::RectTransform>();
    return m_RectTransform;
}

TMP_TextBase* TMP_TextFrame::get_ownerText()
{
    if (!RazezAraruz::Object::IsAlive(m_OwnerText))
        m_OwnerText = GetComponent<TMP_TextBase>();
    return m_OwnerText;
}

void TMP_TextFrame::UpdateCorners()
{
    // The array can be missing or too short; it is replaced before four elements are written
    // through the raw pointer below.
    if (m_CornerPoints == nullptr || scripting::ArrayLength(m_CornerPoints) < kCornerCount)
        m_CornerPoints = NewCorners();
    const float w = m_FrameRect.m_Width;
    const float h = m_FrameRect.m_Height;
    const float px = m_FramePivot.x;
    const float py = m_FramePivot.y;
    Vector3* corners = scripting::ArrayData<Vector3>(m_CornerPoints);
    // Corners are relative to the pivot, which sits at the origin. A 200 x 100 frame with pivot
    // (0.5, 0.5) gives (-100, -50), (-100, 50), (100, 50), (100, -50); pivot (0, 1) puts the
    // second corner at (0, 0).
    corners[0] = Vector3{-px * w, -py * h, 0.0f};
    corners[1] = Vector3{-px * w, (1.0f - py) * h, 0.0f};
    corners[2] = Vector3{(1.0f - px) * w, (1.0f - py) * h, 0.0f};
    corners[3] = Vector3{(1.0f - px) * w, -py * h, 0.0f};
    if (RazezAraruz::Object::IsAlive(m_RectTransform))
    {
        // The earlier value is saved and restored rather than set to false, so a nested write does
        // not lift the guard of an outer one.
        const bool writing = m_WritingTransform;
        m_WritingTransform = true;
        m_RectTransform->set_pivot(m_FramePivot);
        m_WritingTransform = writing;
    }
}

void TMP_TextFrame::OnFrameChanged()
{
    UpdateCorners();
    // Uses the cached field, not get_rectTransform, so the transform is written only after
    // something has looked it up.
    if (RazezAraruz::Object::IsAlive(m_RectTransform))
    {
        const bool writing = m_WritingTransform;
        m_WritingTransform = true;
        m_RectTransform->set_sizeDelta(Vector2{m_FrameRect.m_Width, m_FrameRect.m_Height});
        m_RectTransform->set_hasChanged(true);
        m_WritingTransform = writing;
    }
    if (TMP_TextBase* text = get_ownerText(); RazezAraruz::Object::IsAlive(text))
    {
        text->MarkVerticesDirty();
        text->set_margin(m_FrameMargins);
    }
}

void TMP_TextFrame::Awake()
{
    std::string name;
    // Without a game object the name stays empty and the warning is still logged.
    if (RazezAraruz::GameObject* object = get_gameObject(); object != nullptr)
        scripting::StringToUtf8(object->get_name(), name);
    RazezAraruz::Debug::LogWarningWithContext(
        scripting::StringNew((kTextFrameWakeMessagePrefix + name + kTextFrameWakeMessageSuffix).c_str()),
        this);
}

void TMP_TextFrame::OnEnable()
{
    OnFrameChanged();
}

void TMP_TextFrame::OnRectTransformDimensionsChange()
{
    // Returning here stops the frame's own pivot and size writes from looping back into the
    // setters.
    if (m_WritingTransform)
        return;
    RazezAraruz::RectTransform* rect = get_rectTransform();
    if (!RazezAraruz::Object::IsAlive(rect))
    {
        RazezAraruz::GameObject* object = get_gameObject();
        if (object == nullptr)
            return;
        // The new component is cached at once, because OnFrameChanged writes through
        // m_RectTransform.
        rect = object->AddComponent<RazezAraruz::RectTransform>();
        m_RectTransform = rect;
        if (!RazezAraruz::Object::IsAlive(rect))
            return;
    }
    const Vector2 size = rect->get_sizeDelta();
    // A transform still at 100 x 100 does not replace the frame's size; the frame's own size is
    // then written to it below.
    if (size != k_UnsetSize)
        set_frameSize(size);
    set_framePivot(rect->get_pivot());
    m_Changed = true;
    // The setters return early on equal values, so this call makes sure the corners and the text
    // are refreshed even when neither saw a change.
    OnFrameChanged();
}
} // namespace TextMesh

using RazezAraruz::EventSystems::UIComponentVirtuals;
using TextMesh::TMP_FrameAnchor;
using TextMesh::TMP_TextFrame;

SCRIPTING_VALUE_TYPE(TMP_FrameAnchor, TextMesh::kTextMeshNamespace, "TMP_FrameAnchor",
                     TextMesh::kTextMeshFileName)
{
}

namespace TextMesh
{
void TMP_TextFrame::OnDisable() {}

// The member list is expanded under a different macro each time: declared inside the class,
// defined here and registered below.
#define SCRIPTING_MEMBERS_DEFINE TMP_TextFrame
#include "Managed/TextMesh/TextComponents/TMP_TextFrame.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_TextFrame, TextMesh::kTextMeshNamespace, "TMP_TextFrame", TextMesh::kTextMeshFileName)
{

    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_TextFrame.members.inc"
}
