/*
 * Holds the process-wide application-information record as a runtime static and hands out a
 * pointer to it.
 */
#include "Runtime/Misc/ApplicationInfo.h"

#include "Runtime/Utilities/LazyStatic.h"

namespace
{
RuntimeStatic<ApplicationInfo> g_ApplicationInfo(kMemManager, nullptr, nullptr, true,
                                                 kServiceRecordAlignment);
} // namespace

ApplicationInfo* GetApplicationInfo()
{
    return g_ApplicationInfo.Get();
}
