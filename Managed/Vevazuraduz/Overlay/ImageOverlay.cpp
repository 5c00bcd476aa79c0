// ImageOverlay and its per-brain canvas records (see ImageOverlay.h).

#include "Managed/Vevazuraduz/Overlay/ImageOverlay.h"

#include <cmath>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleApplication.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleEvents.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMath.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.UI/Core/RectMask2D.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraRegistry.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Collections.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
namespace RA = RazezAraruz;
using RA::Mathf;
using RA::Vector2;
using RA::Vector3;
using BrainCallback = BrainUpdatedEvent::Callback;

// Draws a picture over the screen for a virtual camera, on a canvas kept under each brain that
// needs it. In the Final stage the overlay adds itself to the camera state; once a brain has
// updated, a static handler reads that brain's last applied state and lays out the overlays it
// finds there, using their weights as opacity. A second handler, one per connected overlay,
// switches the canvas on or off. Both reach the canvas through FindCanvas, which finds, adopts or
// builds it. Canvases carry a name made from the overlay's game object, so they can be recognised
// without their records.
bool Alive(RA::Object* object)
{
    return object != nullptr && RA::Object::op_Implicit(object);
}

// A delegate of the brain-updated event over the named method of the class (static when target is null).
BrainCallback* BrainDelegate(scripting::Object* target, const char* method)
{
    // The method is looked up by its name text and one parameter, so renaming a handler means
    // changing the string at its call too. A failed lookup gives null, and the callers then
    // register nothing.
    scripting::MethodRecord* record =
        scripting::ClassGetMethodFromName(ImageOverlay::ManagedClass(), method, 1);
    if (record == nullptr)
        return nullptr;
    return static_cast<BrainCallback*>(
        scripting::DelegateNew(BrainCallback::ManagedClass(), target, record, nullptr));
}

// True when the camera exists and renders the layer.
bool RendersLayer(RA::Camera* camera, std::int32_t layer)
{
    if (!Alive(camera) || layer < 0 || layer > 31)
        return false;
    // The shift is done unsigned because layer 31 reaches the sign bit. Layer 5 tests the mask
    // against 32.
    return (camera->get_cullingMask() & static_cast<std::int32_t>(1u << static_cast<unsigned>(layer))) != 0;
}

// A new game object of the name holding a rect transform in place of its transform.
RA::GameObject* NewRectObject(const char* name)
{
    scripting::SystemType* type = scripting::ClassGetSystemType(RA::RectTransform::ManagedClass());
    // The array's element class is taken from the type object itself, giving a one-entry array of
    // types for the constructor.
    scripting::Array* types = scripting::ArrayNew(scripting::ObjectGetClass(type), 1, nullptr);
    scripting::ArraySetReference(types, 0, type);
    auto* object = static_cast<RA::GameObject*>(scripting::ObjectNew(RA::GameObject::ManagedClass()));
    object->ConstructWithComponents(scripting::StringNew(name), types);
    return object;
}

// Null when the object's transform is not a rect transform, so callers that cannot be sure have to
// test the result.
RA::RectTransform* RectOf(RA::GameObject* object)
{
    return static_cast<RA::RectTransform*>(
        scripting::ObjectIsInstance(object->get_transform(), RA::RectTransform::ManagedClass()));
}

bool NameIs(RA::Object* object, scripting::String* name)
{
    return scripting::collections::StringsEqual(object->get_name(), name);
}
} // namespace

// Attaches the range first and the tooltip second, and returns what the tooltip call returns, so a
// member declaration can go on chaining from it.
scripting::FieldRecord& OverlayRangedField(scripting::FieldRecord& field, float min, float max,
                                           const char* help)
{
    scripting::AddAttribute<RA::FieldRangeAttribute>(field, min, max);
    return scripting::AddAttribute<RA::FieldTooltipAttribute>(field, help);
}

// An empty record counts as having no live canvas, viewport or image, which is what makes
// FindCanvas build them.
void OverlayCanvas::Construct()
{
    m_CanvasObject = nullptr;
    m_Brain = nullptr;
    m_Viewport = nullptr;
    m_RawImage = nullptr;
}

void ImageOverlay::Construct()
{
    m_ShowOverlay = true;
    m_OverlayImage = nullptr;
    m_AspectMode = OverlayAspectMode::FitInside;
    m_Opacity = 1.0f;
    m_ScreenOffset = Vector2{0.0f, 0.0f};
    m_ScreenRotation = Vector3{0.0f, 0.0f, 0.0f};
    m_ScreenScale = Vector2{1.0f, 1.0f};
    m_UniformScale = true;
    m_LeaveCameraPose = false;
    m_Wipe = 0.0f;
    // The list stays null until FindCanvas first has to create a record, so readers of it test for
    // null.
    m_CanvasInfo = nullptr;
}

void ImageOverlay::PostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                     float)
{
    // The overlay is added once per evaluation: only for its own camera, and only in the Final
    // stage.
    if (camera == nullptr || camera != get_VirtualCamera() || stage != PipelineStage::Final || !m_ShowOverlay)
        return;
    // This entry is the sole link to LayoutBlendedImages. Weight 1 is the full share of one
    // camera; the layout uses whatever weight the brain's applied state holds by then.
    state.AddCustom(WeightedObject{this, 1.0f});
    // The flags are added with OR, so hints already set on the state are kept.
    if (m_LeaveCameraPose)
        state.BlendFlags =
            state.BlendFlags | BlendHintFlags::IgnorePosition | BlendHintFlags::IgnoreOrientation;
}

void ImageOverlay::ConnectOverlayToCamera(bool connect)
{
    ConnectToCameraBody(connect);
    BrainUpdatedEvent* event = VirtualCameraRegistry::get_BrainUpdatedEvent();
    if (BrainCallback* callback = BrainDelegate(this, "OnBrainUpdated"))
    {
        // Removing before adding keeps a repeated connect from leaving two registrations, which
        // would run the handler twice per update. On disconnect the removal alone remains.
        event->RemoveListener(callback);
        if (connect)
            event->AddListener(callback);
    }
    if (!connect)
        DestroyCanvases();
}

void ImageOverlay::OnBrainUpdated(RedarudizedAdude* brain)
{
    if (!Alive(brain) || !RA::Object::IsAlive(this))
        return;
    VirtualCameraBase* camera = get_VirtualCamera();
    // Four conditions must hold: the component is enabled, the overlay is switched on, a camera
    // exists and that camera is live. The layer test below can only turn the result off.
    bool show = get_enabled() && m_ShowOverlay && camera != nullptr &&
                VirtualCameraRegistry::get_Instance()->IsLive(camera->AsInterface());
    if (!RendersLayer(brain->get_OutputCamera(), get_gameObject()->get_layer()))
        show = false;
    // Passing show as the create flag means a hidden overlay never builds a canvas; one that
    // already exists is still found and switched off.
    OverlayCanvas* record = FindCanvas(brain, show);
    if (record != nullptr && Alive(record->m_CanvasObject))
        record->m_CanvasObject->SetActive(show);
}

void ImageOverlay::LayoutBlendedImages(RedarudizedAdude* brain)
{
    if (!Alive(brain))
        return;
    const CameraState state = brain->get_LastAppliedState();
    RA::Camera* output = brain->get_OutputCamera();
    // The state may carry entries from other sources, so each object is checked for its class
    // before use. During a blend several overlays can be listed, and each is laid out on its own
    // canvas with its own weight.
    for (std::int32_t i = 0; i < state.CustomCount; ++i)
    {
        const WeightedObject entry = state.GetCustom(i);
        auto* overlay = static_cast<ImageOverlay*>(
            scripting::ObjectIsInstance(entry.m_Object, ImageOverlay::ManagedClass()));
        if (overlay == nullptr || !Alive(overlay))
            continue;
        // If the output camera does not render the overlay's layer, nothing is built, but an
        // existing canvas is still laid out. Hiding it is left to OnBrainUpdated.
        const bool show = RendersLayer(output, overlay->get_gameObject()->get_layer());
        if (OverlayCanvas* record = overlay->FindCanvas(brain, show))
            overlay->LayoutImage(record, entry.m_Weight);
    }
}

void ImageOverlay::RegisterBlendingHandler()
{
    BrainUpdatedEvent* event = VirtualCameraRegistry::get_BrainUpdatedEvent();
    // The null target makes this a static delegate: one registration serves all overlays. Removing
    // it first makes repeated calls harmless.
    if (BrainCallback* callback = BrainDelegate(nullptr, "LayoutBlendedImages"))
    {
        event->RemoveListener(callback);
        event->AddListener(callback);
    }
}

scripting::String* ImageOverlay::get_CanvasObjectName()
{
    // The instance ID keeps overlays on different game objects apart under one brain. FindCanvas
    // and DestroyCanvases both match on this exact text, so it must be built the same way in each
    // case.
    const std::string name =
        std::string(kOverlayCanvasPrefix) + std::to_string(get_gameObject()->GetInstanceID());
    return scripting::StringNew(name.c_str());
}

// With create false this is a pure lookup that may return null or a record whose objects are gone.
// With create true the brain must be alive, since its transform is read, and a record always comes
// back, though its canvas may still be incomplete if the build failed.
OverlayCanvas* ImageOverlay::FindCanvas(RedarudizedAdude* brain, bool create)
{
    OverlayCanvas* record = nullptr;
    if (m_CanvasInfo != nullptr)
    {
        for (std::int32_t i = 0; i < m_CanvasInfo->GetCount() && record == nullptr; ++i)
        {
            auto* entry = static_cast<OverlayCanvas*>(m_CanvasInfo->GetItem(i));
            if (entry != nullptr && RA::Object::op_Equality(entry->m_Brain, brain))
                record = entry;
        }
    }
    if (!create)
        return record;
    if (record == nullptr)
    {
        record = static_cast<OverlayCanvas*>(scripting::ObjectNew(OverlayCanvas::ManagedClass()));
        record->Construct();
        record->m_Brain = brain;
        // A canvas made before (by this overlay under this brain) is adopted again.
        scripting::String* name = get_CanvasObjectName();
        RA::Transform* parent = brain->get_transform();
        const std::int32_t children = parent->get_childCount();
        // The loop ends at the first match. If the adopted tree lacks its mask or image, that
        // field stays null and the check further down rebuilds the tree.
        for (std::int32_t i = 0; i < children && record->m_CanvasObject == nullptr; ++i)
        {
            RA::Transform* child = parent->GetChild(i);
            if (child == nullptr ||
                scripting::ObjectIsInstance(child, RA::RectTransform::ManagedClass()) == nullptr ||
                !NameIs(child->get_gameObject(), name))
                continue;
            record->m_CanvasObject = child->get_gameObject();
            if (auto* mask = record->m_CanvasObject->GetComponentInChildren<RA::UI::RectMask2D>(true))
                record->m_Viewport = mask->get_rectTransform();
            record->m_RawImage = record->m_CanvasObject->GetComponentInChildren<RA::UI::RawImage>(true);
        }
        if (m_CanvasInfo == nullptr)
            m_CanvasInfo = OverlayCanvasList::New();
        // The record is listed before its canvas is built, so a failed build is retried on the
        // same record and no duplicate is added for the brain.
        m_CanvasInfo->Add(record);
    }
    // Also runs for records found in the list, so a canvas destroyed from outside is replaced at
    // the next lookup that asks for creation.
    if (!Alive(record->m_CanvasObject) || !Alive(record->m_Viewport) || !Alive(record->m_RawImage))
        BuildCanvas(record);
    return record;
}

void ImageOverlay::BuildCanvas(OverlayCanvas* record)
{
    if (record == nullptr || !Alive(record->m_Brain))
        return;
    // A half-made tree left by an earlier build is replaced whole.
    if (Alive(record->m_CanvasObject))
        RA::Object::Destroy(record->m_CanvasObject);
    record->m_CanvasObject = nullptr;
    record->m_Viewport = nullptr;
    record->m_RawImage = nullptr;

    scripting::String* name = get_CanvasObjectName();
    std::string canvasName;
    scripting::StringToUtf8(name, canvasName);
    RA::GameObject* canvasObject = NewRectObject(canvasName.c_str());
    canvasObject->set_hideFlags(static_cast<RA::HideFlags>(kOverlayCanvasHideFlags));
    canvasObject->set_layer(get_gameObject()->get_layer());
    // Being a child of the brain is what lets FindCanvas adopt the canvas and DestroyCanvases find
    // it again.
    canvasObject->get_transform()->SetParent(record->m_Brain->get_transform());
    auto* canvas = canvasObject->AddComponent<RA::Canvas>();
    if (canvas != nullptr)
        canvas->set_renderMode(RA::RenderMode::ScreenSpaceOverlay);

    // The viewport sits between canvas and image: its mask cuts the picture to the camera's
    // rectangle and to the wipe.
    RA::GameObject* viewportObject = NewRectObject(kOverlayViewportName);
    viewportObject->get_transform()->SetParent(canvasObject->get_transform());
    auto* mask = viewportObject->AddComponent<RA::UI::RectMask2D>();

    RA::GameObject* imageObject = NewRectObject(kOverlayImageName);
    imageObject->get_transform()->SetParent(viewportObject->get_transform());
    // The graphic is drawn through its canvas renderer.
    imageObject->AddComponent<RA::CanvasRenderer>();
    auto* image = imageObject->AddComponent<RA::UI::RawImage>();

    // Stored before the check, so that after a failure the next build finds this partial tree and
    // destroys it.
    record->m_CanvasObject = canvasObject;
    if (canvas == nullptr || mask == nullptr || image == nullptr)
    {
        // The interface framework is not loaded: nothing is drawn, and the next lookup tries again.
        RA::Debug::LogError(scripting::StringNew("ImageOverlay: the overlay canvas could not be made"));
        return;
    }
    record->m_Viewport = RectOf(viewportObject);
    record->m_RawImage = image;
}

// Searches the active brains' children by name instead of going through the records, so canvases
// without a record are removed too. If the overlay itself is no longer alive no name can be made,
// and only the record list is cleared.
void ImageOverlay::DestroyCanvases()
{
    VirtualCameraRegistry* registry = VirtualCameraRegistry::get_Instance();
    scripting::String* name = RA::Object::IsAlive(this) ? get_CanvasObjectName() : nullptr;
    for (std::int32_t i = 0; name != nullptr && i < registry->get_BrainCount(); ++i)
    {
        RA::MonoBehaviour* brain = registry->GetActiveBrain(i);
        if (!Alive(brain))
            continue;
        RA::Transform* parent = brain->get_transform();
        for (std::int32_t c = 0; c < parent->get_childCount(); ++c)
        {
            RA::Transform* child = parent->GetChild(c);
            if (child != nullptr &&
                scripting::ObjectIsInstance(child, RA::RectTransform::ManagedClass()) != nullptr &&
                NameIs(child->get_gameObject(), name))
                RA::Object::Destroy(child->get_gameObject());
        }
    }
    if (m_CanvasInfo != nullptr)
        m_CanvasInfo->Clear();
}

void ImageOverlay::LayoutImage(OverlayCanvas* record, float opacity)
{
    if (record == nullptr || !Alive(record->m_RawImage) || !Alive(record->m_Viewport))
        return;
    const float screenWidth = static_cast<float>(RA::Screen::get_width());
    const float screenHeight = static_cast<float>(RA::Screen::get_height());
    // The whole screen is the fallback when the brain has no live output camera.
    RA::Rect r{0.0f, 0.0f, screenWidth, screenHeight};
    if (Alive(record->m_Brain))
    {
        if (RA::Camera* output = record->m_Brain->get_OutputCamera(); Alive(output))
            r = output->get_pixelRect();
    }
    // Moves the origin from the screen's corner to its centre, where the canvas measures from. A
    // full 1920 by 1080 rectangle starts at -960, -540 and has its centre at 0, 0.
    r.m_XMin -= screenWidth / 2.0f;
    r.m_YMin -= screenHeight / 2.0f;

    // The wipe narrows the viewport from one side. At 0.5 on a width of 1920 it is 960: the
    // viewport becomes 960 wide and moves 480 right, covering 0 to 960. A negative value keeps the
    // left part, and 1 or -1 leaves no width.
    const float wipe = Mathf::Clamp(m_Wipe, -1.0f, 1.0f) * r.m_Width;
    const float centreX = r.m_XMin + r.m_Width / 2.0f;
    const float centreY = r.m_YMin + r.m_Height / 2.0f;
    RA::RectTransform* viewport = record->m_Viewport;
    viewport->set_localPosition(Vector3{centreX + wipe / 2.0f, centreY, 0.0f});
    viewport->set_localRotation(RA::Quaternion::get_identity());
    viewport->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
    viewport->ForceUpdateRectTransforms();
    viewport->set_sizeDelta(Vector2{r.m_Width - std::fabs(wipe), r.m_Height});

    Vector2 scale{1.0f, 1.0f};
    RA::Texture* texture = Alive(m_OverlayImage) ? m_OverlayImage : nullptr;
    if (texture != nullptr)
    {
        const float imageWidth = static_cast<float>(texture->get_width());
        const float imageHeight = static_cast<float>(texture->get_height());
        // Guards the divisions below; with an empty image or rectangle the scale stays at 1.
        if (imageWidth > 0.0f && imageHeight > 0.0f && r.m_Width > 0.0f && r.m_Height > 0.0f)
        {
            // The image's aspect divided by the rectangle's. A square image on 1920 by 1080 gives
            // 0.5625: FitInside scales x to 0.5625, so it shows 1080 by 1080, while FillAndCrop
            // scales y by about 1.78 to 1920 by 1920 and the mask cuts the excess. Above 1 the
            // image is the wider one and the other axis is changed.
            const float f = (r.m_Height * imageWidth) / (r.m_Width * imageHeight);
            switch (m_AspectMode)
            {
                case OverlayAspectMode::FitInside:
                    if (f >= 1.0f)
                        scale.y /= f;
                    else
                        scale.x *= f;
                    break;
                case OverlayAspectMode::FillAndCrop:
                    if (f >= 1.0f)
                        scale.x *= f;
                    else
                        scale.y /= f;
                    break;
                case OverlayAspectMode::StretchToScreen:
                    break;
            }
        }
    }
    scale.x *= m_ScreenScale.x;
    // With uniform scale on, the y setting is ignored and x drives both axes.
    scale.y *= m_UniformScale ? m_ScreenScale.x : m_ScreenScale.y;

    record->m_RawImage->set_texture(texture);
    // The overlay's own opacity times its blend weight: 0.5 at weight 0.4 draws at 0.2.
    record->m_RawImage->set_color(RA::Color{1.0f, 1.0f, 1.0f, m_Opacity * opacity});

    RA::RectTransform* image = RectOf(record->m_RawImage->get_gameObject());
    if (image == nullptr)
        return;
    // Offsets are fractions of the rectangle, so 0.25 on a width of 1920 moves the image 480.
    // Subtracting half the wipe cancels the viewport's shift, so the picture stands still while
    // its visible part changes.
    image->set_localPosition(
        Vector3{r.m_Width * m_ScreenOffset.x - wipe / 2.0f, r.m_Height * m_ScreenOffset.y, 0.0f});
    image->set_localRotation(RA::Quaternion::Euler(m_ScreenRotation));
    image->set_localScale(Vector3{scale.x, scale.y, 0.0f});
    image->ForceUpdateRectTransforms();
    // The image gets the full rectangle as its size; its aspect comes from the scale set above
    // alone.
    image->set_sizeDelta(Vector2{r.m_Width, r.m_Height});
}

// Each member list is included here to define the members and again below to register them, so
// both uses follow the one list.
#define SCRIPTING_MEMBERS_DEFINE OverlayCanvas
#include "Managed/Vevazuraduz/Overlay/OverlayCanvas.members.inc"
#define SCRIPTING_MEMBERS_DEFINE ImageOverlay
#include "Managed/Vevazuraduz/Overlay/ImageOverlay.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::OverlayAspectMode, Vevazuraduz::kVevazuraduzNamespace, "OverlayAspectMode",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // The numbers are written out by hand, so a new or reordered mode has to be entered here as
    // well as in the enum.
    builder.Value("FitInside", 0);
    builder.Value("FillAndCrop", 1);
    builder.Value("StretchToScreen", 2);
}
SCRIPTING_CLASS(Vevazuraduz::OverlayCanvas, Vevazuraduz::kVevazuraduzNamespace, "OverlayCanvas",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Overlay/OverlayCanvas.members.inc"
}
SCRIPTING_CLASS(Vevazuraduz::ImageOverlay, Vevazuraduz::kVevazuraduzNamespace, "ImageOverlay",
                Vevazuraduz::kVevazuraduzFileName)
{
    using namespace Vevazuraduz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Overlay/ImageOverlay.members.inc"
}
