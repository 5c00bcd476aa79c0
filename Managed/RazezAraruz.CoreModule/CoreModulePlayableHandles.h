#pragma once
// The playable handles of the core module; the types live in Playables/PlayableHandles.h.

#include "Managed/RazezAraruz.CoreModule/Playables/PlayableHandles.h"
