// The name identifiers through their managed members: PropertyName's text constructor
// (PropertyNameUtils) and Animator.StringToHash both give the standard CRC-32 of the name's UTF-8
// bytes, 0 for a null or empty name. The expected values are the published CRC-32 check value and
// values computed independently of the engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/RazezAraruz.CoreModule/CoreModulePropertyName.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
using enginetests::DomainTest;

struct NameCase
{
    const char* label;
    bool null;
    std::u16string units;
    std::int32_t expected;
};

const std::vector<NameCase>& Cases()
{
    static const std::vector<NameCase> cases = {
        {"null", true, u"", 0},
        {"empty", false, u"", 0},
        {"check value", false, u"123456789", static_cast<std::int32_t>(0xCBF43926u)},
        {"ascii", false, u"Ball", static_cast<std::int32_t>(0xD400E765u)},
        {"ascii positive", false, u"Jump", 0x0781A928},
        {"two-byte UTF-8", false, u"caf\u00E9", static_cast<std::int32_t>(0x98AD42B5u)},
        {"three-byte UTF-8", false, u"\u65E5\u672C", static_cast<std::int32_t>(0xC7B7CDCCu)},
        {"surrogate pair", false, u"a\U0001F600b", static_cast<std::int32_t>(0xB442AD84u)},
        // A lone surrogate converts as U+FFFD.
        {"lone surrogate", false, std::u16string{u'a', char16_t(0xD800), u'b'},
         static_cast<std::int32_t>(0xD0B99122u)},
    };
    return cases;
}

scripting::String* Managed(const NameCase& c)
{
    return c.null ? nullptr : scripting::StringNewUtf16(c.units.data(), c.units.size());
}

class NameHashIcalls : public DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        // Class records and internal-call resolutions made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
    }
};

TEST_F(NameHashIcalls, PropertyNameFromStringIsTheCrc32OfTheUtf8Bytes)
{
    for (const NameCase& c : Cases())
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RazezAraruz::PropertyNameUtils::PropertyNameFromString(Managed(c)).id, c.expected);
        // The text constructor and the implicit conversion reach the same call.
        EXPECT_EQ(RazezAraruz::PropertyName::op_Implicit(Managed(c)).id, c.expected);
    }
}

TEST_F(NameHashIcalls, AnimatorStringToHashIsTheSameIdentifier)
{
    for (const NameCase& c : Cases())
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(RazezAraruz::Animator::StringToHash(Managed(c)), c.expected);
    }
}
} // namespace
