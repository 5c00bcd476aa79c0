// TMP_TextBase and TMP_UIText (see TextBase.h).

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include "Managed/TextMesh/TextComponents/TextInfo.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace TextMesh
{
namespace
{
template <auto M, class Builder>
void SerializedField(Builder& builder, const char* name)
{
    auto& field = builder.template Field<M>(name, scripting::kFieldFamily);
    field.m_Attributes.push_back(RazezAraruz::SerializeField::ManagedClass());
}

template <auto M, class Builder>
void RuntimeField(Builder& builder, const char* name)
{
    builder.template Field<M>(name, scripting::kFieldFamily | scripting::kFieldNotSerialized);
}
} // namespace

void TMP_TextBase::Construct()
{
    Graphic::Construct();
}

void TMP_TextBase::set_text(scripting::String* value)
{
    // Ordinal equality; two nulls are equal, a null and an empty text are not.
    if (scripting::collections::StringsEqual(m_Text, value))
        return;
    m_Text = value;
    m_InputSource = static_cast<std::int32_t>(TextInputSource::TextProperty);
    m_PropertiesChanged = true;
    m_LayoutInputDirty = true;
    m_ParseRequired = true;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_font(TMP_FontAsset* value)
{
    if (m_fontAsset == value)
        return;
    m_fontAsset = value;
    m_PropertiesChanged = true;
    m_ParseRequired = true;
    MarkVerticesDirty();
    MarkLayoutDirty();
}

void TMP_TextBase::set_colorBody(RazezAraruz::Color value)
{
    if (RazezAraruz::Color::op_Equality(m_Color, value))
        return;
    m_Color = value;
    m_PropertiesChanged = true;
    MarkVerticesDirty();
}
} // namespace TextMesh

using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;

SCRIPTING_IMAGE(TextMesh::kTextMeshFileName)

SCRIPTING_CLASS(TMP_TextBase, TextMesh::kTextMeshNamespace, "TMP_TextBase", TextMesh::kTextMeshFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    TextMesh::SerializedField<SCRIPTING_MEMBER_POINTER(m_Text)>(builder, "m_Text");
    TextMesh::SerializedField<SCRIPTING_MEMBER_POINTER(m_fontAsset)>(builder, "m_fontAsset");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_InputSource)>(builder, "m_InputSource");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_PropertiesChanged)>(builder, "m_PropertiesChanged");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_ParseRequired)>(builder, "m_ParseRequired");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_LayoutInputDirty)>(builder, "m_LayoutInputDirty");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_LayoutDirty)>(builder, "m_LayoutDirty");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_mesh)>(builder, "m_mesh");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_textInfo)>(builder, "m_textInfo");
    builder.Constructor<&TMP_TextBase::Construct>();
    SCRIPTING_METHOD(get_text, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(set_text, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(get_font, scripting::kMethodPublic);
    SCRIPTING_METHOD(get_mesh, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(set_font, scripting::kMethodPublic);
    SCRIPTING_OVERRIDE(RazezAraruz::UI::GraphicVirtuals, set_color, set_colorBody);
    SCRIPTING_OVERRIDE(RazezAraruz::UI::GraphicVirtuals, OnPopulateMesh, OnPopulateMeshOfText);
    SCRIPTING_METHOD(MarkVerticesDirty, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(MarkLayoutDirty, scripting::kMethodPublic | scripting::kMethodVirtual);
}

SCRIPTING_CLASS(TMP_UIText, TextMesh::kTextMeshNamespace, "TMP_UIText", TextMesh::kTextMeshFileName) {}
