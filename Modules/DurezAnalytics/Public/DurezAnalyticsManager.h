#pragma once
// DurezAnalyticsManager: the global game manager of context slot 18 (class 303). It stores only its
// base object data; it exists so that the analytics service's type is in the manager table and the
// data builder writes the slot. The analytics client itself is the connect client singleton
// (DurezAnalytics.h).

#include <cstdint>

#include "Runtime/BaseClasses/GameManager.h"

inline constexpr int32_t kDurezAnalyticsManagerClassID = 303;

class DurezAnalyticsManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(DurezAnalyticsManager, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(DurezAnalyticsManager)
public:
    DurezAnalyticsManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    ~DurezAnalyticsManager() override = default;

    static bool RegisterDurezAnalyticsManagerClass(const char* moduleName = "DurezAnalytics");
};
