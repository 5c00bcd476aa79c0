#pragma once
// ValuePair, ValueTriple and ValueQuad: plain multi-value results (a face with an edge, a face with
// an index, ...). Default construction value-initialises every item; the text forms are
// "(a, b)", "(a, b, c)" and "(a, b, c, d)" with each item's own text: a record's text form
// (`ToText`), a number's decimal text, a reference's address.
//
// Values are copied; any thread may use them.

#include <concepts>
#include <sstream>
#include <string>
#include <type_traits>

namespace ZuvEvovado
{
namespace tupletext
{
template <class T>
std::string ItemText(const T& item)
{
    if constexpr (requires { item.ToText(); })
        return item.ToText();
    else if constexpr (std::is_arithmetic_v<T>)
        return std::to_string(item);
    else
    {
        std::ostringstream text;
        text << item;
        return text.str();
    }
}

template <class... Items>
std::string Joined(const Items&... items)
{
    std::string text = "(";
    bool first = true;
    ((text += (first ? "" : ", ") + ItemText(items), first = false), ...);
    return text + ")";
}
} // namespace tupletext

template <class T1, class T2>
struct ValuePair
{
    T1 item1{};
    T2 item2{};

    ValuePair() = default;
    ValuePair(T1 first, T2 second) : item1(first), item2(second) {}
    std::string ToText() const { return tupletext::Joined(item1, item2); }
};

template <class T1, class T2, class T3>
struct ValueTriple
{
    T1 item1{};
    T2 item2{};
    T3 item3{};

    ValueTriple() = default;
    ValueTriple(T1 first, T2 second, T3 third) : item1(first), item2(second), item3(third) {}
    std::string ToText() const { return tupletext::Joined(item1, item2, item3); }
};

template <class T1, class T2, class T3, class T4>
struct ValueQuad
{
    T1 item1{};
    T2 item2{};
    T3 item3{};
    T4 item4{};

    ValueQuad() = default;
    ValueQuad(T1 first, T2 second, T3 third, T4 fourth)
        : item1(first), item2(second), item3(third), item4(fourth)
    {
    }
    std::string ToText() const { return tupletext::Joined(item1, item2, item3, item4); }
};
} // namespace ZuvEvovado
