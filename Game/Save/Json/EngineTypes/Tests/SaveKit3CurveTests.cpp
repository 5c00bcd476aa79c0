// Animation curves and gradients in JSON saves: stored text, round trips into new and existing
// holders, null, extra keys and damaged members.

#include "Game/Save/Json/Tests/SaveKit3TestSupport.h"

#include "Game/Save/Json/EngineTypes/SaveKit3EngineTypes.h"
#include "Game/Save/Json/SaveKit3Stream.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCurves.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/Runtime.h"
#include "Tests/Engine/EngineTestEnvironment.h"

using namespace RazezAraruz;

namespace
{
// Copies the elements out by address, because the array holds the key structs themselves and not
// references to them. Key must be the array's own element type.
template <typename Key>
std::vector<Key> ElementsOf(scripting::Array* array)
{
    std::vector<Key> out(scripting::ArrayLength(array));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = *static_cast<Key*>(scripting::ArrayElementAddress(array, i));
    return out;
}

// The reverse of ElementsOf. The managed element class is found from the C++ type, so Key needs a
// ManagedClassOf entry; an empty vector gives an array of length 0.
template <typename Key>
scripting::Array* ArrayOf(const std::vector<Key>& keys)
{
    scripting::Array* array = scripting::ArrayNew(scripting::ManagedClassOf<Key>::Get(),
                                                  static_cast<std::intptr_t>(keys.size()), nullptr);
    for (std::size_t i = 0; i < keys.size(); ++i)
        *static_cast<Key*>(scripting::ArrayElementAddress(array, i)) = keys[i];
    return array;
}

// Runs on the scripting domain without the scene objects of the other fixtures. The curves and
// gradients made or read are listed here and finalized by hand in the teardown.
class SaveKit3CurveTest : public enginetests::DomainTest
{
protected:
    void SetUp() override
    {
        DomainTest::SetUp();
        ASSERT_FALSE(m_Directory.Path().empty());
        // The root and the defaults are filled in before the services are handed over, so the kit
        // does not see them half set.
        m_Services.root = m_Directory.Path();
        m_Services.defaults = SaveKit3Settings::BuiltInDefaults();
        SetSaveKit3Services(&m_Services);
    }
    void TearDown() override
    {
        // Has to come before the base teardown, while the domain that the holders belong to is
        // still there.
        for (AnimationCurve* curve : m_Curves)
            curve->Finalize();
        for (Gradient* gradient : m_Gradients)
            gradient->Finalize();
        // The kit was given a pointer to a member of this fixture, so it is cleared before the
        // fixture goes away.
        SetSaveKit3Services(nullptr);
        DomainTest::TearDown();
    }

    AnimationCurve* NewCurve(const std::vector<Keyframe>& keys)
    {
        auto* curve = static_cast<AnimationCurve*>(scripting::ObjectNew(AnimationCurve::ManagedClass()));
        // ObjectNew is followed by an explicit constructor call, which gives the curve its keys.
        curve->ConstructWithKeys(ArrayOf(keys));
        m_Curves.push_back(curve);
        return curve;
    }
    Gradient* NewGradient()
    {
        auto* gradient = static_cast<Gradient*>(scripting::ObjectNew(Gradient::ManagedClass()));
        gradient->Construct();
        m_Gradients.push_back(gradient);
        return gradient;
    }

    template <typename T>
    std::string ValueText(const T& value)
    {
        return SaveKit3ValueText(value);
    }
    // The target is taken by reference because a read may fill the holder it names, put a new one
    // in place of null, or set it to null.
    template <typename T>
    SaveKit3ErrorKind ReadText(const std::string& valueText, T& target)
    {
        return SaveKit3ReadValueText(valueText, target);
    }
    // Holders the reads made are finalized with the test's own.
    void Keep(AnimationCurve* curve)
    {
        // The search keeps a curve from being listed twice, for example one from NewCurve that a
        // read filled in place. Listed twice, it would be finalized twice.
        if (curve != nullptr && std::find(m_Curves.begin(), m_Curves.end(), curve) == m_Curves.end())
            m_Curves.push_back(curve);
    }
    void Keep(Gradient* gradient)
    {
        if (gradient != nullptr &&
            std::find(m_Gradients.begin(), m_Gradients.end(), gradient) == m_Gradients.end())
            m_Gradients.push_back(gradient);
    }

    TemporaryDirectory m_Directory{"savekit3"};
    TestServices m_Services;
    std::vector<AnimationCurve*> m_Curves;
    std::vector<Gradient*> m_Gradients;
};

TEST_F(SaveKit3CurveTest, CurvesStoreKeysAndWrapModes)
{
    // Each key has seven members, but the text holds only the first four. The last three are 0
    // here and do not appear in it.
    AnimationCurve* curve = NewCurve({{0, 0, 0, 1, 0, 0, 0}, {1, 2, 1, 0, 0, 0, 0}});
    curve->set_preWrapMode(2);
    curve->set_postWrapMode(8);
    const std::string text = ValueText(curve);
    EXPECT_EQ(
        text,
        "{\"keys\":[{\"time\":0,\"value\":0,\"inTangent\":0,\"outTangent\":1},"
        "{\"time\":1,\"value\":2,\"inTangent\":1,\"outTangent\":0}],\"preWrapMode\":2,\"postWrapMode\":8}");

    AnimationCurve* fresh = nullptr;
    ASSERT_EQ(ReadText(text, fresh), SaveKit3ErrorKind::kNone);
    Keep(fresh);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, curve);
    EXPECT_EQ(ValueText(fresh), text);
    // Halfway between the two keys the result depends on values and tangents, so this compares how
    // the curves behave and not only their text.
    EXPECT_EQ(fresh->Evaluate(0.5f), curve->Evaluate(0.5f));

    // Into an existing curve: only the stored members change; an extra key is skipped.
    AnimationCurve* existing = NewCurve({{5, 5, 0, 0, 0, 0, 0}});
    existing->set_postWrapMode(4);
    AnimationCurve* target = existing;
    // The skipped member holds a "keys" array of its own. If the reader stepped into it instead of
    // passing over the whole value, the curve would lose its key and the length below would be 0.
    ASSERT_EQ(ReadText("{\"extra\":{\"keys\":[]},\"preWrapMode\":4}", target), SaveKit3ErrorKind::kNone);
    EXPECT_EQ(target, existing);
    EXPECT_EQ(existing->get_preWrapMode(), 4);
    EXPECT_EQ(existing->get_postWrapMode(), 4);
    EXPECT_EQ(existing->get_length(), 1);

    // A null curve is stored as null and clears the target.
    AnimationCurve* none = nullptr;
    EXPECT_EQ(ValueText(none), "null");
    // Only the variable is cleared. The curve it named is still held by `existing` and is used
    // again below.
    ASSERT_EQ(ReadText("null", target), SaveKit3ErrorKind::kNone);
    EXPECT_EQ(target, nullptr);

    // A damaged key array is the format error; the keys read before it stay as they were.
    AnimationCurve* damaged = existing;
    // The JSON is well formed, but the key has a time and no value or tangents. The curve must
    // keep its key at time 5, so the new keys may be set only once the array has been read in
    // full.
    EXPECT_EQ(ReadText("{\"keys\":[{\"time\":1}]}", damaged), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(existing->GetKey(0).m_Time, 5.0f);
}

TEST_F(SaveKit3CurveTest, GradientsStoreColourAndAlphaKeysAndMode)
{
    Gradient* gradient = NewGradient();
    // Colour and alpha have separate key lists. The alpha of 0.5 is in the alpha list, while both
    // colours are stored with an alpha of 1.
    gradient->SetKeys(ArrayOf(std::vector<GradientColorKey>{{Color{1, 0, 0, 1}, 0}, {Color{0, 0, 1, 1}, 1}}),
                      ArrayOf(std::vector<GradientAlphaKey>{{0.5f, 0}, {1, 1}}));
    gradient->set_mode(1);
    const std::string text = ValueText(gradient);
    EXPECT_EQ(text, "{\"colorKeys\":[{\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1},\"time\":0},"
                    "{\"color\":{\"r\":0,\"g\":0,\"b\":1,\"a\":1},\"time\":1}],"
                    "\"alphaKeys\":[{\"alpha\":0.5,\"time\":0},{\"alpha\":1,\"time\":1}],\"mode\":1}");

    Gradient* back = nullptr;
    ASSERT_EQ(ReadText(text, back), SaveKit3ErrorKind::kNone);
    Keep(back);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(ValueText(back), text);
    // Looks at the keys in memory as well. The first has alpha 0.5 and time 0, so swapped members
    // would show.
    std::vector<GradientAlphaKey> alpha = ElementsOf<GradientAlphaKey>(back->get_alphaKeys());
    ASSERT_EQ(alpha.size(), 2u);
    EXPECT_EQ(alpha[0].alpha, 0.5f);
    EXPECT_EQ(alpha[0].time, 0.0f);

    // Keys in another order with an unknown one read the same.
    Gradient* reordered = nullptr;
    // The mode comes before both key lists, so setting the keys afterwards must not reset it. The
    // first alpha key also has its time before its alpha.
    ASSERT_EQ(ReadText("{\"mode\":1,\"unknown\":[1,2],\"alphaKeys\":[{\"time\":0,\"alpha\":0.5},{\"alpha\":1,"
                       "\"time\":1}],\"colorKeys\":[{\"color\":{\"r\":1,\"g\":0,\"b\":0,\"a\":1},\"time\":0},"
                       "{\"color\":{\"r\":0,\"g\":0,\"b\":1,\"a\":1},\"time\":1}]}",
                       reordered),
              SaveKit3ErrorKind::kNone);
    Keep(reordered);
    // Writing puts the members back in their fixed order and drops the unknown one, so the text
    // equals that of the first gradient.
    EXPECT_EQ(ValueText(reordered), text);
}
} // namespace
