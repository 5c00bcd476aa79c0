// The first global-manager load step over a globalgamemanagers file written by the serialized-file
// writer, read through the persistent manager with every engine class registered.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tests/LogCapture.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

namespace
{
// The six managers of the first step, by slot.
const int32_t kFirstStepSlots[] = {kManagerPlayerSettings,  kManagerInputManager,
                                   kManagerBuildSettings,   kManagerGraphicsSettings,
                                   kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager};

// Each test gets its own class list, remap table and persistent manager, plus a folder to write
// into. WriteManagers builds throwaway managers, stores them and deletes them; the tests then load
// that file and look at the context slots.
class GlobalManagersFileTest : public ::testing::Test
{
protected:
    // The class list comes first because the later steps build on the registered types. A failed
    // ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(InitializeEngineClassList());
        BuildClassIDRemapTable();
        InitPersistentManager();
        ASSERT_NE(GetPersistentManagerPtr(), nullptr);
    }
    void TearDown() override
    {
        // The slots are emptied before the objects go, so none is left pointing at a deleted
        // manager.
        ClearManagerContext();
        dynamic_array<Object*> live(kMemTempAlloc);
        // The objects are gathered before the first deletion and deleted while their types are
        // still registered.
        FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
        for (Object* object : live)
            DeleteObjectInternal(object);
        // From here the steps of SetUp are undone in reverse order.
        CleanupPersistentManager();
        ClearClassIDRemapTable();
        CleanupEngineClassList();
    }

    // Writes "globalgamemanagers" with the manager of each slot at local identifier slot + 1, each
    // reset, a few members changed so that the loaded objects show they came from the file.
    std::string WriteManagers(std::vector<int32_t> slots)
    {
        // The writer takes objects in ascending local identifiers.
        std::sort(slots.begin(), slots.end());
        SerializedFileWriter writer;
        for (int32_t slot : slots)
        {
            const RuntimeTypeRecord* type = GetManagerExpectedType(slot);
            EXPECT_NE(type, nullptr) << slot;
            // ASSERT macros need a void function, so this one records the failure with EXPECT and
            // skips the slot by hand.
            if (type == nullptr)
                continue;
            Object* manager = ProduceObjectFromType(nullptr, type, 0, kMemBaseObject, kCreateObjectDefault);
            EXPECT_NE(manager, nullptr) << slot;
            if (manager == nullptr)
                continue;
            manager->Reset();
            if (slot == kManagerPlayerSettings)
            {
                PlayerSettings* player = static_cast<PlayerSettings*>(manager);
                player->companyName = "Stored Company";
                // Out of range: loading corrects both.
                player->m_ActiveColorSpace = 7;
                // Eight entries, which the load has to bring to
                // kPlayerSettingsStackTraceTypeCount.
                player->m_StackTraceTypes = {1, 1, 1, 1, 1, 1, 2, 2};
            }
            if (slot == kManagerBuildSettings)
            {
                BuildSettings* build = static_cast<BuildSettings*>(manager);
                build->m_Version = "2018.2.18f1";
                build->scenes.push_back(core::string("Assets/First.durez"));
            }
            // Identifiers start at 1, so slot 0 is stored as 1. The manager is deleted before
            // WriteFile, so this relies on AddObject having taken what it needs.
            writer.AddObject(slot + 1, writer.AddTypeForObject(*manager), *manager);
            DeleteObjectInternal(manager);
        }
        const std::string path = folder.Path() + "/globalgamemanagers";
        EXPECT_TRUE(writer.WriteFile(path));
        return path;
    }

    // As a member it outlives TearDown, so the folder is still there when the persistent manager
    // is cleaned up.
    TemporaryDirectory folder{"globalmanagers"};
};

TEST_F(GlobalManagersFileTest, AllSixManagersLoadIntoTheirSlots)
{
    const std::string path =
        WriteManagers(std::vector<int32_t>(std::begin(kFirstStepSlots), std::end(kFirstStepSlots)));
    // Filled beforehand, so the empty check below shows that a successful load clears the text
    // instead of leaving it alone.
    core::string error("stale");
    ASSERT_TRUE(LoadFirstGlobalManagers(error, path.c_str())) << error.c_str();
    EXPECT_TRUE(error.empty());
    for (int32_t slot : kFirstStepSlots)
    {
        ASSERT_TRUE(HasManagerInContext(slot)) << slot;
        // The class is compared slot by slot, so two managers loaded into each other's slots would
        // be noticed.
        EXPECT_STREQ(GetManagerFromContext(slot)->GetClassName(), GetManagerExpectedClassName(slot));
        EXPECT_TRUE(GetManagerFromContext(slot)->IsPersistent()) << slot;
    }
    ASSERT_NE(GetPlayerSettings(), nullptr);
    EXPECT_EQ(GetPlayerSettings()->companyName, core::string("Stored Company"));
    // The stored 7 comes back as 1, so the correction happens during the load and not in the
    // writer.
    EXPECT_EQ(GetPlayerSettings()->m_ActiveColorSpace, 1);
    EXPECT_EQ(GetPlayerSettings()->m_StackTraceTypes.size(), kPlayerSettingsStackTraceTypeCount);
    ASSERT_NE(GetBuildSettingsPtr(), nullptr);
    // Level 0 gives "level0", not the stored scene path "Assets/First.durez".
    EXPECT_EQ(GetBuildSettingsPtr()->GetLevelFileName(0), core::string("level0"));
    // This manager is not part of the first step, so its slot has to stay empty.
    EXPECT_FALSE(HasManagerInContext(kManagerTimeManager));
}

TEST_F(GlobalManagersFileTest, WithoutTheQualitySettingsTheStepFailsWithItsText)
{
    std::vector<int32_t> slots;
    for (int32_t slot : kFirstStepSlots)
    {
        // Five managers reach the file; the one left out has no object at its identifier.
        if (slot != kManagerQualitySettings)
            slots.push_back(slot);
    }
    const std::string path = WriteManagers(slots);
    core::string error;
    EXPECT_FALSE(LoadFirstGlobalManagers(error, path.c_str()));
    // The whole text is compared, including its \r\n breaks, so a change to the wording or the
    // index fails here.
    EXPECT_EQ(std::string(error.c_str()),
              "Failed to load QualitySettings (internal index #11).\r\nMost likely data file is corrupted, "
              "or built with mismatching\r\neditor and platform support versions.");
    EXPECT_FALSE(HasManagerInContext(kManagerQualitySettings));
    // The managers before it in the load order were loaded.
    EXPECT_TRUE(HasManagerInContext(kManagerGraphicsSettings));
    EXPECT_TRUE(HasManagerInContext(kManagerPlayerSettings));
    // This manager was written to the file, yet its slot is empty: the step stops at the first
    // manager it can't load and doesn't go on to the rest.
    EXPECT_FALSE(HasManagerInContext(kManagerRuntimeInitializeOnLoadManager));
}
} // namespace
