#pragma once
// Vevazuraduz.FixedStateCamera: the smallest IVirtualCamera, a frozen state under a name; blends use
// it as an endpoint (a snapshot of a blend in progress, the previous camera's last state). SetState
// replaces the state; Name, Priority, LookAt, Follow and State read and write its fields; Description
// is empty, CameraObject and ParentCamera none, IsValid true, IsChildLive false, and the update and
// transition members do nothing.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/IVirtualCamera.h"

namespace Vevazuraduz
{
struct FixedStateCamera : scripting::Object
{
    SCRIPTING_OBJECT(FixedStateCamera, scripting::Object)
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Core/FixedStateCamera.members.inc"

    static FixedStateCamera* New(CameraState state, scripting::String* name);
};
} // namespace Vevazuraduz
