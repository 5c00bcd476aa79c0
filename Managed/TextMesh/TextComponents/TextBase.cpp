// TMP_TextBase's construction, its base bodies and class records (see TextBase.h).

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.UI/Layout/LayoutInterfaces.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/SubMeshUI.h"
#include "Managed/TextMesh/TextComponents/TagParser.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "Managed/TextMesh/TextComponents/TextComponentNames.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

#include <string>

namespace TextMesh
{
namespace
{
// A field the stored form keeps.
scripting::FieldRecord& MarkStoredField(scripting::FieldRecord& field)
{
    // The attribute goes onto the record itself and the same record comes back, so the call can
    // wrap a field while the member table is being built.
    field.m_Attributes.push_back(RazezAraruz::SerializeField::ManagedClass());
    return field;
}

// The element class comes from T, so the array's type always matches the field it is made for. The
// length must not be negative: the cast to an unsigned size would turn -1 into the largest size
// there is.
template <class T>
scripting::Array* NewArray(std::int32_t length)
{
    return scripting::collections::NewStorage(scripting::collections::ElementClassOf<T>(),
                                              static_cast<std::size_t>(length));
}

constexpr RazezAraruz::Color32 kWhite32{255, 255, 255, 255};
constexpr std::int32_t kTopLeft = 257;
// Distinct materials a text starts with room for (fonts, fallbacks and sprite sheets).
constexpr std::int32_t kMaterialReferenceCount = 32;
} // namespace

namespace
{
// False leaves `out` untouched, so callers may read it only after true. The code pointers lead
// into the style's own arrays and nothing is copied; a style without an array gives a null pointer
// on that side.
bool FindSheetStyle(std::int32_t hashCode, TMP_StyleCodes* out)
{
    TMP_NamedStyle* style = TMP_StyleSheet::Find(hashCode);
    if (style == nullptr)
        return false;
    // Markups are converted when a style is named or its sheet's lookup is built; a style made in
    // place without them expands to nothing.
    scripting::Array* opening = style->get_openingCodes();
    scripting::Array* closing = style->get_closingCodes();
    *out = TMP_StyleCodes{
        style->get_nameHash(),
        opening != nullptr ? scripting::ArrayData<std::int32_t>(opening) : nullptr,
        static_cast<std::int32_t>(scripting::ArrayLength(opening)),
        closing != nullptr ? scripting::ArrayData<std::int32_t>(closing) : nullptr,
        static_cast<std::int32_t>(scripting::ArrayLength(closing)),
    };
    return true;
}
} // namespace

TMP_StyleQueries SheetStyleQueries()
{
    return TMP_StyleQueries{&FindSheetStyle};
}

// The table is made on the first call and shared from then on. It is returned by mutable
// reference, so assigning to it redirects every later lookup made through it; SheetStyleQueries()
// supplies the value that restores the style sheet lookup.
TMP_StyleQueries& StyleQueries()
{
    static TMP_StyleQueries queries = SheetStyleQueries();
    return queries;
}

// Fields not assigned here keep whatever they held before the call, so a new field needs a line
// here only when it must start as something else.
void TMP_TextBase::Construct()
{
    const RazezAraruz::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    m_MaterialReferences = NewArray<MaterialReference>(kMaterialReferenceCount);
    m_MaterialIndexById = scripting::Dictionary<std::int32_t, std::int32_t>::New();
    m_MaterialStack = TMP_TagStack<MaterialReference>::WithLength(16);
    m_Color32 = kWhite32;
    m_UnderlineColor = s_DefaultDecorationColor;
    m_StrikethroughColor = s_DefaultDecorationColor;
    m_HighlightColor = s_DefaultDecorationColor;
    m_VertexGradient = TMP_VertexGradient::Of(white);
    m_FaceColor = kWhite32;
    m_OutlineColor = Color32{0, 0, 0, 255};
    m_FontSize = 36.0f;
    m_BaseFontSize = 36.0f;
    m_FontSizeStack = TMP_TagStack<float>::WithLength(16);
    m_FontWeight = 400;
    m_FontWeightStack = TMP_TagStack<std::int32_t>::WithLength(16);
    m_Alignment = kTopLeft;
    m_LineAlignmentStack = TMP_TagStack<std::int32_t>::WithLength(16);
    m_TagLineHeight = s_LargeNegativeFloat;
    m_WrapRatio = 0.4f;
    // get_isOverflowing tests for anything other than -1, so a start of 0 would report an overflow
    // at the first character.
    m_FirstOverflowCharacter = -1;
    m_RichText = true;
    m_ParseEscapes = true;
    // Drawing is 255 and layout-only is 0, so a field left at zero would lay the text out without
    // uploading it.
    m_RenderMode = kRenderModeDraw;
    m_MaxVisibleCharacters = 99999;
    m_MaxVisibleWords = 99999;
    m_MaxVisibleLines = 99999;
    m_UseVisibleDescender = true;
    m_Page = 1;
    m_TagWidth = -1.0f;
    m_FlexibleHeight = -1.0f;
    m_FlexibleWidth = -1.0f;
    m_TagBuffer = NewArray<char16_t>(kTagBufferLength);
    m_TagAttributes = NewArray<TMP_TagAttribute>(kTagAttributeCount);
    m_TagValues = NewArray<float>(kTagValueCount);
    m_IndentStack = TMP_TagStack<float>::WithLength(16);
    m_FormatBuffer = NewArray<char16_t>(kFormatBufferLength);
    m_VertexColor = kWhite32;
    m_ColorStack = TMP_TagStack<Color32>::WithLength(16);
    m_UnderlineColorStack = TMP_TagStack<Color32>::WithLength(16);
    m_StrikethroughColorStack = TMP_TagStack<Color32>::WithLength(16);
    m_HighlightColorStack = TMP_TagStack<Color32>::WithLength(16);
    m_GradientStack = TMP_TagStack<TMP_ColorGradient*>::WithLength(16);
    m_StyleStack = TMP_TagStack<std::int32_t>::WithLength(16);
    m_ActionStack = TMP_TagStack<std::int32_t>::WithLength(16);
    m_BaselineOffsetStack = TMP_TagStack<float>::WithLength(16);
    // The base runs last, so whatever it does already finds the text's own fields set.
    MaskableGraphic::Construct();
}

RazezAraruz::Material* CopyMaterialWithKeywords(RazezAraruz::Material* source)
{
    if (!RazezAraruz::Object::IsAlive(source))
        return nullptr;
    RazezAraruz::Material* copy = RazezAraruz::Material::New(source);
    // The copy must start with the same shader variants switched on, or it could draw differently
    // from its source.
    copy->set_shaderKeywords(source->get_shaderKeywords());
    std::string name;
    scripting::StringToUtf8(copy->get_name(), name);
    // "Face" becomes "Face (Instance)". The suffix is added without checking for an earlier one,
    // so copying that copy gives "Face (Instance) (Instance)".
    name += kMaterialInstanceSuffix;
    copy->set_name(scripting::StringNew(name.c_str()));
    // Each call makes a new material and nothing here keeps it, so the caller is responsible for
    // its lifetime.
    return copy;
}

RazezAraruz::Material* TMP_TextBase::CloneMaterialBody(Material* source)
{
    return CopyMaterialWithKeywords(source);
}

// Clearing the flag counts as a change too: going from true to false also requests a conversion
// and runs the marks. Setting true while it is already true does neither, unlike MarkAllDirty.
void TMP_TextBase::set_propertiesChanged(bool value)
{
    if (m_PropertiesChanged == value)
        return;
    m_PropertiesChanged = value;
    MarkAllDirty();
}

// The marks go through the virtual table, so a component's overrides run. m_PropertiesChanged and
// m_LayoutInputDirty are not set here; a caller that needs them sets them itself.
void TMP_TextBase::MarkAllDirty()
{
    m_ParseRequired = true;
    MarkLayoutDirty();
    MarkVerticesDirty();
    MarkMaterialDirty();
}

void TMP_UIText::Construct()
{
    // Of the 8 slots, slot 0 stays empty, which leaves room for 7 sub-meshes before the array must
    // grow.
    m_SubMeshes = scripting::collections::NewStorage(TMP_SubMeshUI::ManagedClass(), kInitialSubMeshSlots);
    m_LocalCorners =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<RazezAraruz::Vector3>(), 4);
    // The slot constant also sizes the first codes array, so changing it changes both.
    m_InitialBufferSize = kInitialSubMeshSlots;
    TMP_TextBase::Construct();
    // A first lossy scale of 1, or even 0, differs from -1 and so counts as a change.
    m_LastLossyScaleY = -1.0f;
}

void TMP_WorldText::Construct()
{
    // The element class is the world-space sub-mesh, matching SubMeshInSlot and
    // CombineSubMeshBounds<TMP_SubMesh>; otherwise the steps are those of the UI text.
    m_SubMeshes = scripting::collections::NewStorage(TMP_SubMesh::ManagedClass(), kInitialSubMeshSlots);
    m_LocalCorners =
        scripting::collections::NewStorage(scripting::collections::ElementClassOf<RazezAraruz::Vector3>(), 4);
    m_InitialBufferSize = kInitialSubMeshSlots;
    TMP_TextBase::Construct();
    m_LastLossyScaleY = -1.0f;
}

void TMP_TextBase::ApplyGradientPreset(TMP_ColorGradient* gradient)
{
    if (gradient == nullptr)
        return;
    // The colours are copied, so later edits to the preset show only after it is applied again.
    // All four arguments have the same type, so a swapped pair would compile and just mirror the
    // gradient.
    m_VertexGradient = TMP_VertexGradient::Of(gradient->topLeft, gradient->topRight, gradient->bottomLeft,
                                              gradient->bottomRight);
    MarkVerticesDirty();
}

void TMP_TextBase::CrossFadeColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
{
    CrossFadeColor4(targetColor, duration, ignoreTimeScale, useAlpha);
    // A virtual call whose base body is empty: without an override only the graphic's fade takes
    // effect.
    TweenColor(targetColor, duration, ignoreTimeScale, useAlpha);
}

void TMP_TextBase::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale)
{
    // The qualifier is needed, as a plain call would resolve to this method and recurse without
    // end.
    Graphic::CrossFadeAlpha(alpha, duration, ignoreTimeScale);
    TweenAlpha(alpha, duration, ignoreTimeScale);
}

void TMP_TextBase::OnDestroyOfText()
{
    if (RazezAraruz::Object::IsAlive(m_Mesh))
        RazezAraruz::Object::DestroyImmediate(m_Mesh);
    // Cleared even when the mesh was already destroyed, so get_mesh answers null from here on.
    m_Mesh = nullptr;
    Graphic::OnDestroy();
}

// Writes the fields directly instead of using the setters, so no dirty marks run; the rebuild
// happens inside the call. The new text stays stored afterwards.
void TMP_TextBase::LayoutWithoutRendering(scripting::String* text)
{
    m_RenderMode = kRenderModeLayoutOnly;
    m_Text = text;
    // Without this the rebuild could lay out the codes of the previous text.
    m_ParseRequired = true;
    ForceRebuild();
    // The mode ends as drawing whatever it was before the call.
    m_RenderMode = kRenderModeDraw;
}
} // namespace TextMesh

using TextMesh::TMP_TextBase;
using TextMesh::TMP_TextBaseMeshVirtuals;
using TextMesh::TMP_TextBaseVirtuals;
using TextMesh::TMP_UIText;
using TextMesh::TMP_WorldText;

SCRIPTING_IMAGE(TextMesh::kTextMeshFileName)

namespace TextMesh
{
scripting::String* TMP_TextBase::get_text()
{
    return m_Text;
}

TMP_FontAsset* TMP_TextBase::get_font()
{
    return m_FontAsset;
}

RazezAraruz::Mesh* TMP_TextBase::get_mesh()
{
    return m_Mesh;
}

void TMP_TextBase::OnPopulateMeshOfText(RazezAraruz::UI::VertexHelper* vh)
{
    // The helper is left empty because the text's quads go into its own mesh buffers and are
    // uploaded from there.
    vh->Clear();
}

// The dispatchers call their slot without testing it, so an operation with nothing to do still
// needs a body like this one.
void TMP_TextBase::NothingBody() {}

void TMP_TextBase::NothingWithMaterialBody(Material*) {}

TMP_TextBase::Material* TMP_TextBase::NoMaterialBody(Material*)
{
    return nullptr;
}

// Null, not an empty array: callers must test the result before reading a length.
scripting::Array* TMP_TextBase::NoMaterialsBody()
{
    return nullptr;
}

void TMP_TextBase::NothingWithMaterialsBody(scripting::Array*) {}

scripting::Array* TMP_TextBase::NoMaterialsForBody(scripting::Array*)
{
    return nullptr;
}

void TMP_TextBase::NothingWithColor32Body(Color32) {}

// The same member list is included in three modes: declared in the header, defined here and
// registered below. A member added to the list therefore takes part in all three.
#define SCRIPTING_MEMBERS_DEFINE TMP_TextBase
#include "Managed/TextMesh/TextComponents/TMP_TextBase.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_TextBase, TextMesh::kTextMeshNamespace, "TMP_TextBase", TextMesh::kTextMeshFileName)
{
    // Abstract: only the two components derived from it are meant to be created.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_TextBase.members.inc"
}

namespace TextMesh
{
void TMP_UIText::RecomputeClipping()
{
    RecalculateClipping();
}

TMP_TextBase::Vector4 TMP_UIText::get_maskInset()
{
    return m_MaskInset;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_UIText
#include "Managed/TextMesh/TextComponents/TMP_UIText.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_UIText, TextMesh::kTextMeshNamespace, "TMP_UIText", TextMesh::kTextMeshFileName)
{
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>(TextMesh::kUITextMenuPath);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_UIText.members.inc"
    // Stated on each component; the base's registration makes no such claim.
    builder.Implements<RazezAraruz::UI::ILayoutSizeSource>();
}
namespace TextMesh
{
// A perspective text is laid out at a tenth of the orthographic scale; the base body answers 1.
float TMP_WorldText::GenerationViewScaleOfText()
{
    return m_Orthographic ? 1.0f : 0.1f;
}

// Passes the upload flag on, where the base body ignores it and calls the ClearMeshes form without
// one.
void TMP_WorldText::ClearGeneratedGeometryOfText(bool upload)
{
    ClearMeshes(upload);
}

// When true, each glyph gets a back face as well, so its quad takes 8 vertices instead of 4.
bool TMP_WorldText::CopiesVolumetricQuadsOfText()
{
    return m_Volumetric;
}

std::int32_t TMP_WorldText::get_maskMode()
{
    return m_MaskMode;
}

#define SCRIPTING_MEMBERS_DEFINE TMP_WorldText
#include "Managed/TextMesh/TextComponents/TMP_WorldText.members.inc"
} // namespace TextMesh

SCRIPTING_CLASS(TMP_WorldText, TextMesh::kTextMeshNamespace, "TMP_WorldText", TextMesh::kTextMeshFileName)
{
    builder.Attribute<RazezAraruz::ComponentMenuAttribute>(TextMesh::kWorldTextMenuPath);
    using namespace TextMesh;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/TMP_WorldText.members.inc"
    builder.Implements<RazezAraruz::UI::ILayoutSizeSource>();
}
