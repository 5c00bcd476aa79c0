#pragma once
// The modelling package's generic collection helpers: the geometry keeps positions, faces and index
// lists in fixed-length arrays and grows or shrinks them by copying. Every operation here returns a
// freshly allocated result at its final length (reserved once, filled in order) and never touches
// its inputs.
//
// Arrays are std::vector; an argument that may be absent (a "null" array) is a pointer. Element
// equality is the element's operator==, ordering its operator<.
//
// Failures reach the caller as managed exceptions: a position outside an array is
// IndexOutOfRangeException, a missing array NullReferenceException (ArrayAppendRange:
// ArgumentNullException naming "first" or "second"), a negative length OverflowException, an index
// list that is not ascending and distinct ArgumentException.
//
// Threads: any, for plain data; LogPair writes to the engine's console (main thread).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/ZuvEvovado/Records/MeshEdge.h"

namespace ZuvEvovado
{
// The fixed texts of the collection text forms.
inline constexpr const char* kEmptyListText = "(empty)";
inline constexpr const char* kNullElementText = "null";
inline constexpr const char* kMapEntrySeparator = ": ";
inline constexpr const char* kPairSeparator = ", ";
// The parameter names ArrayAppendRange reports.
inline constexpr const char* kFirstArrayName = "first";
inline constexpr const char* kSecondArrayName = "second";

namespace support_detail
{
[[noreturn]] void RaiseIndexOutOfRange();
[[noreturn]] void RaiseNullArgument(const char* name);
[[noreturn]] void RaiseNegativeLength();
[[noreturn]] void RaiseUnsortedIndices();
void WriteLog(const std::string& message);

inline std::size_t CheckedLength(std::int64_t length)
{
    if (length < 0)
        RaiseNegativeLength();
    return static_cast<std::size_t>(length);
}

inline std::size_t CheckedIndex(std::int64_t index, std::size_t size)
{
    if (index < 0 || static_cast<std::uint64_t>(index) >= size)
        RaiseIndexOutOfRange();
    return static_cast<std::size_t>(index);
}
} // namespace support_detail

template <class T>
std::vector<T> ArrayAdd(std::span<const T> a, const T& item)
{
    std::vector<T> result;
    result.reserve(a.size() + 1);
    result.insert(result.end(), a.begin(), a.end());
    result.push_back(item);
    return result;
}

template <class T>
std::vector<T> ArrayConcat(std::span<const T> a, std::span<const T> b)
{
    std::vector<T> result;
    result.reserve(a.size() + b.size());
    result.insert(result.end(), a.begin(), a.end());
    result.insert(result.end(), b.begin(), b.end());
    return result;
}

template <class T>
std::vector<T> ArrayAppendRange(const std::vector<T>* first, const std::vector<T>* second)
{
    if (first == nullptr)
        support_detail::RaiseNullArgument(kFirstArrayName);
    if (second == nullptr)
        support_detail::RaiseNullArgument(kSecondArrayName);
    return ArrayConcat<T>(*first, *second);
}

// The array without the element at index; IndexOutOfRangeException (before anything is
// allocated) for an index outside it.
template <class T>
std::vector<T> ArrayRemoveAt(std::span<const T> a, std::int32_t index)
{
    const std::size_t at = support_detail::CheckedIndex(index, a.size());
    std::vector<T> result;
    result.reserve(a.size() - 1);
    result.insert(result.end(), a.begin(), a.begin() + static_cast<std::ptrdiff_t>(at));
    result.insert(result.end(), a.begin() + static_cast<std::ptrdiff_t>(at) + 1, a.end());
    return result;
}

// The array without the elements at the ascending, distinct indices. An index outside the array
// raises IndexOutOfRangeException, a repeated or descending one ArgumentException (a repeated
// index would otherwise shift later elements over kept ones).
template <class T>
std::vector<T> RemoveSortedIndices(std::span<const T> a, std::span<const std::int32_t> indices)
{
    for (std::size_t k = 0; k < indices.size(); ++k)
    {
        (void)support_detail::CheckedIndex(indices[k], a.size());
        if (k > 0 && indices[k] <= indices[k - 1])
            support_detail::RaiseUnsortedIndices();
    }
    std::vector<T> result;
    result.reserve(a.size() - indices.size());
    std::size_t i = 0;
    for (std::size_t j = 0; j < a.size(); ++j)
    {
        if (i < indices.size() && static_cast<std::size_t>(indices[i]) == j)
        {
            ++i;
            continue;
        }
        result.push_back(a[j]);
    }
    return result;
}

// The indices are copied, sorted ascending and repeats dropped, then removed as above.
template <class T>
std::vector<T> ArrayRemoveAtIndices(std::span<const T> a, std::span<const std::int32_t> indices)
{
    std::vector<std::int32_t> sorted(indices.begin(), indices.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return RemoveSortedIndices<T>(a, sorted);
}

template <class T>
std::vector<T> PickByIndices(std::span<const T> a, std::span<const std::int32_t> indices)
{
    std::vector<T> result;
    result.reserve(indices.size());
    for (std::int32_t index : indices)
        result.push_back(a[support_detail::CheckedIndex(index, a.size())]);
    return result;
}

template <class T>
std::vector<T> ArrayFill(const T& value, std::int32_t count)
{
    return std::vector<T>(support_detail::CheckedLength(count), value);
}

// r[i] = make(i).
template <class Make>
auto ArrayFillWith(std::int32_t count, Make&& make)
{
    using T = std::decay_t<decltype(make(std::int32_t{0}))>;
    std::vector<T> result;
    result.reserve(support_detail::CheckedLength(count));
    for (std::int32_t i = 0; i < count; ++i)
        result.push_back(make(i));
    return result;
}

// make(0) ... make(count - 1) in a list of capacity count.
template <class Make>
auto ListFillWith(Make&& make, std::int32_t count)
{
    return ArrayFillWith(count, std::forward<Make>(make));
}

template <class Select, class Sequence>
auto SelectToList(Select&& select, const Sequence& sequence)
{
    using T = std::decay_t<decltype(select(*std::begin(sequence)))>;
    std::vector<T> result;
    if constexpr (requires { std::size(sequence); })
        result.reserve(std::size(sequence));
    for (const auto& x : sequence)
        result.push_back(select(x));
    return result;
}

template <class T, class SequenceA, class SequenceB>
std::vector<T> ConcatToArray(const SequenceA& a, const SequenceB& b)
{
    std::vector<T> result;
    if constexpr (requires { std::size(a) + std::size(b); })
        result.reserve(std::size(a) + std::size(b));
    result.insert(result.end(), std::begin(a), std::end(a));
    result.insert(result.end(), std::begin(b), std::end(b));
    return result;
}

// True for two missing arrays or two of one length with equal elements; false when only one is
// missing.
template <class T>
bool ArraysEqual(const std::vector<T>* a, const std::vector<T>* b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return *a == *b;
}

template <class T>
bool ContainsAny(std::span<const T> values, std::span<const T> candidates)
{
    for (const T& v : values)
        if (std::find(candidates.begin(), candidates.end(), v) != candidates.end())
            return true;
    return false;
}

// The first values[i] that occurs in candidates, j its position there. Without one: false, i the
// count of values and j the last search's result (-1).
template <class T>
bool FindFirstShared(std::span<const T> values, std::span<const T> candidates, std::int32_t& i,
                     std::int32_t& j)
{
    j = -1;
    for (i = 0; static_cast<std::size_t>(i) < values.size(); ++i)
    {
        const auto found =
            std::find(candidates.begin(), candidates.end(), values[static_cast<std::size_t>(i)]);
        j = found == candidates.end() ? -1 : static_cast<std::int32_t>(found - candidates.begin());
        if (j >= 0)
            return true;
    }
    return false;
}

template <class T>
std::int32_t IndexOfListContaining(std::span<const std::vector<T>> lists, const T& value)
{
    for (std::size_t k = 0; k < lists.size(); ++k)
        if (std::find(lists[k].begin(), lists[k].end(), value) != lists[k].end())
            return static_cast<std::int32_t>(k);
    return -1;
}

// The position of the last element of the ascending list below value: -1 when value is below the
// first element, 0 when it equals it, the last position when value is above every element. An
// element equal to value counts as at or above it, so a run of equal elements answers the position
// before the run.
template <class T>
std::int32_t IndexBeforeValue(std::span<const T> list, const T& value)
{
    const std::int32_t n = static_cast<std::int32_t>(list.size());
    if (n <= 0)
        return -1;
    if (value < list[0])
        return -1;
    if (list[static_cast<std::size_t>(n - 1)] < value)
        return n - 1;
    std::int32_t low = 0;
    std::int32_t high = n - 1;
    while (high - low > 1)
    {
        const std::int32_t mid = low + (high - low) / 2;
        if (!(list[static_cast<std::size_t>(mid)] < value))
        {
            high = mid;
        }
        else
        {
            low = mid;
            if (!(list[static_cast<std::size_t>(mid + 1)] < value))
                return low;
        }
    }
    return 0;
}

// The greatest element (the later one of equals); none for a missing or empty array.
template <class T>
std::optional<T> ArrayMax(const std::vector<T>* a)
{
    if (a == nullptr || a->empty())
        return std::nullopt;
    std::size_t best = 0;
    for (std::size_t k = 1; k < a->size(); ++k)
        if (!((*a)[k] < (*a)[best]))
            best = k;
    return (*a)[best];
}

// The least element (the earlier one of equals); none for a missing or empty array.
template <class T>
std::optional<T> ArrayMin(const std::vector<T>* a)
{
    if (a == nullptr || a->empty())
        return std::nullopt;
    std::size_t best = 0;
    for (std::size_t k = 1; k < a->size(); ++k)
        if ((*a)[k] < (*a)[best])
            best = k;
    return (*a)[best];
}

// Appends value to the list under key, storing a new list when the key is absent.
template <class Map, class Key, class Value>
void AddToListInMap(Map& map, const Key& key, Value&& value)
{
    map[key].push_back(std::forward<Value>(value));
}

// Adds value to the collection under key (the add's result), or stores a new collection holding
// it (true).
template <class Map, class Key, class Value>
bool AddToCollectionInMap(Map& map, const Key& key, Value&& value)
{
    auto found = map.find(key);
    if (found != map.end())
        return found->second.insert(std::forward<Value>(value)).second;
    typename Map::mapped_type collection;
    collection.insert(std::forward<Value>(value));
    map.emplace(key, std::move(collection));
    return true;
}

// A deferred filter over a sequence that yields each element whose key has not been seen yet. The
// seen keys belong to the filter, not to one pass: enumerating it again yields no key already met.
template <class Sequence, class KeyOf>
class DistinctSequence
{
    using Element = std::decay_t<decltype(*std::begin(std::declval<const Sequence&>()))>;
    using Key = std::decay_t<decltype(std::declval<KeyOf&>()(std::declval<const Element&>()))>;
    using Inner = decltype(std::begin(std::declval<const Sequence&>()));

public:
    DistinctSequence(const Sequence& sequence, KeyOf keyOf)
        : m_Sequence(&sequence), m_KeyOf(std::move(keyOf)),
          m_Seen(std::make_shared<std::unordered_set<Key>>())
    {
    }

    class Iterator
    {
    public:
        using value_type = Element;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(Inner at, Inner end, const DistinctSequence* owner) : m_At(at), m_End(end), m_Owner(owner)
        {
            Settle();
        }
        const Element& operator*() const { return *m_At; }
        Iterator& operator++()
        {
            ++m_At;
            Settle();
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_At == other.m_At; }

    private:
        // Moves to the next element whose key is new and records that key.
        void Settle()
        {
            while (m_At != m_End && !m_Owner->m_Seen->insert(m_Owner->m_KeyOf(*m_At)).second)
                ++m_At;
        }
        Inner m_At{};
        Inner m_End{};
        const DistinctSequence* m_Owner = nullptr;
    };

    Iterator begin() const { return Iterator(std::begin(*m_Sequence), std::end(*m_Sequence), this); }
    Iterator end() const { return Iterator(std::end(*m_Sequence), std::end(*m_Sequence), this); }

private:
    const Sequence* m_Sequence;
    mutable KeyOf m_KeyOf;
    std::shared_ptr<std::unordered_set<Key>> m_Seen;
};

template <class Sequence, class KeyOf>
DistinctSequence<Sequence, KeyOf> DistinctBy(const Sequence& sequence, KeyOf keyOf)
{
    return DistinctSequence<Sequence, KeyOf>(sequence, std::move(keyOf));
}

// Text forms: an integer's decimal digits, an edge's "[a, b]", a record's ToText(), a missing
// reference the null text.
std::string ElementToText(std::int32_t x);
std::string ElementToText(const MeshEdge& x);
std::string ElementToText(const std::string& x);
template <class T>
requires requires(const T& t)
{
    t.ToText();
}
std::string ElementToText(const T& x)
{
    return x.ToText();
}
template <class T>
std::string ElementToText(const T* x)
{
    return x == nullptr ? std::string(kNullElementText) : ElementToText(*x);
}

template <class Sequence>
std::string JoinToText(const Sequence& sequence, const std::string& separator)
{
    std::string text;
    bool first = true;
    for (const auto& x : sequence)
    {
        if (!first)
            text += separator;
        first = false;
        text += ElementToText(x);
    }
    return text;
}

// The first max elements (all when max < 1), each but the last followed by the delimiter, a line
// break after every perLine-th one when perLine >= 1; the empty-list text when there are none.
template <class T>
std::string ListToText(std::span<const T> list, const std::string& delimiter, std::int32_t perLine,
                       std::int32_t max)
{
    std::size_t count = list.size();
    if (max >= 1)
        count = std::min(count, static_cast<std::size_t>(max));
    if (count < 1)
        return kEmptyListText;
    std::string text;
    for (std::size_t i = 0; i + 1 < count; ++i)
    {
        text += ElementToText(list[i]);
        text += delimiter;
        if (perLine >= 1 && (i + 1) % static_cast<std::size_t>(perLine) == 0)
            text += '\n';
    }
    text += ElementToText(list[count - 1]);
    return text;
}

template <class T>
std::string ListToText(std::span<const T> list, const std::string& delimiter)
{
    return ListToText(list, delimiter, 0, -1);
}

// One "key: value" line per entry in the map's own order.
template <class Map>
std::string MapToText(const Map& map)
{
    std::string text;
    bool first = true;
    for (const auto& [key, value] : map)
    {
        if (!first)
            text += '\n';
        first = false;
        text += ElementToText(key);
        text += kMapEntrySeparator;
        text += ElementToText(value);
    }
    return text;
}

// The value after v among the type's values in declaration order (the first after the last); v
// itself when it is not one of them.
template <class E>
E NextEnumValue(E v, std::span<const E> declared)
{
    for (std::size_t k = 0; k < declared.size(); ++k)
        if (declared[k] == v)
            return declared[(k + 1) % declared.size()];
    return v;
}

// The mean of position(list[k]) over the listed k (a missing list: every element). A list without
// points gives components that are not numbers; an index outside raises IndexOutOfRangeException.
template <class T, class Position>
RazezAraruz::Vector3 Average(std::span<const T> list, Position&& position,
                             const std::vector<std::int32_t>* indices)
{
    RazezAraruz::Vector3 sum{0.0f, 0.0f, 0.0f};
    std::size_t count = 0;
    if (indices != nullptr)
    {
        for (std::int32_t index : *indices)
            sum = sum + position(list[support_detail::CheckedIndex(index, list.size())]);
        count = indices->size();
    }
    else
    {
        for (const T& x : list)
            sum = sum + position(x);
        count = list.size();
    }
    const float n = static_cast<float>(count);
    return RazezAraruz::Vector3{sum.x / n, sum.y / n, sum.z / n};
}

// The least-squares plane through position(list[k]) over the listed k (a missing or empty list:
// every element): through the mean, its normal from the covariance's largest cofactor.
template <class T, class Position>
RazezAraruz::Plane FitPlane(std::span<const T> list, Position&& position,
                            const std::vector<std::int32_t>* indices)
{
    const RazezAraruz::Vector3 c = Average(list, position, indices);
    const bool listed = indices != nullptr && !indices->empty();
    const std::size_t count = listed ? indices->size() : list.size();
    float xx = 0, xy = 0, xz = 0, yy = 0, yz = 0, zz = 0;
    for (std::size_t k = 0; k < count; ++k)
    {
        const T& x = listed ? list[support_detail::CheckedIndex((*indices)[k], list.size())] : list[k];
        const RazezAraruz::Vector3 p = position(x);
        const float rx = p.x - c.x, ry = p.y - c.y, rz = p.z - c.z;
        xx += rx * rx;
        yy += ry * ry;
        zz += rz * rz;
        xy += rx * ry;
        xz += rx * rz;
        yz += ry * rz;
    }
    const float dx = yy * zz - yz * yz;
    const float dy = xx * zz - xz * xz;
    const float dz = xx * yy - xy * xy;
    RazezAraruz::Vector3 n;
    if (dx > dy && dx > dz)
        n = RazezAraruz::Vector3{1.0f, (xz * yz - xy * zz) / dx, (xy * yz - xz * yy) / dx};
    else if (dy > dz)
        n = RazezAraruz::Vector3{(yz * xz - xy * zz) / dy, 1.0f, (xy * xz - yz * xx) / dy};
    else
        n = RazezAraruz::Vector3{(yz * xy - xz * yy) / dz, (xy * xz - yz * xx) / dz, 1.0f};
    RazezAraruz::Plane plane{};
    plane.Construct(RazezAraruz::Vector3::Normalize(n), c);
    return plane;
}

template <class T>
T&& Identity(T&& x)
{
    return std::forward<T>(x);
}

// One ordinary console message: "a, b" from the two text forms.
template <class A, class B>
void LogPair(const A& a, const B& b)
{
    support_detail::WriteLog(ElementToText(a) + kPairSeparator + ElementToText(b));
}
} // namespace ZuvEvovado
