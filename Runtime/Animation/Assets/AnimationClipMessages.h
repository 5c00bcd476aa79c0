#pragma once
// The messages a motion sends to its users (controllers, playables) through its user list:
// "OnDidModifyMotion" when its curves, constant or name change, "OnDidDeleteMotion" when it is
// about to be destroyed. Neither carries a value. Both are listed at start-up and unlisted at
// shutdown (runtime statics of this unit).

#include "Runtime/BaseClasses/MessageHandler.h"

extern MessageIdentifier kDidModifyMotionMessage; // "OnDidModifyMotion"
extern MessageIdentifier kDidDeleteMotionMessage; // "OnDidDeleteMotion"
