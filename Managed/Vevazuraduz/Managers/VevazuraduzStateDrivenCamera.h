#pragma once
// Vevazuraduz.VevazuraduzStateDrivenCamera: a manager camera that shows the direct child chosen by the
// current state of an animator's layer. Instructions map full-path state hashes to children, with an
// activation delay (a shorter state never activates its camera) and a minimum hold (a camera stays
// at least that long unless a child of higher priority cuts through). A state without an instruction
// falls back to its parent states (m_StateParents, written from the controller); a blended state of
// several clips is keyed by its heaviest clip (ClipStateHash of ClipStateName, "<state>.<clip>").
// A reset frame (deltaTime < 0) switches at once and finishes any blend.
//
// An unusable animator or layer takes the first child; a state with no instruction keeps the live
// child (or the first one when nothing is live). Stored parent links that form a cycle are walked at
// most once per link and then count as no instruction. Instructions naming cameras that are not
// direct children lose them at validation; duplicate state hashes keep the later instruction.
//
// With m_ShowDebugInfo the name, ": " and the description are drawn in the shared status layout.
//
// Threads: main thread.

#include <string>

#include "Managed/RazezAraruz.AnimationModule/AnimationModule.h"
#include "Managed/Vevazuraduz/Core/BlendDefinition.h"
#include "Managed/Vevazuraduz/Core/CameraBlend.h"
#include "Managed/Vevazuraduz/Core/CustomBlendsAsset.h"
#include "Managed/Vevazuraduz/Core/VirtualCameraBase.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Dictionary.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/MemberTable.h"

namespace Vevazuraduz
{
// One state's camera (the camera's nested Instruction record).
struct StateDrivenInstruction
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/StateDrivenInstruction.members.inc"
};
// A state and its parent state, by hash (the camera's nested StateParentLink record).
struct StateParentLink
{
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/StateParentLink.members.inc"
};

using StateHashMap = scripting::Dictionary<std::int32_t, std::int32_t>;
using AnimatorClipList = scripting::List<RazezAraruz::AnimatorClipInfo>;

// The text between a state's hash and a clip's name in a clip's state key.
inline constexpr const char* kClipStateSeparator = ".";

struct VevazuraduzStateDrivenCamera : VirtualCameraBase
{
    SCRIPTING_OBJECT(VevazuraduzStateDrivenCamera, VirtualCameraBase)
    using Instruction = StateDrivenInstruction;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/Vevazuraduz/Managers/VevazuraduzStateDrivenCamera.members.inc"

    std::int32_t InstructionCount();
    Instruction* InstructionAt(std::int32_t index);
    VirtualCameraBase* PendingCamera() const
    {
        return m_PendingActivationTime != 0.0f ? m_PendingInstruction.m_VirtualCamera : nullptr;
    }
};

// The key text of one clip of a blended state.
std::string ClipStateNameText(std::int32_t stateHash, const std::string& clipName);
} // namespace Vevazuraduz

SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::StateDrivenInstruction)
SCRIPTING_DECLARE_VALUE_TYPE(Vevazuraduz::StateParentLink)
