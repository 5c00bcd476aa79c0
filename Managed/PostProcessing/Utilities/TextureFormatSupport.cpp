/*
 * Answers which render format can hold a texture and whether the device supports a given format.
 * The class initialiser builds three dictionaries in the class's statics: one copied from the
 * alias table and two filled by walking the engine's format enumerations and asking the engine
 * about each accepted value. Later queries read these dictionaries and do not ask the engine about
 * support again, so the initialiser has to run before them. Both enumerations share one fill
 * routine, which receives the question to ask as a function pointer.
 */
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.h"

#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
// Render formats: 0 8-bit RGBA, 2 half RGBA, 4 RGB 5-6-5, 5 RGBA 4-4-4-4, 11 float RGBA, 12 float RG,
// 13 half RG, 14 float R, 15 half R, 16 8-bit R.
const FormatAlias kFormatAliases[kFormatAliasCount] = {
    {1, 0},                              // alpha 8
    {2, 5},                              // ARGB 4-4-4-4
    {3, 0},                              // RGB 24
    {4, 0},                              // RGBA 32
    {5, 0},                              // ARGB 32
    {7, 4},                              // RGB 5-6-5
    {9, 15},                             // 16-bit single channel
    {10, 0},                             // block-compressed RGB
    {12, 0},                             // block-compressed RGBA
    {13, 5},                             // RGBA 4-4-4-4
    {14, 0},                             // BGRA 32
    {15, 15},                            // half R
    {16, 13},                            // half RG
    {17, 2},                             // half RGBA
    {18, 14},                            // float R
    {19, 12},                            // float RG
    {20, 11},                            // float RGBA
    {22, 2},                             // shared-exponent RGB
    {24, 2},                             // block-compressed HDR RGB
    {25, 0},                             // block-compressed RGBA, high quality
    {26, 16},                            // block-compressed single channel
    {27, 13},                            // block-compressed two channels
    {30, 0},  {31, 0}, {32, 0}, {33, 0}, // PVRTC variants
    {34, 0},                             // ETC1 RGB
    {45, 0},  {46, 0}, {47, 0}, {48, 0}, {49, 0}, {50, 0}, {51, 0}, {52, 0}, {53, 0},
    {54, 0},  {55, 0}, {56, 0}, {57, 0}, {58, 0}, {59, 0}, {60, 0}, {61, 0}, // ETC2 and ASTC variants
};

namespace
{
constexpr const char* kUnmappedFormatMessage =
    "TextureFormatSupport: no render-texture format holds this texture format.";

TextureFormatSupportStatics* Statics()
{
    return scripting::StaticsOf<TextureFormatSupport, TextureFormatSupportStatics>();
}

// This and TextureFormatAnswer adapt the engine's typed queries to the integer signature of
// SupportAnswer, so that FillSupport can serve both enumerations.
bool RenderFormatAnswer(std::int32_t value)
{
    return RazezAraruz::SystemInfo::SupportsRenderTextureFormat(
        static_cast<RazezAraruz::RenderTextureFormat>(value));
}

bool TextureFormatAnswer(std::int32_t value)
{
    return RazezAraruz::SystemInfo::SupportsTextureFormat(static_cast<RazezAraruz::TextureFormat>(value));
}

// False covers three cases: no map, no entry for the key, and a stored answer of false. Callers
// can't tell an unknown format from an unsupported one.
bool Lookup(FormatSupportMap* map, std::int32_t key)
{
    bool supported = false;
    return map != nullptr && map->TryGetValue(key, supported) && supported;
}
} // namespace

scripting::ClassRecord* TextureFormatSupport::ObsoleteMarkerClass()
{
    return scripting::ClassFromName(scripting::CorlibImage(), "System", "ObsoleteAttribute");
}

void TextureFormatSupport::FillSupport(scripting::ClassRecord* enumClass,
                                       scripting::ClassRecord* obsoleteMarker, SupportAnswer answer,
                                       FormatSupportMap* into)
{
    // A missing class or map leaves everything as it was and raises nothing. The answer function
    // has no such check and must not be null.
    if (enumClass == nullptr || into == nullptr)
        return;
    const std::size_t count = scripting::ClassGetFieldCount(enumClass);
    for (std::size_t i = 0; i < count; ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(enumClass, i);
        // Only the named values are literal fields. The enumeration's instance field carries no
        // constant and must not be read as one.
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) == 0)
            continue;
        const std::int64_t value = field->m_LiteralValue;
        // Literals are held in 64 bits but the keys have 32, so a value above INT32_MAX would be
        // cut to a different key by the casts below.
        if (value < 0 || value > INT32_MAX)
            continue;
        // Tested before the answer function is called, so the engine is never asked about a marked
        // member. If an unmarked member has the same value, that member still stores an answer.
        if (obsoleteMarker != nullptr && scripting::FieldHasAttribute(field, obsoleteMarker))
            continue;
        // Set replaces an existing entry, so two names for one value are accepted. With the value
        // 3 declared twice, the second answer is the one that stays.
        into->Set(static_cast<std::int32_t>(value), answer(static_cast<std::int32_t>(value)));
    }
}

void TextureFormatSupport::StaticConstructor()
{
    TextureFormatSupportStatics* statics = Statics();
    statics->aliasMap = FormatAliasMap::New();
    // Each texture format has a single row in the table, so every Add meets a new key. A new row
    // has to keep this and needs kFormatAliasCount raised with it.
    for (const FormatAlias& alias : kFormatAliases)
        statics->aliasMap->Add(alias.textureFormat, alias.renderFormat);
    // Looked up once and used for both enumerations. If the class library has no such attribute
    // this is null, and no member is skipped as obsolete.
    scripting::ClassRecord* marker = ObsoleteMarkerClass();
    statics->renderFormatSupport = FormatSupportMap::New();
    FillSupport(scripting::ManagedClassOf<RazezAraruz::RenderTextureFormat>::Get(), marker,
                &RenderFormatAnswer, statics->renderFormatSupport);
    statics->textureFormatSupport = FormatSupportMap::New();
    FillSupport(scripting::ManagedClassOf<RazezAraruz::TextureFormat>::Get(), marker, &TextureFormatAnswer,
                statics->textureFormatSupport);
}

RazezAraruz::RenderTextureFormat TextureFormatSupport::RenderFormatFor(RazezAraruz::Texture* texture)
{
    using RazezAraruz::RenderTextureFormat;
    if (texture == nullptr)
        return static_cast<RenderTextureFormat>(kDefaultRenderFormat);
    scripting::ClassRecord* klass = scripting::ObjectGetClass(texture);
    scripting::ClassRecord* renderTexture = RazezAraruz::RenderTexture::ManagedClass();
    // Subclasses of RenderTexture count as render textures here, unlike the Texture2D test below.
    // The cast to RenderTexture relies on this check.
    if (klass == renderTexture || scripting::ClassIsSubclassOf(klass, renderTexture, false))
        return static_cast<RenderTextureFormat>(
            static_cast<RazezAraruz::RenderTexture*>(texture)->get_format());
    // An exact class comparison, so a class derived from Texture2D does not consult the alias map
    // and gets the default format.
    if (klass == RazezAraruz::Texture2D::ManagedClass())
    {
        const std::int32_t format = static_cast<RazezAraruz::Texture2D*>(texture)->get_format();
        std::int32_t renderFormat = 0;
        // Format 17 is found and gives 2, while format 8 has no row and raises. Raise leaves by
        // exception, so the return below runs only with a value taken from the map.
        if (!Statics()->aliasMap->TryGetValue(format, renderFormat))
            scripting::Raise(scripting::ExceptionNew(scripting::NotSupportedException::ManagedClass(),
                                                     kUnmappedFormatMessage));
        return static_cast<RenderTextureFormat>(renderFormat);
    }
    return static_cast<RenderTextureFormat>(kDefaultRenderFormat);
}

bool TextureFormatSupport::IsRenderFormatSupported(RazezAraruz::RenderTextureFormat format)
{
    return Lookup(Statics()->renderFormatSupport, static_cast<std::int32_t>(format));
}

bool TextureFormatSupport::IsTextureFormatSupported(RazezAraruz::TextureFormat format)
{
    return Lookup(Statics()->textureFormatSupport, static_cast<std::int32_t>(format));
}

// The members file is included here to define the members and again in the class registration to
// register them, with a different macro selecting each use.
#define SCRIPTING_MEMBERS_DEFINE TextureFormatSupport
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.members.inc"
} // namespace Vantorel::Post

SCRIPTING_IMAGE(Vantorel::Post::kPostProcessingFileName)

SCRIPTING_CLASS(Vantorel::Post::TextureFormatSupport, Vantorel::Post::kPostProcessingNamespace,
                "TextureFormatSupport", Vantorel::Post::kPostProcessingFileName)
{
    // Abstract and sealed together are how .NET metadata describes a static class, which can be
    // neither instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/TextureFormatSupport.members.inc"
}
