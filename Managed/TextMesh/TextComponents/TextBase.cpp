// TMP_TextBase and TMP_UIText (see TextBase.h).

#include "Managed/TextMesh/TextComponents/TextBase.h"

#include <cstring>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"

namespace TextMesh
{
namespace
{
// Ordinal equality; two nulls are equal, a null and an empty text are not.
bool SameText(const scripting::String* a, const scripting::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || scripting::StringLength(a) != scripting::StringLength(b))
        return false;
    return std::memcmp(scripting::StringChars(a), scripting::StringChars(b),
                       static_cast<std::size_t>(scripting::StringLength(a)) * sizeof(char16_t)) == 0;
}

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
    m_fontColor = RazezAraruz::Color::get_white();
}

void TMP_TextBase::set_text(scripting::String* value)
{
    if (SameText(m_text, value))
        return;
    m_text = value;
    m_inputSource = static_cast<std::int32_t>(TextInputSource::String);
    m_havePropertiesChanged = true;
    m_isCalculateSizeRequired = true;
    m_isInputParsingRequired = true;
    SetVerticesDirty();
    SetLayoutDirty();
}

void TMP_TextBase::set_color(RazezAraruz::Color value)
{
    if (RazezAraruz::Color::op_Equality(m_fontColor, value))
        return;
    m_fontColor = value;
    m_havePropertiesChanged = true;
    SetVerticesDirty();
}
} // namespace TextMesh

using TextMesh::TMP_TextBase;
using TextMesh::TMP_UIText;

SCRIPTING_IMAGE(TextMesh::kTextMeshFileName)

SCRIPTING_CLASS(TMP_TextBase, TextMesh::kTextMeshNamespace, "TMP_TextBase", TextMesh::kTextMeshFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
    TextMesh::SerializedField<SCRIPTING_MEMBER_POINTER(m_text)>(builder, "m_text");
    TextMesh::SerializedField<SCRIPTING_MEMBER_POINTER(m_fontColor)>(builder, "m_fontColor");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_inputSource)>(builder, "m_inputSource");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_havePropertiesChanged)>(builder,
                                                                              "m_havePropertiesChanged");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_isInputParsingRequired)>(builder,
                                                                               "m_isInputParsingRequired");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_isCalculateSizeRequired)>(builder,
                                                                                "m_isCalculateSizeRequired");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_verticesDirty)>(builder, "m_verticesDirty");
    TextMesh::RuntimeField<SCRIPTING_MEMBER_POINTER(m_layoutDirty)>(builder, "m_layoutDirty");
    builder.Constructor<&TMP_TextBase::Construct>();
    SCRIPTING_METHOD(get_text, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(set_text, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(get_color, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(set_color, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(SetVerticesDirty, scripting::kMethodPublic | scripting::kMethodVirtual);
    SCRIPTING_METHOD(SetLayoutDirty, scripting::kMethodPublic | scripting::kMethodVirtual);
}

SCRIPTING_CLASS(TMP_UIText, TextMesh::kTextMeshNamespace, "TMP_UIText", TextMesh::kTextMeshFileName) {}
