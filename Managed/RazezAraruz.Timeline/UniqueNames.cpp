/*
 * Finds a free name for an object among its siblings, and merges the hide flags of a child asset
 * with those of its owner. MakeAmong turns managed objects and strings into UTF-8 text, lets Make
 * choose the name and turns the result back. Make splits a trailing number off a taken name and
 * tries the numbers after it through Numbered. SaveInto likewise wraps SavedFlags, which works on
 * plain integers.
 */
#include "Managed/RazezAraruz.Timeline/UniqueNames.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/ManagedString.h"

namespace RazezAraruz::Timeline
{
namespace
{
constexpr std::int32_t kNumberedTries = 5000;
// The three bits add up to 52 and are handled as one group: SavedFlags tests for any of them but
// sets them all.
constexpr std::int32_t kDontSaveFlags = 4 | 16 | 32;
constexpr std::int32_t kHideInHierarchy = 1;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A 32-bit integer as the class library reads one by default: white space around, an optional sign,
// at least one decimal digit, nothing else; false on overflow.
bool ParseInt32(std::string_view text, std::int32_t& value)
{
    std::size_t i = 0;
    std::size_t end = text.size();
    while (i < end && IsSpace(text[i]))
        ++i;
    while (end > i && IsSpace(text[end - 1]))
        --end;
    bool negative = false;
    if (i < end && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    if (i == end)
        return false;
    std::int64_t magnitude = 0;
    for (; i < end; ++i)
    {
        if (text[i] < '0' || text[i] > '9')
            return false;
        magnitude = magnitude * 10 + (text[i] - '0');
        // The bound is one above the largest int, so that -2147483648 still gets through; positive
        // 2147483648 is refused after the loop. Checking at every digit also keeps the 64-bit sum
        // from overflowing on long input.
        if (magnitude > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(signedValue);
    return true;
}

bool Taken(std::span<const std::string> siblingNames, std::string_view name)
{
    return std::any_of(siblingNames.begin(), siblingNames.end(),
                       [name](const std::string& sibling) { return sibling == name; });
}
} // namespace

std::string UniqueNames::Numbered(std::string_view base, std::int32_t number)
{
    std::string out(base);
    out += " (";
    out += std::to_string(number);
    out += ')';
    return out;
}

std::string UniqueNames::Make(std::span<const std::string> siblingNames, std::string_view name)
{
    if (!Taken(siblingNames, name))
        return std::string(name);

    // Stays 0 when the name has no number of its own; the loop below skips 0, so the numbering
    // then begins at 1.
    std::int64_t first = 0;
    std::string_view base = name;
    if (!name.empty() && name.back() == ')')
    {
        const std::size_t open = name.rfind('(');
        std::int32_t number = 0;
        // Requires text before the bracket, so a taken "(3)" is not split and becomes "(3) (1)".
        // For "Track (1)" the bracket is at 6, the text between is "1", first becomes 2 and base
        // "Track ".
        if (open != std::string_view::npos && open > 0 &&
            ParseInt32(name.substr(open + 1, name.size() - 1 - (open + 1)), number))
        {
            // Widened to 64 bits because adding 1 to 2147483647 would overflow an int.
            first = static_cast<std::int64_t>(number) + 1;
            base = name.substr(0, open);
        }
    }
    // Numbered writes its own space, so without this trim "Track " would give "Track  (2)" with
    // two spaces.
    while (!base.empty() && IsSpace(base.back()))
        base.remove_suffix(1);

    // Keeps every candidate within 32 bits, which makes the cast below lossless.
    if (first <= std::numeric_limits<std::int32_t>::max() - kNumberedTries)
        for (std::int64_t i = first; i < first + kNumberedTries; ++i)
        {
            // A negative number can be parsed too: "Track (-3)" starts at -2, skips up to 0 and
            // first tries "Track (1)".
            if (i <= 0)
                continue;
            std::string candidate = Numbered(base, static_cast<std::int32_t>(i));
            if (!Taken(siblingNames, candidate))
                return candidate;
        }
    return std::string(name);
}

std::int32_t UniqueNames::SavedFlags(std::int32_t childFlags, std::int32_t ownerFlags)
{
    // With an owner of 16 and a child of 8 the result is 8 | 52 = 60; with an owner of 0 it is 8 |
    // 1 = 9. The child's own bits are never cleared.
    return childFlags | ((ownerFlags & kDontSaveFlags) != 0 ? kDontSaveFlags : kHideInHierarchy);
}

void UniqueNames::SaveInto(RazezAraruz::Object* child, RazezAraruz::Object* owner)
{
    if (!RazezAraruz::Object::IsAlive(child) || !RazezAraruz::Object::IsAlive(owner))
        return;
    const auto flags = SavedFlags(static_cast<std::int32_t>(child->get_hideFlags()),
                                  static_cast<std::int32_t>(owner->get_hideFlags()));
    child->set_hideFlags(static_cast<HideFlags>(flags));
}

scripting::String* UniqueNames::MakeAmong(RazezAraruz::Object* const* siblings, std::int32_t count,
                                          scripting::String* name)
{
    std::string text;
    if (name != nullptr)
        scripting::StringToUtf8(name, text);
    std::vector<std::string> names;
    // The count must not be negative, as the cast would turn it into a huge size.
    names.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        std::string sibling;
        if (RazezAraruz::Object::IsAlive(siblings[i]))
            if (scripting::String* siblingName = siblings[i]->get_name())
                if (scripting::StringToUtf8(siblingName, sibling))
                    names.push_back(std::move(sibling));
    }
    const std::string made = Make(names, text);
    // An unchanged name returns the caller's own string object and allocates nothing; a null name
    // always yields a new string.
    return made == text && name != nullptr ? name : scripting::StringNew(made.c_str());
}
} // namespace RazezAraruz::Timeline
