// CameraExtension (see CameraExtension.h).

#include "Managed/Vevazuraduz/Core/CameraExtension.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Ties an extension component to the virtual camera on its own object and keeps one managed record
// per camera for it. Awake and OnDestroy dispatch through the virtual ConnectToCamera;
// ConnectToCameraBody finds the camera, adds or removes the extension and drops m_ExtraState.
// PerCameraStateOf rebuilds that map on demand, and AllPerCameraStatesOf reads it without creating
// it. Both check a record's class before handing it out, because callers cast the result without a
// test.
bool IsInstanceOf(scripting::Object* object, scripting::ClassRecord* klass)
{
    return object != nullptr && object->m_Class != nullptr &&
           scripting::ClassIsSubclassOf(object->m_Class, klass, false);
}
// The record must not be null, since its class is read at once; a missing class on either side
// prints as "?".
void LogRecordMismatch(scripting::Object* record, scripting::ClassRecord* klass)
{
    std::string text = "CameraExtension: a per-camera record of class ";
    text += record->m_Class != nullptr ? record->m_Class->m_Name : std::string("?");
    text += " is not a ";
    text += klass != nullptr ? klass->m_Name : std::string("?");
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
} // namespace

VirtualCameraBase* CameraExtension::get_VirtualCamera()
{
    // A cached camera that has been destroyed is searched for again, but only while this component
    // is alive; otherwise the answer is null. A null result is not final, as the next call
    // searches anew.
    if (m_VirtualCamera == nullptr || !RazezAraruz::Object::IsAlive(m_VirtualCamera))
        m_VirtualCamera = RazezAraruz::Object::IsAlive(this) ? GetComponent<VirtualCameraBase>() : nullptr;
    return m_VirtualCamera;
}
void CameraExtension::Awake()
{
    ConnectToCamera(true);
}
void CameraExtension::OnDestroy()
{
    ConnectToCamera(false);
}
void CameraExtension::ConnectToCameraBody(bool connect)
{
    VirtualCameraBase* camera = get_VirtualCamera();
    // Only connecting without a camera is an error; disconnecting without one passes silently, as
    // the camera may already be gone.
    if (connect && camera == nullptr)
    {
        std::string name;
        // The object's name is read only while this component is alive; failing that, the message
        // starts with the fixed text.
        if (RazezAraruz::GameObject* object = RazezAraruz::Object::IsAlive(this) ? get_gameObject() : nullptr)
            scripting::StringToUtf8(object->get_name(), name);
        name += kExtensionWithoutCameraText;
        RazezAraruz::Debug::LogError(scripting::StringNew(name.c_str()));
    }
    if (camera != nullptr)
    {
        if (connect)
            camera->AddExtension(this);
        else
            camera->RemoveExtension(this);
    }
    // Done even when no camera was found, so records made before a connect or disconnect are not
    // carried past it.
    m_ExtraState = nullptr;
}
void CameraExtension::OnTargetWarpedBody(RazezAraruz::Transform*, Vector3) {}
void CameraExtension::RunPostStageCallback(VirtualCameraBase* camera, PipelineStage stage, CameraState& state,
                                           float deltaTime)
{
    // The base kind is abstract, so the table slot may be empty. Calling through it would jump to
    // null; instead an error is logged on each such call and the state is left as it was.
    if (Virtuals().PostStageCallback == nullptr)
    {
        RazezAraruz::Debug::LogError(
            scripting::StringNew("CameraExtension: the extension kind has no post-stage callback"));
        return;
    }
    PostStageCallback(camera, stage, state, deltaTime);
}

scripting::Object* CameraExtension::PerCameraStateOf(IVirtualCamera* camera, scripting::ClassRecord* klass)
{
    if (camera == nullptr || klass == nullptr)
        return nullptr;
    if (m_ExtraState == nullptr)
        m_ExtraState = ExtraStateMap::New();
    scripting::Object* record = nullptr;
    if (!m_ExtraState->TryGetValue(camera, record))
    {
        record = scripting::ObjectNewConstructed(klass, nullptr);
        // A record that could not be made is not stored, so the map holds no null from here and
        // the mismatch log below can read the record's class.
        if (record == nullptr)
            return nullptr;
        m_ExtraState->Add(camera, record);
    }
    // A mismatch arises when one camera is asked for under two classes: the first request's record
    // stays in the map and the second gets null. A record of a derived class passes.
    if (!IsInstanceOf(record, klass))
    {
        LogRecordMismatch(record, klass);
        return nullptr;
    }
    return record;
}
ExtraStateList* CameraExtension::AllPerCameraStatesOf(scripting::ClassRecord* klass)
{
    // The list is made before the map is tested, so a caller gets an empty list when no record
    // exists yet.
    ExtraStateList* list = ExtraStateList::New();
    if (m_ExtraState == nullptr)
        return list;
    ExtraStateMap::Enumerator entries = m_ExtraState->GetEnumerator();
    while (entries.MoveNext())
    {
        if (IsInstanceOf(entries.m_Value, klass))
            list->Add(entries.m_Value);
        else if (entries.m_Value != nullptr)
            LogRecordMismatch(entries.m_Value, klass);
    }
    return list;
}

#define SCRIPTING_MEMBERS_DEFINE CameraExtension
#include "Managed/Vevazuraduz/Core/CameraExtension.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::CameraExtension, Vevazuraduz::kVevazuraduzNamespace, "CameraExtension",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::CameraExtension;
    // Flagged abstract in the runtime as well, since a usable kind has to supply the post-stage
    // callback.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/CameraExtension.members.inc"
}
