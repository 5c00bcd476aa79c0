// RazezAraruz.TextGenerator and its records (see TextRenderingGenerator.h).

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingManagedNames.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{

// The error bits the engine's generator reports.
constexpr std::uint32_t kCustomSizeOnNonDynamicFont = 1;
constexpr std::uint32_t kCustomStyleOnNonDynamicFont = 2;
constexpr std::uint32_t kNoFont = 4;

constexpr float kSettingsEpsilon = 1e-5f;
bool Near(float a, float b)
{
    return std::fabs(a - b) < kSettingsEpsilon;
}
bool Near(Vector2 a, Vector2 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y);
}
bool Near(Color a, Color b)
{
    return Near(a.r, b.r) && Near(a.g, b.g) && Near(a.b, b.b) && Near(a.a, b.a);
}

bool SameString(scripting::String* a, scripting::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const std::int32_t n = scripting::StringLength(a);
    return n == scripting::StringLength(b) &&
           std::memcmp(scripting::StringChars(a), scripting::StringChars(b),
                       sizeof(char16_t) * std::size_t(n)) == 0;
}

void LogWarning(const char* text)
{
    Debug::LogWarning(scripting::StringNew(text));
}

// Settings a font that is not dynamic cannot honour are dropped, with a warning.
TextGenerationSettings ValidatedSettings(TextGenerationSettings settings)
{
    // A destroyed font is no font: its engine side cannot be asked.
    const bool hasFont = RazezAraruz::Object::op_Implicit(settings.font);
    if (hasFont && settings.font->get_dynamic())
        return settings;
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        if (hasFont)
            LogWarning("Font size and style overrides are only supported for dynamic fonts.");
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        if (hasFont)
            LogWarning("BestFit is only supported for dynamic fonts.");
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

std::string FontName(Font* font)
{
    std::string name;
    if (RazezAraruz::Object::op_Implicit(font))
        scripting::StringToUtf8(font->get_name(), name);
    return name;
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE TextGenerationSettings
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerationSettings.members.inc"
bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    return Near(color, other.color) && fontSize == other.fontSize && Near(scaleFactor, other.scaleFactor) &&
           resizeTextMinSize == other.resizeTextMinSize && resizeTextMaxSize == other.resizeTextMaxSize &&
           Near(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle &&
           richText == other.richText && textAnchor == other.textAnchor &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && Near(generationExtents, other.generationExtents) &&
           Near(pivot, other.pivot) && RazezAraruz::Object::op_Equality(font, other.font);
}

void TextGenerator::Construct()
{
    ConstructWithCapacity(50);
}
void TextGenerator::ConstructWithCapacity(std::int32_t initialCapacity)
{
    const std::int32_t capacity = initialCapacity > 0 ? initialCapacity : 0;
    m_Ptr = Internal_Create();
    m_Verts = scripting::List<UIVertex>::New((capacity + 1) * 4);
    m_Characters = scripting::List<UICharInfo>::New(capacity + 1);
    m_Lines = scripting::List<UILineInfo>::New(20);
}
TextGenerator* TextGenerator::New(std::int32_t initialCapacity)
{
    auto* generator = static_cast<TextGenerator*>(scripting::ObjectNew(TextGenerator::ManagedClass()));
    if (generator == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    generator->ConstructWithCapacity(initialCapacity);
    return generator;
}
#define SCRIPTING_MEMBERS_DEFINE TextGenerator
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerator.members.inc"
void TextGenerator::Internal_Destroy(void* block)
{
    TextGenerator::s_Internal_Destroy(scripting::IntPtr{block});
}
void TextGenerator::Finalize()
{
    Dispose();
}
void TextGenerator::Dispose()
{
    if (m_Ptr == nullptr)
        return;
    void* block = m_Ptr;
    m_Ptr = nullptr;
    Internal_Destroy(block);
}

void TextGenerator::MarkStale()
{
    m_HasGenerated = false;
}

std::uint32_t TextGenerator::PopulateNow(scripting::String* str, TextGenerationSettings settings)
{
    const TextGenerationSettings s = ValidatedSettings(settings);
    // No font (or a destroyed one) lays nothing out: the bits say so and the engine is not asked.
    if (!RazezAraruz::Object::op_Implicit(s.font))
    {
        m_LastValid = false;
        return kNoFont;
    }
    std::uint32_t error = 0;
    Color color = s.color;
    m_LastValid = TextGenerator::s_Populate_Internal_Injected(
        this, str, s.font, &color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
        s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, std::int32_t(s.verticalOverflow),
        std::int32_t(s.horizontalOverflow), s.updateBounds, s.textAnchor, s.generationExtents.x,
        s.generationExtents.y, s.pivot.x, s.pivot.y, s.generateOutOfBounds, s.alignByGeometry, &error);
    return error;
}

std::uint32_t TextGenerator::PopulateCached(scripting::String* str, TextGenerationSettings settings)
{
    if (m_HasGenerated && SameString(str, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastError;
    m_LastError = PopulateNow(str, settings);
    m_LastString = str;
    m_HasGenerated = true;
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    m_LastSettings = settings;
    return m_LastError;
}

bool TextGenerator::Populate(scripting::String* str, TextGenerationSettings settings)
{
    return PopulateCached(str, settings) == 0;
}

bool TextGenerator::PopulateAndLogErrors(scripting::String* str, TextGenerationSettings settings,
                                      RazezAraruz::Object* context)
{
    const std::uint32_t error = PopulateCached(str, settings);
    if (error == 0)
        return true;
    const std::string name = FontName(settings.font);
    const char* kinds[] = {"size", "style"};
    const std::uint32_t bits[] = {kCustomSizeOnNonDynamicFont, kCustomStyleOnNonDynamicFont};
    for (int i = 0; i < 2; ++i)
    {
        if ((error & bits[i]) == 0)
            continue;
        char text[512];
        std::snprintf(text, sizeof(text), "Font '%s' is not dynamic, which is required to override its %s",
                      name.c_str(), kinds[i]);
        Debug::LogErrorWithContext(scripting::StringNew(text), context);
    }
    return false;
}

float TextGenerator::MeasureWidth(scripting::String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().m_Width;
}
float TextGenerator::MeasureHeight(scripting::String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().m_Height;
}

scripting::List<UIVertex>* TextGenerator::get_vertices()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        m_CachedVerts = true;
    }
    return m_Verts;
}
scripting::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}
scripting::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}
void TextGenerator::GetVertices(scripting::List<UIVertex>* vertices)
{
    TextGenerator::s_GetVerticesInternal(this, vertices);
}
void TextGenerator::GetCharacters(scripting::List<UICharInfo>* characters)
{
    TextGenerator::s_GetCharactersInternal(this, characters);
}
void TextGenerator::GetLines(scripting::List<UILineInfo>* lines)
{
    TextGenerator::s_GetLinesInternal(this, lines);
}
Rect TextGenerator::get_rectExtents()
{
    Rect rect{};
    TextGenerator::s_get_rectExtents_Injected(this, &rect);
    return rect;
}
std::int32_t TextGenerator::get_vertexCount()
{
    return get_vertices()->GetCount();
}
std::int32_t TextGenerator::get_characterCountVisible()
{
    return get_characterCount() - 1;
}
#define SCRIPTING_MEMBERS_DEFINE UICharInfo
#include "Managed/RazezAraruz.TextRenderingModule/UICharInfo.members.inc"
#define SCRIPTING_MEMBERS_DEFINE UILineInfo
#include "Managed/RazezAraruz.TextRenderingModule/UILineInfo.members.inc"
} // namespace RazezAraruz

using RazezAraruz::Color;
using RazezAraruz::Font;
using RazezAraruz::FontStyle;
using RazezAraruz::HorizontalWrapMode;
using RazezAraruz::Rect;
using RazezAraruz::TextAnchor;
using RazezAraruz::TextGenerationSettings;
using RazezAraruz::TextGenerator;
using RazezAraruz::UICharInfo;
using RazezAraruz::UILineInfo;
using RazezAraruz::UIVertex;
using RazezAraruz::Vector2;
using RazezAraruz::VerticalWrapMode;

SCRIPTING_VALUE_TYPE(RazezAraruz::VerticalWrapMode, "RazezAraruz", "VerticalWrapMode",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Value("Truncate", 0);
    builder.Value("Overflow", 1);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::HorizontalWrapMode, "RazezAraruz", "HorizontalWrapMode",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Value("Wrap", 0);
    builder.Value("Overflow", 1);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::UICharInfo, "RazezAraruz", "UICharInfo",
                     RazezAraruz::kTextRenderingModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/UICharInfo.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::UILineInfo, "RazezAraruz", "UILineInfo",
                     RazezAraruz::kTextRenderingModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/UILineInfo.members.inc"
}

SCRIPTING_VALUE_TYPE(RazezAraruz::TextGenerationSettings, "RazezAraruz", "TextGenerationSettings",
                     RazezAraruz::kTextRenderingModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerationSettings.members.inc"
}

SCRIPTING_CLASS(TextGenerator, "RazezAraruz", "TextGenerator", RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerator.members.inc"
}
