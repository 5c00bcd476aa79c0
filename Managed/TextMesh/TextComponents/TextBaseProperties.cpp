// TMP_TextBase's property setters and getters (see TextBase.h). Each setter: an unchanged value (by
// its test) returns at once; otherwise store, flags, then the marks in the order the change needs.

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include <algorithm>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"

namespace TextMesh
{
namespace
{
using RazezAraruz::Color32;

// Exact match of all four channels, alpha included, so a change of one step in a single channel
// still counts as a change.
bool SameBytes(Color32 a, Color32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Clamps to 0..1 and then truncates instead of rounding: 0.5 gives 127.5 and so 127, 1.0 gives
// 255, and 2.0 is clamped to 255. The comparison is written so that NaN fails it and takes the
// zero branch, which keeps the cast in the range of a byte.
std::uint8_t ToByte(float channel)
{
    // NaN reads as 0.
    const float clamped = channel > 0.0f ? std::min(channel, 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(clamped * 255.0f);
}

// Brings a material's float colour to the byte form the cached colour fields use. Each channel is
// clamped and truncated on its own, so values outside 0..1 do not survive the trip.
Color32 ToColor32Truncated(RazezAraruz::Color c)
{
    return Color32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Equality goes through the object type's own operator rather than a raw pointer comparison, so
// the setters for fonts, materials and linked texts share one notion of "same object".
bool SameObject(RazezAraruz::Object* a, RazezAraruz::Object* b)
{
    return RazezAraruz::Object::op_Equality(a, b);
}

// Has to run before any read of the static property ids in the material getters below. Once the
// ids are initialized it costs one flag test.
void EnsureShaderIds()
{
    if (!TMP_ShaderUtilities::IsInitialized)
        TMP_ShaderUtilities::InitializePropertyIds();
}
} // namespace

// The common tails: "P S R; V; L" and friends.
#define TEXT_SET_EXACT(field, value)                                                                         \
    if (field == value)                                                                                      \
        return;                                                                                              \
    field = value

void TMP_TextBase::set_text(scripting::String* value)
{
    // Ordinal equality; two nulls are equal, a null and an empty text are not.
    if (scripting::collections::StringsEqual(m_Text, value))
        return;
    // An equal text has already returned, so the input source is switched only together with a new
    // text.
    m_Text = value;
    m_InputSource = static_cast<std::int32_t>(TextInputSource::TextProperty);
    // The three arguments are the P, S and R flags, in that order. New text raises all of them and
    // needs both the vertex and the layout mark.
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_isRightToLeft(bool value)
{
    // The macro expands to a bare test with a return, followed by the store, so it has to stand as
    // a statement of its own in a void function. Everything after it runs only for a changed
    // value.
    TEXT_SET_EXACT(m_IsRightToLeft, value);
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_font(TMP_FontAsset* value)
{
    if (SameObject(m_FontAsset, value))
        return;
    m_FontAsset = value;
    // Takes no argument, so the new font is stored first; the flags and marks follow once the font
    // has been resolved.
    ResolveFontAsset();
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_sharedMaterial(Material* value)
{
    // Only the main material is compared here; the store itself is left to AssignSharedMaterial.
    if (SameObject(m_SharedMaterial, value))
        return;
    AssignSharedMaterial(value);
    // P and R without S, and a material mark in place of the layout mark: a material change does
    // not ask for a new layout here.
    MarkChanged(true, false, true);
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void TMP_TextBase::set_sharedMaterials(scripting::Array* value)
{
    // There is no test for an unchanged value, so assigning the same array again still reassigns
    // the materials and raises every mark.
    AssignSharedMaterials(value);
    MarkChanged(true, false, true);
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void TMP_TextBase::set_materialInstance(Material* value)
{
    // Compared by instance ID, and only when both sides are non-null. Going from null to null is
    // therefore not treated as unchanged and runs through the whole setter.
    if (m_SharedMaterial != nullptr && value != nullptr &&
        m_SharedMaterial->GetInstanceID() == value->GetInstanceID())
        return;
    m_SharedMaterial = value;
    // This setter writes the field directly instead of going through AssignSharedMaterial, so it
    // recomputes the padding itself, after the store.
    m_Padding = ComputePadding();
    MarkChanged(true, false, true);
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void TMP_TextBase::set_materialInstances(scripting::Array* value)
{
    // Same path as set_sharedMaterials: the array is passed on as given, with no copy made here
    // and no early return.
    AssignSharedMaterials(value);
    MarkChanged(true, false, true);
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void TMP_TextBase::set_colorBody(Color value)
{
    if (Color::op_Equality(m_Color, value))
        return;
    m_Color = value;
    // Colour needs only P and new vertices; S, R and the layout mark stay untouched.
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_alpha(float value)
{
    // Writes the alpha channel of the stored colour and leaves the other three alone. The test is
    // an exact float comparison, so even a tiny difference raises the marks, and NaN never counts
    // as unchanged.
    TEXT_SET_EXACT(m_Color.a, value);
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

// Store; P; V. For properties that alter the vertices but ask for no new layout. The property name
// is pasted after "set_", so it must match the declaration in the class.
#define TEXT_SETTER_PV(type, property, field)                                                                \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkChanged(true, false, false);                                                                     \
        MarkVerticesDirty();                                                                                 \
    }

// Store; P S R; V; L.
#define TEXT_SETTER_PSR_VL(type, property, field)                                                            \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkChanged(true, true, true);                                                                       \
        MarkVerticesDirty();                                                                                 \
        MarkLayoutDirty();                                                                                   \
    }

// Store; P S; V; L.
#define TEXT_SETTER_PS_VL(type, property, field)                                                             \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkChanged(true, true, false);                                                                      \
        MarkVerticesDirty();                                                                                 \
        MarkLayoutDirty();                                                                                   \
    }

// Store; V; L; no flags.
#define TEXT_SETTER_VL(type, property, field)                                                                \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkVerticesDirty();                                                                                 \
        MarkLayoutDirty();                                                                                   \
    }

// Store; P R; V.
#define TEXT_SETTER_PR_V(type, property, field)                                                              \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkChanged(true, false, true);                                                                      \
        MarkVerticesDirty();                                                                                 \
    }

// Store; P only.
#define TEXT_SETTER_P(type, property, field)                                                                 \
    void TMP_TextBase::set_##property(type value)                                                            \
    {                                                                                                        \
        TEXT_SET_EXACT(field, value);                                                                        \
        MarkChanged(true, false, false);                                                                     \
    }

// The macro picked for a property decides what a change triggers. Setting alignment to a new value
// stores it, raises P and marks the vertices; characterSpacing also raises S and marks the layout;
// autoSize and the font size limits raise no flags at all; renderMode marks neither vertices nor
// layout. Moving a line to another macro changes that behaviour for every caller.
TEXT_SETTER_PV(bool, useVertexGradient, m_UseVertexGradient)
TEXT_SETTER_PV(bool, tintSprites, m_TintSprites)
TEXT_SETTER_PV(bool, overrideColorTags, m_OverrideColorTags)
TEXT_SETTER_PV(std::int32_t, alignment, m_Alignment)
TEXT_SETTER_PV(bool, orthographic, m_Orthographic)
TEXT_SETTER_PV(std::int32_t, horizontalMapping, m_HorizontalMapping)
TEXT_SETTER_PV(std::int32_t, verticalMapping, m_VerticalMapping)
TEXT_SETTER_PV(float, uvLineOffset, m_UvLineOffset)
TEXT_SETTER_PV(std::int32_t, firstVisibleCharacter, m_FirstVisibleCharacter)
TEXT_SETTER_PV(std::int32_t, maxVisibleCharacters, m_MaxVisibleCharacters)
TEXT_SETTER_PV(std::int32_t, maxVisibleWords, m_MaxVisibleWords)
TEXT_SETTER_PV(std::int32_t, page, m_Page)
TEXT_SETTER_PSR_VL(std::int32_t, fontWeight, m_FontWeight)
TEXT_SETTER_PSR_VL(std::int32_t, fontStyle, m_FontStyle)
TEXT_SETTER_PSR_VL(bool, wordWrap, m_WordWrap)
TEXT_SETTER_PSR_VL(bool, richText, m_RichText)
TEXT_SETTER_PSR_VL(bool, parseEscapes, m_ParseEscapes)
TEXT_SETTER_PS_VL(float, wrapRatio, m_WrapRatio)
TEXT_SETTER_PS_VL(std::int32_t, overflowMode, m_OverflowMode)
TEXT_SETTER_PS_VL(float, characterSpacing, m_CharacterSpacing)
TEXT_SETTER_PS_VL(float, wordSpacing, m_WordSpacing)
TEXT_SETTER_PS_VL(float, lineSpacing, m_LineSpacing)
TEXT_SETTER_PS_VL(float, maxLineSpacingReduction, m_MaxLineSpacingReduction)
TEXT_SETTER_PS_VL(float, paragraphSpacing, m_ParagraphSpacing)
TEXT_SETTER_PS_VL(float, maxWidthReduction, m_MaxWidthReduction)
TEXT_SETTER_PS_VL(bool, kerning, m_Kerning)
TEXT_SETTER_VL(bool, autoSize, m_AutoSize)
TEXT_SETTER_VL(float, minFontSize, m_MinFontSize)
TEXT_SETTER_VL(float, maxFontSize, m_MaxFontSize)
TEXT_SETTER_PR_V(std::int32_t, maxVisibleLines, m_MaxVisibleLines)
TEXT_SETTER_PR_V(bool, useVisibleDescender, m_UseVisibleDescender)
TEXT_SETTER_P(bool, ignoreMaskCulling, m_IgnoreMaskCulling)
TEXT_SETTER_P(std::int32_t, renderMode, m_RenderMode)

void TMP_TextBase::set_vertexGradient(TMP_VertexGradient value)
{
    // Stored without a comparison, so every assignment marks the vertices, equal gradient or not.
    m_VertexGradient = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_gradientPreset(TMP_ColorGradient* value)
{
    // No comparison here either: assigning the same preset again is enough to have the vertices
    // marked once more.
    m_GradientPreset = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_spriteAsset(TMP_SpriteAsset* value)
{
    m_SpriteAsset = value;
    // The sprite asset gets the full set, as text and font do, and again on every call, even for
    // the asset already in place.
    MarkChanged(true, true, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_sortingOrderMode(std::int32_t value)
{
    m_SortingOrderMode = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

RazezAraruz::Color32 TMP_TextBase::get_faceColor()
{
    // Without a material the last stored colour is the answer, and the shader ids are not needed.
    if (m_SharedMaterial == nullptr)
        return m_FaceColor;
    EnsureShaderIds();
    // The getter also refreshes the field, which is the value set_faceColor compares against. A
    // material channel of 0.5 is read back as 127.
    m_FaceColor = ToColor32Truncated(m_SharedMaterial->GetColor(TMP_ShaderUtilities::FaceColorId));
    return m_FaceColor;
}

void TMP_TextBase::set_faceColor(Color32 value)
{
    if (SameBytes(m_FaceColor, value))
        return;
    // The field still holds the old colour while the new one is being applied; it is updated only
    // afterwards.
    ApplyFaceColor(value);
    m_FaceColor = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
    // The face colour also marks the material, which the outline colour and width setters do not.
    MarkMaterialDirty();
}

RazezAraruz::Color32 TMP_TextBase::get_outlineColor()
{
    if (m_SharedMaterial == nullptr)
        return m_OutlineColor;
    EnsureShaderIds();
    // Overwrites the cached outline colour with the material's, truncated to bytes, so a later
    // set_outlineColor compares with what was read here.
    m_OutlineColor = ToColor32Truncated(m_SharedMaterial->GetColor(TMP_ShaderUtilities::OutlineColorId));
    return m_OutlineColor;
}

void TMP_TextBase::set_outlineColor(Color32 value)
{
    if (SameBytes(m_OutlineColor, value))
        return;
    ApplyOutlineColor(value);
    m_OutlineColor = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

float TMP_TextBase::get_outlineWidth()
{
    if (m_SharedMaterial == nullptr)
        return m_OutlineWidth;
    EnsureShaderIds();
    // The width stays a float and is cached exactly as the material returns it, with no clamping.
    m_OutlineWidth = m_SharedMaterial->GetFloat(TMP_ShaderUtilities::OutlineWidthId);
    return m_OutlineWidth;
}

void TMP_TextBase::set_outlineWidth(float value)
{
    // Exact comparison with the cached width, as last set or last read through the getter.
    if (m_OutlineWidth == value)
        return;
    ApplyOutlineWidth(value);
    m_OutlineWidth = value;
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_fontSize(float value)
{
    if (m_FontSize == value)
        return;
    MarkChanged(true, true, false);
    m_FontSize = value;
    // With auto sizing on, only m_FontSize changes and the base size keeps its earlier value. With
    // it off, setting 24 makes both 24.
    if (!m_AutoSize)
        m_BaseFontSize = value;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_linkedText(TMP_TextBase* value)
{
    // Rewiring happens only for a different target, but the marks at the end run on every call.
    if (!SameObject(m_LinkedText, value))
    {
        // The old target is released before the new one is stored. Its own link is cleared by the
        // same setter, so the release runs down the chain: with A linked to B and B to C, linking
        // A to D resets the overflow mode of B and then C, unlinks C, then unlinks B, and only
        // then stores D in A.
        if (TMP_TextBase* old = m_LinkedText; old != nullptr)
        {
            if (old->m_OverflowMode != 0)
                old->set_overflowMode(0);
            old->set_linkedText(nullptr);
            old->set_isLinked(false);
        }
        m_LinkedText = value;
        if (value != nullptr)
        {
            // Writes the flag directly and raises the same marks as set_isLinked(true) would.
            value->m_IsLinked = true;
            value->MarkChanged(true, true, false);
            value->MarkVerticesDirty();
            value->MarkLayoutDirty();
        }
    }
    MarkChanged(true, true, false);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_isLinked(bool value)
{
    m_IsLinked = value;
    // A text that is no longer linked starts again from its first character. The field is written
    // directly because the marks below cover the change.
    if (!value)
        m_FirstVisibleCharacter = 0;
    MarkChanged(true, true, false);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_extraPadding(bool value)
{
    TEXT_SET_EXACT(m_ExtraPadding, value);
    MarkChanged(true, false, false);
    // Runs after the store, so the refresh can see the new setting, and before the vertices are
    // marked.
    RefreshPadding();
    MarkVerticesDirty();
}

void TMP_TextBase::set_overlay(bool value)
{
    TEXT_SET_EXACT(m_Overlay, value);
    // The depth mode is applied after the store and before the flags; the call takes no argument.
    ApplyDepthMode();
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_culling(bool value)
{
    TEXT_SET_EXACT(m_Culling, value);
    // Culling is applied at once and raises P only, with no vertex or layout mark.
    ApplyCullMode();
    MarkChanged(true, false, false);
}

void TMP_TextBase::set_margin(Vector4 value)
{
    if (Vector4::op_Equality(m_Margin, value))
        return;
    m_Margin = value;
    // Takes no argument, so the margin is stored first and the size that depends on it is updated
    // before the marks go out.
    UpdateMarginSize();
    MarkChanged(true, false, false);
    MarkVerticesDirty();
}

void TMP_TextBase::set_volumetric(bool value)
{
    TEXT_SET_EXACT(m_Volumetric, value);
    MarkChanged(true, false, false);
    if (m_TextInfo != nullptr)
    {
        // Each mesh buffer is resized with the new setting. The count comes from the array's
        // length, and the null test in the loop condition covers a text info that has no buffers.
        TMP_MeshInfo* buffers = m_TextInfo->MeshBuffers();
        const auto count = static_cast<std::int32_t>(scripting::ArrayLength(m_TextInfo->meshInfo));
        for (std::int32_t i = 0; buffers != nullptr && i < count; ++i)
            buffers[i].Resize(0, value);
    }
    // R is raised in a second call, after the buffers have been resized, while P was raised
    // before.
    MarkChanged(false, false, true);
    MarkVerticesDirty();
    MarkLayoutDirty();
}

// The tests run in order: no canvas gives 1, a font asset that is not alive gives the canvas
// scale, and a missing current font gives 1. Otherwise the result is font size over the face's
// point size, so 18 on a face of 90 gives 0.2.
float TMP_TextBase::get_pixelsPerUnit()
{
    RazezAraruz::Canvas* canvas = get_canvas();
    if (canvas == nullptr)
        return 1.0f;
    if (!RazezAraruz::Object::IsAlive(m_FontAsset))
        return canvas->get_scaleFactor();
    if (m_CurrentFontAsset == nullptr)
        return 1.0f;
    const TMP_FaceInfo* face = m_CurrentFontAsset->get_faceInfo();
    const float size = face != nullptr ? face->pointSize : 0.0f;
    // Written as negated "greater than" tests so that NaN is caught along with zero and negative
    // sizes, and the division never sees a zero divisor.
    if (!(size > 0.0f) || !(m_FontSize > 0.0f))
        return 1.0f;
    return m_FontSize / size;
}

RazezAraruz::Bounds TMP_TextBase::get_bounds()
{
    // No mesh yet means default bounds rather than a null result, so callers need no check of
    // their own.
    if (m_Mesh == nullptr)
        return RazezAraruz::Bounds{};
    return GetCombinedBounds();
}

TMP_SpriteFrameAnimator* TMP_TextBase::get_spriteAnimator()
{
    // A cached animator that is no longer alive is looked up again, and one is added to the game
    // object if none is found. Reading this property can therefore change the object's components.
    if (!RazezAraruz::Object::IsAlive(m_SpriteAnimator))
    {
        m_SpriteAnimator = GetComponent<TMP_SpriteFrameAnimator>();
        if (!RazezAraruz::Object::IsAlive(m_SpriteAnimator))
            m_SpriteAnimator = get_gameObject()->AddComponent<TMP_SpriteFrameAnimator>();
    }
    return m_SpriteAnimator;
}

RazezAraruz::UI::LayoutElement* TMP_TextBase::get_layoutElement()
{
    // Only looked up, never added, so the result can be null. While none is found the lookup is
    // repeated on each call; once found, the pointer is kept.
    if (m_LayoutElement == nullptr)
        m_LayoutElement = GetComponent<RazezAraruz::UI::LayoutElement>();
    return m_LayoutElement;
}
} // namespace TextMesh
