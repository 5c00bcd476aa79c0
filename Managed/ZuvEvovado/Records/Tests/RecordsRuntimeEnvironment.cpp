// The records test program's sanitizer options; its runtime environment is in RecordsTestSupport.h.

#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"

// The collector scans thread stacks; AddressSanitizer's fake stacks would hide locals from it.
extern "C" const char* __asan_default_options()
{
    return "detect_stack_use_after_return=0";
}
