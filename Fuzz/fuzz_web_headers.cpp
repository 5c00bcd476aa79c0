// Header names and values from the bytes through the script header rules, the joins a response's
// headers go through, the lookups, the "Content-Length" parse, a download handler's reading of the
// headers, and the redirect rules. Checks: an accepted script header is stored with a token name
// and a value without CR, LF or NUL; a refused one stores nothing; the parse agrees with a plain
// reference parse; a reservation stays within the cap; the redirect count fails only past a limit.
//
// Seeds are made by our own header writer: with WEB_HEADERS_SEED_DIR set, the target writes records
// of the headers a request and a response carry into that folder and exits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Modules/DurezWebRequest/Public/WebRequestHandlers.h"
#include "Modules/DurezWebRequest/Public/WebRequestHeaders.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
// Caps the request's and the response's header lists alike. Once a list holds 64 pairs, its
// records are skipped, even one whose name is already stored.
constexpr size_t kMaxPairs = 64;

// The main loop takes the op byte modulo kOpCount, so every byte value selects a case and the
// order here decides which. Reordering the values changes the meaning of existing corpus files.
enum Op : uint8_t
{
    kScriptHeader,
    kResponseHeader,
    kContentLength,
    kHandlerHeaders,
    kRedirect,
    kOpCount,
};

// A record: the op byte, a name length, a value length, then the name and value bytes.
bool ReadRecord(FuzzRecordReader& reader, uint8_t& op, std::string& name, std::string& value)
{
    uint8_t nameLength = 0;
    uint8_t valueLength = 0;
    if (!reader.Read(op) || !reader.Read(nameLength) || !reader.Read(valueLength))
        return false;
    // Comparing against the bytes left, rather than adding the lengths to the position, cannot
    // overflow. A record cut short ends the run.
    if (reader.size - reader.at < size_t(nameLength) + valueLength)
        return false;
    name.assign(reinterpret_cast<const char*>(reader.data + reader.at), nameLength);
    reader.at += nameLength;
    value.assign(reinterpret_cast<const char*>(reader.data + reader.at), valueLength);
    reader.at += valueLength;
    return true;
}

// Skips leading spaces and tabs, then at most one plus sign, and reads digits up to the first
// other byte. So " +42abc" gives 42, while "-1", "abc" and an empty text give 0.
uint64_t ReferenceContentLength(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos)
        return 0;
    if (text[i] == '+')
        ++i;
    // The value is at most UINT64_MAX before each step, so times ten plus a digit always fits in
    // 128 bits. Checking after every digit keeps that true for any number of digits and turns
    // overflow into UINT64_MAX.
    unsigned __int128 value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + unsigned(text[i] - '0');
        if (value > UINT64_MAX)
            return UINT64_MAX;
    }
    return static_cast<uint64_t>(value);
}

// Accepts bytes 33 to 126 only, which rules out controls, space, DEL and non-ASCII bytes.
// Separators such as ':' pass, so this is a looser condition than HTTP's token grammar.
bool IsTokenName(const std::string& name)
{
    if (name.empty())
        return false;
    for (const char c : name)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127)
            return false;
    }
    return true;
}

// Writes the layout ReadRecord takes apart, so the two must change together. Name and value may
// each be at most 255 bytes: a longer one would have its length byte cut while all its bytes were
// appended, shifting every record after it.
void AppendRecord(std::vector<uint8_t>& out, Op op, const std::string& name, const std::string& value)
{
    out.push_back(op);
    out.push_back(static_cast<uint8_t>(name.size()));
    out.push_back(static_cast<uint8_t>(value.size()));
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), value.begin(), value.end());
}

void WriteSeeds(const char* folder)
{
    std::vector<uint8_t> request;
    AppendRecord(request, kScriptHeader, "Content-Type", "application/json; charset=utf-8");
    AppendRecord(request, kScriptHeader, "X-Comment", "agent (a (nested) note)");
    AppendRecord(request, kScriptHeader, "X-Folded", "first\r\n second");
    AppendRecord(request, kScriptHeader, "Accept-Encoding", "gzip (fast)");
    AppendRecord(request, kScriptHeader, "Host", "elsewhere");
    AppendRecord(request, kScriptHeader, "X-Quoted", "\"a \\\" b\" rest");
    FuzzWriteSeedBytes(folder, 0, request);

    std::vector<uint8_t> response;
    AppendRecord(response, kResponseHeader, "Set-Cookie", "a=1");
    AppendRecord(response, kResponseHeader, "set-cookie", "b=2");
    AppendRecord(response, kResponseHeader, "Content-Length", " +42abc");
    AppendRecord(response, kResponseHeader, "Location", "https://127.0.0.1/next");
    // Carries no data of its own: the handler reads the response headers gathered so far, so this
    // record has to follow the ones that set them.
    AppendRecord(response, kHandlerHeaders, "", "");
    // The two value bytes form a big-endian status: 1 * 256 + 45 = 301.
    AppendRecord(response, kRedirect, "", std::string("\x01\x2d", 2));
    FuzzWriteSeedBytes(folder, 1, response);

    std::vector<uint8_t> lengths;
    // By the reference parse the first four give 42, "-1" and "abc" give 0, 4000000000 stays as it
    // is although it exceeds a signed 32-bit integer, and the last saturates at UINT64_MAX.
    for (const char* text :
         {"42", " 42", "+42", "42abc", "-1", "abc", "4000000000", "99999999999999999999999"})
        AppendRecord(lengths, kContentLength, "", text);
    FuzzWriteSeedBytes(folder, 2, lengths);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzWriteSeedsIfAsked("WEB_HEADERS_SEED_DIR", WriteSeeds);
    SetConsoleHook(&FuzzQuietConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    FuzzRecordReader reader{data, size};
    // These three objects live for the whole input, so later records act on the headers, status
    // and redirect count left by earlier ones.
    HeaderHelper request;
    WebResponse response;
    RedirectHelper redirects;
    uint8_t op = 0;
    std::string name;
    std::string value;
    while (ReadRecord(reader, op, name, value))
    {
        switch (op % kOpCount)
        {
            case kScriptHeader:
            {
                if (request.Pairs().size() >= kMaxPairs)
                    break;
                const size_t before = request.Pairs().size();
                const bool existed = FindHeader(request, name).has_value();
                // The op's top bit sets the last argument independently of the case chosen: 130 %
                // 5 is 0, still this case, with the bit set.
                const WebErrorCode code = SetScriptHeader(request, name, value, (op & 0x80) != 0);
                if (code != WebErrorCode::kOk)
                {
                    FuzzRequire(request.Pairs().size() == before);
                    break;
                }
                FuzzRequire(IsTokenName(name));
                // An accepted name that was already present replaces its pair; a new one adds
                // exactly one.
                FuzzRequire(request.Pairs().size() == before + (existed ? 0 : 1));
                const std::optional<std::string> stored = FindHeader(request, name);
                FuzzRequire(stored.has_value());
                // The explicit length 3 keeps the NUL in the search set; a plain C string would
                // end before it.
                FuzzRequire(stored->find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
                break;
            }
            case kResponseHeader:
            {
                if (response.headers.Pairs().size() >= kMaxPairs || value.size() > 200)
                    break;
                const std::optional<std::string> old = FindHeader(response.headers, name);
                // Repeated names make the stored value grow with each join. Stopping past 4096
                // bytes bounds it at 4096 + 1 + 200.
                if (old.has_value() && old->size() > 4096)
                    break;
                SetHeader(response.headers, name, value, false);
                const std::optional<std::string> joined = FindHeader(response.headers, name);
                FuzzRequire(joined.has_value());
                // "a=1" followed by "b=2" must read "a=1,b=2". An empty stored value still counts
                // as present, so the comma is added then too.
                FuzzRequire(*joined == (old.has_value() ? *old + "," + value : value));
                break;
            }
            case kContentLength:
                FuzzRequire(ParseContentLength(value) == ReferenceContentLength(value));
                break;
            case kHandlerHeaders:
            {
                DownloadHandlerBuffer* handler = DownloadHandlerBuffer::Create();
                handler->OnReceiveHeaders(response.headers);
                const std::optional<std::string> length = FindHeader(response.headers, "Content-Length");
                FuzzRequire(handler->HasKnownLength() == length.has_value());
                if (length.has_value())
                {
                    FuzzRequire(handler->GetKnownLength() == ParseContentLength(*length));
                    handler->ReceiveContentLength(handler->GetKnownLength());
                    // The length comes from the input and may be as large as UINT64_MAX, so the
                    // reservation must be limited by the cap and not by what the header claims.
                    FuzzRequire(handler->GetReservedLength() <= kMaxWebReserveBytes);
                }
                FuzzRequire(handler->GetProgress() >= 0.0f && handler->GetProgress() <= 1.0f);
                handler->Release();
                break;
            }
            case kRedirect:
            {
                // An empty value gives status 0 and a single byte gives its own value; the
                // remainder keeps the result within 0 to 999.
                int32_t status = 0;
                for (size_t i = 0; i < value.size() && i < 2; ++i)
                    status = status * 256 + static_cast<unsigned char>(value[i]);
                status %= 1000;
                response.status.SetStatusCode(status);
                // A 300 counts as a redirect only when a Location header is present; for other
                // codes the status alone decides.
                if (status == 300)
                    FuzzRequire(IsRedirect(response) == FindHeader(response.headers, "Location").has_value());
                else
                    FuzzRequire(IsRedirect(response) == response.status.IsRedirectStatus());
                // The signed byte asks for limits from -128 to 127, and the check below requires
                // the stored one to lie between -1 and the maximum. An empty name leaves the
                // earlier limit in force.
                if (!name.empty())
                    redirects.SetRedirectLimit(static_cast<int8_t>(name[0]));
                const int32_t limit = redirects.GetRedirectLimit();
                FuzzRequire(limit >= -1 && limit <= kMaxWebRedirectLimit);
                const WebErrorCode code = redirects.CountRedirect(status);
                FuzzRequire(code == WebErrorCode::kOk || code == WebErrorCode::kTooManyRedirects);
                // A limit of -1 means unlimited. The count is read after the call, so with a limit
                // of 2 a redirect status that leaves the count at 2 must pass and one that leaves
                // it at 3 must fail.
                FuzzRequire((code == WebErrorCode::kTooManyRedirects) ==
                            (response.status.IsRedirectStatus() && limit != -1 &&
                             redirects.GetRedirectCount() > limit));
                break;
            }
        }
    }
    return 0;
}
