/*
 * Defines the two message identifiers that the header declares extern.
 */
#include "Runtime/Animation/Assets/AnimationClipMessages.h"

MessageIdentifier kDidModifyMotionMessage("OnDidModifyMotion", kMessageNoOptions);
MessageIdentifier kDidDeleteMotionMessage("OnDidDeleteMotion", kMessageNoOptions);
