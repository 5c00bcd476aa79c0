#include "Game/TextData/Json.h"

#include <limits>

namespace Game
{
namespace
{
// Written after a member's colon when pretty.
constexpr std::u16string_view kPrettySpacing = u" ";
constexpr std::u16string_view kNullLiteral = u"null";
// A literal that holds either is kept as a number without the integer test (fractions, negatives).
constexpr std::u16string_view kNumberMarkers[] = {u".", u"-"};
// Characters written with a backslash before them; the reader's backslash rule gives each back.
constexpr std::u16string_view kEscaped = u"\"\\{}[],";
// In a bare value (a number as read) the colon separates too.
constexpr std::u16string_view kLiteralEscaped = u"\"\\{}[],:";

char16_t LowerAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool ParsesAsBool(std::u16string_view text, bool& value)
{
    text = TrimWhite(text);
    if (EqualsIgnoringCase(text, u"true"))
        value = true;
    else if (EqualsIgnoringCase(text, u"false"))
        value = false;
    else
        return false;
    return true;
}

// Decimal digits with blanks around them, in the 32-bit signed range.
bool ParsesAsInt32(std::u16string_view text)
{
    text = TrimWhite(text);
    if (text.empty())
        return false;
    std::int64_t value = 0;
    for (char16_t c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return false;
    }
    return true;
}

std::string KeyText(std::u16string_view key)
{
    return "'" + ToUtf8(key) + "'";
}

template <typename T>
const T* ValueAs(const JsonValue& value, JsonValueKind kind)
{
    return value.Kind() == kind ? static_cast<const T*>(&value) : nullptr;
}
} // namespace

// ---- Data store ----

DataList* DataObject::TryGetList(std::u16string_view key)
{
    try
    {
        return &GetList(key);
    }
    catch (const std::exception&)
    {
        return nullptr;
    }
}

const std::u16string& DataList::ReadNextString()
{
    const std::u16string& text = GetString(m_Cursor);
    ++m_Cursor;
    return text;
}

void AddItem(DataList& list, const IDataWritable& item)
{
    item.Write(list.AddObject());
}

// ---- Values ----

void JsonValue::WriteNamed(std::u16string& out, std::u16string_view name, bool pretty) const
{
    // Escaped like a string value: a name holding a quotation mark must not end the name early.
    out.push_back(u'"');
    out.append(JsonString::Escape(name));
    out.append(u"\":");
    if (pretty)
        out.append(kPrettySpacing);
    WriteTo(out, pretty);
}

std::u16string JsonValue::ToString() const
{
    std::u16string out;
    WriteTo(out, true);
    return out;
}

bool JsonBool::Equals(const JsonValue& other) const
{
    const auto* same = ValueAs<JsonBool>(other, JsonValueKind::Bool);
    return same != nullptr && same->m_Value == m_Value;
}

void JsonBool::WriteTo(std::u16string& out, bool) const
{
    out.append(m_Value ? u"True" : u"False");
}

bool JsonString::Equals(const JsonValue& other) const
{
    const auto* same = ValueAs<JsonString>(other, JsonValueKind::String);
    return same != nullptr && same->m_Value == m_Value;
}

std::u16string JsonString::Escape(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
    {
        if (kEscaped.find(c) != std::u16string_view::npos)
            out.push_back(u'\\');
        out.push_back(c);
    }
    return out;
}

void JsonString::WriteTo(std::u16string& out, bool) const
{
    out.push_back(u'"');
    out.append(Escape(m_Value));
    out.push_back(u'"');
}

bool JsonNumber::Equals(const JsonValue& other) const
{
    const auto* same = ValueAs<JsonNumber>(other, JsonValueKind::Number);
    return same != nullptr && same->m_Text == m_Text;
}

void JsonNumber::WriteTo(std::u16string& out, bool) const
{
    // The text as read may hold separators that came escaped ("1\,5"): written bare they would split
    // the value, so they get their backslash back.
    for (char16_t c : m_Text)
    {
        if (kLiteralEscaped.find(c) != std::u16string_view::npos)
            out.push_back(u'\\');
        out.push_back(c);
    }
}

bool JsonNull::Equals(const JsonValue& other) const
{
    return other.Kind() == JsonValueKind::Null;
}

void JsonNull::WriteTo(std::u16string& out, bool) const
{
    out.append(kNullLiteral);
}

bool JsonObjectValue::Equals(const JsonValue& other) const
{
    const auto* same = ValueAs<JsonObjectValue>(other, JsonValueKind::Object);
    return same != nullptr && m_Object->Equals(*same->m_Object);
}

void JsonObjectValue::WriteTo(std::u16string& out, bool pretty) const
{
    m_Object->WriteTo(out, pretty);
}

bool JsonArrayValue::Equals(const JsonValue& other) const
{
    const auto* same = ValueAs<JsonArrayValue>(other, JsonValueKind::Array);
    return same != nullptr && m_List->Equals(*same->m_List);
}

void JsonArrayValue::WriteTo(std::u16string& out, bool pretty) const
{
    m_List->WriteTo(out, pretty);
}

// ---- JsonObject ----

void JsonObject::Add(std::u16string_view key, std::unique_ptr<JsonValue> value)
{
    std::u16string name(key);
    if (m_Index.count(name) != 0)
        throw DataAccessError("the key " + KeyText(key) + " is already in the object");
    m_Index.emplace(name, m_Entries.size());
    m_Entries.emplace_back(std::move(name), std::move(value));
}

JsonObject& JsonObject::Set(std::u16string_view key, std::u16string_view value)
{
    Add(key, std::make_unique<JsonString>(std::u16string(value)));
    return *this;
}

const JsonValue& JsonObject::Get(std::u16string_view key) const
{
    const auto found = m_Index.find(std::u16string(key));
    if (found == m_Index.end())
        throw DataAccessError("no key " + KeyText(key) + " in the object");
    return *m_Entries[found->second].second;
}

void JsonObject::Put(std::u16string_view key, std::unique_ptr<JsonValue> value)
{
    const auto found = m_Index.find(std::u16string(key));
    if (found == m_Index.end())
        Add(key, std::move(value));
    else
        m_Entries[found->second].second = std::move(value);
}

const std::u16string& JsonObject::GetString(std::u16string_view key) const
{
    const auto* string = ValueAs<JsonString>(Get(key), JsonValueKind::String);
    if (string == nullptr)
        throw DataAccessError("the value under " + KeyText(key) + " is not a string");
    return string->Value();
}

DataList& JsonObject::AddList(std::u16string_view key)
{
    auto value = std::make_unique<JsonArrayValue>();
    JsonList& list = value->List();
    Add(key, std::move(value));
    return list;
}

DataList& JsonObject::GetList(std::u16string_view key)
{
    return GetJsonList(key);
}

JsonList& JsonObject::GetJsonList(std::u16string_view key)
{
    const auto* array = ValueAs<JsonArrayValue>(Get(key), JsonValueKind::Array);
    if (array == nullptr)
        throw DataAccessError("the value under " + KeyText(key) + " is not a list");
    return array->List();
}

bool JsonObject::Equals(const JsonObject& other) const
{
    if (Count() != other.Count())
        return false;
    for (const auto& [key, value] : m_Entries)
    {
        const auto found = other.m_Index.find(key);
        if (found == other.m_Index.end() || !value->Equals(*other.m_Entries[found->second].second))
            return false;
    }
    return true;
}

void JsonObject::WriteTo(std::u16string& out, bool pretty) const
{
    out.push_back(u'{');
    for (std::size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        m_Entries[i].second->WriteNamed(out, m_Entries[i].first, pretty);
        if (pretty)
            out.push_back(u'\n');
    }
    out.push_back(u'}');
}

std::u16string JsonObject::ToString(bool pretty) const
{
    std::u16string out;
    WriteTo(out, pretty);
    return out;
}

// ---- JsonList ----

JsonList& JsonList::Add(std::u16string_view value)
{
    m_Values.push_back(std::make_unique<JsonString>(std::u16string(value)));
    return *this;
}

JsonList& JsonList::Add(std::unique_ptr<JsonValue> value)
{
    if (value == nullptr)
        value = std::make_unique<JsonNull>();
    m_Values.push_back(std::move(value));
    return *this;
}

const JsonValue& JsonList::Get(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        throw DataAccessError("index " + std::to_string(index) + " is outside the list of " +
                              std::to_string(Count()));
    return *m_Values[static_cast<std::size_t>(index)];
}

const std::u16string& JsonList::GetString(std::int32_t index) const
{
    const auto* string = ValueAs<JsonString>(Get(index), JsonValueKind::String);
    if (string == nullptr)
        throw DataAccessError("element " + std::to_string(index) + " is not a string");
    return string->Value();
}

JsonObject& JsonList::AddObject()
{
    auto value = std::make_unique<JsonObjectValue>();
    JsonObject& object = value->Object();
    m_Values.push_back(std::move(value));
    return object;
}

JsonObject& JsonList::GetObject(std::int32_t index)
{
    const auto* object = ValueAs<JsonObjectValue>(Get(index), JsonValueKind::Object);
    if (object == nullptr)
        throw DataAccessError("element " + std::to_string(index) + " is not an object");
    return object->Object();
}

JsonObject& JsonList::ReadNextObject()
{
    JsonObject& object = GetObject(m_Cursor);
    ++m_Cursor;
    return object;
}

bool JsonList::Equals(const JsonList& other) const
{
    if (Count() != other.Count())
        return false;
    for (std::size_t i = 0; i < m_Values.size(); ++i)
        if (!m_Values[i]->Equals(*other.m_Values[i]))
            return false;
    return true;
}

void JsonList::WriteTo(std::u16string& out, bool pretty) const
{
    out.push_back(u'[');
    for (std::size_t i = 0; i < m_Values.size(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        m_Values[i]->WriteTo(out, pretty);
        if (pretty)
            out.push_back(u'\n');
    }
    out.push_back(u']');
}

std::u16string JsonList::ToString(bool pretty) const
{
    std::u16string out;
    WriteTo(out, pretty);
    return out;
}

// ---- Reading ----

void JsonTokenizer::Reset()
{
    TextTokenizer::Reset();
    m_InString = false;
}

std::u16string_view JsonTokenizer::NextSeparators(const TextToken& separator)
{
    if (separator.First() == u'"')
    {
        m_InString = !m_InString;
        return m_InString ? kInString : kStructural;
    }
    return kStructural;
}

std::unique_ptr<JsonObject> JsonParser::ParseText(std::u16string_view text)
{
    JsonParser parser;
    parser.Feed(text);
    return parser.Finish();
}

void JsonParser::Fail(JsonError code, const std::optional<TextToken>& token) const
{
    throw JsonParseException(code, token);
}

void JsonParser::FailAtEnd() const
{
    Fail(JsonError::UnexpectedEnd, LastToken());
}

std::unique_ptr<JsonObject> JsonParser::Parse()
{
    const std::optional<TextToken> first = HasMore() ? std::optional<TextToken>(Peek()) : std::nullopt;
    std::unique_ptr<JsonValue> root = JsonParseValue(1);
    if (root->Kind() != JsonValueKind::Object)
        Fail(JsonError::RootNotObject, first);
    return static_cast<JsonObjectValue&>(*root).Release();
}

std::unique_ptr<JsonValue> JsonParser::JsonParseValue(std::int32_t depth)
{
    SkipBlank();
    if (!HasMore())
        FailAtEnd();
    const TextToken& token = Peek();
    if (token.IsSeparator(u'"'))
    {
        Next();
        return JsonParseString();
    }
    if (token.IsSeparator(u'[') || token.IsSeparator(u'{'))
    {
        if (depth > kJsonMaxDepth)
            Fail(JsonError::TooDeep, token);
        Next();
        return token.First() == u'[' ? JsonParseArray(depth + 1) : JsonParseObject(depth + 1);
    }
    return ParseLiteral();
}

std::unique_ptr<JsonValue> JsonParser::JsonParseObject(std::int32_t depth)
{
    auto object = std::make_unique<JsonObject>();
    std::optional<std::u16string> name;
    bool haveValue = false;
    for (;;)
    {
        if (!HasMore())
            FailAtEnd();
        if (!name)
        {
            if (!Peek().IsSeparator() && TrimWhite(Peek().text).empty())
            {
                Next();
                continue;
            }
            if (Peek().First() == u'}')
            {
                Next();
                return std::make_unique<JsonObjectValue>(std::move(object));
            }
            const TextToken at = Peek();
            std::unique_ptr<JsonValue> key = JsonParseValue(depth);
            if (key->Kind() != JsonValueKind::String)
                Fail(JsonError::NameNotString, at);
            name = static_cast<JsonString&>(*key).Value();
        }
        else if (!haveValue)
        {
            const TextToken& token = Next();
            if (!token.IsSeparator() && TrimWhite(token.text).empty())
                continue;
            if (!token.IsSeparator(u':'))
                Fail(JsonError::ColonExpected, token);
            object->Put(*name, JsonParseValue(depth));
            haveValue = true;
        }
        else
        {
            const TextToken& token = Next();
            if (!token.IsSeparator() && TrimWhite(token.text).empty())
                continue;
            if (token.IsSeparator(u','))
            {
                name.reset();
                haveValue = false;
            }
            else if (token.IsSeparator(u'}'))
                return std::make_unique<JsonObjectValue>(std::move(object));
            else
                Fail(JsonError::CommaOrBraceExpected, token);
        }
    }
}

std::unique_ptr<JsonValue> JsonParser::JsonParseArray(std::int32_t depth)
{
    auto list = std::make_unique<JsonList>();
    bool afterComma = false;
    for (;;)
    {
        SkipBlank();
        if (!HasMore())
            FailAtEnd();
        const TextToken& token = Peek();
        if (token.IsSeparator(u']'))
        {
            Next();
            return std::make_unique<JsonArrayValue>(std::move(list));
        }
        if (token.IsSeparator(u','))
        {
            Next();
            if (afterComma)
                list->Add(std::make_unique<JsonNull>());
            afterComma = true;
            continue;
        }
        list->Add(JsonParseValue(depth));
        afterComma = false;
    }
}

std::unique_ptr<JsonValue> JsonParser::JsonParseString()
{
    std::u16string text;
    while (HasMore())
    {
        const TextToken& token = Next();
        if (!token.IsSeparator())
            text.append(token.text);
        else if (token.First() == u'"')
            return std::make_unique<JsonString>(std::move(text));
        else
            Fail(JsonError::StringBroken, token);
    }
    FailAtEnd();
}

std::unique_ptr<JsonValue> JsonParser::ParseLiteral()
{
    SkipBlank();
    if (!HasMore())
        FailAtEnd();
    const TextToken& token = Next();
    if (token.IsSeparator())
        Fail(JsonError::UnexpectedToken, token);
    const std::u16string& t = token.text;
    bool flag = false;
    if (ParsesAsBool(t, flag))
        return std::make_unique<JsonBool>(flag);
    for (std::u16string_view marker : kNumberMarkers)
        if (t.find(marker) != std::u16string::npos)
            return std::make_unique<JsonNumber>(t);
    if (!t.empty() && t[0] >= u'0' && t[0] <= u'9' && ParsesAsInt32(t))
        return std::make_unique<JsonNumber>(t);
    if (EqualsIgnoringCase(TrimWhite(t), kNullLiteral))
        return std::make_unique<JsonNull>();
    Fail(JsonError::UnexpectedToken, token);
}
} // namespace Game
