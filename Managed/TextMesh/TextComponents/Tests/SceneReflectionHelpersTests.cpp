// The scene and reflection helpers: the breadth-first order, skipped and absent components, a
// second enumerator, Current and Reset, disposal inside a child walk, member paths and their
// errors, field and type attributes, and GetOrCreate.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Tests/UITestSupport.h"
#include "Managed/TextMesh/TextComponents/SceneReflectionHelpers.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace uitests
{
namespace
{
using TextMesh::ExpressionKind;
using TextMesh::ExpressionNode;
using TextMesh::MemberKind;

// The tests' own marker attribute and a type carrying it (its subclass does not declare it).
struct HelperMark : scripting::Attribute
{
    SCRIPTING_OBJECT(HelperMark, scripting::Attribute)
};
// MarkedRecord's registration adds HelperMark but not this mark, so asking that type for it takes
// the absent path of the attribute lookup.
struct OtherMark : scripting::Attribute
{
    SCRIPTING_OBJECT(OtherMark, scripting::Attribute)
};
// The members live in the .inc file, which is included three times under a different macro: here
// to declare them, then to define them, and last to register them. A member added there reaches
// all three stages, so none is written by hand here.
struct MarkedRecord : scripting::Object
{
    SCRIPTING_OBJECT(MarkedRecord, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/TextMesh/TextComponents/Tests/MarkedRecord.members.inc"
};
// Registered with an empty body, so its only link to HelperMark is through its base. That is what
// shows that a type attribute lookup does not climb to the base class.
struct DerivedRecord : MarkedRecord
{
    SCRIPTING_OBJECT(DerivedRecord, MarkedRecord)
};
// The component the walks look for.
struct WalkMark : RazezAraruz::MonoBehaviour
{
    SCRIPTING_OBJECT(WalkMark, RazezAraruz::MonoBehaviour)
};

using Sequence = TextMesh::SceneComponentSequence<WalkMark>;

// The class of the managed exception the call raised, or null when it returned.
template <class F>
scripting::ClassRecord* Caught(F&& call)
{
    // Only the wrapper that carries managed exceptions is caught; any other C++ exception passes
    // through to the test runner. The exact class is returned, so a comparison with a base class
    // of the thrown exception fails.
    try
    {
        call();
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        return scripting::ObjectGetClass(carrier.Get());
    }
    return nullptr;
}

// The walks start from the scene's roots, so the expected names and counts hold only while the
// test's own objects are the only ones carrying a WalkMark.
class SceneReflectionHelpersTest : public UITest
{
protected:
    // Adds exactly one WalkMark. A test that needs two on an object adds the second itself, and
    // one that needs none calls NewObject directly.
    RazezAraruz::GameObject* Marked(const char* name, RazezAraruz::GameObject* parent = nullptr)
    {
        RazezAraruz::GameObject* object = NewObject(name, parent);
        AddScriptTo<WalkMark>(object);
        return object;
    }
    // A, B; A1, A2 under A; B1 under B; A11 under A1; every one marked.
    void Tree()
    {
        // Creation order matters, since the tests expect siblings in the order they are made here.
        // The levels hold 2, 3 and 1 objects, which gives the 6 names, and the third step as the
        // first one below the roots, that other tests count on.
        RazezAraruz::GameObject* a = Marked("A");
        RazezAraruz::GameObject* b = Marked("B");
        RazezAraruz::GameObject* a1 = Marked("A1", a);
        Marked("A2", a);
        Marked("B1", b);
        Marked("A11", a1);
    }
    // The mark is dereferenced unchecked, so call this only after MoveNext returned true or after
    // asserting that Current is not null.
    static std::string NameOf(WalkMark* mark)
    {
        std::string name;
        scripting::StringToUtf8(mark->get_gameObject()->get_name(), name);
        return name;
    }
    // Goes on from wherever the cursor stands, so a partly advanced cursor yields only the rest.
    // The limit is tested before MoveNext, which turns an endless walk into a failed comparison
    // instead of a hang and takes no extra step once the limit is reached.
    static std::vector<std::string> Walk(Sequence* cursor, int limit = 100)
    {
        std::vector<std::string> names;
        while (limit-- > 0 && cursor->MoveNext())
            names.push_back(NameOf(cursor->get_Current()));
        return names;
    }
};

// The sequence reads its table inside the class template: each instance registers its fields, and
// the walk's positions stay unregistered.
TEST_F(SceneReflectionHelpersTest, EachSequenceInstanceRegistersItsTableFields)
{
    scripting::ClassRecord* klass = Sequence::ManagedClass();
    for (const char* field : {"pending", "roots", "rootObject", "rootComponent", "childWalk",
                              "childTransform", "childComponent", "currentComponent", "state"})
        EXPECT_NE(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
    // Keep these names in step with the template: a name that no longer exists also looks up as
    // null and would satisfy the check.
    for (const char* field : {"pendingHead", "rootIndex", "childIndex", "disposing"})
        EXPECT_EQ(scripting::ClassGetFieldFromName(klass, field), nullptr) << field;
}

TEST_F(SceneReflectionHelpersTest, TheWalkIsBreadthFirstFromTheRoots)
{
    Tree();
    Sequence* sequence = TextMesh::EnumerateSceneComponents<WalkMark>();
    EXPECT_EQ(sequence->state, Sequence::kFresh);
    Sequence* cursor = sequence->GetEnumerator();
    // The first enumerator is the sequence itself, not a copy, so stepping the cursor also changes
    // the state of the sequence.
    EXPECT_EQ(cursor, sequence);
    EXPECT_EQ(cursor->get_Current(), nullptr);
    // Both roots come before any child, and A11 comes last because it lies one level deeper. A
    // depth-first walk would give A, A1, A11, A2, B, B1 instead.
    EXPECT_EQ(Walk(cursor), (std::vector<std::string>{"A", "B", "A1", "A2", "B1", "A11"}));
    // After the end Current keeps the last one, and the walk stays finished.
    ASSERT_NE(cursor->get_Current(), nullptr);
    EXPECT_EQ(NameOf(cursor->get_Current()), "A11");
    EXPECT_FALSE(cursor->MoveNext());
    EXPECT_EQ(cursor->state, Sequence::kFinished);
}

TEST_F(SceneReflectionHelpersTest, ObjectsWithoutTheComponentStillLeadToTheirChildren)
{
    RazezAraruz::GameObject* bare = NewObject("Bare");
    Marked("Child", bare);
    RazezAraruz::GameObject* gone = Marked("Gone");
    // The immediate form removes the component before the walk begins; a plain Destroy would leave
    // it in place until the end of the frame.
    RazezAraruz::Object::DestroyImmediate(gone->GetComponent<WalkMark>());
    Marked("Under gone", gone);
    RazezAraruz::GameObject* twice = Marked("Twice");
    // The second WalkMark must not yield the object again: the walk takes one component per
    // object, so "Twice" is expected once.
    AddScriptTo<WalkMark>(twice);
    // Of the three roots only "Twice" has the component, so it comes first although it was made
    // last. The children of "Bare" and "Gone" follow on the next level.
    EXPECT_EQ(Walk(TextMesh::EnumerateSceneComponents<WalkMark>()->GetEnumerator()),
              (std::vector<std::string>{"Twice", "Child", "Under gone"}));
}

TEST_F(SceneReflectionHelpersTest, EverySecondEnumeratorWalksOnItsOwn)
{
    Tree();
    Sequence* sequence = TextMesh::EnumerateSceneComponents<WalkMark>();
    Sequence* first = sequence->GetEnumerator();
    Sequence* second = sequence->GetEnumerator();
    EXPECT_EQ(first, sequence);
    EXPECT_NE(second, sequence);
    ASSERT_TRUE(first->MoveNext());
    ASSERT_TRUE(first->MoveNext());
    EXPECT_EQ(Walk(second).size(), 6u);
    // The first cursor had already passed A and B, so 6 - 2 = 4 names remain. The full walk of the
    // second cursor in between must not have moved it.
    EXPECT_EQ(Walk(first).size(), 4u);
    // A fresh sequence stepped without an enumerator ends; then it hands out a separate cursor.
    Sequence* direct = TextMesh::EnumerateSceneComponents<WalkMark>();
    EXPECT_FALSE(direct->MoveNext());
    Sequence* later = direct->GetEnumerator();
    EXPECT_NE(later, direct);
    EXPECT_EQ(Walk(later).size(), 6u);
    EXPECT_EQ(Caught([&] { later->Reset(); }), scripting::NotSupportedException::ManagedClass());
}

TEST_F(SceneReflectionHelpersTest, DisposingInsideAChildWalkEndsIt)
{
    Tree();
    // The step counts stop the walk at different points: 0 is before the start, 1 is at root A, 3
    // is at A1, the first child, and 5 is at B1. With two roots, the child walk is open from the
    // third step on.
    for (int steps : {0, 1, 3, 5})
    {
        Sequence* cursor = TextMesh::EnumerateSceneComponents<WalkMark>()->GetEnumerator();
        for (int i = 0; i < steps; ++i)
            ASSERT_TRUE(cursor->MoveNext());
        const bool inChildWalk = cursor->state == Sequence::kInChildWalk;
        EXPECT_EQ(inChildWalk, steps >= 3) << steps;
        cursor->Dispose();
        EXPECT_EQ(cursor->childWalk, nullptr) << steps;
        EXPECT_FALSE(cursor->MoveNext()) << steps;
        // A second Dispose must be harmless and leave the sequence finished.
        cursor->Dispose();
        EXPECT_EQ(cursor->state, Sequence::kFinished);
    }
}

TEST_F(SceneReflectionHelpersTest, MemberPathsSpellTheAccessesFromTheParameterOut)
{
    scripting::ClassRecord* k = MarkedRecord::ManagedClass();
    // The initializers give the kind, the member name, the member kind, the class and the inner
    // expression. Nodes point at their inner node by address, so each one needs to be a named
    // local that outlives its users.
    const ExpressionNode x{ExpressionKind::kParameter, nullptr, MemberKind::kOther, nullptr, nullptr};
    const ExpressionNode xa{ExpressionKind::kMemberAccess, "a", MemberKind::kField, k, &x};
    const ExpressionNode xab{ExpressionKind::kMemberAccess, "b", MemberKind::kProperty, k, &xa};
    const ExpressionNode xabc{ExpressionKind::kMemberAccess, "c", MemberKind::kField, k, &xab};
    // A call inside the chain ends the path: in callB only the access outside the call is spelled,
    // giving "b". A null inner expression, as in staticA, ends it too.
    const ExpressionNode call{ExpressionKind::kCall, nullptr, MemberKind::kOther, nullptr, &x};
    const ExpressionNode callB{ExpressionKind::kMemberAccess, "b", MemberKind::kField, k, &call};
    const ExpressionNode staticA{ExpressionKind::kMemberAccess, "a", MemberKind::kField, k, nullptr};
    // The member access lies under the conversion and is not looked for there, so this body throws
    // just as the bare parameter does.
    const ExpressionNode convert{ExpressionKind::kConvert, nullptr, MemberKind::kOther, nullptr, &xa};
    struct Case
    {
        const ExpressionNode* body;
        const char* path; // null: InvalidOperationException
    };
    const Case cases[] = {{&xa, "a"},      {&xabc, "a.b.c"}, {&callB, "b"},
                          {&staticA, "a"}, {&x, nullptr},    {&convert, nullptr}};
    for (const Case& c : cases)
    {
        const ExpressionNode lambda{ExpressionKind::kLambda, nullptr, MemberKind::kOther, nullptr, c.body};
        if (c.path == nullptr)
        {
            EXPECT_EQ(Caught([&] { TextMesh::GetMemberPath(lambda); }),
                      scripting::InvalidOperationException::ManagedClass());
            continue;
        }
        std::string path;
        scripting::StringToUtf8(TextMesh::GetMemberPath(lambda), path);
        EXPECT_EQ(path, c.path);
    }
}

TEST_F(SceneReflectionHelpersTest, FieldAndTypeAttributesComeFromTheDeclarations)
{
    scripting::ClassRecord* k = MarkedRecord::ManagedClass();
    const ExpressionNode x{ExpressionKind::kParameter, nullptr, MemberKind::kOther, nullptr, nullptr};
    const ExpressionNode marked{ExpressionKind::kMemberAccess, "marked", MemberKind::kField, k, &x};
    const ExpressionNode plain{ExpressionKind::kMemberAccess, "plain", MemberKind::kField, k, &x};
    // Same name and class as the field above; only the member kind differs, and that alone must
    // make the lookup fail.
    const ExpressionNode property{ExpressionKind::kMemberAccess, "marked", MemberKind::kProperty, k, &x};
    const ExpressionNode missing{ExpressionKind::kMemberAccess, "nothing", MemberKind::kField, k, &x};
    const ExpressionNode lambda{ExpressionKind::kLambda, nullptr, MemberKind::kOther, nullptr, &marked};
    // A lambda is unwrapped; a bare member access is taken as it is.
    for (const ExpressionNode* e : {&lambda, &marked})
    {
        scripting::Array* attributes = TextMesh::GetFieldAttributes(*e);
        ASSERT_EQ(scripting::ArrayLength(attributes), 1u);
        EXPECT_EQ(scripting::ObjectGetClass(scripting::ArrayData<scripting::Object*>(attributes)[0]),
                  HelperMark::ManagedClass());
    }
    // A field without attributes gives an empty array, not an exception; only a member that is not
    // a field of the class throws.
    EXPECT_EQ(scripting::ArrayLength(TextMesh::GetFieldAttributes(plain)), 0u);
    EXPECT_EQ(Caught([&] { TextMesh::GetFieldAttributes(property); }),
              scripting::InvalidCastException::ManagedClass());
    EXPECT_EQ(Caught([&] { TextMesh::GetFieldAttributes(missing); }),
              scripting::InvalidCastException::ManagedClass());
    // The exception differs here because a parameter is no member access at all, so the failure
    // comes before any field is looked up.
    EXPECT_EQ(Caught([&] { TextMesh::GetFieldAttributes(x); }),
              scripting::InvalidOperationException::ManagedClass());

    HelperMark* mark = TextMesh::GetTypeAttribute<HelperMark>(k);
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(mark), HelperMark::ManagedClass());
    // Not inherited, and absent: IndexOutOfRangeException.
    EXPECT_EQ(Caught([] { TextMesh::GetTypeAttribute<HelperMark>(DerivedRecord::ManagedClass()); }),
              scripting::IndexOutOfRangeException::ManagedClass());
    EXPECT_EQ(Caught([&] { TextMesh::GetTypeAttribute<OtherMark>(k); }),
              scripting::IndexOutOfRangeException::ManagedClass());
}

TEST_F(SceneReflectionHelpersTest, GetOrCreateMakesTheObjectOnce)
{
    MarkedRecord* slot = nullptr;
    MarkedRecord* made = TextMesh::GetOrCreate(slot);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(slot, made);
    EXPECT_EQ(TextMesh::GetOrCreate(slot), made);
    MarkedRecord* filled = static_cast<MarkedRecord*>(scripting::ObjectNew(MarkedRecord::ManagedClass()));
    // The slot is passed by reference and may be written, so a copy goes in and the original
    // pointer stays for the comparison.
    MarkedRecord* other = filled;
    EXPECT_EQ(TextMesh::GetOrCreate(other), filled);
}

// The sequence's class records and the attribute lookups' first use stay for the process.
class SceneReflectionHelpersWarmUp : public WarmUpRun<SceneReflectionHelpersTest>
{
protected:
    // Takes the throwing lookups as well as the successful ones, since both have first-use costs.
    // Caught keeps the expected exceptions from ending the run, and its result is not needed.
    void Exercise() override
    {
        Tree();
        Sequence* sequence = TextMesh::EnumerateSceneComponents<WalkMark>();
        Walk(sequence->GetEnumerator());
        // This call gets a separate cursor, because the first one already took the sequence
        // itself, so both ways of handing out an enumerator are run.
        Walk(sequence->GetEnumerator());
        scripting::ClassRecord* k = MarkedRecord::ManagedClass();
        const ExpressionNode marked{ExpressionKind::kMemberAccess, "marked", MemberKind::kField, k, nullptr};
        TextMesh::GetFieldAttributes(marked);
        TextMesh::GetTypeAttribute<HelperMark>(k);
        Caught([] { TextMesh::GetTypeAttribute<HelperMark>(DerivedRecord::ManagedClass()); });
        Caught([&] { TextMesh::GetTypeAttribute<OtherMark>(k); });
        Caught([] { ResetFresh(); });
    }
    static void ResetFresh() { TextMesh::EnumerateSceneComponents<WalkMark>()->Reset(); }
};

void RunSceneReflectionHelpersWarmUp()
{
    SceneReflectionHelpersWarmUp warm;
    warm.Run();
}
// The initializer does the work by registering the warm-up during static initialization; nothing
// in this file reads the value.
const bool g_SceneReflectionHelpersWarmUpAdded = enginetests::AddTestWarmUp(&RunSceneReflectionHelpersWarmUp);
} // namespace
} // namespace uitests

using uitests::DerivedRecord;
using uitests::HelperMark;
using uitests::MarkedRecord;
using uitests::OtherMark;
using uitests::WalkMark;

// These registrations stand at global scope, which is why the using declarations above bring the
// types out of their namespace.
SCRIPTING_CLASS(HelperMark, "TextMeshFixture", "HelperMark", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(OtherMark, "TextMeshFixture", "OtherMark", enginetests::kExportTestAssembly) {}
namespace uitests
{
namespace
{
// Included inside the namespaces that hold the struct, because members defined outside a class
// must be defined in a namespace that encloses it.
#define SCRIPTING_MEMBERS_DEFINE MarkedRecord
#include "Managed/TextMesh/TextComponents/Tests/MarkedRecord.members.inc"
} // namespace
} // namespace uitests

SCRIPTING_CLASS(MarkedRecord, "TextMeshFixture", "MarkedRecord", enginetests::kExportTestAssembly)
{
    // Attaches the mark to the type itself, separately from the one on the "marked" field;
    // GetTypeAttribute depends on this line.
    builder.Attribute<HelperMark>();
    using namespace uitests;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/TextMesh/TextComponents/Tests/MarkedRecord.members.inc"
}
// Leave the body without an Attribute call: a mark declared here would make the lookup succeed
// that the test expects to throw.
SCRIPTING_CLASS(DerivedRecord, "TextMeshFixture", "DerivedRecord", enginetests::kExportTestAssembly) {}
SCRIPTING_CLASS(WalkMark, "TextMeshFixture", "WalkMark", enginetests::kExportTestAssembly) {}
