#pragma once
// Unique track names among siblings and the hide flags a sub-asset takes from its owner.
//
// Make returns the name itself when no sibling bears it, otherwise the first free numbered form
// "Name (N)". A name that already ends in a parenthesised number continues from the next number, so
// asking again for a taken "Track (1)" gives "Track (2)", not "Track (1) (1)". Comparison is ordinal
// (byte-wise on UTF-8, which orders and matches as UTF-16 code units do for equality).
//
// Threads: any (no state).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace RazezAraruz
{
struct Object;
}
namespace scripting
{
struct String;
template <class T>
struct List;
} // namespace scripting

namespace RazezAraruz::Timeline
{
struct UniqueNames
{
    // The names of the siblings (absent siblings are left out by the caller). When every one of 5000
    // numbered forms is taken, or the number would pass the 32-bit range, the name comes back unchanged.
    static std::string Make(std::span<const std::string> siblingNames, std::string_view name);
    // "base (number)": the form Make writes and reads back.
    static std::string Numbered(std::string_view base, std::int32_t number);
    // The flags a child sub-asset is saved with: the don't-save group (52) when the owner's flags
    // share a bit with it, otherwise hidden in the hierarchy (1), added to the child's own.
    static std::int32_t SavedFlags(std::int32_t childFlags, std::int32_t ownerFlags);
    // The object form: the child's hide flags take SavedFlags from the owner's (a null child or owner
    // changes nothing).
    static void SaveInto(RazezAraruz::Object* child, RazezAraruz::Object* owner);
    // Make over the object names of a list of objects (null entries and objects without a native
    // object bear no name).
    template <class T>
    static scripting::String* Make(scripting::List<T*>* siblings, scripting::String* name);
    static scripting::String* MakeAmong(RazezAraruz::Object* const* siblings, std::int32_t count,
                                        scripting::String* name);
};

template <class T>
scripting::String* UniqueNames::Make(scripting::List<T*>* siblings, scripting::String* name)
{
    if (siblings == nullptr)
        return MakeAmong(nullptr, 0, name);
    return MakeAmong(reinterpret_cast<RazezAraruz::Object* const*>(siblings->Data()), siblings->GetCount(),
                     name);
}
} // namespace RazezAraruz::Timeline
