#pragma once
// Declared values of the library's enumerations, for ranges and error texts. C++ cannot list an
// enumeration's members, so each enumeration that takes part declares them once through
// TEXTDATA_ENUM (an X-macro list of (name, value) pairs): that yields the enum itself, its names
// (EnumName) and its value list (EnumValues), from which EnumRange and EnumMaxValue are computed.
//
// Threads: any; everything here is constant.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace Game
{
template <typename E>
struct EnumMember
{
    E value;
    const char* name;
};

// The smallest and the largest value among the type's declared values. A type without values
// leaves the starting bounds: the largest 32-bit value as the smallest, the smallest as the largest.
template <typename E>
void EnumRange(std::int32_t& smallest, std::int32_t& largest)
{
    smallest = std::numeric_limits<std::int32_t>::max();
    largest = std::numeric_limits<std::int32_t>::min();
    for (const EnumMember<E>& member : EnumMembers(E{}))
    {
        const auto value = static_cast<std::int32_t>(member.value);
        if (value < smallest)
            smallest = value;
        if (value > largest)
            largest = value;
    }
}

template <typename E>
std::int32_t EnumMaxValue()
{
    std::int32_t smallest = 0;
    std::int32_t largest = 0;
    EnumRange<E>(smallest, largest);
    return largest;
}

// The declared name of a value, or null for a value the type does not declare.
template <typename E>
const char* EnumName(E value)
{
    for (const EnumMember<E>& member : EnumMembers(E{}))
        if (member.value == value)
            return member.name;
    return nullptr;
}

// The declared value of a name (exact comparison); false when no member has it.
template <typename E>
bool EnumFromName(std::string_view name, E& out)
{
    for (const EnumMember<E>& member : EnumMembers(E{}))
        if (name == member.name)
        {
            out = member.value;
            return true;
        }
    return false;
}
} // namespace Game

#define TEXTDATA_ENUM_VALUE_(name, value) name = value,
#define TEXTDATA_ENUM_MEMBER_(name, value) {Type::name, #name},
// Declares `enum class Name : std::int32_t` from LIST(X), X(name, value), and its member table,
// found by argument-dependent lookup as EnumMembers(Name{}).
#define TEXTDATA_ENUM(Name, LIST)                                                                            \
    enum class Name : std::int32_t                                                                           \
    {                                                                                                        \
        LIST(TEXTDATA_ENUM_VALUE_)                                                                           \
    };                                                                                                       \
    inline std::span<const ::Game::EnumMember<Name>> EnumMembers(Name)                                       \
    {                                                                                                        \
        using Type = Name;                                                                                   \
        static constexpr ::Game::EnumMember<Name> kMembers[] = {LIST(TEXTDATA_ENUM_MEMBER_)};                \
        return kMembers;                                                                                     \
    }
