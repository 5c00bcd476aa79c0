/*
 * Pins down how native binding code treats managed arguments: which exception a bad receiver or
 * argument raises, when strings convert, and how arrays are borrowed, written back or copied.
 * Small builders make managed wrappers around native addresses that are compared but not
 * dereferenced here. CatchManaged runs a callable and hands back the managed exception it raised,
 * or null, so that class, message and parameter name can be compared as plain values. The
 * marshallers do their final work when they go out of scope, so the tests open inner blocks or
 * lambdas and check the managed side or the allocation counts after those close.
 */
#include "Runtime/Export/BindingConventions.h"

#include <gtest/gtest.h>

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
// An owner wrapper as the bindings see it: the native block's address in the first field.
struct OwnerProbe : scripting::Object
{
    SCRIPTING_OBJECT(OwnerProbe, scripting::Object)
    void* m_OwnedPtr;
};
} // namespace enginetests

SCRIPTING_CLASS(enginetests::OwnerProbe, "ExportFixture", "OwnerProbe", enginetests::kExportTestAssembly) {}

namespace enginetests
{
namespace
{
class BindingConventions : public DomainTest
{
};

// Passing null gives the state of a wrapper whose native object was destroyed: the managed object
// exists but its m_CachedPtr is null. That differs from a null reference, and the receiver table
// below tests both.
ScriptingObjectPtr NewEngineWrapper(Object* native)
{
    auto* wrapper =
        static_cast<RazezAraruz::Object*>(scripting::ObjectNew(RazezAraruz::GameObject::ManagedClass()));
    wrapper->m_CachedPtr = native;
    return wrapper;
}

ScriptingObjectPtr NewOwner(void* block)
{
    auto* owner = static_cast<OwnerProbe*>(scripting::ObjectNew(OwnerProbe::ManagedClass()));
    owner->m_OwnedPtr = block;
    return owner;
}

ScriptingClassPtr Vector3Class()
{
    return scripting::ManagedClassOf<RazezAraruz::Vector3>::Get();
}

Object* FakeNative()
{
    // No Object is ever constructed in these bytes, so the result is good only for storing and
    // comparing. Being static, the storage gives the same address on every call, which lets a test
    // call FakeNative() again to get the expected value.
    alignas(16) static unsigned char storage[64];
    return reinterpret_cast<Object*>(storage);
}

TEST_F(BindingConventions, TheReceiverCheckTable)
{
    // Stands in for an owned native block; only its address is used, and it outlives the lambdas
    // that capture it.
    int block = 0;
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* exceptionClass; // "" when the check passes
        // A null message means the text is not compared, while "" requires an empty one. The
        // ArgumentNullException rows use null and are identified by paramName instead.
        const char* message;
        const char* paramName;
    };
    ScriptingObjectPtr live = NewEngineWrapper(FakeNative());
    ScriptingObjectPtr destroyed = NewEngineWrapper(nullptr);
    ScriptingObjectPtr owner = NewOwner(&block);
    ScriptingObjectPtr released = NewOwner(nullptr);
    // The same destroyed wrapper gives different exceptions depending on its role:
    // NullReferenceException as an engine receiver or array slot, but ArgumentNullException naming
    // "cam" as a required argument. Owners report a missing receiver as an argument too, under the
    // name "_durez_self", whether the reference or the pointer inside it is null.
    const Case cases[] = {
        {"live engine object", [&] { EXPECT_EQ(EngineObjectReceiverOrThrow(live), FakeNative()); }, "", "",
         ""},
        {"destroyed wrapper", [&] { EngineObjectReceiverOrThrow(destroyed); },
         "System.NullReferenceException", "", ""},
        {"null receiver", [&] { EngineObjectReceiverOrThrow(nullptr); }, "System.NullReferenceException", "",
         ""},
        {"slot with a destroyed object", [&] { ManagedRefToNativeOrThrow(destroyed); },
         "System.NullReferenceException", "", ""},
        {"empty slot", [&] { ManagedRefToNativeOrThrow(nullptr); }, "System.NullReferenceException", "", ""},
        {"live owner", [&] { EXPECT_EQ(OwnerReceiverOrThrow(owner), &block); }, "", "", ""},
        {"owner with a zero pointer", [&] { OwnerReceiverOrThrow(released); }, "System.ArgumentNullException",
         nullptr, "_durez_self"},
        {"null owner", [&] { OwnerReceiverOrThrow(nullptr); }, "System.ArgumentNullException", nullptr,
         "_durez_self"},
        {"required argument", [&] { RequiredObjectArgumentOrThrow(destroyed, "cam"); },
         "System.ArgumentNullException", nullptr, "cam"},
    };
    for (const Case& c : cases)
    {
        ScriptingExceptionPtr exception = CatchManaged(c.call);
        EXPECT_EQ(ExceptionClassName(exception), c.exceptionClass) << c.what;
        // When nothing was raised the message is skipped, so a row that should have raised fails
        // on its class name. The class and parameter name are compared even then, which is why
        // passing rows expect "" for both.
        if (c.message != nullptr && exception != nullptr)
        {
            EXPECT_EQ(ExceptionMessage(exception), c.message) << c.what;
        }
        EXPECT_EQ(ExceptionParamName(exception), c.paramName) << c.what;
    }
}

TEST_F(BindingConventions, StringsConvertOnceAndANullStringIsEmpty)
{
    // A null string reads as "" through CStr but stays distinguishable through CStrOrNull, and
    // asking for its text does not mark it as converted.
    MarshalledString null(nullptr);
    EXPECT_STREQ(null.CStr(), "");
    EXPECT_EQ(null.CStrOrNull(), nullptr);
    EXPECT_FALSE(null.IsConverted());

    MarshalledString text(scripting::StringNew("Caf\xC3\xA9 au lait"));
    EXPECT_FALSE(text.IsConverted()) << "nothing converts before the first use";
    EXPECT_STREQ(text.CStr(), "Caf\xC3\xA9 au lait");
    EXPECT_TRUE(text.IsConverted());
    // Comparing pointers rather than text shows that the second call returns the same buffer.
    const char* first = text.CStr();
    EXPECT_EQ(text.CStr(), first) << "converted once";
    // Size counts UTF-8 bytes, not UTF-16 units: the 12 characters of the text take 13 bytes
    // because the accented letter needs two.
    EXPECT_EQ(text.Size(), 13u);
    EXPECT_STREQ(text.Get().c_str(), "Caf\xC3\xA9 au lait");

    // Inline and heap forms, the empty string, and an unpaired surrogate (U+FFFD).
    const std::string longText(kMarshalledStringInlineUnits + 1, 'x');
    // Exactly kMarshalledStringInlineUnits units, against one more in longText, so the two strings
    // sit on either side of the limit.
    const std::string inlineText(kMarshalledStringInlineUnits, 'y');
    // The lone high surrogate becomes the three bytes EF BF BD, so these 3 units turn into 5 bytes
    // of UTF-8.
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    struct Case
    {
        ScriptingStringPtr source;
        std::string expected;
    };
    // The literals are split before "b" and "cd" because those letters are hex digits and would
    // otherwise be read as part of the preceding \x escape. The last row mixes sequences of one,
    // two and three bytes: 2 + 2 + 3 + 2 = 9 bytes from 6 units.
    const Case cases[] = {
        {scripting::StringNew(""), ""},
        {scripting::StringNew(inlineText.c_str()), inlineText},
        {scripting::StringNew(longText.c_str()), longText},
        {scripting::StringNewUtf16(lone, 3), "a\xEF\xBF\xBD"
                                             "b"},
        {scripting::StringNew("ab\xC3\xA9\xE2\x82\xAC"
                              "cd"),
         "ab\xC3\xA9\xE2\x82\xAC"
         "cd"},
    };
    for (const Case& c : cases)
    {
        MarshalledString marshalled(c.source);
        EXPECT_EQ(std::string(marshalled.CStr()), c.expected);
        EXPECT_EQ(marshalled.Size(), c.expected.size());
        EXPECT_EQ(std::string(marshalled.Get().c_str()), c.expected);
    }
}

// Strings, views and out-array lists free what they hold on every exit, a raise included.
TEST_F(BindingConventions, TemporariesAreFreedOnEveryExitRaisesIncluded)
{
    MemoryManager& memory = GetMemoryManager();
    // The baselines are per label, so a leak shows up under the kind of temporary that caused it.
    const int64_t strings = memory.GetLiveAllocationCount(kMemString);
    const int64_t arrays = memory.GetLiveAllocationCount(kMemDynamicArray);
    const int64_t temp = memory.GetLiveAllocationCount(kMemTempAlloc);
    const std::string heapText(kMarshalledStringInlineUnits + 20, 'z');
    ScriptingStringPtr longText = scripting::StringNew(heapText.c_str());
    scripting::Exception* error = nullptr;
    ScriptingArrayPtr vectors = scripting::ArrayNew(Vector3Class(), 4, &error);
    ASSERT_NE(vectors, nullptr);

    for (bool raise : {false, true})
    {
        // The temporaries live inside the lambda, so their destructors have run by the time
        // CatchManaged returns and the counts below are read.
        ScriptingExceptionPtr exception = CatchManaged(
            [&]
            {
                MarshalledString text(longText);
                EXPECT_GT(std::strlen(text.CStr()), 15u);
                // Shows that the string really holds an allocation at this point; without it, the
                // equal counts afterwards would prove nothing.
                EXPECT_GT(memory.GetLiveAllocationCount(kMemString), strings);
                NativeArrayViewOfManaged<RazezAraruz::Vector3> view(vectors);
                EXPECT_EQ(view.size(), 4u);
                // The list starts out holding the four managed elements, so the push_back below
                // makes a fifth, which cannot fit in the managed array.
                OutArrayMarshaller<RazezAraruz::Vector3, OutArrayElementKind::kValue> out(vectors,
                                                                                          Vector3Class());
                out.Get().push_back(RazezAraruz::Vector3{1, 2, 3}); // moves the list off the managed storage
                EXPECT_GT(memory.GetLiveAllocationCount(kMemTempAlloc), temp);
                // Raising comes last so that the string, the view and the grown list are all alive
                // when control leaves.
                if (raise)
                    ThrowArgumentException("leaving by a raise");
            });
        // Confirms that the pass really left the way it was meant to, so both exits are covered.
        EXPECT_EQ(exception != nullptr, raise);
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemString), strings) << "raise " << raise;
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemDynamicArray), arrays) << "raise " << raise;
        EXPECT_EQ(memory.GetLiveAllocationCount(kMemTempAlloc), temp) << "raise " << raise;
    }
}
TEST_F(BindingConventions, ArrayViewsBorrowTheManagedElements)
{
    // A null array gives an empty view instead of raising.
    NativeArrayViewOfManaged<RazezAraruz::Vector3> none(nullptr);
    EXPECT_TRUE(none.empty());

    scripting::Exception* error = nullptr;
    ScriptingArrayPtr vectors = scripting::ArrayNew(Vector3Class(), 3, &error);
    // The last argument is the element size in bytes: 12 for the three floats of a Vector3.
    auto* elements = static_cast<RazezAraruz::Vector3*>(ManagedArrayElementAddress(vectors, 0, 12));
    elements[2] = RazezAraruz::Vector3{7, 8, 9};
    NativeArrayViewOfManaged<RazezAraruz::Vector3> view(vectors);
    ASSERT_EQ(view.size(), 3u);
    EXPECT_EQ(view.data(), elements) << "a view, not a copy";
    EXPECT_FALSE(view.Get().owns_data());
    EXPECT_EQ(view[2].z, 9.0f);

    LogCapture capture;
    // The three vectors occupy 36 bytes, which would divide evenly into nine int32_t values, yet
    // the view is empty because the element sizes differ.
    NativeArrayViewOfManaged<int32_t> mismatched(vectors);
    EXPECT_TRUE(mismatched.empty()) << "12-byte elements are not read as 4-byte ones";
}

TEST_F(BindingConventions, OutArraysWriteBackWithinTheManagedLength)
{
    scripting::Exception* error = nullptr;
    ScriptingArrayPtr vectors = scripting::ArrayNew(Vector3Class(), 2, &error);
    auto* elements = static_cast<RazezAraruz::Vector3*>(ManagedArrayElementAddress(vectors, 0, 12));
    elements[1] = RazezAraruz::Vector3{5, 5, 5};
    {
        // The inner block matters: the array may be checked only after the marshaller is
        // destroyed. With a list of one element against a managed length of two, index 1 must
        // still hold 5.
        OutArrayMarshaller<RazezAraruz::Vector3, OutArrayElementKind::kValue> out(vectors, Vector3Class());
        auto& list = out.Get();
        list.clear();
        list.push_back(RazezAraruz::Vector3{1, 1, 1});
        // The engine fills one element; the second keeps its value.
    }
    EXPECT_EQ(elements[0].x, 1.0f);
    EXPECT_EQ(elements[1].x, 5.0f);
    {
        OutArrayMarshaller<RazezAraruz::Vector3, OutArrayElementKind::kValue> out(vectors, Vector3Class());
        auto& list = out.Get();
        // The list already holds the two managed elements, so these five land at indices 2 to 6.
        // The managed length of 2 cuts them off and the array keeps 1 and 5.
        for (int i = 0; i < 5; ++i)
            list.push_back(RazezAraruz::Vector3{float(i), 0, 0});
    }
    EXPECT_EQ(elements[0].x, 1.0f) << "the first two list elements are the managed ones";
    EXPECT_EQ(elements[1].x, 5.0f);

    // The element class is required even though the array itself is valid; constructing the
    // marshaller is enough to raise.
    ScriptingExceptionPtr missing = CatchManaged(
        [&] { OutArrayMarshaller<RazezAraruz::Vector3, OutArrayElementKind::kValue> out(vectors, nullptr); });
    EXPECT_EQ(ExceptionClassName(missing), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(missing), kNoElementClassMessage);

    // Engine objects: native pointers in, wrappers out.
    ScriptingArrayPtr objects = scripting::ArrayNew(RazezAraruz::GameObject::ManagedClass(), 2, &error);
    ScriptingObjectPtr wrapper = NewEngineWrapper(FakeNative());
    // Slot 0 starts with a live wrapper and slot 1 stays empty, so the list should read as the
    // fake native pointer followed by null.
    ManagedArraySetReference(objects, 0, wrapper);
    {
        OutArrayMarshaller<Object*, OutArrayElementKind::kEngineObject> out(
            objects, RazezAraruz::GameObject::ManagedClass());
        ASSERT_EQ(out.Get().size(), 2u);
        EXPECT_EQ(out.Get()[0], FakeNative());
        EXPECT_EQ(out.Get()[1], nullptr);
        // A null native pointer is written back as a null reference. Since slot 0 held a wrapper
        // before, finding null there afterwards proves that the write happened.
        out.Get()[0] = nullptr;
        out.Get().resize(1);
    }
    EXPECT_EQ(*static_cast<ScriptingObjectPtr*>(ManagedArrayElementAddress(objects, 0, 8)), nullptr);
}

TEST_F(BindingConventions, ArrayResultsAreBlockCopies)
{
    // Seven floats make a 28-byte element, the size passed below, so the two keyframes are
    // compared as one block of 56 bytes.
    const float keyframes[2][7] = {{0, 1, 2, 3, 0, 0.5f, 0.5f}, {1, 2, 3, 4, 0, 0.25f, 0.75f}};
    ScriptingArrayPtr managed = NativeKeyframesToManagedArray(keyframes, 2);
    ASSERT_NE(managed, nullptr);
    ASSERT_EQ(GetArrayLengthSafe(managed), 2u);
    EXPECT_EQ(std::memcmp(ManagedArrayElementAddress(managed, 0, 28), keyframes, sizeof(keyframes)), 0);
    // A null source with a count of zero gives an empty managed array, not a null one.
    ScriptingArrayPtr empty = NativeKeyframesToManagedArray(nullptr, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetArrayLengthSafe(empty), 0u);

    const core::string texts[] = {core::string("one"), core::string("")};
    ScriptingArrayPtr strings = CoreStringsToManagedStringArray(texts, 2);
    ASSERT_EQ(GetArrayLengthSafe(strings), 2u);
    core::string second;
    // Reads element 0 back through a reference slot of 8 bytes and converts it to UTF-8.
    ManagedStringToUtf8(second, *static_cast<ScriptingStringPtr*>(ManagedArrayElementAddress(strings, 0, 8)));
    EXPECT_STREQ(second.c_str(), "one");

    // The missing element class is reported even though there are no elements to copy.
    ScriptingExceptionPtr missing = CatchManaged([] { NativeBlockToManagedArray(nullptr, nullptr, 0, 4); });
    EXPECT_EQ(ExceptionMessage(missing), kNoElementClassMessage);
}
} // namespace
} // namespace enginetests
