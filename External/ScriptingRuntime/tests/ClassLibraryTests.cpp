// The class library's attribute, collection-interface and DateTime classes, images declared without
// classes, and the heap size asked for at initialisation.

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Cloneable.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Nullable.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
// Kept with its ".dll" ending because ImageFind is asked for the full file name, while
// ImageGetName is expected to give it back without the ending. The macro below and the test share
// this constant, so the declared name and the looked-up name cannot drift apart.
constexpr const char* kDeclaredImage = "DeclaredWithoutClasses.dll";
}
// Stands at namespace scope so that the image is declared during static initialisation; the test
// finds it without declaring it first. No SCRIPTING_CLASS here may name this image, or the
// expected class count of 0 no longer holds.
SCRIPTING_IMAGE(kDeclaredImage)

namespace clonetests
{
// Copies itself through the typed slot, marking the copy.
struct Sheep : scripting::Object
{
    SCRIPTING_OBJECT(Sheep, scripting::Object)
    std::int32_t m_Wool;
    // Lets the test tell a shallow copy from a deep one: a memberwise copy must hold the same
    // pointer as its source.
    scripting::Object* m_Friend;
    // Tells the two kinds of copy apart. A memberwise copy keeps the source's count, while a copy
    // made by Clone has one more, so 0 in the source gives 0 in the first and 1 in the second.
    std::int32_t m_Copies;
    scripting::Object* Clone()
    {
        // The memberwise copy has the same class as its source, which is what makes the cast to
        // Sheep valid. It has already taken over the wool, the friend and the old count.
        auto* copy = static_cast<Sheep*>(scripting::ObjectMemberwiseClone(this));
        // Must follow the memberwise copy, which would otherwise overwrite the mark with the
        // source's own count.
        copy->m_Copies = m_Copies + 1;
        return copy;
    }
};
// Declares Clone through the class records only.
struct Goat : scripting::Object
{
    SCRIPTING_OBJECT(Goat, scripting::Object)
    std::int32_t m_Horns;
    scripting::Object* Clone() { return scripting::ObjectMemberwiseClone(this); }
};
// Has a Clone but does not implement the interface.
struct Stone : scripting::Object
{
    // Clone hands back the object itself, so a runtime that called it in spite of the absent
    // interface would return a non-null pointer and fail the null check in the test.
    SCRIPTING_OBJECT(Stone, scripting::Object)
    scripting::Object* Clone() { return this; }
};
} // namespace clonetests

SCRIPTING_CLASS(clonetests::Sheep, "Tests", "Sheep", "ClassLibraryTests.dll")
{
    builder.Implements<scripting::ICloneable>();
    builder.Field<&clonetests::Sheep::m_Wool>("wool");
    builder.Field<&clonetests::Sheep::m_Friend>("friend");
    builder.Field<&clonetests::Sheep::m_Copies>("copies");
    // Puts Sheep's Clone into the interface's typed table. No "Clone" method record is added for
    // this class, so the test's "typed slot" case depends on this line.
    SCRIPTING_OVERRIDE(scripting::ICloneableVirtuals, Clone, Clone);
}
SCRIPTING_CLASS(clonetests::Goat, "Tests", "Goat", "ClassLibraryTests.dll")
{
    builder.Implements<scripting::ICloneable>();
    builder.Field<&clonetests::Goat::m_Horns>("horns");
    // The counterpart of Sheep: the interface is declared but no typed slot is filled, so a clone
    // through the interface has to reach the method by way of this record.
    builder.Method<&clonetests::Goat::Clone>("Clone", scripting::kMethodPublic | scripting::kMethodVirtual);
}
SCRIPTING_CLASS(clonetests::Stone, "Tests", "Stone", "ClassLibraryTests.dll")
{
    // Same method name and flags as Goat, but without the Implements line. It shows that a public
    // virtual Clone does not by itself make a class cloneable.
    builder.Method<&clonetests::Stone::Clone>("Clone", scripting::kMethodPublic | scripting::kMethodVirtual);
}

namespace
{
using namespace scripting;

// Covers two routes to a copy. ObjectMemberwiseClone copies the fields and runs no code of the
// class, while ObjectCloneThroughInterface runs the class's own Clone and reports separately
// whether the interface was there at all.
TEST(ClassLibrary, MemberwiseCloneCopiesFieldsAndCloneableObjectsCopyThemselves)
{
    auto* sheep = static_cast<clonetests::Sheep*>(ObjectNew(clonetests::Sheep::ManagedClass()));
    sheep->m_Wool = 12;
    sheep->m_Friend = ObjectNew(clonetests::Goat::ManagedClass());
    auto* plain = static_cast<clonetests::Sheep*>(ObjectMemberwiseClone(sheep));
    ASSERT_NE(plain, nullptr);
    EXPECT_NE(plain, sheep);
    EXPECT_EQ(ObjectGetClass(plain), clonetests::Sheep::ManagedClass());
    EXPECT_EQ(plain->m_Wool, 12);
    EXPECT_EQ(plain->m_Friend, sheep->m_Friend) << "references are copied, not what they point at";
    // Still 0, so Sheep::Clone did not run for the memberwise copy.
    EXPECT_EQ(plain->m_Copies, 0);
    EXPECT_EQ(ObjectMemberwiseClone(nullptr), nullptr);
    {
        // The inner block limits the capture to the refused string copy, so the count of one
        // message belongs to that call alone.
        RuntimeLogCapture capture;
        // A string is refused with null and one logged message, unlike the ordinary objects above.
        EXPECT_EQ(ObjectMemberwiseClone(StringNew("text")), nullptr);
        EXPECT_EQ(capture.Count(), 1u);
    }

    auto* goat = static_cast<clonetests::Goat*>(ObjectNew(clonetests::Goat::ManagedClass()));
    goat->m_Horns = 2;
    Object* stone = ObjectNew(clonetests::Stone::ManagedClass());
    struct Case
    {
        const char* what;
        Object* source;
        // Whether the source counts as cloneable. It also decides whether the loop expects a copy
        // or null.
        bool implemented;
    };
    const Case cases[] = {
        {"typed slot", sheep, true},
        {"class records only", goat, true},
        {"a Clone without the interface", stone, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases)
    {
        // Starts as the opposite of the expected answer, so the check passes only if the call
        // really writes the flag, for true as well as for false.
        bool implemented = !c.implemented;
        Exception* exception = nullptr;
        // A source that cannot be cloned is no error: the result is null, the flag is false and no
        // exception is set. The flag is thus what tells "not cloneable" from a Clone that failed.
        Object* copy = ObjectCloneThroughInterface(c.source, implemented, &exception);
        EXPECT_EQ(exception, nullptr) << c.what;
        EXPECT_EQ(implemented, c.implemented) << c.what;
        if (!c.implemented)
        {
            EXPECT_EQ(copy, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_NE(copy, c.source) << c.what;
        EXPECT_EQ(ObjectGetClass(copy), ObjectGetClass(c.source)) << c.what;
    }
    bool implemented = false;
    // Passes null for the exception, which callers may do when they do not want it. The loop above
    // has already shown that this source raises nothing.
    auto* cloned = static_cast<clonetests::Sheep*>(ObjectCloneThroughInterface(sheep, implemented, nullptr));
    EXPECT_EQ(cloned->m_Copies, 1) << "the class's own Clone ran";
    EXPECT_EQ(cloned->m_Wool, 12);
    auto* goatCopy = static_cast<clonetests::Goat*>(ObjectCloneThroughInterface(goat, implemented, nullptr));
    EXPECT_EQ(goatCopy->m_Horns, 2);
}

// One expected class of the core image. Interfaces have no parent and count as abstract, as the
// rows below show.
struct CorlibClassCase
{
    const char* nameSpace;
    const char* name;
    ClassKind kind;
    const char* parent; // null: none
    bool isAbstract;
};

const CorlibClassCase kCorlibClasses[] = {
    {"System", "Attribute", ClassKind::kClass, "Object", true},
    {"System", "AttributeUsageAttribute", ClassKind::kClass, "Attribute", false},
    {"System.Runtime.CompilerServices", "FixedBufferAttribute", ClassKind::kClass, "Attribute", false},
    {"System", "ObsoleteAttribute", ClassKind::kClass, "Attribute", false},
    {"System.Collections", "Hashtable", ClassKind::kClass, "Object", false},
    {"System.Collections", "ArrayList", ClassKind::kClass, "Object", false},
    {"System", "DateTime", ClassKind::kValueType, "ValueType", false},
    {"System.Collections", "IDictionary", ClassKind::kInterface, nullptr, true},
    {"System.Collections", "IList", ClassKind::kInterface, nullptr, true},
    {"System", "IDisposable", ClassKind::kInterface, nullptr, true},
    {"System", "ICloneable", ClassKind::kInterface, nullptr, true},
    {"System", "IAsyncResult", ClassKind::kInterface, nullptr, true},
    {"System", "AsyncCallback", ClassKind::kClass, "MulticastDelegate", false},
    {"System.Runtime.Remoting.Messaging", "AsyncResult", ClassKind::kClass, "Object", false},
    {"System.Collections", "IEnumerator", ClassKind::kInterface, nullptr, true},
    {"System", "MulticastDelegate", ClassKind::kClass, "Delegate", true},
};

TEST(ClassLibrary, TheCorlibClassesAreFoundByName)
{
    for (const CorlibClassCase& c : kCorlibClasses)
    {
        ClassRecord* klass = ClassFromName(CorlibImage(), c.nameSpace, c.name);
        ASSERT_NE(klass, nullptr) << c.nameSpace << "." << c.name;
        EXPECT_EQ(klass->m_Kind, c.kind) << c.name;
        // With no parent, ClassGetParent gives null and ClassGetName turns that into "", so an
        // empty string stands for "none" on both sides. Comparing with a null pointer instead
        // would fail, since EXPECT_STREQ treats null and "" as different.
        EXPECT_STREQ(c.parent != nullptr ? c.parent : "", ClassGetName(ClassGetParent(klass))) << c.name;
        EXPECT_EQ(ClassIsAbstract(klass), c.isAbstract) << c.name;
    }
    // The element size leaves out the object header: a DateTime in an array takes just the 8 bytes
    // of a 64-bit value.
    EXPECT_EQ(ClassArrayElementSize(ManagedClassOf<DateTime>::Get()), sizeof(std::uint64_t));
}

struct InterfaceMethodCase
{
    const char* nameSpace;
    const char* name;
    const char* method;
    std::size_t parameters;
};

const InterfaceMethodCase kInterfaceMethods[] = {
    {"System", "IDisposable", "Dispose", 0},
    {"System", "ICloneable", "Clone", 0},
    {"System", "IAsyncResult", "get_AsyncState", 0},
    {"System.Collections", "IList", "Add", 1},
    {"System.Collections", "IList", "Insert", 2},
    {"System.Collections", "IList", "RemoveAt", 1},
    {"System.Collections", "IDictionary", "set_Item", 2},
    {"System.Collections", "IDictionary", "Contains", 1},
};

TEST(ClassLibrary, InterfacesDeclareTheirMethodsWithoutBodies)
{
    for (const InterfaceMethodCase& c : kInterfaceMethods)
    {
        // Looked up with any parameter count so that a wrong arity fails in the count check below,
        // with both numbers shown, and not as a missing method.
        MethodRecord* method = ClassGetMethodFromName(ClassFromName(CorlibImage(), c.nameSpace, c.name),
                                                      c.method, kAnyParameterCount);
        ASSERT_NE(method, nullptr) << c.name << "::" << c.method;
        EXPECT_EQ(MethodGetParamCount(method), c.parameters) << c.method;
        EXPECT_TRUE(MethodIsVirtual(method)) << c.method;
        // Declared anew in each round; an exception left over from the previous method would
        // otherwise satisfy the check.
        Exception* exception = nullptr;
        RuntimeInvoke(method, nullptr, nullptr, 0, &exception);
        EXPECT_NE(exception, nullptr) << "an abstract method cannot be invoked: " << c.method;
    }
}

TEST(ClassLibrary, AttributeConstructorsKeepTheirArguments)
{
    Object* usage = ObjectNew(AttributeUsageAttribute::ManagedClass());
    std::int32_t targets = 4 | 8;
    // Arguments of value types are passed by address, so the array holds a pointer to the integer.
    // 4 | 8 sets two separate bits, and the constructor must store them together as 12.
    void* usageArguments[] = {&targets};
    Exception* exception = nullptr;
    RuntimeInvoke(ClassGetMethodFromName(AttributeUsageAttribute::ManagedClass(), ".ctor", 1), usage,
                  usageArguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    const auto* typedUsage = static_cast<AttributeUsageAttribute*>(usage);
    EXPECT_EQ(typedUsage->m_AttributeTarget, 12);
    // The constructor takes the targets alone, so this flag and the next show the defaults it
    // leaves: multiple use off, inheritance on.
    EXPECT_FALSE(typedUsage->m_AllowMultiple);
    EXPECT_TRUE(typedUsage->m_Inherited);

    Object* fixed = ObjectNew(FixedBufferAttribute::ManagedClass());
    std::int32_t length = 16;
    // Mixes both passing rules: the type object is a reference and goes in as the pointer itself,
    // while the length goes in by address.
    void* fixedArguments[] = {ClassGetSystemType(Int32Class()), &length};
    RuntimeInvoke(ClassGetMethodFromName(FixedBufferAttribute::ManagedClass(), ".ctor", 2), fixed,
                  fixedArguments, 2, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(ClassFromSystemType(static_cast<FixedBufferAttribute*>(fixed)->m_ElementType), Int32Class());
    // The getter returns an integer, which comes back boxed and has to be unboxed before it is
    // compared.
    Object* result =
        RuntimeInvoke(ClassGetMethodFromName(FixedBufferAttribute::ManagedClass(), "get_Length", 0), fixed,
                      nullptr, 0, &exception);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(*static_cast<std::int32_t*>(ObjectUnbox(result)), 16);

    // Creation and the parameterless constructor are run in one call, so a missing or raising
    // constructor shows up here.
    for (ClassRecord* collection : {Hashtable::ManagedClass(), ArrayList::ManagedClass()})
    {
        EXPECT_NE(ObjectNewConstructed(collection, &exception), nullptr) << ClassGetName(collection);
        EXPECT_EQ(exception, nullptr);
    }
}

// Each constructor of the obsolete marker keeps the note and the error flag it is given, and a use
// attached with arguments reads them back through reflection.
TEST(ClassLibrary, TheObsoleteMarkerKeepsItsNoteAndItsErrorFlag)
{
    ClassRecord* klass = ObsoleteAttribute::ManagedClass();
    ASSERT_NE(klass, nullptr);
    // One construction and what must be read back from it. The parameter count chooses the
    // constructor overload.
    struct Case
    {
        int parameters;
        const char* message; // null: none passed
        bool error;
    };
    // The one-argument form must leave the error flag false. The two-argument form appears with
    // true and with false, so a constructor that set the flag regardless of its argument would
    // fail.
    const Case cases[] = {{0, nullptr, false}, {1, "gone", false}, {2, "gone for good", true}, {2, "soft", false}};
    for (const Case& c : cases)
    {
        Object* marker = ObjectNew(klass);
        String* message = c.message != nullptr ? StringNew(c.message) : nullptr;
        bool error = c.error;
        // Has two entries whatever the overload; the count given to RuntimeInvoke decides how many
        // belong to the call. The message goes in as a reference, the flag by address.
        void* arguments[] = {message, &error};
        Exception* exception = nullptr;
        RuntimeInvoke(ClassGetMethodFromName(klass, ".ctor", c.parameters), marker, arguments,
                      static_cast<std::size_t>(c.parameters), &exception);
        ASSERT_EQ(exception, nullptr) << c.parameters;
        Object* readMessage = RuntimeInvoke(ClassGetMethodFromName(klass, "get_Message", 0), marker, nullptr, 0,
                                            &exception);
        // Without a note the getter must answer null, not an empty string.
        if (c.message == nullptr)
            EXPECT_EQ(readMessage, nullptr);
        else
        {
            std::string text;
            StringToUtf8(static_cast<String*>(readMessage), text);
            EXPECT_EQ(text, c.message);
        }
        Object* readError = RuntimeInvoke(ClassGetMethodFromName(klass, "get_IsError", 0), marker, nullptr, 0,
                                          &exception);
        ASSERT_NE(readError, nullptr);
        EXPECT_EQ(*static_cast<const bool*>(ObjectUnbox(readError)), c.error) << c.parameters;
    }
}

// The nullable structure: the open definition by name, a closed form per value type that shares its
// name and lists its argument, and the members reached by name answering for a held value and for
// none (get_Value then raising with the library's text).
TEST(ClassLibrary, ANullableHoldsAValueOrNoneAndSaysWhich)
{
    ClassRecord* definition = ClassFromName(CorlibImage(), "System", "Nullable`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(definition, NullableDefinition::ManagedClass());
    ClassRecord* ofInt = Nullable<std::int32_t>::ManagedClass();
    ASSERT_NE(ofInt, nullptr);
    // A closed form for another argument must be a separate class record, although both carry the
    // same name.
    EXPECT_NE(ofInt, (Nullable<double>::ManagedClass())) << "one closed form per argument";
    EXPECT_EQ(ClassGetGenericDefinition(ofInt), definition);
    ASSERT_EQ(ClassGetGenericArgumentCount(ofInt), 1u);
    EXPECT_EQ(ClassGetGenericArgument(ofInt, 0), Int32Class());
    EXPECT_STREQ(ClassGetName(ofInt), "Nullable`1");
    EXPECT_TRUE(ClassIsValueType(ofInt));
    // The bare name finds nothing: the `1 that gives the number of type parameters is part of the
    // class name.
    EXPECT_EQ(ClassFromName(CorlibImage(), "System", "Nullable"), nullptr);
    FieldRecord* hasValue = ClassGetFieldFromName(ofInt, "hasValue");
    FieldRecord* value = ClassGetFieldFromName(ofInt, "value");
    ASSERT_NE(hasValue, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_LT(FieldGetOffset(hasValue), FieldGetOffset(value)) << "the holder first";

    struct Case
    {
        // The held zero matters most among the cases: GetValueOrDefault answers 0 for it and for
        // none alike, so only get_HasValue and get_Value can tell the two apart.
        bool held;
        std::int32_t value;
    };
    for (const Case& c : {Case{true, -7}, Case{true, 0}, Case{false, 0}})
    {
        Nullable<std::int32_t> made =
            c.held ? Nullable<std::int32_t>::Of(c.value) : Nullable<std::int32_t>::None();
        // RuntimeInvoke is given a target as if the structure were boxed, with its data
        // kBoxedDataOffset bytes in. Backing the address up by that amount makes the data land
        // exactly on the local; passing &made itself would make the members read beyond it.
        void* target = reinterpret_cast<char*>(&made) - kBoxedDataOffset;
        Exception* exception = nullptr;
        Object* has =
            RuntimeInvoke(ClassGetMethodFromName(ofInt, "get_HasValue", 0), target, nullptr, 0, &exception);
        ASSERT_EQ(exception, nullptr);
        ASSERT_NE(has, nullptr);
        EXPECT_EQ(*static_cast<const bool*>(ObjectUnbox(has)), c.held);
        // Both overloads share a name, so the parameter count picks one: 0 here for the type's
        // default, 1 below for the caller's fallback.
        Object* orDefault = RuntimeInvoke(ClassGetMethodFromName(ofInt, "GetValueOrDefault", 0), target,
                                          nullptr, 0, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(*static_cast<const std::int32_t*>(ObjectUnbox(orDefault)), c.held ? c.value : 0);
        // Differs from the held values -7 and 0 and from the default 0, so a result of 99 can come
        // only from the argument.
        std::int32_t fallback = 99;
        void* arguments[] = {&fallback};
        Object* orGiven = RuntimeInvoke(ClassGetMethodFromName(ofInt, "GetValueOrDefault", 1), target,
                                        arguments, 1, &exception);
        ASSERT_EQ(exception, nullptr);
        EXPECT_EQ(*static_cast<const std::int32_t*>(ObjectUnbox(orGiven)), c.held ? c.value : 99);
        // Called last because it is the member that raises for an empty value; the earlier checks
        // need the exception to be still null.
        Object* read =
            RuntimeInvoke(ClassGetMethodFromName(ofInt, "get_Value", 0), target, nullptr, 0, &exception);
        if (c.held)
        {
            ASSERT_EQ(exception, nullptr);
            EXPECT_EQ(*static_cast<const std::int32_t*>(ObjectUnbox(read)), c.value);
            continue;
        }
        EXPECT_EQ(read, nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ObjectGetClass(exception), InvalidOperationException::ManagedClass());
        std::string text;
        StringToUtf8(ExceptionGetMessage(exception), text);
        EXPECT_EQ(text, kNullableNoValueMessage);
    }

    // The constructor holds its argument.
    Nullable<std::int32_t> constructed{};
    // The local starts value-initialised, so the true flag and the 12 checked below come from the
    // constructor's run.
    std::int32_t given = 12;
    void* arguments[] = {&given};
    Exception* exception = nullptr;
    RuntimeInvoke(ClassGetMethodFromName(ofInt, ".ctor", 1),
                  reinterpret_cast<char*>(&constructed) - kBoxedDataOffset, arguments, 1, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_TRUE(constructed.hasValue);
    EXPECT_EQ(constructed.value, 12);
}

TEST(ClassLibrary, ImagesCanBeDeclaredWithoutClasses)
{
    ImageRecord* declared = ImageFind(kDeclaredImage);
    ASSERT_NE(declared, nullptr) << "declared during static initialisation";
    EXPECT_EQ(ImageGetClassCount(declared), 0u);
    EXPECT_STREQ(ImageGetName(declared), "DeclaredWithoutClasses");
    // A lookup in an empty image does not fall back to the core image, where System.Object does
    // exist.
    EXPECT_EQ(ClassFromName(declared, "System", "Object"), nullptr);
    EXPECT_EQ(ImageDeclare(kDeclaredImage), declared) << "a second declaration finds the first";
    EXPECT_GT(ImageGetClassCount(CorlibImage()), 20u);

    RuntimeLogCapture capture;
    // Null and "" are both refused, with one message apiece, which makes the two counted below.
    EXPECT_EQ(ImageDeclare(nullptr), nullptr);
    EXPECT_EQ(ImageDeclare(""), nullptr);
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_EQ(ImageFind(""), nullptr);
}

TEST(ClassLibrary, TheHeapStartsAtTheSizeAskedForAndGrowsOnRequest)
{
    // The requested size is a lower bound; the heap may already be larger when this test runs.
    EXPECT_GE(HeapSize(), kTestInitialHeapSize);

    struct ReserveCase
    {
        std::size_t extra; // beyond the current size
        bool expected;
    };
    // The second row asks for 4 x 2^20 = 4194304 bytes more. The last adds the whole maximum to a
    // heap that already has some size, so the total is over the limit.
    const ReserveCase cases[] = {{0, true}, {std::size_t{4} << 20, true}, {kMaxHeapReserve, false}};
    for (const ReserveCase& c : cases)
    {
        // Read again in each round, because a granted request may have enlarged the heap.
        const std::size_t before = HeapSize();
        RuntimeLogCapture capture;
        EXPECT_EQ(ReserveHeap(before + c.extra), c.expected) << c.extra;
        EXPECT_EQ(capture.Count(), c.expected ? 0u : 1u);
        if (c.expected)
            EXPECT_GE(HeapSize(), before + c.extra);
        else
            EXPECT_EQ(HeapSize(), before) << "a refused size changes nothing";
    }
    EXPECT_TRUE(ReserveHeap(0)) << "smaller than the heap: nothing to do";
}
} // namespace
