// RazezAraruzInternal.FormTextCodec (see FormTextCodec.h).

#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::Networking
{
namespace
{
// Escapes and unescapes bytes for URL-encoded and quoted-printable form text, and offers the same
// work to managed code. The free functions work on string views and take the escape byte, space
// bytes and reserved bytes as parameters or from constants. The FormTextCodec members wrap them:
// they view the managed arrays, call the free function of the same name and return a new array or
// string. Their tables are managed statics, which StaticConstructor must fill before they are
// read. A character that is no hex digit gives -1 here, which HexPairToByte turns into '?'.
int HexDigitValue(std::uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Copies nothing: the view points into the managed array's own memory and is valid only as long as
// that array is. paramName is passed along so an error can name the caller's argument.
std::string_view View(scripting::Array* bytes, const char* paramName)
{
    std::size_t length = 0;
    const unsigned char* data = scripting::detail::ByteArrayData(bytes, paramName, length);
    return std::string_view(reinterpret_cast<const char*>(data), length);
}

scripting::Array* Managed(std::string_view bytes)
{
    return scripting::detail::NewByteArray(bytes.data(), bytes.size());
}

std::string Utf8Of(scripting::String* text, const char* paramName)
{
    // Checked here so that the exception names the caller's parameter.
    if (text == nullptr)
        scripting::RaiseArgumentNull(paramName);
    return NativeText(text);
}

std::size_t Offset(std::int32_t offset)
{
    // A negative offset becomes npos, which is larger than any view's size, so MatchesAt answers
    // false for it.
    return offset < 0 ? std::string_view::npos : static_cast<std::size_t>(offset);
}
} // namespace

// Writes a space as spaceBytes, escapes bytes outside 32 to 126 and those in reservedBytes, and
// copies the rest. The escape byte itself is escaped only if reservedBytes lists it, which
// decoding needs to tell it from a real escape. hexDigits must hold at least 16 characters.
std::string EncodeBytes(std::string_view input, std::uint8_t escapeByte, std::string_view spaceBytes,
                        std::string_view reservedBytes, std::string_view hexDigits)
{
    std::string out;
    out.reserve(input.size() * 2);
    for (const char c : input)
    {
        // char may be signed, so the byte is made unsigned first; otherwise bytes from 128 up
        // would turn negative, and so would the index into hexDigits.
        const auto b = static_cast<std::uint8_t>(c);
        if (b == 32)
            out += spaceBytes;
        else if (b < 32 || b > 126 || reservedBytes.find(c) != std::string_view::npos)
        {
            // The high four bits come first: byte 233 gives 233 >> 4 = 14 and 233 & 15 = 9,
            // written with upper-case digits as "E9" after the escape byte.
            out += static_cast<char>(escapeByte);
            out += hexDigits[b >> 4];
            out += hexDigits[b & 15];
        }
        else
            out += c;
    }
    return out;
}

std::string EncodeDataBytes(std::string_view bytes)
{
    return EncodeBytes(bytes, kUrlEscapeByte, kDataSpaceBytes, kUrlReservedBytes, kUpperHexDigits);
}

std::string EncodeQuotedPrintable(std::string_view utf8)
{
    return EncodeBytes(utf8, kQpEscapeByte, kQpSpaceBytes, kQpReservedBytes, kUpperHexDigits);
}

// Both bytes must exist, as nothing is checked here; DecodeBytes and the managed wrapper check
// before calling. "4a" gives 4 * 16 + 10 = 74, the letter 'J', while one bad digit makes the whole
// pair '?'.
std::uint8_t HexPairToByte(std::string_view bytes, std::size_t offset)
{
    const int high = HexDigitValue(static_cast<std::uint8_t>(bytes[offset]));
    const int low = HexDigitValue(static_cast<std::uint8_t>(bytes[offset + 1]));
    if (high < 0 || low < 0)
        return '?';
    return static_cast<std::uint8_t>(high * 16 + low);
}

bool MatchesAt(std::string_view bytes, std::size_t offset, std::string_view prefix)
{
    // The offset is compared first because the sizes are unsigned: with an offset past the end,
    // the subtraction would wrap to a huge number and substr would throw. An empty prefix matches
    // at any offset up to and including the end.
    if (offset > bytes.size() || bytes.size() - offset < prefix.size())
        return false;
    return bytes.substr(offset, prefix.size()) == prefix;
}

std::string DecodeBytes(std::string_view input, std::uint8_t escapeByte, std::string_view spaceBytes)
{
    std::string out;
    out.reserve(input.size());
    for (std::size_t j = 0; j < input.size();)
    {
        // Empty space bytes would match everywhere and move j by 0, so the loop would never end.
        // Spaces are tried before escapes, so a space sequence that begins with the escape byte
        // wins.
        if (!spaceBytes.empty() && MatchesAt(input, j, spaceBytes))
        {
            out += ' ';
            j += spaceBytes.size();
        }
        else if (static_cast<std::uint8_t>(input[j]) == escapeByte && j + 2 < input.size())
        {
            // Reached only when two bytes follow the escape byte. With '%' as escape, "a%4A"
            // decodes to "aJ", while a cut-off "%4" at the end is copied unchanged. A pair with a
            // bad digit still uses up all three bytes and leaves '?'.
            out += static_cast<char>(HexPairToByte(input, j + 1));
            j += 3;
        }
        else
            out += input[j++];
    }
    return out;
}

std::string DecodeUrlBytes(std::string_view bytes)
{
    return DecodeBytes(bytes, kUrlEscapeByte, kUrlSpaceBytes);
}

bool IsSevenBitClean(std::string_view bytes)
{
    // The same range that EncodeBytes may leave unescaped, so tabs and line breaks count as not
    // clean. Empty input is clean.
    for (const char c : bytes)
        if (static_cast<std::uint8_t>(c) < 32 || static_cast<std::uint8_t>(c) > 126)
            return false;
    return true;
}

// ---- the managed members ----

void FormTextCodec::StaticConstructor()
{
    FormTextCodecStatics* statics = scripting::StaticsOf<FormTextCodec, FormTextCodecStatics>();
    // The two digit tables are separate arrays with equal content, so useQpDigits picks between
    // them without changing the output while both stay as filled here.
    statics->qpHexDigits = Managed(kUpperHexDigits);
    statics->urlHexDigits = Managed(kUpperHexDigits);
    statics->urlEscapeByte = kUrlEscapeByte;
    statics->urlSpaceBytes = Managed(kUrlSpaceBytes);
    statics->dataSpaceBytes = Managed(kDataSpaceBytes);
    statics->urlReservedBytes = Managed(kUrlReservedBytes);
    statics->qpEscapeByte = kQpEscapeByte;
    statics->qpSpaceBytes = Managed(kQpSpaceBytes);
    statics->qpReservedBytes = Managed(kQpReservedBytes);
}

FormTextCodecStatics* FormTextCodec::Statics()
{
    return scripting::StaticsOf<FormTextCodec, FormTextCodecStatics>();
}

scripting::Array* FormTextCodec::EncodeBytes(scripting::Array* input, std::uint8_t escapeByte,
                                             scripting::Array* spaceBytes, scripting::Array* reservedBytes,
                                             bool useQpDigits)
{
    FormTextCodecStatics* statics = Statics();
    const std::string_view digits =
        View(useQpDigits ? statics->qpHexDigits : statics->urlHexDigits, "digits");
    // The Networking:: prefix is needed: inside the class the plain name finds the member
    // functions, which hide the free function.
    return Managed(Networking::EncodeBytes(View(input, "input"), escapeByte, View(spaceBytes, "spaceBytes"),
                                           View(reservedBytes, "reservedBytes"), digits));
}

scripting::Array* FormTextCodec::EncodeDataBytes(scripting::Array* bytes)
{
    FormTextCodecStatics* statics = Statics();
    return EncodeBytes(bytes, statics->urlEscapeByte, statics->dataSpaceBytes, statics->urlReservedBytes,
                       false);
}

scripting::String* FormTextCodec::EncodeQuotedPrintable(scripting::String* text)
{
    FormTextCodecStatics* statics = Statics();
    // Escaping works on UTF-8 bytes, not characters: U+00E9 is the two bytes C3 A9 and becomes two
    // escapes.
    const std::string utf8 = Utf8Of(text, "text");
    const std::string encoded =
        Networking::EncodeBytes(utf8, statics->qpEscapeByte, View(statics->qpSpaceBytes, "qp"),
                                View(statics->qpReservedBytes, "qp"), View(statics->qpHexDigits, "qp"));
    return ManagedText(encoded);
}

scripting::Array* FormTextCodec::DecodeUrlBytes(scripting::Array* bytes)
{
    FormTextCodecStatics* statics = Statics();
    return DecodeBytes(bytes, statics->urlEscapeByte, statics->urlSpaceBytes);
}

scripting::Array* FormTextCodec::DecodeBytes(scripting::Array* input, std::uint8_t escapeByte,
                                             scripting::Array* spaceBytes)
{
    return Managed(Networking::DecodeBytes(View(input, "input"), escapeByte, View(spaceBytes, "spaceBytes")));
}

std::uint8_t FormTextCodec::HexPairToByte(scripting::Array* bytes, std::int32_t offset)
{
    const std::string_view view = View(bytes, "bytes");
    // The negative test comes first, then the offset is widened before 2 is added, so the sum
    // cannot overflow an int. With 5 bytes, offset 3 passes (3 + 2 = 5) and offset 4 raises.
    if (offset < 0 || static_cast<std::size_t>(offset) + 2 > view.size())
        scripting::Raise(scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(),
                                                 "Two bytes must remain at the offset."));
    return Networking::HexPairToByte(view, static_cast<std::size_t>(offset));
}

scripting::Array* FormTextCodec::ByteToHexPair(std::uint8_t value, scripting::Array* digits)
{
    const std::string_view table = View(digits, "digits");
    // Half a byte ranges from 0 to 15, so exactly 16 entries cover every index below. Value 47
    // takes entries 2 and 15.
    if (table.size() != 16)
        scripting::Raise(scripting::ExceptionNewArgument("The digit table must hold 16 bytes.", "digits"));
    const char pair[2] = {table[value >> 4], table[value & 15]};
    // The pair has no terminating zero, so its length is given explicitly.
    return Managed(std::string_view(pair, 2));
}

bool FormTextCodec::ContainsByte(scripting::Array* bytes, std::uint8_t value)
{
    return View(bytes, "bytes").find(static_cast<char>(value)) != std::string_view::npos;
}

bool FormTextCodec::MatchesAt(scripting::Array* bytes, std::int32_t offset, scripting::Array* prefix)
{
    return Networking::MatchesAt(View(bytes, "bytes"), Offset(offset), View(prefix, "prefix"));
}

bool FormTextCodec::IsSevenBitClean(scripting::Array* bytes)
{
    return Networking::IsSevenBitClean(View(bytes, "bytes"));
}

bool FormTextCodec::IsSevenBitCleanText(scripting::String* text)
{
    // The text is judged by its UTF-8 bytes, so any character outside ASCII makes it not clean;
    // null raises.
    return Networking::IsSevenBitClean(Utf8Of(text, "text"));
}

#define SCRIPTING_MEMBERS_DEFINE FormTextCodec
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.members.inc"
} // namespace RazezAraruz::Networking

using RazezAraruz::Networking::FormTextCodec;

SCRIPTING_CLASS(FormTextCodec, "RazezAraruzInternal", "FormTextCodec",
                RazezAraruz::kDurezWebRequestModuleFileName)
{
    // Abstract and sealed together are how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypeNotPublic | scripting::kTypeAbstract | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.members.inc"
}
