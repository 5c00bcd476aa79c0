/*
 * Registers a small set of fixture classes in an image of their own and checks what reflection
 * reports about them and does with them. The structs in refl supply native bodies, and the
 * registration blocks after them attach the managed names, visibility, attributes and parameter
 * defaults that the tests look up. The bodies return small distinct numbers, so a result shows
 * which one ran. The tests go from finding methods and types, through attributes and parameters,
 * to creating instances and invoking methods, with the helpers boxing arguments and unboxing
 * results. Many expectations rest on the exact registrations, so a change to a fixture must be
 * checked against the tables in the tests.
 */
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Reflection.h"
#include "ScriptingRuntime/Registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace scripting;

namespace refl
{
inline constexpr const char* kImage = "ReflectionFixture.dll";
inline constexpr char kDefaultLabel[] = "none";

// The constructor's only effect is to set m_Made to 1, which lets the attribute test tell a
// constructed instance from one that was merely allocated.
struct MarkAttribute : Object
{
    SCRIPTING_OBJECT(MarkAttribute, Object)
    std::int32_t m_Made;
    void Construct() { m_Made = 1; }
};
// Deriving from MarkAttribute is the point of this type: a filter for MarkAttribute must match it
// too, while a filter for this type must not match a plain MarkAttribute.
struct SpecialMarkAttribute : MarkAttribute
{
    SCRIPTING_OBJECT(SpecialMarkAttribute, MarkAttribute)
};

// Holds the members that Derived inherits, overrides or must not see. No constructor is registered
// for it, so creating one relies on the implicit constructor.
struct Base : Object
{
    SCRIPTING_OBJECT(Base, Object)
    std::int32_t m_Value;
    std::int32_t Value() { return 1; }
    std::int32_t Hidden() { return 2; }
    static std::int32_t Create() { return 3; }
    static std::int32_t Secret() { return 4; }
    // This and OverFloat are both registered as "Over". The separate native names let the
    // registration take the address of each without ambiguity.
    std::int32_t OverInt(std::int32_t x) { return x * 2; }
    float OverFloat(float x) { return x; }
    // Raises from inside the body, so the invoke test can tell an exception of the method itself
    // from one about its arguments.
    void Fail() { Raise(ExceptionNew(InvalidOperationException::ManagedClass(), "inside")); }
    // The tests use only the signature, finding it by its name and its four parameters. The types
    // differ so that text, boolean and null defaults can each be tried.
    std::int32_t Declared(std::int32_t count, String* label, bool flag, Object* extra)
    {
        return count + (label != nullptr) + flag + (extra != nullptr);
    }
    // Takes two parameters but is registered with a single parameter declaration, on purpose, to
    // exercise a list of the wrong length.
    std::int32_t Miscounted(std::int32_t a, std::int32_t b) { return a + b; }
};
// Value is not virtual in C++ and merely hides the one in Base; the override exists through the
// virtual flag in both registrations. The results 10 and 1 tell the two apart.
struct Derived : Base
{
    SCRIPTING_OBJECT(Derived, Base)
    std::int32_t Value() { return 10; }
    std::int32_t Own() { return 11; }
    void Construct() { m_Value = 99; }
};
struct Inner : Object
{
    SCRIPTING_OBJECT(Inner, Object)
};
// Its one constructor takes an integer, so there is none that instance creation could call without
// arguments.
struct NoDefault : Object
{
    SCRIPTING_OBJECT(NoDefault, Object)
    void Construct(std::int32_t) {}
};
// Construct is public in C++; only the flag given at registration makes the managed constructor
// private.
struct PrivateConstructor : Object
{
    SCRIPTING_OBJECT(PrivateConstructor, Object)
    void Construct() {}
};
// Nothing in the struct makes it abstract; the type flags set in its registration do.
struct Shape : Object
{
    SCRIPTING_OBJECT(Shape, Object)
};
struct IThing : Object
{
    SCRIPTING_OBJECT(IThing, Object)
};
// The message "refused" is looked for later in the inner exception, after instance creation has
// wrapped what was raised here.
struct Throws : Object
{
    SCRIPTING_OBJECT(Throws, Object)
    void Construct() { Raise(ExceptionNewArgument("refused", "mood")); }
};
// A plain value with no object base, so it is an object only when boxed. It registers two fields
// and no constructor.
struct Point
{
    std::int32_t x;
    std::int32_t y;
};
} // namespace refl

SCRIPTING_DECLARE_VALUE_TYPE(refl::Point)

SCRIPTING_CLASS(refl::MarkAttribute, "Refl", "MarkAttribute", refl::kImage)
{
    builder.Constructor<&refl::MarkAttribute::Construct>();
}
SCRIPTING_CLASS(refl::SpecialMarkAttribute, "Refl", "SpecialMarkAttribute", refl::kImage) {}
SCRIPTING_CLASS(refl::Base, "Refl", "Base", refl::kImage)
{
    // Base carries the derived attribute and Derived the plain one, so lookups with and without
    // inheritance give different counts.
    builder.Attribute<refl::SpecialMarkAttribute>();
    builder.Field<&refl::Base::m_Value>("m_Value");
    // Derived registers the same name with the same flags, which is what lets its version replace
    // this one in lookups and listings.
    builder.Method<&refl::Base::Value>("Value", kMethodPublic | kMethodVirtual);
    builder.Method<&refl::Base::Hidden>("Hidden", kMethodPrivate);
    builder.Method<&refl::Base::Create>("Create");
    builder.Method<&refl::Base::Secret>("Secret", kMethodPrivate);
    // Only the integer overload gets the mark, added straight to the attribute list of the record
    // that the registration returns.
    builder.Method<&refl::Base::OverInt>("Over").m_Attributes.push_back(refl::MarkAttribute::ManagedClass());
    builder.Method<&refl::Base::OverFloat>("Over");
    builder.Method<&refl::Base::Fail>("Fail");
    // One entry stands for each of the four parameters, in order: count has no default, label
    // defaults to "none", flag to true and extra to null. Dropping an entry would make the list
    // the wrong length, and then no names would be declared.
    MethodDeclareParameters(builder.Method<&refl::Base::Declared>("Declared"),
                            {Param("count"), Param("label", &DefaultText<refl::kDefaultLabel>),
                             Param("flag", &DefaultOf<true>), NullDefault("extra")});
    MethodDeclareParameters(builder.Method<&refl::Base::Miscounted>("Miscounted"), {Param("a")});
}
SCRIPTING_CLASS(refl::Derived, "Refl", "Derived", refl::kImage)
{
    builder.Attribute<refl::MarkAttribute>();
    builder.Constructor<&refl::Derived::Construct>();
    builder.Method<&refl::Derived::Value>("Value", kMethodPublic | kMethodVirtual);
    builder.Method<&refl::Derived::Own>("Own");
}
// Inner is registered inside Derived, so its full name is written with a plus sign, as
// "Refl.Derived+Inner".
SCRIPTING_NESTED_CLASS(refl::Inner, refl::Derived, "Inner") {}
SCRIPTING_CLASS(refl::NoDefault, "Refl", "NoDefault", refl::kImage)
{
    builder.Constructor<&refl::NoDefault::Construct>();
}
SCRIPTING_CLASS(refl::PrivateConstructor, "Refl", "PrivateConstructor", refl::kImage)
{
    builder.Constructor<&refl::PrivateConstructor::Construct>(kMethodPrivate);
}
SCRIPTING_CLASS(refl::Shape, "Refl", "Shape", refl::kImage)
{
    builder.Flags(kTypePublic | kTypeAbstract);
}
SCRIPTING_INTERFACE(refl::IThing, "Refl", "IThing", refl::kImage) {}
SCRIPTING_CLASS(refl::Throws, "Refl", "Throws", refl::kImage)
{
    builder.Constructor<&refl::Throws::Construct>();
}
SCRIPTING_VALUE_TYPE(refl::Point, "Refl", "Point", refl::kImage)
{
    builder.Field<&refl::Point::x>("x");
    builder.Field<&refl::Point::y>("y");
}

namespace
{
SystemType* TypeOf(ClassRecord* klass)
{
    return ClassGetSystemType(klass);
}

// Builds the argument array for Invoke. A null item stays a null element, which differs from
// passing no array: Objects({nullptr}) is one argument, while a null array counts as none.
Array* Objects(std::initializer_list<Object*> items)
{
    Array* array = ArrayNew(ObjectClass(), static_cast<std::intptr_t>(items.size()), nullptr);
    std::size_t i = 0;
    for (Object* item : items)
        ArraySetReference(array, i++, item);
    return array;
}

// T is deduced from the argument and must have the layout of klass, since only an address is
// handed on. The literal 1 gives an int for Int32Class, and 1.0 gives a double for DoubleClass.
template <class T>
Object* Box(ClassRecord* klass, T value)
{
    return ValueBox(klass, &value);
}

// Reads the payload without checking its class, so the box must be a non-null boxed 32-bit
// integer.
std::int32_t ReadInt(Object* box)
{
    return *static_cast<std::int32_t*>(ObjectUnbox(box));
}
} // namespace

// Each row is one lookup. A method is found only if the flags admit both its visibility and its
// kind, so a row that names just one of the two finds nothing.
TEST(Reflection, GetMethodAppliesBindingFlags)
{
    ClassRecord* base = refl::Base::ManagedClass();
    ClassRecord* derived = refl::Derived::ManagedClass();
    constexpr std::uint32_t kPublicInstance = kBindingPublic | kBindingInstance;
    struct Case
    {
        ClassRecord* klass;
        const char* name;
        std::uint32_t flags;
        ClassRecord* declaredBy; // null: not found
    };
    // Fail shows how far the search goes: it is registered on Base, so from Derived it is found
    // with the public instance flags, but adding kBindingDeclaredOnly stops the search at Derived
    // and gives null. Inherited statics need kBindingFlattenHierarchy, and even that does not
    // reach the private Secret.
    const Case cases[] = {
        {derived, "Value", kBindingDefaultLookup, derived},
        {derived, "Value", kPublicInstance | kBindingDeclaredOnly, derived},
        {derived, "Own", kPublicInstance | kBindingDeclaredOnly, derived},
        {derived, "Fail", kPublicInstance | kBindingDeclaredOnly, nullptr},
        {derived, "Fail", kPublicInstance, base},
        {derived, "Hidden", kBindingNonPublic | kBindingInstance, nullptr}, // private in the base
        {base, "Hidden", kBindingNonPublic | kBindingInstance, base},
        {base, "Hidden", kPublicInstance, nullptr},
        {derived, "Create", kBindingPublic | kBindingStatic, nullptr}, // inherited static
        {derived, "Create", kBindingPublic | kBindingStatic | kBindingFlattenHierarchy, base},
        {derived, "Secret", kBindingNonPublic | kBindingStatic | kBindingFlattenHierarchy, nullptr},
        {base, "Secret", kBindingNonPublic | kBindingStatic, base},
        {base, "Create", kPublicInstance, nullptr},
        {derived, "Value", kBindingPublic, nullptr},   // neither instance nor static
        {derived, "Value", kBindingInstance, nullptr}, // neither public nor non-public
        {derived, "value", kPublicInstance, nullptr},
        {derived, "value", kPublicInstance | kBindingIgnoreCase, derived},
        {derived, ".ctor", kPublicInstance | kBindingNonPublic, nullptr}, // constructors are not methods
        {derived, "Missing", kBindingDefaultLookup, nullptr},
    };
    for (const Case& c : cases)
    {
        MethodInfo* info = TypeGetMethod(TypeOf(c.klass), StringNew(c.name), c.flags);
        const std::string label =
            std::string(c.klass->m_Name) + "." + c.name + " flags " + std::to_string(c.flags);
        if (c.declaredBy == nullptr)
        {
            EXPECT_EQ(info, nullptr) << label;
            continue;
        }
        ASSERT_NE(info, nullptr) << label;
        // The declaring class is compared because the name alone would not show whether Value came
        // from Base or from Derived.
        EXPECT_EQ(MethodGetClass(info->m_Handle), c.declaredBy) << label;
        // The result carries the registered spelling, not the requested one, so the
        // case-insensitive search for "value" must report "Value".
        EXPECT_EQ(Utf8(info->GetName()), std::string(c.name) == "value" ? "Value" : c.name);
    }
}

// Derived has no Over of its own and inherits both from Base, so the name alone cannot choose
// between them.
TEST(Reflection, OverloadsAreAmbiguousUnlessTypesAreGiven)
{
    SystemType* type = TypeOf(refl::Derived::ManagedClass());
    Exception* ambiguous = Caught([&] { TypeGetMethod(type, StringNew("Over")); });
    ASSERT_NE(ambiguous, nullptr);
    EXPECT_EQ(ObjectGetClass(ambiguous), AmbiguousMatchException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(ambiguous)), kAmbiguousMatchMessage);

    Array* types = ArrayNew(ObjectClass(), 1, nullptr);
    ArraySetReference(types, 0, TypeOf(Int32Class()));
    MethodInfo* byInt = TypeGetMethodWithTypes(type, StringNew("Over"), kBindingDefaultLookup, types);
    ASSERT_NE(byInt, nullptr);
    EXPECT_EQ(TypeGetClass(MethodGetParamType(byInt->m_Handle, 0)), Int32Class());
    // Neither overload takes a double. The lookup must return null rather than settle for the
    // float version, so parameter types are not converted here.
    ArraySetReference(types, 0, TypeOf(DoubleClass()));
    EXPECT_EQ(TypeGetMethodWithTypes(type, StringNew("Over"), kBindingDefaultLookup, types), nullptr);

    // Each null argument must be blamed by its own parameter name: "name" for the method name and
    // "type" for the type.
    EXPECT_EQ(Utf8(ExceptionGetParamName(Caught([&] { TypeGetMethod(type, nullptr); }))), "name");
    EXPECT_EQ(Utf8(ExceptionGetParamName(Caught([&] { TypeGetMethod(nullptr, StringNew("Own")); }))), "type");
}

// Base and Derived both register a public Value, and a listing that simply joined the two classes
// would hold it twice. Exactly one may appear, and it must be the one from Derived.
TEST(Reflection, GetMethodsHidesOverriddenBaseMethods)
{
    Array* methods = TypeGetMethods(TypeOf(refl::Derived::ManagedClass()), kBindingPublic | kBindingInstance);
    std::vector<std::string> names;
    std::size_t valueCount = 0;
    for (std::size_t i = 0; i < ArrayLength(methods); ++i)
    {
        auto* info = static_cast<MethodInfo*>(ArrayGetReference(methods, i));
        names.push_back(Utf8(info->GetName()));
        if (names.back() == "Value")
        {
            ++valueCount;
            EXPECT_EQ(MethodGetClass(info->m_Handle), refl::Derived::ManagedClass());
        }
    }
    EXPECT_EQ(valueCount, 1u);
    // Own comes from Derived itself; Over and Fail show that inherited public methods are listed
    // as well.
    for (const char* expected : {"Own", "Over", "Fail"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    // Each of these is left out for a different reason: Hidden is private, Create is static and
    // .ctor is a constructor.
    for (const char* absent : {"Hidden", "Create", ".ctor"})
        EXPECT_EQ(std::find(names.begin(), names.end(), absent), names.end()) << absent;
}

TEST(Reflection, TypesByAssemblyQualifiedName)
{
    ImageRecord* image = ImageFind(refl::kImage);
    ASSERT_NE(image, nullptr);
    struct Case
    {
        const char* name;
        ImageRecord* calling;
        ClassRecord* klass;
    };
    // A name without an assembly is looked for in the calling image and among the core types. That
    // is why "Refl.Derived" needs the image, while "System.Int32" resolves without one. Blanks
    // around the parts and a .dll ending are accepted, but an assembly that is empty or unknown
    // gives null.
    const Case cases[] = {
        {"Refl.Derived, ReflectionFixture", nullptr, refl::Derived::ManagedClass()},
        {"Refl.Derived, ReflectionFixture, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", nullptr,
         refl::Derived::ManagedClass()},
        {" Refl.Derived ,ReflectionFixture.dll", nullptr, refl::Derived::ManagedClass()},
        {"Refl.Derived", image, refl::Derived::ManagedClass()},
        {"Refl.Derived", nullptr, nullptr},
        {"Refl.Derived+Inner, ReflectionFixture", nullptr, refl::Inner::ManagedClass()},
        {"Refl.Derived+Nope, ReflectionFixture", nullptr, nullptr},
        {"Refl.Derived+, ReflectionFixture", nullptr, nullptr},
        {"System.Int32", nullptr, Int32Class()},
        {"System.Int32", image, Int32Class()},
        {"System.Int32, mscorlib", nullptr, Int32Class()},
        {"System.Int32[]", nullptr, ArrayClassOf(Int32Class(), 1)},
        {"Refl.Point[,], ReflectionFixture", nullptr, ArrayClassOf(ManagedClassOf<refl::Point>::Get(), 2)},
        {"System.Int32[,,,]", nullptr, nullptr},
        {"System.Int32[x]", nullptr, nullptr},
        {"Refl.Missing, ReflectionFixture", nullptr, nullptr},
        {"Refl.Derived, NoSuchAssembly", nullptr, nullptr},
        {"Refl.Derived, ", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ReflectionFindType(c.name, c.calling), c.klass) << c.name;
        // The same names go through the managed entry point, which must agree with the native one.
        // With false as its second argument, an unresolved name gives null instead of an
        // exception.
        SystemType* type = TypeGetTypeFromName(StringNew(c.name), false, c.calling);
        EXPECT_EQ(type != nullptr ? ClassFromSystemType(type) : nullptr, c.klass) << c.name;
    }
    // This name is also in the table, where it gives null; passing true turns the same miss into a
    // TypeLoadException.
    Exception* missing =
        Caught([] { TypeGetTypeFromName(StringNew("Refl.Missing, ReflectionFixture"), true); });
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(ObjectGetClass(missing), TypeLoadException::ManagedClass());
    EXPECT_EQ(ObjectGetClass(Caught([] { TypeGetTypeFromName(nullptr); })),
              ArgumentNullException::ManagedClass());
}

TEST(Reflection, CustomAttributesAreNewInstances)
{
    ClassRecord* derived = refl::Derived::ManagedClass();
    Array* own = ClassGetCustomAttributes(derived, nullptr, false);
    ASSERT_EQ(ArrayLength(own), 1u);
    auto* mark = static_cast<refl::MarkAttribute*>(ArrayGetReference(own, 0));
    EXPECT_EQ(ObjectGetClass(mark), refl::MarkAttribute::ManagedClass());
    EXPECT_EQ(mark->m_Made, 1); // constructed
    // Including inherited attributes adds the one on Base to the one on Derived, so 1 becomes 2.
    EXPECT_EQ(ArrayLength(ClassGetCustomAttributes(derived, nullptr, true)), 2u);
    Array* special = ClassGetCustomAttributes(derived, refl::SpecialMarkAttribute::ManagedClass(), true);
    ASSERT_EQ(ArrayLength(special), 1u);
    EXPECT_EQ(ObjectGetClass(ArrayGetReference(special, 0)), refl::SpecialMarkAttribute::ManagedClass());
    // The filter also accepts derived attribute classes, so the special mark inherited from Base
    // counts along with the plain one.
    EXPECT_EQ(ArrayLength(ClassGetCustomAttributes(derived, refl::MarkAttribute::ManagedClass(), true)), 2u);

    // The special mark sits on Base only, so the answer changes from false to true once
    // inheritance is included.
    EXPECT_FALSE(ClassIsDefined(derived, refl::SpecialMarkAttribute::ManagedClass(), false));
    EXPECT_TRUE(ClassIsDefined(derived, refl::SpecialMarkAttribute::ManagedClass(), true));
    EXPECT_TRUE(ClassIsDefined(derived, refl::MarkAttribute::ManagedClass(), false));

    // Both overloads of Over take one parameter, so name and count do not single one out. The
    // checks below hold only if the lookup returns the integer version, which is registered first
    // and is the one with the mark.
    MethodRecord* overInt = ClassGetMethodFromName(refl::Base::ManagedClass(), "Over", 1);
    ASSERT_NE(overInt, nullptr);
    EXPECT_EQ(ArrayLength(MethodGetCustomAttributes(overInt, nullptr)), 1u);
    EXPECT_EQ(ArrayLength(MethodGetCustomAttributes(overInt, refl::SpecialMarkAttribute::ManagedClass())),
              0u);
    // Field 0 is m_Value, registered without attributes; the result is then an empty array.
    EXPECT_EQ(ArrayLength(FieldGetCustomAttributes(ClassGetField(refl::Base::ManagedClass(), 0), nullptr)),
              0u);
}

TEST(Reflection, ParametersCarryTheirDeclaredNamesAndDefaults)
{
    MethodRecord* declared = ClassGetMethodFromName(refl::Base::ManagedClass(), "Declared", 4);
    ASSERT_NE(declared, nullptr);
    const char* names[] = {"count", "label", "flag", "extra"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(MethodGetParamName(declared, i), names[i]);
    // Index 4 is one past the last parameter and must give null.
    EXPECT_EQ(MethodGetParamName(declared, 4), nullptr);

    // Starting from true shows that the call writes the flag even when the parameter has no
    // default.
    bool isNull = true;
    EXPECT_FALSE(MethodParamHasDefault(declared, 0, &isNull));
    EXPECT_FALSE(isNull);
    EXPECT_EQ(MethodGetParamDefault(declared, 0), nullptr);
    ASSERT_TRUE(MethodParamHasDefault(declared, 1));
    Object* label = MethodGetParamDefault(declared, 1);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(StringEqualsUtf8(static_cast<String*>(label), "none"));
    Object* flag = MethodGetParamDefault(declared, 2);
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(ObjectGetClass(flag), BooleanClass());
    // A boxed boolean is read here as a single byte, and true must be stored as exactly 1.
    EXPECT_EQ(*static_cast<unsigned char*>(ObjectUnbox(flag)), 1);
    EXPECT_NE(MethodGetParamDefault(declared, 2), flag); // a new box each time
    EXPECT_TRUE(MethodParamHasDefault(declared, 3, &isNull));
    EXPECT_TRUE(isNull);
    // A null default and a missing default both read as null, as for parameters 3 and 0. Only
    // MethodParamHasDefault tells them apart.
    EXPECT_EQ(MethodGetParamDefault(declared, 3), nullptr);
    EXPECT_FALSE(MethodParamHasDefault(declared, 9));

    // A declaration list of the wrong length declares nothing.
    MethodRecord* miscounted = ClassGetMethodFromName(refl::Base::ManagedClass(), "Miscounted", 2);
    ASSERT_NE(miscounted, nullptr);
    EXPECT_EQ(MethodGetParamName(miscounted, 0), nullptr);
}

TEST(Reflection, CreateInstanceNeedsAPublicParameterlessConstructor)
{
    auto* derived =
        static_cast<refl::Derived*>(ActivatorCreateInstance(TypeOf(refl::Derived::ManagedClass())));
    ASSERT_NE(derived, nullptr);
    // The value 99 is set only in the registered constructor, so this proves that the constructor
    // ran.
    EXPECT_EQ(derived->m_Value, 99);
    Object* base = ActivatorCreateInstance(refl::Base::ManagedClass()); // implicit constructor
    EXPECT_EQ(ObjectGetClass(base), refl::Base::ManagedClass());
    Object* point = ActivatorCreateInstance(ManagedClassOf<refl::Point>::Get());
    ASSERT_NE(point, nullptr);
    // Point has no constructor, so the new box must hold zeroed fields.
    EXPECT_EQ(static_cast<refl::Point*>(ObjectUnbox(point))->y, 0);

    struct Case
    {
        ClassRecord* klass;
        ClassRecord* exception;
    };
    // The exception depends on why creation fails. An abstract class gives MemberAccessException,
    // but an interface counts as having no constructor, like a class whose constructor is private
    // or needs arguments. Throws does have a usable constructor, so its failure arrives wrapped.
    const Case cases[] = {
        {refl::NoDefault::ManagedClass(), MissingMethodException::ManagedClass()},
        {refl::PrivateConstructor::ManagedClass(), MissingMethodException::ManagedClass()},
        {refl::IThing::ManagedClass(), MissingMethodException::ManagedClass()},
        {refl::Shape::ManagedClass(), MemberAccessException::ManagedClass()},
        {StringClass(), MissingMethodException::ManagedClass()},
        {refl::Throws::ManagedClass(), TargetInvocationException::ManagedClass()},
        {nullptr, ArgumentNullException::ManagedClass()},
    };
    for (const Case& c : cases)
    {
        Exception* exception = Caught([&] { ActivatorCreateInstance(c.klass); });
        ASSERT_NE(exception, nullptr) << (c.klass != nullptr ? c.klass->m_Name : "null");
        EXPECT_EQ(ObjectGetClass(exception), c.exception) << (c.klass != nullptr ? c.klass->m_Name : "null");
    }
    Exception* wrapped = Caught([] { ActivatorCreateInstance(refl::Throws::ManagedClass()); });
    ASSERT_NE(wrapped, nullptr);
    ASSERT_NE(wrapped->m_InnerException, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetMessage(wrapped->m_InnerException)), "refused");
}

TEST(Reflection, MethodInfoInvokeChecksArgumentsAndWrapsExceptions)
{
    // The target is a Derived, while Over and Fail belong to Base, so invoking through a derived
    // instance is covered too.
    Object* target = ActivatorCreateInstance(refl::Derived::ManagedClass());
    Array* types = ArrayNew(ObjectClass(), 1, nullptr);
    ArraySetReference(types, 0, TypeOf(Int32Class()));
    MethodInfo* over = TypeGetMethodWithTypes(TypeOf(refl::Derived::ManagedClass()), StringNew("Over"),
                                              kBindingDefaultLookup, types);
    ASSERT_NE(over, nullptr);
    // The integer overload doubles its argument, so 21 comes back as 42; the float overload would
    // have returned it unchanged.
    EXPECT_EQ(ReadInt(over->Invoke(target, Objects({Box(Int32Class(), std::int32_t(21))}))), 42);

    MethodInfo* value = TypeGetMethod(TypeOf(refl::Derived::ManagedClass()), StringNew("Value"));
    EXPECT_EQ(ReadInt(value->Invoke(target, nullptr)), 10);
    MethodInfo* create = TypeGetMethod(TypeOf(refl::Base::ManagedClass()), StringNew("Create"));
    // A static method needs no target, so null is accepted here, unlike in the "no target" row
    // below.
    EXPECT_EQ(ReadInt(create->Invoke(nullptr, nullptr)), 3);

    struct Case
    {
        const char* label;
        Object* target;
        Array* arguments;
        ClassRecord* exception;
    };
    // Every row calls the integer Over, which wants a target and exactly one boxed integer. A null
    // array counts as zero arguments and fails on the count. A null element passes the count but
    // fails on the type, because an integer cannot be null.
    const Case cases[] = {
        {"too few", target, nullptr, TargetParameterCountException::ManagedClass()},
        {"too many", target, Objects({Box(Int32Class(), 1), Box(Int32Class(), 2)}),
         TargetParameterCountException::ManagedClass()},
        {"wrong type", target, Objects({Box(DoubleClass(), 1.0)}), ArgumentException::ManagedClass()},
        {"null value", target, Objects({nullptr}), ArgumentException::ManagedClass()},
        {"no target", nullptr, Objects({Box(Int32Class(), 1)}), TargetException::ManagedClass()},
    };
    for (const Case& c : cases)
    {
        Exception* exception = Caught([&] { over->Invoke(c.target, c.arguments); });
        ASSERT_NE(exception, nullptr) << c.label;
        EXPECT_EQ(ObjectGetClass(exception), c.exception) << c.label;
    }
    MethodInfo* fail = TypeGetMethod(TypeOf(refl::Derived::ManagedClass()), StringNew("Fail"));
    // The arguments are right this time and the method itself raises, so the exception comes
    // wrapped, whereas the argument errors above arrive directly.
    Exception* wrapped = Caught([&] { fail->Invoke(target, nullptr); });
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(ObjectGetClass(wrapped), TargetInvocationException::ManagedClass());
    ASSERT_NE(wrapped->m_InnerException, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetMessage(wrapped->m_InnerException)), "inside");
}
