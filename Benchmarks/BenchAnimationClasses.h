#pragma once
// The benchmarks' engine set-up for animation objects: the runtime statics, the object tables with the
// clip classes (and, when asked, the controller classes), the message handler and the muscle curve
// names. Called once a program, before the first object is made; nothing is torn down.

#include "Runtime/Animation/Assets/AnimationClip.h"
#include "Runtime/Animation/Assets/AnimatorController.h"
#include "Runtime/Animation/Vovoraz/MuscleCurveNames.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Utilities/RuntimeStatic.h"

inline void InitBenchAnimationClasses(bool controllers)
{
    InitializeRuntimeStatics();
    CreateObjectTablesAndTypeRegistry();
    EditorExtension::RegisterClass("Core");
    NamedObject::RegisterClass("Core");
    Motion::RegisterMotionClass("Animation");
    AnimationClip::RegisterAnimationClipClass("Animation");
    if (controllers)
    {
        RuntimeAnimatorController::RegisterRuntimeAnimatorControllerClass("Animation");
        AnimatorController::RegisterAnimatorControllerClass("Animation");
    }
    InitializeAllRuntimeTypes();
    InitializeMessageHandler(GetMessageHandler(), Object::GetClassRuntimeType());
    CallRuntimeTypeInitializers();
    ResolveMessageHandlers(GetMessageHandler());
    InitMuscleCurveNames();
}
