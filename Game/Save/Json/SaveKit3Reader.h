#pragma once

// SaveKit3Reader: the abstract save reader (its factories, the generic reads of a key as a type, the
// key and raw-entry enumerations) and SaveKit3JsonReader, a hand-written scanner over the stored
// text's UTF-16 code units. It accepts more than the writer writes (whitespace between tokens,
// typographic quotation marks as quotes) and raises kFormat for every break of the layout; nothing
// is parsed into a tree. The source is held whole in memory, so every step is checked against the
// end of the text. Nesting deeper than `kSaveKit3MaxNesting` is refused with kFormat.
//
// A reader lives for one operation on one thread. Stored type names are resolved only among the
// serializers already registered (SaveKit3Type.h): a file never decides what gets created.

#include "Game/Save/Json/SaveKit3Settings.h"
#include "Game/Save/Json/SaveKit3Type.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace scripting
{
struct Decimal;
}

class SaveKit3Stream;

inline constexpr int kSaveKit3MaxNesting = 256;

// A stored entry: the serializer its type name resolves to (null when none does), the name as stored
// when none does (the root object type's when the entry had none), and the value's text bytes exactly
// as stored.
struct VI3Data
{
    const SaveKit3Type* type = nullptr;
    std::string storedTypeName;
    std::vector<std::uint8_t> bytes;

    const std::string& TypeName() const { return type != nullptr ? type->TypeName() : storedTypeName; }
};

// One entry of a file as the salvaging reads find it: `text` is everything the key holds as stored
// (normally the entry object, from its opening brace to its closing one). When the entry's layout
// reads (`readable`), `type`, `storedTypeName` and `value` are what NextRawEntry gives; otherwise
// `problem` says why, and the entry can only be kept as `text`. Views of the reader's source.
struct SaveKit3StoredEntry
{
    std::string_view text;
    bool readable = false;
    const SaveKit3Type* type = nullptr;
    std::string storedTypeName;
    std::string_view value;
    std::string problem;
};

class SaveKit3Reader
{
public:
    // A reader over the settings' target; none when it does not exist or the format is not JSON.
    static std::unique_ptr<SaveKit3Reader> Create(const SaveKit3Settings& settings);
    // Over bytes, never decrypted.
    static std::unique_ptr<SaveKit3Reader> Create(const std::vector<std::uint8_t>& bytes,
                                                  const SaveKit3Settings& settings);
    static std::unique_ptr<SaveKit3Reader> Create(std::unique_ptr<SaveKit3Stream> stream,
                                                  const SaveKit3Settings& settings, bool readHeaderAndFooter);
    virtual ~SaveKit3Reader();
    SaveKit3Reader(const SaveKit3Reader&) = delete;
    SaveKit3Reader& operator=(const SaveKit3Reader&) = delete;

    // Structure.
    virtual std::optional<std::string> NextPropertyName() = 0;
    // The entry's type header; the resolved serializer (null when absent, ignored or unresolved). The
    // stored name goes to `storedTypeName` when no serializer is returned.
    virtual const SaveKit3Type* ReadEntryHeader(bool ignoreType, std::string* storedTypeName = nullptr) = 0;
    virtual void ReadEntryEnd() = 0;
    virtual bool SeekKey(const std::string& key) = 0;
    virtual bool ReadObjectStart() = 0; // true for null
    virtual void ReadObjectEnd() = 0;
    virtual bool ReadMapStart() = 0;
    virtual void ReadMapEnd() = 0;
    virtual bool ReadMapKeyStart() = 0;
    virtual void ReadMapKeyEnd() = 0;
    virtual void ReadMapValueStart() = 0;
    virtual bool ReadMapValueEnd() = 0;
    virtual bool ReadArrayStart() = 0;
    virtual void ReadArrayEnd() = 0;
    virtual bool ReadArrayItemStart() = 0;
    virtual bool ReadArrayItemEnd() = 0;
    // The value's stored text, as a view of the source valid while the reader lives.
    virtual std::string_view CaptureElementView() = 0;
    // The value's stored text (none in skipping mode).
    std::optional<std::vector<std::uint8_t>> CaptureElement(bool skip);
    void SkipValue() { CaptureElementView(); }

    // Values.
    virtual std::optional<std::string> ReadText() = 0; // UTF-8; none for null
    // A stored type name (a text) resolved to the managed class it names, as a type annotation is
    // (SaveKit3ResolveStoredType): null for a stored null; a name that names no class that may be
    // read is kFormat.
    scripting::ClassRecord* ReadType();
    virtual std::optional<std::string> ReadValueText() = 0;
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadInt64();
    std::uint64_t ReadUInt64();
    // The raw form a primitive serializer reads its value in: a stored 64-bit integer.
    std::int64_t ReadPrimitive() { return ReadInt64(); }
    float ReadFloat();
    double ReadDouble();
    // The invariant decimal parse (no exponent; kOverflow past the range).
    scripting::Decimal ReadDecimal();
    bool ReadBool();
    char16_t ReadChar();
    std::vector<std::uint8_t> ReadBytes();

    // A member name: the one handed back (`overridePropertiesName`) first, else the next.
    std::optional<std::string> ReadPropertyName();
    // The next raw entry of the file; false at its end. The view form's `bytes` is a view of the
    // source, valid while the reader lives.
    bool NextRawEntry(std::string& key, VI3Data& entry);
    bool NextRawEntry(std::string& key, const SaveKit3Type*& type, std::string& storedTypeName, std::string_view& bytes);
    // The next entry of the file, salvaging: only a break of the file's own layout (an unclosed
    // object, a missing name, the end of the text) raises; an entry whose own layout does not read
    // comes back not `readable` with its whole stored text. False at the end of the file.
    virtual bool NextStoredEntry(std::string& key, SaveKit3StoredEntry& entry) = 0;
    // Reads `value` (a readable entry's `value` from this reader) through `type` over `target`; the
    // read must take the whole value. Raises the type's errors; the reader's position is kept.
    virtual void ReadStoredValue(std::string_view value, const SaveKit3Type& type, void* target) = 0;
    // The keys of the file from the current position, in order.
    std::vector<std::string> PropertyNames();

    // The value under `key` read as T: kKeyNotFound when the key is missing, kInvalidCast when the
    // stored type is another registered type.
    template <typename T>
    T Read(const std::string& key)
    {
        T value{};
        ReadInto(key, value);
        return value;
    }
    template <typename T>
    T Read(const std::string& key, const T& defaultValue)
    {
        if (!SeekKey(key))
            return defaultValue;
        T value{};
        ReadEntryValue(SaveKit3TypeRegistry::GetOrCreate<T>(), &value);
        return value;
    }
    template <typename T>
    void ReadInto(const std::string& key, T& target)
    {
        const SaveKit3Type& type = SaveKit3TypeRegistry::GetOrCreate<T>();
        if (!SeekKey(key))
            RaiseKeyNotFound(key);
        ReadEntryValue(type, &target);
    }
    // The stored collection under `key` read into the existing elements of `target`, which keeps its
    // length (the element-wise read of SaveKit3Types.h): kKeyNotFound and kInvalidCast as ReadInto,
    // kNullReference for a stored null, kIndexOutOfRange for a stored collection of another length.
    template <typename T>
    void ReadElementsInto(const std::string& key, T& target)
    {
        const SaveKit3Type& type = SaveKit3TypeRegistry::GetOrCreate<T>();
        if (!SeekKey(key))
            RaiseKeyNotFound(key);
        ReadEntryValue(type, &target, true);
    }
    // The value under `key` read through `type` over `target` (a managed value's slot, say), with
    // ReadInto's errors.
    void ReadKeyInto(const std::string& key, const SaveKit3Type& type, void* target)
    {
        if (!SeekKey(key))
            RaiseKeyNotFound(key);
        ReadEntryValue(type, target);
    }
    // The stored collection under `key` read through `type` into the existing elements of the
    // collection in `target`, with ReadElementsInto's errors.
    void ReadKeyElementsInto(const std::string& key, const SaveKit3Type& type, void* target)
    {
        if (!SeekKey(key))
            RaiseKeyNotFound(key);
        ReadEntryValue(type, target, true);
    }
    // A member value read through its serializer.
    template <typename T>
    void ReadTyped(T& target)
    {
        SaveKit3TypeRegistry::GetOrCreate<T>().ReadInto(*this, target);
    }

    // The nesting guard of collection and structure reads.
    void EnterNested();
    void LeaveNested() { --m_Depth; }

    const SaveKit3Settings& Settings() const { return m_Settings; }
    std::optional<std::string> overridePropertiesName;

protected:
    explicit SaveKit3Reader(const SaveKit3Settings& settings) : m_Settings(settings) {}
    [[noreturn]] void RaiseKeyNotFound(const std::string& key) const;
    // The entry's value read over `target`, or into its existing elements when `elementWise`.
    void ReadEntryValue(const SaveKit3Type& type, void* target, bool elementWise = false);

    SaveKit3Settings m_Settings;
    int m_Depth = 0;
};

class SaveKit3JsonReader final : public SaveKit3Reader
{
public:
    SaveKit3JsonReader(std::unique_ptr<SaveKit3Stream> stream, const SaveKit3Settings& settings,
                       bool readHeaderAndFooter);
    ~SaveKit3JsonReader() override;

    std::optional<std::string> NextPropertyName() override;
    const SaveKit3Type* ReadEntryHeader(bool ignoreType, std::string* storedTypeName = nullptr) override;
    void ReadEntryEnd() override { ReadObjectEnd(); }
    bool SeekKey(const std::string& key) override;
    bool ReadObjectStart() override { return ReadExpectedOrNull(u'{'); }
    void ReadObjectEnd() override { ReadExpected(u'}'); }
    bool ReadMapStart() override { return ReadObjectStart(); }
    void ReadMapEnd() override {}
    bool ReadMapKeyStart() override;
    void ReadMapKeyEnd() override { ReadExpected(u':'); }
    void ReadMapValueStart() override {}
    bool ReadMapValueEnd() override;
    bool ReadArrayStart() override { return ReadExpectedOrNull(u'['); }
    void ReadArrayEnd() override {}
    bool ReadArrayItemStart() override;
    bool ReadArrayItemEnd() override;
    std::string_view CaptureElementView() override;
    bool NextStoredEntry(std::string& key, SaveKit3StoredEntry& entry) override;
    void ReadStoredValue(std::string_view value, const SaveKit3Type& type, void* target) override;
    std::optional<std::string> ReadText() override;
    std::optional<std::string> ReadValueText() override;

    void Rewind();

private:
    static constexpr char32_t kEnd = 0xFFFFFFFF;

    // The text is checked as UTF-8 once, at construction; the scanner then steps through it a code
    // point at a time (ASCII directly) and copies texts and captured values as byte ranges.
    char32_t Peek() const
    {
        if (m_Position >= m_Text.size())
            return kEnd;
        unsigned char b = static_cast<unsigned char>(m_Text[m_Position]);
        return b < 0x80 ? b : Decode(m_Position, nullptr);
    }
    char32_t Take();
    char32_t Decode(std::size_t position, std::size_t* length) const;
    char32_t PeekSkippingWhitespace();
    char32_t ReadSkippingWhitespace();
    void SkipWhitespace();
    void ReadExpected(char16_t expected);
    // True when the next token is not `close`; consumes it when it is.
    bool NotAtClose(char16_t close);
    // True at `close`, false at a comma; anything else is a format error.
    bool ReadSeparatorOrClose(char16_t close, const char* after);
    bool ReadExpectedOrNull(char16_t expected);
    bool ReadQuoteOrNull();
    // A text without escapes or typographic quotes, as a view of the source; false (nothing read)
    // for any other text.
    bool ReadPlainText(std::string_view& text);
    // The next member name: a view of the text when it has no escapes, else of its copy in
    // `storage`; false at the end of the object or list.
    bool NextPropertyNameView(std::string_view& name, std::string& storage);
    void CopyQuoted();
    void ReadOpeningBrace();

    // The stored type name's serializer: the registry's answer, remembered for the last two names
    // (a file's entries mostly repeat a few types).
    const SaveKit3Type* FindStoredType(std::string_view name);

    std::unique_ptr<SaveKit3Stream> m_Stream;
    std::string_view m_Text;
    std::size_t m_Position = 0;
    const SaveKit3Type* m_RecentTypes[2] = {nullptr, nullptr};
    std::uint64_t m_RecentGeneration = 0;
};
