#include "Runtime/Interfaces/NewInputSystemModule.h"

NewInputSystemModuleRecord* GetNewInputSystemModule()
{
    // Constant-initialised: usable from static initialisers and after other statics are gone.
    static constinit NewInputSystemModuleRecord s_Record;
    return &s_Record;
}
