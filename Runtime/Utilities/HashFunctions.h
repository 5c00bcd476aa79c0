#pragma once
// The hash functions of the engine's hash tables (HashTable.h) and the functors that select them. Every
// function returns a 32-bit hash; the table clears the two lowest bits before storing it. All of them are
// pure and callable from any thread.
//
//   32-bit integers (instance IDs, class IDs)  IntegerHash      Jenkins' six-step integer mix
//   pointers                                   PointerHash      fold to 32 bits, times 0x5497FDB5
//   C strings                                  CStringHash      32-bit FNV-1a; CStringEqual compares
//   engine strings (any char range)            StringBytesHash  32-bit xxHash with a fixed seed
//
// DefaultHash<Key> picks one of these by key type; other key types pass their own functor. A `const char*`
// key defaults to PointerHash (identity): tables keyed by string contents name CStringHash and CStringEqual.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <type_traits>

inline constexpr uint32_t kPointerHashMultiplier = 0x5497FDB5u;
inline constexpr uint32_t kFnv1aOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t kFnv1aPrime = 16777619u;
inline constexpr uint32_t kStringBytesHashSeed = 0x8F37154Bu;

inline constexpr uint32_t HashInteger32(uint32_t a)
{
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

// Pointers are 64 bits wide here: the two halves are folded (low ^ high) before the multiply, so a pointer
// below 4 GiB hashes exactly as its 32-bit value would.
inline uint32_t HashPointer(const void* p)
{
    const uint64_t v = reinterpret_cast<uintptr_t>(p);
    const uint32_t folded = static_cast<uint32_t>(v) ^ static_cast<uint32_t>(v >> 32);
    return folded * kPointerHashMultiplier;
}

// FNV-1a over the bytes up to the terminating zero. Null hashes as the empty string.
uint32_t HashCString(const char* s);

// xxHash (32-bit) of the bytes with kStringBytesHashSeed.
uint32_t HashStringBytes(const char* data, size_t length);

struct IntegerHash
{
    template <class T>
    uint32_t operator()(T key) const
    {
        static_assert(sizeof(T) <= sizeof(uint32_t), "IntegerHash takes keys of at most 32 bits");
        return HashInteger32(static_cast<uint32_t>(key));
    }
};

struct PointerHash
{
    uint32_t operator()(const void* key) const { return HashPointer(key); }
};

struct CStringHash
{
    uint32_t operator()(const char* key) const { return HashCString(key); }
};

// Same pointer, or both non-null with equal contents.
struct CStringEqual
{
    bool operator()(const char* a, const char* b) const;
};

// Any contiguous char range with data() and size(): core::string, std::string_view, ...
template <class T>
concept CharRange = requires(const T& s)
{
    {
        s.data()
        } -> std::convertible_to<const char*>;
    {
        s.size()
        } -> std::convertible_to<size_t>;
};

struct StringBytesHash
{
    template <CharRange S>
    uint32_t operator()(const S& key) const
    {
        return HashStringBytes(key.data(), key.size());
    }
};

template <class Key>
struct DefaultHash
{
    static_assert(std::is_integral_v<Key> || std::is_enum_v<Key>,
                  "no default hash for this key type; pass a hash functor");
    uint32_t operator()(Key key) const { return IntegerHash()(key); }
};

template <class T>
struct DefaultHash<T*> : PointerHash
{
};

template <class Key>
requires CharRange<Key>
struct DefaultHash<Key> : StringBytesHash
{
};
