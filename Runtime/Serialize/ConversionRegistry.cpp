/*
 * Fills and searches a map from a pair of type names, stored and expected, to a function that
 * converts one field. The conversion templates read the value at its stored width, convert it in a
 * local and then copy the result out, so a failed read leaves the destination untouched.
 * RegisterBasicConversions enters them for the basic type pairs, and a flag beside the map stops
 * it from doing so twice. Clearing leaves that flag set, while resetting lowers it again.
 * Registration creates the shared state on demand; lookup and counting use it only if it exists.
 */
#include "Runtime/Serialize/ConversionRegistry.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <type_traits>

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Runtime/Utilities/LazyStatic.h"

namespace
{
using ConversionKey = std::pair<const char*, const char*>;
using ConversionMap =
    std::map<ConversionKey, ConversionFunction, SerializeTextPairLess,
             stl_allocator<std::pair<const ConversionKey, ConversionFunction>, kMemSerializationId>>;

// The map and its "basic table registered" flag live and die together: a registry created again
// after the runtime statics were released starts empty and may take the basic table again.
struct ConversionRegistryState
{
    ConversionMap map;
    // Atomic so that one caller alone wins the right to register the basic table. It does not
    // protect the map.
    std::atomic<bool> basicDone{false};
};

RuntimeStatic<ConversionRegistryState> gConversions(kMemSerialization);

// Passing false lets a query run without bringing the state into being; the result is then null if
// nothing has created it.
ConversionMap* RegistryMap(bool create)
{
    ConversionRegistryState* state = create ? gConversions.Get() : gConversions.GetIfCreated();
    return state != nullptr ? &state->map : nullptr;
}

// The stored basic types the table converts from, with their stored widths and signedness.
enum class StoredKind
{
    kUInt64,
    kSInt32,
    kUInt32,
    kUInt16,
    kSInt16,
    kUInt8,
    kSInt8,
    kBool,
};

// Declared without a body, so a kind that lacks a specialization below fails to compile.
template <StoredKind Kind>
struct StoredTraits;
// kBool and kUInt8 both map to uint8_t. The templates therefore take the kind, not the C++ type,
// as their parameter, which lets ConvertToBool tell the two apart.
#define DEFINE_STORED_TRAITS(KindName, CppType)                                                              \
    template <>                                                                                              \
    struct StoredTraits<StoredKind::KindName>                                                                \
    {                                                                                                        \
        using Type = CppType;                                                                                \
    };
DEFINE_STORED_TRAITS(kUInt64, uint64_t)
DEFINE_STORED_TRAITS(kSInt32, int32_t)
DEFINE_STORED_TRAITS(kUInt32, uint32_t)
DEFINE_STORED_TRAITS(kUInt16, uint16_t)
DEFINE_STORED_TRAITS(kSInt16, int16_t)
DEFINE_STORED_TRAITS(kUInt8, uint8_t)
DEFINE_STORED_TRAITS(kSInt8, int8_t)
DEFINE_STORED_TRAITS(kBool, uint8_t)
#undef DEFINE_STORED_TRAITS

// Reads the current field's stored value of type S (byte-swapped as the reader's options ask).
template <class S>
bool ReadStored(TypeTreeReader& reader, S& value)
{
    // The size passed is that of the stored type, not of the conversion's target.
    return TypeTreeReaderReadFieldValue(reader, &value, sizeof(S));
}

// Integer rule: extend to 64 bits (sign-extending signed sources), truncate to the target width.
template <StoredKind Kind, class Target>
bool ConvertInteger(void* destination, TypeTreeReader& reader)
{
    using Source = typename StoredTraits<Kind>::Type;
    Source stored{};
    if (!ReadStored(reader, stored))
        return false;
    // A stored SInt8 of -1 widens to 64 set bits and gives 65535 as UInt16, while a stored UInt8
    // of 255 stays 255. Values too large for the target lose their high bits: 300 becomes 44 as
    // UInt8.
    uint64_t wide = 0;
    if constexpr (std::is_signed_v<Source>)
        wide = static_cast<uint64_t>(static_cast<int64_t>(stored));
    else
        wide = static_cast<uint64_t>(stored);
    Target value = static_cast<Target>(wide);
    // Copying bytes makes no demand on the destination's alignment.
    std::memcpy(destination, &value, sizeof(Target));
    return true;
}

// A "bool" target receives 1 for a non-zero stored value; "bool" to "bool" copies the byte.
template <StoredKind Kind>
bool ConvertToBool(void* destination, TypeTreeReader& reader)
{
    using Source = typename StoredTraits<Kind>::Type;
    Source stored{};
    if (!ReadStored(reader, stored))
        return false;
    uint8_t value = static_cast<uint8_t>(stored);
    // The test uses the full stored value, because the narrowed byte can be zero when the value is
    // not: a UInt16 of 256 narrows to 0 but must give 1. A stored bool byte of 2 stays 2.
    if constexpr (Kind != StoredKind::kBool)
        value = stored != 0 ? 1 : 0;
    std::memcpy(destination, &value, 1);
    return true;
}

// Serves float to double, which is exact, double to float, and int to float, which rounds large
// values: 16777217 becomes 16777216.
template <class Source, class Target>
bool ConvertFloating(void* destination, TypeTreeReader& reader)
{
    Source stored{};
    if (!ReadStored(reader, stored))
        return false;
    Target value;
    // A stored double beyond the float range becomes the infinity of its sign, as the hardware
    // conversion gives, instead of a conversion the language leaves undefined.
    if constexpr (std::is_floating_point_v<Source> && std::is_floating_point_v<Target> &&
                  sizeof(Target) < sizeof(Source))
    {
        // A stored 1e300 becomes positive infinity and -1e300 negative infinity. Stored infinities
        // and NaN fail the isfinite test and take the plain cast, which is defined for them.
        if (std::isfinite(stored) && std::fabs(stored) > std::numeric_limits<Target>::max())
            value = stored > 0 ? std::numeric_limits<Target>::infinity() : -std::numeric_limits<Target>::infinity();
        else
            value = static_cast<Target>(stored);
    }
    else
        value = static_cast<Target>(stored);
    std::memcpy(destination, &value, sizeof(Target));
    return true;
}

// The registered runtime type of a class ID, or its unregistered placeholder.
const RuntimeTypeRecord* LookupRuntimeTypeByClassID(int32_t classID)
{
    const RuntimeTypeRecord* type = FindRuntimeTypeByID(classID);
    return type != nullptr ? type : GetOrCreateUnregisteredRuntimeType(classID);
}

// A stored class ID; all bits set means none.
template <StoredKind Kind>
bool ConvertToRuntimeType(void* destination, TypeTreeReader& reader)
{
    using Source = typename StoredTraits<Kind>::Type;
    Source stored{};
    if (!ReadStored(reader, stored))
        return false;
    const RuntimeTypeRecord* type = nullptr;
    // The complement is computed as int for 16-bit sources, so it is cast back before the
    // comparison. None is thus -1 for SInt16 and 65535 for UInt16. It writes a null pointer and
    // still counts as a successful conversion.
    if (stored != static_cast<Source>(~Source(0)))
        type = LookupRuntimeTypeByClassID(static_cast<int32_t>(stored));
    // The destination must have room for a pointer, whatever the width of the stored ID.
    std::memcpy(destination, &type, sizeof(type));
    return true;
}

// One row of the integer table: a stored type's name with its converter for each target type.
struct IntegerSource
{
    const char* name;
    ConversionFunction toUInt64, toSInt64, toSInt32, toUInt32, toUInt16, toSInt16, toUInt8, toSInt8, toBool;
};

// The initializers must follow the order of the fields in IntegerSource. The function pointers
// share one type, so two swapped entries would compile and convert to the wrong width.
template <StoredKind Kind>
IntegerSource MakeIntegerSource(const char* name)
{
    return {name,
            &ConvertInteger<Kind, uint64_t>,
            &ConvertInteger<Kind, int64_t>,
            &ConvertInteger<Kind, int32_t>,
            &ConvertInteger<Kind, uint32_t>,
            &ConvertInteger<Kind, uint16_t>,
            &ConvertInteger<Kind, int16_t>,
            &ConvertInteger<Kind, uint8_t>,
            &ConvertInteger<Kind, int8_t>,
            &ConvertToBool<Kind>};
}

// Eight sources times nine targets give 72 entries, including pairs of equal names such as "int"
// to "int". "SInt64" appears as a target only.
void RegisterIntegerConversions()
{
    const IntegerSource sources[] = {
        MakeIntegerSource<StoredKind::kUInt64>("UInt64"),
        MakeIntegerSource<StoredKind::kSInt32>("int"),
        MakeIntegerSource<StoredKind::kUInt32>("unsigned int"),
        MakeIntegerSource<StoredKind::kUInt16>("UInt16"),
        MakeIntegerSource<StoredKind::kSInt16>("SInt16"),
        MakeIntegerSource<StoredKind::kUInt8>("UInt8"),
        MakeIntegerSource<StoredKind::kSInt8>("SInt8"),
        MakeIntegerSource<StoredKind::kBool>("bool"),
    };
    for (const IntegerSource& source : sources)
    {
        RegisterConversion(source.name, "UInt64", source.toUInt64);
        RegisterConversion(source.name, "SInt64", source.toSInt64);
        RegisterConversion(source.name, "int", source.toSInt32);
        RegisterConversion(source.name, "unsigned int", source.toUInt32);
        RegisterConversion(source.name, "UInt16", source.toUInt16);
        RegisterConversion(source.name, "SInt16", source.toSInt16);
        RegisterConversion(source.name, "UInt8", source.toUInt8);
        RegisterConversion(source.name, "SInt8", source.toSInt8);
        RegisterConversion(source.name, "bool", source.toBool);
    }
}
} // namespace

void RegisterConversion(const char* storedTypeName, const char* expectedTypeName, ConversionFunction function)
{
    if (storedTypeName == nullptr || expectedTypeName == nullptr || function == nullptr)
    {
        ErrorString("RegisterConversion: stored type name, expected type name and "
                    "function must all be given");
        return;
    }
    ConversionMap* map = RegistryMap(true);
    // Replacing an entry changes the function but keeps the key already in the map, so the name
    // pointers of the first registration are the ones that must stay valid.
    if (map != nullptr)
        (*map)[ConversionKey(storedTypeName, expectedTypeName)] = function;
}

ConversionFunction FindConversion(const char* storedTypeName, const char* expectedTypeName)
{
    ConversionMap* map = RegistryMap(false);
    if (map == nullptr || storedTypeName == nullptr || expectedTypeName == nullptr)
        return nullptr;
    // The pair has to be registered itself; conversions are not chained through a third type.
    auto found = map->find(ConversionKey(storedTypeName, expectedTypeName));
    return found == map->end() ? nullptr : found->second;
}

// Basic entries replace earlier ones with the same names, so a caller that wants its own function
// for such a pair must register it after this call.
void RegisterBasicConversions()
{
    ConversionRegistryState* state = gConversions.Get();
    // The exchange sets the flag and returns its old value in one step, so a second call sees true
    // and leaves.
    if (state == nullptr || state->basicDone.exchange(true))
        return;
    RegisterConversion("float", "double", &ConvertFloating<float, double>);
    RegisterConversion("double", "float", &ConvertFloating<double, float>);
    RegisterConversion("int", "float", &ConvertFloating<int32_t, float>);
    RegisterIntegerConversions();
    // Class IDs are accepted from four of the integer types. These entries, the three floating
    // ones and the integer table's 72 make 79.
    RegisterConversion("SInt16", "Type*", &ConvertToRuntimeType<StoredKind::kSInt16>);
    RegisterConversion("UInt16", "Type*", &ConvertToRuntimeType<StoredKind::kUInt16>);
    RegisterConversion("int", "Type*", &ConvertToRuntimeType<StoredKind::kSInt32>);
    RegisterConversion("unsigned int", "Type*", &ConvertToRuntimeType<StoredKind::kUInt32>);
}

void ClearConversionRegistry()
{
    // Get creates the state if needed, so that the flag holds even when the registry is cleared
    // before anything was registered.
    if (ConversionRegistryState* state = gConversions.Get())
        state->basicDone.store(true);
    ConversionMap* map = RegistryMap(false);
    if (map != nullptr)
        map->clear();
}

void ResetConversionRegistry()
{
    // Clearing raises the flag, so it has to run before the flag is lowered below.
    ClearConversionRegistry();
    if (ConversionRegistryState* state = gConversions.GetIfCreated())
        state->basicDone.store(false);
}

size_t GetConversionCount()
{
    ConversionMap* map = RegistryMap(false);
    return map == nullptr ? 0 : map->size();
}
