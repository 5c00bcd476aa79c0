// Every typed virtual family registered in the program (the game's and these tests' own fixtures),
// over every registered class of the family's roots or derived from them (an interface's table is
// filled by classes that need not share a base: each of those is a root of its own): each slot a class fills
// holds the body of a managed virtual registered with it, each managed virtual named like a slot of the
// family fills that slot, and an override keeps the managed name its base gave the slot.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace virtualfamilytests
{
struct Family
{
    std::size_t id;
    // The topmost registered class, which names the family.
    scripting::ClassRecord* root;
    // The registered classes without a registered ancestor in the family; every other registered
    // class derives from one of them.
    std::vector<scripting::ClassRecord*> roots;

    bool Covers(scripting::ClassRecord* klass) const
    {
        return std::any_of(roots.begin(), roots.end(),
                           [&](scripting::ClassRecord* r) { return scripting::ClassHasParent(klass, r); });
    }
};

std::string NameOf(scripting::ClassRecord* klass)
{
    const std::string space = scripting::ClassGetNamespace(klass);
    return space.empty() ? scripting::ClassGetName(klass) : space + "." + scripting::ClassGetName(klass);
}

void PrintTo(const Family& family, std::ostream* out)
{
    *out << "the family of " << NameOf(family.root);
}

// Families and their roots are known from the registrations made during static initialisation;
// nothing is described here (the parameters are made before the test environment starts).
std::vector<Family> Families()
{
    std::vector<Family> families;
    for (std::size_t id = 0; id < scripting::VirtualFamilyCount(); ++id)
    {
        const std::vector<scripting::ClassRecord*> classes = scripting::VirtualFamilyClasses(id);
        if (classes.empty())
            continue;
        scripting::ClassRecord* root = classes.front();
        for (scripting::ClassRecord* klass : classes)
            if (scripting::ClassHasParent(root, klass))
                root = klass;
        std::vector<scripting::ClassRecord*> roots;
        for (scripting::ClassRecord* klass : classes)
            if (std::none_of(classes.begin(), classes.end(),
                             [&](scripting::ClassRecord* other)
                             { return other != klass && scripting::ClassHasParent(klass, other); }))
                roots.push_back(klass);
        families.push_back(Family{id, root, roots});
    }
    return families;
}

void AddWithNested(scripting::ClassRecord* klass, std::vector<scripting::ClassRecord*>& out)
{
    out.push_back(klass);
    for (std::size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
        AddWithNested(scripting::ClassGetNestedType(klass, i), out);
}

// Every registered class of every image, nested ones included.
std::vector<scripting::ClassRecord*> AllClasses()
{
    std::vector<scripting::ClassRecord*> classes;
    for (std::size_t i = 0; i < scripting::ImageCount(); ++i)
    {
        scripting::ImageRecord* image = scripting::ImageAt(i);
        for (std::size_t j = 0; j < scripting::ImageGetClassCount(image); ++j)
            AddWithNested(scripting::ImageGetClass(image, j), classes);
    }
    return classes;
}

// The classes of the images and the family's own registered classes that no image lists (closed
// generic classes), each once.
std::vector<scripting::ClassRecord*> ClassesToCheck(const Family& family)
{
    std::vector<scripting::ClassRecord*> classes = AllClasses();
    for (scripting::ClassRecord* klass : scripting::VirtualFamilyClasses(family.id))
        if (std::find(classes.begin(), classes.end(), klass) == classes.end())
            classes.push_back(klass);
    return classes;
}

// The checks describe the classes they meet; a class that no test assembly of the program lists
// (a module's class nothing else uses) is described on first use, so every check runs once before
// the first test.
void WarmUpChecks()
{
    for (const Family& family : Families())
        for (scripting::ClassRecord* klass : ClassesToCheck(family))
            if (family.Covers(klass))
                scripting::VirtualTableProblems(family.id, klass);
}
[[maybe_unused]] const bool g_ChecksWarmedUp = enginetests::AddTestWarmUp(&WarmUpChecks);

class VirtualFamily : public ::testing::TestWithParam<Family>
{
};

TEST_P(VirtualFamily, EachSlotIsAManagedVirtualAndEachManagedVirtualFillsItsSlot)
{
    const Family& family = GetParam();
    std::size_t checked = 0;
    for (scripting::ClassRecord* klass : ClassesToCheck(family))
    {
        if (!family.Covers(klass))
            continue;
        ++checked;
        for (const std::string& problem : scripting::VirtualTableProblems(family.id, klass))
            ADD_FAILURE() << problem;
    }
    // The roots themselves at least; every class with registrations in the family derives from one.
    EXPECT_GE(checked, scripting::VirtualFamilyClasses(family.id).size());
}

INSTANTIATE_TEST_SUITE_P(All, VirtualFamily, ::testing::ValuesIn(Families()),
                         [](const ::testing::TestParamInfo<Family>& info)
                         {
                             // Two families (an interface's table beside a class's) may share
                             // their topmost class; the family's number tells them apart.
                             std::string name = NameOf(info.param.root) + "_" + std::to_string(info.param.id);
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

} // namespace virtualfamilytests

namespace
{
using virtualfamilytests::Families;
using virtualfamilytests::Family;
using virtualfamilytests::NameOf;

// The game's six families are among the parameters (so the test above cannot pass by finding none).
TEST(VirtualFamilies, TheGamesFamiliesAreFound)
{
    std::vector<std::string> roots;
    for (const Family& family : Families())
        roots.push_back(NameOf(family.root));
    for (const char* root : {"BoardBlock", "IceBlock", "TimedStep", "BallMove", "FallMove", "BlockView"})
        EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end()) << root;
}
} // namespace
