// PropertyName: the text constructor goes through the engine's internal call (missing until the
// name table registers it), equality and hashing are the identifier's, and Equals(object) is true
// only for a boxed PropertyName. The tests register a native of their own under the call's text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/FreshProcess.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using RazezAraruz::PropertyName;

// The identifier the engine computes: CRC-32 (IEEE 802.3, reflected) of the UTF-8 bytes.
std::int32_t Crc32(const std::string& text)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : text)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return static_cast<std::int32_t>(~crc);
}

std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}

void RecordingPropertyNameFromString(scripting::String* name, PropertyName* out)
{
    if (name == nullptr)
    {
        Seen().push_back("<null>");
        out->id = 0;
        return;
    }
    std::string text;
    scripting::StringToUtf8(name, text);
    Seen().push_back(text);
    out->id = Crc32(text);
}

std::string Utf8(const scripting::String* text)
{
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// Registrations hold for the process: this runs in a fresh run of the program, where nothing has
// registered the call yet.
TEST(CoreModulePropertyName, TheTextConstructorRaisesMissingMethodUntilTheEngineRegistersIt)
{
    EXPECT_IN_FRESH_PROCESS({
        // Class records, array classes, System.Type objects and internal-call registrations made on first
        // use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        ASSERT_EQ(scripting::InternalCallLookup(
                      RazezAraruz::PropertyNameUtils::s_PropertyNameFromString_Injected.Signature()),
                  nullptr);
        scripting::Exception* raised = nullptr;
        try
        {
            RazezAraruz::PropertyNameUtils::PropertyNameFromString(scripting::StringNew("Ball"));
        }
        catch (const scripting::Ra2DizExceptionWrapper& carrier)
        {
            raised = carrier.Get();
        }
        ASSERT_NE(raised, nullptr);
        EXPECT_EQ(scripting::ObjectGetClass(raised), scripting::MissingMethodException::ManagedClass());
        EXPECT_NE(Utf8(raised->m_Message).find("PropertyNameFromString_Injected"), std::string::npos);
    });
}

TEST(CoreModulePropertyName, EqualTextsAndIdentifiersGiveEqualNames)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    ASSERT_TRUE(scripting::InternalCallRegisterFunction(
        RazezAraruz::PropertyNameUtils::s_PropertyNameFromString_Injected.Signature(),
        &RecordingPropertyNameFromString));
    Seen().clear();
    PropertyName fromText{};
    fromText.ConstructFromString(scripting::StringNew("Obstacle Detection"));
    const PropertyName implicitText = PropertyName::op_Implicit(scripting::StringNew("Obstacle Detection"));
    PropertyName fromId{};
    fromId.ConstructFromId(Crc32("Obstacle Detection"));
    PropertyName copied{};
    copied.ConstructFromPropertyName(fromText);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"Obstacle Detection", "Obstacle Detection"}));

    for (const PropertyName& other : {implicitText, fromId, copied, PropertyName::op_Implicit(fromId.id)})
    {
        EXPECT_TRUE(PropertyName::op_Equality(fromText, other));
        EXPECT_FALSE(PropertyName::op_Inequality(fromText, other));
        EXPECT_TRUE(fromText.Equals(other));
        EXPECT_EQ(fromText.GetHashCode(), other.GetHashCode());
    }
    const PropertyName ball = PropertyName::op_Implicit(scripting::StringNew("Ball"));
    EXPECT_FALSE(PropertyName::op_Equality(fromText, ball));
    EXPECT_TRUE(PropertyName::op_Inequality(fromText, ball));
    EXPECT_EQ(fromText.GetHashCode(), Crc32("Obstacle Detection"));

    // The null text reaches the engine, which answers 0.
    Seen().clear();
    PropertyName none{123};
    none.ConstructFromString(nullptr);
    EXPECT_EQ(none.id, 0);
    EXPECT_EQ(Seen(), (std::vector<std::string>{"<null>"}));
    EXPECT_TRUE(PropertyName::op_Equality(none, PropertyName::op_Implicit(0)));
}

TEST(CoreModulePropertyName, EqualsObjectIsTrueOnlyForABoxedPropertyName)
{
    // Class records, array classes, System.Type objects and internal-call registrations made on first
    // use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    const PropertyName name{42};
    const std::int32_t sameValue = 42;
    const PropertyName otherName{43};
    struct Case
    {
        const char* what;
        scripting::Object* other;
        bool equal;
    };
    const Case cases[] = {
        {"boxed PropertyName, same id",
         scripting::ValueBox(scripting::ManagedClassOf<PropertyName>::Get(), &name), true},
        {"boxed PropertyName, other id",
         scripting::ValueBox(scripting::ManagedClassOf<PropertyName>::Get(), &otherName), false},
        {"boxed int, same value", scripting::ValueBox(scripting::Int32Class(), &sameValue), false},
        {"boxed LayerMask, same bits",
         scripting::ValueBox(scripting::ManagedClassOf<RazezAraruz::LayerMask>::Get(), &sameValue), false},
        {"a string", scripting::StringNew("42"), false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(name.Equals(c.other), c.equal) << c.what;
    EXPECT_EQ(Utf8(name.ToString()), "PropertyName(42)");
    EXPECT_EQ(Utf8(PropertyName{-7}.ToString()), "PropertyName(-7)");

    // Both Equals overloads and the operators are registered for managed callers.
    scripting::ClassRecord* klass = scripting::ManagedClassOf<PropertyName>::Get();
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "Equals", 1), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "op_Equality", 2), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(klass, "GetHashCode", 0), nullptr);
    EXPECT_NE(scripting::ClassGetMethodFromName(
                  scripting::ClassFromName(scripting::ImageFind(RazezAraruz::kCoreModuleFileName),
                                           "RazezAraruz", "PropertyNameUtils"),
                  "PropertyNameFromString", 1),
              nullptr);
}
} // namespace
