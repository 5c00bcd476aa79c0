// WWWForm (see DurezWebRequestModule.h). The multipart body: for each field, the boundary line, its
// headers (a text field's plain-text type, a binary field's type and file name) and its bytes; then
// the closing boundary. Names and file names go into quoted header values with '"', CR and LF escaped,
// so a field cannot add headers of its own.

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"

#include <cstring>
#include <string>

#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestManagedNames.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/WebRequestValues.h"
#include "ScriptingRuntime/Cryptography.h"
#include "ScriptingRuntime/Encoding.h"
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

bool IsPng(scripting::Array* contents)
{
    std::size_t length = 0;
    const std::uint8_t* bytes = Networking::ByteArrayView(contents, length);
    return length >= sizeof(kPngSignature) && std::memcmp(bytes, kPngSignature, sizeof(kPngSignature)) == 0;
}

// A header value inside quotes: '"', CR and LF percent-escaped.
std::string QuotedValue(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c == '"')
            out += "%22";
        else if (c == '\r')
            out += "%0D";
        else if (c == '\n')
            out += "%0A";
        else
            out += c;
    }
    return out;
}

// application/x-www-form-urlencoded: letters, digits and "*-._" kept, space as '+', the rest %XX.
void AppendUrlEncoded(std::string& out, const std::uint8_t* bytes, std::size_t length)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < length; ++i)
    {
        const std::uint8_t c = bytes[i];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
            c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

std::string NewBoundary()
{
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::uint8_t random[kBoundaryLength] = {};
    if (!scripting::crypto::RandomBytes(random, sizeof(random)))
    {
        // Without the kernel's source, a counter still gives distinct boundaries in this process.
        static std::uint32_t counter = 0x9E3779B9u;
        for (std::uint8_t& byte : random)
        {
            counter = counter * 1664525u + 1013904223u;
            byte = static_cast<std::uint8_t>(counter >> 24);
        }
    }
    std::string boundary;
    for (std::uint8_t byte : random)
        boundary += kAlphabet[byte % (sizeof(kAlphabet) - 1)];
    return boundary;
}

template <class T>
T ListAt(scripting::List<T>* list, std::int32_t index)
{
    return list->Data()[index];
}
} // namespace

WWWForm* WWWForm::New()
{
    auto* form = static_cast<WWWForm*>(scripting::ObjectNew(ManagedClass()));
    form->Construct();
    return form;
}

void WWWForm::Construct()
{
    m_FieldNames = scripting::List<scripting::String*>::New();
    m_FormData = scripting::List<scripting::Array*>::New();
    m_FileNames = scripting::List<scripting::String*>::New();
    m_Types = scripting::List<scripting::String*>::New();
    const std::string boundary = NewBoundary();
    m_Boundary = scripting::detail::NewByteArray(boundary.data(), boundary.size());
    m_ContainsFiles = false;
}

void WWWForm::AddField(scripting::String* fieldName, scripting::String* value)
{
    if (fieldName == nullptr)
        scripting::RaiseArgumentNull("fieldName");
    const std::string text = Networking::NativeText(value);
    m_FieldNames->Add(fieldName);
    m_FormData->Add(scripting::detail::NewByteArray(text.data(), text.size()));
    m_FileNames->Add(nullptr);
    m_Types->Add(nullptr);
}

void WWWForm::AddField(scripting::String* fieldName, std::int32_t value)
{
    AddField(fieldName, scripting::StringNew(std::to_string(value).c_str()));
}

void WWWForm::AddBinaryData(scripting::String* fieldName, scripting::Array* contents)
{
    AddBinaryData(fieldName, contents, nullptr, nullptr);
}

void WWWForm::AddBinaryData(scripting::String* fieldName, scripting::Array* contents,
                            scripting::String* fileName)
{
    AddBinaryData(fieldName, contents, fileName, nullptr);
}

void WWWForm::AddBinaryData(scripting::String* fieldName, scripting::Array* contents,
                            scripting::String* fileName, scripting::String* mimeType)
{
    if (fieldName == nullptr)
        scripting::RaiseArgumentNull("fieldName");
    if (contents == nullptr)
        scripting::RaiseArgumentNull("contents");
    const bool png = IsPng(contents);
    if (scripting::StringLength(fileName) == 0)
        fileName =
            scripting::StringNew((Networking::NativeText(fieldName) + (png ? ".png" : ".dat")).c_str());
    if (scripting::StringLength(mimeType) == 0)
        mimeType = scripting::StringNew(png ? "image/png" : "application/octet-stream");
    m_ContainsFiles = true;
    m_FieldNames->Add(fieldName);
    m_FormData->Add(contents);
    m_FileNames->Add(fileName);
    m_Types->Add(mimeType);
}

#define SCRIPTING_MEMBERS_DEFINE WWWForm
#include "Managed/RazezAraruz.DurezWebRequestModule/WWWForm.members.inc"
scripting::Array* WWWForm::get_data()
{
    std::string body;
    const std::int32_t count = m_FieldNames->GetCount();
    if (!m_ContainsFiles)
    {
        for (std::int32_t i = 0; i < count; ++i)
        {
            if (i > 0)
                body += '&';
            const std::string name = Networking::NativeText(ListAt(m_FieldNames, i));
            AppendUrlEncoded(body, reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
            body += '=';
            std::size_t length = 0;
            const std::uint8_t* bytes = Networking::ByteArrayView(ListAt(m_FormData, i), length);
            AppendUrlEncoded(body, bytes, length);
        }
        return scripting::detail::NewByteArray(body.data(), body.size());
    }
    std::size_t boundaryLength = 0;
    const std::uint8_t* boundaryBytes = Networking::ByteArrayView(m_Boundary, boundaryLength);
    const std::string boundary(reinterpret_cast<const char*>(boundaryBytes), boundaryLength);
    for (std::int32_t i = 0; i < count; ++i)
    {
        body += "--" + boundary + "\r\n";
        const std::string name = QuotedValue(Networking::NativeText(ListAt(m_FieldNames, i)));
        scripting::String* fileName = ListAt(m_FileNames, i);
        if (fileName == nullptr)
        {
            body += "Content-Type: text/plain; charset=\"utf-8\"\r\n";
            body += "Content-disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        }
        else
        {
            body += "Content-Type: " + QuotedValue(Networking::NativeText(ListAt(m_Types, i))) + "\r\n";
            body += "Content-disposition: form-data; name=\"" + name + "\"; filename=\"" +
                    QuotedValue(Networking::NativeText(fileName)) + "\"\r\n\r\n";
        }
        std::size_t length = 0;
        const std::uint8_t* bytes = Networking::ByteArrayView(ListAt(m_FormData, i), length);
        body.append(reinterpret_cast<const char*>(bytes), length);
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return scripting::detail::NewByteArray(body.data(), body.size());
}

scripting::String* WWWForm::GetContentType()
{
    if (!m_ContainsFiles)
        return scripting::StringNew("application/x-www-form-urlencoded");
    std::size_t length = 0;
    const std::uint8_t* bytes = Networking::ByteArrayView(m_Boundary, length);
    const std::string type =
        "multipart/form-data; boundary=" + std::string(reinterpret_cast<const char*>(bytes), length);
    return scripting::StringNew(type.c_str());
}
} // namespace RazezAraruz

using RazezAraruz::WWWForm;

SCRIPTING_CLASS(WWWForm, "RazezAraruz", "WWWForm", RazezAraruz::kDurezWebRequestModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.DurezWebRequestModule/WWWForm.members.inc"
}
