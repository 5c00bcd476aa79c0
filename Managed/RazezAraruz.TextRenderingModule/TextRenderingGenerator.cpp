// RazezAraruz.TextGenerator and its records (see TextRenderingGenerator.h).

#include "Managed/RazezAraruz.TextRenderingModule/TextRenderingGenerator.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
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

using Errors = TextGenerationErrorFlags;
// Lays out text through the engine's generator and keeps the last request, so that an equal one
// costs only a comparison. Populate, PopulateAndLogErrors and the two measuring calls go through
// PopulateCached, which falls to PopulateNow when the text or settings differ or MarkStale was
// called. PopulateNow strips what the font cannot do, calls the engine and marks the three result
// lists as unread. The list getters then fill each list from the native block on first read. The
// end of the file registers the types with the scripting runtime.
bool Has(Errors flags, Errors bit)
{
    return (std::uint32_t(flags) & std::uint32_t(bit)) != 0;
}

// The settings' floats compare as the engine's approximate equality does; equal values (what a
// repeated request holds) answer without it.
bool Near(float a, float b)
{
    return a == b || Mathf::Approximately(a, b);
}
// x then y; r, g, b then a: the first difference decides.
bool CompareVector2(Vector2 a, Vector2 b)
{
    return Near(a.x, b.x) && Near(a.y, b.y);
}
bool CompareColors(Color a, Color b)
{
    return Near(a.r, b.r) && Near(a.g, b.g) && Near(a.b, b.b) && Near(a.a, b.a);
}

// Compares by content, so a different string object with the same characters still matches. Two
// nulls are equal, but null and an empty string are not.
bool SameString(scripting::String* a, scripting::String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    const std::int32_t n = scripting::StringLength(a);
    // Lengths are compared first, so the byte comparison never runs past the shorter string.
    return n == scripting::StringLength(b) &&
           std::memcmp(scripting::StringChars(a), scripting::StringChars(b),
                       sizeof(char16_t) * std::size_t(n)) == 0;
}

// Null or destroyed fonts give an empty name, as get_name is reached only for a live one.
std::string FontName(Font* font)
{
    std::string name;
    if (RazezAraruz::Object::op_Implicit(font))
        scripting::StringToUtf8(font->get_name(), name);
    return name;
}
} // namespace

// The same member table is included with DECLARE in the header, DEFINE here and REGISTER at the
// end of the file, so a member's change belongs in the .inc.
#define SCRIPTING_MEMBERS_DEFINE TextGenerationSettings
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerationSettings.members.inc"
// Decides whether PopulateCached may reuse the last layout. A new setting that affects layout has
// to be compared here, or a change to it would return the old result.
bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    // Whether the out-of-bounds quads are emitted takes no part: it does not change the layout.
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Near(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && Near(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && anchor == other.anchor &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           refreshBounds == other.refreshBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(layoutExtents, other.layoutExtents) &&
           CompareVector2(pivot, other.pivot) && RazezAraruz::Object::op_Equality(font, other.font);
}

void TextGenerator::Construct()
{
    ConstructWithCapacity(50);
}
void TextGenerator::ConstructWithCapacity(std::int32_t initialCapacity)
{
    // A negative capacity counts as 0, which still leaves room for one character and its four
    // vertices.
    const std::int32_t capacity = initialCapacity > 0 ? initialCapacity : 0;
    m_NativeHandle = Internal_Create();
    // Four vertices per character, with one character more than asked for: the default of 50 gives
    // 204 vertices and 51 characters. These are starting capacities.
    m_VertexList = scripting::List<UIVertex>::New((capacity + 1) * 4);
    m_CharacterList = scripting::List<UICharInfo>::New(capacity + 1);
    m_LineList = scripting::List<UILineInfo>::New(20);
}
TextGenerator* TextGenerator::New(std::int32_t initialCapacity)
{
    auto* generator = static_cast<TextGenerator*>(scripting::ObjectNew(TextGenerator::ManagedClass()));
    // Raised before construction, which would write to the object's fields.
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
// Can be called more than once: the handle is cleared before the block is freed, so a later
// Dispose or the finalizer finds null and returns. No layout or measuring call may follow, since
// the engine side is gone.
void TextGenerator::Dispose()
{
    if (m_NativeHandle == nullptr)
        return;
    void* block = m_NativeHandle;
    m_NativeHandle = nullptr;
    Internal_Destroy(block);
}

// Only the stored request is dropped. Lists already read stay as they are until the next populate
// clears their fetched flags.
void TextGenerator::MarkStale()
{
    m_HasResult = false;
}

// Works on its own copy, so the caller's settings are unchanged. A live dynamic font passes
// straight through; for the rest, size, style and best fit are reset. A missing font has them
// reset without a warning, as there is no font to name.
TextGenerationSettings TextGenerator::SanitizeSettings(TextGenerationSettings settings)
{
    // A destroyed font is no font: its engine side cannot be asked.
    Font* const font = settings.font;
    const bool hasFont = RazezAraruz::Object::op_Implicit(font);
    if (hasFont && font->get_dynamic())
        return settings;
    const auto warn = [&](const char* what)
    {
        // Longer messages are cut to the buffer by snprintf, which still terminates them.
        char text[512];
        std::snprintf(text, sizeof(text), "Font '%s' is not dynamic: %s", FontName(font).c_str(), what);
        Debug::LogWarningWithContext(scripting::StringNew(text), font);
    };
    // Size 0 with the normal style means no override. Size 14 on a font that is not dynamic warns
    // once here and goes on as 0.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        if (hasFont)
            warn("font size and style overrides are only supported for dynamic fonts.");
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        if (hasFont)
            warn("best fit is only supported for dynamic fonts.");
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Lays out unconditionally and replaces the stored request. Failures are stored too, so repeating
// a failed request returns the same error without another engine call or another warning.
TextGenerationErrorFlags TextGenerator::PopulateNow(scripting::String* str, TextGenerationSettings settings)
{
    // The request is stored as the caller gave it, so an equal request finds it in the cache.
    m_LastText = str;
    m_HasResult = true;
    // All three lists now belong to the previous layout; clearing the flags makes the next read of
    // each refill it.
    m_VerticesFetched = m_CharactersFetched = m_LinesFetched = false;
    m_LastSettings = settings;
    const TextGenerationSettings s = SanitizeSettings(settings);
    // No font (or a destroyed one) lays nothing out: the bits say so and the engine is not asked.
    std::uint32_t error = std::uint32_t(Errors::NoFont);
    if (RazezAraruz::Object::op_Implicit(s.font))
    {
        error = 0;
        // The engine call takes the colour by address, and s is const, so a local copy is passed.
        Color color = s.color;
        // The call reports through its last argument, which starts at 0, so it stays None unless
        // the engine sets bits.
        TextGenerator::s_Populate_Internal_Injected(
            this, str, s.font, &color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
            s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, std::int32_t(s.verticalOverflow),
            std::int32_t(s.horizontalOverflow), s.refreshBounds, s.anchor, s.layoutExtents.x,
            s.layoutExtents.y, s.pivot.x, s.pivot.y, s.emitOutOfBounds, s.alignByGeometry, &error);
    }
    m_LastError = Errors(error);
    return m_LastError;
}

TextGenerationErrorFlags TextGenerator::PopulateCached(scripting::String* str, TextGenerationSettings settings)
{
    // The flag is tested first because the stored text and settings mean nothing before the first
    // populate or after MarkStale.
    if (m_HasResult && SameString(str, m_LastText) && settings.Equals(m_LastSettings))
        return m_LastError;
    return PopulateNow(str, settings);
}

bool TextGenerator::Populate(scripting::String* str, TextGenerationSettings settings)
{
    return PopulateCached(str, settings) == Errors::None;
}

// Logs one error for each of the size and style bits that is set; error value 3 holds both (1 | 2)
// and gives two messages. NoFont alone returns false with no message.
bool TextGenerator::PopulateAndLogErrors(scripting::String* str, TextGenerationSettings settings,
                                      RazezAraruz::Object* context)
{
    const Errors error = PopulateCached(str, settings);
    if (error == Errors::None)
        return true;
    const std::string name = FontName(settings.font);
    // The two arrays are read by the same index, so their order has to agree.
    const char* kinds[] = {"size", "style"};
    const Errors bits[] = {Errors::CustomSizeOnNonDynamicFont, Errors::CustomStyleOnNonDynamicFont};
    for (int i = 0; i < 2; ++i)
    {
        if (!Has(error, bits[i]))
            continue;
        char text[512];
        std::snprintf(text, sizeof(text), "Font '%s' is not dynamic, which is required to override its %s",
                      name.c_str(), kinds[i]);
        Debug::LogErrorWithContext(scripting::StringNew(text), context);
    }
    return false;
}

// The width without wrapping: with both directions overflowing, the rectangle does not limit the
// text. Measuring replaces the stored request and the lists' source, so a caller that needs
// vertices for its own settings has to populate again afterwards.
float TextGenerator::MeasureWidth(scripting::String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    // The extents are read right after, so the layout must compute them whatever the caller asked.
    settings.refreshBounds = true;
    PopulateCached(str, settings);
    return get_rectExtents().m_Width;
}
// Horizontal overflow is left as the caller set it, unlike in MeasureWidth, because the height
// depends on where lines wrap.
float TextGenerator::MeasureHeight(scripting::String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.refreshBounds = true;
    PopulateCached(str, settings);
    return get_rectExtents().m_Height;
}

// The generator's own list is returned and is refilled in place after a later populate, so a
// caller that wants to keep the result must copy it.
scripting::List<UIVertex>* TextGenerator::get_vertices()
{
    if (!m_VerticesFetched)
    {
        GetVertices(m_VertexList);
        m_VerticesFetched = true;
    }
    return m_VertexList;
}
scripting::List<UICharInfo>* TextGenerator::get_characters()
{
    if (!m_CharactersFetched)
    {
        GetCharacters(m_CharacterList);
        m_CharactersFetched = true;
    }
    return m_CharacterList;
}
scripting::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_LinesFetched)
    {
        GetLines(m_LineList);
        m_LinesFetched = true;
    }
    return m_LineList;
}
// Fills a list of the caller's choosing straight from the engine and leaves the fetched flag
// alone; get_vertices uses it for the generator's own list.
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
    // Goes through the getter, so the first count after a populate also fetches the vertices.
    return get_vertices()->GetCount();
}
std::int32_t TextGenerator::get_visibleCharacterCount()
{
    // One less than the character count, which matches the extra character that the constructor
    // reserves room for.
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
using RazezAraruz::TextGenerationErrorFlags;
using RazezAraruz::TextGenerationSettings;
using RazezAraruz::TextGenerator;
using RazezAraruz::UICharInfo;
using RazezAraruz::UILineInfo;
using RazezAraruz::UIVertex;
using RazezAraruz::Vector2;
using RazezAraruz::VerticalWrapMode;

// Enum values are listed by hand here, not from a member table, so they have to be kept equal to
// the enum in the header.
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
SCRIPTING_VALUE_TYPE(RazezAraruz::TextGenerationErrorFlags, "RazezAraruz", "TextGenerationErrorFlags",
                     RazezAraruz::kTextRenderingModuleFileName)
{
    // Separate bits, so that one result can carry several errors.
    builder.Value("None", 0);
    builder.Value("CustomSizeOnNonDynamicFont", 1);
    builder.Value("CustomStyleOnNonDynamicFont", 2);
    builder.Value("NoFont", 4);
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

// The generator is registered as a class with its own flags, while the records above are
// registered as value types.
SCRIPTING_CLASS(TextGenerator, "RazezAraruz", "TextGenerator", RazezAraruz::kTextRenderingModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.TextRenderingModule/TextGenerator.members.inc"
}
