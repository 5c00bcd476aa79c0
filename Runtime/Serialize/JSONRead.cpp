/*
 * Reads typed fields out of a parsed JSON document. The constructors parse the text into a
 * document the reader owns and point m_Current at its root; BeginField moves m_Current to a named
 * member, the ReadBasic overloads and ReadText convert that node, and EndField moves back. m_Saved
 * and m_FieldStack grow and shrink together, so each successful BeginField needs exactly one
 * EndField. JSONReadFromText wraps construction for callers that need an error text and an object
 * at the root.
 */
#include "Runtime/Serialize/JSONRead.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PersistentObjectServices.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/JSONParser.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Utilities/StringUtility.h"

namespace
{
bool IsBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool EqualsIgnoringAsciiCase(const JSONValue& value, const char* word)
{
    const size_t length = std::strlen(word);
    // Comparing lengths first keeps the loop inside both strings. The word must be given in lower
    // case, since only the document's text is folded.
    if (value.GetStringLength() != length)
        return false;
    const char* text = value.GetString();
    for (size_t i = 0; i < length; ++i)
        if (ToLowerAscii(text[i]) != word[i])
            return false;
    return true;
}

// The u32 column of the table for any number that is not handled exactly.
uint32_t U32OfNumber(const JSONValue& value)
{
    return JSONU32Rule(value.GetDouble());
}

// The low 32 bits of the "SInt32" row.
uint32_t SInt32Bits(const JSONValue& value, bool& set)
{
    set = true;
    if (value.IsInt())
        return static_cast<uint32_t>(value.GetInt());
    // Numbers that are not 32-bit signed go through the unsigned rule and are reinterpreted:
    // 3000000000 keeps its 32 bits and reads as -1294967296 in a signed field.
    if (value.IsNumber())
        return U32OfNumber(value);
    if (value.IsString())
        return static_cast<uint32_t>(JSONIntParse(value.GetString(), value.GetStringLength()));
    // Null, booleans, arrays and objects.
    return 0;
}

// The "UInt32" row (booleans: the UInt8 boolean rule is the caller's).
uint32_t UInt32Of(const JSONValue& value, uint32_t metaFlags)
{
    // A negative number is clamped to 0 here, whereas the string "-1" further down wraps to
    // 4294967295 because the text parse keeps the low 32 bits.
    if (value.IsInt())
        return value.GetInt() < 0 ? 0u : static_cast<uint32_t>(value.GetInt());
    if (value.IsUint())
        return value.GetUint();
    if (value.IsNumber())
        return U32OfNumber(value);
    if (value.IsString())
    {
        // The words count only for fields flagged as boolean. Other strings, such as "1", still go
        // to the integer parse.
        if ((metaFlags & kJSONMetaBoolean) != 0)
        {
            if (EqualsIgnoringAsciiCase(value, "true"))
                return 1;
            if (EqualsIgnoringAsciiCase(value, "false"))
                return 0;
        }
        return static_cast<uint32_t>(JSONIntParse(value.GetString(), value.GetStringLength()));
    }
    return 0;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Sixteen hexadecimal digits, one byte per pair (least significant byte first); false otherwise.
bool Hex64Of(const JSONValue& value, uint64_t& out)
{
    if (!value.IsString() || value.GetStringLength() != 16)
        return false;
    const char* text = value.GetString();
    uint64_t result = 0;
    for (int i = 0; i < 8; ++i)
    {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        // The first pair is the lowest byte: "FF01000000000000" gives 0xFF + 0x01 << 8, which is
        // 511. The result is stored in out only after all eight pairs are valid, so a bad string
        // leaves the caller's value alone.
        result |= static_cast<uint64_t>(high * 16 + low) << (8 * i);
    }
    out = result;
    return true;
}
} // namespace

uint32_t JSONU32Rule(double value)
{
    // NaN needs its own test because it compares false with everything and would reach the cast,
    // which is undefined for values the integer type cannot hold.
    if (std::isnan(value) || value < 0.0)
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(value);
}

int64_t JSONDoubleToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // The bound is 2^63, an exact double. The largest int64_t, one less, is not representable as a
    // double, so the test is "at least 2^63" and everything below it can be cast, truncating
    // toward zero.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(value);
}

uint64_t JSONDoubleToUInt64(double value)
{
    if (std::isnan(value) || value <= 0.0)
        return 0;
    // The bound is 2^64 for the same reason: the largest uint64_t has no exact double.
    if (value >= 18446744073709551616.0)
        return std::numeric_limits<uint64_t>::max();
    return static_cast<uint64_t>(value);
}

// Reads optional blanks, one sign and then digits up to the first other byte: " -12abc" gives the
// bits of -12, and text without digits gives 0. Too many digits wrap modulo 2^64 instead of
// saturating.
uint64_t JSONIntParse(const char* text, size_t length)
{
    size_t i = 0;
    while (i < length && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    // Unsigned subtraction gives the two's complement pattern, so a caller that casts to a signed
    // type gets the negative number back.
    return negative ? 0 - value : value;
}

// Accepts a sign, digits and one decimal point, with no leading blanks and no exponent: "1.5e3"
// reads as 1.5 and " 1" as 0. The scan fixes the exact range for from_chars, which is why an
// exponent is not picked up.
float JSONDecimalParse(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    // The sign is handled by hand because from_chars does not accept a plus.
    if (i < length && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    const size_t start = i;
    bool digits = false;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        digits = true;
    if (i < length && text[i] == '.')
    {
        ++i;
        for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
            digits = true;
    }
    if (!digits)
        return 0.0f;
    float value = 0.0f;
    const std::from_chars_result parsed = std::from_chars(text + start, text + i, value);
    if (parsed.ec == std::errc::result_out_of_range)
    {
        // Too many integer digits for a float: the largest; too small: zero.
        value = (i - start > 38 && text[start] != '0' && text[start] != '.')
                    ? std::numeric_limits<float>::infinity()
                    : 0.0f;
    }
    else if (parsed.ec != std::errc())
        value = 0.0f;
    return negative ? -value : value;
}

JSONRead::JSONRead(const char* text, size_t length, uint32_t options)
    : TransferBase(options), m_FieldStack(kMemTempAlloc), m_ElementCounter(kMemTempAlloc),
      m_Saved(kMemTempAlloc)
{
    m_Document = NEW_WITH_LABEL(JSONDocument, kMemTempAlloc)();
    // If the document cannot be allocated, the reader still exists but reports a failed parse, and
    // m_Current stays null, which the lookup methods check for.
    if (m_Document != nullptr)
        m_ParseResult = ParseJSONTextCopying(text, length, *m_Document);
    else
        m_ParseResult.code = 16; // "Terminate parsing due to Handler error."
    InitStacks();
}

// With inPlace set, the document's strings point into text, so the caller's buffer must outlive
// the reader. Without it the strings are copies.
JSONRead::JSONRead(char* text, size_t length, uint32_t options, bool inPlace)
    : TransferBase(options), m_FieldStack(kMemTempAlloc), m_ElementCounter(kMemTempAlloc),
      m_Saved(kMemTempAlloc)
{
    m_Document = NEW_WITH_LABEL(JSONDocument, kMemTempAlloc)();
    if (m_Document != nullptr)
        m_ParseResult = inPlace ? ParseJSONTextInPlace(text, length, *m_Document)
                                : ParseJSONTextCopying(text, length, *m_Document);
    else
        m_ParseResult.code = 16; // "Terminate parsing due to Handler error."
    InitStacks();
}

void JSONRead::InitStacks()
{
    m_FieldStack.reserve(kJSONMetaFlagStackReserve);
    // A base entry for the root, so that back() is valid outside any field, both for ReadVersion
    // and for the flags BeginField inherits.
    m_FieldStack.push_back(JSONReadFieldEntry{});
    m_Saved.reserve(kJSONMetaFlagStackReserve);
    m_ElementCounter.push_back(0);
    m_Current = m_Document;
}

JSONRead::~JSONRead()
{
    if (m_Document != nullptr)
        DeleteWithLabel(m_Document, kMemTempAlloc);
}

bool JSONRead::IsRootObject() const
{
    return m_Document != nullptr && m_Document->IsObject();
}

bool JSONRead::CurrentIsObject() const
{
    return m_Current != nullptr && m_Current->IsObject();
}

// Does no checking of its own: the node must be an array and i below its size.
const JSONValue* JSONRead::ElementOf(const JSONValue* array, size_t i)
{
    return &(*array)[static_cast<rapidjson::SizeType>(i)];
}

// In an array the key is ignored and successive calls hand out successive elements, returning null
// once they run out. In an object the key is looked up and the counter is not touched.
const JSONValue* JSONRead::GetMember(const char* key)
{
    if (m_Current == nullptr)
        return nullptr;
    if (m_Current->IsArray())
    {
        uint32_t& counter = m_ElementCounter.back();
        if (counter >= m_Current->Size())
            return nullptr;
        return &(*m_Current)[counter++];
    }
    if (!m_Current->IsObject() || key == nullptr)
        return nullptr;
    return FindMember(*m_Current, key);
}

// A linear scan in document order, so with duplicate names the first one wins.
const JSONValue* JSONRead::FindMember(const JSONValue& object, const char* name) const
{
    const size_t length = std::strlen(name);
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
    {
        // Equal lengths are what keep the byte comparison below within the member's name.
        if (member->name.GetStringLength() != length)
            continue;
        // Field names are short: compared here rather than through a library call.
        const char* key = member->name.GetString();
        size_t i = 0;
        while (i < length && key[i] == name[i])
            ++i;
        if (i == length)
            return &member->value;
    }
    return nullptr;
}

// On success the found node becomes current and the caller owes an EndField. On null nothing has
// been pushed and m_Current is unchanged, so EndField must not be called.
const JSONValue* JSONRead::BeginField(const char* name, const char* typeName, uint32_t metaFlags,
                                      bool ownTypeNameAsKey)
{
    m_DidReadLastProperty = false;
    if ((metaFlags & kJSONMetaOptional) != 0 && HasOption(kJSONWriteSkipOptional))
        return nullptr;
    if (m_Current == nullptr || !m_Current->IsObject() || name == nullptr)
        return nullptr;
    const JSONValue* found = FindMember(*m_Current, name);
    // Renames are registered per type: either the field's own type or the type of the enclosing
    // field, depending on the caller.
    const char* renameType = ownTypeNameAsKey ? typeName : m_CurrentTypeName;
    if (found == nullptr && renameType != nullptr)
        if (const RenamedFieldNameSet* former =
                FindRenamedFieldSet(GetRenamedFieldRegistry(), renameType, name))
            for (const char* formerName : *former)
                if ((found = FindMember(*m_Current, formerName)) != nullptr)
                    break;
    if (found == nullptr)
        return nullptr;
    if (!m_Saved.push_back(Saved{m_Current, m_CurrentTypeName}))
        return nullptr;
    // Flags are joined with those of the enclosing field, so a flag set on an outer field also
    // applies to what is nested in it. Version -1 marks the version as not read yet.
    if (!m_FieldStack.push_back(JSONReadFieldEntry{-1, metaFlags | m_FieldStack.back().metaFlags}))
    {
        // Undoes the first push, since the two stacks must stay in step for EndField to restore
        // the right node.
        m_Saved.pop_back();
        return nullptr;
    }
    m_Current = found;
    m_CurrentTypeName = typeName;
    return found;
}

void JSONRead::EndField()
{
    m_DidReadLastProperty = true;
    m_FieldStack.pop_back();
    // Both saved values must be read before the pop removes their entry.
    m_Current = m_Saved.back().node;
    m_CurrentTypeName = m_Saved.back().typeName;
    m_Saved.pop_back();
}

// The version is looked up once per field and kept in its stack entry. An object without the
// member counts as version 1, while a member of an unusable kind, such as null or an array, gives
// 0.
int JSONRead::ReadVersion()
{
    JSONReadFieldEntry& top = m_FieldStack.back();
    if (top.version != -1)
        return top.version;
    const JSONValue* value =
        m_Current != nullptr && m_Current->IsObject() ? FindMember(*m_Current, "serializedVersion") : nullptr;
    int version = 1;
    if (value != nullptr)
    {
        if (value->IsInt())
            version = value->GetInt();
        else if (value->IsNumber())
            version = static_cast<int>(U32OfNumber(*value));
        else if (value->IsString())
            version = static_cast<int>(JSONIntParse(value->GetString(), value->GetStringLength()));
        else
            version = 0;
    }
    top.version = version;
    return version;
}

// Returns -1 when there is nothing to iterate, which differs from 0, an empty array. A null node
// counts as empty and is not logged.
long JSONRead::ArrayElementCount() const
{
    if (m_Current == nullptr)
        return -1;
    if (m_Current->IsNull())
        return 0;
    if (m_Current->IsArray())
        return static_cast<long>(m_Current->Size());
    ErrorString("Unexpected node type.");
    return -1;
}

// Returns false without touching instanceID when the node is not an object.
bool JSONRead::ReadReference(int32_t& instanceID)
{
    if (m_Current == nullptr || !m_Current->IsObject())
        return false;
    LocalIdentifier identifier;
    Transfer(identifier.fileID, "m_FileID", kJSONMetaReferenceMember);
    Transfer(identifier.pathID, "m_PathID", kJSONMetaReferenceMember);
    // With file references the two members form an identifier that is resolved to an instance, and
    // one that does not resolve gives 0. Otherwise m_FileID holds the instance ID itself and
    // m_PathID is ignored.
    if (HasOption(kJSONFileReferences))
    {
        int32_t resolved = 0;
        instanceID = LocalIdentifierToInstanceID(identifier, resolved) ? resolved : 0;
    }
    else
        instanceID = identifier.fileID;
    return true;
}

bool JSONRead::TransferReferenceField(int32_t& instanceID, const char* name, const char* typeName,
                                      uint32_t metaFlags)
{
    if (BeginField(name, typeName, metaFlags, false) == nullptr)
        return false;
    const bool read = ReadReference(instanceID);
    // Runs whether or not the reference could be read, because BeginField has already succeeded.
    EndField();
    return read;
}

// First half of a two-step read: it reports the size so that the caller can provide storage, and
// remembers the array for TransferTypelessData. The size is zeroed up front, so a missing or null
// field reports an empty blob.
void JSONRead::TransferTypeless(uint32_t* byteSize, const char* name, uint32_t metaFlags)
{
    // The blob is an array of byte values: its length is the count.
    if (byteSize != nullptr)
        *byteSize = 0;
    m_TypelessBlob = nullptr;
    if (BeginField(name, "TypelessData", metaFlags, false) == nullptr)
        return;
    if (m_Current->IsArray())
    {
        m_TypelessBlob = m_Current;
        if (byteSize != nullptr)
            *byteSize = m_Current->Size();
    }
    else if (!m_Current->IsNull())
        ErrorString("Unexpected node type.");
    EndField();
}

void JSONRead::TransferTypelessData(uint32_t byteSize, void* data, uint32_t)
{
    const JSONValue* blob = m_TypelessBlob;
    // Forgotten at once, so one TransferTypeless call serves a single data read.
    m_TypelessBlob = nullptr;
    if (blob == nullptr || data == nullptr)
        return;
    uint8_t* bytes = static_cast<uint8_t*>(data);
    // Bounded by both the caller's size and the array. If the array is shorter, the rest of the
    // buffer keeps its previous contents.
    for (uint32_t i = 0; i < byteSize && i < blob->Size(); ++i)
    {
        const JSONValue& element = (*blob)[i];
        bool set = false;
        // Keeps the low eight bits: 300 becomes 44 and -1 becomes 255.
        bytes[i] = static_cast<uint8_t>(SInt32Bits(element, set));
    }
}

// ---- Conversions ----

void JSONRead::ReadBasic(int32_t& value)
{
    bool set = false;
    const uint32_t bits = SInt32Bits(*m_Current, set);
    value = static_cast<int32_t>(bits);
}

void JSONRead::ReadBasic(int16_t& value)
{
    bool set = false;
    // Narrowing keeps the low 16 bits and does not clamp: 70000 becomes 4464.
    value = static_cast<int16_t>(static_cast<uint16_t>(SInt32Bits(*m_Current, set)));
}

void JSONRead::ReadBasic(int8_t& value)
{
    bool set = false;
    value = static_cast<int8_t>(static_cast<uint8_t>(SInt32Bits(*m_Current, set)));
}

void JSONRead::ReadBasic(char& value)
{
    int8_t v = 0;
    // A character is stored as a number, so 65 reads as 'A', while the string "A" has no digits
    // and reads as 0.
    ReadBasic(v);
    value = static_cast<char>(v);
}

void JSONRead::ReadBasic(uint32_t& value)
{
    value = UInt32Of(*m_Current, GetEffectiveMetaFlags());
}

void JSONRead::ReadBasic(uint16_t& value)
{
    // Clamping happens at 32 bits and narrowing after it, so -5 becomes 0 but 65537 becomes 1.
    value = static_cast<uint16_t>(UInt32Of(*m_Current, GetEffectiveMetaFlags()));
}

void JSONRead::ReadBasic(uint8_t& value)
{
    const uint32_t metaFlags = GetEffectiveMetaFlags();
    if (m_Current->IsBool())
    {
        // A JSON true counts as 1 only for fields flagged as boolean; in a plain byte field it
        // reads as 0.
        value = (metaFlags & kJSONMetaBoolean) != 0 && m_Current->GetBool() ? 1 : 0;
        return;
    }
    value = static_cast<uint8_t>(UInt32Of(*m_Current, metaFlags));
}

void JSONRead::ReadBasic(int64_t& value)
{
    const JSONValue& node = *m_Current;
    // Fields flagged this way accept only the 16-digit string form. Any other node leaves value as
    // it was, so the caller's default survives.
    if ((GetEffectiveMetaFlags() & kJSONMetaHex64) != 0)
    {
        uint64_t bits = 0;
        if (Hex64Of(node, bits))
            value = static_cast<int64_t>(bits);
        return;
    }
    if (node.IsInt64())
        value = node.GetInt64();
    else if (node.IsNumber())
        value = JSONDoubleToInt64(node.GetDouble());
    else if (node.IsString())
        value = static_cast<int64_t>(JSONIntParse(node.GetString(), node.GetStringLength()));
}

void JSONRead::ReadBasic(uint64_t& value)
{
    const JSONValue& node = *m_Current;
    if ((GetEffectiveMetaFlags() & kJSONMetaHex64) != 0)
    {
        uint64_t bits = 0;
        if (Hex64Of(node, bits))
            value = bits;
        return;
    }
    // Tested before the signed kind because a non-negative integer answers to both, which leaves
    // only negative ones for the next branch.
    if (node.IsUint64())
        value = node.GetUint64();
    else if (node.IsInt64())
        value = 0; // a negative integer
    else if (node.IsNumber())
        value = JSONDoubleToUInt64(node.GetDouble());
    else if (node.IsString())
        value = JSONIntParse(node.GetString(), node.GetStringLength());
}

void JSONRead::ReadBasic(long long& value)
{
    // Seeded with the current value, since the 64-bit overload may leave its argument untouched
    // and the default must then pass through.
    int64_t v = value;
    ReadBasic(v);
    value = v;
}

void JSONRead::ReadBasic(unsigned long long& value)
{
    uint64_t v = value;
    ReadBasic(v);
    value = v;
}

void JSONRead::ReadBasic(float& value)
{
    const JSONValue& node = *m_Current;
    if (node.IsInt())
        value = static_cast<float>(node.GetInt());
    else if (node.IsNumber())
        value = static_cast<float>(node.GetDouble());
    else if (node.IsString())
        value = JSONDecimalParse(node.GetString(), node.GetStringLength());
    else
        value = 0.0f;
}

void JSONRead::ReadBasic(double& value)
{
    const JSONValue& node = *m_Current;
    if (node.IsInt())
        value = node.GetInt();
    else if (node.IsNumber())
        value = node.GetDouble();
    else if (node.IsString())
        value = JSONDecimalParse(node.GetString(), node.GetStringLength());
    else
        value = 0.0;
}

void JSONRead::ReadBasic(bool& value)
{
    const JSONValue& node = *m_Current;
    if (node.IsBool())
        value = node.GetBool();
    else if (node.IsNumber())
        value = node.IsInt64()    ? node.GetInt64() != 0
                : node.IsUint64() ? node.GetUint64() != 0
                                  : node.GetDouble() != 0.0;
    else if (node.IsString())
        value = EqualsIgnoringAsciiCase(node, "true");
    else
        value = false;
}

void JSONRead::ReadText(core::string& value)
{
    const JSONValue& node = *m_Current;
    // Large enough for the longest "%f" output of a finite double, which has 309 integer digits, a
    // sign, a point and six decimals.
    char text[512];
    int length = -1;
    // Goes from the narrowest kind to the widest, ending with doubles, which get six decimals: 0.5
    // becomes "0.500000". A length still at -1 afterwards means the node was not a number.
    if (node.IsInt())
        length = std::snprintf(text, sizeof(text), "%i", node.GetInt());
    else if (node.IsUint())
        length = std::snprintf(text, sizeof(text), "%u", node.GetUint());
    else if (node.IsInt64())
        length = std::snprintf(text, sizeof(text), "%lli", static_cast<long long>(node.GetInt64()));
    else if (node.IsUint64())
        length = std::snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(node.GetUint64()));
    else if (node.IsNumber())
        length = std::snprintf(text, sizeof(text), "%f", node.GetDouble());
    if (length >= 0)
    {
        value.assign(text, static_cast<size_t>(length) < sizeof(text) ? static_cast<size_t>(length)
                                                                      : sizeof(text) - 1);
        return;
    }
    if (node.IsString())
    {
        const char* chars = node.GetString();
        const size_t size = node.GetStringLength();
        const void* nul = size != 0 ? std::memchr(chars, '\0', size) : nullptr;
        value.assign(chars,
                     nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - chars) : size);
    }
    else if (node.IsBool())
        value.assign(node.GetBool() ? "true" : "false");
    else
        value.assign("", 0);
}

// ---- The managed entry's reader ----

JSONRead* JSONReadFromText(char* text, size_t length, uint32_t options, core::string& error)
{
    // Parses in place, so text is overwritten and must stay alive until the reader goes through
    // DestroyJSONRead. On success the caller owns the reader and error is left untouched.
    JSONRead* reader =
        NEW_WITH_LABEL(JSONRead, kMemTempAlloc)(text, length, options | kTransferCopyState, true);
    if (reader == nullptr)
    {
        error.assign("JSON parse error: out of memory.");
        return nullptr;
    }
    const int code = reader->GetParseResult().code;
    if (code != 0)
    {
        // The code was copied out beforehand, so the reader can be freed before the message is
        // built.
        DestroyJSONRead(reader);
        char message[128];
        std::snprintf(message, sizeof(message), "JSON parse error: %s", JSONParseErrorMessage(code));
        error.assign(message);
        return nullptr;
    }
    // Fields are looked up by name in the root, so a valid document whose root is an array or a
    // single value is refused as well.
    if (!reader->IsRootObject())
    {
        DestroyJSONRead(reader);
        error.assign("JSON must represent an object type.");
        return nullptr;
    }
    return reader;
}

void DestroyJSONRead(JSONRead* reader)
{
    if (reader != nullptr)
        DeleteWithLabel(reader, kMemTempAlloc);
}
