/*
 * Calls native functions and methods through the runtime's invoker, which takes its arguments as
 * an array of untyped pointers, and checks the boxed results and the exceptions. Probe registers
 * functions for the different argument kinds; ProbeMethod finds them by name, Call runs them
 * expecting no exception, and Unboxed copies a value out of its box. RuntimeInvoke wants the
 * address of a value but the object pointer itself for a reference, while RuntimeInvokeBoxed takes
 * objects throughout and unboxes them. A failure comes back through the exception pointer, or is
 * thrown as Ra2DizExceptionWrapper when that pointer is null.
 */
#include "Fixtures.h"
#include "TestSupport.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <stdexcept>

using namespace scripting;

namespace probe
{
// Static methods, one per argument kind of the invocation record.
std::int32_t TakeBool(bool value)
{
    return value ? 1 : 0;
}
std::int32_t AddInt(std::int32_t a, std::int32_t b)
{
    return a + b;
}
float Half(float value)
{
    return value / 2;
}
double Twice(double value)
{
    return value * 2;
}
std::int32_t Length(String* text)
{
    return StringLength(text);
}
// A reference result is not boxed, so the test can compare the returned pointer with the one it
// passed.
Object* Identity(Object* object)
{
    return object;
}
float SumVector(fixture::Vector2 value)
{
    return value.x + value.y;
}
std::int64_t SumArray(Array* values)
{
    // The elements are read as 32-bit integers with no check of the array's class, so the caller
    // must pass an Int32 array. The sum is wider than an element, so adding up large values does
    // not overflow early.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < ArrayLength(values); ++i)
        sum += ArrayData<std::int32_t>(values)[i];
    return sum;
}
std::int32_t ModeValue(fixture::Mode mode)
{
    // The factor of ten makes the result differ from the raw enumeration value.
    return static_cast<std::int32_t>(mode) * 10;
}
std::int64_t NegateLong(std::int64_t value)
{
    return -value;
}
void SetFlag(bool* flag)
{
    *flag = true;
}
std::uint64_t Complement(std::uint64_t value)
{
    return ~value;
}
void Greet(String* name, String** greeting)
{
    *greeting = StringNew(("Hello, " + Utf8(name)).c_str());
}
void Scale(fixture::Vector2& value, float factor)
{
    // Writes through the reference, so the caller's own structure changes; the factor arrives as a
    // copy.
    value.x *= factor;
    value.y *= factor;
}
fixture::Vector2 MakeVector(float x)
{
    // The second field is the negated first, so checking y shows that more than the first four
    // bytes came back.
    return {x, -x};
}

// Set by Guard's destructor and not cleared by it, so a test must reset it before the call it
// wants to observe.
bool g_GuardDestroyed = false;
struct Guard
{
    ~Guard() { g_GuardDestroyed = true; }
};
void ThrowArgument(std::int32_t)
{
    // Guard lives in the frame that raises, so its destructor runs only if the exception unwinds
    // native frames as a C++ exception does.
    Guard guard;
    Raise(ExceptionNewArgument("bad value", "value"));
}
void ThrowNative()
{
    throw std::runtime_error("native failure");
}

// Holds no data of its own. What it registers are free functions, so they act as static methods
// and are invoked with a null target.
struct Probe : Object
{
    SCRIPTING_OBJECT(Probe, Object)
};
} // namespace probe

SCRIPTING_CLASS(probe::Probe, "Zoo", "Probe", fixture::kImage)
{
    builder.Method<&probe::TakeBool>("TakeBool");
    builder.Method<&probe::AddInt>("AddInt");
    builder.Method<&probe::Half>("Half");
    builder.Method<&probe::Twice>("Twice");
    builder.Method<&probe::Length>("Length");
    builder.Method<&probe::Identity>("Identity");
    builder.Method<&probe::SumVector>("SumVector");
    builder.Method<&probe::SumArray>("SumArray");
    builder.Method<&probe::ModeValue>("ModeValue");
    builder.Method<&probe::NegateLong>("NegateLong");
    builder.Method<&probe::SetFlag>("SetFlag");
    builder.Method<&probe::Complement>("Complement");
    builder.Method<&probe::Greet>("Greet");
    builder.Method<&probe::Scale>("Scale");
    builder.Method<&probe::MakeVector>("MakeVector");
    builder.Method<&probe::ThrowArgument>("ThrowArgument");
    builder.Method<&probe::ThrowNative>("ThrowNative");
}

namespace
{
MethodRecord* ProbeMethod(const char* name)
{
    // The look-up goes by name with any parameter count, so the names registered on Probe have to
    // stay unique. A miss is recorded as a failure and null is still returned, because a gtest
    // ASSERT cannot be used in a function that returns a value.
    MethodRecord* method = ClassGetMethodFromName(probe::Probe::ManagedClass(), name, kAnyParameterCount);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

template <class T>
T Unboxed(Object* box)
{
    // Copies sizeof(T) bytes without checking the box's class, so T must be the type the method
    // really returns. A null box records a failure and gives a zero value, which lets the test go
    // on without reading through null.
    EXPECT_NE(box, nullptr);
    T value{};
    if (box != nullptr)
        std::memcpy(&value, ObjectUnbox(box), sizeof(T));
    return value;
}

// Invokes and expects no exception.
Object* Call(const char* name, void* const* arguments, std::size_t count, void* target = nullptr)
{
    Exception* exception = nullptr;
    Object* result = RuntimeInvoke(ProbeMethod(name), target, arguments, count, &exception);
    // gtest evaluates the streamed message only when the check fails, so the exception's text is
    // not asked for on the normal path where the pointer is null.
    EXPECT_EQ(exception, nullptr) << name << ": " << Utf8(ExceptionGetMessage(exception));
    return result;
}
} // namespace

TEST(Invoke, ValueKindsPassTheAddressOfTheirSlot)
{
    unsigned char boolByte = 2; // a non-canonical true, as a copied argument slot may hold
    void* boolArgs[] = {&boolByte};
    EXPECT_EQ(Unboxed<std::int32_t>(Call("TakeBool", boolArgs, 1)), 1);
    boolByte = 0;
    // The argument array holds the address of the byte and not a copy, so changing the byte is
    // enough for the second call.
    EXPECT_EQ(Unboxed<std::int32_t>(Call("TakeBool", boolArgs, 1)), 0);

    std::int32_t a = 40, b = 2;
    void* intArgs[] = {&a, &b};
    EXPECT_EQ(Unboxed<std::int32_t>(Call("AddInt", intArgs, 2)), 42);

    float f = 3.0f;
    void* floatArgs[] = {&f};
    EXPECT_FLOAT_EQ(Unboxed<float>(Call("Half", floatArgs, 1)), 1.5f);

    double d = 1.25;
    void* doubleArgs[] = {&d};
    EXPECT_DOUBLE_EQ(Unboxed<double>(Call("Twice", doubleArgs, 1)), 2.5);

    fixture::Mode mode = fixture::Mode::kRun;
    void* enumArgs[] = {&mode};
    EXPECT_EQ(Unboxed<std::int32_t>(Call("ModeValue", enumArgs, 1)), 70);

    // The number needs more than 32 bits, so an argument or result cut to an int would show.
    std::int64_t big = 0x123456789ALL;
    void* longArgs[] = {&big};
    EXPECT_EQ(Unboxed<std::int64_t>(Call("NegateLong", longArgs, 1)), -0x123456789ALL);

    // The upper half turns into 0F0F0F0F and the empty lower half into all ones, so both halves of
    // the value are checked.
    std::uint64_t bits = 0xF0F0F0F000000000ULL;
    void* ulongArgs[] = {&bits};
    EXPECT_EQ(Unboxed<std::uint64_t>(Call("Complement", ulongArgs, 1)), 0x0F0F0F0FFFFFFFFFULL);
}

TEST(Invoke, IntPtrArgumentCarriesTheFullPointer)
{
    bool* flag = new bool(false); // a heap address, well above 4 GiB on this platform's layout
    // A native integer is a value kind, so the invoker wants the address of the variable that
    // holds the pointer. Passing flag itself would make it read the bytes at the bool as if they
    // were a pointer.
    void* slot = flag;
    void* args[] = {&slot};
    Call("SetFlag", args, 1);
    EXPECT_TRUE(*flag);
    delete flag;
    EXPECT_EQ(TypeGetKind(MethodGetParamType(ProbeMethod("SetFlag"), 0)), ElementType::kI);
}

TEST(Invoke, ReferenceKindsPassTheObjectItself)
{
    String* text = StringNew("four");
    void* stringArgs[] = {text};
    EXPECT_EQ(Unboxed<std::int32_t>(Call("Length", stringArgs, 1)), 4);

    Object* dog = ObjectNew(fixture::Dog::ManagedClass());
    void* objectArgs[] = {dog};
    EXPECT_EQ(Call("Identity", objectArgs, 1), dog);
    // Null is a legal reference argument and reaches the method as null; for a value parameter the
    // same null is refused with an ArgumentException.
    void* nullArgs[] = {nullptr};
    EXPECT_EQ(Call("Identity", nullArgs, 1), nullptr);

    Array* values = ArrayNew(Int32Class(), 3, nullptr);
    for (std::int32_t i = 0; i < 3; ++i)
        ArrayData<std::int32_t>(values)[i] = i + 10;
    void* arrayArgs[] = {values};
    // The elements are 10, 11 and 12, which add up to 33.
    EXPECT_EQ(Unboxed<std::int64_t>(Call("SumArray", arrayArgs, 1)), 33);
}

TEST(Invoke, StructuresByValueByReferenceAndAsResults)
{
    fixture::Vector2 value{1.5f, 2.0f};
    void* byValue[] = {&value};
    EXPECT_FLOAT_EQ(Unboxed<float>(Call("SumVector", byValue, 1)), 3.5f);

    float factor = 2.0f;
    // A structure passed by reference looks the same in the array as one passed by value: its
    // address. Scale works on the local variable itself, so 1.5 and 2 become 3 and 4.
    void* byRef[] = {&value, &factor};
    EXPECT_EQ(Call("Scale", byRef, 2), nullptr) << "void result";
    EXPECT_FLOAT_EQ(value.x, 3.0f);
    EXPECT_FLOAT_EQ(value.y, 4.0f);

    float x = 5.0f;
    void* makeArgs[] = {&x};
    Object* box = Call("MakeVector", makeArgs, 1);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ObjectGetClass(box), ManagedClassOf<fixture::Vector2>::Get());
    EXPECT_FLOAT_EQ(Unboxed<fixture::Vector2>(box).y, -5.0f);
}

TEST(Invoke, OutParameterReceivesTheMethodsString)
{
    String* greeting = nullptr;
    // The second entry is the address of the local pointer, and the method stores its new string
    // there. The first is the string object itself.
    void* args[] = {StringNew("Rex"), &greeting};
    Call("Greet", args, 2);
    EXPECT_EQ(Utf8(greeting), "Hello, Rex");
    EXPECT_TRUE(TypeIsByRef(MethodGetParamType(ProbeMethod("Greet"), 1)));
}

TEST(Invoke, InstanceMethodsOnObjectsAndValueTypes)
{
    auto* animal =
        static_cast<fixture::Animal*>(ObjectNewConstructed(fixture::Animal::ManagedClass(), nullptr));
    ASSERT_NE(animal, nullptr);
    // Overwrites what the constructor set, so the 3 that comes back must have been read from this
    // object.
    animal->m_Legs = 3;
    MethodRecord* legs = ClassGetMethodFromName(fixture::Animal::ManagedClass(), "GetLegs", 0);
    Exception* exception = nullptr;
    EXPECT_EQ(Unboxed<std::int32_t>(RuntimeInvoke(legs, animal, nullptr, 0, &exception)), 3);

    // A value type's method receives the value's address minus the box header.
    fixture::Vector2 value{2.0f, 0.5f};
    MethodRecord* sum = ClassGetMethodFromName(ManagedClassOf<fixture::Vector2>::Get(), "Sum", 0);
    // Nothing is stored at this address; it only makes up for the header size the invoker adds to
    // a target. The arithmetic is done on an integer because a pointer may not be moved outside
    // its object.
    void* target = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&value) - kBoxedDataOffset);
    EXPECT_FLOAT_EQ(Unboxed<float>(RuntimeInvoke(sum, target, nullptr, 0, &exception)), 2.5f);
    EXPECT_EQ(exception, nullptr);

    MethodRecord* speak = ClassGetMethodFromName(fixture::Dog::ManagedClass(), "Speak", 0);
    Object* dog = ObjectNew(fixture::Dog::ManagedClass());
    EXPECT_EQ(Utf8(static_cast<String*>(RuntimeInvoke(speak, dog, nullptr, 0, &exception))), "Woof");
}

TEST(Invoke, RaisedExceptionComesBackAndNativeFramesUnwind)
{
    // The flag is global and may still be set from an earlier run, which would make the unwinding
    // check pass without cause.
    probe::g_GuardDestroyed = false;
    std::int32_t value = 1;
    void* args[] = {&value};
    Exception* exception = nullptr;
    EXPECT_EQ(RuntimeInvoke(ProbeMethod("ThrowArgument"), nullptr, args, 1, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "bad value");
    EXPECT_EQ(Utf8(ExceptionGetParamName(exception)), "value");
    EXPECT_TRUE(probe::g_GuardDestroyed);

    // Without an out pointer the exception is raised in the caller.
    try
    {
        // The null exception pointer selects the other way out: the call throws, so the next line
        // is reached only if nothing was raised.
        RuntimeInvoke(ProbeMethod("ThrowArgument"), nullptr, args, 1, nullptr);
        ADD_FAILURE() << "no exception raised";
    }
    catch (const Ra2DizExceptionWrapper& carrier)
    {
        CollectGarbage(); // the carrier keeps its exception alive
        EXPECT_EQ(Utf8(ExceptionGetMessage(carrier.Get())), "bad value");
    }
}

TEST(Invoke, NativeExceptionsBecomeManagedExceptions)
{
    Exception* exception = nullptr;
    // The method throws a std::runtime_error, which the invoker catches at its border. It comes
    // back as a plain managed Exception whose message is the text of the C++ one.
    EXPECT_EQ(RuntimeInvoke(ProbeMethod("ThrowNative"), nullptr, nullptr, 0, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), Exception::ManagedClass());
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "native failure");
}

// The invoker tests the exact class inline and caches it: a subclass must still pass and a foreign
// class must still raise, whichever target came first.
TEST(Invoke, TargetCheckHoldsAcrossExactSubclassAndForeignTargets)
{
    MethodRecord* legs = ClassGetMethodFromName(fixture::Animal::ManagedClass(), "GetLegs", 0);
    ASSERT_NE(legs, nullptr);
    auto* animal = static_cast<fixture::Animal*>(ObjectNew(fixture::Animal::ManagedClass()));
    auto* dog = static_cast<fixture::Dog*>(ObjectNew(fixture::Dog::ManagedClass()));
    Object* foreign = ObjectNew(probe::Probe::ManagedClass());
    // ObjectNew runs no constructor, so both counts are set by hand. They differ from each other
    // and from 0, so a result shows which object was read.
    animal->m_Legs = 3;
    dog->m_Legs = 4;
    struct Step
    {
        Object* target;
        std::int32_t legs; // 0: InvalidCastException expected
    };
    // The foreign object comes first, while nothing has been accepted yet, then again after the
    // exact class and after the subclass. A cache that accepted too much after either success
    // would let one of those through.
    const Step steps[] = {{foreign, 0}, {animal, 3}, {foreign, 0}, {dog, 4}, {foreign, 0}, {animal, 3}};
    for (std::size_t i = 0; i < std::size(steps); ++i)
    {
        Exception* exception = nullptr;
        Object* result = RuntimeInvoke(legs, steps[i].target, nullptr, 0, &exception);
        if (steps[i].legs == 0)
        {
            ASSERT_NE(exception, nullptr) << "step " << i;
            EXPECT_EQ(ObjectGetClass(exception), InvalidCastException::ManagedClass()) << "step " << i;
        }
        else
        {
            ASSERT_EQ(exception, nullptr) << "step " << i;
            EXPECT_EQ(Unboxed<std::int32_t>(result), steps[i].legs) << "step " << i;
        }
    }
}

TEST(Invoke, BadCallsFailWithExceptionsInsteadOfCrashing)
{
    struct Case
    {
        const char* label;
        MethodRecord* method;
        void* target;
        void* const* arguments;
        std::size_t count;
        ClassRecord* expected;
    };
    std::int32_t one = 1;
    void* oneArg[] = {&one};
    // Two entries match AddInt's parameter count, so the null values are the only thing left to
    // refuse.
    void* missing[] = {nullptr, nullptr};
    Object* notAString = ObjectNew(fixture::Dog::ManagedClass());
    void* wrongClass[] = {notAString};
    Object* notAnAnimal = ObjectNew(probe::Probe::ManagedClass());
    MethodRecord* legs = ClassGetMethodFromName(fixture::Animal::ManagedClass(), "GetLegs", 0);
    MethodRecord* area = ClassGetMethodFromName(fixture::IShape::ManagedClass(), "Area", 0);
    // The classes are compared exactly, so the null method must give ArgumentNullException and not
    // its base class. Each row otherwise passes what the method needs, so the label names the one
    // thing wrong.
    const Case cases[] = {
        {"null method", nullptr, nullptr, nullptr, 0, ArgumentNullException::ManagedClass()},
        {"too few arguments", ProbeMethod("AddInt"), nullptr, oneArg, 1, ArgumentException::ManagedClass()},
        {"null value argument", ProbeMethod("AddInt"), nullptr, missing, 2,
         ArgumentException::ManagedClass()},
        {"argument of the wrong class", ProbeMethod("Length"), nullptr, wrongClass, 1,
         ArgumentException::ManagedClass()},
        {"instance method without target", legs, nullptr, nullptr, 0, NullReferenceException::ManagedClass()},
        {"target of the wrong class", legs, notAnAnimal, nullptr, 0, InvalidCastException::ManagedClass()},
        {"abstract method", area, notAString, nullptr, 0, MissingMethodException::ManagedClass()},
    };
    for (const Case& c : cases)
    {
        Exception* exception = nullptr;
        EXPECT_EQ(RuntimeInvoke(c.method, c.target, c.arguments, c.count, &exception), nullptr) << c.label;
        // The class is read from this pointer next, so a row that raised nothing has to end the
        // test here.
        ASSERT_NE(exception, nullptr) << c.label;
        EXPECT_EQ(ObjectGetClass(exception), c.expected) << c.label;
    }
}

TEST(Invoke, ConstructorsRunThroughTheCtorMember)
{
    auto* dog = static_cast<fixture::Dog*>(ObjectNewConstructed(fixture::Dog::ManagedClass(), nullptr));
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->m_Legs, 4);
    EXPECT_TRUE(dog->m_Good);

    // No constructor of its own: the base class's runs.
    auto* collar = ObjectNewConstructed(fixture::Collar::ManagedClass(), nullptr);
    EXPECT_NE(collar, nullptr);

    Exception* exception = nullptr;
    // A constructor that raises gives no object: the result is null and the exception comes back
    // through the pointer.
    EXPECT_EQ(ObjectNewConstructed(fixture::Grumpy::ManagedClass(), &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Utf8(ExceptionGetMessage(exception)), "no thanks");

    auto* plain = static_cast<fixture::Dog*>(ObjectNew(fixture::Dog::ManagedClass()));
    EXPECT_EQ(plain->m_Legs, 0) << "allocation alone zeroes and runs no constructor";
    EXPECT_EQ(ObjectGetClass(plain), fixture::Dog::ManagedClass());
    // IShape cannot be allocated, and ObjectNew answers null for it instead of an object.
    EXPECT_EQ(ObjectNew(fixture::IShape::ManagedClass()), nullptr);
}

TEST(Invoke, ConvertingFormUnboxesValuesAndWritesBackReferences)
{
    std::int32_t a = 40, b = 2;
    // Each box holds a copy of its integer, and the converting form takes the value out again
    // before the call.
    Object* ints[] = {ValueBox(Int32Class(), &a), ValueBox(Int32Class(), &b)};
    Exception* exception = nullptr;
    EXPECT_EQ(Unboxed<std::int32_t>(RuntimeInvokeBoxed(ProbeMethod("AddInt"), nullptr, ints, 2, &exception)),
              42);

    // The null entry stands for an out argument with no value yet. After the call the same entry
    // holds the string the method made, so the array must be writable.
    Object* greetArgs[] = {StringNew("Ada"), nullptr};
    RuntimeInvokeBoxed(ProbeMethod("Greet"), nullptr, greetArgs, 2, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(static_cast<String*>(greetArgs[1])), "Hello, Ada");

    fixture::Vector2 value{1.0f, 1.0f};
    float factor = 3.0f;
    // The box copies the structure, so the scaling from 1 to 3 is found in the box while the local
    // variable stays as it was.
    Object* scaleArgs[] = {ValueBox(ManagedClassOf<fixture::Vector2>::Get(), &value),
                           ValueBox(SingleClass(), &factor)};
    RuntimeInvokeBoxed(ProbeMethod("Scale"), nullptr, scaleArgs, 2, &exception);
    EXPECT_FLOAT_EQ(Unboxed<fixture::Vector2>(scaleArgs[0]).x, 3.0f) << "updated inside its box";

    bool flag = false;
    // The pointer travels inside an IntPtr box, so the extra address that RuntimeInvoke needs for
    // a native integer falls away here.
    IntPtr pointer{&flag};
    Object* flagArgs[] = {ValueBox(IntPtrClass(), &pointer)};
    RuntimeInvokeBoxed(ProbeMethod("SetFlag"), nullptr, flagArgs, 1, &exception);
    EXPECT_TRUE(flag);

    const std::int64_t wide = 40;
    // The value 40 would fit in 32 bits, but a box of another class is refused and not narrowed.
    // The second argument is a proper Int32 box, so only the first can be the cause.
    Object* wrongBox[] = {ValueBox(Int64Class(), &wide), ints[1]};
    EXPECT_EQ(RuntimeInvokeBoxed(ProbeMethod("AddInt"), nullptr, wrongBox, 2, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ObjectGetClass(exception), ArgumentException::ManagedClass());
    Object* missing[] = {nullptr, nullptr};
    EXPECT_EQ(RuntimeInvokeBoxed(ProbeMethod("AddInt"), nullptr, missing, 2, &exception), nullptr);
    EXPECT_NE(exception, nullptr);
}
