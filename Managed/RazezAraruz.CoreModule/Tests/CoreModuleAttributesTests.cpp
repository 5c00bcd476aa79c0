// The core module's attribute classes as reflection makes them (constructor defaults, the type
// rule's text form), EngineStack<T>, and AttributeHelperEngine's four queries invoked by name as the
// engine invokes them, over a small hierarchy of fixture script classes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMonoBehaviour.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingDomain.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace attributefixtures
{
// Each registration below passes this name and the namespace, so a lookup by name needs both
// strings to match what was registered.
inline constexpr const char* kAssembly = "CoreModuleAttributesTests.dll";
inline constexpr const char* kNamespace = "AttributeFixtures";

// Declares a script class with no members of its own. The base goes both to C++ and to
// SCRIPTING_OBJECT from one argument, so the two hierarchies cannot drift apart. A base has to be
// listed before the classes derived from it. Attributes are not given here: REGISTER_FIXTURE
// attaches them later under the same type name.
#define FIXTURE_CLASS(Type, Base)                                                                            \
    struct Type : Base                                                                                       \
    {                                                                                                        \
        SCRIPTING_OBJECT(Type, Base)                                                                         \
    };
// Components the requirements name.
FIXTURE_CLASS(PartA, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(PartB, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(PartC, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(Plain, RazezAraruz::MonoBehaviour)
// One per object.
FIXTURE_CLASS(SingleBase, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(SingleMiddle, SingleBase)
FIXTURE_CLASS(SingleLeaf, SingleMiddle)
FIXTURE_CLASS(SingleOnlyLeaf, Plain)
// Requirements.
FIXTURE_CLASS(RequiresOne, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(RequiresTwoBase, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(RequiresOneDerived, RequiresTwoBase)
FIXTURE_CLASS(RequiresTwice, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(RequiresOneOnPlainChild, Plain)
FIXTURE_CLASS(InheritsRequirement, RequiresOne)
// Edit mode and order.
FIXTURE_CLASS(EditBase, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(EditDerived, EditBase)
FIXTURE_CLASS(OrderBase, RazezAraruz::MonoBehaviour)
FIXTURE_CLASS(OrderDerived, OrderBase)
FIXTURE_CLASS(OrderOwn, OrderBase)
#undef FIXTURE_CLASS

// A game script's fields and methods carrying the field and method attributes.
struct Decorated : RazezAraruz::MonoBehaviour
{
    // The members come from an include file that is read three times: here to declare them, below
    // the struct to define them, and inside the class registration to register them. The macro
    // defined just before the include picks the pass, so a member's details belong in that one
    // file.
    SCRIPTING_OBJECT(Decorated, RazezAraruz::MonoBehaviour)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.CoreModule/Tests/Decorated.members.inc"
};
// The tests reach this method and the two below through reflection to read their attributes and
// never call them, so the bodies can stay empty. What matters is the name and that the method
// exists.
inline scripting::Object* Decorated::Find(scripting::SystemType*)
{
    return nullptr;
}
inline void Decorated::Callback() {}
inline void Decorated::Named() {}

// The speed field's four attributes, in the order they are listed on it.
scripting::FieldRecord& DecorateSpeed(scripting::FieldRecord& field)
{
    using namespace RazezAraruz;
    // The order of these four calls is checked. Reflection has to give the attributes back as they
    // were added, so the header (second) must come before the range (fourth) when just the
    // property attributes are asked for.
    scripting::AddAttribute<SerializeField>(field);
    scripting::AddAttribute<FieldHeaderAttribute>(field, "Ball");
    scripting::AddAttribute<FormerlySerializedAsAttribute>(field, "m_UseSineMovement");
    // Hands back the field record from the last call, so the caller can go on working with the
    // same field. The integer 0 becomes the range's float minimum, which the test reads as 0.0f.
    return scripting::AddAttribute<FieldRangeAttribute>(field, 0, 1.5f);
}

// In this pass the macro's value names the class that owns the members being defined.
#define SCRIPTING_MEMBERS_DEFINE Decorated
#include "Managed/RazezAraruz.CoreModule/Tests/Decorated.members.inc"
} // namespace attributefixtures

using namespace attributefixtures;
using RazezAraruz::DefaultExecutionOrder;
using RazezAraruz::RequiresComponents;
using RazezAraruz::RunsInEditMode;
using RazezAraruz::SingleComponentPerObject;

// Whatever follows the type becomes the body of the registration, where builder is in scope. That
// is why the statements passed in carry their own semicolons, and why a fixture without attributes
// passes nothing. The stringized type name is the managed class name, which the required-component
// test compares against texts such as PartA.
#define REGISTER_FIXTURE(Type, ...)                                                                          \
    SCRIPTING_CLASS(attributefixtures::Type, kNamespace, #Type, kAssembly)                                   \
    {                                                                                                        \
        __VA_ARGS__                                                                                          \
    }
// Which fixtures lack attributes matters as much as which have them. SingleLeaf,
// InheritsRequirement, EditDerived and OrderDerived carry none, so a right answer for them has to
// come from a base. RequiresTwice puts a null ahead of PartB in its second attribute, so a query
// that stopped at the first empty entry would miss PartB.
REGISTER_FIXTURE(PartA)
REGISTER_FIXTURE(PartB)
REGISTER_FIXTURE(PartC)
REGISTER_FIXTURE(Plain)
REGISTER_FIXTURE(SingleBase, builder.Attribute<SingleComponentPerObject>();)
REGISTER_FIXTURE(SingleMiddle, builder.Attribute<SingleComponentPerObject>();)
REGISTER_FIXTURE(SingleLeaf)
REGISTER_FIXTURE(SingleOnlyLeaf, builder.Attribute<SingleComponentPerObject>();)
REGISTER_FIXTURE(RequiresOne, builder.Attribute<RequiresComponents>(PartA::ManagedClass());)
REGISTER_FIXTURE(RequiresTwoBase,
                 builder.Attribute<RequiresComponents>(PartA::ManagedClass(), PartB::ManagedClass());)
REGISTER_FIXTURE(RequiresOneDerived, builder.Attribute<RequiresComponents>(PartC::ManagedClass());)
REGISTER_FIXTURE(RequiresTwice, builder.Attribute<RequiresComponents>(PartA::ManagedClass());
                 builder.Attribute<RequiresComponents>(nullptr, PartB::ManagedClass());)
REGISTER_FIXTURE(RequiresOneOnPlainChild, builder.Attribute<RequiresComponents>(PartC::ManagedClass());)
REGISTER_FIXTURE(InheritsRequirement)
REGISTER_FIXTURE(EditBase, builder.Attribute<RunsInEditMode>();)
REGISTER_FIXTURE(EditDerived)
REGISTER_FIXTURE(OrderBase, builder.Attribute<DefaultExecutionOrder>(-5);)
REGISTER_FIXTURE(OrderDerived)
REGISTER_FIXTURE(OrderOwn, builder.Attribute<DefaultExecutionOrder>(7);)
#undef REGISTER_FIXTURE

SCRIPTING_CLASS(attributefixtures::Decorated, kNamespace, "Decorated", kAssembly)
{
    using attributefixtures::Decorated;
    using namespace RazezAraruz;
    // The same attribute type is added twice to one class, and both must survive. The first gives
    // no order and is expected to read back 0, the second gives 5. The test pairs them by index,
    // so these two lines must keep their order.
    builder.Attribute<ComponentMenuAttribute>("Event/Event System");
    builder.Attribute<ComponentMenuAttribute>("Rendering/Post-process Layer", 5);
    // This attribute and the next are not menus. They give the class four attributes in all, so a
    // query for menus that ignored its class filter would return more than the expected two.
    builder.Attribute<PackageBehaviourAttribute>();
    builder.Attribute<ExcludeFromPresetAttribute>();
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/Tests/Decorated.members.inc"
}

namespace
{
// Looks the image up by the core module's file name, so class lookups through it test what was
// registered there and do not go through the C++ types.
scripting::ImageRecord* CoreImage()
{
    return scripting::ImageFind(RazezAraruz::kCoreModuleFileName);
}

// Copies the managed text into a std::string, so that comparisons are by content and failures
// print readable text, not a pointer.
std::string Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Unwraps a query result that should hold exactly one attribute. It uses EXPECT with explicit
// returns because the ASSERT macros can be used only in functions returning void. Callers get null
// after a failure and must check for it before reading fields.
scripting::Object* OnlyAttribute(scripting::Array* attributes)
{
    EXPECT_NE(attributes, nullptr);
    if (attributes == nullptr)
        return nullptr;
    EXPECT_EQ(scripting::ArrayLength(attributes), 1u);
    // The length is tested again because EXPECT does not stop the function: with zero or two
    // matches the failure is recorded and null is returned, and index 0 of an empty array is never
    // read.
    return scripting::ArrayLength(attributes) == 1 ? scripting::ArrayGetReference(attributes, 0) : nullptr;
}

// Finds the one attribute of type A on a Decorated field. The query is filtered by A's class,
// which is what makes the downcast valid. A must match once: asking for PropertyAttribute on
// m_Speed would match both the header and the range, and so fail.
template <class A>
A* FieldAttribute(const char* fieldName)
{
    scripting::FieldRecord* field = scripting::ClassGetFieldFromName(Decorated::ManagedClass(), fieldName);
    EXPECT_NE(field, nullptr) << fieldName;
    if (field == nullptr)
        return nullptr;
    return static_cast<A*>(OnlyAttribute(scripting::FieldGetCustomAttributes(field, A::ManagedClass())));
}

template <class A>
A* MethodAttribute(const char* methodName)
{
    // The argument count of -1 matches a method whatever its parameters. Find takes one and
    // Callback and Named take none, so a fixed count would not serve all three.
    scripting::MethodRecord* method =
        scripting::ClassGetMethodFromName(Decorated::ManagedClass(), methodName, -1);
    EXPECT_NE(method, nullptr) << methodName;
    if (method == nullptr)
        return nullptr;
    return static_cast<A*>(OnlyAttribute(scripting::MethodGetCustomAttributes(method, A::ManagedClass())));
}

// ---- The attribute classes ----

TEST(CoreModuleAttributes, EveryClassIsInTheCoreImageWithItsBase)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        const char* nameSpace;
        const char* name;
        scripting::ClassRecord* parent;
    };
    // Parents are compared as class records, not by name, so a different class that happened to
    // share a name would not pass.
    scripting::ClassRecord* attribute = scripting::Attribute::ManagedClass();
    scripting::ClassRecord* property = RazezAraruz::PropertyAttribute::ManagedClass();
    const Case cases[] = {
        {"RazezAraruz", "ExcludeFromObjectFactoryAttribute", attribute},
        {"RazezAraruz", "ExcludeFromPresetAttribute", attribute},
        {"RazezAraruz", "PackageBehaviourAttribute", attribute},
        {"RazezAraruz", "TypeRuleAttribute", attribute},
        {"RazezAraruz", "ComponentMenuAttribute", attribute},
        {"RazezAraruz", "NativeCallbackAttribute", attribute},
        {"RazezAraruz", "PropertyAttribute", attribute},
        {"RazezAraruz", "ColorFieldAttribute", property},
        {"RazezAraruz", "FieldRangeAttribute", property},
        {"RazezAraruz", "FieldSpacingAttribute", property},
        {"RazezAraruz", "FieldHeaderAttribute", property},
        {"RazezAraruz", "SerializeField", attribute},
        {"RazezAraruz", "HideInInspector", attribute},
        {"RazezAraruz.Serialization", "FormerlySerializedAsAttribute", attribute},
        {"RazezAraruz", "RequiresComponents", attribute},
        {"RazezAraruz", "SingleComponentPerObject", attribute},
        {"RazezAraruz", "RunsInEditMode", attribute},
        {"RazezAraruz", "DefaultExecutionOrder", attribute},
        {"RazezAraruz", "EngineStack`1", scripting::ObjectStack::ManagedClass()},
    };
    for (const Case& c : cases)
    {
        scripting::ClassRecord* klass = scripting::ClassFromName(CoreImage(), c.nameSpace, c.name);
        // This has to be an ASSERT, because the next line asks the record for its parent and a
        // null record would take the test run down with it.
        ASSERT_NE(klass, nullptr) << c.nameSpace << "." << c.name;
        EXPECT_EQ(scripting::ClassGetParent(klass), c.parent) << c.name;
    }
    // The property attribute base is abstract, so it is met only through its subclasses, such as
    // the range and the header.
    EXPECT_TRUE(scripting::ClassIsAbstract(property));
    EXPECT_STREQ(scripting::ClassGetNamespace(scripting::ObjectStack::ManagedClass()), "System.Collections");
}

TEST(CoreModuleAttributes, FieldAttributesHaveTheirConstructorDefaults)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct ColorCase
    {
        const char* field;
        bool showAlpha;
        bool hdr;
    };
    // The two fields differ in both flags, while the four brightness and exposure limits are
    // expected to be the same for both. Exact float comparison works here because 0, 8, 0.125 and
    // 3 all have exact binary forms.
    for (const ColorCase& c : {ColorCase{"m_Tint", false, false}, ColorCase{"m_Glow", true, true}})
    {
        auto* color = FieldAttribute<RazezAraruz::ColorFieldAttribute>(c.field);
        ASSERT_NE(color, nullptr) << c.field;
        EXPECT_EQ(color->showAlpha, c.showAlpha) << c.field;
        EXPECT_EQ(color->hdr, c.hdr) << c.field;
        EXPECT_EQ(color->minBrightness, 0.0f) << c.field;
        EXPECT_EQ(color->maxBrightness, 8.0f) << c.field;
        EXPECT_EQ(color->minExposureValue, 0.125f) << c.field;
        EXPECT_EQ(color->maxExposureValue, 3.0f) << c.field;
    }

    struct SpacingCase
    {
        const char* field;
        float height;
    };
    // Two different heights show that the value is kept per attribute and is not one constant
    // shared by the class.
    for (const SpacingCase& c : {SpacingCase{"m_Gap", 8.0f}, SpacingCase{"m_WideGap", 20.0f}})
    {
        auto* spacing = FieldAttribute<RazezAraruz::FieldSpacingAttribute>(c.field);
        ASSERT_NE(spacing, nullptr) << c.field;
        EXPECT_EQ(spacing->height, c.height) << c.field;
    }

    auto* range = FieldAttribute<RazezAraruz::FieldRangeAttribute>("m_Speed");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->min, 0.0f);
    EXPECT_EQ(range->max, 1.5f);
    auto* header = FieldAttribute<RazezAraruz::FieldHeaderAttribute>("m_Speed");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(Utf8(header->header), "Ball");
    auto* former = FieldAttribute<RazezAraruz::FormerlySerializedAsAttribute>("m_Speed");
    ASSERT_NE(former, nullptr);
    EXPECT_EQ(Utf8(former->get_oldName()), "m_UseSineMovement");
    EXPECT_NE(FieldAttribute<RazezAraruz::SerializeField>("m_Speed"), nullptr);
    EXPECT_NE(FieldAttribute<RazezAraruz::HideInInspector>("m_Hidden"), nullptr);
    // The four on m_Speed, property attributes among them, in their order.
    scripting::FieldRecord* speed = scripting::ClassGetFieldFromName(Decorated::ManagedClass(), "m_Speed");
    // A null class means no filter, so this returns all four attributes that DecorateSpeed adds.
    scripting::Array* all = scripting::FieldGetCustomAttributes(speed, nullptr);
    ASSERT_EQ(scripting::ArrayLength(all), 4u);
    // The filter also accepts subclasses. No attribute on the field is a plain PropertyAttribute,
    // yet two match, the header and the range. The header was added first, so it is expected at
    // index 0.
    scripting::Array* properties =
        scripting::FieldGetCustomAttributes(speed, RazezAraruz::PropertyAttribute::ManagedClass());
    ASSERT_EQ(scripting::ArrayLength(properties), 2u);
    EXPECT_EQ(scripting::ObjectGetClass(scripting::ArrayGetReference(properties, 0)),
              RazezAraruz::FieldHeaderAttribute::ManagedClass());
}

TEST(CoreModuleAttributes, ClassAndMethodAttributesKeepTheirArguments)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::Array* menus = scripting::ClassGetCustomAttributes(
        Decorated::ManagedClass(), RazezAraruz::ComponentMenuAttribute::ManagedClass(), false);
    // The loop below indexes up to 1 without a check of its own and relies on this ASSERT having
    // stopped the test for any other length.
    ASSERT_EQ(scripting::ArrayLength(menus), 2u);
    struct MenuCase
    {
        const char* path;
        std::int32_t order;
    };
    const MenuCase menuCases[] = {{"Event/Event System", 0}, {"Rendering/Post-process Layer", 5}};
    for (std::size_t i = 0; i < 2; ++i)
    {
        auto* menu =
            static_cast<RazezAraruz::ComponentMenuAttribute*>(scripting::ArrayGetReference(menus, i));
        EXPECT_EQ(Utf8(menu->m_MenuPath), menuCases[i].path);
        EXPECT_EQ(menu->m_Order, menuCases[i].order);
    }

    // The type rule's text form through the managed ToString, from the rule value and from a text.
    struct RuleCase
    {
        const char* method;
        const char* text;
    };
    for (const RuleCase& c : {RuleCase{"Find", "TypeNamedByFirstArgument"}, RuleCase{"Named", "CustomRule"}})
    {
        auto* rule = MethodAttribute<RazezAraruz::TypeRuleAttribute>(c.method);
        ASSERT_NE(rule, nullptr) << c.method;
        // The lookup starts from the object's runtime class and asks for ToString with no
        // parameters. The virtual check then confirms that the method found can be reached through
        // a call on a base type.
        scripting::MethodRecord* overridden =
            scripting::ClassGetMethodFromName(scripting::ObjectGetClass(rule), "ToString", 0);
        ASSERT_NE(overridden, nullptr);
        EXPECT_TRUE(scripting::MethodIsVirtual(overridden));
        // The invoke reports a managed exception through this slot, so it must start as null and
        // be checked before the returned text is used.
        scripting::Exception* exception = nullptr;
        scripting::Object* text = scripting::RuntimeInvoke(overridden, rule, nullptr, 0, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(Utf8(static_cast<scripting::String*>(text)), c.text) << c.method;
    }
    EXPECT_STREQ(RazezAraruz::TypeRuleName(static_cast<RazezAraruz::TypeRule>(2)),
                 "TypeNamedByFirstArgument");
    // A value without a name gives null and not an empty or made-up text, so callers have to be
    // ready for null.
    EXPECT_EQ(RazezAraruz::TypeRuleName(static_cast<RazezAraruz::TypeRule>(9)), nullptr);
    EXPECT_NE(MethodAttribute<RazezAraruz::NativeCallbackAttribute>("Callback"), nullptr);
}

TEST(CoreModuleAttributes, EngineStackIsAnEmptySixteenSlotStack)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    using Stack = RazezAraruz::EngineStack<scripting::String*>;
    // The constructed class, its generic definition and its non-generic base are three separate
    // class records. The checks tie them together: the parent is the object stack, the definition
    // is the open generic, and type argument 0 is the string class.
    scripting::ClassRecord* klass = Stack::ManagedClass();
    EXPECT_EQ(scripting::ClassGetParent(klass), scripting::ObjectStack::ManagedClass());
    EXPECT_EQ(scripting::ClassGetGenericDefinition(klass),
              RazezAraruz::EngineStackDefinition::ManagedClass());
    EXPECT_EQ(scripting::ClassGetGenericArgument(klass, 0), scripting::StringClass());
    Stack* stack = Stack::New();
    EXPECT_EQ(stack->GetCount(), 0);
    EXPECT_EQ(stack->GetCapacity(), scripting::kObjectStackDefaultCapacity);
    stack->Push(scripting::StringNew("a"));
    // The inherited stack stores plain objects, so the popped value needs a cast back to the
    // string type that was pushed.
    EXPECT_EQ(Utf8(static_cast<scripting::String*>(stack->Pop())), "a");
}

// ---- AttributeHelperEngine, invoked by name ----

class AttributeHelperEngineTable : public ::testing::Test
{
protected:
    // The core table is made for the test and released with the domain, as the engine does.
    void SetUp() override { InitializeRuntimeStatics(); }
    void TearDown() override { ClearScriptingClasses(); }
    // Calls one of the static queries, hence the null target, with a single System.Type argument.
    // A null class is passed as a null argument and not as a missing one, which lets the tests
    // exercise the queries' own null handling.
    static scripting::Object* Invoke(ScriptingMethodPtr method, scripting::ClassRecord* klass,
                                     scripting::Exception** exception)
    {
        void* arguments[] = {klass != nullptr ? scripting::ClassGetSystemType(klass) : nullptr};
        return scripting::RuntimeInvoke(method, nullptr, arguments, 1, exception);
    }
    // Reads the table that SetUp fills and TearDown clears, so method pointers must be taken from
    // it inside a test body, not stored across tests.
    static const CoreScriptingClasses& Core() { return GetCoreScriptingClasses(); }
    // Turns a returned Type array into class names, so a whole answer can be compared in one step,
    // order included. The array must not be null; the caller asserts that first.
    static std::vector<std::string> TypeNames(scripting::Object* result)
    {
        std::vector<std::string> names;
        auto* array = static_cast<scripting::Array*>(result);
        for (std::size_t i = 0; i < scripting::ArrayLength(array); ++i)
        {
            scripting::ClassRecord* klass =
                scripting::ClassFromSystemType(scripting::ArrayGetReference(array, i));
            // An empty entry is kept as a dash and not dropped. This is how the test tells a
            // padded three-entry answer from a list that leaves empty entries out.
            names.push_back(klass != nullptr ? scripting::ClassGetName(klass) : "-");
        }
        return names;
    }
};

TEST_F(AttributeHelperEngineTable, SinglePerObjectAnswersTheClassNearestMonoBehaviour)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        scripting::ClassRecord* klass;
        scripting::ClassRecord* expected; // null: none
    };
    // For SingleOnlyLeaf, the class directly below MonoBehaviour is Plain, which lacks the
    // attribute. The answer must therefore be the topmost class that carries it, here the leaf
    // itself, and not simply the topmost class. MonoBehaviour itself and a null type both answer
    // null without an exception.
    const Case cases[] = {
        {SingleBase::ManagedClass(), SingleBase::ManagedClass()},
        {SingleMiddle::ManagedClass(), SingleBase::ManagedClass()}, // both carry it: the nearer one
        {SingleLeaf::ManagedClass(), SingleBase::ManagedClass()},   // inherited from a base
        {SingleOnlyLeaf::ManagedClass(), SingleOnlyLeaf::ManagedClass()},
        {Plain::ManagedClass(), nullptr},
        {RazezAraruz::MonoBehaviour::ManagedClass(), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        scripting::Exception* exception = nullptr;
        scripting::Object* answer = Invoke(
            Core().attributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, c.klass, &exception);
        EXPECT_EQ(exception, nullptr);
        // Comparing classes covers the rows without an answer too: a null answer has to map to a
        // null class.
        EXPECT_EQ(scripting::ClassFromSystemType(answer), c.expected)
            << (c.klass != nullptr ? scripting::ClassGetName(c.klass) : "null");
    }
}

TEST_F(AttributeHelperEngineTable, RequiredComponentsTakeTheQuickPathOrTheList)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        scripting::ClassRecord* klass;
        // Kept apart from the list of names because a null answer and an empty array are different
        // results, and classes without requirements must give null.
        bool answersNull;
        std::vector<std::string> types; // "-" for an empty entry
    };
    // The length shows which path ran. The quick path copies the attribute's three fields, so
    // RequiresOne gives three entries with two empty. The list path keeps just the filled ones, so
    // RequiresOneOnPlainChild gives a single entry. RequiresOneDerived also has three, but from
    // PartC of its own followed by PartA and PartB of its base, with the empties gone.
    const Case cases[] = {
        // Directly below MonoBehaviour with one attribute: the three fields, empty ones included.
        {RequiresOne::ManagedClass(), false, {"PartA", "-", "-"}},
        {RequiresTwoBase::ManagedClass(), false, {"PartA", "PartB", "-"}},
        // The derived class's own first, then its base's, empty entries left out.
        {RequiresOneDerived::ManagedClass(), false, {"PartC", "PartA", "PartB"}},
        // Two attributes on one class: the list.
        {RequiresTwice::ManagedClass(), false, {"PartA", "PartB"}},
        // Not directly below MonoBehaviour: the list.
        {RequiresOneOnPlainChild::ManagedClass(), false, {"PartC"}},
        // No attribute of its own: its base's single attribute takes the quick path.
        {InheritsRequirement::ManagedClass(), false, {"PartA", "-", "-"}},
        {Plain::ManagedClass(), true, {}},
        {RazezAraruz::MonoBehaviour::ManagedClass(), true, {}},
        {nullptr, true, {}},
    };
    for (const Case& c : cases)
    {
        const char* name = c.klass != nullptr ? scripting::ClassGetName(c.klass) : "null";
        scripting::Exception* exception = nullptr;
        scripting::Object* answer =
            Invoke(Core().attributeHelperEngine_GetRequiredComponents, c.klass, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        if (c.answersNull)
        {
            EXPECT_EQ(answer, nullptr) << name;
            // There is no array to inspect for these rows, and the checks below would dereference
            // null.
            continue;
        }
        ASSERT_NE(answer, nullptr) << name;
        // The array must be typed as an array of System.Type, not of plain objects, whichever path
        // built it.
        EXPECT_EQ(scripting::ClassGetElementClass(scripting::ObjectGetClass(answer)), scripting::TypeClass());
        EXPECT_EQ(TypeNames(answer), c.types) << name;
    }
}

TEST_F(AttributeHelperEngineTable, EditModeAndExecutionOrderFollowTheHierarchy)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    struct Case
    {
        scripting::ClassRecord* klass;
        bool editor;
        std::int32_t order;
    };
    // Classes without an order attribute expect 0, so a zero here means the default. OrderOwn has
    // a base with -5 but expects 7: the search stops at the class's own attribute and the two
    // values are not added.
    const Case cases[] = {
        {EditBase::ManagedClass(), true, 0},       {EditDerived::ManagedClass(), true, 0},
        {Plain::ManagedClass(), false, 0},         {OrderBase::ManagedClass(), false, -5},
        {OrderDerived::ManagedClass(), false, -5}, // inherited
        {OrderOwn::ManagedClass(), false, 7},      // its own first
    };
    for (const Case& c : cases)
    {
        const char* name = scripting::ClassGetName(c.klass);
        scripting::Exception* exception = nullptr;
        scripting::Object* editor =
            Invoke(Core().attributeHelperEngine_CheckIsEditorScript, c.klass, &exception);
        ASSERT_EQ(exception, nullptr) << name;
        ASSERT_NE(editor, nullptr);
        // The query returns its bool boxed as an object, and unboxing gives a pointer to the value
        // inside. The null check above has to come first.
        EXPECT_EQ(*static_cast<bool*>(scripting::ObjectUnbox(editor)), c.editor) << name;
        // The exception slot is reused from the first call. The ASSERT after that call guarantees
        // it is null again here, so a failure below belongs to this query.
        scripting::Object* order =
            Invoke(Core().attributeHelperEngine_GetDefaultExecutionOrderFor, c.klass, &exception);
        ASSERT_EQ(exception, nullptr) << name;
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(*static_cast<std::int32_t*>(scripting::ObjectUnbox(order)), c.order) << name;
    }

    scripting::Exception* exception = nullptr;
    // The two queries treat a null type differently: the edit-mode one answers false, while the
    // execution-order one below throws a null reference exception. Callers of the second need a
    // real type.
    scripting::Object* editor = Invoke(Core().attributeHelperEngine_CheckIsEditorScript, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(*static_cast<bool*>(scripting::ObjectUnbox(editor))) << "a null type is no editor script";
    // The return value is dropped because the call is expected to throw, and the result is the
    // exception slot.
    Invoke(Core().attributeHelperEngine_GetDefaultExecutionOrderFor, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(scripting::ObjectGetClass(exception), scripting::NullReferenceException::ManagedClass());
}
} // namespace
