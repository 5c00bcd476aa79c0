// Web texts from the bytes: a selector byte, then the text. Runs the resolution of a script's
// address against the local base, the resolution of a redirect (the text split at its first NUL
// into the current address and the Location), the form-data codec's round trip and the Q form, the
// host pattern, and decoding with an escape and space bytes from the text. Checks: a resolution
// gives a result or a format error, and a result of a redirect is an absolute URI in its own normal
// form; decoding what was encoded gives the bytes back; encoded data and the Q form hold only their
// safe bytes and escapes.
//
// Seeds are made by our own writer: with WEB_TEXTS_SEED_DIR set, the target writes one record per
// selector into that folder and exits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fuzz/FuzzEntry.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestUtils.h"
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

void WriteSeeds(const char* folder)
{
    const std::string texts[] = {
        "/saves/slot 1?x=1#top",
        std::string("https://saves.example:8443/a/b?q", 32) + std::string(1, '\0') + "../c/./d?e#f",
        "name=\xC3\xA9t\xC3\xA9 & more~*",
        "a-b.example:80/path",
        "%+x%4G%41+",
    };
    for (uint8_t op = 0; op < kOpCount; ++op)
        FuzzWriteSeed(folder, op, op, reinterpret_cast<const uint8_t*>(texts[op].data()), texts[op].size());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("WEB_TEXTS_SEED_DIR", WriteSeeds);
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
        default:
            break;
    }
    return 0;
}
