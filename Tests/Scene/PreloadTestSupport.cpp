/*
 * Supplies the preload tests with their recorders and the engine state each test runs in. SetUp
 * builds the object tables, classes and persistent manager. A load then drives PreloadProbe
 * through Transfer and AwakeFromLoad, which log into one shared, mutex-guarded ProbeLog, while
 * RecordingOperation adds its steps to the fixture's event list. TearDown takes the state down
 * again.
 */
#include "Tests/Scene/PreloadTestSupport.h"

#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(PreloadProbe, kPreloadProbeClassID, "", kObjectClassNone)
IMPLEMENT_OBJECT_TRANSFER(PreloadProbe)

std::atomic<ProbeReadGate*> g_ProbeReadGate{nullptr};

ProbeLog& GetProbeLog()
{
    static ProbeLog log;
    return log;
}

void PreloadProbe::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ProbeLog& log = GetProbeLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.awakes.push_back({GetInstanceID(), mode, IsMainThread()});
}

template <class TransferFunction>
void PreloadProbe::Transfer(TransferFunction& transfer)
{
    // This order is the stored layout that FileBuilder::Probe writes by hand: the 4-byte value
    // first, then the reference.
    transfer.Transfer(m_Value, "m_Value");
    transfer.Transfer(m_Ref, "m_Ref");
    if constexpr (TransferFunction::IsReading())
    {
        {
            ProbeLog& log = GetProbeLog();
            std::lock_guard<std::mutex> lock(log.mutex);
            log.readOnMainThread.push_back(IsMainThread());
        }
        // The log's mutex is already released here, so a test can still read the log while this
        // read is held at the gate.
        ProbeReadGate* gate = g_ProbeReadGate.load();
        if (gate != nullptr && m_Value == gate->value)
        {
            gate->entered.count_down();
            gate->release.wait();
        }
    }
}

void RecordingOperation::Record(const char* step)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Events.push_back(m_Name + ":" + step);
}

void RecordingOperation::Perform()
{
    // Set before the event is recorded, so a thread that finds the "perform" event under the mutex
    // also sees this flag's final value.
    performedOnMainThread = IsMainThread();
    Record("perform");
}

void RecordingOperation::IntegrateMainThread()
{
    Record("main");
    if (onMainThreadStep != nullptr)
        onMainThreadStep(*this);
}

void PreloadFixture::SetUp()
{
    GetProbeLog().Clear();
    ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
    ASSERT_TRUE(EditorExtension::RegisterClass("Core"));
    ASSERT_TRUE(NamedObject::RegisterClass("Core"));
    ASSERT_TRUE(Component::RegisterClass("Core"));
    ASSERT_TRUE(GameObject::RegisterGameObjectClass("Core"));
    ASSERT_TRUE(Transform::RegisterTransformClass("Core"));
    ASSERT_TRUE(RegisterGameManagerClasses());
    ASSERT_TRUE(RegisterSceneStandInClasses());
    ASSERT_TRUE(PreloadData::RegisterPreloadDataClass("Core"));
    ASSERT_TRUE(PreloadProbe::RegisterClass("Core"));
    InitializeAllRuntimeTypes();
    BuildClassIDRemapTable();
    InitPersistentManager();
}

void PreloadFixture::TearDown()
{
    DestroyPreloadManager();
    InstallLoadSceneServices(nullptr);
    for (AsyncOperation* operation : m_Owned)
        operation->Release();
    m_Owned.clear();
    dynamic_array<Object*> live(kMemTempAlloc);
    FindAllObjectsOfType(Object::GetClassRuntimeType(), live, ObjectSortMode::kUnsorted);
    for (Object* object : live)
        DeleteObjectInternal(object);
    live.clear();
    CleanupPersistentManager();
    ClearClassIDRemapTable();
    DestroyObjectTablesAndTypeRegistry();
    // Swapping with a temporary frees the buffers; clear() would leave their capacity in the
    // static log after the test.
    std::vector<ProbeAwake>().swap(GetProbeLog().awakes);
    std::vector<bool>().swap(GetProbeLog().readOnMainThread);
}
