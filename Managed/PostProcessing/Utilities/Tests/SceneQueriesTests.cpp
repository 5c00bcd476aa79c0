// The stack's lazy sequences: AllLoadedTypes against the runtime's own image records (the assembly
// list taken at the first call, each enumeration listing again, a failing assembly listed empty),
// and SceneComponents<T>'s breadth-first walk of the active scene against the tree the test built.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/SceneQueries.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

namespace posttests::fixtures
{
// The component the scene walks look for.
struct WalkProbe : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WalkProbe, RazezAraruz::MonoBehaviour)
};
} // namespace posttests::fixtures

SCRIPTING_CLASS(posttests::fixtures::WalkProbe, "PostTests", "WalkProbe", enginetests::kExportTestAssembly) {}

namespace posttests
{
namespace
{
using Vantorel::Post::EffectUtils;
using Vantorel::Post::LoadedTypeCursor;
using Vantorel::Post::LoadedTypeSequence;
using fixtures::WalkProbe;

std::string FullName(scripting::ClassRecord* klass)
{
    std::string name = scripting::ClassGetNamespace(klass);
    if (!name.empty())
        name += '.';
    name += scripting::ClassGetName(klass);
    return name;
}

std::vector<scripting::ClassRecord*> Walk(LoadedTypeCursor* cursor)
{
    std::vector<scripting::ClassRecord*> classes;
    while (cursor->MoveNext())
        classes.push_back(scripting::ClassFromSystemType(cursor->get_Current()));
    return classes;
}

// The image's types worked out from its records alone: each top-level class that is not a closed
// instantiation, followed by its nested types depth first.
void Expected(scripting::ClassRecord* klass, std::vector<scripting::ClassRecord*>& into)
{
    if (klass == nullptr || scripting::ClassIsInflated(klass))
        return;
    into.push_back(klass);
    for (std::size_t i = 0; i < scripting::ClassGetNestedTypeCount(klass); ++i)
        Expected(scripting::ClassGetNestedType(klass, i), into);
}
std::vector<scripting::ClassRecord*> ExpectedOf(std::size_t imageFrom, std::size_t imageTo,
                                                scripting::ImageRecord* skipped = nullptr)
{
    std::vector<scripting::ClassRecord*> classes;
    for (std::size_t i = imageFrom; i < imageTo; ++i)
    {
        scripting::ImageRecord* image = scripting::ImageAt(i);
        if (image == skipped)
            continue;
        for (std::size_t k = 0; k < scripting::ImageGetClassCount(image); ++k)
            Expected(scripting::ImageGetClass(image, k), classes);
    }
    return classes;
}

// A listing that fails for the stack's own assembly, as a listing that cannot load a type does.
scripting::Array* FailingForTheStack(scripting::ImageRecord* image)
{
    if (image == scripting::ImageFind(Vantorel::Post::kPostProcessingFileName))
        scripting::Raise(scripting::ExceptionNew(scripting::TypeLoadException::ManagedClass(), "no types"));
    return Vantorel::Post::querydetail::ImageTypes(image);
}

// The images a listing was asked for, in order.
std::vector<scripting::ImageRecord*> g_Asked;
scripting::Array* Recording(scripting::ImageRecord* image)
{
    g_Asked.push_back(image);
    return Vantorel::Post::querydetail::ImageTypes(image);
}

using LoadedTypesTest = PostUtilitiesTest;

TEST_F(LoadedTypesTest, EveryTypeOfEveryAssemblyInImageOrder)
{
    LoadedTypeSequence* types = EffectUtils::AllLoadedTypes();
    ASSERT_NE(types, nullptr);
    EXPECT_EQ(EffectUtils::AllLoadedTypes(), types) << "one sequence, made at the first call";
    const std::size_t images = static_cast<std::size_t>(types->assemblyCount);
    ASSERT_LE(images, scripting::ImageCount());
    const std::vector<scripting::ClassRecord*> walked = Walk(types->GetEnumerator());
    EXPECT_EQ(walked, ExpectedOf(0, images));

    // The stack's own classes are there, its closed parameter forms are not.
    std::vector<std::string> names;
    for (scripting::ClassRecord* klass : walked)
    {
        names.push_back(FullName(klass));
        EXPECT_FALSE(scripting::ClassIsInflated(klass)) << FullName(klass);
    }
    for (const char* name : {"Vantorel.Post.EffectUtils", "Vantorel.Post.LoadedTypeSequence",
                             "Vantorel.Post.SceneComponentSequence`1", "PostTests.WalkProbe"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_EQ(std::find(walked.begin(), walked.end(), Vantorel::Post::SceneComponentSequence<WalkProbe>::ManagedClass()),
              walked.end());
}

TEST_F(LoadedTypesTest, TheAssemblyListIsTakenWhenTheSequenceIsMade)
{
    LoadedTypeSequence* types = LoadedTypeSequence::New(nullptr);
    EXPECT_EQ(static_cast<std::size_t>(types->assemblyCount), scripting::ImageCount());
    // The walk stops at the assemblies the sequence took: one made when fewer were loaded (the
    // stack's own assembly not yet among them) lists none of the later ones.
    std::size_t stackIndex = 0;
    while (scripting::ImageAt(stackIndex) != scripting::ImageFind(Vantorel::Post::kPostProcessingFileName))
        ASSERT_LT(++stackIndex, scripting::ImageCount());
    types->assemblyCount = static_cast<std::int32_t>(stackIndex);
    const std::vector<scripting::ClassRecord*> walked = Walk(types->GetEnumerator());
    EXPECT_EQ(walked, ExpectedOf(0, stackIndex));
    EXPECT_EQ(std::find(walked.begin(), walked.end(), EffectUtils::ManagedClass()), walked.end());
}

TEST_F(LoadedTypesTest, EachEnumerationListsTheAssembliesAgainWhenItGetsThere)
{
    g_Asked.clear();
    LoadedTypeSequence* types = LoadedTypeSequence::New(&Recording);
    LoadedTypeCursor* first = types->GetEnumerator();
    LoadedTypeCursor* second = types->GetEnumerator();
    EXPECT_NE(first, second);
    EXPECT_TRUE(g_Asked.empty()) << "nothing is listed before the first MoveNext";
    ASSERT_TRUE(first->MoveNext());
    ASSERT_FALSE(g_Asked.empty());
    // Only the images up to the first that has a type have been listed.
    for (std::size_t i = 0; i + 1 < g_Asked.size(); ++i)
        EXPECT_EQ(scripting::ArrayLength(Vantorel::Post::querydetail::ImageTypes(g_Asked[i])), 0u);
    const std::vector<scripting::ClassRecord*> rest = Walk(first);
    const std::vector<scripting::ImageRecord*> firstAsked = g_Asked;
    g_Asked.clear();
    const std::vector<scripting::ClassRecord*> again = Walk(second);
    EXPECT_EQ(g_Asked, firstAsked) << "the second enumeration lists every assembly again";
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(std::vector<scripting::ClassRecord*>(again.begin() + 1, again.end()), rest);
    // Finished cursors stay finished.
    EXPECT_FALSE(first->MoveNext());
    EXPECT_FALSE(second->MoveNext());
}

TEST_F(LoadedTypesTest, AnAssemblyWhoseTypesCannotBeListedIsListedEmpty)
{
    scripting::ImageRecord* stack = scripting::ImageFind(Vantorel::Post::kPostProcessingFileName);
    ASSERT_NE(stack, nullptr);
    LoadedTypeSequence* types = LoadedTypeSequence::New(&FailingForTheStack);
    std::vector<scripting::ClassRecord*> walked;
    ASSERT_EQ(Raised([&] { walked = Walk(types->GetEnumerator()); }), nullptr);
    EXPECT_EQ(walked, ExpectedOf(0, static_cast<std::size_t>(types->assemblyCount), stack));
    EXPECT_EQ(std::find(walked.begin(), walked.end(), EffectUtils::ManagedClass()), walked.end());

    scripting::Array* listed = LoadedTypeSequence::ListOrEmpty(&FailingForTheStack, stack);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(scripting::ArrayLength(listed), 0u);
    EXPECT_EQ(scripting::ObjectGetClass(listed), scripting::ArrayClassOf(scripting::SystemType::ManagedClass(), 1));
}

TEST_F(LoadedTypesTest, ResetIsRefusedAndDisposeEndsTheWalk)
{
    LoadedTypeCursor* cursor = EffectUtils::AllLoadedTypes()->GetEnumerator();
    ASSERT_TRUE(cursor->MoveNext());
    scripting::Exception* raised = Raised([&] { cursor->Reset(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NotSupportedException::ManagedClass());
    cursor->Dispose();
    EXPECT_FALSE(cursor->MoveNext());
}

// Every type's reflection object is made on its first request, and the walks' classes on their
// first use: one walk of each kind before the first test puts them in every test's baseline.
[[maybe_unused]] const bool g_LoadedTypesWarmUp = enginetests::AddTestWarmUp(
    []
    {
        class Warm : public enginetests::WarmUpRun<LoadedTypesTest>
        {
        protected:
            void Exercise() override
            {
                Walk(EffectUtils::AllLoadedTypes()->GetEnumerator());
                Walk(LoadedTypeSequence::New(&FailingForTheStack)->GetEnumerator());
                g_Asked.reserve(256);
            }
        } warm;
        warm.Run();
    });

class SceneComponentsTest : public PostObjectsTest
{
protected:
    RazezAraruz::GameObject* Make(const char* name, RazezAraruz::GameObject* parent = nullptr, bool probe = true)
    {
        GameObject* native = NewGameObject(name);
        if (native == nullptr)
        {
            ADD_FAILURE() << "no game object";
            return nullptr;
        }
        auto* wrapper = static_cast<RazezAraruz::GameObject*>(ManagedObjectForNative(native));
        if (parent != nullptr)
            wrapper->get_transform()->SetParent(parent->get_transform(), false);
        if (probe)
        {
            EXPECT_NE(AddScript(*native, WalkProbe::ManagedClass()), nullptr);
        }
        return wrapper;
    }
    template <class S>
    static std::vector<std::string> Names(S* cursor, int limit = 100)
    {
        std::vector<std::string> names;
        while (limit-- > 0 && cursor->MoveNext())
            names.push_back(Text(cursor->get_Current()->get_gameObject()->get_name()));
        return names;
    }
};

class SceneComponentsWarmUp : public enginetests::WarmUpRun<SceneComponentsTest>
{
protected:
    void Exercise() override
    {
        RazezAraruz::GameObject* root = Make("Warm");
        Make("WarmChild", root, false);
        Make("WarmGrandchild", Make("WarmChild2", root));
        Names(EffectUtils::SceneComponents<WalkProbe>()->GetEnumerator());
        RazezAraruz::Object::DestroyImmediate(root);
    }
};
[[maybe_unused]] const bool g_SceneComponentsWarmUp = enginetests::AddTestWarmUp(
    []
    {
        SceneComponentsWarmUp warm;
        warm.Run();
    });

TEST_F(SceneComponentsTest, BreadthFirstFromTheRootsSkippingObjectsWithoutTheComponent)
{
    struct Case
    {
        const char* name;
        bool markA1;
        bool markB;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"every object marked", true, true, {"A", "B", "A1", "A2", "B1", "A11"}},
        {"A1 unmarked: its child is still reached", false, true, {"A", "B", "A2", "B1", "A11"}},
        {"a root unmarked", true, false, {"A", "A1", "A2", "B1", "A11"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A, B; A1, A2 under A; B1 under B; A11 under A1.
        RazezAraruz::GameObject* a = Make("A");
        RazezAraruz::GameObject* b = Make("B", nullptr, c.markB);
        RazezAraruz::GameObject* a1 = Make("A1", a, c.markA1);
        Make("A2", a);
        Make("B1", b);
        Make("A11", a1);
        EXPECT_EQ(Names(EffectUtils::SceneComponents<WalkProbe>()->GetEnumerator()), c.expected);
        RazezAraruz::Object::DestroyImmediate(a);
        RazezAraruz::Object::DestroyImmediate(b);
    }
}

TEST_F(SceneComponentsTest, NothingIsReadUntilTheWalkStarts)
{
    auto* sequence = EffectUtils::SceneComponents<WalkProbe>();
    auto* early = sequence->GetEnumerator();
    EXPECT_EQ(early->get_Current(), nullptr);
    RazezAraruz::GameObject* root = Make("Root");
    Make("Child", root);
    // Both the cursor made before the objects and a second enumeration see them.
    EXPECT_EQ(Names(early), (std::vector<std::string>{"Root", "Child"}));
    EXPECT_EQ(Names(sequence->GetEnumerator()), (std::vector<std::string>{"Root", "Child"}));
    // After the end the walk stays finished.
    EXPECT_FALSE(early->MoveNext());
    scripting::Exception* raised = Raised([&] { early->Reset(); });
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NotSupportedException::ManagedClass());
}

TEST_F(SceneComponentsTest, AnEmptySceneYieldsNothing)
{
    Make("Bare", nullptr, false);
    EXPECT_TRUE(Names(EffectUtils::SceneComponents<WalkProbe>()->GetEnumerator()).empty());
}
} // namespace
} // namespace posttests
