// Shared collection support: exceptions, storage, hashed-collection sizes and element hashing.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace scripting::collections
{
namespace
{
// The sizes the hashed collections take, each about 1.2 times the one before; past the table, the
// next prime that is not 1 more than a multiple of kHashPrime (which would spread keys poorly).
constexpr std::int32_t kPrimes[] = {
    3,       7,       11,      17,      23,      29,     37,      47,      59,      71,      89,
    107,     131,     163,     197,     239,     293,    353,     431,     521,     631,     761,
    919,     1103,    1327,    1597,    1931,    2333,   2801,    3371,    4049,    4861,    5839,
    7013,    8419,    10103,   12143,   14591,   17519,  21023,   25229,   30293,   36353,   43627,
    52361,   62851,   75431,   90523,   108631,  130363, 156437,  187751,  225307,  270371,  324449,
    389357,  467237,  560689,  672827,  807403,  968897, 1162687, 1395263, 1674319, 2009191, 2411033,
    2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
constexpr std::int32_t kHashPrime = 101;
// Largest prime below kMaxCollectionCount: the last size a hashed collection grows to.
constexpr std::int32_t kMaxPrimeSize = 0x7FFFFFC3;

bool IsPrime(std::int64_t candidate)
{
    if ((candidate & 1) == 0)
        return candidate == 2;
    for (std::int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2)
        if (candidate % divisor == 0)
            return false;
    return true;
}

[[noreturn]] void RaiseOverflow()
{
    Raise(ExceptionNew(OverflowException::ManagedClass(), kOverflowMessage));
}

MethodRecord* RecordedOverride(ClassRecord* klass, const char* name, int parameterCount)
{
    MethodRecord* method = ClassFindMethod(klass, name, parameterCount, kFindInstanceOnly);
    return method != nullptr && method->m_Invoker != nullptr ? method : nullptr;
}

// The override a class has for one of the members keys are hashed and compared with, remembered per
// thread for the last classes seen (a name look-up for every key was most of a hashed look-up's
// time). Entries hold for as long as the class tables' stamp does.
struct OverrideSite
{
    std::uint32_t stamp;
    ClassRecord* klass;
    MethodRecord* method;
};
constexpr std::size_t kOverrideSites = 64;
enum class OverrideKind
{
    kGetHashCode,
    kEquals,
};

MethodRecord* CachedOverride(OverrideKind kind, ClassRecord* klass)
{
    thread_local OverrideSite sites[2][kOverrideSites] = {};
    OverrideSite& site =
        sites[static_cast<int>(kind)][(reinterpret_cast<std::uintptr_t>(klass) >> 4) % kOverrideSites];
    const std::uint32_t stamp = ClassTablesStamp();
    if (site.stamp == stamp && site.klass == klass) [[likely]]
        return site.method;
    MethodRecord* method = kind == OverrideKind::kGetHashCode ? RecordedOverride(klass, "GetHashCode", 0)
                                                              : RecordedOverride(klass, "Equals", 1);
    site = OverrideSite{stamp, klass, method};
    return method;
}
} // namespace

void RaiseCollectionModified()
{
    Raise(ExceptionNew(InvalidOperationException::ManagedClass(), kCollectionModifiedMessage));
}

void RaiseKeyNotFound()
{
    Raise(ExceptionNew(KeyNotFoundException::ManagedClass(), kKeyNotFoundMessage));
}

void RaiseDuplicateKey()
{
    Raise(ExceptionNewArgument(kDuplicateKeyMessage, nullptr));
}

void RaiseArgumentOutOfRange(const char* paramName, const char* message)
{
    Exception* exception = ExceptionNew(ArgumentOutOfRangeException::ManagedClass(), message);
    if (exception != nullptr)
        static_cast<ArgumentException*>(exception)->m_ParamName = StringNew(paramName);
    Raise(exception);
}

void RaiseInvalidOperation(const char* message)
{
    Raise(ExceptionNew(InvalidOperationException::ManagedClass(), message));
}

Array* NewStorage(ClassRecord* elementClass, std::size_t length)
{
    if (length > static_cast<std::size_t>(kMaxCollectionCount))
        RaiseOverflow();
    Exception* failure = nullptr;
    Array* array = ArrayNew(elementClass, static_cast<std::intptr_t>(length), &failure);
    if (array == nullptr)
        Raise(failure != nullptr ? failure : ExceptionNew(OutOfMemoryException::ManagedClass(), nullptr));
    return array;
}

std::int32_t GrowCapacity(std::int32_t current, std::int32_t minimum)
{
    if (minimum < 0 || minimum > kMaxCollectionCount)
        RaiseOverflow();
    std::int64_t grown = current == 0 ? kDefaultCapacity : static_cast<std::int64_t>(current) * 2;
    grown = std::min<std::int64_t>(grown, kMaxCollectionCount);
    return static_cast<std::int32_t>(std::max<std::int64_t>(grown, minimum));
}

std::int32_t HashPrimeAtLeast(std::int32_t minimum)
{
    if (minimum < 0)
        RaiseOverflow();
    const auto found = std::lower_bound(std::begin(kPrimes), std::end(kPrimes), minimum);
    if (found != std::end(kPrimes))
        return *found;
    for (std::int64_t candidate = minimum | 1; candidate < kMaxCollectionCount; candidate += 2)
        if (IsPrime(candidate) && (candidate - 1) % kHashPrime != 0)
            return static_cast<std::int32_t>(candidate);
    return minimum;
}

std::int32_t HashExpandedSize(std::int32_t oldSize)
{
    if (oldSize >= kMaxPrimeSize)
        RaiseOverflow();
    const std::int64_t doubled = static_cast<std::int64_t>(oldSize) * 2;
    if (doubled > kMaxPrimeSize)
        return kMaxPrimeSize;
    return HashPrimeAtLeast(static_cast<std::int32_t>(doubled));
}

std::int32_t HashBytes(const void* data, std::size_t size)
{
    // Eight bytes a step (a string's four code units), each step one multiply and a fold, and a final
    // mix of all 64 bits: keys of a few words hash in a few steps where a byte at a time took many.
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::uint64_t hash = size * kMultiplier;
    auto step = [&](std::uint64_t word)
    {
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
    };
    for (; size >= 8; size -= 8, bytes += 8)
    {
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        step(word);
    }
    if (size != 0)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, size);
        step(word);
    }
    hash *= 0xBF58476D1CE4E5B9ull;
    hash ^= hash >> 32;
    return static_cast<std::int32_t>(hash);
}

std::int32_t HashString(const String* string)
{
    if (string == nullptr)
        return 0;
    const std::int32_t length = StringLength(string);
    return HashBytes(StringChars(string), static_cast<std::size_t>(length) * sizeof(char16_t));
}

bool StringsEqual(const String* a, const String* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || StringLength(a) != StringLength(b))
        return false;
    return std::memcmp(StringChars(a), StringChars(b),
                       static_cast<std::size_t>(StringLength(a)) * sizeof(char16_t)) == 0;
}

std::int32_t HashObject(Object* object)
{
    if (object == nullptr)
        return 0;
    if (MethodRecord* method = CachedOverride(OverrideKind::kGetHashCode, object->m_Class))
    {
        // The override was found on the object's class or a base, so the object is of the body's
        // class: the plain body answers without boxing (a hashed look-up allocates nothing).
        if (method->m_Int32Body != nullptr) [[likely]]
        {
            ManagedFrameScope frame(method);
            return method->m_Int32Body(object);
        }
        Object* result = RuntimeInvoke(method, object, nullptr, 0, nullptr);
        if (result != nullptr && result->m_Class == Int32Class())
            return *static_cast<std::int32_t*>(ObjectUnbox(result));
        detail::Log(LogLevel::kError, "%s::GetHashCode does not return System.Int32; hashing the reference",
                    object->m_Class->m_Name.c_str());
    }
    return HashBits64(reinterpret_cast<std::uintptr_t>(object) >> 4);
}

bool ObjectsEqual(Object* a, Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr)
        return false;
    MethodRecord* method = CachedOverride(OverrideKind::kEquals, a->m_Class);
    if (method != nullptr && !ClassIsSubclassOf(b->m_Class, method->m_Parameters[0]->m_Class, true))
        return false; // an Equals taking a narrower class cannot equal an object of another class
    if (method != nullptr)
    {
        void* arguments[] = {b};
        Object* result = RuntimeInvoke(method, a, arguments, 1, nullptr);
        if (result != nullptr && result->m_Class == BooleanClass())
            return *static_cast<unsigned char*>(ObjectUnbox(result)) != 0;
        detail::Log(LogLevel::kError, "%s::Equals does not return System.Boolean; comparing references",
                    a->m_Class->m_Name.c_str());
    }
    return false;
}
} // namespace scripting::collections

SCRIPTING_CLASS(scripting::KeyNotFoundException, "System.Collections.Generic", "KeyNotFoundException",
                scripting::kCorlibFileName)
{
}

SCRIPTING_INTERFACE(scripting::IEnumerator, "System.Collections", "IEnumerator", scripting::kCorlibFileName)
{
    builder.AbstractMethod<bool()>("MoveNext");
    builder.AbstractMethod<scripting::Object*()>("get_Current");
    builder.AbstractMethod<void()>("Reset");
}
