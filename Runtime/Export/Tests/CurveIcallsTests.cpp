// RazezAraruz.AnimationCurve and RazezAraruz.Gradient through their managed members.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/AnimationCurveBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"

namespace enginetests
{
namespace
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Gradient;
using RazezAraruz::GradientAlphaKey;
using RazezAraruz::GradientColorKey;
using RazezAraruz::Keyframe;

// Builds a key with zero tangents, weighted mode 0 and both weights at one third. Those weights
// equal the ones GetKey_Injected writes for a bad index, so the default-key test can compare
// against the same 1/3.
Keyframe Key(float time, float value)
{
    return Keyframe{time, value, 0.0f, 0.0f, 0, 1.0f / 3.0f, 1.0f / 3.0f};
}

// Makes a managed array by copying the values one element at a time. The stride is sizeof(T), so T
// must have exactly the layout of its managed struct. An empty vector gives an array of length
// zero, which the bindings treat differently from a null array; tests that want null pass nullptr
// themselves.
template <class T>
scripting::Array* ManagedArrayOf(const std::vector<T>& values)
{
    scripting::Array* array = NewManagedArray(scripting::ManagedClassOf<T>::Get(), sizeof(T), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        *static_cast<T*>(ManagedArrayElementAddress(array, i, sizeof(T))) = values[i];
    return array;
}

// Reads a managed array back into a vector, the reverse of ManagedArrayOf. The element type is
// cast and not checked, so T has to be the type the getter really returns.
template <class T>
std::vector<T> ElementsOf(scripting::Array* array)
{
    std::vector<T> out;
    for (size_t i = 0; i < GetArrayLengthSafe(array); ++i)
        out.push_back(*static_cast<T*>(ManagedArrayElementAddress(array, i, sizeof(T))));
    return out;
}

// Keeps hold of the curves and gradients a test makes, so their native halves can be released when
// it ends, even if an assertion stopped it early.
class CurveIcalls : public DomainTest
{
protected:
    // Finalize runs before the base TearDown, while the domain the managed objects belong to still
    // exists. A holder that a test has already finalized passes through here again, which is
    // harmless because Finalize clears m_Ptr and a second release frees nothing.
    void TearDown() override
    {
        for (AnimationCurve* curve : m_Curves)
            curve->Finalize();
        for (Gradient* gradient : m_Gradients)
            gradient->Finalize();
        DomainTest::TearDown();
    }
    // ObjectNew only allocates, so the constructor has to be called by hand before the curve is
    // used. The curve is recorded after that, so TearDown sees only curves whose construction
    // finished.
    AnimationCurve* NewCurve(scripting::Array* keys)
    {
        auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
        curve->ConstructWithKeys(keys);
        m_Curves.push_back(curve);
        return curve;
    }
    // A gradient starts with two colour keys and two alpha keys. The rejection cases below rely on
    // that: a refused setter must leave the counts at 2 and 2.
    Gradient* NewGradient()
    {
        auto* gradient = static_cast<Gradient*>(scripting::ObjectNew(Gradient::ManagedClass()));
        gradient->Construct();
        m_Gradients.push_back(gradient);
        return gradient;
    }

    // Curves that come from the static factories Linear and EaseInOut do not pass through
    // NewCurve, so a test that calls those must push the result here itself.
    std::vector<AnimationCurve*> m_Curves;
    std::vector<Gradient*> m_Gradients;
};

// ---- AnimationCurve ----

TEST_F(CurveIcalls, CurveKeysAndEvaluation)
{
    AnimationCurve* empty = NewCurve(nullptr);
    EXPECT_EQ(empty->get_length(), 0) << "a null key array makes an empty curve";
    EXPECT_EQ(GetArrayLengthSafe(empty->get_keys()), 0u);

    // The keys are handed over latest first to show the sorting. With zero tangents the segment
    // from 0 to 10 is symmetric, so its midpoint is 5.
    AnimationCurve* curve = NewCurve(ManagedArrayOf(std::vector<Keyframe>{Key(1, 10), Key(0, 0)}));
    ASSERT_EQ(curve->get_length(), 2);
    EXPECT_EQ(curve->GetKey(0).m_Time, 0.0f) << "keys are kept in time order";
    EXPECT_EQ(curve->GetKey(1).m_Value, 10.0f);
    EXPECT_NEAR(curve->Evaluate(0.5f), 5.0f, 1e-4f);

    // AddKey returns the index the key landed on, or -1 when its time is taken, in which case the
    // curve keeps its old key. The key at 0.5 falls between times 0 and 1, hence index 1.
    EXPECT_EQ(curve->AddKey(Key(1, 99)), -1) << "a key at an existing time";
    EXPECT_EQ(curve->get_length(), 2);
    EXPECT_EQ(curve->AddKey(Key(0.5f, 20)), 1);
    EXPECT_EQ(curve->get_length(), 3);
    // The same time gave 5 before the key was added, so a segment cached by that earlier call
    // would still answer 5 here.
    EXPECT_NEAR(curve->Evaluate(0.5f), 20.0f, 1e-4f) << "the cache was invalidated";

    const std::vector<Keyframe> keys = ElementsOf<Keyframe>(curve->get_keys());
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].m_Time, 0.5f);
    EXPECT_EQ(keys[1].m_Value, 20.0f);

    // Setting the keys replaces the whole set and does not merge: three keys become one. A null
    // array empties the curve, as it does in the constructor.
    curve->set_keys(ManagedArrayOf(std::vector<Keyframe>{Key(2, 1)}));
    EXPECT_EQ(curve->get_length(), 1);
    curve->set_keys(nullptr);
    EXPECT_EQ(curve->get_length(), 0);
}

// The internal call is made directly because its output key can be inspected after the exception.
// The managed member returns its key by value, so nothing of it survives the throw.
TEST_F(CurveIcalls, GetKeyOutsideTheKeysRaisesAfterWritingTheDefaultKey)
{
    AnimationCurve* curve = NewCurve(ManagedArrayOf(std::vector<Keyframe>{Key(0, 1), Key(1, 2)}));
    using GetKeyFunction = void (*)(scripting::Object*, int32_t, Keyframe*);
    // The function type is written out by hand and the lookup result is cast to it, so it must
    // change together with the signature of the registered call.
    auto getKey = reinterpret_cast<GetKeyFunction>(
        scripting::InternalCallLookup("RazezAraruz.AnimationCurve::GetKey_Injected"));
    ASSERT_NE(getKey, nullptr);
    // With two keys the valid indices are 0 and 1, so -1 and 2 are the nearest values outside on
    // either side.
    for (int32_t index : {-1, 2})
    {
        SCOPED_TRACE(index);
        // Time, value and weighted mode start away from their defaults, so the zeros checked below
        // can only have been written by the call before it raised.
        Keyframe out = Key(7, 7);
        out.m_WeightedMode = 3;
        ScriptingExceptionPtr exception = CatchManaged([&] { getKey(curve, index, &out); });
        EXPECT_EQ(ExceptionClassName(exception), "System.IndexOutOfRangeException");
        EXPECT_EQ(ExceptionMessage(exception), "GetKey");
        EXPECT_EQ(out.m_Time, 0.0f);
        EXPECT_EQ(out.m_Value, 0.0f);
        EXPECT_EQ(out.m_WeightedMode, 0);
        EXPECT_EQ(out.m_InWeight, 1.0f / 3.0f);
        EXPECT_EQ(out.m_OutWeight, 1.0f / 3.0f);
        // Through the managed member as well.
        EXPECT_EQ(ExceptionMessage(CatchManaged([&] { curve->GetKey(index); })), "GetKey");
    }
}

TEST_F(CurveIcalls, WrapModesConvertBothWays)
{
    AnimationCurve* curve = NewCurve(nullptr);
    EXPECT_EQ(curve->get_preWrapMode(), 8) << "a new curve clamps";
    struct Case
    {
        int32_t set;
        int32_t read;
    };
    // Each pair is the value set and the value read back. 0, 2, 4 and 8 survive, while 1 and the
    // unknown 77 both come back as 8, the clamp a new curve starts with.
    const Case cases[] = {{0, 0}, {1, 8}, {2, 2}, {4, 4}, {8, 8}, {77, 8}};
    for (const Case& c : cases)
    {
        curve->set_preWrapMode(c.set);
        curve->set_postWrapMode(c.set);
        EXPECT_EQ(curve->get_preWrapMode(), c.read) << c.set;
        EXPECT_EQ(curve->get_postWrapMode(), c.read) << c.set;
    }
}

TEST_F(CurveIcalls, AReleasedHolderRaisesForItsSelf)
{
    AnimationCurve* curve = NewCurve(nullptr);
    Gradient* gradient = NewGradient();
    curve->Finalize();
    gradient->Finalize();
    curve->Finalize(); // a second release frees nothing
    // Finalize leaves the managed object alive with a null m_Ptr, and that is the state each call
    // below has to detect.
    ASSERT_EQ(curve->m_Ptr, nullptr);
    ASSERT_EQ(gradient->m_Ptr, nullptr);
    // Several calls carry arguments that would fail on a live object too. GetKey(0) on an empty
    // curve would raise IndexOutOfRangeException, and a null key array would make the gradient log
    // an error, so getting ArgumentNullException and an empty log shows that the receiver is
    // tested first.
    const std::function<void()> calls[] = {
        [&] { curve->Evaluate(0.0f); },
        [&] { curve->AddKey(Key(0, 0)); },
        [&] { curve->get_length(); },
        [&] { curve->GetKey(0); },
        [&] { curve->get_keys(); },
        [&] { curve->set_keys(nullptr); },
        [&] { curve->get_preWrapMode(); },
        [&] { curve->set_postWrapMode(2); },
        [&] { gradient->get_colorKeys(); },
        [&] { gradient->set_colorKeys(nullptr); },
        [&] { gradient->get_alphaKeys(); },
        [&] { gradient->set_alphaKeys(nullptr); },
        [&] { gradient->get_mode(); },
        [&] { gradient->set_mode(1); },
        [&] { gradient->SetKeys(nullptr, nullptr); },
    };
    LogCapture capture;
    size_t index = 0;
    for (const std::function<void()>& call : calls)
    {
        SCOPED_TRACE(index++);
        ScriptingExceptionPtr exception = CatchManaged(call);
        EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentNullException");
        EXPECT_EQ(ExceptionParamName(exception), "_durez_self");
    }
    EXPECT_TRUE(capture.entries().empty()) << "the receiver is checked before any argument";
}

// ---- Gradient ----

std::vector<GradientColorKey> ColorKeys(size_t count)
{
    // Key i sits at time i / 10, so the nine keys of the largest case end at 0.8, inside the 0 to
    // 1 range. The alpha of 0.25 is there to be dropped, since colour keys store none.
    std::vector<GradientColorKey> keys;
    for (size_t i = 0; i < count; ++i)
        keys.push_back(GradientColorKey{{0.1f * i, 0.5f, 1.0f, 0.25f}, static_cast<float>(i) / 10.0f});
    return keys;
}

TEST_F(CurveIcalls, GradientKeyLimitsAndRejections)
{
    struct Case
    {
        const char* what;
        std::function<void(Gradient*)> set;
        const char* error; // "" when accepted
        size_t colorCount; // after the call
        size_t alphaCount;
    };
    // Each case runs on a fresh gradient. A rejected call must change nothing: SetKeys with three
    // good colour keys and null alpha keys still leaves 2 colour keys, so both arrays are checked
    // before either is stored.
    const Case cases[] = {
        {"8 colour keys", [](Gradient* g) { g->set_colorKeys(ManagedArrayOf(ColorKeys(8))); }, "", 8, 2},
        {"9 colour keys", [](Gradient* g) { g->set_colorKeys(ManagedArrayOf(ColorKeys(9))); },
         "Max number of color keys is 8 (given 9)", 2, 2},
        {"null colour keys", [](Gradient* g) { g->set_colorKeys(nullptr); },
         "SetKeys: Invalid input ColorKey array", 2, 2},
        {"3 alpha keys",
         [](Gradient* g) {
             // GradientAlphaKey lists alpha first and time second, so these keys fade from 1 to 0
             // over the times 0, 0.5 and 1.
             g->set_alphaKeys(ManagedArrayOf(std::vector<GradientAlphaKey>{{1, 0}, {0.5f, 0.5f}, {0, 1}}));
         },
         "", 2, 3},
        {"9 alpha keys",
         [](Gradient* g) { g->set_alphaKeys(ManagedArrayOf(std::vector<GradientAlphaKey>(9))); },
         "Max number of alpha keys is 8 (given 9)", 2, 2},
        {"null alpha keys", [](Gradient* g) { g->set_alphaKeys(nullptr); },
         "SetKeys: Invalid input AlphaKey array", 2, 2},
        {"both, alpha null", [](Gradient* g) { g->SetKeys(ManagedArrayOf(ColorKeys(3)), nullptr); },
         "SetKeys: Invalid input AlphaKey array", 2, 2},
        {"both, colour too many",
         [](Gradient* g) {
             g->SetKeys(ManagedArrayOf(ColorKeys(9)),
                        ManagedArrayOf(std::vector<GradientAlphaKey>{{1, 0}, {1, 1}}));
         },
         "Max number of color keys is 8 (given 9)", 2, 2},
        {"both accepted",
         [](Gradient* g)
         {
             // With alpha first and time second, the four alpha keys lie at the distinct times 0,
             // 0.4, 0.8 and 1. The two counts may differ, here 3 and 4.
             g->SetKeys(ManagedArrayOf(ColorKeys(3)), ManagedArrayOf(std::vector<GradientAlphaKey>{
                                                          {1, 0}, {0.5f, 0.4f}, {0, 0.8f}, {1, 1}}));
         },
         "", 3, 4},
        {"keys of the wrong kind",
         [](Gradient* g) {
             // The setter accepts a plain managed array, so the wrong element type gets past the
             // C++ compiler and has to be refused at run time, with the same message as a null
             // array.
             g->set_colorKeys(ManagedArrayOf(std::vector<GradientAlphaKey>{{1, 0}, {1, 1}}));
         },
         "SetKeys: Invalid input ColorKey array", 2, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Gradient* gradient = NewGradient();
        // The capture starts after the gradient is built, so it holds only what the setter logs.
        LogCapture capture;
        c.set(gradient);
        const std::vector<CapturedLogEntry> entries = capture.entries();
        if (*c.error == '\0')
            EXPECT_TRUE(entries.empty());
        else
        {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, c.error);
            EXPECT_EQ(entries[0].type, kLogTypeError);
        }
        EXPECT_EQ(GetArrayLengthSafe(gradient->get_colorKeys()), c.colorCount);
        EXPECT_EQ(GetArrayLengthSafe(gradient->get_alphaKeys()), c.alphaCount);
    }
}

TEST_F(CurveIcalls, GradientKeysComeBackOpaqueAndQuantised)
{
    Gradient* gradient = NewGradient();
    // The green key is given second but has the earlier time, so it comes back first. The alphas
    // 0.2 and 0.3 are lost and read as 1.
    gradient->set_colorKeys(ManagedArrayOf(
        std::vector<GradientColorKey>{{{1.0f, 0.0f, 0.0f, 0.2f}, 0.7f}, {{0.0f, 1.0f, 0.0f, 0.3f}, 0.3f}}));
    const std::vector<GradientColorKey> keys = ElementsOf<GradientColorKey>(gradient->get_colorKeys());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].color.g, 1.0f) << "sorted by time";
    EXPECT_EQ(keys[0].color.a, 1.0f) << "colour keys carry no alpha";
    EXPECT_EQ(keys[1].color.a, 1.0f);
    // Times are kept as 16-bit fractions of 65535. 0.3 becomes 19660.5, rounds to 19661 and reads
    // back as about 0.3000076, so comparing with plain 0.3 would fail.
    EXPECT_EQ(keys[0].time, std::round(0.3f * 65535.0f) / 65535.0f);
    EXPECT_EQ(keys[1].time, std::round(0.7f * 65535.0f) / 65535.0f);

    // Times 0 and 1 map to 0 and 65535 and so survive the quantising exactly, which allows plain
    // equality here.
    gradient->set_alphaKeys(ManagedArrayOf(std::vector<GradientAlphaKey>{{0.25f, 0.0f}, {0.75f, 1.0f}}));
    const std::vector<GradientAlphaKey> alphas = ElementsOf<GradientAlphaKey>(gradient->get_alphaKeys());
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_EQ(alphas[0].alpha, 0.25f);
    EXPECT_EQ(alphas[1].time, 1.0f);
    // The colour keys are untouched by the alpha keys.
    EXPECT_EQ(ElementsOf<GradientColorKey>(gradient->get_colorKeys())[0].color.a, 1.0f);

    EXPECT_EQ(gradient->get_mode(), 0);
    gradient->set_mode(1);
    EXPECT_EQ(gradient->get_mode(), 1);
    gradient->set_mode(42); // stored as given
    EXPECT_EQ(gradient->get_mode(), 42);
}

// An empty key array is accepted; the gradient keeps its invariant of at least two keys by doubling
// its first key over the whole range.
TEST_F(CurveIcalls, AnEmptyColourKeyArrayIsAccepted)
{
    Gradient* gradient = NewGradient();
    gradient->set_colorKeys(ManagedArrayOf(
        std::vector<GradientColorKey>{{{0.0f, 0.0f, 1.0f, 1.0f}, 0.5f}, {{1.0f, 0.0f, 0.0f, 1.0f}, 0.9f}}));
    LogCapture capture;
    // An empty array is not an error, while a null one is logged and refused. The two earlier keys
    // at 0.5 and 0.9 are replaced, as the new times 0 and 1 show.
    gradient->set_colorKeys(ManagedArrayOf(std::vector<GradientColorKey>{}));
    EXPECT_TRUE(capture.entries().empty());
    const std::vector<GradientColorKey> keys = ElementsOf<GradientColorKey>(gradient->get_colorKeys());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].time, 0.0f);
    EXPECT_EQ(keys[1].time, 1.0f);
    EXPECT_EQ(keys[0].color.b, keys[1].color.b);
}

// ---- The managed curve against the engine's curve ----

std::vector<Keyframe> MixedKeys()
{
    // The three keys differ in tangents, weighted mode and weights, so a swapped or dropped field
    // shows up in the comparison. They are in time order, so index i here is also index i in the
    // curve.
    return {
        Keyframe{0.0f, 1.0f, 0.5f, -0.5f, 0, 1.0f / 3.0f, 1.0f / 3.0f},
        Keyframe{1.5f, -2.0f, 2.0f, 3.0f, 3, 0.2f, 0.7f}, // weighted on both sides
        Keyframe{3.0f, 4.0f, 0.0f, 0.0f, 1, 0.5f, 0.25f},
    };
}

TEST_F(CurveIcalls, KeysRoundTripFieldForField)
{
    const std::vector<Keyframe> keys = MixedKeys();
    AnimationCurve* curve = NewCurve(ManagedArrayOf(keys));
    const std::vector<Keyframe> back = ElementsOf<Keyframe>(curve->get_keys());
    ASSERT_EQ(back.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Comparing bytes demands identical bit patterns, so even a rounding difference in one
        // field fails. The same key is checked through the array getter and through GetKey, which
        // are separate calls.
        EXPECT_EQ(std::memcmp(&back[i], &keys[i], sizeof(Keyframe)), 0);
        const Keyframe one = curve->GetKey(static_cast<int32_t>(i));
        EXPECT_EQ(std::memcmp(&one, &keys[i], sizeof(Keyframe)), 0);
    }
    curve->set_keys(ManagedArrayOf(std::vector<Keyframe>{keys[2], keys[0]}));
    const std::vector<Keyframe> replaced = ElementsOf<Keyframe>(curve->get_keys());
    ASSERT_EQ(replaced.size(), 2u);
    EXPECT_EQ(std::memcmp(&replaced[0], &keys[0], sizeof(Keyframe)), 0) << "sorted by time";
    EXPECT_EQ(std::memcmp(&replaced[1], &keys[2], sizeof(Keyframe)), 0);
}

// The managed member and the engine's curve of the same keys give the same value at every time,
// inside the keys and beyond them under each wrap mode.
TEST_F(CurveIcalls, EvaluateAgreesWithTheEngineCurve)
{
    const std::vector<Keyframe> keys = MixedKeys();
    // Both curves are built from the same memory. The cast below it holds only while the managed
    // and the engine Keyframe share one layout.
    AnimationCurve* curve = NewCurve(ManagedArrayOf(keys));
    ::AnimationCurve* native =
        AnimationCurveCreate(reinterpret_cast<const ::Keyframe*>(keys.data()), static_cast<int>(keys.size()));
    ASSERT_NE(native, nullptr);
    for (int32_t mode : {8, 2, 4}) // clamp, loop, ping-pong
    {
        SCOPED_TRACE(mode);
        curve->set_preWrapMode(mode);
        curve->set_postWrapMode(mode);
        AnimationCurveSetPreWrapMode(*native, mode);
        AnimationCurveSetPostWrapMode(*native, mode);
        // The keys span 0 to 3, so sampling from -4 to 8 goes more than one full length past
        // either end and exercises both wrap modes. The values must match exactly, not merely
        // closely.
        for (float time = -4.0f; time <= 8.0f; time += 0.37f)
            EXPECT_EQ(curve->Evaluate(time), AnimationCurveEvaluate(*native, time)) << time;
    }
    // The fixture tracks only managed holders, so the engine's curve is destroyed by hand.
    AnimationCurveDestroy(native);
}

TEST_F(CurveIcalls, ReadyMadeCurvesThroughTheBindings)
{
    // The slope is (1 - 0) / (2 - 0) = 0.5. It is stored only on the sides facing the segment, the
    // first key's out tangent and the second key's in tangent; the outer tangents stay 0.
    AnimationCurve* linear = AnimationCurve::Linear(0.0f, 0.0f, 2.0f, 1.0f);
    m_Curves.push_back(linear);
    ASSERT_EQ(linear->get_length(), 2);
    EXPECT_EQ(linear->GetKey(0).m_OutTangent, 0.5f);
    EXPECT_EQ(linear->GetKey(0).m_InTangent, 0.0f);
    EXPECT_EQ(linear->GetKey(1).m_InTangent, 0.5f);
    EXPECT_EQ(linear->GetKey(1).m_OutTangent, 0.0f);
    EXPECT_EQ(linear->GetKey(1).m_InWeight, 0.0f);
    EXPECT_NEAR(linear->Evaluate(1.0f), 0.5f, 1e-6f);
    EXPECT_NEAR(linear->Evaluate(0.5f), 0.25f, 1e-6f);

    AnimationCurve* ease = AnimationCurve::EaseInOut(0.0f, 5.0f, 1.0f, 10.0f);
    m_Curves.push_back(ease);
    ASSERT_EQ(ease->get_length(), 2);
    for (int32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(ease->GetKey(i).m_InTangent, 0.0f);
        EXPECT_EQ(ease->GetKey(i).m_OutTangent, 0.0f);
    }
    EXPECT_EQ(ease->Evaluate(0.0f), 5.0f);
    EXPECT_EQ(ease->Evaluate(1.0f), 10.0f);
    EXPECT_NEAR(ease->Evaluate(0.5f), 7.5f, 1e-5f);
    // A straight line would reach 5.5 at time 0.1. With flat ends the curve has risen only to
    // about 5 + 5 * 0.028 = 5.14.
    EXPECT_LT(ease->Evaluate(0.1f), 5.0f + 0.1f * 5.0f) << "flat at the start";

    // Both keys share time 1, so the slope is 1 / 0. AddKey would refuse the second key, but
    // Linear keeps both.
    AnimationCurve* steep = AnimationCurve::Linear(1.0f, 0.0f, 1.0f, 1.0f);
    m_Curves.push_back(steep);
    ASSERT_EQ(steep->get_length(), 2);
    for (const Keyframe& key : ElementsOf<Keyframe>(steep->get_keys()))
    {
        EXPECT_EQ(key.m_Time, 1.0f);
        // The infinite slope is stored as computed: leaving the first key, reaching the second.
        const float slope = key.m_Value == 0.0f ? key.m_OutTangent : key.m_InTangent;
        EXPECT_EQ(slope, std::numeric_limits<float>::infinity()) << key.m_Value;
    }
}
} // namespace
} // namespace enginetests
