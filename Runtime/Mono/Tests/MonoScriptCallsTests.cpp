/*
 * Calls methods and sends messages to script behaviours, then reads what arrived from ScriptProbe,
 * a shared record that the fixture scripts fill in when they run. SetUp clears the record, and
 * tests clear it again wherever an earlier call could be mistaken for the one being checked.
 * Behaviour makes a game object carrying one script; a value then travels either as a boxed object
 * through MonoBehaviourInvokeWithArgument or as a typed MessageData through
 * MonoBehaviourHandleNotifyMessage. Calls that are refused or throw show up as log entries,
 * matched against the behaviour's instance ID.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Interfaces/MessageParameterTypes.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCalls.h"
#include "Runtime/Mono/Tests/MonoScriptTestClasses.h"
#include "Runtime/Mono/Tests/MonoTestEnvironment.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/LogCapture.h"

using namespace monoscripttests;

namespace
{
class ScriptCallTest : public monotests::MonoTest
{
protected:
    void SetUp() override
    {
        MonoTest::SetUp();
        // The record is shared by all tests in the process, so its call count, last call and raise
        // switch must not carry over from the previous one.
        ScriptProbe() = ScriptProbeRecord();
    }
    // Puts the script on a game object of its own, so behaviours made in the same test do not
    // share one. Null means that the object or the script could not be made, which the callers
    // assert on.
    MonoBehaviour* Behaviour(const char* className, bool enabled = true)
    {
        GameObject* gameObject = NewGameObject(className);
        return gameObject != nullptr ? AddScript(*gameObject, ScriptClass(className), enabled) : nullptr;
    }
    static ScriptingMethodPtr Method(MonoBehaviour& behaviour, const char* name)
    {
        return MonoBehaviourFindMethod(behaviour, name);
    }
};

// Selects the managed type an argument is boxed as. The case table stores its numbers as double,
// so the type has to be named separately.
enum class Box
{
    kInt,
    kFloat,
    kDouble,
};

// Narrows the value to the chosen type and boxes it.
scripting::Object* Boxed(Box box, double value)
{
    switch (box)
    {
        case Box::kInt:
        {
            // ValueBox reads the value through a pointer, so the variable must have exactly the
            // layout of the class passed with it; pointing Int32 at the double would box part of
            // its bytes.
            const auto v = static_cast<int32_t>(value);
            return scripting::ValueBox(scripting::Int32Class(), &v);
        }
        case Box::kFloat:
        {
            const auto v = static_cast<float>(value);
            return scripting::ValueBox(scripting::SingleClass(), &v);
        }
        // Also serves kDouble, where the parameter already has the right type and needs no copy.
        default:
            return scripting::ValueBox(scripting::DoubleClass(), &value);
    }
}

// One row: the boxed number passed in and the number the method should see. Both are stored as
// double, which holds each int and float used here exactly enough to be narrowed back for the
// comparison.
struct ArgumentCase
{
    const char* label;
    const char* method;
    Box box;
    double argument;
    // What the method received: the float, double or int value.
    double received;
};

TEST_F(ScriptCallTest, NumericArgumentsConvertToTheParameterType)
{
    // Conversion to int drops the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2, not -3.
    // Values beyond the int range stop at its ends: 1e12 arrives as 2147483647 and -1e12 as
    // -2147483648.
    const ArgumentCase cases[] = {
        {"int to float", "TakeFloat", Box::kInt, 3, 3.0},
        {"double to float", "TakeFloat", Box::kDouble, 0.5, 0.5},
        {"int to double", "TakeDouble", Box::kInt, -4, -4.0},
        {"float to double", "TakeDouble", Box::kFloat, 1.5, 1.5},
        {"float to int", "TakeInt", Box::kFloat, 2.9, 2},
        {"negative float to int", "TakeInt", Box::kFloat, -2.9, -2},
        {"double to int", "TakeInt", Box::kDouble, 7.99, 7},
        {"huge double saturates", "TakeInt", Box::kDouble, 1e12, std::numeric_limits<int32_t>::max()},
        {"huge negative saturates", "TakeInt", Box::kDouble, -1e12, std::numeric_limits<int32_t>::min()},
        {"NaN gives 0", "TakeInt", Box::kDouble, std::nan(""), 0},
        {"same kind", "TakeInt", Box::kInt, 12, 12},
    };
    MonoBehaviour* behaviour = Behaviour("ArgumentProbe");
    ASSERT_NE(behaviour, nullptr);
    for (const ArgumentCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // One behaviour serves all rows, so without the reset a call that never happened could
        // pass on the previous row's lastCall and value.
        ScriptProbe() = ScriptProbeRecord();
        ScriptingExceptionPtr exception = nullptr;
        scripting::Object* argument = Boxed(c.box, c.argument);
        MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, c.method), argument, &exception);
        EXPECT_EQ(exception, nullptr);
        // Fatal on purpose: if the method was not reached, the value fields below say nothing
        // about the conversion.
        ASSERT_EQ(ScriptProbe().lastCall, c.method);
        const std::string method = c.method;
        // The method's name decides which probe field was written, and so in which type the
        // expected value is compared.
        if (method == "TakeFloat")
            EXPECT_FLOAT_EQ(ScriptProbe().floatValue, static_cast<float>(c.received));
        else if (method == "TakeDouble")
            EXPECT_DOUBLE_EQ(ScriptProbe().doubleValue, c.received);
        else
            EXPECT_EQ(ScriptProbe().intValue, static_cast<int32_t>(c.received));
    }
}

TEST_F(ScriptCallTest, ReferenceParametersTakeMatchingObjects)
{
    MonoBehaviour* behaviour = Behaviour("ArgumentProbe");
    ASSERT_NE(behaviour, nullptr);
    // A RenderTexture is passed to a Texture parameter, so the match has to accept a subclass and
    // not just the same class.
    scripting::Object* texture = scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass());
    scripting::Object* number = Boxed(Box::kInt, 9);

    // The exception pointer may be null when the caller does not want the exception back.
    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeObject"), number, nullptr);
    EXPECT_EQ(ScriptProbe().lastCall, "TakeObject");
    EXPECT_EQ(ScriptProbe().objectClass, scripting::Int32Class()) << "System.Object takes a boxed value";

    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeTexture"), texture, nullptr);
    EXPECT_EQ(ScriptProbe().lastCall, "TakeTexture");
    EXPECT_EQ(ScriptProbe().objectClass, RazezAraruz::RenderTexture::ManagedClass())
        << "a derived class fits";

    // No native match: the managed InvokeMember decides (the core module's converts nothing).
    ScriptProbe() = ScriptProbeRecord();
    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeTexture"), number, nullptr);
    // An int is no Texture, so the method must not run at all; being called with null would count
    // as a call and fail here.
    EXPECT_EQ(ScriptProbe().calls, 0);

    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeNothing"), number, nullptr);
    EXPECT_EQ(ScriptProbe().lastCall, "TakeNothing") << "a parameterless method ignores the argument";
}

TEST_F(ScriptCallTest, ArgumentCountMismatchesAreLoggedAndCallNothing)
{
    MonoBehaviour* behaviour = Behaviour("ArgumentProbe");
    ASSERT_NE(behaviour, nullptr);
    LogCapture capture;
    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeTwo"), Boxed(Box::kInt, 1), nullptr);
    // A null argument means "no argument", not a null value, so the message speaks of no
    // parameters.
    MonoBehaviourInvokeWithArgument(*behaviour, Method(*behaviour, "TakeInt"), nullptr, nullptr);
    EXPECT_EQ(ScriptProbe().calls, 0);
    EXPECT_EQ(capture.Count(
                  "Failed to call function TakeTwo of class ArgumentProbe\nCalling function TakeTwo with 1 "
                  "parameter but the function requires 2."),
              1u);
    EXPECT_EQ(capture.Count(
                  "Failed to call function TakeInt of class ArgumentProbe\nCalling function TakeInt with no "
                  "parameters but the function requires 1."),
              1u);
    // Covers both failures, since each entry in this capture has to point at the behaviour as its
    // context.
    for (const CapturedLogEntry& entry : capture.entries())
        EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID());
}

TEST_F(ScriptCallTest, CallsByNameNeedAParameterlessMethod)
{
    MonoBehaviour* behaviour = Behaviour("ArgumentProbe");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(MonoBehaviourCallMethodByName(*behaviour, "TakeNothing"));
    EXPECT_EQ(ScriptProbe().lastCall, "TakeNothing");
    // The method exists but takes an argument, and a call by name has none to give. An unknown
    // name and a null name are answered with false in the same way.
    EXPECT_FALSE(MonoBehaviourCallMethodByName(*behaviour, "TakeInt"));
    EXPECT_FALSE(MonoBehaviourCallMethodByName(*behaviour, "Missing"));
    EXPECT_FALSE(MonoBehaviourCallMethodByName(*behaviour, nullptr));
    // Just the first of the four calls above got through.
    EXPECT_EQ(ScriptProbe().calls, 1);
    // Opened this late so that it sees the null-method message and nothing from the calls by name.
    LogCapture capture;
    EXPECT_FALSE(MonoBehaviourCallMethod(*behaviour, nullptr));
    EXPECT_EQ(capture.Count("Failed to call function because it was null"), 1u);
}

TEST_F(ScriptCallTest, ExceptionsAreLoggedWithTheBehaviourAsContext)
{
    MonoBehaviour* behaviour = Behaviour("ArgumentProbe");
    ASSERT_NE(behaviour, nullptr);
    // Switches the fixture's Raise method to throwing.
    ScriptProbe().raise = true;
    LogCapture capture;
    // The exception is caught on the way out: the caller gets null, as there is no coroutine to
    // return, and the log carries the details.
    EXPECT_EQ(MonoBehaviourCallMethodOrCoroutine(*behaviour, Method(*behaviour, "Raise"), nullptr), nullptr);
    // The method was entered before it threw, so this was a failed call and not a refused one.
    EXPECT_EQ(ScriptProbe().calls, 1);
    bool logged = false;
    for (const CapturedLogEntry& entry : capture.entries())
        if (entry.message.find("ArgumentNullException") != std::string::npos)
        {
            logged = true;
            EXPECT_EQ(entry.instanceId, behaviour->GetInstanceID());
        }
    EXPECT_TRUE(logged);
    // Set again so that the second throw does not depend on what the first call left in the
    // switch.
    ScriptProbe().raise = true;
    // Where the coroutine variant returned null, this call reports the exception through its
    // result.
    EXPECT_FALSE(MonoBehaviourCallMethod(*behaviour, Method(*behaviour, "Raise")));
}

TEST_F(ScriptCallTest, MessagesReachTheirHandlerWithTheCarriedValue)
{
    MonoBehaviour* behaviour = Behaviour("MessageReceiver");
    ASSERT_NE(behaviour, nullptr);
    // The type record travels with the value, which lets the receiver compare it with the
    // handler's parameter.
    MessageData data(41, GetMessageParameterType(MessageParameterType::kInt));
    ASSERT_TRUE(MonoBehaviourCanHandleMessage(behaviour, kTestIntMessage.messageID));
    MonoBehaviourHandleNotifyMessage(behaviour, kTestIntMessage.messageID, data);
    EXPECT_EQ(ScriptProbe().lastCall, "OnTestInt");
    EXPECT_EQ(ScriptProbe().intValue, 41);

    // BaseUpdate has no handler for the int message, so the query says no, and sending it anyway
    // must be a quiet no-op. A negative ID and a null behaviour are likewise answered with false.
    MonoBehaviour* other = Behaviour("BaseUpdate");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(MonoBehaviourCanHandleMessage(other, kTestIntMessage.messageID));
    EXPECT_FALSE(MonoBehaviourCanHandleMessage(behaviour, -1));
    EXPECT_FALSE(MonoBehaviourCanHandleMessage(nullptr, kTestIntMessage.messageID));
    // The count is already 1 from the delivery above and has to be cleared before zero calls can
    // be expected.
    ScriptProbe() = ScriptProbeRecord();
    MonoBehaviourHandleNotifyMessage(other, kTestIntMessage.messageID, data);
    EXPECT_EQ(ScriptProbe().calls, 0);
}

TEST_F(ScriptCallTest, EnabledOnlyMessagesSkipDisabledBehaviours)
{
    struct Case
    {
        const MessageIdentifier* message;
        bool enabled;
        bool delivered;
    };
    // The third row is the control: a plain message still reaches a disabled behaviour, so the
    // second row's refusal comes from the message's own rule.
    const Case cases[] = {
        {&kTestEnabledOnlyMessage, true, true},
        {&kTestEnabledOnlyMessage, false, false},
        {&kTestPlainMessage, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.message->messageName) + (c.enabled ? " enabled" : " disabled"));
        MonoBehaviour* behaviour = Behaviour("MessageReceiver", c.enabled);
        ASSERT_NE(behaviour, nullptr);
        // Confirms that the flag took effect; otherwise the disabled rows would be testing an
        // enabled behaviour.
        ASSERT_EQ(behaviour->GetEnabled(), c.enabled);
        // Reset after the behaviour is made, so that anything its creation ran is not counted as a
        // delivery.
        ScriptProbe() = ScriptProbeRecord();
        MessageData none;
        MonoBehaviourHandleNotifyMessage(behaviour, c.message->messageID, none);
        EXPECT_EQ(ScriptProbe().calls, c.delivered ? 1 : 0);
    }
}

TEST_F(ScriptCallTest, ManagedObjectMessagesCheckTheParameterClass)
{
    MonoBehaviour* behaviour = Behaviour("MessageReceiver");
    ASSERT_NE(behaviour, nullptr);
    const RuntimeTypeRecord* managedType = GetMessageParameterType(MessageParameterType::kMonoObject);
    scripting::Object* texture = scripting::ObjectNew(RazezAraruz::RenderTexture::ManagedClass());
    // Filled in by hand: a managed object travels as its pointer in the integer data field, with
    // kMonoObject as the type. That type does not say which class the object has, so the class
    // must be checked on delivery.
    MessageData fits;
    fits.type = managedType;
    fits.data = reinterpret_cast<intptr_t>(texture);
    MonoBehaviourHandleNotifyMessage(behaviour, kTestManagedObjectMessage.messageID, fits);
    EXPECT_EQ(ScriptProbe().lastCall, "OnTestManaged");
    EXPECT_EQ(ScriptProbe().objectClass, RazezAraruz::RenderTexture::ManagedClass());

    ScriptProbe() = ScriptProbeRecord();
    // Object is a base of Texture, not a subclass. The message type is the same as before, so only
    // the object's class can cause the refusal.
    scripting::Object* plain = scripting::ObjectNew(scripting::ObjectClass());
    MessageData wrong;
    wrong.type = managedType;
    wrong.data = reinterpret_cast<intptr_t>(plain);
    LogCapture capture;
    MonoBehaviourHandleNotifyMessage(behaviour, kTestManagedObjectMessage.messageID, wrong);
    EXPECT_EQ(ScriptProbe().calls, 0);
    // The text names the handler's parameter class first and then the class that was sent.
    EXPECT_EQ(
        capture.Count("OnTestManaged couldn't be called because the expected parameter Texture doesn't match "
                      "Object."),
        1u);
}

TEST_F(ScriptCallTest, ASystemObjectHandlerReceivesTheValue)
{
    MonoBehaviour* behaviour = Behaviour("MessageObjectParameter");
    ASSERT_NE(behaviour, nullptr);
    MessageData data(3, GetMessageParameterType(MessageParameterType::kInt));
    MonoBehaviourHandleNotifyMessage(behaviour, kTestIntMessage.messageID, data);
    // The probe label tells this overload from the int one. The int 3 has to be boxed to reach it,
    // which is why an Int32 object is seen.
    EXPECT_EQ(ScriptProbe().lastCall, "OnTestInt(object)");
    EXPECT_EQ(ScriptProbe().objectClass, scripting::Int32Class());
}

TEST_F(ScriptCallTest, TheSupportedMaskHasTheImplementedLowMessages)
{
    MonoBehaviour* behaviour = Behaviour("MessageReceiver");
    ASSERT_NE(behaviour, nullptr);
    const int32_t id = kTestManagedObjectMessage.messageID;
    ASSERT_GE(id, 0);
    // The ID is used as a shift count below, so it must lie within the mask. An ID of 5, for
    // example, is tested as bit value 32.
    ASSERT_LT(id, kMessageMaskBitCount);
    const uint32_t mask = MonoBehaviourGetSupportedMessageMask(*behaviour);
    EXPECT_NE(mask & (1u << id), 0u);
    // The int message's ID may lie beyond the mask, where the shift would not be valid, so the
    // check is made only when it fits.
    if (kTestIntMessage.messageID < kMessageMaskBitCount)
    {
        EXPECT_EQ(mask & (1u << kTestIntMessage.messageID), 0u) << "no option 8: not in the mask";
    }
    MonoBehaviour* other = Behaviour("BaseUpdate");
    ASSERT_NE(other, nullptr);
    // The same bit on a class without the handler shows that the mask depends on what the script
    // implements, not on which messages exist.
    EXPECT_EQ(MonoBehaviourGetSupportedMessageMask(*other) & (1u << id), 0u);
}
} // namespace
