// The manager cameras' shared helpers (see ManagerSupport.h).

#include "Managed/Vevazuraduz/Managers/ManagerSupport.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTransform.h"
#include "Managed/RazezAraruz.IMGUIModule/IMGUIModule.h"
#include "Managed/Vevazuraduz/Core/CoreTexts.h"
#include "Managed/Vevazuraduz/Utilities/ScreenTextLayout.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Vevazuraduz
{
// Filters a manager's component search down to its direct child cameras, builds its description
// and draws its status line. The child readers take a null array as an empty one. Names and
// descriptions are joined as UTF-8 and turned back into a managed string before they reach the
// layout and the GUI. The status drawer lives in a slot the caller passes in, so the delegate that
// was registered is also the one removed later.
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

scripting::Array* CollectDirectChildCameras(VirtualCameraBase* manager)
{
    scripting::ClassRecord* klass = VirtualCameraBase::ManagedClass();
    // A manager that is not alive gives a zero-length array before any component call is made on
    // it.
    if (!RazezAraruz::Object::IsAlive(manager))
        return scripting::ArrayNew(klass, 0, nullptr);
    scripting::Array* all = manager->GetComponentsInChildren<VirtualCameraBase>(true);
    const std::size_t count = all != nullptr ? scripting::ArrayLength(all) : 0;
    auto** source = all != nullptr ? scripting::ArrayData<VirtualCameraBase*>(all) : nullptr;
    std::size_t kept = 0;
    // The first pass counts, because a managed array has a fixed length; the second fills it in
    // the same order. If the search finds A, G (a camera below A) and B, kept is 2 and the result
    // is {A, B}.
    for (std::size_t i = 0; i < count; ++i)
        if (IsDirectChildCamera(manager, source[i]))
            ++kept;
    scripting::Array* children = scripting::ArrayNew(klass, static_cast<std::intptr_t>(kept), nullptr);
    if (children == nullptr)
        return nullptr;
    auto** target = scripting::ArrayData<VirtualCameraBase*>(children);
    std::size_t next = 0;
    // next < kept bounds the writes to the allocated length, whatever the second round of tests
    // answers.
    for (std::size_t i = 0; i < count && next < kept; ++i)
        if (IsDirectChildCamera(manager, source[i]))
            target[next++] = source[i];
    return children;
}

bool IsDirectChildCamera(VirtualCameraBase* manager, VirtualCameraBase* camera)
{
    // Liveness comes first, since the lines below call get_transform on both. A grandchild fails
    // the parent test, and a root camera fails because its parent is null.
    if (!RazezAraruz::Object::IsAlive(manager) || !RazezAraruz::Object::IsAlive(camera) || camera == manager)
        return false;
    RazezAraruz::Transform* parent = camera->get_transform()->get_parent();
    return parent != nullptr && parent == manager->get_transform();
}

std::int32_t ChildCount(scripting::Array* children)
{
    return children != nullptr ? static_cast<std::int32_t>(scripting::ArrayLength(children)) : 0;
}
VirtualCameraBase* ChildAt(scripting::Array* children, std::int32_t index)
{
    // A null array counts as zero entries, so this range test also keeps ArrayData from being
    // called on null.
    if (index < 0 || index >= ChildCount(children))
        return nullptr;
    return scripting::ArrayData<VirtualCameraBase*>(children)[index];
}

scripting::String* ManagerDescription(CameraBlend* blend, IVirtualCamera* child)
{
    if (blend != nullptr)
        return blend->get_Description();
    if (child == nullptr)
        return scripting::StringNew(kNoCameraPlaceholder);
    const std::string text = std::string(kBlendNameOpening) + Utf8(child->Name()) + kBlendNameClosing;
    return scripting::StringNew(text.c_str());
}

bool IsChildOrBlended(IVirtualCamera* camera, IVirtualCamera* child, CameraBlend* blend)
{
    // Without this test a null camera would equal a null child and count as a match.
    if (camera == nullptr)
        return false;
    if (camera == child)
        return true;
    return blend != nullptr && (camera == blend->CameraA || camera == blend->CameraB);
}

void DrawManagerStatus(VirtualCameraBase* manager, bool show)
{
    if (!show)
    {
        ScreenTextLayout::ReleaseScreenRect(manager);
        return;
    }
    IVirtualCamera* self = manager->AsInterface();
    const std::string line = Utf8(self->Name()) + kManagerStatusSeparator + Utf8(self->Description());
    scripting::String* text = scripting::StringNew(line.c_str());
    RazezAraruz::GUISkin* skin = RazezAraruz::GUI::get_skin();
    RazezAraruz::GUIStyle* style = skin != nullptr ? skin->get_box() : nullptr;
    const RazezAraruz::Rect rect = ScreenTextLayout::GetScreenRect(manager, text, style);
    if (style == nullptr || (rect.m_Width == 0.0f && rect.m_Height == 0.0f))
        return; // logged by the layout: nothing to draw into
    RazezAraruz::GUI::Label(rect, text, style);
}

void HookStatusDrawer(VirtualCameraBase* manager, scripting::ClassRecord* klass, const char* method,
                      scripting::Action** drawer, bool hook)
{
    if (*drawer == nullptr && hook)
    {
        scripting::MethodRecord* record = scripting::ClassGetMethodFromName(klass, method, 0);
        // If the method is not found, *drawer stays null, nothing is hooked and the next hook call
        // looks again.
        if (record != nullptr)
            *drawer = static_cast<scripting::Action*>(
                scripting::DelegateNew(scripting::Action::ManagedClass(), manager, record, nullptr));
    }
    if (*drawer == nullptr)
        return;
    // Removing before adding keeps one registration when hook is true twice in a row; with hook
    // false the removal is the whole job.
    ScreenTextLayout::RemoveScreenTextHandler(*drawer);
    if (hook)
        ScreenTextLayout::AddScreenTextHandler(*drawer);
}
} // namespace Vevazuraduz
