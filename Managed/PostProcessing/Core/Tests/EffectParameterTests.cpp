// The typed parameters: the three constructors, the step and linear interpolations through the
// untyped Interp, Override and SetValue, the hashes against the formula worked independently, the
// conversions, the typed-value accessor's cast check, and the virtual tables each class fills.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "Managed/PostProcessing/Core/EffectParameters.h"
#include "Managed/PostProcessing/Utilities/Tests/PostProcessingTestSupport.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/VirtualTables.h"
#include "Tests/Engine/EngineTestEnvironment.h"

namespace posttests
{
namespace
{
using namespace Vantorel::Post;
using RazezAraruz::Color;
using RazezAraruz::Vector2;
using RazezAraruz::Vector3;
using RazezAraruz::Vector4;

// Runs during static initialization. Within one source file such initializers run in order of
// definition, so the assembly is added before the warm-up below is registered.
[[maybe_unused]] const bool g_PostAssembly = enginetests::AddTestAssembly(kPostProcessingFileName);

// Passes the object as both ends of its own blend and as the source of SetValue. The ends are then
// neither null nor of another kind, so these calls avoid the cast and null errors that later tests
// provoke.
template <class P>
void WarmUp(P* a)
{
    a->Interp(a, a, 0.5f);
    a->GetHash();
    a->SetValue(a);
    a->OnEnable();
    a->OnDisable();
}

using EffectParameterTest = enginetests::EngineTest;

// Every class and virtual table the tests reach is made before the first test's baseline.
class EffectParameterWarmUp : public enginetests::WarmUpRun<EffectParameterTest>
{
protected:
    void Exercise() override
    {
        WarmUp(BoolParam::New());
        WarmUp(IntParam::New());
        WarmUp(FloatParam::New());
        WarmUp(ColorParam::New());
        WarmUp(Vector2Param::New());
        WarmUp(Vector3Param::New());
        WarmUp(Vector4Param::New());
        // The closed forms are classes in their own right, apart from FloatParam and the rest.
        // Tests that build them directly need them warmed here too, once over a value type and
        // once over a reference type.
        WarmUp(TypedParameter<float>::New());
        WarmUp(TypedParameter<scripting::Object*>::New());
        (void)scripting::ClassIsSubclassOf(FloatParam::ManagedClass(), EffectParameter::ManagedClass(),
                                           false);
    }
};
// Only the registration happens at static initialization. The warm-up object is built when the
// registered lambda is called, and the bool exists just to give the call a place to run.
[[maybe_unused]] const bool g_ParameterWarmUp = enginetests::AddTestWarmUp(
    []
    {
        EffectParameterWarmUp warm;
        warm.Run();
    });

// Reinterprets the float's bits without converting the number, so 1.0f gives 1065353216 and not 1.
// The expected hashes of floats and vectors are built from these patterns.
std::int32_t Bits(float f)
{
    return std::bit_cast<std::int32_t>(f);
}

// Worked in 64-bit and reduced, independent of the 32-bit wrapping form.
std::int32_t ExpectedHash(bool overridden, std::int32_t valueHash)
{
    // With the flag clear the first part is 391 * 23 = 8993, and with it set 392 * 23 = 9016. The
    // value's own hash is then added, so a true, overridden bool gives 9016 + 1 = 9017.
    const std::int64_t wide = (391LL + (overridden ? 1 : 0)) * 23LL + valueHash;
    // The unsigned casts reduce the sum modulo 2^32 before it is read as signed. For INT32_MAX
    // with the flag clear, 8993 + 2147483647 = 2147492640 comes out as -2147474656.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

// P can't be deduced from decltype(P::value), so callers must name the class. In return the
// argument converts to the field's type. Both fields are written directly, without Override or
// SetValue, so a test's inputs don't depend on the methods it checks.
template <class P>
P* Param(decltype(P::value) value, bool overridden = false)
{
    P* p = P::New();
    p->value = value;
    p->overridden = overridden;
    return p;
}

TEST_F(EffectParameterTest, ConstructorsStoreValueAndFlag)
{
    auto* klass = TypedParameter<float>::ManagedClass();
    auto* a = static_cast<TypedParameter<float>*>(scripting::ObjectNew(klass));
    // Dirty both fields first, so that the false and 0.0f seen after Construct must have been
    // written by it and can't be left over from allocation.
    a->overridden = true;
    a->value = 9.0f;
    a->Construct();
    EXPECT_FALSE(a->overridden);
    EXPECT_EQ(a->value, 0.0f);
    a->ConstructValue(2.5f);
    EXPECT_FALSE(a->overridden);
    EXPECT_EQ(a->value, 2.5f);
    // The earlier constructors leave the flag false; this one takes it from the caller. The same
    // object is reused, so each call also has to replace what the one before stored.
    a->ConstructWith(-1.0f, true);
    EXPECT_TRUE(a->overridden);
    EXPECT_EQ(a->value, -1.0f);
    auto* b = BoolParam::New();
    EXPECT_FALSE(b->overridden);
    EXPECT_FALSE(b->value);
    EXPECT_EQ(Vector4Param::New()->value.w, 0.0f);
    // The closed form is a generic instance of the one definition, the concrete class derives from it.
    EXPECT_TRUE(scripting::ClassIsSubclassOf(FloatParam::ManagedClass(), klass, false));
    EXPECT_TRUE(scripting::ClassIsSubclassOf(klass, EffectParameter::ManagedClass(), false));
    // The backtick and 1 are the runtime's notation for a generic type with one type parameter.
    // The argument, float here, isn't part of the name.
    EXPECT_EQ(std::string(klass->m_Name), "TypedParameter`1");
}

TEST_F(EffectParameterTest, StepKindsJumpOnceTheWeightIsAboveZero)
{
    struct Case
    {
        float t;
        bool expected;
    };
    // The comparison is strictly greater than zero: 0 and -0.5 keep the first end, while a weight
    // as small as 0.0001 already takes the second end whole.
    for (const Case& c : {Case{0.0f, false}, Case{0.0001f, true}, Case{-0.5f, false}, Case{1.0f, true}})
    {
        BoolParam* target = BoolParam::New();
        target->Interp(Param<BoolParam>(false), Param<BoolParam>(true), c.t);
        EXPECT_EQ(target->value, c.expected) << "t = " << c.t;
    }
}

TEST_F(EffectParameterTest, IntegersTruncateTowardZeroAfterTheLinearStep)
{
    struct Case
    {
        std::int32_t from, to;
        float t;
        std::int32_t expected;
    };
    // The weight isn't clamped and the fraction is dropped: 0 to 3 at 0.5 is 1.5, giving 1, and 0
    // to -3 gives -1, where rounding down would give -2. At 1.5, 0 to 4 reaches 6. A result of
    // 4000000000 saturates to INT32_MAX.
    for (const Case& c : {Case{0, 3, 0.5f, 1}, Case{0, -3, 0.5f, -1}, Case{10, 20, 0.25f, 12},
                          Case{0, 4, 1.5f, 6}, Case{5, 5, 0.7f, 5}, Case{0, 2000000000, 2.0f, INT32_MAX},
                          // Ends further apart than 32 bits hold.
                          Case{INT32_MIN, 16, 0.5f, -1073741824},
                          Case{INT32_MAX, INT32_MIN, 1.0f, INT32_MIN}})
    {
        // The INT32_MIN to 16 case pins single precision. The distance 2147483664 rounds to
        // 2147483648 as a float, half of that is 1073741824, and the result is -1073741824. Exact
        // arithmetic would give -1073741816.
        IntParam* target = IntParam::New();
        target->Interp(Param<IntParam>(c.from), Param<IntParam>(c.to), c.t);
        EXPECT_EQ(target->value, c.expected) << c.from << " -> " << c.to << " at " << c.t;
    }
}

TEST_F(EffectParameterTest, NumbersAndVectorsMoveLinearlyWithoutClamp)
{
    FloatParam* f = FloatParam::New();
    // Weights outside 0 to 1 extrapolate: 1 + (3 - 1) * 1.5 = 4, and at -1 the same line gives 1 -
    // 2 = -1.
    f->Interp(Param<FloatParam>(1.0f), Param<FloatParam>(3.0f), 1.5f);
    EXPECT_EQ(f->value, 4.0f);
    f->Interp(Param<FloatParam>(1.0f), Param<FloatParam>(3.0f), -1.0f);
    EXPECT_EQ(f->value, -1.0f);

    ColorParam* c = ColorParam::New();
    // Each channel, alpha included, blends on its own. Blue goes 0.5 + (1 - 0.5) * 0.25 = 0.625,
    // and alpha falls from 1 to 0.75.
    c->Interp(Param<ColorParam>(Color{0, 1, 0.5f, 1}), Param<ColorParam>(Color{1, 0, 1, 0}), 0.25f);
    EXPECT_FLOAT_EQ(c->value.r, 0.25f);
    EXPECT_FLOAT_EQ(c->value.g, 0.75f);
    EXPECT_FLOAT_EQ(c->value.b, 0.625f);
    EXPECT_FLOAT_EQ(c->value.a, 0.75f);

    Vector2Param* v2 = Vector2Param::New();
    v2->Interp(Param<Vector2Param>(Vector2{0, 2}), Param<Vector2Param>(Vector2{4, -2}), 0.5f);
    EXPECT_EQ(v2->value.x, 2.0f);
    EXPECT_EQ(v2->value.y, 0.0f);
    Vector3Param* v3 = Vector3Param::New();
    // At weight 2 each component travels twice its distance: x is 1 + 2 * 2 = 5, y is 1 + 4 * 2 =
    // 9 and z is 1 - 2 * 2 = -3.
    v3->Interp(Param<Vector3Param>(Vector3{1, 1, 1}), Param<Vector3Param>(Vector3{3, 5, -1}), 2.0f);
    EXPECT_EQ(v3->value.x, 5.0f);
    EXPECT_EQ(v3->value.y, 9.0f);
    EXPECT_EQ(v3->value.z, -3.0f);
    Vector4Param* v4 = Vector4Param::New();
    v4->Interp(Param<Vector4Param>(Vector4{0, 0, 0, 8}), Param<Vector4Param>(Vector4{1, 2, 3, 0}), 0.5f);
    EXPECT_EQ(v4->value.y, 1.0f);
    EXPECT_EQ(v4->value.w, 4.0f);
}

TEST_F(EffectParameterTest, TheGenericFormStepsForEveryKindThatKeepsIt)
{
    // The closed form itself (no concrete class) keeps the step body even for floats.
    auto* klass = TypedParameter<float>::ManagedClass();
    // Allocates from the closed form's own class record, so the Interp reached below is the
    // generic body and not the linear one that FloatParam supplies.
    auto make = [&](float v)
    {
        auto* p = static_cast<TypedParameter<float>*>(scripting::ObjectNew(klass));
        p->ConstructValue(v);
        return p;
    };
    auto* target = make(0.0f);
    target->Interp(make(1.0f), make(3.0f), 0.5f);
    // A linear blend of 1 and 3 at 0.5 would give 2. Getting 3 shows the step, and weight 0 below
    // goes back to the first end.
    EXPECT_EQ(target->value, 3.0f);
    target->Interp(make(1.0f), make(3.0f), 0.0f);
    EXPECT_EQ(target->value, 1.0f);
}

TEST_F(EffectParameterTest, OverrideAndSetValue)
{
    FloatParam* p = Param<FloatParam>(1.0f);
    // Override stores the value and raises the flag together, whereas SetValue below copies only
    // the value. That is why q stays not overridden although its source p is.
    p->Override(7.0f);
    EXPECT_TRUE(p->overridden);
    EXPECT_EQ(p->value, 7.0f);
    FloatParam* q = Param<FloatParam>(2.0f);
    q->SetValue(p);
    EXPECT_FALSE(q->overridden);
    EXPECT_EQ(q->value, 7.0f);
    EXPECT_EQ(TypedParameter<float>::op_Implicit(q), 7.0f);
}

TEST_F(EffectParameterTest, HashesFollowTheFormula)
{
    EXPECT_EQ(Param<BoolParam>(true, true)->GetHash(), 9017);
    EXPECT_EQ(Param<BoolParam>(false, false)->GetHash(), 8993);
    // A float's hash is its bit pattern, and 1065353216 is that of 1.0f. The literal checks the
    // result without going through Bits or ExpectedHash.
    EXPECT_EQ(Param<FloatParam>(1.0f)->GetHash(), 8993 + 1065353216);
    EXPECT_EQ(Param<IntParam>(-5, true)->GetHash(), ExpectedHash(true, -5));
    EXPECT_EQ(Param<IntParam>(INT32_MAX)->GetHash(), ExpectedHash(false, INT32_MAX));
    const Vector2 v2{1.5f, -2.0f};
    // The shift of y keeps the hash dependent on component order. Left-shifting a negative int is
    // well defined from C++20 on, which std::bit_cast already requires, and bits pushed past the
    // top are dropped.
    EXPECT_EQ(Param<Vector2Param>(v2)->GetHash(), ExpectedHash(false, Bits(1.5f) ^ (Bits(-2.0f) << 2)));
    const Vector3 v3{0.25f, 3.0f, -7.0f};
    // z is shifted right on a signed int, so the sign bit of -7.0f is copied into the vacated
    // places. An unsigned shift would give a different hash.
    EXPECT_EQ(Param<Vector3Param>(v3, true)->GetHash(),
              ExpectedHash(true, Bits(0.25f) ^ (Bits(3.0f) << 2) ^ (Bits(-7.0f) >> 2)));
    const Vector4 v4{1, 2, -3, 4};
    // The fourth component is shifted right by one. A colour hashes r, g, b and a just as a
    // Vector4 hashes x, y, z and w, so one expected value serves both checks below.
    const std::int32_t h4 = Bits(1) ^ (Bits(2) << 2) ^ (Bits(-3) >> 2) ^ (Bits(4) >> 1);
    EXPECT_EQ(Param<Vector4Param>(v4)->GetHash(), ExpectedHash(false, h4));
    EXPECT_EQ(Param<ColorParam>(Color{1, 2, -3, 4})->GetHash(), ExpectedHash(false, h4));
    // A null reference contributes 0.
    auto* ref = TypedParameter<scripting::Object*>::New();
    EXPECT_EQ(ref->GetHash(), 8993);
}

TEST_F(EffectParameterTest, ConversionsOfColourAndVectors)
{
    const Vector4 c = ColorParam::ToVector4(Param<ColorParam>(Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(c.x, 0.1f);
    EXPECT_EQ(c.w, 0.4f);
    // Widening conversions fill the missing components with 0, including w, and narrowing ones
    // drop the trailing components.
    const Vector4 a = Vector2Param::ToVector4(Param<Vector2Param>(Vector2{1, 2}));
    EXPECT_EQ(a.y, 2.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(a.w, 0.0f);
    EXPECT_EQ(Vector2Param::ToVector3(Param<Vector2Param>(Vector2{1, 2})).z, 0.0f);
    EXPECT_EQ(Vector3Param::ToVector4(Param<Vector3Param>(Vector3{1, 2, 3})).z, 3.0f);
    EXPECT_EQ(Vector3Param::ToVector4(Param<Vector3Param>(Vector3{1, 2, 3})).w, 0.0f);
    EXPECT_EQ(Vector4Param::ToVector3(Param<Vector4Param>(Vector4{1, 2, 3, 4})).z, 3.0f);
    EXPECT_EQ(Vector4Param::ToVector2(Param<Vector4Param>(Vector4{1, 2, 3, 4})).y, 2.0f);
    scripting::Exception* raised = Raised([] { ColorParam::ToVector4(nullptr); });
    // Stops the test here if nothing was raised, since the next line reads the exception's class
    // through this pointer.
    ASSERT_NE(raised, nullptr);
    EXPECT_EQ(raised->m_Class, scripting::NullReferenceException::ManagedClass());
}

TEST_F(EffectParameterTest, MismatchedKindsAndNullEndsRaise)
{
    FloatParam* target = FloatParam::New();
    // The first end is valid and only the second is of another kind. The target must still hold
    // its initial 0.0f afterwards, so the cast has to fail before any result is stored.
    scripting::Exception* cast =
        Raised([&] { target->Interp(Param<FloatParam>(1.0f), Param<IntParam>(3), 0.5f); });
    ASSERT_NE(cast, nullptr);
    EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());
    EXPECT_EQ(target->value, 0.0f);
    scripting::Exception* null = Raised([&] { target->Interp(nullptr, Param<FloatParam>(1.0f), 0.5f); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->m_Class, scripting::NullReferenceException::ManagedClass());
    scripting::Exception* set = Raised([&] { target->SetValue(Param<BoolParam>(true)); });
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_Class, scripting::InvalidCastException::ManagedClass());
}

// The concrete classes read ends of their own class directly; ends of the closed form (or another
// class on it) still blend, and ends of another kind still raise and leave the value.
TEST_F(EffectParameterTest, ConcreteClassesBlendEndsOfTheirFormWhateverTheirClass)
{
    TypedParameter<float>* lowForm = TypedParameter<float>::New();
    lowForm->value = 1.0f;
    TypedParameter<float>* highForm = TypedParameter<float>::New();
    highForm->value = 5.0f;
    FloatParam* f = FloatParam::New();
    // Every row blends 1 to 5 at 0.25, so the linear answer is 2. If an end of the closed form
    // made the target fall back to the step, the result would be 5.
    const struct
    {
        const char* name;
        EffectParameter* from;
        EffectParameter* to;
        float expected;
    } cases[] = {
        {"own class, own class", Param<FloatParam>(1.0f), Param<FloatParam>(5.0f), 2.0f},
        {"closed form, own class", lowForm, Param<FloatParam>(5.0f), 2.0f},
        {"own class, closed form", Param<FloatParam>(1.0f), highForm, 2.0f},
        {"closed form, closed form", lowForm, highForm, 2.0f},
    };
    for (const auto& c : cases)
    {
        // Restores a value that no blend here produces, so a case can't pass on the result left by
        // the one before it.
        f->value = -7.0f;
        f->Interp(c.from, c.to, 0.25f);
        EXPECT_EQ(f->value, c.expected) << c.name;
    }

    TypedParameter<Color>* colorForm = TypedParameter<Color>::New();
    colorForm->value = Color{1, 1, 1, 1};
    ColorParam* color = ColorParam::New();
    color->Interp(Param<ColorParam>(Color{0, 0, 0, 0}), colorForm, 0.5f);
    EXPECT_FLOAT_EQ(color->value.r, 0.5f);
    EXPECT_FLOAT_EQ(color->value.a, 0.5f);
    color->value = Color{0.125f, 0.25f, 0.5f, 1};
    // Vector4Param is the telling case: it holds four floats just as a colour does, yet the value
    // type differs, so the cast must refuse it. Each wrong kind is tried as the first end and then
    // as the second.
    for (EffectParameter* wrong : {static_cast<EffectParameter*>(Param<FloatParam>(1.0f)),
                                   static_cast<EffectParameter*>(Param<Vector4Param>(Vector4{1, 1, 1, 1}))})
    {
        scripting::Exception* cast = Raised([&] { color->Interp(wrong, Param<ColorParam>(Color{}), 0.5f); });
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());
        cast = Raised([&] { color->Interp(Param<ColorParam>(Color{}), wrong, 0.5f); });
        ASSERT_NE(cast, nullptr);
        EXPECT_EQ(cast->m_Class, scripting::InvalidCastException::ManagedClass());
        // Green was set to 0.25 before the loop, and both valid ends are zero colours, so any
        // partial write would show here.
        EXPECT_EQ(color->value.g, 0.25f);
    }
    scripting::Exception* null = Raised([&] { color->Interp(Param<ColorParam>(Color{}), nullptr, 0.5f); });
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(null->m_Class, scripting::NullReferenceException::ManagedClass());
}

TEST_F(EffectParameterTest, EveryClassFillsTheSlotsOfItsVirtuals)
{
    for (scripting::ClassRecord* klass :
         {EffectParameter::ManagedClass(), TypedParameter<float>::ManagedClass(), BoolParam::ManagedClass(),
          IntParam::ManagedClass(), FloatParam::ManagedClass(), ColorParam::ManagedClass(),
          Vector2Param::ManagedClass(), Vector3Param::ManagedClass(), Vector4Param::ManagedClass()})
    {
        // An empty result means no problems were found. Each class is checked against both
        // families of virtuals, and its name is printed on failure because the loop shares one
        // assertion.
        EXPECT_TRUE(scripting::VirtualTableProblems(
                        scripting::detail::VirtualFamilyId<EffectParameterVirtuals>(), klass)
                        .empty())
            << klass->m_Name;
        EXPECT_TRUE(
            scripting::VirtualTableProblems(scripting::detail::VirtualFamilyId<TypedInterpVirtuals>(), klass)
                .empty())
            << klass->m_Name;
    }
}
// The blend's typed loop against the virtual bodies: for every sealed value class, the same value
// (bit for bit) from CopySameValue as from SetValue and from InterpSameValue as from Interp, the
// flag left alone; pairs it does not know (another class, the generic form, null) are left to the
// virtuals and untouched.
template <class P>
void ExpectTypedLoopMatches(decltype(P::value) mine, decltype(P::value) other)
{
    // Covers both ends, a point between them and a weight beyond each side, since the loop must
    // extrapolate and handle negative weights just as the virtual bodies do.
    for (float t : {0.0f, 0.25f, 1.0f, 1.5f, -0.5f})
    {
        // Both targets start with the same value and the flag set, so a path that cleared the flag
        // would be noticed.
        P* viaVirtual = Param<P>(mine, true);
        P* viaLoop = Param<P>(mine, true);
        P* to = Param<P>(other);
        // InterpSameValue has no separate first end: it blends the target's current value toward
        // the other. Passing the target as its own first end gives the virtual call the same
        // inputs.
        viaVirtual->Interp(viaVirtual, to, t);
        ASSERT_TRUE(InterpSameValue(viaLoop, to, t)) << P::ManagedClass()->m_Name;
        // Comparing bytes is stricter than ==, which treats 0.0f and -0.0f as equal.
        EXPECT_EQ(std::memcmp(&viaVirtual->value, &viaLoop->value, sizeof(viaLoop->value)), 0)
            << P::ManagedClass()->m_Name << " at " << t;
        EXPECT_TRUE(viaLoop->overridden);
    }
    // New objects are needed because the copy must start from the original value, with the flag
    // set again.
    P* viaVirtual = Param<P>(mine, true);
    P* viaLoop = Param<P>(mine, true);
    P* from = Param<P>(other);
    viaVirtual->SetValue(from);
    ASSERT_TRUE(CopySameValue(viaLoop, from));
    EXPECT_EQ(std::memcmp(&viaVirtual->value, &viaLoop->value, sizeof(viaLoop->value)), 0)
        << P::ManagedClass()->m_Name;
    EXPECT_TRUE(viaLoop->overridden);
}

TEST_F(EffectParameterTest, TheTypedLoopGivesTheVirtualBodiesValues)
{
    ExpectTypedLoopMatches<BoolParam>(false, true);
    ExpectTypedLoopMatches<IntParam>(-7, 12);
    // The ends lie 4000000000 apart, more than 32 bits hold. At 1.5 the blend reaches -4000000000
    // and at -0.5 it reaches 4000000000, so both paths must also agree on results outside the int
    // range.
    ExpectTypedLoopMatches<IntParam>(2000000000, -2000000000);
    // Neither 0.1 nor 3.7 is exact in binary, so a different order of arithmetic in the two paths
    // could show up in the last bit.
    ExpectTypedLoopMatches<FloatParam>(0.1f, 3.7f);
    ExpectTypedLoopMatches<ColorParam>(Color{0, 1, 0.5f, 1}, Color{1, 0, 1, 0});
    ExpectTypedLoopMatches<Vector2Param>(Vector2{0, 2}, Vector2{4, -2});
    ExpectTypedLoopMatches<Vector3Param>(Vector3{1, 1, 1}, Vector3{3, 5, -1});
    ExpectTypedLoopMatches<Vector4Param>(Vector4{0, 0, 0, 8}, Vector4{1, 2, 3, 0});

    FloatParam* target = Param<FloatParam>(1.0f);
    auto* generic = static_cast<TypedParameter<float>*>(scripting::ObjectNew(TypedParameter<float>::ManagedClass()));
    generic->ConstructValue(5.0f);
    // Has exactly the same class as the other generic object, so the refusal below can't come from
    // a mismatch between the two.
    auto* genericTarget =
        static_cast<TypedParameter<float>*>(scripting::ObjectNew(TypedParameter<float>::ManagedClass()));
    genericTarget->ConstructValue(2.0f);
    const struct
    {
        EffectParameter* target;
        EffectParameter* other;
    } unknown[] = {
        {target, generic},             // another class: the virtual's cast rules apply
        {genericTarget, generic},      // the generic form steps; it is not in the loop
        {target, Param<IntParam>(3)},  // another kind
        {target, nullptr},             // the virtual raises
        {nullptr, target},
    };
    for (const auto& c : unknown)
    {
        // False tells the caller to use the virtual instead. Even the null pairs must return it
        // without raising, as the calls aren't wrapped in Raised.
        EXPECT_FALSE(InterpSameValue(c.target, c.other, 0.5f));
        EXPECT_FALSE(CopySameValue(c.target, c.other));
    }
    // The generic source holds 5, and a step at weight 0.5 or a copy would have stored it. The
    // starting 1 and 2 show that a refused pair writes nothing.
    EXPECT_EQ(target->value, 1.0f);
    EXPECT_EQ(genericTarget->value, 2.0f);
}
} // namespace
} // namespace posttests
