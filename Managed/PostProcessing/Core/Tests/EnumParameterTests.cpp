// The nine enumeration parameters: each class on the closed form of its enumeration (a 32-bit
// managed enumeration with its members), a new object at the zero value and not overridden, the
// generic step through the untyped Interp, the hash worked from the formula, and the virtual tables.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/PostProcessing/Core/EnumParameters.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;

[[maybe_unused]] const bool g_EnumPostAssembly = enginetests::AddTestAssembly(kPostProcessingFileName);

using EnumParameterTest = enginetests::EngineTest;

// Worked in 64-bit and reduced, independent of the 32-bit wrapping form.
std::int32_t Expected(bool overridden, std::int32_t value)
{
    const std::int64_t wide = (17LL * 23LL + (overridden ? 1 : 0)) * 23LL + value;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// What the checks need of one class: its names and its enumeration's members in order.
struct Kind
{
    const char* className;
    const char* enumName;
    std::vector<const char*> members;
};

template <class P>
void WarmUp()
{
    P* a = P::New();
    a->Interp(a, a, 0.5f);
    a->GetHash();
    a->SetValue(a);
    (void)scripting::ClassGetFieldCount(
        scripting::ClassGetGenericArgument(scripting::ClassGetParent(P::ManagedClass()), 0));
    (void)scripting::VirtualTableProblems(scripting::detail::VirtualFamilyId<EffectParameterVirtuals>(),
                                          P::ManagedClass());
}

template <class... P>
struct Classes
{
    static void WarmUpAll() { (WarmUp<P>(), ...); }
};
using All = Classes<OcclusionMethodParam, OcclusionQualityParam, ExposureTypeParam, ColorGradingModeParam,
                    MaxBlurSizeParam, ReflectionPresetParam, ReflectionResolutionParam, TonemapperModeParam,
                    VignetteStyleParam>;

class EnumParameterWarmUp : public enginetests::WarmUpRun<EnumParameterTest>
{
protected:
    void Exercise() override { All::WarmUpAll(); }
};
[[maybe_unused]] const bool g_EnumParameterWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EnumParameterWarmUp warm;
        warm.Run();
    });

template <class P>
void Check(const Kind& kind)
{
    using E = decltype(P::value);
    SCOPED_TRACE(kind.className);
    scripting::ClassRecord* klass = P::ManagedClass();
    EXPECT_STREQ(scripting::ClassGetName(klass), kind.className);
    EXPECT_STREQ(scripting::ClassGetNamespace(klass), kPostProcessingNamespace);
    EXPECT_NE(scripting::ClassGetFlags(klass) & scripting::kTypeSealed, 0u);
    // On the closed form of its enumeration, itself on the generic definition.
    scripting::ClassRecord* form = scripting::ClassGetParent(klass);
    ASSERT_EQ(form, TypedParameter<E>::ManagedClass());
    EXPECT_TRUE(scripting::ClassIsInflated(form));
    ASSERT_EQ(scripting::ClassGetGenericArgumentCount(form), 1u);
    scripting::ClassRecord* enumeration = scripting::ClassGetGenericArgument(form, 0);
    ASSERT_NE(enumeration, nullptr);
    EXPECT_TRUE(scripting::ClassIsEnum(enumeration));
    EXPECT_STREQ(scripting::ClassGetName(enumeration), kind.enumName);
    EXPECT_STREQ(scripting::ClassGetNamespace(enumeration), kPostProcessingNamespace);
    static_assert(sizeof(E) == sizeof(std::int32_t));
    // The members in order, their values 0, 1, 2, ...
    std::vector<std::string> literals;
    for (std::size_t i = 0; i < scripting::ClassGetFieldCount(enumeration); ++i)
    {
        scripting::FieldRecord* field = scripting::ClassGetField(enumeration, i);
        if ((scripting::FieldGetFlags(field) & scripting::kFieldLiteral) == 0)
            continue;
        EXPECT_EQ(field->m_LiteralValue, static_cast<std::int64_t>(literals.size()))
            << scripting::FieldGetName(field);
        literals.push_back(scripting::FieldGetName(field));
    }
    EXPECT_EQ(literals, std::vector<std::string>(kind.members.begin(), kind.members.end()));

    // A new parameter: the zero value, not overridden.
    P* p = P::New();
    EXPECT_EQ(static_cast<std::int32_t>(p->value), 0);
    EXPECT_FALSE(p->overridden);

    // The generic step through the untyped Interp, between the first and the last member.
    const E first = static_cast<E>(0);
    const E last = static_cast<E>(static_cast<std::int32_t>(kind.members.size()) - 1);
    P* low = P::New();
    low->value = first;
    P* high = P::New();
    high->value = last;
    for (float t : {0.0f, 0.0001f, -0.5f, 0.5f, 1.0f, 2.0f})
    {
        p->Interp(low, high, t);
        EXPECT_EQ(p->value, t > 0.0f ? last : first) << "t = " << t;
    }
    // A parameter of another enumeration's class is refused.
    scripting::Exception* cast = Raised([&] { p->Interp(IntParam::New(), high, 0.5f); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());

    // Hash: the enumerator's integer in the formula.
    for (bool overridden : {false, true})
    {
        p->overridden = overridden;
        p->value = last;
        EXPECT_EQ(p->GetHash(), Expected(overridden, static_cast<std::int32_t>(kind.members.size()) - 1));
    }
    // Both virtual families agree with the managed virtuals.
    EXPECT_TRUE(
        scripting::VirtualTableProblems(scripting::detail::VirtualFamilyId<EffectParameterVirtuals>(), klass)
            .empty());
    EXPECT_TRUE(
        scripting::VirtualTableProblems(scripting::detail::VirtualFamilyId<TypedInterpVirtuals>(), klass)
            .empty());
}

TEST_F(EnumParameterTest, EachClassStepsOverItsEnumeration)
{
    Check<OcclusionMethodParam>({"OcclusionMethodParam", "OcclusionMethod", {"Standard", "Msvo"}});
    Check<OcclusionQualityParam>(
        {"OcclusionQualityParam", "OcclusionQuality", {"Lowest", "Low", "Medium", "High", "Ultra"}});
    Check<ExposureTypeParam>({"ExposureTypeParam", "ExposureType", {"Progressive", "Fixed"}});
    Check<ColorGradingModeParam>({"ColorGradingModeParam", "ColorGradingMode", {"Ldr", "Hdr", "External"}});
    Check<MaxBlurSizeParam>({"MaxBlurSizeParam", "MaxBlurSize", {"Narrow", "Moderate", "Wide", "Widest"}});
    Check<ReflectionPresetParam>(
        {"ReflectionPresetParam",
         "ReflectionPreset",
         {"VeryLow", "Low", "Medium", "High", "VeryHigh", "Highest", "Extreme", "Custom"}});
    Check<ReflectionResolutionParam>(
        {"ReflectionResolutionParam", "ReflectionResolution", {"Downsample", "Full", "Supersample"}});
    Check<TonemapperModeParam>(
        {"TonemapperModeParam", "TonemapperMode", {"None", "Preset1", "Preset2", "Parametric"}});
    Check<VignetteStyleParam>({"VignetteStyleParam", "VignetteStyle", {"Classic", "Masked"}});
}

// The enumeration forms are distinct classes: one enumeration's parameter is not another's.
TEST_F(EnumParameterTest, AnotherEnumerationsParameterIsRefused)
{
    ExposureTypeParam* exposure = ExposureTypeParam::New();
    exposure->value = ExposureType::Fixed;
    VignetteStyleParam* style = VignetteStyleParam::New();
    style->value = VignetteStyle::Masked;
    ExposureTypeParam* target = ExposureTypeParam::New();
    scripting::Exception* cast = Raised([&] { target->Interp(exposure, style, 1.0f); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());
    EXPECT_EQ(target->value, ExposureType::Progressive);
    target->SetValue(exposure);
    EXPECT_EQ(target->value, ExposureType::Fixed);
    cast = Raised([&] { target->SetValue(style); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(target->value, ExposureType::Fixed);
}
} // namespace
} // namespace posttests
