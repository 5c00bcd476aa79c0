// Feeds arbitrary input to a text component's input forms and tag value conversions. The first byte
// picks the flags (escapes, rich text, which forms run); the rest is UTF-16 text (bytes in pairs,
// little-endian). The text runs as the stored text, the text property, a builder, a character
// array (whole and a range taken from the input), a code array and a format with three values, with
// a style sheet whose styles name each other and themselves; the same units go to the colour, number
// and number-list conversions. The promises are checked: the codes end at a 0 within the array and
// never pass the text's limit, the formatted text stays in its 255 characters, a number's end lies
// inside the range and a list stores no more than its array holds. Any crash, sanitizer report, hang
// or broken promise is a finding, and so is a managed exception that leaves the package (reported by
// name and message).
//
// TEXT_INPUT_SEED_DIR=DIR writes the seed corpus (escapes, surrogates, tags, styles, formats and tag
// values) into DIR and exits.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Fuzz/TextFuzzSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextBaseQueries.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StringBuilder.h"

namespace
{
using TextMesh::TMP_TextBase;

struct Style
{
    std::vector<std::int32_t> opening, closing;
};
std::map<std::int32_t, Style>* g_Styles = nullptr;
TextMesh::TMP_UIText* g_Text = nullptr;

std::int32_t NameHash(const char* name)
{
    std::uint32_t h = 0;
    for (const char* c = name; *c != '\0'; ++c)
        h = (h * 33u) ^ static_cast<unsigned char>(*c);
    return static_cast<std::int32_t>(h);
}

std::vector<std::int32_t> Codes(const char* text)
{
    return std::vector<std::int32_t>(text, text + std::strlen(text));
}

void AddStyle(const char* name, const char* opening, const char* closing)
{
    (*g_Styles)[NameHash(name)] = Style{Codes(opening), Codes(closing)};
}

bool FindStyle(std::int32_t hash, TextMesh::TMP_StyleCodes* out)
{
    auto found = g_Styles->find(hash);
    if (found == g_Styles->end())
        return false;
    const Style& s = found->second;
    *out = TextMesh::TMP_StyleCodes{hash, s.opening.data(), static_cast<std::int32_t>(s.opening.size()),
                                    s.closing.data(), static_cast<std::int32_t>(s.closing.size())};
    return true;
}

const char* const kSeeds[] = {
    "A\\nB\\u0041\\U0001F600",
    "\\\\n\\r\\t\\",
    "<br><BR><Br>",
    "<style=Ping>x</style></style>",
    "<style=\"Self\">y</style>",
    "<style=Title>T</STYLE><style=None>",
    "{0:2} {1} {2:x} {0",
    "#f80 #f808 #102030 #10203040",
    "color=#10203040",
    "-1.25,12px, 1.5.5,3, 4",
};

bool WriteSeeds(const char* folder)
{
    int index = 0;
    for (const char* seed : kSeeds)
    {
        std::string bytes(1, static_cast<char>(index * 37));
        for (const char* c = seed; *c != '\0'; ++c)
        {
            bytes.push_back(*c);
            bytes.push_back('\0');
        }
        // A surrogate pair after the text.
        bytes += std::string("\x3d\xd8\x00\xde", 4);
        std::ofstream out(std::string(folder) + "/seed" + std::to_string(index++), std::ios::binary);
        out << bytes;
        if (!out)
            return false;
    }
    return true;
}

scripting::Array* NewArrayOf(scripting::ClassRecord* element, std::size_t length)
{
    return scripting::collections::NewStorage(element, length);
}

void CheckCodes()
{
    const auto length = static_cast<std::int32_t>(scripting::ArrayLength(g_Text->m_CharCodes));
    const std::int32_t count = g_Text->CharacterCodeCount();
    FuzzRequire(count < length);
    FuzzRequire(count < TextMesh::kMaxCharacterCodes);
}

void RunInputs(const std::u16string& units, std::uint8_t flags)
{
    g_Text->m_ParseEscapes = (flags & 1) != 0;
    g_Text->m_RichText = (flags & 2) != 0;
    scripting::String* text = scripting::StringNewUtf16(units.data(), units.size());

    g_Text->m_Text = text;
    g_Text->m_InputSource = 0;
    g_Text->ConvertInput();
    CheckCodes();
    g_Text->m_Text = nullptr;
    g_Text->set_text(text);
    g_Text->ConvertInput();
    CheckCodes();

    auto* builder = static_cast<scripting::StringBuilder*>(
        scripting::ObjectNew(scripting::StringBuilder::ManagedClass()));
    builder->Construct();
    builder->Append(text);
    g_Text->SetTextFromBuilder(builder);
    CheckCodes();

    scripting::Array* chars = NewArrayOf(scripting::collections::ElementClassOf<char16_t>(), units.size());
    scripting::Array* codes =
        NewArrayOf(scripting::collections::ElementClassOf<std::int32_t>(), units.size());
    for (std::size_t i = 0; i < units.size(); ++i)
    {
        scripting::ArrayData<char16_t>(chars)[i] = units[i];
        scripting::ArrayData<std::int32_t>(codes)[i] = units[i];
    }
    g_Text->SetCharacters(chars);
    CheckCodes();
    const auto n = static_cast<std::int32_t>(units.size());
    const std::int32_t start = n > 0 ? static_cast<std::int32_t>(units[0] % (n + 2)) - 1 : 0;
    const std::int32_t length = n > 1 ? static_cast<std::int32_t>(units[n - 1] % (n + 2)) : 0;
    g_Text->SetCharacters(chars, start, length);
    CheckCodes();
    g_Text->SetCharacterCodes(codes, start, length);
    CheckCodes();

    float values[3] = {};
    for (std::size_t k = 0; k < 3 && 2 * k + 1 < units.size(); ++k)
    {
        const std::uint32_t bits = (static_cast<std::uint32_t>(units[2 * k]) << 16) | units[2 * k + 1];
        std::memcpy(&values[k], &bits, sizeof(float));
    }
    g_Text->SetFormattedText(text, values[0], values[1], values[2]);
    FuzzRequire(g_Text->m_FormatLength >= 0 && g_Text->m_FormatLength < TextMesh::kFormatBufferLength);
    g_Text->ConvertInput();
    CheckCodes();

    // The tag value conversions over the same units.
    const std::int32_t tagLength = n > 0 ? static_cast<std::int32_t>(units[0] % 20) : 0;
    TMP_TextBase::ColorFromTag(chars, tagLength);
    TMP_TextBase::ColorFromHex(chars, start, length);
    std::int32_t last = -1;
    TMP_TextBase::ParseNumber(chars, start, length, last);
    FuzzRequire(start == 0 ? last == 0 : (last >= 0 && last <= n));
    scripting::Array* list = NewArrayOf(scripting::collections::ElementClassOf<float>(), 8);
    const std::int32_t stored = TMP_TextBase::ParseNumberList(chars, start, length, list);
    FuzzRequire(stored >= 0 && stored <= 8);
    for (std::size_t i = 0; i < units.size(); ++i)
        TMP_TextBase::HexDigitValue(units[i]);
    TMP_TextBase::PackTexCoord(values[0], values[1]);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("TEXT_INPUT_SEED_DIR", WriteSeeds);
    g_Text = FuzzStartTextRuntime();
    g_Styles = new std::map<std::int32_t, Style>();
    AddStyle("Title", "<b>", "</b>");
    AddStyle("Ping", "<style=Pong>p", "</style>q");
    AddStyle("Pong", "<style=Ping>o<br>", "</style></style>");
    AddStyle("Self", "<style=Self><style=\"Self\">", "</style><style=Self>");
    TextMesh::StyleQueries().find = &FindStyle;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::u16string units;
    for (size_t i = 1; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    FuzzManagedBoundary("fuzz_text_input", [&] { RunInputs(units, data[0]); });
    return 0;
}
