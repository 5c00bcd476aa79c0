#include "Runtime/Export/IcallRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Tests/Engine/EngineTestEnvironment.h"
#include "ScriptingRuntime/InternalCalls.h"

// Readable parameters in the test names' reports.
void PrintTo(const IcallEntry& entry, std::ostream* out)
{
    *out << entry.name << " as " << entry.typeText;
}

namespace scripting
{
void PrintTo(const InternalCallDeclaration& declaration, std::ostream* out)
{
    *out << declaration.signature;
}
} // namespace scripting

namespace
{
std::vector<IcallEntry> AllEntries()
{
    std::vector<IcallEntry> entries;
    for (size_t i = 0; i < GetIcallListCount(); ++i)
    {
        const IcallList list = GetIcallList(i);
        entries.insert(entries.end(), list.entries, list.entries + list.count);
    }
    return entries;
}

// "Ns.Class::member": a namespace-qualified class (nested types joined with '/'), two colons, a
// member name; no parameter list.
bool IsIcallName(std::string_view name)
{
    const size_t colons = name.find("::");
    if (colons == std::string_view::npos || name.find("::", colons + 2) != std::string_view::npos)
        return false;
    const std::string_view type = name.substr(0, colons);
    const std::string_view member = name.substr(colons + 2);
    if (type.empty() || member.empty() || type.find('.') == std::string_view::npos)
        return false;
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '`'; };
    for (size_t i = 0; i < type.size(); ++i)
        if (!plain(type[i]) &&
            !((type[i] == '.' || type[i] == '/') && i != 0 && i + 1 != type.size() && plain(type[i - 1])))
            return false;
    for (char c : member)
        if (!plain(c))
            return false;
    return true;
}

class IcallRegistryEntry : public ::testing::TestWithParam<IcallEntry>
{
};

TEST_P(IcallRegistryEntry, IsShapedOnceAndRegisteredWithItsType)
{
    const IcallEntry& entry = GetParam();
    EXPECT_TRUE(IsIcallName(entry.name)) << entry.name;
    size_t seen = 0;
    for (const IcallEntry& other : AllEntries())
        seen += std::string_view(other.name) == entry.name ? 1 : 0;
    EXPECT_EQ(seen, 1u) << entry.name << " is in the list once";
    EXPECT_EQ(reinterpret_cast<const void*>(scripting::InternalCallLookup(entry.name)), entry.function)
        << entry.name;
    EXPECT_STREQ(scripting::InternalCallLookupTypeText(entry.name), entry.typeText) << entry.name;
}

INSTANTIATE_TEST_SUITE_P(All, IcallRegistryEntry, ::testing::ValuesIn(AllEntries()),
                         [](const ::testing::TestParamInfo<IcallEntry>& info)
                         {
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// Every managed member declared through its slot resolves, by the exact text or the text before "(",
// to a function of the same type.
std::vector<scripting::InternalCallDeclaration> AllDeclarations()
{
    std::vector<scripting::InternalCallDeclaration> declarations;
    for (size_t i = 0; i < scripting::InternalCallDeclarationCount(); ++i)
        declarations.push_back(scripting::InternalCallDeclarationAt(i));
    return declarations;
}

class ManagedIcallSlot : public ::testing::TestWithParam<scripting::InternalCallDeclaration>
{
};

TEST_P(ManagedIcallSlot, ResolvesToAFunctionOfItsType)
{
    const scripting::InternalCallDeclaration& declaration = GetParam();
    const char* registered = scripting::InternalCallLookupTypeText(declaration.signature);
    EXPECT_EQ(scripting::InternalCallCheckTyped(declaration.signature, declaration.typeText()),
              scripting::InternalCallCheck::kResolved)
        << declaration.signature << ": called as " << declaration.typeText() << ", registered as "
        << (registered != nullptr ? registered : "(nothing)");
    EXPECT_NE(registered, nullptr) << declaration.signature << " is registered with its type";
}

INSTANTIATE_TEST_SUITE_P(All, ManagedIcallSlot, ::testing::ValuesIn(AllDeclarations()),
                         [](const ::testing::TestParamInfo<scripting::InternalCallDeclaration>& info)
                         {
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.signature; *c != '\0' && *c != '('; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(IcallRegistry, TheNameShapeTable)
{
    struct Case
    {
        const char* name;
        bool shaped;
    };
    const Case cases[] = {
        {"RazezAraruz.Mathf::NextPowerOfTwo", true},
        {"RazezAraruz.Experimental.Rendering.Outer/Inner::get_value", true},
        {"RazezAraruz.Vector3::Slerp_Injected", true},
        {"Mathf::NextPowerOfTwo", false},
        {"RazezAraruz.Mathf::NextPowerOfTwo(System.Int32)", false},
        {"RazezAraruz.Mathf:NextPowerOfTwo", false},
        {"RazezAraruz.Mathf::", false},
        {"RazezAraruz.Mathf::A::B", false},
        {".Mathf::A", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsIcallName(c.name), c.shaped) << c.name;
}

TEST(IcallRegistry, EmptyListsAreRefused)
{
    EXPECT_FALSE(AddIcallList("Empty", nullptr, 0));
    EXPECT_EQ(GetIcallList(GetIcallListCount()).entries, nullptr);
}
} // namespace
