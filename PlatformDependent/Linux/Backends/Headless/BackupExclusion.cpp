/*
 * Sets, removes and reads a one-byte extended attribute on a path; setting and removing share one
 * error path, in which a file system without user attributes counts as success.
 */
#include "PlatformDependent/Linux/Backends/Headless/BackupExclusion.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<bool> g_ReportedUnsupported{false};

bool IsUnsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP;
}

void ReportUnsupportedOnce(const char* path)
{
    // exchange hands back the earlier value, so when several threads get here together just one of
    // them sees false and logs.
    if (!g_ReportedUnsupported.exchange(true))
        LogStringMsg(
            "SetExcludedFromBackup: the file system of '%s' keeps no user attributes; nothing to mark", path);
}
} // namespace

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr || path[0] == '\0')
    {
        ErrorString("SetExcludedFromBackup: no path given");
        return false;
    }
    const char value = 1;
    const int result = exclude ? setxattr(path, kBackupExclusionAttribute, &value, 1, 0)
                               : removexattr(path, kBackupExclusionAttribute);
    if (result == 0 || (!exclude && errno == ENODATA))
        return true;
    // Saved at once, because the logging calls below may change errno before the message is built.
    const int error = errno;
    if (IsUnsupported(error))
    {
        ReportUnsupportedOnce(path);
        return true;
    }
    ErrorStringMsg("SetExcludedFromBackup: could not %s the backup mark of '%s': %s",
                   exclude ? "set" : "remove", path, strerrordesc_np(error));
    return false;
}

bool IsExcludedFromBackup(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return false;
    char value = 0;
    const ssize_t size = getxattr(path, kBackupExclusionAttribute, &value, 1);
    // An empty value gives size 0 and a longer one fails with ERANGE (-1), so both read as
    // unmarked.
    return size == 1 && value == 1;
}
