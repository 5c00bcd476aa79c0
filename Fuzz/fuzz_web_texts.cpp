// Web texts from the bytes: a selector byte, then the text. Runs the resolution of a script's
// address against the local base, the resolution of a redirect (the text split at its first NUL
// into the current address and the Location), the form-data codec's round trip and the Q form, the
// host pattern, decoding with an escape and space bytes from the text, and a form of fields cut
// from the text. Checks: a resolution gives a result or a format error, and a result of a redirect
// is an absolute URI in its own normal form; decoding what was encoded gives the bytes back; encoded
// data and the Q form hold only their safe bytes and escapes; a multipart reader written apart from
// the form splits its body back into exactly the fields it was given.
//
// Seeds are made by our own writer: with WEB_TEXTS_SEED_DIR set, the target writes one record per
// selector into that folder and exits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/Tests/MultipartFormReader.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/Uri.h"

namespace
{
namespace web = RazezAraruz::Networking;

enum Op : uint8_t
{
    kResolveInitial,
    kRedirect,
    kCodec,
    kHostPattern,
    kDecode,
    kForm,
    kOpCount,
};

bool IsAlnum(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Only kept bytes, the space bytes and escapes of two upper-case hex digits.
bool OnlySafeBytes(const std::string& encoded, char escape, char space, std::string_view kept)
{
    for (std::size_t i = 0; i < encoded.size(); ++i)
    {
        const char c = encoded[i];
        if (c == escape)
        {
            if (i + 2 >= encoded.size())
                return false;
            if (!IsHex(encoded[i + 1]) || !IsHex(encoded[i + 2]))
                return false;
            i += 2;
        }
        else if (c != space && !IsAlnum(c) && kept.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::string Utf8(scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Fields cut from the text at each NUL: a first byte (odd: binary, even: text), the name up to the
// next 0x01 byte, then the value (a binary field's file name up to one more 0x01, then its bytes).
// A name or text is read back as the runtime's managed text makes it (ill-formed UTF-8 repaired).
void CheckForm(const std::string& text)
{
    using RazezAraruz::Networking::multipart::ParsedPart;
    RazezAraruz::WebForm* form = RazezAraruz::WebForm::New();
    std::vector<ParsedPart> expected;
    bool binary = false;
    for (std::size_t at = 0; at < text.size() && expected.size() < 64;)
    {
        std::size_t end = text.find('\0', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string field = text.substr(at, end - at);
        at = end + 1;
        if (field.empty())
            continue;
        const std::size_t nameEnd = std::min(field.find('\x01', 1), field.size());
        scripting::String* name = scripting::StringNew(field.substr(1, nameEnd - 1).c_str());
        const std::string rest = nameEnd < field.size() ? field.substr(nameEnd + 1) : std::string();
        if ((static_cast<uint8_t>(field[0]) & 1) != 0)
        {
            binary = true;
            const std::size_t fileEnd = std::min(rest.find('\x01'), rest.size());
            scripting::String* fileName = scripting::StringNew(rest.substr(0, fileEnd).c_str());
            const std::string contents = fileEnd < rest.size() ? rest.substr(fileEnd + 1) : std::string();
            form->AddBinaryField(name, scripting::detail::NewByteArray(contents.data(), contents.size()),
                                 fileName, scripting::StringNew("application/x-fuzz"));
            expected.push_back({Utf8(name), Utf8(fileName), "application/x-fuzz", contents});
        }
        else
        {
            scripting::String* value = scripting::StringNew(rest.c_str());
            form->AddTextField(name, value);
            expected.push_back({Utf8(name), std::nullopt, "text/plain; charset=\"utf-8\"", Utf8(value)});
        }
    }
    const std::string body = form->BodyBytes();
    if (!binary)
    {
        // URL-encoded: the pairs decode back to the names and values.
        std::string rebuilt;
        for (std::size_t i = 0; i < expected.size(); ++i)
            rebuilt += (i > 0 ? "&" : "") + web::EncodeDataBytes(expected[i].name) + "=" +
                       web::EncodeDataBytes(expected[i].content);
        FuzzRequire(body == rebuilt);
        FuzzRequire(OnlySafeBytes(body, '%', '+', "-_.~&="));
        return;
    }
    const auto parts = RazezAraruz::Networking::multipart::ParseMultipart(form->ContentTypeText(), body);
    FuzzRequire(parts.has_value() && *parts == expected);
}

// A text field with a non-ASCII name, a PNG-looking binary field, and a name with '"' and "=?".
const char kFormSeed[] = "\x02"
                         "caf\xC3\xA9\x01v\0\x01img\x01\x01\x89PNG\r\n\x1A\n!\0\x00na\"me\x01v=?al\0\x03"
                         "f\x01";

void WriteSeeds(const char* folder)
{
    const std::string texts[] = {
        "/saves/slot 1?x=1#top",
        std::string("https://saves.example:8443/a/b?q", 32) + std::string(1, '\0') + "../c/./d?e#f",
        "name=\xC3\xA9t\xC3\xA9 & more~*",
        "a-b.example:80/path",
        "%+x%4G%41+",
        std::string(kFormSeed, sizeof(kFormSeed) - 1),
    };
    for (uint8_t op = 0; op < kOpCount; ++op)
        FuzzWriteSeed(folder, op, op, reinterpret_cast<const uint8_t*>(texts[op].data()), texts[op].size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("WEB_TEXTS_SEED_DIR", WriteSeeds);
    scripting::RuntimeInitialize(scripting::RuntimeOptions{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t op = data[0] % kOpCount;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string out;
    std::string error;
    switch (op)
    {
        case kResolveInitial:
            if (web::TryResolveInitialUrl(text, web::kLocalBaseUrl, out, error))
                FuzzRequire(error.empty() && (text.empty() == out.empty()));
            else
                FuzzRequire(!error.empty());
            break;
        case kRedirect:
        {
            const std::size_t split = text.find('\0');
            const std::string base = text.substr(0, split);
            const std::string location = split == std::string::npos ? std::string() : text.substr(split + 1);
            if (web::TryRedirectTo(base, location, out, error))
            {
                scripting::Uri again;
                std::string againError;
                FuzzRequire(scripting::UriTryParse(out, scripting::UriKind::Absolute, again, againError));
                FuzzRequire(again.AbsoluteText() == out);
            }
            else
                FuzzRequire(!error.empty());
            break;
        }
        case kCodec:
        {
            const std::string encoded = web::EncodeDataBytes(text);
            FuzzRequire(OnlySafeBytes(encoded, '%', '+', "-_.~"));
            FuzzRequire(web::DecodeUrlBytes(encoded) == text);
            const std::string q = web::EncodeQuotedPrintable(text);
            FuzzRequire(OnlySafeBytes(q, '=', '_', "!*+-/"));
            FuzzRequire(web::IsSevenBitClean(q));
            FuzzRequire(web::DecodeBytes(q, '=', "_") == text);
            break;
        }
        case kHostPattern:
            if (web::MatchesHostPattern(text) && !text.empty())
                FuzzRequire(IsAlnum(text[0]));
            break;
        case kDecode:
            if (text.size() >= 2)
            {
                const std::string decoded =
                    web::DecodeBytes(std::string_view(text).substr(2), static_cast<uint8_t>(text[0]),
                                     std::string_view(text).substr(1, 1));
                FuzzRequire(decoded.size() <= text.size() - 2);
            }
            break;
        case kForm:
        {
            CheckForm(text);
            static unsigned s_FormRuns = 0;
            if (++s_FormRuns % 256 == 0)
                scripting::CollectGarbage();
            break;
        }
        default:
            break;
    }
    return 0;
}
