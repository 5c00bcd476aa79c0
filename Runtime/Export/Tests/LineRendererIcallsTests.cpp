// RazezAraruz.LineRenderer through its managed members: start and end width over the width curve and
// the multiplier (a multiplier of 0 and a curve without keys included), the colours quantised to
// bytes, the gradient copied both ways, the flags, the position count and both position arrays, the
// argument checks and an unbound receiver; a shared parameter record is copied before a write.

#include <gtest/gtest.h>

#include <cmath>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Renderers/LineRenderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/LogCapture.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
using ManagedLine = RazezAraruz::LineRenderer;

// Every test starts with one line renderer on its own game object, together with its managed
// wrapper.
class LineRendererIcalls : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Class records and internal-call registrations made on first use stay for the process.
        ExemptMemoryLabelFromThisTest(kMemNewDelete);
        GameObject* gameObject = NewGameObject("line holder");
        core::string error(kMemString);
        line = static_cast<::LineRenderer*>(
            AddComponent(*gameObject, ::LineRenderer::GetClassRuntimeType(), nullptr, &error));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use line and
        // wrapper without checking them for null.
        ASSERT_NE(line, nullptr) << error.c_str();
        wrapper = static_cast<ManagedLine*>(ManagedObjectForNative(line));
        ASSERT_NE(wrapper, nullptr);
    }

    static scripting::Array* Vector3Array(size_t length)
    {
        return scripting::ArrayNew(scripting::ManagedClassOf<RazezAraruz::Vector3>::Get(), length, nullptr);
    }
    // Takes the address of element 0 and steps from there by C++ pointer arithmetic. That depends
    // on the elements lying side by side as Vector3 values, and the helper checks no bounds, so
    // callers keep the index below the length.
    static RazezAraruz::Vector3& At(scripting::Array* array, size_t index)
    {
        return static_cast<RazezAraruz::Vector3*>(scripting::ArrayElementAddress(array, 0))[index];
    }

    ::LineRenderer* line = nullptr;
    ManagedLine* wrapper = nullptr;
};

TEST_F(LineRendererIcalls, WidthsFollowTheCurveKeysAndTheMultiplier)
{
    // A width is stored as the key value times the multiplier: at multiplier 2, a start width of 1
    // becomes a first key of 0.5 and an end width of 4 a last key of 2.
    struct Case
    {
        const char* what;
        float multiplier;
        int keys; // keys the curve holds before the writes
        float startWidth, endWidth;
        float wantFirstKey, wantLastKey;
        size_t wantKeys;
    };
    const Case cases[] = {
        {"start width 1 at multiplier 2", 2.0f, 1, 1.0f, 4.0f, 0.5f, 2.0f, 2},
        {"two keys", 0.5f, 2, 1.0f, 2.0f, 2.0f, 4.0f, 2},
        {"multiplier 0 stores the widths themselves", 0.0f, 2, 3.0f, 5.0f, 3.0f, 5.0f, 2},
        {"no keys", 1.0f, 0, 0.25f, 0.75f, 0.25f, 0.75f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset gives every case the same starting state, so nothing carries over from the case
        // before.
        line->Reset();
        LineParameters& params = line->GetWritableParameters();
        params.widthCurve.m_Curve.clear();
        // The keys sit at times 0, 1 and so on with value 1, none of which equals an expected key
        // value, so a write that did nothing is noticed.
        for (int i = 0; i < c.keys; ++i)
            AnimationCurveAddKey(params.widthCurve, CurveKeyInit(float(i), 1.0f));
        if (c.keys == 0)
        {
            EXPECT_EQ(wrapper->get_startWidth(), 0.0f) << "a curve without keys reads 0";
            EXPECT_EQ(wrapper->get_endWidth(), 0.0f);
        }
        // The multiplier goes first because each width write divides by the one in force at that
        // moment; changing it later would rescale both widths.
        wrapper->set_widthMultiplier(c.multiplier);
        wrapper->set_startWidth(c.startWidth);
        wrapper->set_endWidth(c.endWidth);
        // The record is fetched again after the writes, since a write may move the line to a new
        // record when the old one is shared.
        const LineParameters& read = line->GetParameters();
        // This is fatal on a mismatch because the next lines read the first and last key, which an
        // empty curve does not have.
        ASSERT_EQ(read.widthCurve.m_Curve.size(), c.wantKeys);
        EXPECT_EQ(read.widthCurve.m_Curve[0].value, c.wantFirstKey);
        EXPECT_EQ(read.widthCurve.m_Curve.back().value, c.wantLastKey);
        // With one key or none, writing the end width adds a key at time 1; with two, the last key
        // keeps its own time, which is also 1.
        EXPECT_EQ(read.widthCurve.m_Curve.back().time, c.keys >= 2 ? float(c.keys - 1) : 1.0f);
        // This matters for multiplier 0, where dividing 3 by 0 would store infinity.
        EXPECT_TRUE(std::isfinite(read.widthCurve.m_Curve[0].value));
        // At multiplier 0 the product of key and multiplier is 0 whatever the key holds, so the
        // written width cannot be read back.
        if (c.multiplier != 0.0f)
        {
            EXPECT_FLOAT_EQ(wrapper->get_startWidth(), c.startWidth);
            EXPECT_FLOAT_EQ(wrapper->get_endWidth(), c.endWidth);
        }
        EXPECT_EQ(wrapper->get_widthMultiplier(), c.multiplier);
    }
}

TEST_F(LineRendererIcalls, ColoursCrossAsBytes)
{
    // 0.3 times 255 is 76.5, which rounds to 77, so the colour reads back as 77/255 and not as
    // 0.3.
    wrapper->set_startColor(RazezAraruz::Color{0.3f, 0.3f, 0.3f, 1.0f});
    const RazezAraruz::Color start = wrapper->get_startColor();
    EXPECT_EQ(start.r, 77.0f / 255.0f);
    EXPECT_EQ(start.g, 77.0f / 255.0f);
    EXPECT_EQ(start.b, 77.0f / 255.0f);
    EXPECT_EQ(start.a, 1.0f);
    EXPECT_EQ(line->GetParameters().colorGradient.m_Keys[0].r, 77.0f / 255.0f);

    // The start colour is key slot 0 whatever its time; the end colour is the value at time 1.
    LineParameters& params = line->GetWritableParameters();
    // Times run from 0 to 65535, so this moves the first key to about 0.46. A getter that sampled
    // the gradient at time 0 is then no longer sure to be reading by slot.
    params.colorGradient.m_ColorTimes[0] = 30000;
    // Three conversions are tested at once: 0.5 gives 127.5 and rounds to 128, -2 is clamped to 0,
    // and 0.2 gives exactly 51.
    wrapper->set_endColor(RazezAraruz::Color{1.0f, 0.5f, -2.0f, 0.2f});
    EXPECT_EQ(wrapper->get_startColor().r, 77.0f / 255.0f);
    const RazezAraruz::Color end = wrapper->get_endColor();
    EXPECT_EQ(end.r, 1.0f);
    EXPECT_EQ(end.g, 128.0f / 255.0f);
    EXPECT_EQ(end.b, 0.0f);
    EXPECT_EQ(end.a, 51.0f / 255.0f);

    // A gradient of one key each gains its second key at time 1.
    Gradient& single = line->GetWritableParameters().colorGradient;
    single.m_NumColorKeys = 1;
    single.m_NumAlphaKeys = 1;
    wrapper->set_endColor(RazezAraruz::Color{0.0f, 0.0f, 1.0f, 1.0f});
    // Writing the end colour must not overwrite the only key, which is the start colour; it adds a
    // second one, so the count goes from 1 to 2.
    EXPECT_EQ(line->GetParameters().colorGradient.m_NumColorKeys, 2);
    EXPECT_EQ(line->GetParameters().colorGradient.m_ColorTimes[1], 65535);
    EXPECT_EQ(line->GetParameters().colorGradient.m_Keys[1].b, 1.0f);
}

TEST_F(LineRendererIcalls, GradientCopiesBothWaysAndNullIsRefused)
{
    RazezAraruz::Gradient* copy = wrapper->get_colorGradient();
    ASSERT_NE(copy, nullptr);
    auto* native = static_cast<Gradient*>(copy->m_Ptr);
    ASSERT_NE(native, nullptr);
    // A different address shows that the wrapper owns its own gradient and does not point into the
    // line's parameters.
    EXPECT_NE(native, &line->GetParameters().colorGradient);
    native->m_Keys[0].g = 0.0f;
    EXPECT_EQ(line->GetParameters().colorGradient.m_Keys[0].g, 1.0f) << "the copy is the caller's";
    // The changed green value reaches the line only through this write, which copies the
    // gradient's contents in.
    wrapper->set_colorGradient(copy);
    EXPECT_EQ(line->GetParameters().colorGradient.m_Keys[0].g, 0.0f);
    // Finalising frees the native gradient behind the copy; the line has its own values by now and
    // does not depend on it.
    copy->Finalize();

    ScriptingExceptionPtr raised = CatchManaged([&] { wrapper->set_colorGradient(nullptr); });
    EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException");
    EXPECT_EQ(ExceptionParamName(raised), "curve");
}

TEST_F(LineRendererIcalls, FlagsCountsAndParameterFields)
{
    LineParameters* shared = line->ParametersReference();
    // The extra reference makes the record shared, so the first write below has to copy it and
    // leave this one as it was.
    shared->Retain(); // a geometry job holds the record
    wrapper->set_numCornerVertices(120);
    wrapper->set_numCapVertices(-4);
    wrapper->set_alignment(RazezAraruz::LineAlignment(1));
    wrapper->set_textureMode(RazezAraruz::LineTextureMode(3));
    EXPECT_NE(line->ParametersReference(), shared);
    // The job's record must still show 0 corner vertices, although the line itself now reads 120.
    EXPECT_EQ(shared->numCornerVertices, 0);
    // This gives back the test's reference, after which the old record may be gone and must not be
    // read.
    shared->Release();
    EXPECT_EQ(wrapper->get_numCornerVertices(), 120) << "stored without clamping";
    EXPECT_EQ(wrapper->get_numCapVertices(), -4);
    EXPECT_EQ(int(wrapper->get_alignment()), 1);
    EXPECT_EQ(int(wrapper->get_textureMode()), 3);

    wrapper->set_useWorldSpace(false);
    wrapper->set_loop(true);
    EXPECT_FALSE(wrapper->get_useWorldSpace());
    EXPECT_TRUE(wrapper->get_loop());
    EXPECT_FALSE(line->GetUseWorldSpace());
    wrapper->set_positionCount(5);
    EXPECT_EQ(wrapper->get_positionCount(), 5);
    LogCapture capture;
    // A negative count logs one message and sets the count to 0; it does not keep the previous 5.
    wrapper->set_positionCount(-3);
    EXPECT_EQ(capture.Count(kLineRendererNegativeCountMessage), 1u);
    EXPECT_EQ(wrapper->get_positionCount(), 0);
}

TEST_F(LineRendererIcalls, PositionArraysInBothDirections)
{
    // With four positions, the cases take one array that is longer and one that is shorter. The
    // number copied is the smaller of the two: 4 for length 10 and 2 for length 2.
    wrapper->set_positionCount(4);
    struct Case
    {
        size_t length;
        int32_t written;
    };
    for (const Case c : {Case{10, 4}, Case{2, 2}})
    {
        SCOPED_TRACE(c.length);
        scripting::Array* source = Vector3Array(c.length);
        ASSERT_NE(source, nullptr);
        for (size_t i = 0; i < c.length; ++i)
            At(source, i) = RazezAraruz::Vector3{float(i), 1.0f, -float(i)};
        const Vector3f marker(7, 7, 7);
        const Vector3f markers[4] = {marker, marker, marker, marker};
        // The markers are written again in each round because the one before replaced them. In the
        // short case positions 2 and 3 must still read 7, a value no copied x reaches here.
        line->SetPositions(markers, 4);
        wrapper->SetPositions(source);
        EXPECT_EQ(line->GetPositionCount(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(line->GetPosition(i).x, int32_t(i) < c.written ? float(i) : 7.0f) << i;
        scripting::Array* out = Vector3Array(c.length);
        EXPECT_EQ(wrapper->GetPositions(out), c.written);
        // Element 1 is the highest index that both array lengths have, and its z is -1 because the
        // source stores the negated index there.
        EXPECT_EQ(At(out, 1).z, -1.0f);
    }
    // The capture is made after the loop, so anything logged for the loop's two-element array is
    // not counted.
    LogCapture capture;
    EXPECT_EQ(wrapper->GetPositions(Vector3Array(3)), 3);
    EXPECT_EQ(capture.Count(kLineRendererShortArrayMessage), 1u);

    for (bool set : {false, true})
    {
        // Both arms of the conditional need the same type, so the count returned by GetPositions
        // is cast to void to match SetPositions.
        ScriptingExceptionPtr raised = CatchManaged(
            [&] { set ? wrapper->SetPositions(nullptr) : (void)wrapper->GetPositions(nullptr); });
        EXPECT_EQ(ExceptionClassName(raised), "System.ArgumentNullException") << set;
        EXPECT_EQ(ExceptionParamName(raised), "positions") << set;
    }
}

TEST_F(LineRendererIcalls, AnUnboundReceiverRaisesNullReference)
{
    auto* unbound = static_cast<ManagedLine*>(scripting::ObjectNew(ManagedLine::ManagedClass()));
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->get_startWidth(); })),
              "System.NullReferenceException");
    // Both the receiver and the argument are bad here, so the exception class shows which check
    // runs first. The null gradient below tests the same order.
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->SetPositions(nullptr); })),
              "System.NullReferenceException")
        << "the receiver is checked before the argument";
    EXPECT_EQ(ExceptionClassName(CatchManaged([&] { unbound->set_colorGradient(nullptr); })),
              "System.NullReferenceException");
}
} // namespace
} // namespace enginetests
