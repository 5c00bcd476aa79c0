#pragma once
// Keeping a file out of device backups. The phone marks such a file with the extended attribute
// "com.apple.MobileBackup" (one byte, 1); this host keeps the same mark as a user attribute
// (kBackupExclusionAttribute), so the mark survives a copy of the data folder between hosts. On a file
// system without user attributes nothing is backed up by this host anyway: the call logs that once
// and succeeds. Any thread.

inline constexpr char kBackupExclusionAttribute[] = "user.com.apple.MobileBackup";

// Sets the mark when exclude is true and removes it otherwise (an absent mark is not an error).
// False, with a logged error, for a null or empty path and when the file cannot be marked (for
// example it does not exist).
bool SetExcludedFromBackup(const char* path, bool exclude);
// True when the file carries the mark with the value 1.
bool IsExcludedFromBackup(const char* path);
