// The fixed types' serializers and their one registration list: the primitives, text and byte
// arrays. Integers narrower than 32 bits are written as 32-bit integers and read back truncated to
// their width (300 read as a byte gives 44), as stored files expect.

#include "Game/Save/Json/SaveKit3Types.h"

#include "ScriptingRuntime/Decimal.h"

namespace
{
template <typename T, typename Derived>
class FixedSerializer : public SaveKit3TypeOf<T>
{
public:
    explicit FixedSerializer(const char* fullName) : SaveKit3TypeOf<T>(fullName, "mscorlib")
    {
        this->isPrimitive = true;
    }
};

template <typename T>
class NarrowIntegerSerializer final : public FixedSerializer<T, NarrowIntegerSerializer<T>>
{
public:
    using FixedSerializer<T, NarrowIntegerSerializer<T>>::FixedSerializer;
    void Write(const T& value, SaveKit3Writer& writer) const override
    {
        writer.WritePrimitive(static_cast<std::int32_t>(value));
    }
    void ReadInto(SaveKit3Reader& reader, T& target) const override
    {
        target = static_cast<T>(static_cast<std::uint32_t>(reader.ReadInt32()));
    }
};

#define SAVEKIT3_FIXED_SERIALIZER(Name, Type, WriteExpr, ReadExpr)                                                  \
    class Name final : public FixedSerializer<Type, Name>                                                           \
    {                                                                                                               \
    public:                                                                                                         \
        using FixedSerializer<Type, Name>::FixedSerializer;                                                         \
        void Write(const Type& value, SaveKit3Writer& writer) const override { writer.WritePrimitive(WriteExpr); }      \
        void ReadInto(SaveKit3Reader& reader, Type& target) const override { target = ReadExpr; }                   \
    };

SAVEKIT3_FIXED_SERIALIZER(IntSerializer, std::int32_t, value, reader.ReadInt32())
SAVEKIT3_FIXED_SERIALIZER(UIntSerializer, std::uint32_t, value, reader.ReadUInt32())
SAVEKIT3_FIXED_SERIALIZER(LongSerializer, std::int64_t, value, reader.ReadInt64())
SAVEKIT3_FIXED_SERIALIZER(ULongSerializer, std::uint64_t, value, reader.ReadUInt64())
SAVEKIT3_FIXED_SERIALIZER(FloatSerializer, float, value, reader.ReadFloat())
SAVEKIT3_FIXED_SERIALIZER(DoubleSerializer, double, value, reader.ReadDouble())
SAVEKIT3_FIXED_SERIALIZER(DecimalSerializer, scripting::Decimal, value, reader.ReadDecimal())
SAVEKIT3_FIXED_SERIALIZER(BoolSerializer, bool, value, reader.ReadBool())
SAVEKIT3_FIXED_SERIALIZER(CharSerializer, char16_t, value, reader.ReadChar())
SAVEKIT3_FIXED_SERIALIZER(ByteArraySerializer, std::vector<std::uint8_t>, value, reader.ReadBytes())
#undef SAVEKIT3_FIXED_SERIALIZER

// A C++ text cannot be null: a stored null reads as the empty text.
class StringSerializer final : public FixedSerializer<std::string, StringSerializer>
{
public:
    using FixedSerializer<std::string, StringSerializer>::FixedSerializer;
    void Write(const std::string& value, SaveKit3Writer& writer) const override
    {
        writer.WritePrimitive(std::string_view(value));
    }
    void ReadInto(SaveKit3Reader& reader, std::string& target) const override
    {
        std::optional<std::string> text = reader.ReadText();
        target = text.has_value() ? std::move(*text) : std::string();
    }
};

template <typename Serializer>
void Register(const char* fullName)
{
    SaveKit3TypeManager::Add(std::make_unique<Serializer>(fullName));
}
} // namespace

void SaveKit3RegisterFixedTypes()
{
    Register<IntSerializer>("System.Int32");
    Register<UIntSerializer>("System.UInt32");
    Register<LongSerializer>("System.Int64");
    Register<ULongSerializer>("System.UInt64");
    Register<NarrowIntegerSerializer<std::int16_t>>("System.Int16");
    Register<NarrowIntegerSerializer<std::uint16_t>>("System.UInt16");
    Register<NarrowIntegerSerializer<std::uint8_t>>("System.Byte");
    Register<NarrowIntegerSerializer<std::int8_t>>("System.SByte");
    Register<FloatSerializer>("System.Single");
    Register<DoubleSerializer>("System.Double");
    Register<DecimalSerializer>("System.Decimal");
    Register<BoolSerializer>("System.Boolean");
    Register<CharSerializer>("System.Char");
    Register<StringSerializer>("System.String");
    Register<ByteArraySerializer>("System.Byte[]");
}
