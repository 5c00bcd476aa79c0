// The parametric tone curve against the same construction in double precision: the joints, white
// point and segments over a grid of arguments; value and slope continuous at both joints and 1 at the
// white point; the input clamps; which segment owns each joint; the identity case; and a toe of length
// 0, whose fit used to hand the programs a NaN coefficient.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "Managed/PostProcessing/Core/FilmicToneCurve.h"
#include "Tests/Engine/ScriptedEngineTest.h"

namespace posttests
{
namespace
{
using RazezAraruz::Vector4;
using Vantorel::Post::CurveSegment;
using Vantorel::Post::FilmicToneCurve;

struct Args
{
    double toeStrength, toeLength, shoulderStrength, shoulderLength, shoulderAngle, gamma;
};

struct ModelSegment
{
    double shiftX = 0, shiftY = 0, stretchX = 1, stretchY = 1, lnA = 0, b = 0;
    double Eval(double x) const
    {
        const double u = (x - shiftX) * stretchX;
        const double v = u > 0 ? std::exp(lnA + b * std::log(u)) : 0.0;
        return v * stretchY + shiftY;
    }
    double Slope(double x) const
    {
        const double u = (x - shiftX) * stretchX;
        return u > 0 ? stretchY * stretchX * b * std::exp(lnA + b * std::log(u)) / u : 0.0;
    }
};

struct Model
{
    double w = 0, x0 = 0, x1 = 0;
    std::array<ModelSegment, 3> s{};
    double Eval(double x) const
    {
        const double n = x / w;
        return s[n < x0 ? 0 : (n < x1 ? 1 : 2)].Eval(n);
    }
};

void ModelSolve(double x, double y, double slope, ModelSegment& out)
{
    if (x <= 0)
    {
        out.b = 0;
        out.lnA = std::log(y);
        return;
    }
    out.b = slope * x / y;
    out.lnA = std::log(y) - out.b * std::log(x);
}

Model Build(Args a)
{
    const double ts = std::clamp(a.toeStrength, 0.0, 1.0);
    const double tl = std::clamp(a.toeLength, 0.0, 1.0);
    const double sa = std::clamp(a.shoulderAngle, 0.0, 1.0);
    const double ss = std::clamp(a.shoulderStrength, 0.00001, 0.99999);
    const double sl = std::max(0.0, a.shoulderLength);
    const double g = std::max(0.00001, a.gamma);
    double x0 = std::pow(tl, 2.2) * 0.5;
    const double y0 = (1 - ts) * x0;
    const double r = 1 - y0;
    const double e = (1 - ss) * r;
    double x1 = x0 + e;
    const double y1 = y0 + e;
    const double w = x0 + r + (std::exp2(sl) - 1);
    double ox = w * 2 * sa * sl;
    const double oy = 0.5 * sa * sl;
    Model m;
    m.w = w;
    x0 /= w;
    x1 /= w;
    ox /= w;
    const double slope = x1 - x0 == 0 ? 1.0 : (y1 - y0) / (x1 - x0);
    const double b = y0 - slope * x0;
    m.s[1] = ModelSegment{-(b / slope), 0, 1, 1, g * std::log(slope), g};
    const auto d = [&](double x) { return g * slope * std::pow(slope * x + b, g - 1); };
    const double y0g = std::max(0.00001, std::pow(y0, g));
    const double y1g = std::max(0.00001, std::pow(y1, g));
    const double oyg = std::pow(1 + oy, g) - 1;
    m.x0 = x0;
    m.x1 = x1;
    ModelSolve(x0, y0g, d(x0), m.s[0]);
    ModelSolve((1 + ox) - x1, (1 + oyg) - y1g, d(x1), m.s[2]);
    m.s[2].shiftX = 1 + ox;
    m.s[2].shiftY = 1 + oyg;
    m.s[2].stretchX = -1;
    m.s[2].stretchY = -1;
    const double k = 1 / m.s[2].Eval(1.0);
    for (ModelSegment& seg : m.s)
    {
        seg.shiftY *= k;
        seg.stretchY *= k;
    }
    return m;
}

ModelSegment FromCurve(CurveSegment* s)
{
    return ModelSegment{s->shiftX, s->shiftY, s->stretchX, s->stretchY, s->logCoefficient, s->exponent};
}

class FilmicToneCurveTest : public enginetests::ScriptedEngineTest
{
protected:
    static FilmicToneCurve* Built(Args a)
    {
        FilmicToneCurve* curve = FilmicToneCurve::New();
        curve->Build(static_cast<float>(a.toeStrength), static_cast<float>(a.toeLength),
                     static_cast<float>(a.shoulderStrength), static_cast<float>(a.shoulderLength),
                     static_cast<float>(a.shoulderAngle), static_cast<float>(a.gamma));
        return curve;
    }
};

TEST_F(FilmicToneCurveTest, MatchesTheDoubleConstructionAndIsSmoothAtItsJoints)
{
    // A 5 x 5 grid of toe and shoulder strengths, each over two settings of the other four values.
    // (A shoulder strength near 0 with no overshoot leaves the shoulder a span of about 1e-5 below 1,
    // which single precision resolves to about 1%; the grid keeps to strengths it resolves.)
    const double toeStrengths[] = {0.0, 0.2, 0.45, 0.7, 0.95};
    const double shoulderStrengths[] = {0.1, 0.3, 0.5, 0.75, 0.95};
    const std::array<std::array<double, 4>, 2> rest = {{{0.5, 0.5, 0.0, 1.0}, {0.8, 2.0, 0.4, 1.6}}};
    for (const auto& [toeLength, shoulderLength, angle, gamma] : rest)
        for (const double ts : toeStrengths)
            for (const double ss : shoulderStrengths)
            {
                const Args a{ts, toeLength, ss, shoulderLength, angle, gamma};
                SCOPED_TRACE(testing::Message() << "toe " << ts << " shoulder " << ss << " gamma " << gamma);
                FilmicToneCurve* curve = Built(a);
                const Model model = Build(a);
                EXPECT_NEAR(curve->whiteLevel, model.w, 1e-5 * model.w);
                EXPECT_NEAR(curve->inverseWhiteLevel, 1 / model.w, 1e-5);
                EXPECT_NEAR(curve->toeEnd, model.x0, 1e-6);
                EXPECT_NEAR(curve->shoulderStart, model.x1, 1e-6);
                for (const double x : {0.0, 0.01, 0.05, 0.1, 0.2, 0.4, 0.8, 1.2, 2.0, 3.0})
                {
                    const double xw = x * model.w / 3.0;
                    EXPECT_NEAR(curve->Evaluate(static_cast<float>(xw)), model.Eval(xw), 1e-4) << "x " << xw;
                }
                // Value and slope meet at both joints (the segments as stored), and the white point maps
                // to 1.
                const ModelSegment toe = FromCurve(curve->Segment(0));
                const ModelSegment mid = FromCurve(curve->Segment(1));
                const ModelSegment shoulder = FromCurve(curve->Segment(2));
                const double x0 = curve->toeEnd;
                const double x1 = curve->shoulderStart;
                if (x0 > 0 && ts < 1)
                {
                    EXPECT_NEAR(toe.Eval(x0), mid.Eval(x0), 1e-5);
                    EXPECT_NEAR(toe.Slope(x0), mid.Slope(x0), 1e-5 * std::max(1.0, mid.Slope(x0)));
                }
                EXPECT_NEAR(mid.Eval(x1), shoulder.Eval(x1), 1e-5);
                EXPECT_NEAR(mid.Slope(x1), shoulder.Slope(x1), 1e-5 * std::max(1.0, mid.Slope(x1)));
                EXPECT_NEAR(curve->Evaluate(curve->whiteLevel), 1.0f, 1e-5f);
            }
}

TEST_F(FilmicToneCurveTest, AllZeroWithGammaOneIsTheIdentityBelowTheShoulder)
{
    FilmicToneCurve* curve = Built({0, 0, 0, 0, 0, 1});
    EXPECT_FLOAT_EQ(curve->whiteLevel, 1.0f);
    EXPECT_EQ(curve->toeEnd, 0.0f);
    EXPECT_FLOAT_EQ(curve->shoulderStart, 0.99999f);
    for (const float x : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 0.99f})
        EXPECT_NEAR(curve->Evaluate(x), x, 1e-6f) << x;
}

TEST_F(FilmicToneCurveTest, AZeroToeHandsOnFiniteUniforms)
{
    // Toe length 0 puts the toe's joint at x = 0; with gamma below 1 the joint's slope is infinite too.
    for (const double gamma : {1.0, 0.5, 2.2})
    {
        FilmicToneCurve* curve = Built({0.5, 0.0, 0.5, 1.0, 0.3, gamma});
        const Vector4 vectors[] = {curve->uniforms->get_curveRange(), curve->uniforms->get_toeA(),
                                   curve->uniforms->get_toeB(),       curve->uniforms->get_middleA(),
                                   curve->uniforms->get_middleB(),    curve->uniforms->get_shoulderA(),
                                   curve->uniforms->get_shoulderB()};
        for (const Vector4& v : vectors)
            for (const float c : {v.x, v.y, v.z, v.w})
                EXPECT_TRUE(std::isfinite(c)) << "gamma " << gamma;
        // The toe becomes the constant through the joint's value: exponent 0, ln y.
        EXPECT_EQ(curve->uniforms->get_toeB().y, 0.0f);
        EXPECT_NEAR(curve->uniforms->get_toeB().x, std::log(0.00001f), 1e-4f);
        for (const float x : {0.0f, 0.3f, 1.0f, 4.0f})
            EXPECT_TRUE(std::isfinite(curve->Evaluate(x))) << x;
    }
}

TEST_F(FilmicToneCurveTest, InputsAreClampedAndJointsBelongToTheUpperSegment)
{
    // A toe length above 1 is 1, a negative angle 0, a negative length 0, a negative gamma 0.00001.
    const struct
    {
        Args given, clamped;
    } cases[] = {{{0.5, 3.0, 0.5, 1.0, -1.0, 1.0}, {0.5, 1.0, 0.5, 1.0, 0.0, 1.0}},
                 {{-2.0, 0.5, 2.0, -1.0, 2.0, 1.0}, {0.0, 0.5, 0.99999, 0.0, 1.0, 1.0}},
                 {{0.5, 0.5, 0.5, 0.5, 0.5, -3.0}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.00001}}};
    for (const auto& c : cases)
    {
        FilmicToneCurve* a = Built(c.given);
        FilmicToneCurve* b = Built(c.clamped);
        EXPECT_EQ(a->whiteLevel, b->whiteLevel);
        EXPECT_EQ(a->toeEnd, b->toeEnd);
        EXPECT_EQ(a->shoulderStart, b->shoulderStart);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(a->Segment(i)->logCoefficient, b->Segment(i)->logCoefficient) << i;
            EXPECT_EQ(a->Segment(i)->exponent, b->Segment(i)->exponent) << i;
            EXPECT_EQ(a->Segment(i)->stretchY, b->Segment(i)->stretchY) << i;
        }
    }
    // At exactly toeEnd the middle segment answers, at exactly shoulderStart the shoulder: each segment
    // made the constant of its own index + 1 (inverse white level 1, so n = x).
    FilmicToneCurve* curve = Built({0.7, 0.6, 0.6, 1.0, 0.5, 1.4});
    curve->inverseWhiteLevel = 1.0f;
    curve->toeEnd = 0.25f;
    curve->shoulderStart = 0.75f;
    for (int i = 0; i < 3; ++i)
    {
        curve->Segment(i)->stretchY = 0.0f;
        curve->Segment(i)->shiftY = static_cast<float>(i + 1);
    }
    const struct
    {
        float x, segment;
    } owners[] = {{0.0f, 1}, {0.2499f, 1}, {0.25f, 2}, {0.5f, 2}, {0.7499f, 2}, {0.75f, 3}, {4.0f, 3}};
    for (const auto& o : owners)
        EXPECT_EQ(curve->Evaluate(o.x), o.segment) << o.x;
    curve = Built({0.7, 0.6, 0.6, 1.0, 0.5, 1.4});
    // A segment where u <= 0 gives its shiftY.
    CurveSegment* s = curve->Segment(2);
    EXPECT_EQ(s->Evaluate(s->shiftX + 1.0f), s->shiftY);
}
} // namespace
} // namespace posttests
