// WebForm (see DurezWebRequestModule.h). Without binary fields the body is URL-encoded form data
// (FormTextCodec's data escaping of each name and value). With one, it is multipart form data in the
// standard layout: for each field CRLF, "--" boundary CRLF, its Content-Type line, its
// Content-Disposition line with the name (and file name), a blank line and its bytes; then CRLF,
// "--" boundary "--" CRLF.
//
// Names and file names go into quoted header values. One that is not printable ASCII, or that holds
// the encoded-word opener "=?", a '"' or a '\\', is written as an RFC 2047 encoded word
// ("=?utf-8?Q?...?=") so it can neither end its quotes early nor add header lines. A media type is
// written as given except that its control bytes are percent-escaped, for the same reason.

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/FormTextCodec.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/Encoding.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz
{
namespace
{
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kBoundaryLength = 40;

constexpr std::string_view kCrlf = "\r\n";
constexpr std::string_view kTwoHyphens = "--";
constexpr std::string_view kPairSeparator = "&";
constexpr std::string_view kNameValueSeparator = "=";
constexpr std::string_view kContentTypePrefix = "Content-Type: ";
constexpr std::string_view kDispositionPrefix = "Content-Disposition: form-data; name=\"";
constexpr std::string_view kFileNamePrefix = "; filename=\"";
constexpr std::string_view kQuote = "\"";
constexpr std::string_view kTextTypePrefix = "text/plain; charset=\"";
constexpr std::string_view kUrlEncodedType = "application/x-www-form-urlencoded";
constexpr std::string_view kMultipartTypePrefix = "multipart/form-data; boundary=\"";
constexpr std::string_view kPngType = "image/png";
constexpr std::string_view kBinaryType = "application/octet-stream";
constexpr std::string_view kPngSuffix = ".png";
constexpr std::string_view kDataSuffix = ".dat";
constexpr std::string_view kEncodedWordOpener = "=?";
constexpr std::string_view kQEncodingMarker = "?Q?";
constexpr std::string_view kEncodedWordCloser = "?=";
constexpr std::string_view kUtf8WebName = "utf-8";
constexpr std::string_view kContentTypeHeader = "Content-Type";

bool IsPng(scripting::Array* contents)
{
    std::size_t length = 0;
    const std::uint8_t* bytes = Networking::ByteArrayView(contents, length);
    return length > sizeof(kPngSignature) && std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0;
}

// Each byte one of the 62 letters and digits: r in [48, 110) kept below 58 ('0'-'9'), else moved by
// 7 ('A'-'Z') or, past 'Z', by 13 ('a'-'z'). r comes from the system's random source (a boundary a
// field's bytes could guess could end the part early); each random byte below 248 gives one r, the
// rest are drawn again so every r is equally likely.
void NewBoundary(char (&boundary)[kBoundaryLength])
{
    std::size_t size = 0;
    std::uint32_t counter = 0x9E3779B9u;
    while (size < kBoundaryLength)
    {
        std::uint8_t random[kBoundaryLength] = {};
        if (!scripting::crypto::RandomBytes(random, sizeof(random)))
        {
            // Without the kernel's source, a mixed counter still differs between forms in this process.
            static std::uint32_t s_Fallback = 0x2545F491u;
            counter ^= s_Fallback += 0x6D2B79F5u;
            for (std::uint8_t& byte : random)
            {
                counter = counter * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t>(counter >> 24);
            }
        }
        for (std::uint8_t byte : random)
        {
            if (byte >= 248 || size == kBoundaryLength)
                continue;
            std::int32_t r = 48 + byte % 62;
            if (r >= 58)
                r = r + 7 < 91 ? r + 7 : r + 13;
            boundary[size++] = static_cast<char>(r);
        }
    }
}

template <class T>
T ListAt(scripting::List<T>* list, std::int32_t index)
{
    return list->Data()[index];
}

void Append(std::string& out, scripting::Array* bytes)
{
    std::size_t length = 0;
    const std::uint8_t* data = Networking::ByteArrayView(bytes, length);
    out.append(reinterpret_cast<const char*>(data), length);
}

// The media type with control bytes (CR and LF among them) percent-escaped.
void AppendHeaderValue(std::string& out, std::string_view value)
{
    for (const char c : value)
    {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 32 || byte == 127)
        {
            out += '%';
            out += Networking::kUpperHexDigits[byte >> 4];
            out += Networking::kUpperHexDigits[byte & 15];
        }
        else
            out += c;
    }
}

// Appends the text as UTF-8 (nothing for null or for text with an unpaired surrogate, as
// Networking::NativeText gives ""); returns where it starts in `out`.
std::size_t AppendUtf8(std::string& out, scripting::String* text)
{
    const std::size_t start = out.size();
    const auto units = static_cast<std::size_t>(scripting::StringLength(text));
    if (units == 0)
        return start;
    out.resize(start + units * scripting::kMaxUtf8BytesPerUtf16Unit);
    std::size_t written = 0;
    if (!scripting::Utf16ToUtf8(scripting::StringChars(text), units, out.data() + start, out.size() - start,
                                &written))
        written = 0;
    out.resize(start + written);
    return start;
}

// The text a header name or value needs changed from `start` on: `rewrite` of it in its place.
template <class Rewrite>
void RewriteTail(std::string& out, std::size_t start, Rewrite rewrite)
{
    const std::string raw = out.substr(start);
    out.resize(start);
    rewrite(out, raw);
}

// A media type or (file) name taken straight into the head, then written as AppendHeaderValue or
// WebFormHeaderName would write it where that differs from the plain text.
void AppendMediaType(std::string& out, scripting::String* type)
{
    const std::size_t start = AppendUtf8(out, type);
    const bool plain = std::none_of(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                                    [](char c)
                                    {
                                        const auto byte = static_cast<std::uint8_t>(c);
                                        return byte < 32 || byte == 127;
                                    });
    if (!plain)
        RewriteTail(out, start, [](std::string& to, const std::string& raw) { AppendHeaderValue(to, raw); });
}

bool IsPlainHeaderName(std::string_view utf8)
{
    return Networking::IsSevenBitClean(utf8) && utf8.find(kEncodedWordOpener) == std::string_view::npos &&
           utf8.find_first_of("\"\\") == std::string_view::npos;
}

void AppendHeaderName(std::string& out, scripting::String* name)
{
    const std::size_t start = AppendUtf8(out, name);
    if (!IsPlainHeaderName(std::string_view(out).substr(start)))
        RewriteTail(out, start,
                    [](std::string& to, const std::string& raw) { to += WebFormHeaderName(raw); });
}

// "text/plain; charset=\"utf-8\"", the type of every text field.
const std::u16string& TextFieldType()
{
    static const std::u16string type = []
    {
        std::string utf8(kTextTypePrefix);
        utf8 += kUtf8WebName;
        utf8 += kQuote;
        std::u16string units;
        scripting::Utf8ToUtf16(utf8.data(), utf8.size(), units);
        return units;
    }();
    return type;
}
} // namespace

std::string WebFormHeaderName(std::string_view utf8)
{
    if (IsPlainHeaderName(utf8))
        return std::string(utf8);
    std::string out(kEncodedWordOpener);
    out += kUtf8WebName;
    out += kQEncodingMarker;
    out += Networking::EncodeQuotedPrintable(utf8);
    out += kEncodedWordCloser;
    return out;
}

WebForm* WebForm::New()
{
    auto* form = static_cast<WebForm*>(scripting::ObjectNew(ManagedClass()));
    form->Construct();
    return form;
}

void WebForm::Construct()
{
    hasBinaryParts = false;
    partData = scripting::List<scripting::Array*>::New();
    partNames = scripting::List<scripting::String*>::New();
    partFileNames = scripting::List<scripting::String*>::New();
    partTypes = scripting::List<scripting::String*>::New();
    char boundary[kBoundaryLength];
    NewBoundary(boundary);
    boundaryBytes = scripting::detail::NewByteArray(boundary, sizeof(boundary));
}

void WebForm::AddTextField(scripting::String* name, scripting::String* value)
{
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    // The value's UTF-8 straight into its byte[] (through a stack buffer when short).
    const auto units = static_cast<std::size_t>(scripting::StringLength(value));
    constexpr std::size_t kShortUnits = 256;
    char shortText[kShortUnits * scripting::kMaxUtf8BytesPerUtf16Unit];
    std::string longText;
    char* text = shortText;
    std::size_t capacity = sizeof(shortText);
    if (units > kShortUnits)
    {
        longText.resize(units * scripting::kMaxUtf8BytesPerUtf16Unit);
        text = longText.data();
        capacity = longText.size();
    }
    std::size_t length = 0;
    if (units != 0 && !scripting::Utf16ToUtf8(scripting::StringChars(value), units, text, capacity, &length))
        length = 0; // an unpaired surrogate: the empty text, as NativeText gives it
    const std::u16string& type = TextFieldType();
    partNames->Add(name);
    partFileNames->Add(nullptr);
    partData->Add(scripting::detail::NewByteArray(text, length));
    partTypes->Add(scripting::StringNewUtf16(type.data(), type.size()));
}

void WebForm::AddBinaryField(scripting::String* name, scripting::Array* contents)
{
    AddBinaryField(name, contents, nullptr, nullptr);
}

void WebForm::AddBinaryField(scripting::String* name, scripting::Array* contents, scripting::String* fileName,
                             scripting::String* mimeType)
{
    if (name == nullptr)
        scripting::RaiseArgumentNull("name");
    if (contents == nullptr)
        scripting::RaiseArgumentNull("contents");
    hasBinaryParts = true;
    const bool png = IsPng(contents);
    if (fileName == nullptr)
    {
        const std::string derived =
            Networking::NativeText(name) + std::string(png ? kPngSuffix : kDataSuffix);
        fileName = scripting::StringNew(derived.c_str());
    }
    if (mimeType == nullptr)
        mimeType = scripting::StringNew(std::string(png ? kPngType : kBinaryType).c_str());
    partNames->Add(name);
    partFileNames->Add(fileName);
    partData->Add(contents);
    partTypes->Add(mimeType);
}

std::string WebForm::ContentTypeText() const
{
    if (!hasBinaryParts)
        return std::string(kUrlEncodedType);
    std::string type(kMultipartTypePrefix);
    Append(type, boundaryBytes);
    type += kQuote;
    return type;
}

// The body as pieces: each field's header text (from the delimiter before it to the blank line)
// followed by its bytes, then the closing delimiter. The texts follow one another in `text`: field
// i's head ends at fields[i].first, the closing delimiter is the rest. A URL-encoded form is all text.
struct WebForm::BodyLayout
{
    std::string text;
    std::vector<std::pair<std::size_t, scripting::Array*>> fields; // (end of its head, its bytes)
    std::size_t size = 0;
};

void WebForm::Layout(BodyLayout& layout) const
{
    const std::int32_t count = partNames->GetCount();
    if (!hasBinaryParts)
    {
        std::string& body = layout.text;
        body.reserve(1024);
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                body += kPairSeparator;
            body += Networking::EncodeDataBytes(Networking::NativeText(ListAt(partNames, i)));
            body += kNameValueSeparator;
            std::size_t length = 0;
            const std::uint8_t* bytes = Networking::ByteArrayView(ListAt(partData, i), length);
            body +=
                Networking::EncodeDataBytes(std::string_view(reinterpret_cast<const char*>(bytes), length));
        }
        layout.size = body.size();
        return;
    }
    std::size_t boundaryLength = 0;
    const std::uint8_t* boundaryData = Networking::ByteArrayView(boundaryBytes, boundaryLength);
    const std::string_view boundary(reinterpret_cast<const char*>(boundaryData), boundaryLength);
    layout.fields.reserve(static_cast<std::size_t>(count));
    std::string& heads = layout.text;
    heads.reserve(static_cast<std::size_t>(count + 1) * (boundary.size() + 160));
    for (std::int32_t i = 0; i < count; ++i)
    {
        heads += kCrlf;
        heads += kTwoHyphens;
        heads += boundary;
        heads += kCrlf;
        heads += kContentTypePrefix;
        AppendMediaType(heads, ListAt(partTypes, i));
        heads += kCrlf;
        heads += kDispositionPrefix;
        AppendHeaderName(heads, ListAt(partNames, i));
        heads += kQuote;
        if (scripting::String* fileName = ListAt(partFileNames, i); fileName != nullptr)
        {
            heads += kFileNamePrefix;
            AppendHeaderName(heads, fileName);
            heads += kQuote;
        }
        heads += kCrlf;
        heads += kCrlf;
        scripting::Array* data = ListAt(partData, i);
        layout.size += scripting::ArrayLength(data);
        layout.fields.emplace_back(heads.size(), data);
    }
    heads += kCrlf;
    heads += kTwoHyphens;
    heads += boundary;
    heads += kTwoHyphens;
    heads += kCrlf;
    layout.size += heads.size();
}

namespace
{
// Copies the layout's pieces to `out`, which holds layout.size bytes: every one of them is written.
void WriteLayout(const WebForm::BodyLayout& layout, char* out)
{
    std::size_t headStart = 0;
    for (const auto& [headEnd, data] : layout.fields)
    {
        std::memcpy(out, layout.text.data() + headStart, headEnd - headStart);
        out += headEnd - headStart;
        headStart = headEnd;
        std::size_t length = 0;
        const std::uint8_t* bytes = Networking::ByteArrayView(data, length);
        if (length > 0)
            std::memcpy(out, bytes, length);
        out += length;
    }
    if (headStart < layout.text.size())
        std::memcpy(out, layout.text.data() + headStart, layout.text.size() - headStart);
}
} // namespace

std::string WebForm::BodyBytes() const
{
    BodyLayout layout;
    Layout(layout);
    std::string body(layout.size, '\0');
    WriteLayout(layout, body.data());
    return body;
}

#define SCRIPTING_MEMBERS_DEFINE WebForm
#include "Managed/RazezAraruz.DurezWebRequestModule/WebForm.members.inc"
WebFormHeaders* WebForm::get_requestHeaders()
{
    auto* headers = WebFormHeaders::New();
    headers->Add(scripting::StringNew(std::string(kContentTypeHeader).c_str()),
                 scripting::StringNew(ContentTypeText().c_str()));
    return headers;
}

scripting::Array* WebForm::get_body()
{
    BodyLayout layout;
    Layout(layout);
    // Written in place: the bytes are copied once, from the fields into the new array. The write
    // covers every byte, so the array is not cleared before it.
    if (layout.size == 0)
        return scripting::detail::NewByteArray(nullptr, 0);
    scripting::Exception* error = nullptr;
    scripting::Array* body = scripting::detail::ArrayNewForWriting(
        scripting::ByteClass(), static_cast<std::intptr_t>(layout.size), &error);
    if (body == nullptr)
        scripting::Raise(error != nullptr ? error
                                          : scripting::ExceptionNew(
                                                scripting::OutOfMemoryException::ManagedClass(), nullptr));
    WriteLayout(layout, static_cast<char*>(scripting::ArrayElementAddress(body, 0)));
    return body;
}
} // namespace RazezAraruz

using RazezAraruz::WebForm;

SCRIPTING_CLASS(WebForm, "RazezAraruz", "WebForm", RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WebForm.members.inc"
}
