#pragma once

// The serializer classes of the fixed types: the primitives, text and byte arrays, registered once
// from SaveKit3RegisterFixedTypes. Integers narrower than 32 bits are written as 32-bit integers and
// read back truncated to their width (300 read as a byte gives 44), as stored files expect. Also the
// names of the array serializers of these types (made at their first use).

#include "Game/Save/Json/SaveKit3Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace scripting
{
struct Decimal;
}

// A primitive serializer of the class library's core assembly.
template <typename T>
class SaveKit3PrimitiveSerializer : public SaveKit3TypeOf<T>
{
protected:
    explicit SaveKit3PrimitiveSerializer(const char* fullName) : SaveKit3TypeOf<T>(fullName, "mscorlib")
    {
        this->isPrimitive = true;
    }
};

#define SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(Name, Type)                                                      \
    class Name final : public SaveKit3PrimitiveSerializer<Type>                                              \
    {                                                                                                        \
    public:                                                                                                  \
        Name();                                                                                              \
        void Write(const Type& value, SaveKit3Writer& writer) const override;                                \
        void ReadInto(SaveKit3Reader& reader, Type& target) const override;                                  \
    };

SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(IntSerializer, std::int32_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(UIntSerializer, std::uint32_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(LongSerializer, std::int64_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(ULongSerializer, std::uint64_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(ShortSerializer, std::int16_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(UShortSerializer, std::uint16_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(ByteSerializer, std::uint8_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(SByteSerializer, std::int8_t)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(FloatSerializer, float)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(DoubleSerializer, double)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(DecimalSerializer, scripting::Decimal)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(BoolSerializer, bool)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(CharSerializer, char16_t)
// A C++ text cannot be null: a stored null reads as the empty text.
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(StringSerializer, std::string)
SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS(ByteArraySerializer, std::vector<std::uint8_t>)

#undef SAVEKIT3_PRIMITIVE_SERIALIZER_CLASS

using IntArraySerializer = SaveKit3ArrayType<std::vector<std::int32_t>>;
using UIntArraySerializer = SaveKit3ArrayType<std::vector<std::uint32_t>>;
using LongArraySerializer = SaveKit3ArrayType<std::vector<std::int64_t>>;
using ULongArraySerializer = SaveKit3ArrayType<std::vector<std::uint64_t>>;
using ShortArraySerializer = SaveKit3ArrayType<std::vector<std::int16_t>>;
using UShortArraySerializer = SaveKit3ArrayType<std::vector<std::uint16_t>>;
using SByteArraySerializer = SaveKit3ArrayType<std::vector<std::int8_t>>;
using FloatArraySerializer = SaveKit3ArrayType<std::vector<float>>;
using DoubleArraySerializer = SaveKit3ArrayType<std::vector<double>>;
using DecimalArraySerializer = SaveKit3ArrayType<std::vector<scripting::Decimal>>;
using BoolArraySerializer = SaveKit3ArrayType<std::vector<bool>>;
using CharArraySerializer = SaveKit3ArrayType<std::vector<char16_t>>;
using StringArraySerializer = SaveKit3ArrayType<std::vector<std::string>>;

// The serializer of an enumeration E: its underlying value stored as a 32-bit integer.
template <typename E>
using EnumSerializer = SaveKit3EnumType<E>;
