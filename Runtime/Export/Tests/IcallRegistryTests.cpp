#include "Runtime/Export/IcallRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "ScriptingRuntime/InternalCalls.h"
#include "Tests/Engine/EngineTestEnvironment.h"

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

// "Ns.Class::member(Type,Type)": a name as above, then the parameter list without blanks; each type a
// dotted name (nested types joined with '/'), optionally followed by array ranks ("[]", "[,]") and one
// '&' or '*'.
bool IsParameterText(std::string_view type)
{
    size_t end = type.size();
    if (end != 0 && (type[end - 1] == '&' || type[end - 1] == '*'))
        --end;
    while (end != 0 && type[end - 1] == ']')
    {
        const size_t open = type.rfind('[', end - 1);
        if (open == std::string_view::npos ||
            type.substr(open + 1, end - open - 2).find_first_not_of(',') != std::string_view::npos)
            return false;
        end = open;
    }
    const std::string_view name = type.substr(0, end);
    auto plain = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '`'; };
    if (name.empty() || !plain(name.front()) || !plain(name.back()))
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (!plain(name[i]) && !((name[i] == '.' || name[i] == '/') && plain(name[i - 1])))
            return false;
    return true;
}

bool IsSignatureText(std::string_view text)
{
    const size_t open = text.find('(');
    if (open == std::string_view::npos || text.back() != ')' || !IsIcallName(text.substr(0, open)))
        return false;
    std::string_view parameters = text.substr(open + 1, text.size() - open - 2);
    if (parameters.empty())
        return true;
    while (true)
    {
        const size_t comma = parameters.find(',');
        // A comma inside an array rank belongs to the type.
        const size_t rank = parameters.find('[');
        size_t cut = comma;
        if (comma != std::string_view::npos && rank != std::string_view::npos && rank < comma)
        {
            const size_t close = parameters.find(']', rank);
            if (close == std::string_view::npos)
                return false;
            cut = parameters.find(',', close);
        }
        if (!IsParameterText(parameters.substr(0, cut)))
            return false;
        if (cut == std::string_view::npos)
            return true;
        parameters.remove_prefix(cut + 1);
    }
}

std::vector<scripting::InternalCallDeclaration> AllDeclarations(bool later)
{
    std::vector<scripting::InternalCallDeclaration> declarations;
    const size_t count =
        later ? scripting::InternalCallLaterDeclarationCount() : scripting::InternalCallDeclarationCount();
    for (size_t i = 0; i < count; ++i)
        declarations.push_back(later ? scripting::InternalCallLaterDeclarationAt(i)
                                     : scripting::InternalCallDeclarationAt(i));
    return declarations;
}

// How often the text is declared, in both lists together.
size_t DeclarationsOf(std::string_view signature)
{
    size_t seen = 0;
    for (bool later : {false, true})
        for (const scripting::InternalCallDeclaration& declaration : AllDeclarations(later))
            seen += signature == declaration.signature ? 1 : 0;
    return seen;
}

// Whether the registration list holds an entry the text resolves to (its name is the text before "(").
bool InRegistrationList(std::string_view signature)
{
    const std::string_view name = signature.substr(0, signature.find('('));
    for (const IcallEntry& entry : AllEntries())
        if (name == entry.name || signature == entry.name)
            return true;
    return false;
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

// Every managed member declared through its slot has a well-formed text declared once and resolves,
// by the exact text or the text before "(", to a function of the same type.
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
    EXPECT_TRUE(IsSignatureText(declaration.signature)) << declaration.signature;
    EXPECT_EQ(DeclarationsOf(declaration.signature), 1u) << declaration.signature << " is declared once";
}

INSTANTIATE_TEST_SUITE_P(All, ManagedIcallSlot, ::testing::ValuesIn(AllDeclarations(false)),
                         [](const ::testing::TestParamInfo<scripting::InternalCallDeclaration>& info)
                         {
                             std::string name = std::to_string(info.index) + "_";
                             for (const char* c = info.param.signature; *c != '\0' && *c != '('; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A slot whose native comes with a later part of the engine: its text is well formed and declared
// once, and no binding registers it yet (a binding that does makes it a slot to declare with the
// others, which the check above then holds to its type). One table over every later slot: each
// check is a lookup, so a process per slot would cost more than the checks.
TEST(ManagedLaterIcallSlots, AreShapedDeclaredOnceAndNotYetBound)
{
    const std::vector<scripting::InternalCallDeclaration> declarations = AllDeclarations(true);
    ASSERT_FALSE(declarations.empty());
    for (const scripting::InternalCallDeclaration& declaration : declarations)
    {
        SCOPED_TRACE(declaration.signature);
        EXPECT_TRUE(IsSignatureText(declaration.signature)) << declaration.signature;
        EXPECT_NE(declaration.typeText(), nullptr);
        EXPECT_EQ(DeclarationsOf(declaration.signature), 1u) << declaration.signature << " is declared once";
        EXPECT_FALSE(InRegistrationList(declaration.signature))
            << declaration.signature << " has a binding: declare it with SCRIPTING_INTERNAL_CALL";
    }
}

TEST(IcallRegistry, TheSignatureShapeTable)
{
    struct Case
    {
        const char* text;
        bool shaped;
    };
    const Case cases[] = {
        {"RazezAraruz.Mathf::NextPowerOfTwo(System.Int32)", true},
        {"RazezAraruz.Renderer::get_enabled()", true},
        {"RazezAraruz.Renderer::SetMaterialArray(RazezAraruz.Material[])", true},
        {"RazezAraruz.RectOffset::Remove_Injected(RazezAraruz.Rect&,RazezAraruz.Rect&)", true},
        {"RazezAraruz.Texture2D::SetPixels(System.Int32,RazezAraruz.Color[,],System.Int32)", true},
        {"RazezAraruz.Experimental.Rendering.Outer/Inner::Get(Outer/Inner&)", true},
        {"RazezAraruz.Mathf::NextPowerOfTwo", false},
        {"RazezAraruz.Mathf::NextPowerOfTwo(System.Int32", false},
        {"RazezAraruz.Mathf::Max(System.Int32, System.Int32)", false},
        {"RazezAraruz.Mathf::Max(System.Int32,)", false},
        {"RazezAraruz.Mathf::Max(,System.Int32)", false},
        {"RazezAraruz.Mathf::Max(System.Int32&&)", false},
        {"RazezAraruz.Mathf::Max(System..Int32)", false},
        {"RazezAraruz.Mathf::Max(System.Int32[x])", false},
        {"Mathf::Max(System.Int32)", false},
        {"RazezAraruz.Mathf::Max(System.Int32)()", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSignatureText(c.text), c.shaped) << c.text;
}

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

// Every binding unit and member table adds a list during static initialisation; a full table would
// drop the later ones' natives, so the program's lists must all have found room.
TEST(IcallRegistry, EveryListOfTheProgramFoundRoom)
{
    EXPECT_LT(GetIcallListCount(), kMaxIcallLists);
    std::size_t memberTables = 0;
    for (size_t i = 0; i < GetIcallListCount(); ++i)
        memberTables += std::string_view(GetIcallList(i).unit).find('.') != std::string_view::npos ? 1 : 0;
    EXPECT_GT(memberTables, 0u) << "member tables list their natives as lists named after their class";
}
} // namespace
