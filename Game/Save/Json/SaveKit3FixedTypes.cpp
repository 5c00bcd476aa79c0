// The fixed types' serializers (SaveKit3FixedTypes.h) and their one registration list.

#include "Game/Save/Json/SaveKit3FixedTypes.h"

#include "ScriptingRuntime/Decimal.h"

namespace
{
// Every value of the four types that use this (16-bit and 8-bit, signed or not) fits in a 32-bit
// signed integer, so the widening cast loses nothing: an unsigned 16-bit 65535 is written as 65535
// and a signed byte of -5 as -5.
template <typename T>
void WriteNarrow(T value, SaveKit3Writer& writer)
{
    writer.WritePrimitive(static_cast<std::int32_t>(value));
}
// The counterpart of WriteNarrow. ReadInt32 still refuses what does not fit in 32 bits with
// kOverflow; only the bits between T's width and 32 are dropped without an error.
template <typename T>
T ReadNarrow(SaveKit3Reader& reader)
{
    // The step through the unsigned type makes this a plain cut to the low bits, whatever the
    // sign. A stored -1 becomes 0xFFFFFFFF and reads as 255 for an unsigned byte; a stored 40000
    // reads as -25536 for a signed 16-bit integer.
    return static_cast<T>(static_cast<std::uint32_t>(reader.ReadInt32()));
}
} // namespace

// Each class: its stored type name, its write and its read.
#define SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(Name, Type, FullName, WriteStatement, ReadStatement)              \
    Name::Name() : SaveKit3PrimitiveSerializer<Type>(FullName) {}                                            \
    void Name::Write(const Type& value, SaveKit3Writer& writer) const                                        \
    {                                                                                                        \
        WriteStatement;                                                                                      \
    }                                                                                                        \
    void Name::ReadInto(SaveKit3Reader& reader, Type& target) const                                          \
    {                                                                                                        \
        ReadStatement;                                                                                       \
    }

// The last two arguments are statements pasted into the bodies of Write and ReadInto, so they must
// use the macro's parameter names: value and writer for the first, reader and target for the
// second. A comma outside parentheses would split a statement into two macro arguments, and braces
// do not prevent that. The full name is the text that identifies the type in stored entries, so
// changing one changes which stored entries are recognised.
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(IntSerializer, std::int32_t, "System.Int32", writer.WritePrimitive(value),
                                   target = reader.ReadInt32())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(UIntSerializer, std::uint32_t, "System.UInt32",
                                   writer.WritePrimitive(value), target = reader.ReadUInt32())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(LongSerializer, std::int64_t, "System.Int64", writer.WritePrimitive(value),
                                   target = reader.ReadInt64())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(ULongSerializer, std::uint64_t, "System.UInt64",
                                   writer.WritePrimitive(value), target = reader.ReadUInt64())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(ShortSerializer, std::int16_t, "System.Int16", WriteNarrow(value, writer),
                                   target = ReadNarrow<std::int16_t>(reader))
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(UShortSerializer, std::uint16_t, "System.UInt16",
                                   WriteNarrow(value, writer), target = ReadNarrow<std::uint16_t>(reader))
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(ByteSerializer, std::uint8_t, "System.Byte", WriteNarrow(value, writer),
                                   target = ReadNarrow<std::uint8_t>(reader))
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(SByteSerializer, std::int8_t, "System.SByte", WriteNarrow(value, writer),
                                   target = ReadNarrow<std::int8_t>(reader))
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(FloatSerializer, float, "System.Single", writer.WritePrimitive(value),
                                   target = reader.ReadFloat())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(DoubleSerializer, double, "System.Double", writer.WritePrimitive(value),
                                   target = reader.ReadDouble())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(DecimalSerializer, scripting::Decimal, "System.Decimal",
                                   writer.WritePrimitive(value), target = reader.ReadDecimal())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(BoolSerializer, bool, "System.Boolean", writer.WritePrimitive(value),
                                   target = reader.ReadBool())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(CharSerializer, char16_t, "System.Char", writer.WritePrimitive(value),
                                   target = reader.ReadChar())
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(StringSerializer, std::string, "System.String",
                                   writer.WritePrimitive(std::string_view(value)), {
                                       std::optional<std::string> text = reader.ReadText();
                                       target = text.has_value() ? std::move(*text) : std::string();
                                   })
SAVEKIT3_PRIMITIVE_SERIALIZER_BODY(ByteArraySerializer, std::vector<std::uint8_t>, "System.Byte[]",
                                   writer.WritePrimitive(value), target = reader.ReadBytes())

#undef SAVEKIT3_PRIMITIVE_SERIALIZER_BODY

namespace
{
// Makes one serializer with its default constructor and hands it to the registry, which takes
// ownership through the unique pointer.
template <typename Serializer>
void Register()
{
    SaveKit3TypeRegistry::Add(std::make_unique<Serializer>());
}
} // namespace

// SaveKit3Reader::ReadEntryValue compares the stored type with the requested one by address, so
// the object added here for a type name must be the one that callers pass as the requested type.
void SaveKit3RegisterFixedTypes()
{
    // A new fixed type needs a class in the header, a body above and a line in this list; the body
    // alone adds nothing to the registry.
    Register<IntSerializer>();
    Register<UIntSerializer>();
    Register<LongSerializer>();
    Register<ULongSerializer>();
    Register<ShortSerializer>();
    Register<UShortSerializer>();
    Register<ByteSerializer>();
    Register<SByteSerializer>();
    Register<FloatSerializer>();
    Register<DoubleSerializer>();
    Register<DecimalSerializer>();
    Register<BoolSerializer>();
    Register<CharSerializer>();
    Register<StringSerializer>();
    // A byte array is registered as a type of its own because it is stored as a single Base64
    // text, which ReadBytes decodes, and not item by item.
    Register<ByteArraySerializer>();
}
