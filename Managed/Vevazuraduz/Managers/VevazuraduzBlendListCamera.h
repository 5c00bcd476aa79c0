#pragma once
// Vevazuraduz.VevazuraduzBlendListCamera: a manager camera whose output is its child cameras played
// as a sequence. Each instruction names a direct child, how long to hold it and how to blend to it;
// going live (OnTransitionIn) restarts at the first instruction, which is always a cut, and the
// sequence advances by Time.time, staying on the last child for ever. Until it has gone live the
// camera has no child (activation time −1). An inactive child named by the current instruction is
// activated and updated before use; a destroyed one is skipped.
//
// The child list is the cameras whose transforms are direct children of this one (inactive ones
// included), rebuilt when the children change; instructions naming any other camera lose it at the
// next rebuild. Holds below 0 count as 0. A reset frame (deltaTime < 0) during a blend finishes it.
//
// With m_ShowStatusText the camera's name, ": " and its description are drawn in the shared status
// text layout.
//
// Threads: main thread.

#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
// One step of the sequence (the camera's nested Instruction record).
struct BlendListInstruction
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/BlendListInstruction.members.inc"
};

struct VevazuraduzBlendListCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzBlendListCamera, VirtualCameraBase)
    using Instruction = BlendListInstruction;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/VevazuraduzBlendListCamera.members.inc"

    std::int32_t InstructionCount();
    Instruction* InstructionAt(std::int32_t index);
    std::int32_t CurrentInstruction() const
    {
        return m_CurrentInstruction;
    }
};
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::BlendListInstruction)
