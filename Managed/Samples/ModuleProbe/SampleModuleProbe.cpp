// Samples.ModuleProbe: the managed faces of the engine's modules asked once and logged (see
// SampleModuleProbe.h).
#include "Managed/Samples/ModuleProbe/SampleModuleProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleInputDevices.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.ImageConversionModule/ImageConversionModule.h"
#include "Managed/RazezAraruz.JSONSerializeModule/JsonUtility.h"
#include "Managed/RazezAraruz.VRModule/VRModule.h"
#include "Managed/Samples/Samples.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GenericAction.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/MethodOf.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Samples
{
namespace
{
namespace RA = RazezAraruz;
namespace RV = RazezAraruz::Video;
namespace RX = RazezAraruz::XR;
using RazezAraruzInternal::Input::NativeDeviceDiscoveredCallback;
using RazezAraruzInternal::Input::NativeInputSystem;

constexpr std::int32_t kImageSize = 4;
// A texture format number that merely happens to equal kImageSize; the two are independent.
constexpr std::int32_t kFormatRGBA32 = 4;

// Adds the prefix shared by all of the probe's lines, so callers pass only what follows it.
void Log(const std::string& line)
{
    RA::Debug::Log(scripting::StringNew(("ModuleProbe " + line).c_str()));
}

std::string Utf8(const scripting::String* text)
{
    // A null string becomes visible text, which keeps it distinct from an empty one and lets
    // callers concatenate the result without a test.
    if (text == nullptr)
        return "(null)";
    std::string out;
    scripting::StringToUtf8(text, out);
    return out;
}

// A number at 4 decimals, with -0 written as 0.
std::string Number(float value)
{
    // Rounding comes first because a small negative value would otherwise print as -0.0000. For
    // -0.00004 the scaled value -0.4 rounds to -0, which compares equal to 0.0 and is replaced by
    // it, giving 0.0000.
    const double rounded = std::round(double(value) * 10000.0) / 10000.0;
    return FormatText("%.4f", rounded == 0.0 ? 0.0 : rounded);
}

std::string Point(RA::Vector3 v)
{
    return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
}

// The probe's image: red across, green down, blue and alpha fixed, so every pixel differs and the
// whole image is smooth enough for a JPEG to keep close.
RA::Color32 Expected(std::int32_t x, std::int32_t y)
{
    RA::Color32 c{};
    // Both ramps must stay within a byte. At the last index, 3, red is 190 and green 180; red
    // would still fit at index 4 (240) but wrap at index 5 (290), which limits how far kImageSize
    // can grow.
    c.r = static_cast<std::uint8_t>(40 + 50 * x);
    c.g = static_cast<std::uint8_t>(60 + 40 * y);
    c.b = 128;
    c.a = 255;
    return c;
}

RA::Texture2D* NewTexture(std::int32_t width, std::int32_t height, std::int32_t format)
{
    // ObjectNew only supplies the object; the explicit construct call has to follow before the
    // texture is used.
    auto* texture = static_cast<RA::Texture2D*>(scripting::ObjectNew(RA::Texture2D::ManagedClass()));
    texture->ConstructWithFormat(width, height, format, false);
    return texture;
}

RA::Texture2D* MakeImage()
{
    RA::Texture2D* texture = NewTexture(kImageSize, kImageSize, kFormatRGBA32);
    for (std::int32_t y = 0; y < kImageSize; ++y)
        for (std::int32_t x = 0; x < kImageSize; ++x)
        {
            // SetPixel takes float channels, so the bytes of Expected are divided by 255. Taking
            // them from Expected keeps the image drawn here and the one LargestDifference compares
            // against the same.
            const RA::Color32 c = Expected(x, y);
            RA::Color color{};
            color.r = float(c.r) / 255.0f;
            color.g = float(c.g) / 255.0f;
            color.b = float(c.b) / 255.0f;
            color.a = float(c.a) / 255.0f;
            texture->SetPixel(x, y, color);
        }
    texture->ApplyAll();
    return texture;
}

// The largest difference of any channel between the loaded texture and the probe's image; -1 when
// the texture is not 4 x 4 or its pixels cannot be read.
int LargestDifference(RA::Texture2D* loaded, bool withAlpha)
{
    // RoundTrip starts from a 2 x 2 texture, so a load that leaves it untouched is caught here and
    // reported as -1, not as a colour difference.
    if (loaded->get_width() != kImageSize || loaded->get_height() != kImageSize)
        return -1;
    scripting::Array* pixels = loaded->GetPixels32(0);
    // The loop below indexes 16 entries without further checks, so the length has to match
    // exactly.
    if (scripting::ArrayLength(pixels) != std::size_t(kImageSize * kImageSize))
        return -1;
    const RA::Color32* read = scripting::ArrayData<RA::Color32>(pixels);
    int largest = 0;
    for (std::int32_t y = 0; y < kImageSize; ++y)
        for (std::int32_t x = 0; x < kImageSize; ++x)
        {
            const RA::Color32 want = Expected(x, y);
            // Pixels are stored row by row: x = 1, y = 2 is entry 9.
            const RA::Color32 got = read[y * kImageSize + x];
            // Folds the four channel differences into the running maximum. A red of 38 where 40
            // was drawn counts as 2; without alpha, that channel contributes 0.
            largest = std::max({largest, std::abs(int(got.r) - int(want.r)), std::abs(int(got.g) - int(want.g)),
                                std::abs(int(got.b) - int(want.b)),
                                withAlpha ? std::abs(int(got.a) - int(want.a)) : 0});
        }
    return largest;
}

void RoundTrip(const char* name, scripting::Array* encoded, bool withAlpha)
{
    if (encoded == nullptr)
    {
        Log(FormatText("image %s no bytes", name));
        return;
    }
    // Deliberately a different size from the probe's image, so a logged 4x4 shows that the load
    // resized the texture.
    RA::Texture2D* loaded = NewTexture(2, 2, kFormatRGBA32);
    const bool ok = RA::ImageConversion::LoadImage(loaded, encoded);
    // Measured whatever LoadImage returned, so the log line holds both its answer and what the
    // texture really contains.
    const int difference = LargestDifference(loaded, withAlpha);
    Log(FormatText("image %s %s %dx%d format %d largest difference %d", name, ok ? "True" : "False",
                   loaded->get_width(), loaded->get_height(), loaded->get_format(), difference));
}

// PNG keeps alpha, so all four channels are compared. JPEG has no alpha channel and is lossy, so
// alpha is left out and a small difference is normal.
void ImageRoundTrips()
{
    RA::Texture2D* image = MakeImage();
    RoundTrip("png", RA::ImageConversion::EncodeToPNG(image), true);
    RoundTrip("jpeg", RA::ImageConversion::EncodeToJPG(image), false);
}

void JsonRoundTrip()
{
    auto* record = static_cast<ModuleRecord*>(scripting::ObjectNew(ModuleRecord::ManagedClass()));
    // The quotes inside the title force the writer to escape and the reader to unescape. The scale
    // of 0.25 is exact in binary, so it brings in no rounding of its own.
    record->title = scripting::StringNew("wheel \"front\"");
    record->count = 4;
    record->scale = 0.25f;
    record->enabled = true;
    const std::string written = Utf8(RA::JsonUtility::ToJson(record));
    Log("json written " + written);
    auto* read = static_cast<ModuleRecord*>(RA::JsonUtility::FromJson(
        scripting::StringNew(written.c_str()), scripting::ClassGetSystemType(ModuleRecord::ManagedClass())));
    if (read == nullptr)
    {
        Log("json read nothing");
        return;
    }
    // Writing the read object again and comparing the two texts checks the whole record at once: a
    // field lost or altered on the way shows up as "differs", followed by the second text.
    const std::string again = Utf8(RA::JsonUtility::ToJson(read));
    Log(FormatText("json read title %s count %d scale %s enabled %s; written again %s", Utf8(read->title).c_str(),
                   read->count, Number(read->scale).c_str(), read->enabled ? "True" : "False",
                   again == written ? "equal" : ("differs: " + again).c_str()));
}

void LogXRSettings(const char* when)
{
    // The eye size is logged both from the settings and from the descriptor, so a disagreement
    // between the two can be seen in one line.
    const RA::RenderTextureDescriptor descriptor = RX::XRSettings::get_eyeTextureDesc();
    Log(FormatText("xr %s enabled %s eye %dx%d descriptor %dx%d viewport scale %s", when,
                   RX::XRSettings::get_enabled() ? "True" : "False", RX::XRSettings::get_eyeTextureWidth(),
                   RX::XRSettings::get_eyeTextureHeight(), descriptor.width, descriptor.height,
                   Number(RX::XRSettings::get_renderViewportScale()).c_str()));
}

std::string NameOf(RA::Component* component)
{
    // Covers a wheel with no attached body, for which Start still logs a complete line.
    if (!RA::Object::op_Implicit(component))
        return "(none)";
    return Utf8(component->get_gameObject()->get_name());
}

void LogWheelBounds(RA::WheelCollider* wheel, const char* when)
{
    const RA::Bounds bounds = wheel->get_bounds();
    Log(FormatText("wheel %s bounds centre %s size %s", when, Point(bounds.get_center()).c_str(),
                   Point(bounds.get_size()).c_str()));
}

// The value of a JSON text's string member `key` (the first one), or "" without it.
std::string MemberText(const std::string& json, const std::string& key)
{
    // This is a plain text search, not a parser: it matches only when no space surrounds the
    // colon. For {"interface":"HID","product":"Pad"} and the key product, the search finds
    // "product":" and the result is Pad.
    const std::string opening = "\"" + key + "\":\"";
    const std::size_t start = json.find(opening);
    if (start == std::string::npos)
        return "";
    const std::size_t from = start + opening.size();
    const std::size_t end = json.find('"', from);
    // A value without a closing quote counts as missing.
    return end == std::string::npos ? "" : json.substr(from, end - from);
}

void LogNode(const char* event, RX::XRNodeState state)
{
    // The casts give the arguments the exact types that %d and %llu expect.
    Log(FormatText("tracking %s node %d id %llu tracked %s", event, static_cast<int>(state.get_nodeType()),
                   static_cast<unsigned long long>(state.get_uniqueID()), state.get_tracked() ? "True" : "False"));
}

namespace EX = RazezAraruz::Experimental;
namespace EXR = RazezAraruz::Experimental::XR;

// The handler method is a template argument, so each use names its method at compile time, and the
// probe becomes the delegate's target. The caller picks the Action type to match the event's
// argument type.
template <typename Action, auto Method>
Action* XRHandler(ModuleProbe* probe)
{
    return static_cast<Action*>(scripting::DelegateNewOf<Method>(Action::ManagedClass(), probe));
}

// The managed objects of the subsystems the native XR module made, in their order.
EX::InstanceList* XRInstances()
{
    // May be null, which both callers test before asking for the count. The list is read anew on
    // each call, so OnDestroy sees it as it is then.
    return scripting::StaticsOf<EX::Internal_SubsystemInstances, EX::Internal_SubsystemInstancesStatics>()
        ->s_SubsystemInstances;
}

template <typename T>
T* AsKind(EX::Subsystem* subsystem)
{
    // Compares the exact class, so an instance of a class derived from T gives null. The match is
    // what makes the static_cast valid, and a null subsystem falls through every branch of the
    // callers' chains.
    return subsystem != nullptr && scripting::ObjectGetClass(subsystem) == T::ManagedClass()
               ? static_cast<T*>(subsystem)
               : nullptr;
}

std::string IdText(EXR::TrackableId id)
{
    return Utf8(id.ToString());
}

std::string PlaneText(const EXR::BoundedPlane& plane)
{
    const EXR::TrackableId id = plane.m_InstanceId;
    const RA::Vector3 center = plane.m_Center;
    const RA::Vector2 size = plane.m_Size;
    return IdText(id) + " alignment " + std::to_string(plane.m_Alignment) + " centre " + Point(center) +
           " size " + Number(size.x) + " x " + Number(size.y);
}

const char* StateName(EXR::TrackingState state)
{
    // There is no default case, so a value outside the three named states leaves the switch and is
    // reported as "(other)".
    switch (state)
    {
        case EXR::TrackingState::Unknown:
            return "Unknown";
        case EXR::TrackingState::Tracking:
            return "Tracking";
        case EXR::TrackingState::Unavailable:
            return "Unavailable";
    }
    return "(other)";
}

// Serves the prepare, start and loop events, which share one delegate class. The error event also
// carries a message and has a class of its own, so Start creates that delegate directly.
template <auto Method>
RV::PlayerEventHandler* EventHandler(ModuleProbe* probe)
{
    return static_cast<RV::PlayerEventHandler*>(
        scripting::DelegateNewOf<Method>(RV::PlayerEventHandler::ManagedClass(), probe));
}

template <auto Method>
RX::NodeStateAction* NodeHandler(ModuleProbe* probe)
{
    return static_cast<RX::NodeStateAction*>(
        scripting::DelegateNewOf<Method>(RX::NodeStateAction::ManagedClass(), probe));
}
} // namespace

// The image and JSON checks finish within this call. The rest mostly subscribes: results arrive
// later through the handlers, and Update logs the totals.
void ModuleProbe::Start()
{
    ImageRoundTrips();
    JsonRoundTrip();
    LogXRSettings("at start");

    if (RA::Object::op_Implicit(wheel))
    {
        // Radius and centre are set before the bounds are read, so the first bounds line is taken
        // with the probe's own values in place.
        wheel->set_radius(wheelRadius);
        wheel->set_center(wheelCenter);
        Log("wheel radius " + Number(wheelRadius) + " center " + Point(wheelCenter) + " on " +
            NameOf(wheel->get_attachedRigidbody()));
        LogWheelBounds(wheel, "at start");
    }
    else
        Log("wheel (none)");

    if (RA::Object::op_Implicit(video))
    {
        video->add_prepareCompleted(EventHandler<&ModuleProbe::OnPrepared>(this));
        video->add_started(EventHandler<&ModuleProbe::OnStarted>(this));
        video->add_loopPointReached(EventHandler<&ModuleProbe::OnLoopPoint>(this));
        video->add_errorReceived(static_cast<RV::PlayerErrorHandler*>(
            scripting::DelegateNewOf<&ModuleProbe::OnError>(RV::PlayerErrorHandler::ManagedClass(), this)));
    }
    else
        Log("video (none)");

    // The handler is assigned before the flag is raised, so the flag does not announce a callback
    // while the slot is still empty. This is a plain assignment, which replaces whatever the slot
    // held.
    NativeInputSystem::Statics()->s_DeviceDiscoveredHandler = static_cast<NativeDeviceDiscoveredCallback*>(
        scripting::DelegateNewOf<&ModuleProbe::OnDeviceDiscovered>(NativeDeviceDiscoveredCallback::ManagedClass(),
                                                                   this));
    NativeInputSystem::set_hasDeviceDiscoveredCallback(true);

    // The delegates are kept in fields because OnDestroy hands the same objects to the remove
    // calls. m_NodeAdded also serves there as the sign that Start got this far.
    m_NodeAdded = NodeHandler<&ModuleProbe::OnNodeAdded>(this);
    m_NodeRemoved = NodeHandler<&ModuleProbe::OnNodeRemoved>(this);
    m_TrackingAcquired = NodeHandler<&ModuleProbe::OnTrackingAcquired>(this);
    m_TrackingLost = NodeHandler<&ModuleProbe::OnTrackingLost>(this);
    // The event names carry only numbers: 0 is paired with added, 1 with removed, 2 with acquired
    // and 3 with lost. OnDestroy must use the same pairing.
    RX::InputTracking::add_kind0Event(m_NodeAdded);
    RX::InputTracking::add_kind1Event(m_NodeRemoved);
    RX::InputTracking::add_kind2Event(m_TrackingAcquired);
    RX::InputTracking::add_kind3Event(m_TrackingLost);

    // The XR subsystems running now: each one's events get the probe's handlers.
    m_CameraFrame =
        XRHandler<scripting::ActionOf<EXR::FrameReceivedEventArgs>, &ModuleProbe::OnCameraFrame>(this);
    // All seven subsystem delegates are made before the list is walked, even for kinds that turn
    // out to be absent, so both Start and OnDestroy find every field filled.
    m_PointCloud =
        XRHandler<scripting::ActionOf<EXR::PointCloudUpdatedEventArgs>, &ModuleProbe::OnPointCloud>(this);
    m_PlaneAdded = XRHandler<scripting::ActionOf<EXR::PlaneAddedEventArgs>, &ModuleProbe::OnPlaneAdded>(this);
    m_PlaneUpdated =
        XRHandler<scripting::ActionOf<EXR::PlaneUpdatedEventArgs>, &ModuleProbe::OnPlaneUpdated>(this);
    m_PlaneRemoved =
        XRHandler<scripting::ActionOf<EXR::PlaneRemovedEventArgs>, &ModuleProbe::OnPlaneRemoved>(this);
    m_ReferencePoint =
        XRHandler<scripting::ActionOf<EXR::ReferencePointUpdatedEventArgs>, &ModuleProbe::OnReferencePoint>(
            this);
    m_SessionState = XRHandler<scripting::ActionOf<EXR::SessionTrackingStateChangedEventArgs>,
                               &ModuleProbe::OnSessionState>(this);
    EX::InstanceList* instances = XRInstances();
    // A missing list counts as empty, so the log still gets its "xr subsystems 0" line.
    const std::int32_t count = instances != nullptr ? instances->GetCount() : 0;
    Log(FormatText("xr subsystems %d", count));
    for (std::int32_t i = 0; i < count; ++i)
    {
        EX::Subsystem* subsystem = instances->Data()[i];
        // A null entry is logged as "(null)" and then matches no branch below. A subsystem of some
        // other class has its name logged and gets no handler.
        scripting::ClassRecord* klass = subsystem != nullptr ? scripting::ObjectGetClass(subsystem) : nullptr;
        Log(FormatText("xr subsystem %s", klass != nullptr ? scripting::ClassGetName(klass) : "(null)"));
        if (auto* camera = AsKind<EXR::XRCameraSubsystem>(subsystem))
            camera->add_FrameReceived(m_CameraFrame);
        else if (auto* depth = AsKind<EXR::XRDepthSubsystem>(subsystem))
            depth->add_PointCloudUpdated(m_PointCloud);
        else if (auto* planes = AsKind<EXR::XRPlaneSubsystem>(subsystem))
        {
            planes->add_PlaneAdded(m_PlaneAdded);
            planes->add_PlaneUpdated(m_PlaneUpdated);
            planes->add_PlaneRemoved(m_PlaneRemoved);
        }
        else if (auto* points = AsKind<EXR::XRReferencePointSubsystem>(subsystem))
            points->add_ReferencePointUpdated(m_ReferencePoint);
        else if (auto* session = AsKind<EXR::XRSessionSubsystem>(subsystem))
            session->add_TrackingStateChanged(m_SessionState);
    }
}

void ModuleProbe::Update()
{
    // Counted before the early return because OnLoopPoint also reads m_Frames, so counting must go
    // on after the report. With m_Frames starting at 0 and frame set to 3, the report comes in the
    // third Update and is not repeated in the fourth.
    ++m_Frames;
    if (m_Frames != frame)
        return;
    const std::string when = FormatText("at frame %d", frame);
    LogXRSettings(when.c_str());
    if (RA::Object::op_Implicit(wheel))
        LogWheelBounds(wheel, when.c_str());
    // These are the totals up to this frame; events that arrive later still raise the counters but
    // do not appear in this line.
    Log(FormatText("xr events %s: camera frames %d, point clouds %d, planes added %d updated %d removed %d, "
                   "reference point updates %d, tracking state changes %d",
                   when.c_str(), m_CameraFrames, m_PointClouds, m_PlanesAdded, m_PlanesUpdated,
                   m_PlanesRemoved, m_ReferencePoints, m_SessionStates));
}

void ModuleProbe::OnDestroy()
{
    // Nothing was added when Start never ran.
    if (m_NodeAdded == nullptr)
        return;
    // Undoes Start in the opposite order: the flag is lowered first, then the handler is cleared.
    NativeInputSystem::set_hasDeviceDiscoveredCallback(false);
    NativeInputSystem::Statics()->s_DeviceDiscoveredHandler = nullptr;
    RX::InputTracking::remove_kind0Event(m_NodeAdded);
    RX::InputTracking::remove_kind1Event(m_NodeRemoved);
    RX::InputTracking::remove_kind2Event(m_TrackingAcquired);
    RX::InputTracking::remove_kind3Event(m_TrackingLost);
    EX::InstanceList* instances = XRInstances();
    const std::int32_t count = instances != nullptr ? instances->GetCount() : 0;
    // Mirrors the chain in Start, so a new subsystem kind or event has to be added in both places,
    // with the same field.
    for (std::int32_t i = 0; i < count; ++i)
    {
        EX::Subsystem* subsystem = instances->Data()[i];
        if (auto* camera = AsKind<EXR::XRCameraSubsystem>(subsystem))
            camera->remove_FrameReceived(m_CameraFrame);
        else if (auto* depth = AsKind<EXR::XRDepthSubsystem>(subsystem))
            depth->remove_PointCloudUpdated(m_PointCloud);
        else if (auto* planes = AsKind<EXR::XRPlaneSubsystem>(subsystem))
        {
            planes->remove_PlaneAdded(m_PlaneAdded);
            planes->remove_PlaneUpdated(m_PlaneUpdated);
            planes->remove_PlaneRemoved(m_PlaneRemoved);
        }
        else if (auto* points = AsKind<EXR::XRReferencePointSubsystem>(subsystem))
            points->remove_ReferencePointUpdated(m_ReferencePoint);
        else if (auto* session = AsKind<EXR::XRSessionSubsystem>(subsystem))
            session->remove_TrackingStateChanged(m_SessionState);
    }
}

void ModuleProbe::OnPrepared(RV::VideoPlayer*)
{
    Log("video prepare completed");
}

void ModuleProbe::OnStarted(RV::VideoPlayer*)
{
    Log("video started");
}

void ModuleProbe::OnLoopPoint(RV::VideoPlayer*)
{
    // The number counts the probe's own Update calls, not frames of the video.
    Log(FormatText("video loop point reached after %d frames", m_Frames));
}

void ModuleProbe::OnError(RV::VideoPlayer*, scripting::String* message)
{
    Log("video error " + Utf8(message));
}

void ModuleProbe::OnDeviceDiscovered(std::int32_t id, scripting::String* description)
{
    // A null description becomes "(null)", in which neither member is found, so both values print
    // as empty text.
    const std::string text = Utf8(description);
    Log(FormatText("input device %d interface %s product %s", id, MemberText(text, "interface").c_str(),
                   MemberText(text, "product").c_str()));
}

// The four node handlers differ only in the word they pass on. They keep no counters, so every
// node event gets a line.
void ModuleProbe::OnNodeAdded(RX::XRNodeState state)
{
    LogNode("node added", state);
}

void ModuleProbe::OnNodeRemoved(RX::XRNodeState state)
{
    LogNode("node removed", state);
}

void ModuleProbe::OnTrackingAcquired(RX::XRNodeState state)
{
    LogNode("acquired", state);
}

void ModuleProbe::OnTrackingLost(RX::XRNodeState state)
{
    LogNode("lost", state);
}

// The first event of each kind is logged with its values, then counted (the Update at `frame` logs
// the counts); planes added and removed and tracking states are few and each is logged.
void ModuleProbe::OnCameraFrame(EXR::FrameReceivedEventArgs args)
{
    // The test sees the count before the increment: the first event finds 0, logs and leaves 1,
    // while later ones only count.
    if (m_CameraFrames++ == 0)
        Log(FormatText("xr camera frame received from %s",
                       args.m_CameraSubsystem != nullptr ? "its subsystem" : "(null)"));
}

void ModuleProbe::OnPointCloud(EXR::PointCloudUpdatedEventArgs args)
{
    if (m_PointClouds++ == 0)
        Log(FormatText("xr point cloud updated from %s",
                       args.m_DepthSubsystem != nullptr ? "its subsystem" : "(null)"));
}

void ModuleProbe::OnPlaneAdded(EXR::PlaneAddedEventArgs args)
{
    // Not limited to the first event, unlike OnPlaneUpdated: each added plane gets its own line as
    // well as being counted.
    ++m_PlanesAdded;
    Log("xr plane added " + PlaneText(args.Plane));
}

void ModuleProbe::OnPlaneUpdated(EXR::PlaneUpdatedEventArgs args)
{
    if (m_PlanesUpdated++ == 0)
        Log("xr plane updated " + PlaneText(args.Plane));
}

void ModuleProbe::OnPlaneRemoved(EXR::PlaneRemovedEventArgs args)
{
    ++m_PlanesRemoved;
    Log("xr plane removed " + PlaneText(args.Plane));
}

void ModuleProbe::OnReferencePoint(EXR::ReferencePointUpdatedEventArgs args)
{
    // The increment happens even when the method returns here, so the total in Update includes the
    // events that were not logged.
    if (m_ReferencePoints++ != 0)
        return;
    const EXR::TrackableId id = args.ReferencePoint.m_Id;
    const RA::Vector3 position = args.ReferencePoint.m_Pose.position;
    const RA::Vector3 previous = args.PreviousPose.position;
    // The new state and position stand beside the previous ones, so the line shows the change
    // itself.
    Log("xr reference point " + IdText(id) + " " + StateName(args.ReferencePoint.m_TrackingState) + " at " +
        Point(position) + " (was " + StateName(args.PreviousTrackingState) + " at " + Point(previous) + ")");
}

void ModuleProbe::OnSessionState(EXR::SessionTrackingStateChangedEventArgs args)
{
    ++m_SessionStates;
    Log(FormatText("xr session tracking state %s", StateName(args.NewState)));
}

// Each member list is included here for its definitions and again below for its registration.
// SCRIPTING_MEMBERS_DEFINE names the class that the list is expanded for.
#define SCRIPTING_MEMBERS_DEFINE ModuleRecord
#include "Managed/Samples/ModuleProbe/ModuleRecord.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ModuleProbe
#include "Managed/Samples/ModuleProbe/ModuleProbe.members.inc"
} // namespace Samples

SCRIPTING_CLASS(Samples::ModuleRecord, Samples::kSamplesNamespace, Samples::kModuleRecordClassName,
                Samples::kSamplesImageName)
{
    // JsonRoundTrip passes this plain record to JsonUtility, so it is marked serializable; the
    // registration of ModuleProbe sets no flags of its own.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ModuleProbe/ModuleRecord.members.inc"
}

SCRIPTING_CLASS(Samples::ModuleProbe, Samples::kSamplesNamespace, Samples::kModuleProbeClassName,
                Samples::kSamplesImageName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Samples/ModuleProbe/ModuleProbe.members.inc"
}
