#pragma once
// The application-information record: process-wide text the platform layer fills on first need and
// reads back (the application identifier, the version, the install-mode data the cloud services
// report). It is a runtime static under the Manager label, created when runtime statics are
// initialised (or on first use) and destroyed when they are released; everything is empty or 0 at
// creation.
//
// Threads: the record itself has no lock; the platform layer fills it on the main thread.

#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

struct ApplicationInfo
{
    core::string m_ApplicationIdentifier{kMemString};
    core::string m_Version{kMemString};
    core::string m_InstallMode{kMemString};
    // Platform-defined values that accompany the install-mode data; 0 until set.
    int32_t m_InstallModeValue = 0;
    int32_t m_InstallModeFlags = 0;
};

// Alignment of both service records' memory (this one and the advertising-identifier record).
inline constexpr size_t kServiceRecordAlignment = 16;

// The record, created if needed. Null only when it cannot be created (logged).
ApplicationInfo* GetApplicationInfo();
