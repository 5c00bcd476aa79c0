/*
 * Pairs one material with one property block for each shader and hands the same pair back on later
 * requests. A request by name finds the shader and goes on to the request by shader, which looks
 * in the map by instance ID and builds a sheet only on a miss. Keyword calls pass through a check
 * that the sheet still has its material. Releasing the cache releases its sheets and empties the
 * map, so sheets kept by callers can no longer change keywords.
 */
#include "Managed/PostProcessing/Utilities/EffectSheet.h"

#include <string>
#include <string_view>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace Vantorel::Post
{
namespace
{
// The format's one "{0}" replaced by the text.
std::string Format(std::string_view format, std::string_view text)
{
    std::string result(format);
    // A format without the placeholder comes back unchanged.
    const std::size_t at = result.find("{0}");
    if (at != std::string::npos)
        result.replace(at, 3, text);
    return result;
}

// A null string gives empty text, so messages can be built without a test at each call.
std::string Text(scripting::String* string)
{
    std::string text;
    if (string != nullptr)
        scripting::StringToUtf8(string, text);
    return text;
}

[[noreturn]] void RaiseShaderNotFound(std::string_view shown)
{
    scripting::Raise(scripting::ExceptionNewArgument(Format(kShaderNotFoundFormat, shown).c_str(), nullptr));
}

// The material is null once the sheet is released, so this turns later keyword calls into a
// managed exception instead of a native null access.
RazezAraruz::Material* CheckedMaterial(EffectSheet* sheet)
{
    RazezAraruz::Material* material = sheet->get_sheetMaterial();
    if (material == nullptr)
        scripting::RaiseNullReference();
    return material;
}
} // namespace

EffectSheet* EffectSheet::New(RazezAraruz::Material* material)
{
    auto* sheet = static_cast<EffectSheet*>(scripting::ObjectNew(ManagedClass()));
    if (sheet != nullptr)
        sheet->Construct(material);
    return sheet;
}

void EffectSheet::Construct(RazezAraruz::Material* material)
{
    m_SheetMaterial = material;
    m_PropertyBlock = RazezAraruz::MaterialPropertyBlock::New();
}

RazezAraruz::MaterialPropertyBlock* EffectSheet::get_propertyBlock()
{
    return m_PropertyBlock;
}

RazezAraruz::Material* EffectSheet::get_sheetMaterial()
{
    return m_SheetMaterial;
}

void EffectSheet::ClearKeywords()
{
    CheckedMaterial(this)->set_shaderKeywords(nullptr);
}

void EffectSheet::EnableKeyword(scripting::String* keyword)
{
    CheckedMaterial(this)->EnableKeyword(keyword);
}

void EffectSheet::DisableKeyword(scripting::String* keyword)
{
    CheckedMaterial(this)->DisableKeyword(keyword);
}

void EffectSheet::Release()
{
    EffectUtils::SafeDestroy(m_SheetMaterial);
    // Cleared at once although the destruction is deferred, so the sheet stops handing out a
    // material that is about to go.
    m_SheetMaterial = nullptr;
}

EffectSheetCache* EffectSheetCache::New()
{
    auto* cache = static_cast<EffectSheetCache*>(scripting::ObjectNew(ManagedClass()));
    if (cache != nullptr)
        cache->Construct();
    return cache;
}

void EffectSheetCache::Construct()
{
    m_Sheets = SheetMap::New();
}

EffectSheet* EffectSheetCache::GetSheetByName(scripting::String* shaderName)
{
    RazezAraruz::Shader* shader = RazezAraruz::Shader::Find(shaderName);
    // Raised here because only this method still has the requested name; GetSheetOf would have a
    // null shader and an empty name to show.
    if (!RazezAraruz::Object::op_Implicit(shader))
        RaiseShaderNotFound(Text(shaderName));
    return GetSheetOf(shader);
}

EffectSheet* EffectSheetCache::GetSheetOf(RazezAraruz::Shader* shader)
{
    // The engine-null test inline (a wrapper bound to a native object), as every pass asks it.
    if (shader == nullptr || shader->m_CachedPtr == nullptr)
        // A destroyed shader shows as the engine's text of a gone object.
        RaiseShaderNotFound(shader != nullptr ? Text(shader->ToString()) : std::string());
    EffectSheet* sheet = nullptr;
    const std::int32_t key = shader->GetInstanceID();
    // A sheet found here comes back as its last user left it, with its keywords and property
    // values; nothing is reset.
    if (m_Sheets->TryGetValue(key, sheet))
        return sheet;
    const std::string shaderName = Text(shader->get_name());
    // "Vantorel/Post Blend 3D" gives "Post Blend 3D", and so the material name "PostSheet Post
    // Blend 3D". A name without a slash is used whole.
    const std::size_t slash = shaderName.rfind('/');
    const std::string shortName = slash == std::string::npos ? shaderName : shaderName.substr(slash + 1);
    RazezAraruz::Material* material = RazezAraruz::Material::New(shader);
    material->set_name(scripting::StringNew(Format(kSheetMaterialNameFormat, shortName).c_str()));
    material->set_hideFlags(static_cast<RazezAraruz::HideFlags>(kStackHideFlags));
    sheet = EffectSheet::New(material);
    // Added last, so an exception while the material is being made leaves no half-built sheet in
    // the map.
    m_Sheets->Add(key, sheet);
    return sheet;
}

// Release does not touch the map, so it can run during the enumeration. Clear must follow:
// otherwise GetSheetOf would keep returning sheets without a material, and their keyword calls
// would raise.
void EffectSheetCache::ReleaseAll()
{
    SheetMap::Enumerator sheets = m_Sheets->GetEnumerator();
    while (sheets.MoveNext())
        sheets.Value()->Release();
    m_Sheets->Clear();
}

// The same member list is included to declare, define and register the members, so a change to it
// reaches all three.
#define SCRIPTING_MEMBERS_DEFINE EffectSheet
#include "Managed/PostProcessing/Utilities/EffectSheet.members.inc"
#define SCRIPTING_MEMBERS_DEFINE EffectSheetCache
#include "Managed/PostProcessing/Utilities/EffectSheetCache.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::EffectSheet, Vantorel::Post::kPostProcessingNamespace, "EffectSheet",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/EffectSheet.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::EffectSheetCache, Vantorel::Post::kPostProcessingNamespace,
                "EffectSheetCache", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/EffectSheetCache.members.inc"
}
