#pragma once
// A test environment whose player data is built once per test process: a temporary folder for
// the data, a second one used as the player's user folders, and the builder run as a child
// process. A failed build is kept as Error() (each test asserts it is empty) rather than stopping
// the process, so every test reports it. `Derived` gives each environment its own folders.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace playertests
{
template <class Derived>
class BuiltDataEnvironment : public ::testing::Environment
{
public:
    void TearDown() override
    {
        delete s_Error;
        delete s_Folder;
        delete s_UserFolders;
        s_Error = nullptr;
        s_Folder = nullptr;
        s_UserFolders = nullptr;
    }
    static std::string DataFolder() { return s_Folder->Path() + "/Data"; }
    static const std::string& Error() { return *s_Error; }

protected:
    // Makes the data folder and the user folders (named after `name`) and takes the latter as the
    // player's.
    static void MakeFolders(const std::string& name)
    {
        s_UserFolders = new TemporaryDirectory((name + "-user").c_str());
        s_UserFolders->UseAsUserFolders();
        s_Folder = new TemporaryDirectory(name.c_str());
        s_Error = new std::string;
    }
    // Runs the builder with `arguments` and the data folder last; false with Error() set when it
    // did not start, timed out or failed.
    static bool Build(std::vector<std::string> arguments, int deadlineSeconds)
    {
        arguments.push_back(s_Folder->Path());
        const ChildProcessResult result = RunChildProcess(PLAYER_DATA_BUILDER_PATH, arguments, deadlineSeconds);
        if (!result.started)
            *s_Error = "the builder did not start: " + result.error;
        else if (result.timedOut || result.exitCode != 0)
            *s_Error = "the builder failed: " + result.out + result.err;
        return s_Error->empty();
    }

    inline static TemporaryDirectory* s_Folder = nullptr;
    inline static TemporaryDirectory* s_UserFolders = nullptr;
    inline static std::string* s_Error = nullptr;
};
} // namespace playertests
