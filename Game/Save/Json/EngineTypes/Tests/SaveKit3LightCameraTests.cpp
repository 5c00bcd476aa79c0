// Lights, cameras and event systems in JSON saves: the members each stores, in order, read back into
// the component of a game object (with its game object, or into a given component), the light's
// flare by value and the records that are refused.

#include "Game/Save/Json/EngineTypes/Tests/SaveKit3EngineTestSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLight.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMatrix4x4.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.UI/EventSystem/EventSystem.h"
#include "Runtime/Misc/DestroyObject.h"
#include "Runtime/Mono/MonoScript.h"
#include "ScriptingRuntime/CoreClasses.h"

#include <cstring>
#include <functional>
#include <regex>

namespace
{
namespace RA = RazezAraruz;
using RA::EventSystems::EventSystem;

// The call is made as this variable is initialised, so the UI file name is handed over before any
// test body runs; the event system test at the end stores a type that belongs to RazezAraruz.UI.
// Nothing reads the bool, which is why it is marked as possibly unused.
[[maybe_unused]] const bool g_UILoaded = enginetests::AddTestAssembly(RA::kUIFileName);

// Adds two things to the scene fixture: the removal of objects that belong to no game object
// (flares and the event system's script object), and a load that reads into a target the test
// already holds. A test that makes a flare, or gets one from a load, has to pass it through Keep
// so that it is removed at the end.
class SaveKit3LightCameraTest : public SaveKit3SceneTest
{
protected:
    // Removes what these tests made outside the scene's game objects, then lets the base fixture
    // finish. It also runs after a failed ASSERT, so the tests need no cleanup of their own on
    // early return.
    void TearDown() override
    {
        // The lookup goes by instance id, not by pointer, so a flare that is already gone gives
        // null and is passed over.
        for (std::int32_t id : m_Flares)
            if (RA::Object* made = RA::Object::FindObjectFromInstanceID(id))
                RA::Object::DestroyImmediate(made);
        // Adding the managed event system made the script object of its class.
        if (MonoScript* script = FindMonoScriptByClass(EventSystem::ManagedClass()))
            DestroyObjectImmediately(script, true);
        // The base teardown comes last, so the flares and the script object are removed while
        // whatever the base fixture set up is still in place.
        SaveKit3SceneTest::TearDown();
    }
    // ObjectNew only allocates the managed object, so Construct has to run before Keep, which asks
    // whether the flare is alive and takes its instance id.
    RA::Flare* NewFlare()
    {
        auto* flare = static_cast<RA::Flare*>(scripting::ObjectNew(RA::Flare::ManagedClass()));
        flare->Construct();
        return Keep(flare);
    }
    // Registers a flare for removal in TearDown and returns the same pointer, so it can be wrapped
    // around an expression such as the flare read from a loaded light.
    RA::Flare* Keep(RA::Flare* flare)
    {
        // A null or destroyed flare is not registered but still returned, which leaves it to the
        // caller to assert on it.
        if (RA::Object::IsAlive(flare))
            m_Flares.push_back(flare->GetInstanceID());
        return flare;
    }
    // Reads the record stored under the key "it" into the given pointer. The target is taken by
    // reference, so a load could put another object in it; the tests therefore compare the pointer
    // afterwards. The last error is consulted only when the load fails, so an error left by an
    // earlier call is not reported for a successful one.
    template <typename T>
    SaveKit3ErrorKind LoadStored(T& target) const
    {
        // LoadInto takes the settings by address, so they need a named object that lives through
        // the call.
        SaveKit3Settings file = File();
        return SaveKit3::LoadInto("it", target, &file) ? SaveKit3ErrorKind::kNone : SaveKit3LastError().kind;
    }
    // True when every key appears in the text, each after the one before.
    static bool InOrder(const std::string& text, const std::vector<std::string>& keys)
    {
        // Start of the latest match; the next search begins here, so a key that occurs only
        // earlier in the text is not found and the order counts as broken.
        std::size_t at = 0;
        for (const std::string& key : keys)
        {
            // The key is searched with its quotes and colon, so a longer name cannot stand in for
            // it: "type" does not match inside "__type", nor "shadows" inside "shadowStrength".
            // The search is by plain text and ignores nesting, and unlisted keys in between are
            // allowed.
            at = text.find("\"" + key + "\":", at);
            if (at == std::string::npos)
                return false;
        }
        return true;
    }

    // Instance ids of the flares to destroy in TearDown. Ids stay usable after a test has
    // destroyed the object, where a pointer would have to be checked first.
    std::vector<std::int32_t> m_Flares;
};

// Compares the bytes, which is stricter than comparing floats: 0 and -0 count as different. A
// matrix that went through the JSON text must come back bit for bit.
bool SameMatrix(const RA::Matrix4x4& a, const RA::Matrix4x4& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Builds a matrix whose sixteen values all differ, so a lost or swapped element shows up.
// Pattern(1) holds 1, 1.25, 1.5 and so on up to 4.75; steps of a quarter are exact in a float.
RA::Matrix4x4 Pattern(float start)
{
    RA::Matrix4x4 m{};
    // The matrix is filled as sixteen floats in memory order. Whether that runs by rows or by
    // columns does not matter, since SameMatrix compares in memory order too.
    float* values = reinterpret_cast<float*>(&m);
    for (int i = 0; i < 16; ++i)
        values[i] = start + 0.25f * static_cast<float>(i);
    return m;
}

// The keys of a light record in the order they must be stored. InOrder walks this list from the
// front, so moving an entry changes what the test demands.
const std::vector<std::string> kLightKeys = {"type",
                                             "color",
                                             "intensity",
                                             "bounceIntensity",
                                             "shadows",
                                             "shadowStrength",
                                             "shadowResolution",
                                             "shadowCustomResolution",
                                             "shadowBias",
                                             "shadowNormalBias",
                                             "shadowNearPlane",
                                             "range",
                                             "spotAngle",
                                             "cookieSize",
                                             "cookie",
                                             "flare",
                                             "renderMode",
                                             "cullingMask",
                                             "enabled",
                                             "hideFlags"};

// Sets the light's members, saves the lamp, destroys it and loads it again, so the values checked
// at the end can only come from the stored text.
TEST_F(SaveKit3LightCameraTest, ALightStoresItsMembersInOrderAndReadsBackWithItsGameObject)
{
    RA::GameObject* lamp = NewObject("lamp");
    auto* light = Add<RA::Light>(lamp);
    ASSERT_NE(light, nullptr);
    light->set_type(0); // spot
    // The fractions here and below are sums of powers of two, so they are exact in a float and can
    // be compared with EXPECT_EQ after the round trip.
    light->set_color(RA::Color{0.5f, 0.25f, 0.125f, 1.0f});
    light->set_intensity(2.5f);
    light->set_bounceIntensity(0.75f);
    light->set_shadows(2);
    light->set_shadowStrength(0.5f);
    light->set_shadowResolution(3);
    light->set_shadowCustomResolution(512);
    light->set_shadowBias(0.125f);
    light->set_shadowNormalBias(0.25f);
    light->set_shadowNearPlane(0.5f);
    light->set_range(12.0f);
    light->set_spotAngle(45.0f);
    light->set_cookieSize(7.0f);
    light->set_renderMode(1);
    light->set_cullingMask(0x55);
    light->set_enabled(false);
    RA::Flare* flare = NewFlare();
    // The flag gives the flare content to recognise: it is looked for in the stored text and again
    // on the flare that is read back.
    flare->set_hideFlags(RA::HideFlags::DontSave);
    light->set_flare(flare);
    m_Manager.Start();
    SaveKit3Settings withContent = File();
    // The mode is changed on a local copy of the settings, so it applies to this save only.
    withContent.memberReferenceMode = SaveKit3ReferenceMode::kByRefAndValue;
    ASSERT_TRUE(SaveKit3::Save("scene", lamp, withContent)) << SaveKit3LastError().message;
    const std::string stored = Stored();
    EXPECT_TRUE(InOrder(stored, kLightKeys)) << stored;
    // The flare is stored as an object holding its flags as a number, DontSave being 52, with no
    // reference id in it.
    EXPECT_NE(stored.find("\"flare\":{\"hideFlags\":52}"), std::string::npos) << stored;
    // The cookie was never set; it is written as null and not left out, so its key still takes its
    // place in the order.
    EXPECT_NE(stored.find("\"cookie\":null"), std::string::npos) << stored;

    // Stopping and starting the manager makes it forget the ids, and the lamp itself is destroyed,
    // so the load has to make a new object. If the id still led to the old lamp, the light would
    // already hold the expected values and the checks would prove nothing.
    m_Manager.Stop();
    RA::Object::DestroyImmediate(lamp);
    m_Manager.Start();
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    auto* back = loaded->GetComponent<RA::Light>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_type(), 0);
    const RA::Color color = back->get_color();
    EXPECT_EQ(color.r, 0.5f);
    EXPECT_EQ(color.g, 0.25f);
    EXPECT_EQ(color.b, 0.125f);
    EXPECT_EQ(back->get_intensity(), 2.5f);
    EXPECT_EQ(back->get_bounceIntensity(), 0.75f);
    EXPECT_EQ(back->get_shadows(), 2);
    EXPECT_EQ(back->get_shadowStrength(), 0.5f);
    EXPECT_EQ(back->get_shadowResolution(), 3);
    EXPECT_EQ(back->get_shadowCustomResolution(), 512);
    EXPECT_EQ(back->get_shadowBias(), 0.125f);
    EXPECT_EQ(back->get_shadowNormalBias(), 0.25f);
    EXPECT_EQ(back->get_shadowNearPlane(), 0.5f);
    EXPECT_EQ(back->get_range(), 12.0f);
    EXPECT_EQ(back->get_spotAngle(), 45.0f);
    EXPECT_EQ(back->get_cookieSize(), 7.0f);
    EXPECT_EQ(back->get_renderMode(), 1);
    EXPECT_EQ(back->get_cullingMask(), 0x55);
    EXPECT_FALSE(back->get_enabled());
    EXPECT_EQ(back->get_cookie(), nullptr);
    // The load made this flare, so it is registered for removal before the assertions that might
    // end the test.
    RA::Flare* readFlare = Keep(back->get_flare());
    ASSERT_TRUE(RA::Object::IsAlive(readFlare));
    // The first flare is still alive here, so a different pointer shows that the flare was rebuilt
    // from its stored value and not found again by reference.
    EXPECT_NE(readFlare, flare);
    EXPECT_EQ(readFlare->get_hideFlags(), RA::HideFlags::DontSave);
}

TEST_F(SaveKit3LightCameraTest, ALightRecordReadIntoALightSetsWhatItNamesAndSkipsTheRest)
{
    RA::GameObject* lamp = NewObject("lamp");
    auto* light = Add<RA::Light>(lamp);
    ASSERT_NE(light, nullptr);
    light->set_range(3.0f);
    light->set_intensity(1.5f);
    light->set_flare(NewFlare());
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("it", light, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    // Matches the key and its number up to the next comma or closing brace, which is enough
    // because the stored value is a plain number.
    const std::regex range("\"range\":[^,}]*");
    // regex_replace returns its input unchanged when nothing matches, so without this check a
    // changed record format would leave the edits below without effect.
    ASSERT_TRUE(std::regex_search(stored, range)) << stored;
    // The stored record with its range changed, an unknown member added and the flare removed.
    std::string edited = std::regex_replace(stored, range, "\"unknown\":[1,{\"a\":2}],\"range\":9");
    // The match ends at the first closing brace, so it covers the whole flare only as long as the
    // flare's record holds no nested object.
    edited = std::regex_replace(edited, std::regex("\"flare\":\\{[^}]*\\}"), "\"flare\":null");
    ASSERT_NE(edited.find("\"flare\":null"), std::string::npos) << edited;
    Store(edited);
    // Each checked member differs from the record before the load. The intensity is saved as 1.5,
    // set to 4 here and must return to 1.5; the range is 3 on the light and 9 in the edited text;
    // the flare is set on the light and null in the text.
    light->set_intensity(4.0f);
    // A separate pointer is passed, so the check after the load can tell whether the same light
    // was filled or another one put in its place.
    RA::Light* into = light;
    ASSERT_EQ(LoadStored(into), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message << "\n" << edited;
    EXPECT_EQ(into, light);
    EXPECT_EQ(light->get_range(), 9.0f);
    EXPECT_EQ(light->get_intensity(), 1.5f);
    EXPECT_EQ(light->get_flare(), nullptr);

    // A member of the wrong kind is a format error; a light record never stands alone.
    Store(std::regex_replace(stored, range, "\"range\":\"far\""));
    EXPECT_EQ(LoadStored(into), SaveKit3ErrorKind::kFormat);
    // The record is the valid one again, so the refusal comes from the null target: there is no
    // light to read into and none is made.
    Store(stored);
    m_Manager.Stop();
    RA::Light* none = nullptr;
    EXPECT_EQ(LoadStored(none), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(none, nullptr);
}

// One camera member: its key and how to set a distinct value and compare two cameras.
struct CameraMember
{
    // Both the stored key looked for in the text and the name printed when the comparison fails.
    const char* key;
    std::function<void(RA::Camera&)> change;
    // Compares camera with camera, not with the value that was set, so it also holds for a member
    // whose setter does not keep exactly what it was given, such as the pixel rectangle.
    std::function<bool(RA::Camera&, RA::Camera&)> same;
};

// For members that can be compared with ==. The lambdas capture the accessors and the value by
// copy, so they stay valid after this function returns.
template <typename T>
CameraMember Plain(const char* key, T (RA::Camera::*get)(), void (RA::Camera::*set)(T), T value)
{
    return {key, [=](RA::Camera& c) { (c.*set)(value); },
            [=](RA::Camera& a, RA::Camera& b) { return (a.*get)() == (b.*get)(); }};
}

// The start value tells the matrices apart: the four in the list use 1, 2, 3 and 4, so one stored
// under another's key would not compare equal.
CameraMember MatrixMember(const char* key, RA::Matrix4x4 (RA::Camera::*get)(),
                          void (RA::Camera::*set)(RA::Matrix4x4), float start)
{
    return {key, [=](RA::Camera& c) { (c.*set)(Pattern(start)); },
            [=](RA::Camera& a, RA::Camera& b) { return SameMatrix((a.*get)(), (b.*get)()); }};
}

// Like Plain, but the rectangles are compared by their bytes.
CameraMember RectMember(const char* key, RA::Rect (RA::Camera::*get)(), void (RA::Camera::*set)(RA::Rect),
                        RA::Rect value)
{
    return {key, [=](RA::Camera& c) { (c.*set)(value); },
            [=](RA::Camera& a, RA::Camera& b)
            {
                // The getters return by value, and memcmp needs addresses, hence the two named
                // copies.
                const RA::Rect x = (a.*get)(), y = (b.*get)();
                return std::memcmp(&x, &y, sizeof(x)) == 0;
            }};
}

// The order of the rows matters twice: it is the order in which the keys must appear in the stored
// text, and the order in which the test applies the changes. The rectangle thus comes before the
// pixel rectangle, as it does when a record is read.
std::vector<CameraMember> CameraMembers()
{
    using C = RA::Camera;
    return {
        Plain<float>("fieldOfView", &C::get_fieldOfView, &C::set_fieldOfView, 42.0f),
        Plain<float>("nearClipPlane", &C::get_nearClipPlane, &C::set_nearClipPlane, 0.5f),
        Plain<float>("farClipPlane", &C::get_farClipPlane, &C::set_farClipPlane, 250.0f),
        Plain<std::int32_t>("renderingPath", &C::get_renderingPath, &C::set_renderingPath, 1),
        Plain<bool>("allowHDR", &C::get_allowHDR, &C::set_allowHDR, false),
        Plain<float>("orthographicSize", &C::get_orthographicSize, &C::set_orthographicSize, 3.5f),
        Plain<bool>("orthographic", &C::get_orthographic, &C::set_orthographic, true),
        Plain<std::int32_t>("opaqueSortMode", &C::get_opaqueSortMode, &C::set_opaqueSortMode, 2),
        Plain<std::int32_t>("transparencySortMode", &C::get_transparencySortMode,
                            &C::set_transparencySortMode, 1),
        Plain<float>("depth", &C::get_depth, &C::set_depth, 4.0f),
        Plain<float>("aspect", &C::get_aspect, &C::set_aspect, 1.25f),
        Plain<std::int32_t>("cullingMask", &C::get_cullingMask, &C::set_cullingMask, 0x0F0F),
        Plain<std::int32_t>("eventMask", &C::get_eventMask, &C::set_eventMask, 0x3),
        {"backgroundColor",
         [](C& c) {
             // Values such as 0.1 are not exact in binary, and the comparison below allows no
             // tolerance, so the stored digits must be enough to give back the same float.
             c.set_backgroundColor(RA::Color{0.1f, 0.2f, 0.3f, 0.4f});
         },
         [](C& a, C& b)
         {
             const RA::Color x = a.get_backgroundColor(), y = b.get_backgroundColor();
             return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
         }},
        RectMember("rect", &C::get_rect, &C::set_rect, RA::Rect{0.125f, 0.25f, 0.5f, 0.5f}),
        RectMember("pixelRect", &C::get_pixelRect, &C::set_pixelRect, RA::Rect{2.0f, 4.0f, 64.0f, 32.0f}),
        MatrixMember("worldToCameraMatrix", &C::get_worldToCameraMatrix, &C::set_worldToCameraMatrix, 1.0f),
        MatrixMember("projectionMatrix", &C::get_projectionMatrix, &C::set_projectionMatrix, 2.0f),
        MatrixMember("nonJitteredProjectionMatrix", &C::get_nonJitteredProjectionMatrix,
                     &C::set_nonJitteredProjectionMatrix, 3.0f),
        Plain<bool>("useJitteredProjectionMatrixForTransparentRendering",
                    &C::get_useJitteredProjectionMatrixForTransparentRendering,
                    &C::set_useJitteredProjectionMatrixForTransparentRendering, false),
        Plain<std::int32_t>("clearFlags", &C::get_clearFlags, &C::set_clearFlags, 2),
        Plain<float>("stereoSeparation", &C::get_stereoSeparation, &C::set_stereoSeparation, 0.05f),
        Plain<float>("stereoConvergence", &C::get_stereoConvergence, &C::set_stereoConvergence, 8.0f),
        Plain<std::int32_t>("cameraType", &C::get_cameraType, &C::set_cameraType, 2),
        Plain<std::int32_t>("stereoTargetEye", &C::get_stereoTargetEye, &C::set_stereoTargetEye, 1),
        Plain<std::int32_t>("targetDisplay", &C::get_targetDisplay, &C::set_targetDisplay, 1),
        Plain<bool>("useOcclusionCulling", &C::get_useOcclusionCulling, &C::set_useOcclusionCulling, false),
        MatrixMember("cullingMatrix", &C::get_cullingMatrix, &C::set_cullingMatrix, 4.0f),
        Plain<bool>("layerCullSpherical", &C::get_layerCullSpherical, &C::set_layerCullSpherical, true),
        Plain<std::int32_t>("depthTextureMode", &C::get_depthTextureMode, &C::set_depthTextureMode, 1),
        Plain<bool>("clearStencilAfterLightingPass", &C::get_clearStencilAfterLightingPass,
                    &C::set_clearStencilAfterLightingPass, true),
        Plain<bool>("enabled", &C::get_enabled, &C::set_enabled, false),
        Plain<RA::HideFlags>("hideFlags", &C::get_hideFlags, &C::set_hideFlags, RA::HideFlags::NotEditable),
    };
}

// A camera record read into another camera sets every one of its 33 members, the matrices too,
// whether the written camera had them customised or not.
TEST_F(SaveKit3LightCameraTest, ACameraReadIntoACameraSetsAllItsMembers)
{
    const std::vector<CameraMember> members = CameraMembers();
    // Guards the list itself: a row dropped by mistake would otherwise just leave one member
    // untested.
    ASSERT_EQ(members.size(), 33u);
    std::vector<std::string> keys;
    for (const CameraMember& member : members)
        keys.push_back(member.key);

    // In the first round the source carries the changed values and the target the defaults; in the
    // second it is the other way round. The second round shows that default values are stored and
    // read too, since they have to overwrite the target's changes.
    for (bool customised : {true, false})
    {
        SCOPED_TRACE(customised ? "customised" : "defaults");
        auto* source = Add<RA::Camera>(NewObject("source"));
        auto* target = Add<RA::Camera>(NewObject("target"));
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        for (const CameraMember& member : members)
        {
            if (customised)
                member.change(*source);
            else
                member.change(*target);
        }
        // Started again in each round, because the round before stopped it ahead of its load.
        m_Manager.Start();
        ASSERT_TRUE(SaveKit3::Save("it", source, File())) << SaveKit3LastError().message;
        EXPECT_TRUE(InOrder(Stored(), keys)) << Stored();
        // Without the reference manager the record's reference names nothing: it is read into the
        // camera given.
        m_Manager.Stop();
        // As with the light, a copy of the pointer is handed over so that a replaced camera would
        // be noticed.
        RA::Camera* into = target;
        ASSERT_EQ(LoadStored(into), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
        EXPECT_EQ(into, target);
        // The pixel rectangle is set after the rectangle, through the engine's setter: with no
        // sized target here it leaves a zero viewport. The source, given its own two rectangles
        // in that order, ends the same way.
        source->set_rect(source->get_rect());
        source->set_pixelRect(source->get_pixelRect());
        // No expected values are needed: after the load the target must agree with the source in
        // every listed member, whichever of the two was changed.
        for (const CameraMember& member : members)
            EXPECT_TRUE(member.same(*source, *target)) << member.key;
    }
}

// A camera kept with its game object comes back on the loaded copy.
TEST_F(SaveKit3LightCameraTest, ACameraIsStoredWithItsGameObject)
{
    RA::GameObject* eye = NewObject("eye");
    auto* camera = Add<RA::Camera>(eye);
    ASSERT_NE(camera, nullptr);
    camera->set_fieldOfView(33.0f);
    // A matrix running from 5 to 8.75, set explicitly so that the value compared at the end does
    // not follow from the camera's other members.
    camera->set_worldToCameraMatrix(Pattern(5.0f));
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("scene", eye, File())) << SaveKit3LastError().message;
    EXPECT_NE(Stored().find("RazezAraruz.Camera,RazezAraruz.CoreModule"), std::string::npos) << Stored();
    // The same sequence as for the light: the ids are forgotten and the original is destroyed, so
    // the camera found afterwards belongs to a newly made object.
    m_Manager.Stop();
    RA::Object::DestroyImmediate(eye);
    m_Manager.Start();
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    auto* back = loaded->GetComponent<RA::Camera>();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_fieldOfView(), 33.0f);
    EXPECT_TRUE(SameMatrix(back->get_worldToCameraMatrix(), Pattern(5.0f)));
}

// An event system stores no members: its record brings it back with its game object, and a record
// read into one passes over whatever members it holds.
TEST_F(SaveKit3LightCameraTest, AnEventSystemComesBackWithItsGameObjectAndSkipsStoredMembers)
{
    RA::GameObject* root = NewObject("events");
    auto* events = Add<EventSystem>(root);
    ASSERT_NE(events, nullptr);
    m_Manager.Start();
    ASSERT_TRUE(SaveKit3::Save("scene", root, File())) << SaveKit3LastError().message;
    // The stored type carries its namespace and its assembly, here RazezAraruz.UI, while the
    // camera and light records name RazezAraruz.CoreModule.
    EXPECT_NE(Stored().find("RazezAraruz.EventSystems.EventSystem,RazezAraruz.UI"), std::string::npos)
        << Stored();
    m_Manager.Stop();
    RA::Object::DestroyImmediate(root);
    m_Manager.Start();
    RA::GameObject* loaded = nullptr;
    ASSERT_EQ(Load("scene", loaded), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message;
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded->GetComponent<EventSystem>(), nullptr);

    auto* other = loaded->GetComponent<EventSystem>();
    // Saved while the manager runs, so that the record holds a reference; the edit below needs
    // that member to be there.
    ASSERT_TRUE(SaveKit3::Save("it", other, File())) << SaveKit3LastError().message;
    const std::string stored = Stored();
    // The record with members added (its own holds only the reference).
    const std::regex record("(\"it\":\\{\"__type\":\"[^\"]*\",\"value\":\\{[^}]*)\\}");
    // Group 1 takes everything up to, but not including, the brace that closes the value, and the
    // replacement adds a comma and two members before closing it. The comma is valid JSON only
    // because the value already holds a member. An array with an object inside is added so that
    // skipping must handle nesting, not just a number.
    ASSERT_TRUE(std::regex_search(stored, record)) << stored;
    const std::string edited =
        std::regex_replace(stored, record, "$1,\"selected\":3,\"pointer\":[1,{\"x\":2}]}");
    // The first of the two closing braces ends the value and the second ends the record, which
    // shows that the members landed inside the value.
    ASSERT_NE(edited.find("\"pointer\":[1,{\"x\":2}]}}"), std::string::npos) << edited;
    Store(edited);
    // With the manager stopped the reference in the record cannot be looked up, so the load has to
    // use the event system it is given, and with a null target it has nothing to read into.
    m_Manager.Stop();
    EventSystem* into = other;
    ASSERT_EQ(LoadStored(into), SaveKit3ErrorKind::kNone) << SaveKit3LastError().message << "\n" << edited;
    EXPECT_EQ(into, other);
    EventSystem* none = nullptr;
    EXPECT_EQ(LoadStored(none), SaveKit3ErrorKind::kFormat);
    EXPECT_EQ(none, nullptr);
}
} // namespace
