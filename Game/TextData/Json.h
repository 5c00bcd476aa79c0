#pragma once
// The text-data library's JSON half: a tree of values, two container nodes (JsonObject, JsonList)
// that also serve as a generic keyed and listed data store (DataObject, DataList), a writer that
// prints the tree compact or with line breaks, and a lenient reader on the tokenizer.
//
// The reader is lenient where our own stores need it and nowhere else: a trailing comma before a
// closing brace or bracket is accepted, an empty element between two commas reads as null, a
// duplicate member name keeps the last value, strings are trimmed, a backslash takes the next
// character literally. Numbers are kept as the text that was read. Nesting deeper than
// kJsonMaxDepth objects and arrays is refused with TooDeep, so crafted text cannot exhaust the
// stack. Errors are TokenParseException<JsonError> with the token at which they were found.
//
// The typed getters do not convert: a missing key, an index outside the list or a value of another
// kind throws DataAccessError (TryGetList turns that into null). Set and AddList refuse a key that
// exists (DataAccessError); the item write by key replaces.
//
// Ownership: a container owns its values; the pointers the getters return live as long as the
// container that holds them. Threads: one thread at a time per tree.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Game/TextData/TokenParser.h"

namespace Game
{
inline constexpr std::int32_t kJsonMaxDepth = 256;

enum class JsonValueKind : std::int32_t
{
    Bool = 0,
    String = 1,
    Number = 2,
    Object = 3,
    Array = 4,
    Null = 5,
};

#define GAME_JSON_ERRORS(X)                                                                                  \
    X(RootNotObject, 0)                                                                                      \
    X(UnexpectedToken, 1)                                                                                    \
    X(UnexpectedEnd, 2)                                                                                      \
    X(NameNotString, 3)                                                                                      \
    X(ColonExpected, 4)                                                                                      \
    X(StringBroken, 5)                                                                                       \
    X(CommaOrBraceExpected, 6)                                                                               \
    X(TooDeep, 7)
TEXTDATA_ENUM(JsonError, GAME_JSON_ERRORS)
#undef GAME_JSON_ERRORS

using JsonParseException = TokenParseException<JsonError>;

class DataAccessError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class DataList;
class JsonObject;
class JsonList;

// A keyed node of the data store.
class DataObject
{
public:
    virtual ~DataObject() = default;
    virtual DataObject& Set(std::u16string_view key, std::u16string_view value) = 0;
    virtual const std::u16string& GetString(std::u16string_view key) const = 0;
    virtual std::int32_t Count() const = 0;
    virtual DataList& AddList(std::u16string_view key) = 0;
    virtual DataList& GetList(std::u16string_view key) = 0;
    // GetList, or null where it would throw (missing key, another kind).
    DataList* TryGetList(std::u16string_view key);
};

// A listed node of the data store, with a read cursor that starts at 0.
class DataList
{
public:
    virtual ~DataList() = default;
    virtual DataList& Add(std::u16string_view value) = 0;
    virtual const std::u16string& GetString(std::int32_t index) const = 0;
    virtual std::int32_t Count() const = 0;
    virtual DataObject& AddObject() = 0;
    virtual DataObject& ReadNextObject() = 0;
    virtual DataObject& GetObject(std::int32_t index) = 0;
    const std::u16string& ReadNextString();
    std::int32_t Cursor() const { return m_Cursor; }

protected:
    std::int32_t m_Cursor = 0;
};

// A record that writes itself into a new object of a list (DataList::AddItem).
class IDataWritable
{
public:
    virtual ~IDataWritable() = default;
    virtual void Write(DataObject& target) const = 0;
};
void AddItem(DataList& list, const IDataWritable& item);

class JsonValue
{
public:
    explicit JsonValue(JsonValueKind kind) : m_Kind(kind) {}
    virtual ~JsonValue() = default;
    JsonValue(const JsonValue&) = delete;
    JsonValue& operator=(const JsonValue&) = delete;

    JsonValueKind Kind() const { return m_Kind; }
    // Same class and equal value; containers compare their nodes.
    virtual bool Equals(const JsonValue& other) const = 0;
    virtual void WriteTo(std::u16string& out, bool pretty) const = 0;
    // The member form: "name": value, the name escaped as a string value is.
    void WriteNamed(std::u16string& out, std::u16string_view name, bool pretty) const;
    // With line breaks.
    std::u16string ToString() const;

private:
    JsonValueKind m_Kind;
};

class JsonBool final : public JsonValue
{
public:
    explicit JsonBool(bool value) : JsonValue(JsonValueKind::Bool), m_Value(value) {}
    bool Value() const { return m_Value; }
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;

private:
    bool m_Value;
};

class JsonString final : public JsonValue
{
public:
    explicit JsonString(std::u16string value) : JsonValue(JsonValueKind::String), m_Value(std::move(value)) {}
    const std::u16string& Value() const { return m_Value; }
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;
    // Each special character preceded by a backslash, so it reads back as itself.
    static std::u16string Escape(std::u16string_view text);

private:
    std::u16string m_Value;
};

class JsonNumber final : public JsonValue
{
public:
    explicit JsonNumber(std::u16string text) : JsonValue(JsonValueKind::Number), m_Text(std::move(text)) {}
    const std::u16string& Text() const { return m_Text; }
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;

private:
    std::u16string m_Text;
};

class JsonNull final : public JsonValue
{
public:
    JsonNull() : JsonValue(JsonValueKind::Null) {}
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;
};

class JsonObject final : public DataObject
{
public:
    JsonObject() = default;
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    JsonObject& Set(std::u16string_view key, std::u16string_view value) override;
    const std::u16string& GetString(std::u16string_view key) const override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(m_Entries.size()); }
    DataList& AddList(std::u16string_view key) override;
    DataList& GetList(std::u16string_view key) override;
    JsonList& GetJsonList(std::u16string_view key);
    // The value under the key; throws DataAccessError when there is none.
    const JsonValue& Get(std::u16string_view key) const;
    // Stores or replaces.
    void Put(std::u16string_view key, std::unique_ptr<JsonValue> value);
    bool Contains(std::u16string_view key) const { return m_Index.count(std::u16string(key)) != 0; }
    // The entries in insertion order.
    const std::vector<std::pair<std::u16string, std::unique_ptr<JsonValue>>>& Entries() const
    {
        return m_Entries;
    }

    bool Equals(const JsonObject& other) const;
    void WriteTo(std::u16string& out, bool pretty) const;
    std::u16string ToString(bool pretty = false) const;

private:
    void Add(std::u16string_view key, std::unique_ptr<JsonValue> value);

    std::vector<std::pair<std::u16string, std::unique_ptr<JsonValue>>> m_Entries;
    std::unordered_map<std::u16string, std::size_t> m_Index;
};

class JsonList final : public DataList
{
public:
    JsonList() = default;
    JsonList(const JsonList&) = delete;
    JsonList& operator=(const JsonList&) = delete;

    JsonList& Add(std::u16string_view value) override;
    JsonList& Add(std::unique_ptr<JsonValue> value);
    const std::u16string& GetString(std::int32_t index) const override;
    std::int32_t Count() const override { return static_cast<std::int32_t>(m_Values.size()); }
    JsonObject& AddObject() override;
    JsonObject& ReadNextObject() override;
    JsonObject& GetObject(std::int32_t index) override;
    // Throws DataAccessError outside the list.
    const JsonValue& Get(std::int32_t index) const;

    bool Equals(const JsonList& other) const;
    void WriteTo(std::u16string& out, bool pretty) const;
    std::u16string ToString(bool pretty = false) const;

private:
    std::vector<std::unique_ptr<JsonValue>> m_Values;
};

class JsonObjectValue final : public JsonValue
{
public:
    JsonObjectValue() : JsonValue(JsonValueKind::Object), m_Object(std::make_unique<JsonObject>()) {}
    explicit JsonObjectValue(std::unique_ptr<JsonObject> object)
        : JsonValue(JsonValueKind::Object), m_Object(std::move(object))
    {
    }
    JsonObject& Object() const { return *m_Object; }
    std::unique_ptr<JsonObject> Release() { return std::move(m_Object); }
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;

private:
    std::unique_ptr<JsonObject> m_Object;
};

class JsonArrayValue final : public JsonValue
{
public:
    JsonArrayValue() : JsonValue(JsonValueKind::Array), m_List(std::make_unique<JsonList>()) {}
    explicit JsonArrayValue(std::unique_ptr<JsonList> list)
        : JsonValue(JsonValueKind::Array), m_List(std::move(list))
    {
    }
    JsonList& List() const { return *m_List; }
    bool Equals(const JsonValue& other) const override;
    void WriteTo(std::u16string& out, bool pretty) const override;

private:
    std::unique_ptr<JsonList> m_List;
};

class JsonTokenizer final : public TextTokenizer
{
public:
    JsonTokenizer() : TextTokenizer(true) {}
    void Reset() override;
    std::u16string_view InitialSeparators() const override { return kStructural; }
    std::u16string_view NextSeparators(const TextToken& separator) override;

    static constexpr std::u16string_view kStructural = u"{}[],:\"";
    static constexpr std::u16string_view kInString = u"\"";

private:
    bool m_InString = false;
};

class JsonParser final : public TokenParser<std::unique_ptr<JsonObject>>
{
public:
    JsonParser() : TokenParser(std::make_unique<JsonTokenizer>()) {}
    // Feed and Finish in one call; throws JsonParseException.
    static std::unique_ptr<JsonObject> ParseText(std::u16string_view text);

protected:
    std::unique_ptr<JsonObject> Parse() override;

private:
    std::unique_ptr<JsonValue> JsonParseValue(std::int32_t depth);
    std::unique_ptr<JsonValue> JsonParseObject(std::int32_t depth);
    std::unique_ptr<JsonValue> JsonParseArray(std::int32_t depth);
    std::unique_ptr<JsonValue> JsonParseString();
    std::unique_ptr<JsonValue> ParseLiteral();
    [[noreturn]] void Fail(JsonError code, const std::optional<TextToken>& token) const;
    [[noreturn]] void FailAtEnd() const;
};
} // namespace Game
