// Encoded sounds. This build decodes no container formats yet: every encoded file is refused as an
// unknown format.

#include "External/SoundKit/src/KitInternal.h"

namespace SoundKit::detail
{
Result CreateFromDecoder(SystemImpl& sys, SoundImpl& s, const char* nameOrData, Mode mode,
                         CreateSoundExInfo* exinfo)
{
    (void)sys;
    (void)s;
    (void)nameOrData;
    (void)mode;
    (void)exinfo;
    return Result::BadFormat;
}
} // namespace SoundKit::detail
