#pragma once
// What the worker's command files share: reading a command's fixed record inside an Execute
// function (GfxDeviceWorker::Execute*, whose reader and endRun it uses).

#include "Runtime/GfxDevice/threaded/GfxCommandTable.h"

// Reads the record of command C into r, or ends the run when the stream failed.
#define GFX_READ(C)                                                                                          \
    GfxRecord::C r;                                                                                          \
    if (!reader.Read(r))                                                                                     \
    {                                                                                                        \
        endRun = true;                                                                                       \
        return true;                                                                                         \
    }
