// Samples.ShowroomProbe: the showroom's focus, fade, sparks, grading file and end (what it logs is
// in SampleShowroomProbe.h).
#include "Managed/Samples/Showroom/SampleShowroomProbe.h"

#include <cmath>
#include <string>

#include "Managed/PostProcessing/Core/Bloom.h"
#include "Managed/PostProcessing/Core/ColorGrading.h"
#include "Managed/PostProcessing/Core/DepthOfField.h"
#include "Managed/PostProcessing/Core/EffectProfile.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCoroutines.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTime.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.DurezAnalyticsModule/CustomEvents.h"
#include "Managed/RazezAraruz.DurezWebRequestModule/DurezWebRequestModule.h"
#include "Managed/RazezAraruz.GameCenterModule/GameCenterModule.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Managed/RazezAraruz.PhysicsModule/PhysicsModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/IOStreams.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
namespace Post = Vantorel::Post;

// The RGB24 texture format of Texture2D's classic constructor.
constexpr std::int32_t kFormatRGB24 = 3;

// Gives the line its "ShowroomProbe " prefix, so callers pass only the text after it.
void Say(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("ShowroomProbe " + line).c_str()));
}

// Same prefix as Say but at error level. The callers use it for a part that is skipped, and the
// run goes on afterwards.
void Complain(const std::string& line)
{
    RA::Debug::LogError(scripting::StringNew(("ShowroomProbe " + line).c_str()));
}

std::string Fixed(float value)
{
    return FormatText("%.2f", static_cast<double>(value));
}

// Takes the managed exception out of its C++ carrier and returns its message as UTF-8, so a catch
// block can put the reason into one log line.
std::string MessageOf(const scripting::Ra2DizExceptionWrapper& carrier)
{
    std::string message;
    scripting::StringToUtf8(scripting::ExceptionGetMessage(carrier.Get()), message);
    return message;
}

// The profile the volume blends (its own copy once made, else the shared one); null without one.
Post::EffectProfile* ProfileOf(Post::PostProcessVolume* volume)
{
    // The object test comes before the dereference, so callers only have to check the returned
    // profile for null.
    return RA::Object::op_Implicit(volume) ? volume->get_profileInUse() : nullptr;
}

// The grading file's text through WWW, or false with the reason in `why`.
bool ReadGradingText(const std::string& name, std::string& text, std::string& why)
{
    // Without this check the URL would end in "/" and point at the folder itself rather than at a
    // file.
    if (name.empty())
    {
        why = "no grading file named";
        return false;
    }
    const std::string url = "file://" + scripting::StringToUtf8(RA::Application::get_streamingAssetsPath()) + "/" + name;
    RA::WWW* www = RA::WWW::New(scripting::StringNew(url.c_str()));
    scripting::String* body = www->get_text();
    scripting::String* error = www->get_error();
    // Both conditions are needed: a request can end without an error and still have no body, which
    // is then reported as "no body".
    const bool ok = error == nullptr && body != nullptr;
    if (ok)
        text = scripting::StringToUtf8(body);
    else
        why = "reading " + name + ": " + (error != nullptr ? scripting::StringToUtf8(error) : std::string("no body"));
    // The body or the error is already copied into a std::string here, so nothing read from the
    // request is needed after it is disposed.
    www->Dispose();
    return ok;
}

// Works in three stages: read the text, parse it, find the colour grading. The settings are
// written only after all three succeed, so a failure at any stage leaves every value as it was.
// The values are logged before the profile is looked up, so "grading read" can be followed by
// "grading not applied".
void ApplyGrading(ShowroomProbe& self)
{
    std::string text, why;
    if (!ReadGradingText(scripting::StringToUtf8(self.gradingFile), text, why))
    {
        Complain("grading not applied: " + why);
        return;
    }
    // Declared outside the try block because the values are used after it; the catch covers the
    // parse alone.
    ShowroomGrading* grading = nullptr;
    try
    {
        grading = RA::JsonUtility::FromJson<ShowroomGrading>(scripting::StringNew(text.c_str()));
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        Complain("grading not applied: " + scripting::StringToUtf8(self.gradingFile) + " is not a grading record: " + MessageOf(carrier));
        return;
    }
    // A parse can end without an exception and still give no object, so null is handled apart from
    // malformed JSON.
    if (grading == nullptr)
    {
        Complain("grading not applied: " + scripting::StringToUtf8(self.gradingFile) + " is empty");
        return;
    }
    Say("grading read: temperature " + Fixed(grading->temperature) + ", tint " + Fixed(grading->tint) +
        ", postExposure " + Fixed(grading->postExposure) + ", saturation " + Fixed(grading->saturation) +
        ", contrast " + Fixed(grading->contrast));
    Post::EffectProfile* profile = ProfileOf(self.globalVolume);
    Post::ColorGrading* settings = nullptr;
    // The null test must stay first, since the lookup is a call on the profile. The lookup fills
    // `settings`, which is used only when it answers true.
    if (profile == nullptr || !profile->TryFindSettings(&settings))
    {
        Complain("grading not applied: the global volume's profile has no colour grading");
        return;
    }
    settings->temperature->Override(grading->temperature);
    settings->tint->Override(grading->tint);
    settings->postExposureEv->Override(grading->postExposure);
    settings->saturation->Override(grading->saturation);
    settings->contrast->Override(grading->contrast);
    Say("grading applied to the global volume");
}

void ApplyLensDirt(ShowroomProbe& self)
{
    // Having no texture is a normal set-up and returns without a log line, while a texture that
    // finds no bloom to go into is reported as an error.
    if (!RA::Object::op_Implicit(self.lensDirt))
        return;
    Post::EffectProfile* profile = ProfileOf(self.globalVolume);
    Post::Bloom* bloom = nullptr;
    if (profile == nullptr || !profile->TryFindSettings(&bloom))
    {
        Complain("lens dirt not applied: the global volume's profile has no bloom");
        return;
    }
    bloom->lensDirt->Override(self.lensDirt);
    Say("lens dirt " + std::to_string(self.lensDirt->get_width()) + "x" + std::to_string(self.lensDirt->get_height()) +
        " applied to the global bloom");
}

// The hit distance of the ray from the centre of the main camera's pixels, or false.
bool CastFocus(float maxDistance, float& distance)
{
    RA::Camera* camera = RA::Camera::get_main();
    if (!RA::Object::op_Implicit(camera))
        return false;
    RA::Vector3 centre{};
    // Half the pixel size on each axis: a camera of 1920 by 1080 pixels casts its ray through
    // (960, 540).
    centre.x = 0.5f * static_cast<float>(camera->get_pixelWidth());
    centre.y = 0.5f * static_cast<float>(camera->get_pixelHeight());
    centre.z = 0.0f;
    const RA::Ray ray = camera->ScreenPointToRay(centre);
    RA::RaycastHit hit{};
    if (!RA::Physics::Raycast(ray, &hit, maxDistance, RA::kDefaultRaycastLayers,
                              RA::QueryTriggerInteraction::Ignore))
        return false;
    distance = hit.get_distance();
    // `distance` is already written at this point, so callers must go by the return value. An
    // infinite or NaN distance counts as no hit and never reaches the depth of field or the text.
    return std::isfinite(distance);
}

// Writes the bytes to the path (created or truncated); false with the reason logged.
bool WriteFile(const std::string& path, scripting::Array* bytes)
{
    // A managed exception from opening, writing or closing the file ends here as false, so Finish
    // still sends the event and the score when the disk refuses the frame.
    try
    {
        auto* stream = static_cast<scripting::FileStream*>(scripting::ObjectNew(scripting::FileStream::ManagedClass()));
        stream->ConstructWithMode(scripting::StringNew(path.c_str()), scripting::FileMode::Create);
        stream->Write(bytes, 0, static_cast<std::int32_t>(scripting::ArrayLength(bytes)));
        stream->Dispose();
        return true;
    }
    catch (const scripting::Ra2DizExceptionWrapper& carrier)
    {
        Complain("frame not written to " + path + ": " + MessageOf(carrier));
        return false;
    }
}
} // namespace

// Used both for the on-screen text and for the closing log line, so the two show a distance in the
// same form: 3.417 becomes "focus 3.42 m".
std::string ShowroomFocusText(float distance)
{
    return FormatText(kShowroomFocusFormat, static_cast<double>(distance));
}

// Resets the run's state before anything else, then checks the references. A missing one is only
// reported here; Update tests each again before using it.
void ShowroomProbe::Start()
{
    m_Updates = 0;
    m_Faded = 0.0f;
    // A negative value marks that no ray has hit yet. The closing log line tests for it and then
    // says "no focus found".
    m_Focus = -1.0f;
    m_Ended = false;
    if (!RA::Object::op_Implicit(localVolume))
        Complain("no local volume: the focus is not written");
    if (!RA::Object::op_Implicit(focusText))
        Complain("no focus text");
    if (!RA::Object::op_Implicit(fade))
        Complain("no canvas group to fade");
    if (RA::Object::op_Implicit(sparks))
    {
        sparks->set_useAutoRandomSeed(false);
        RA::ParticleSystemMinMaxGradient colour{};
        // A single-colour gradient; both ends get the same value, so whichever end is read gives
        // `sparkColor`.
        colour.set_mode(RA::ParticleSystemGradientMode::Color);
        colour.set_colorMax(sparkColor);
        colour.set_colorMin(sparkColor);
        sparks->get_main().set_startColor(colour);
    }
    else
        Complain("no particle system: no sparks");
    if (RA::Object::op_Implicit(fade))
        fade->set_alpha(0.0f);
    ApplyLensDirt(*this);
    ApplyGrading(*this);
}

// Runs the fade, the focus, the sparks and the end in that order. With the end last, its log line
// carries the focus found in the same Update, and sparks due on that very frame are still emitted.
void ShowroomProbe::Update()
{
    // Once the end has begun, nothing here runs again: fade and focus keep their last values and
    // m_Updates stays at `endFrame`, which the score relies on.
    if (m_Ended)
        return;
    ++m_Updates;

    // The fallback also keeps the divisor below above zero.
    const float seconds = fadeSeconds > 0.0f ? fadeSeconds : kShowroomDefaultFadeSeconds;
    // Time stops adding up once the fade is complete, so the sum does not grow through a long run.
    if (m_Faded < seconds)
        m_Faded += RA::Time::get_deltaTime();
    // With 2 seconds to fade and 0.5 gone the alpha is 0.25. The last step usually overshoots, for
    // example to 2.01, and is held at 1.
    if (RA::Object::op_Implicit(fade))
        fade->set_alpha(m_Faded >= seconds ? 1.0f : m_Faded / seconds);

    float distance = 0.0f;
    const float reach = maxFocusDistance > 0.0f ? maxFocusDistance : kShowroomDefaultFocusDistance;
    if (CastFocus(reach, distance))
    {
        // Kept across Updates: a later miss does not clear it, so the closing line reports the
        // last distance that was found.
        m_Focus = distance;
        Post::EffectProfile* profile = ProfileOf(localVolume);
        Post::DepthOfField* depth = nullptr;
        if (profile != nullptr && profile->TryFindSettings(&depth))
            depth->focusPointDistance->Override(distance);
        if (RA::Object::op_Implicit(focusText))
            focusText->set_text(scripting::StringNew(ShowroomFocusText(distance).c_str()));
    }

    const std::int32_t sparkAt = sparkFrame > 0 ? sparkFrame : kShowroomDefaultSparkFrame;
    // The count is already raised when it is compared, so the first Update is number 1 and the
    // default fires in the sixtieth. Equality makes the burst happen once. An `endFrame` of 30
    // with the default spark frame gives no sparks, because Update returns early from then on.
    if (m_Updates == sparkAt && RA::Object::op_Implicit(sparks))
    {
        const std::int32_t count = sparkCount > 0 ? sparkCount : kShowroomDefaultSparkCount;
        sparks->Emit(count);
        Say(FormatText("frame %d: %d sparks emitted with seed %u, colour (%.2f, %.2f, %.2f, %.2f)", m_Updates,
                       count, static_cast<unsigned>(sparks->get_randomSeed()), static_cast<double>(sparkColor.r),
                       static_cast<double>(sparkColor.g), static_cast<double>(sparkColor.b),
                       static_cast<double>(sparkColor.a)));
    }

    if (endFrame > 0 && m_Updates == endFrame)
    {
        // Set before the coroutine is started, so the end cannot be entered twice.
        m_Ended = true;
        Say(FormatText("frame %d: the end, %s", m_Updates,
                       m_Focus >= 0.0f ? ShowroomFocusText(m_Focus).c_str() : "no focus found"));
        auto* wait = static_cast<ShowroomEndOfFrame*>(scripting::ObjectNew(ShowroomEndOfFrame::ManagedClass()));
        // The owner goes in before StartCoroutine, which runs the first MoveNext itself; the
        // second MoveNext calls Finish through this pointer.
        wait->m_Owner = this;
        StartCoroutine(reinterpret_cast<scripting::IEnumerator*>(wait));
    }
}

// Called by ShowroomEndOfFrame once the frame has been rendered, since the screen can only be read
// back then. Batch mode, an empty screen, a failed encode and a failed write each skip just the
// picture: all paths go on to the event and the score.
void ShowroomProbe::Finish()
{
    const std::int32_t width = RA::Screen::get_width();
    const std::int32_t height = RA::Screen::get_height();
    // A batch-mode run draws nothing: there is no frame to read back, the rest of the end still runs.
    if (RA::Application::get_isBatchMode())
        Say("batch mode: no frame drawn to read back");
    else if (width <= 0 || height <= 0)
        Complain(FormatText("no frame to read back (%dx%d)", width, height));
    else
    {
        auto* frame = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
        frame->ConstructWithFormat(width, height, kFormatRGB24, false);
        RA::Rect whole{};
        whole.Construct(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        // Copies into the texture's CPU-side pixels, which the encoder reads, so no upload to the
        // GPU is needed in between. The last argument asks for no mipmap update; the texture was
        // made without mipmaps.
        frame->ReadPixels(whole, 0, 0, false);
        scripting::Array* png = RA::ImageConversion::EncodeToPNG(frame);
        // No array and an empty array are treated alike, as a frame that was not encoded.
        const std::size_t size = png != nullptr ? scripting::ArrayLength(png) : 0;
        if (size == 0)
            Complain(FormatText("frame %dx%d not encoded", width, height));
        else
        {
            const std::string folder = scripting::StringToUtf8(RA::Application::get_persistentDataPath());
            const bool written = !folder.empty() && WriteFile(folder + "/" + kShowroomFrameFile, png);
            Say(FormatText("frame %dx%d encoded as PNG (%s), %s", width, height,
                           size > 8 ? "signature checked" : "too short",
                           written ? "written to the persistent folder" : "not written"));
        }
        // The texture is an engine object that garbage collection alone does not release, so it is
        // destroyed once the PNG bytes exist.
        RA::Object::Destroy(frame);
    }
    const std::int32_t status = RA::Analytics::AnalyticsGateway::SendName(eventName);
    Say("event '" + scripting::StringToUtf8(eventName) + "': status " + std::to_string(status));
    // The callback is looked up by its name and its one parameter, so renaming OnScoreReported or
    // changing its parameters breaks this without a compile error.
    RA::SocialAccess::ReportScore(static_cast<std::int64_t>(m_Updates), board,
                               scripting::DelegateNew(scripting::ActionOf<bool>::ManagedClass(), this,
                                                      scripting::ClassGetMethodFromName(ManagedClass(), "OnScoreReported", 1),
                                                      nullptr));
}

// May run some time after Finish. It can still log m_Updates as the score that was sent, because
// Update no longer counts after the end.
void ShowroomProbe::OnScoreReported(bool success)
{
    Say(FormatText("score %d to '%s': %s", m_Updates, scripting::StringToUtf8(board).c_str(), success ? "True" : "False"));
}

// A three-state machine: state 0 yields the wait, state 1 does the work, and state 2 is finished
// and keeps answering false. A fresh object starts in state 0, as managed fields begin at zero.
bool ShowroomEndOfFrame::MoveNext()
{
    switch (m_State)
    {
        case 0:
            m_Current = scripting::ObjectNew(RA::WaitForEndOfFrame::ManagedClass());
            m_State = 1;
            return true;
        case 1:
            // The state moves on before Finish is called, so an exception thrown there cannot make
            // a later MoveNext run it again.
            m_Current = nullptr;
            m_State = 2;
            if (m_Owner != nullptr)
                m_Owner->Finish();
            return false;
        default:
            return false;
    }
}

// Throws as C# iterators do: the sequence cannot be rewound, and a second run needs a new object.
void ShowroomEndOfFrame::Reset()
{
    scripting::RaiseByName(scripting::CorlibImage(), "System", "NotSupportedException",
                           "Specified method is not supported.");
}

// Each member list is included in three modes: declared in the header, defined here and registered
// in the class blocks below. A member added to the list therefore reaches all three.
#define SCRIPTING_MEMBERS_DEFINE ShowroomGrading
#include "Managed/Samples/Showroom/ShowroomGrading.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ShowroomProbe
#include "Managed/Samples/Showroom/ShowroomProbe.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ShowroomEndOfFrame
#include "Managed/Samples/Showroom/ShowroomEndOfFrame.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ShowroomGrading, Samples::kSamplesNamespace, Samples::kShowroomGradingClassName,
                Samples::kSamplesImageName)
{
    // JsonUtility fills plain classes only when they are marked serializable, so ApplyGrading
    // depends on this flag.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Showroom/ShowroomGrading.members.inc"
}

SCRIPTING_CLASS(Samples::ShowroomProbe, Samples::kSamplesNamespace, Samples::kShowroomProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Showroom/ShowroomProbe.members.inc"
}

SCRIPTING_NESTED_CLASS(Samples::ShowroomEndOfFrame, Samples::ShowroomProbe, "EndOfFrame")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSealed);
    // StartCoroutine receives this object through a reinterpret_cast to IEnumerator, which the
    // compiler does not check; this registration is what makes the interface real to the runtime.
    builder.Implements<scripting::IEnumerator>();
    using namespace Samples;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/Showroom/ShowroomEndOfFrame.members.inc"
}
