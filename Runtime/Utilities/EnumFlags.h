#pragma once
// Bit operators for enum class flag sets, so a signature can take a typed set of flags instead of a
// bare integer whose meaning lives in a comment. ENGINE_ENUM_FLAGS(MyFlags) after the enum's
// definition gives |, &, ^, ~ and their assignments; HasFlag and HasAnyFlag test bits;
// ToUnderlying gives the stored number where a value crosses a file or a packed word. Pure
// constexpr helpers: any thread.

#include <type_traits>

template <class E>
constexpr std::underlying_type_t<E> ToUnderlying(E value)
{
    return static_cast<std::underlying_type_t<E>>(value);
}

// True when every bit of flag is set in value.
template <class E>
constexpr bool HasFlag(E value, E flag)
{
    return (ToUnderlying(value) & ToUnderlying(flag)) == ToUnderlying(flag);
}

// True when value shares any bit with flags.
template <class E>
constexpr bool HasAnyFlag(E value, E flags)
{
    return (ToUnderlying(value) & ToUnderlying(flags)) != 0;
}

#define ENGINE_ENUM_FLAGS(E)                                                                                     \
    constexpr E operator|(E a, E b) { return static_cast<E>(ToUnderlying(a) | ToUnderlying(b)); }                \
    constexpr E operator&(E a, E b) { return static_cast<E>(ToUnderlying(a) & ToUnderlying(b)); }                \
    constexpr E operator^(E a, E b) { return static_cast<E>(ToUnderlying(a) ^ ToUnderlying(b)); }                \
    constexpr E operator~(E a) { return static_cast<E>(~ToUnderlying(a)); }                                      \
    constexpr E& operator|=(E& a, E b) { return a = a | b; }                                                     \
    constexpr E& operator&=(E& a, E b) { return a = a & b; }                                                     \
    constexpr E& operator^=(E& a, E b) { return a = a ^ b; }
