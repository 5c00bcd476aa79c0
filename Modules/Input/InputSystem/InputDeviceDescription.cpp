/*
 * Turns a device description into one compact JSON object. Each text goes through Member, which
 * repairs it with WellFormedUtf8 before handing it to the writer; that in turn steps through the
 * bytes using Utf8SequenceLength. The repair comes first because rapidjson's writer does not
 * validate UTF-8 by default and would pass bad bytes through.
 */
#include "Modules/Input/InputSystem/InputDeviceDescription.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace
{
// The length of the well-formed UTF-8 sequence at text[i], or 0.
size_t Utf8SequenceLength(const std::string& text, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    uint32_t min = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // C0 and C1 could only begin overlong forms, and F5 upwards would exceed U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, min = 0x80, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, min = 0x800, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, min = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (text.size() - i < length)
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (E0 80 80 gives 0, below 0x800), surrogates (ED A0 80 gives 0xD800)
    // and values past the Unicode range.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The text with every byte that does not start a well-formed sequence replaced by U+FFFD.
std::string WellFormedUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0)
        {
            out += "\xEF\xBF\xBD";
            // Advancing a single byte lets a valid sequence right after a bad byte survive; ED A0
            // 80 becomes three replacement characters.
            ++i;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

void Member(rapidjson::Writer<rapidjson::StringBuffer>& writer, const char* name, const std::string& value)
{
    writer.Key(name);
    const std::string text = WellFormedUtf8(value);
    // The explicit length keeps text after an embedded zero byte.
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}
} // namespace

std::string WriteDeviceDescriptionJSON(const InputDeviceDescription& description)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    Member(writer, "interface", description.interfaceName);
    Member(writer, "type", description.type);
    Member(writer, "product", description.product);
    Member(writer, "manufacturer", description.manufacturer);
    Member(writer, "serial", description.serial);
    Member(writer, "version", description.version);
    if (!description.capabilities.empty())
        Member(writer, "capabilities", description.capabilities);
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}
