// ResolveFieldOwner over a small chain of objects: one segment answers the root, more segments the
// owner of the last field (private fields and value-typed ones included), and a missing field or a
// null link raises NullReferenceException.

#include <gtest/gtest.h>

#include <functional>

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"

namespace posttests::fixtures
{
// Settings -> group -> parameter, as a settings asset holds its parameter objects.
struct OwnerLeaf : scripting::Object
{
    SCRIPTING_OBJECT(OwnerLeaf, scripting::Object)
    float value;
};
struct OwnerGroup : scripting::Object
{
    SCRIPTING_OBJECT(OwnerGroup, scripting::Object)
    OwnerLeaf* leaf;
    RazezAraruz::Vector2 offset;
};
struct OwnerRoot : scripting::Object
{
    SCRIPTING_OBJECT(OwnerRoot, scripting::Object)
    OwnerGroup* group;
};
} // namespace posttests::fixtures

SCRIPTING_CLASS(posttests::fixtures::OwnerLeaf, "PostTests", "OwnerLeaf", enginetests::kExportTestAssembly)
{
    builder.Field<&posttests::fixtures::OwnerLeaf::value>("value");
}
SCRIPTING_CLASS(posttests::fixtures::OwnerGroup, "PostTests", "OwnerGroup", enginetests::kExportTestAssembly)
{
    builder.Field<&posttests::fixtures::OwnerGroup::leaf>("leaf", scripting::kFieldPrivate);
    builder.Field<&posttests::fixtures::OwnerGroup::offset>("offset");
}
SCRIPTING_CLASS(posttests::fixtures::OwnerRoot, "PostTests", "OwnerRoot", enginetests::kExportTestAssembly)
{
    builder.Field<&posttests::fixtures::OwnerRoot::group>("group");
}

namespace posttests
{
namespace
{
using Vantorel::Post::EffectUtils;
using namespace fixtures;
using ResolveFieldOwnerTest = PostUtilitiesTest;

template <class T>
T* Make()
{
    return static_cast<T*>(scripting::ObjectNew(T::ManagedClass()));
}

TEST_F(ResolveFieldOwnerTest, AnswersTheOwnerOfThePathsLastField)
{
    OwnerRoot* root = Make<OwnerRoot>();
    root->group = Make<OwnerGroup>();
    root->group->leaf = Make<OwnerLeaf>();
    root->group->offset = RazezAraruz::Vector2{2.0f, -1.0f};
    struct Case
    {
        const char* path;
        scripting::Object* owner;
    };
    // "a.b.c" answers root.a.b, the object whose field c the path names.
    const Case cases[] = {
        {"value", root}, {"group.leaf", root->group}, {"group.leaf.value", root->group->leaf}};
    for (const Case& c : cases)
        EXPECT_EQ(EffectUtils::ResolveFieldOwner(scripting::StringNew(c.path), root), c.owner) << c.path;
    // A value-typed owner is answered boxed.
    scripting::Object* boxed = EffectUtils::ResolveFieldOwner(scripting::StringNew("group.offset.x"), root);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(boxed), scripting::ManagedClassOf<RazezAraruz::Vector2>::Get());
}

TEST_F(ResolveFieldOwnerTest, AMissingFieldOrANullLinkRaisesNullReference)
{
    OwnerRoot* root = Make<OwnerRoot>();
    root->group = Make<OwnerGroup>();
    const std::function<void()> calls[] = {
        [&] { EffectUtils::ResolveFieldOwner(scripting::StringNew("missing.value"), root); },
        [&]
        { EffectUtils::ResolveFieldOwner(scripting::StringNew("group.leaf.value.x"), root); }, // leaf is null
        [&] { EffectUtils::ResolveFieldOwner(scripting::StringNew("group.leaf"), nullptr); }};
    for (const auto& call : calls)
    {
        scripting::Exception* raised = Raised(call);
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::NullReferenceException::ManagedClass());
    }
}
} // namespace
} // namespace posttests
