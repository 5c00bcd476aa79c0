// RazezAraruz.SendMouseEvents and its HitInfo (CoreModuleMouseEvents.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleMouseEvents.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleCamera.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTimeInput.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz
{
namespace
{
struct SendMouseEventsStatics
{
    bool s_MouseUsed;
    scripting::Array* s_LastHit;      // HitInfo[3]
    scripting::Array* s_MouseDownHit; // HitInfo[3]
    scripting::Array* s_CurrentHit;   // HitInfo[3]
    scripting::Array* s_Cameras;      // Camera[], as many as the engine has
};

SendMouseEventsStatics& Statics()
{
    return *scripting::StaticsOf<SendMouseEvents, SendMouseEventsStatics>();
}

void StaticConstructor()
{
    SendMouseEventsStatics& statics = Statics();
    scripting::ClassRecord* hitClass = scripting::ManagedClassOf<HitInfo>::Get();
    statics.s_LastHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
    statics.s_MouseDownHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
    statics.s_CurrentHit = scripting::ArrayNew(hitClass, SendMouseEvents::kHitKinds, nullptr);
}

HitInfo& At(scripting::Array* hits, std::int32_t kind)
{
    return *static_cast<HitInfo*>(scripting::ArrayElementAddress(hits, static_cast<std::size_t>(kind)));
}

bool ValidKind(std::int32_t kind)
{
    return kind >= 0 && kind < SendMouseEvents::kHitKinds;
}

void Send(HitInfo& hit, const char* message)
{
    hit.SendMessage(scripting::StringNew(message));
}
} // namespace

bool HitInfo::op_Implicit(HitInfo hit)
{
    return Object::IsAlive(hit.target) && Object::IsAlive(hit.camera);
}

bool HitInfo::Compare(HitInfo a, HitInfo b)
{
    return Object::CompareBaseObjects(a.target, b.target) && Object::CompareBaseObjects(a.camera, b.camera);
}

void HitInfo::SendMessage(scripting::String* name)
{
    if (target == nullptr)
        scripting::RaiseNullReference();
    target->SendMessage(name, nullptr, SendMessageOptions::DontRequireReceiver);
}

void SendMouseEvents::SendEvents(std::int32_t kind, HitInfo hit)
{
    if (!ValidKind(kind))
        return;
    SendMouseEventsStatics& statics = Statics();
    HitInfo& pressed = At(statics.s_MouseDownHit, kind);
    HitInfo& last = At(statics.s_LastHit, kind);
    if (Input::GetMouseButtonDown(0))
    {
        if (HitInfo::op_Implicit(hit))
        {
            pressed = hit;
            Send(pressed, kMouseDownMessage);
        }
    }
    else if (!Input::GetMouseButton(0))
    {
        if (HitInfo::op_Implicit(pressed))
        {
            if (HitInfo::Compare(hit, pressed))
                Send(pressed, kMouseClickMessage);
            Send(pressed, kMouseUpMessage);
            pressed = HitInfo{};
        }
    }
    else if (HitInfo::op_Implicit(pressed))
        Send(pressed, kMouseDragMessage);

    if (HitInfo::Compare(hit, last))
    {
        if (HitInfo::op_Implicit(hit))
            Send(hit, kMouseOverMessage);
    }
    else
    {
        if (HitInfo::op_Implicit(last))
            Send(last, kMouseExitMessage);
        if (HitInfo::op_Implicit(hit))
        {
            Send(hit, kMouseEnterMessage);
            Send(hit, kMouseOverMessage);
        }
    }
    last = hit;
}

void SendMouseEvents::DoSendMouseEvents(std::int32_t)
{
    SendMouseEventsStatics& statics = Statics();
    Input::get_mousePosition();
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        At(statics.s_CurrentHit, kind) = HitInfo{};
    // The cameras' hit tests come with the cameras' bindings; until then no camera is asked.
    for (std::int32_t kind = 0; kind < kHitKinds; ++kind)
        SendEvents(kind, At(statics.s_CurrentHit, kind));
    statics.s_MouseUsed = false;
}

void SendMouseEvents::SetMouseMoved()
{
    Statics().s_MouseUsed = true;
}

HitInfo SendMouseEvents::GetLastHit(std::int32_t kind)
{
    return ValidKind(kind) ? At(Statics().s_LastHit, kind) : HitInfo{};
}

HitInfo SendMouseEvents::GetMouseDownHit(std::int32_t kind)
{
    return ValidKind(kind) ? At(Statics().s_MouseDownHit, kind) : HitInfo{};
}

bool SendMouseEvents::GetMouseUsed()
{
    return Statics().s_MouseUsed;
}
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::HitInfo, "RazezAraruz", "HitInfo", RazezAraruz::kCoreModuleFileName)
{
    SCRIPTING_FIELD(target);
    SCRIPTING_FIELD(camera);
    builder.Method<&RazezAraruz::HitInfo::op_Implicit>("op_Implicit");
    builder.Method<&RazezAraruz::HitInfo::Compare>("Compare");
    builder.Method<&RazezAraruz::HitInfo::SendMessage>("SendMessage");
}

SCRIPTING_CLASS(RazezAraruz::SendMouseEvents, "RazezAraruz", "SendMouseEvents",
                RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::SendMouseEventsStatics;
    scripting::StaticField<&SendMouseEventsStatics::s_MouseUsed>(builder, "s_MouseUsed",
                                                                 scripting::kFieldPrivate);
    scripting::StaticField<&SendMouseEventsStatics::s_LastHit>(builder, "s_LastHit",
                                                               scripting::kFieldPrivate);
    scripting::StaticField<&SendMouseEventsStatics::s_MouseDownHit>(builder, "s_MouseDownHit",
                                                                    scripting::kFieldPrivate);
    scripting::StaticField<&SendMouseEventsStatics::s_CurrentHit>(builder, "s_CurrentHit",
                                                                  scripting::kFieldPrivate);
    scripting::StaticField<&SendMouseEventsStatics::s_Cameras>(builder, "s_Cameras",
                                                               scripting::kFieldPrivate);
    builder.Method<&RazezAraruz::StaticConstructor>(".cctor", scripting::kMethodPrivate);
    SCRIPTING_METHOD(DoSendMouseEvents);
    SCRIPTING_METHOD(SetMouseMoved);
    SCRIPTING_METHOD(SendEvents, scripting::kMethodPrivate);
}
