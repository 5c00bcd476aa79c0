/*
 * Turns each basic value type into bytes and back, with one handler class per type in an unnamed
 * namespace, so other code reaches them through the SaveKit2Type interface. The numeric handlers
 * share a template that copies raw memory, while the others delegate to the binary reader and
 * writer or add checks of their own. The object handler picks another handler at run time and
 * stores that handler's hash in front of the value. A factory keyed by the enum builds the
 * handlers, and they have to be registered before a lookup by type, hash or key byte can find
 * them.
 */
#include "Game/Save/Binary/SaveKit2CoreTypes.h"

#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <bit>
#include <cstring>

namespace
{
// A number stored as its little-endian bytes: arrays of it move as one block.
template <typename T>
class NumberType : public SaveKit2TypeOf<T>
{
protected:
    // `text` is the name the handler's hash is taken over, and `key` is the one-byte short form
    // that SaveKit2Reader::ReadHeader accepts in place of the 0xFF marker and full hash. Stored
    // entries are resolved through these two, so changing either one breaks the link to data
    // already written. A key has to stay at or below 80, because ReadHeader takes 81 to 100 as
    // collection codes.
    NumberType(const char* text, std::uint8_t key) : SaveKit2TypeOf<T>(typeid(T), text, key) {}

public:
    // Copies the bit pattern unchanged, so the int32 258 goes out as 02 01 00 00 and a
    // floating-point negative zero keeps its sign.
    void WriteValue(const T& value, SaveKit2Writer& writer) const override
    {
        std::uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        writer.Binary().WriteBytes(bytes, sizeof(T));
    }
    // Forming the value with memcpy avoids casting a byte pointer to T*, which would break the
    // aliasing and alignment rules.
    T ReadValue(SaveKit2Reader& reader) const override
    {
        std::uint8_t bytes[sizeof(T)];
        reader.Binary().ReadExactly(bytes, sizeof(T));
        T value;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // Gives the same bytes as `count` calls of WriteValue, because array elements lie in memory
    // without gaps: three int16 values become one write of 6 bytes.
    void WriteValues(const T* values, std::size_t count, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteBytes(reinterpret_cast<const std::uint8_t*>(values), count * sizeof(T));
    }
    // `out` must already have room for `count` elements, since nothing is allocated here.
    void ReadValues(T* out, std::size_t count, SaveKit2Reader& reader) const override
    {
        reader.Binary().ReadExactly(reinterpret_cast<std::uint8_t*>(out), count * sizeof(T));
    }
};
// The template moves host memory straight to and from the target, so a big-endian host would store
// numbers wider than one byte in reverse. The assertion stops such a build.
static_assert(std::endian::native == std::endian::little, "numbers are stored in the host's byte order");

// The numbers, one class per type.
class SaveKit2ByteType final : public NumberType<std::uint8_t>
{
public:
    SaveKit2ByteType() : NumberType("System.Byte", 0) {}
};

// The value 1.0 is stored as 00 00 00 00 00 00 F0 3F, its IEEE 754 bits with the low byte first.
class SaveKit2DoubleType final : public NumberType<double>
{
public:
    SaveKit2DoubleType() : NumberType("System.Double", 8) {}
};

class SaveKit2FloatType final : public NumberType<float>
{
public:
    SaveKit2FloatType() : NumberType("System.Single", 6) {}
};

class SaveKit2IntType final : public NumberType<std::int32_t>
{
public:
    SaveKit2IntType() : NumberType("System.Int32", 2) {}
};

class SaveKit2LongType final : public NumberType<std::int64_t>
{
public:
    SaveKit2LongType() : NumberType("System.Int64", 7) {}
};

class SaveKit2SbyteType final : public NumberType<std::int8_t>
{
public:
    SaveKit2SbyteType() : NumberType("System.SByte", 32) {}
};

class SaveKit2ShortType final : public NumberType<std::int16_t>
{
public:
    SaveKit2ShortType() : NumberType("System.Int16", 4) {}
};

class SaveKit2UintType final : public NumberType<std::uint32_t>
{
public:
    SaveKit2UintType() : NumberType("System.UInt32", 3) {}
};

class SaveKit2UlongType final : public NumberType<std::uint64_t>
{
public:
    SaveKit2UlongType() : NumberType("System.UInt64", 20) {}
};

class SaveKit2UshortType final : public NumberType<std::uint16_t>
{
public:
    SaveKit2UshortType() : NumberType("System.UInt16", 5) {}
};

// Kept apart from NumberType because copying an arbitrary stored byte into a bool can form a value
// that is neither true nor false, which is undefined behaviour.
class SaveKit2BoolType final : public SaveKit2TypeOf<bool>
{
public:
    SaveKit2BoolType() : SaveKit2TypeOf<bool>(typeid(bool), "System.Boolean", 9) {}
    void WriteValue(const bool& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteBool(value);
    }
    bool ReadValue(SaveKit2Reader& reader) const override { return reader.Binary().ReadBool(); }
};

// Holds one UTF-16 code unit. A character outside the basic plane needs two units, and half of
// such a pair cannot be written by itself (kArgument).
class SaveKit2CharType final : public SaveKit2TypeOf<char16_t>
{
public:
    SaveKit2CharType() : SaveKit2TypeOf<char16_t>(typeid(char16_t), "System.Char", 19) {}
    void WriteValue(const char16_t& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteChar(value);
    }
    char16_t ReadValue(SaveKit2Reader& reader) const override { return reader.Binary().ReadChar(); }
};

class SaveKit2DecimalType final : public SaveKit2TypeOf<SaveKit2Decimal>
{
public:
    SaveKit2DecimalType() : SaveKit2TypeOf<SaveKit2Decimal>(typeid(SaveKit2Decimal), "System.Decimal", 34) {}
    void WriteValue(const SaveKit2Decimal& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteDecimal(value);
    }
    SaveKit2Decimal ReadValue(SaveKit2Reader& reader) const override { return reader.Binary().ReadDecimal(); }
};

// The text is stored as a 7-bit encoded length and its UTF-8 bytes, as tags are: "hi" becomes 02
// 68 69. The handler is registered for std::string, so a std::any holding a const char* has a
// different typeid and does not match it.
class SaveKit2StringType final : public SaveKit2TypeOf<std::string>
{
public:
    SaveKit2StringType() : SaveKit2TypeOf<std::string>(typeid(std::string), "System.String", 1) {}
    void WriteValue(const std::string& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteString(value);
    }
    std::string ReadValue(SaveKit2Reader& reader) const override { return reader.Binary().ReadString(); }
};

// Registered under typeid(SaveKit2Enum) although its values are int32. A lookup for std::int32_t
// therefore leads to SaveKit2IntType, and enum values have to be converted to and from int32 by
// the caller.
class SaveKit2EnumType final : public SaveKit2TypeOf<std::int32_t>
{
public:
    SaveKit2EnumType() : SaveKit2TypeOf<std::int32_t>(typeid(SaveKit2Enum), "System.Enum", 32) {}
    void WriteValue(const std::int32_t& value, SaveKit2Writer& writer) const override
    {
        writer.Binary().WriteInt32(value);
    }
    std::int32_t ReadValue(SaveKit2Reader& reader) const override { return reader.Binary().ReadInt32(); }
};

class SaveKit2DateTimeType final : public SaveKit2TypeOf<scripting::DateTime>
{
public:
    SaveKit2DateTimeType()
        : SaveKit2TypeOf<scripting::DateTime>(typeid(scripting::DateTime), "System.DateTime")
    {
    }
    void WriteValue(const scripting::DateTime& value, SaveKit2Writer& writer) const override
    {
        // The mask keeps the low 62 bits, which are the ticks, so the cast to a signed number
        // cannot turn negative. The top two bits are lost: a stored 0x4000000000000005 is written
        // as 5 and comes back as 5.
        writer.WriteValue(static_cast<std::int64_t>(value.m_DateData & 0x3FFFFFFFFFFFFFFFull));
    }
    scripting::DateTime ReadValue(SaveKit2Reader& reader) const override
    {
        std::int64_t ticks = reader.ReadValue<std::int64_t>();
        // Damaged data can hold any 64-bit number, so the range is checked before a DateTime is
        // built. Zero and kSaveKit2MaxDateTicks itself are accepted; -1 or one tick past the
        // maximum raises.
        if (ticks < 0 || ticks > kSaveKit2MaxDateTicks)
            SaveKit2Raise(SaveKit2ErrorKind::kArgumentOutOfRange,
                          "The ticks " + std::to_string(ticks) + " are outside the range of dates.");
        return scripting::DateTime{static_cast<std::uint64_t>(ticks)};
    }
};

// Any value: the hash of its runtime type's handler, then its record through that handler.
class SaveKit2ObjectType final : public SaveKit2TypeOf<std::any>
{
public:
    SaveKit2ObjectType() : SaveKit2TypeOf<std::any>(typeid(std::any), "System.Object") {}

    void WriteValue(const std::any& value, SaveKit2Writer& writer) const override
    {
        // An empty std::any has type void and no handler to name in the record, so it is refused
        // before any byte is written.
        if (!value.has_value())
            SaveKit2Raise(SaveKit2ErrorKind::kNullReference, "A null object cannot be written.");
        const SaveKit2Type* handler = SaveKit2Type::TypeFor(value.type());
        if (handler == nullptr)
        {
            SaveKit2LogUnsupported(value.type().name());
            return;
        }
        // The hash has to precede the record because ReadValue uses it to choose the handler for
        // the bytes behind it. An int32 inside the any is written as the hash of "System.Int32"
        // followed by that handler's own record.
        writer.WriteValue(handler->Hash());
        handler->Write(value, writer);
    }

    // The reverse of WriteValue: the stored hash, not the caller, decides the type inside the
    // returned any. A hash without a handler is logged and gives an empty any instead of raising.
    std::any ReadValue(SaveKit2Reader& reader) const override
    {
        std::int32_t hash = reader.ReadValue<std::int32_t>();
        const SaveKit2Type* handler = SaveKit2Type::TypeForHash(hash);
        if (handler == nullptr)
        {
            SaveKit2LogError("an object record names a type hash no handler has");
            return std::any();
        }
        // The inner handler may lead back to this one, so each level is counted. Without the
        // count, crafted or damaged data could recurse until the stack runs out.
        reader.EnterNested();
        std::any value = handler->Read(reader);
        reader.LeaveNested();
        return value;
    }
};
} // namespace

// Builds a handler without registering it, and the caller owns the result.
std::unique_ptr<SaveKit2Type> SaveKit2MakeCoreType(SaveKit2CoreType type)
{
    switch (type)
    {
        case SaveKit2CoreType::kDateTime:
            return std::make_unique<SaveKit2DateTimeType>();
        case SaveKit2CoreType::kEnum:
            return std::make_unique<SaveKit2EnumType>();
        case SaveKit2CoreType::kBool:
            return std::make_unique<SaveKit2BoolType>();
        case SaveKit2CoreType::kByte:
            return std::make_unique<SaveKit2ByteType>();
        case SaveKit2CoreType::kChar:
            return std::make_unique<SaveKit2CharType>();
        case SaveKit2CoreType::kDecimal:
            return std::make_unique<SaveKit2DecimalType>();
        case SaveKit2CoreType::kDouble:
            return std::make_unique<SaveKit2DoubleType>();
        case SaveKit2CoreType::kFloat:
            return std::make_unique<SaveKit2FloatType>();
        case SaveKit2CoreType::kInt:
            return std::make_unique<SaveKit2IntType>();
        case SaveKit2CoreType::kLong:
            return std::make_unique<SaveKit2LongType>();
        case SaveKit2CoreType::kObject:
            return std::make_unique<SaveKit2ObjectType>();
        case SaveKit2CoreType::kSbyte:
            return std::make_unique<SaveKit2SbyteType>();
        case SaveKit2CoreType::kShort:
            return std::make_unique<SaveKit2ShortType>();
        case SaveKit2CoreType::kString:
            return std::make_unique<SaveKit2StringType>();
        case SaveKit2CoreType::kUint:
            return std::make_unique<SaveKit2UintType>();
        case SaveKit2CoreType::kUlong:
            return std::make_unique<SaveKit2UlongType>();
        case SaveKit2CoreType::kUshort:
            return std::make_unique<SaveKit2UshortType>();
    }
    // Reached when the argument is not one of the enumerators, such as a number cast to the enum.
    // The switch has no default, so compilers can warn about an enumerator that lacks a case.
    return nullptr;
}

// Ownership of the new handler moves into the handler table.
void SaveKit2RegisterCoreType(SaveKit2CoreType type)
{
    SaveKit2Type::Register(SaveKit2MakeCoreType(type));
}

void SaveKit2RegisterCoreTypes()
{
    // The list is written out by hand, so a new enumerator has to be added here as well as to the
    // switch in SaveKit2MakeCoreType.
    for (SaveKit2CoreType type :
         {SaveKit2CoreType::kDateTime, SaveKit2CoreType::kEnum, SaveKit2CoreType::kBool,
          SaveKit2CoreType::kByte, SaveKit2CoreType::kChar, SaveKit2CoreType::kDecimal,
          SaveKit2CoreType::kDouble, SaveKit2CoreType::kFloat, SaveKit2CoreType::kInt,
          SaveKit2CoreType::kLong, SaveKit2CoreType::kObject, SaveKit2CoreType::kSbyte,
          SaveKit2CoreType::kShort, SaveKit2CoreType::kString, SaveKit2CoreType::kUint,
          SaveKit2CoreType::kUlong, SaveKit2CoreType::kUshort})
        SaveKit2RegisterCoreType(type);
}
