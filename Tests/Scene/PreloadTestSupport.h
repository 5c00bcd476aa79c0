#pragma once
// Shared by the preload-manager, load-operation and scene-manager tests: a fixture with the object
// tables, the persistent manager and the classes the loads meet (the scene stand-ins, PreloadData
// and a probe that records how it was read and awoken), an operation that records what the manager
// does to it, and waits that block on the operation's state rather than on time.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadData.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Scene/SceneStandIns.h"
#include "Tests/TemporaryDirectory.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

inline constexpr int32_t kPreloadProbeClassID = 9401;

struct ProbeAwake
{
    int32_t instanceID;
    AwakeFromLoadMode mode;
    bool mainThread;
};

// What probes report; guarded (reads happen on the loading thread, awakes on the main thread).
struct ProbeLog
{
    std::mutex mutex;
    std::vector<ProbeAwake> awakes;
    std::vector<bool> readOnMainThread;

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        awakes.clear();
        readOnMainThread.clear();
    }
    std::vector<ProbeAwake> Awakes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return awakes;
    }
    std::vector<bool> Reads()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return readOnMainThread;
    }
};
ProbeLog& GetProbeLog();

// While set, the read of the probe whose value is `value` stops inside its transfer (after its reference
// is read) until the test opens `release`.
struct ProbeReadGate
{
    int32_t value = 0;
    std::latch entered{1};
    std::latch release{1};
};
extern std::atomic<ProbeReadGate*> g_ProbeReadGate;

// A scene object: a value and a reference; its stored form is 16 bytes (value, file ID, path ID).
class PreloadProbe : public EditorExtension
{
    DECLARE_OBJECT_CLASS(PreloadProbe, EditorExtension)
    DECLARE_OBJECT_TRANSFER(PreloadProbe)
public:
    PreloadProbe(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    int32_t m_Value = 0;
    PPtr<Object> m_Ref;
};

// Records the manager's calls; every step's outcome is set by the test.
class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(std::string name, std::vector<std::string>& events, std::mutex& mutex)
        : PreloadManagerOperation(kMemDefault), m_Name(std::move(name)), m_Events(events), m_Mutex(mutex)
    {
    }

    void Perform() override;
    bool IntegrateTimeSliced(int32_t budgetMs) override
    {
        budgets.push_back(budgetMs);
        return integrated;
    }
    void IntegrateMainThread() override;
    bool GetAllowSceneActivation() const override { return allowActivation; }
    bool CanLoadObjectsThreaded() const override { return threaded; }
    bool MustCompleteNextFrame() const override { return mustComplete; }

    bool integrated = true;
    bool allowActivation = true;
    bool threaded = true;
    bool mustComplete = false;
    bool performedOnMainThread = true;
    std::vector<int32_t> budgets;
    void (*onMainThreadStep)(RecordingOperation& self) = nullptr;
    void* context = nullptr;

private:
    void Record(const char* step);

    std::string m_Name;
    std::vector<std::string>& m_Events;
    std::mutex& m_Mutex;
};

class PreloadFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    RecordingOperation* MakeOperation(const std::string& name, int32_t priority = 0)
    {
        RecordingOperation* operation =
            NEW_WITH_LABEL(RecordingOperation, kMemDefault)(name, m_Events, m_EventMutex);
        operation->SetPriority(priority);
        m_Owned.push_back(operation);
        return operation;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_EventMutex);
        return m_Events;
    }

    // One update with the loading thread held back, so that it starts but takes nothing yet.
    static void StartLoadingThread()
    {
        PreloadManager& manager = GetPreloadManager();
        manager.GetPauseMutex().Lock();
        manager.UpdatePreloading();
        manager.GetPauseMutex().Unlock();
    }
    // Blocks until the loading step of the operation has run.
    static void WaitUntilLoaded(const AsyncOperation& operation)
    {
        while (operation.GetState() == AsyncOperationState::kQueued)
            std::this_thread::yield();
    }

    std::vector<std::string> m_Events;
    std::mutex m_EventMutex;
    std::vector<AsyncOperation*> m_Owned; // the test's references, released at tear-down
};

// ---- Stored bytes and files ----

inline void AppendInt32(std::vector<uint8_t>& out, int32_t value)
{
    const size_t at = out.size();
    out.resize(at + 4);
    std::memcpy(out.data() + at, &value, 4);
}
inline void AppendInt64(std::vector<uint8_t>& out, int64_t value)
{
    const size_t at = out.size();
    out.resize(at + 8);
    std::memcpy(out.data() + at, &value, 8);
}
inline void Align4(std::vector<uint8_t>& out)
{
    out.resize((out.size() + 3) & ~size_t(3), 0);
}
inline void AppendString(std::vector<uint8_t>& out, const std::string& text)
{
    AppendInt32(out, int32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    Align4(out);
}

// One serialized file built from stored bytes, with the types of the classes the tests store.
class FileBuilder
{
public:
    FileBuilder()
    {
        m_Probe = AddType(PreloadProbe::GetClassRuntimeType());
        m_Texture = AddType(Texture2D::GetClassRuntimeType());
        m_Mesh = AddType(Mesh::GetClassRuntimeType());
        m_Preload = AddType(PreloadData::GetClassRuntimeType());
        m_Script = AddType(MonoScript::GetClassRuntimeType());
    }

    FileBuilder& Probe(int64_t pathID, int32_t value, int32_t refFileID = 0, int64_t refPathID = 0)
    {
        SerializedFileWriterObject object;
        object.pathID = pathID;
        object.typeIndex = m_Probe;
        AppendInt32(object.data, value);
        AppendInt32(object.data, refFileID);
        AppendInt64(object.data, refPathID);
        m_Writer.AddObject(object);
        return *this;
    }
    FileBuilder& Texture(int64_t pathID, const std::string& name) { return Named(pathID, m_Texture, name); }
    FileBuilder& MeshAsset(int64_t pathID, const std::string& name) { return Named(pathID, m_Mesh, name); }
    FileBuilder& Script(int64_t pathID, const std::string& name) { return Named(pathID, m_Script, name); }
    // PreloadData listing (file ID, path ID) references, with its bundle dependency names and its
    // explicit data layout flag.
    FileBuilder& Preload(int64_t pathID, const std::vector<std::pair<int32_t, int64_t>>& assets,
                         const std::vector<std::string>& dependencies = {}, bool explicitLayout = false)
    {
        SerializedFileWriterObject object;
        object.pathID = pathID;
        object.typeIndex = m_Preload;
        AppendString(object.data, "");
        AppendInt32(object.data, int32_t(assets.size()));
        for (const auto& [fileID, assetPathID] : assets)
        {
            AppendInt32(object.data, fileID);
            AppendInt64(object.data, assetPathID);
        }
        AppendInt32(object.data, int32_t(dependencies.size())); // m_Dependencies
        for (const std::string& name : dependencies)
            AppendString(object.data, name);
        object.data.push_back(explicitLayout ? 1 : 0); // m_ExplicitDataLayout
        Align4(object.data);
        m_Writer.AddObject(object);
        return *this;
    }
    // An object through its own streamed write, under a type of its class.
    FileBuilder& Live(int64_t pathID, Object& object)
    {
        m_Writer.AddObject(pathID, m_Writer.AddTypeForObject(object), object);
        return *this;
    }
    FileBuilder& External(const std::string& path)
    {
        const uint32_t guid[4] = {0, 0, 0, 0};
        m_Writer.AddExternal(path, guid, 0);
        return *this;
    }
    std::string Write(const TemporaryDirectory& dir, const std::string& name) const
    {
        const std::vector<uint8_t> bytes = m_Writer.Build();
        return dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

private:
    size_t AddType(const RuntimeTypeRecord* type)
    {
        Object* model = ProduceObjectFromType(nullptr, type, 0, kMemDefault, kCreateObjectDefault);
        SerializedFileWriterType stored;
        stored.classID = type->persistentTypeID;
        BuildObjectTypeTree(*model, stored.tree, 0);
        DeleteObjectNoNotify(model);
        return m_Writer.AddType(stored);
    }
    FileBuilder& Named(int64_t pathID, size_t typeIndex, const std::string& name)
    {
        SerializedFileWriterObject object;
        object.pathID = pathID;
        object.typeIndex = typeIndex;
        AppendString(object.data, name);
        m_Writer.AddObject(object);
        return *this;
    }

    SerializedFileWriter m_Writer;
    size_t m_Probe = 0, m_Texture = 0, m_Mesh = 0, m_Preload = 0, m_Script = 0;
};
