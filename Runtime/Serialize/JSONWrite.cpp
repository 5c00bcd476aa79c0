#include "Runtime/Serialize/JSONWrite.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <rapidjson/internal/dtoa.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/JSONParser.h"

namespace
{
using TextBuffer = rapidjson::StringBuffer;

// The tree's text writers with the engine's number text for doubles (the library refuses the
// non-finite words and writes negative zero with its sign).
template <class Base, bool kIndented>
class NumberTextWriter : public Base
{
public:
    NumberTextWriter(TextBuffer& buffer, size_t levels) : Base(buffer, nullptr, levels) {}
    bool Double(double value)
    {
        // The digits go straight into the text (they need no per-character pass).
        if constexpr (kIndented)
            this->PrettyPrefix(rapidjson::kNumberType);
        else
            this->Prefix(rapidjson::kNumberType);
        char* out = this->os_->Push(kJSONDoubleTextCapacity);
        const size_t length = FormatJSONDouble(value, out);
        this->os_->Pop(kJSONDoubleTextCapacity - length);
        return this->EndValue(true);
    }
};
using CompactWriter = NumberTextWriter<rapidjson::Writer<TextBuffer>, false>;
using IndentedWriter = NumberTextWriter<rapidjson::PrettyWriter<TextBuffer>, true>;
// The text writers' level stacks start with room for this many levels.
constexpr size_t kTextLevels = 32;

void HexOf64(uint64_t value, char out[16])
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i)
    {
        const unsigned byte = static_cast<unsigned>((value >> (8 * i)) & 0xFF);
        out[2 * i] = kDigits[byte >> 4];
        out[2 * i + 1] = kDigits[byte & 0xF];
    }
}
} // namespace

size_t FormatJSONDouble(double value, char* out)
{
    auto copy = [out](const char* text)
    {
        const size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return length;
    };
    if (std::isnan(value))
        return copy("NaN");
    if (std::isinf(value))
        return copy(value > 0 ? "Infinity" : "-Infinity");
    if (value == 0.0)
        return copy("0.0");
    // The tree library's Grisu2 digits and layout: 1.0, 100.0, 0.000001, 1e21, 1.5e-7.
    const char* end = rapidjson::internal::dtoa(value, out);
    return static_cast<size_t>(end - out);
}

JSONWrite::JSONWrite(uint32_t options)
    : TransferBase(options), m_MetaFlags(kMemTempAlloc), m_FieldNodes(kMemTempAlloc)
{
    m_Document = NEW_WITH_LABEL(JSONDocument, kMemTempAlloc)();
    m_MetaFlags.reserve(kJSONMetaFlagStackReserve);
    m_MetaFlags.push_back(0);
    m_FieldNodes.reserve(kJSONMetaFlagStackReserve);
    if (m_Document != nullptr)
        m_Document->SetObject();
    m_Current = m_Document;
}

JSONWrite::~JSONWrite()
{
    for (JSONValue* node : m_FieldNodes)
        DeleteWithLabel(node, kMemTempAlloc);
    if (m_Document != nullptr)
        DeleteWithLabel(m_Document, kMemTempAlloc);
}

JSONAllocator& JSONWrite::GetAllocator()
{
    return m_Document->GetAllocator();
}

const JSONValue& JSONWrite::GetRoot() const
{
    return *m_Document;
}

JSONValue* JSONWrite::OpenField(uint32_t metaFlags)
{
    if (m_Current == nullptr || !BeginField(metaFlags))
        return nullptr;
    if (m_OpenFields == m_FieldNodes.size())
    {
        JSONValue* node = NEW_WITH_LABEL(JSONValue, kMemTempAlloc)();
        if (node == nullptr || !m_FieldNodes.push_back(node))
        {
            if (node != nullptr)
                DeleteWithLabel(node, kMemTempAlloc);
            m_MetaFlags.pop_back();
            return nullptr;
        }
    }
    JSONValue* parent = m_Current;
    m_Current = m_FieldNodes[m_OpenFields++];
    m_Current->SetObject();
    return parent;
}

void JSONWrite::CloseField(JSONValue* parent, const char* name)
{
    JSONValue* node = m_Current;
    --m_OpenFields;
    EndField(parent, name, *node);
    // The appended value was moved out; drop whatever an unexpected parent left behind.
    node->SetNull();
}

void JSONWrite::SetCurrentArray()
{
    m_Current->SetArray();
}

void JSONWrite::WriteBasic(bool value)
{
    m_Current->SetBool(value);
}

void JSONWrite::WriteSigned(int32_t value)
{
    m_Current->SetInt(value);
}

void JSONWrite::WriteUnsigned(uint32_t value)
{
    m_Current->SetUint(value);
}

bool JSONWrite::BeginField(uint32_t metaFlags)
{
    if ((metaFlags & kJSONMetaOptional) != 0 && HasOption(kJSONWriteSkipOptional))
        return false;
    m_MetaFlags.push_back(metaFlags | m_MetaFlags.back());
    return true;
}

void JSONWrite::EndField(JSONValue* parent, const char* name, JSONValue& value)
{
    AppendToNode(*parent, name, value);
    m_MetaFlags.pop_back();
    m_Current = parent;
}

namespace
{
// Appends a null entry to an array or an object parent and answers it; null for any other parent.
JSONValue* AppendNullEntry(JSONValue& parent, const char* name, bool borrowName, JSONAllocator& allocator)
{
    JSONValue entry;
    if (parent.IsArray())
    {
        parent.PushBack(entry, allocator);
        return parent.End() - 1;
    }
    if (!parent.IsObject())
        return nullptr;
    const char* text = name != nullptr ? name : "";
    if (borrowName)
    {
        JSONValue key(rapidjson::StringRef(text));
        parent.AddMember(key, entry, allocator);
    }
    else
    {
        JSONValue key(text, allocator);
        parent.AddMember(key, entry, allocator);
    }
    return &(parent.MemberEnd() - 1)->value;
}
} // namespace

void JSONWrite::AppendToNode(JSONValue& parent, const char* name, JSONValue& value)
{
    JSONValue* entry = AppendNullEntry(parent, name, m_BorrowNames, GetAllocator());
    if (entry == nullptr)
    {
        ErrorString("Unexpected node type.");
        return;
    }
    // A number or a boolean is written into its entry from what it holds, not copied as one block
    // of the field node's bytes: those were written in pieces just now, and a wide read of them
    // waits until the pieces settle. The kind follows from the value, as when it was written.
    if (value.IsDouble())
        entry->SetDouble(value.GetDouble());
    else if (value.IsInt64())
        entry->SetInt64(value.GetInt64());
    else if (value.IsUint64())
        entry->SetUint64(value.GetUint64());
    else if (value.IsBool())
        entry->SetBool(value.GetBool());
    else
    {
        *entry = value; // moves it
        return;
    }
    value.SetNull(); // moved, as the other kinds are
}

void JSONWrite::SetVersion(int version)
{
    if (m_Current == nullptr)
        return;
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%d", version);
    JSONValue value(text, static_cast<rapidjson::SizeType>(length), GetAllocator());
    AppendToNode(*m_Current, "serializedVersion", value);
}

void JSONWrite::WriteBasic(uint8_t value)
{
    if ((m_MetaFlags.back() & kJSONMetaBoolean) != 0)
        m_Current->SetBool(value != 0);
    else
        m_Current->SetUint(value);
}

void JSONWrite::WriteBasic(int64_t value)
{
    if ((m_MetaFlags.back() & kJSONMetaHex64) != 0)
    {
        char hex[16];
        HexOf64(static_cast<uint64_t>(value), hex);
        m_Current->SetString(hex, 16, GetAllocator());
    }
    else
        m_Current->SetInt64(value);
}

void JSONWrite::WriteBasic(uint64_t value)
{
    if ((m_MetaFlags.back() & kJSONMetaHex64) != 0)
    {
        char hex[16];
        HexOf64(value, hex);
        m_Current->SetString(hex, 16, GetAllocator());
    }
    else
        m_Current->SetUint64(value);
}

void JSONWrite::WriteBasic(double value)
{
    // Negative zero is written as 0.0 like positive zero.
    m_Current->SetDouble(value == 0.0 ? 0.0 : value);
}

void JSONWrite::WriteText(const char* text, size_t length)
{
    const void* nul = length != 0 ? std::memchr(text, '\0', length) : nullptr;
    if (nul != nullptr)
        length = static_cast<size_t>(static_cast<const char*>(nul) - text);
    m_Current->SetString(length != 0 ? text : "", static_cast<rapidjson::SizeType>(length), GetAllocator());
}

void JSONWrite::WriteReference(int32_t instanceID)
{
    LocalIdentifier identifier;
    if (HasOption(kJSONFileReferences))
    {
        if (!InstanceIDToLocalIdentifier(instanceID, identifier))
            identifier = LocalIdentifier();
    }
    else
        identifier.fileID = instanceID;
    Transfer(identifier.fileID, "m_FileID", kJSONMetaReferenceMember);
    Transfer(identifier.pathID, "m_PathID", kJSONMetaReferenceMember);
}

void JSONWrite::TransferReferenceField(int32_t instanceID, const char* name, uint32_t metaFlags)
{
    JSONValue* parent = OpenField(metaFlags);
    if (parent == nullptr)
        return;
    WriteReference(instanceID);
    CloseField(parent, name);
}

void JSONWrite::TransferTypeless(uint32_t*, const char* name, uint32_t metaFlags)
{
    m_TypelessName = name;
    m_TypelessMetaFlags = metaFlags;
}

void JSONWrite::TransferTypelessData(uint32_t byteSize, const void* data, uint32_t)
{
    const char* name = m_TypelessName != nullptr ? m_TypelessName : "";
    const uint32_t metaFlags = m_TypelessMetaFlags;
    m_TypelessName = nullptr;
    m_TypelessMetaFlags = 0;
    if (m_Current == nullptr || !BeginField(metaFlags))
        return;
    JSONValue* parent = m_Current;
    JSONValue value(rapidjson::kArrayType);
    value.Reserve(static_cast<rapidjson::SizeType>(byteSize), GetAllocator());
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < byteSize; ++i)
        value.PushBack(JSONValue(bytes != nullptr ? bytes[i] : 0u), GetAllocator());
    EndField(parent, name, value);
}

namespace
{
// The calling thread's text buffer, reused between outputs so that a large document's text does not
// grow a fresh buffer (page by page) each time; a nested output on the thread (from within `use`)
// writes into a buffer of its own.
// (Its room comes from the C heap through a shared stateless allocator, as a local buffer's does.)
rapidjson::CrtAllocator g_TextAllocator;
thread_local TextBuffer t_TextBuffer(&g_TextAllocator);
thread_local bool t_TextBufferInUse = false;

bool WriteDocumentText(const JSONDocument& document, bool pretty, TextBuffer& buffer)
{
    if (pretty)
    {
        IndentedWriter writer(buffer, kTextLevels);
        writer.SetIndent(' ', 4);
        return document.Accept(writer);
    }
    CompactWriter writer(buffer, kTextLevels);
    return document.Accept(writer);
}
} // namespace

bool JSONWrite::OutputText(bool pretty, void (*use)(const char* text, size_t length, void* context),
                           void* context) const
{
    if (m_Document == nullptr)
    {
        ErrorString("The JSON document could not be written as text.");
        return false;
    }
    if (t_TextBufferInUse)
    {
        TextBuffer own;
        if (!WriteDocumentText(*m_Document, pretty, own))
        {
            ErrorString("The JSON document could not be written as text.");
            return false;
        }
        use(own.GetString(), own.GetSize(), context);
        return true;
    }
    struct InUse
    {
        InUse() { t_TextBufferInUse = true; }
        ~InUse()
        {
            t_TextBufferInUse = false;
            const bool oversized = t_TextBuffer.GetSize() > kJSONKeptTextBufferBytes;
            t_TextBuffer.Clear();
            // Room beyond the kept size goes back: the next document starts from an empty buffer.
            if (oversized)
                t_TextBuffer.ShrinkToFit();
        }
    } inUse;
    TextBuffer& buffer = t_TextBuffer;
    buffer.Clear();
    if (!WriteDocumentText(*m_Document, pretty, buffer))
    {
        ErrorString("The JSON document could not be written as text.");
        return false;
    }
    use(buffer.GetString(), buffer.GetSize(), context);
    return true;
}

void JSONWrite::OutputToString(core::string& out, bool pretty) const
{
    const bool ok = OutputText(
        pretty, [](const char* text, size_t length, void* target)
        { static_cast<core::string*>(target)->assign(text, length); },
        &out);
    if (!ok)
        out.assign("", 0);
}

void JSONWriteOutputToString(const JSONWrite& writer, core::string& out, bool pretty)
{
    writer.OutputToString(out, pretty);
}

void JSONWriteTransferInt(JSONWrite& writer, int32_t value, const char* name)
{
    writer.Transfer(value, name);
}

void JSONWriteTransferString(JSONWrite& writer, const core::string& value, const char* name)
{
    core::string copy(value);
    writer.Transfer(copy, name);
}
