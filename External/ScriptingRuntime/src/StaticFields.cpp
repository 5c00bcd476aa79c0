// Class static blocks: layouts recorded at description, blocks in uncollectable collector memory.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/GCHandle.h"
#include "ScriptingRuntime/Invoke.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

// Stands in for whatever a type initializer threw, with the thrown exception attached as its inner
// one; it adds no members of its own.
SCRIPTING_CLASS(scripting::TypeInitializationException, "System", "TypeInitializationException",
                scripting::kCorlibFileName)
{
}

namespace scripting
{
namespace
{
// A class without a static .cctor goes straight from kNotStarted to kDone; the others pass through
// kRunning to kDone or kFailed. The last two states are final, so an initializer runs at most
// once, even after a failure.
enum class InitState
{
    kNotStarted,
    kRunning,
    kDone,
    kFailed,
};

// Size and offsets are filled in while the class is described; the block and the initializer state
// follow at the first access.
struct StaticLayout
{
    std::size_t size = 0;
    std::vector<std::size_t> referenceOffsets; // within the block
    void* data = nullptr;                      // uncollectable, scanned; never freed
    InitState init = InitState::kNotStarted;
    // Lets the initializing thread pass through its own nested accesses instead of waiting for
    // itself.
    std::thread::id initThread;
    GCHandle failure = kInvalidGCHandle; // the TypeInitializationException, kept for every later access
};

struct StaticsRegistry
{
    std::mutex mutex;
    // One condition variable serves all classes, so a waiter rechecks its own layout's state after
    // each wake-up.
    std::condition_variable initDone;
    // An unordered_map keeps its elements in place when it grows and no entry is erased, so
    // StaticDataWithInitializer can keep a StaticLayout pointer while the lock is released.
    std::unordered_map<ClassRecord*, StaticLayout> layouts;
};

// Type initializers running on this thread; a thread inside one does not wait for another thread's
// (two initializers that need each other's class would otherwise wait forever).
thread_local int t_InitializerDepth = 0;

StaticsRegistry& Registry()
{
    static StaticsRegistry* const registry = new StaticsRegistry; // outlives every static block
    return *registry;
}

bool IsReference(const TypeRecord* type)
{
    if (type == nullptr || type->m_ByRef || type->m_Class == nullptr)
        return false;
    const ClassKind kind = type->m_Class->m_Kind;
    return kind != ClassKind::kValueType && kind != ClassKind::kEnum;
}

// The layout of a described class, or null. Registry lock held.
StaticLayout* FindLayout(StaticsRegistry& registry, ClassRecord* klass)
{
    auto found = registry.layouts.find(klass);
    return found != registry.layouts.end() ? &found->second : nullptr;
}

// A reference takes kReferenceSize whatever the size of its class; other types take the element
// size, so they need a non-null type and class.
std::size_t TypeSize(const TypeRecord* type)
{
    return IsReference(type) ? kReferenceSize : type->m_Class->m_ElementSize;
}

// The block address of a static field, or null (logged).
unsigned char* StaticAddress(FieldRecord* field, const void* value)
{
    if (field == nullptr || value == nullptr)
    {
        detail::Log(LogLevel::kError, "Static field access with a null %s",
                    field == nullptr ? "field" : "value");
        return nullptr;
    }
    if (!FieldIsStatic(field) || (field->m_Flags & kFieldLiteral) != 0)
    {
        detail::Log(LogLevel::kError, "Field %s is not a static field with storage", field->m_Name.c_str());
        return nullptr;
    }
    // Going through ClassGetStaticData means that a first field access runs the type initializer;
    // if that fails, the failure is logged there and the caller gets null, not a raised exception.
    auto* data = static_cast<unsigned char*>(ClassGetStaticData(field->m_Parent));
    return data != nullptr ? data + field->m_Offset : nullptr;
}
} // namespace

namespace
{
// The block of a class with statics, its type initializer run (once, by the first thread to ask;
// others wait for it, except the initializing thread itself and threads inside an initializer).
// Null with `*failure` set when the initializer failed, null alone for no statics or no memory.
// `publish`, when given, receives the block once the initializer has finished.
void* StaticDataWithInitializer(ClassRecord* klass, Exception** failure,
                                std::atomic<void*>* publish = nullptr)
{
    *failure = nullptr;
    if (klass == nullptr)
        return nullptr;
    // Description records the layout through DeclareStaticBlock, which takes registry.mutex. That
    // mutex is not recursive, so the class must be described before it is locked below.
    EnsureClassDescribed(klass);
    detail::EnsureRuntimeInitialized();
    MethodRecord* initializer = ClassGetMethodFromName(klass, ".cctor", 0);
    if (initializer != nullptr && (initializer->m_Flags & kMethodStatic) == 0)
        initializer = nullptr;
    StaticsRegistry& registry = Registry();
    std::unique_lock lock(registry.mutex);
    StaticLayout* layout = FindLayout(registry, klass);
    if (layout == nullptr)
        return nullptr;
    // The block is made at the first access, not at description. When allocation fails, data stays
    // null and the state stays kNotStarted, so a later access tries again.
    if (layout->data == nullptr)
    {
        void* data = GC_MALLOC_UNCOLLECTABLE(layout->size);
        if (data == nullptr)
        {
            detail::Log(LogLevel::kError, "Out of managed memory for the statics of %s (%zu bytes)",
                        klass->m_Name.c_str(), layout->size);
            return nullptr;
        }
        std::memset(data, 0, layout->size);
        layout->data = data;
    }
    if (layout->init == InitState::kNotStarted && initializer == nullptr)
        layout->init = InitState::kDone;
    if (layout->init == InitState::kNotStarted)
    {
        // State and thread are recorded before the lock is released, so a second thread arriving
        // now finds kRunning and does not start the initializer again.
        layout->init = InitState::kRunning;
        layout->initThread = std::this_thread::get_id();
        // The initializer may use its own class's statics and come back into this function, which
        // would deadlock if the lock were still held. Such a nested call finds kRunning with its
        // own thread id and gets the block as it stands.
        lock.unlock();
        Exception* thrown = nullptr;
        ++t_InitializerDepth;
        RuntimeInvoke(initializer, nullptr, nullptr, 0, &thrown);
        --t_InitializerDepth;
        Exception* wrapped = nullptr;
        if (thrown != nullptr)
        {
            char* name = TypeGetName(ClassGetType(klass));
            const std::string message = std::string("The type initializer for '") +
                                        (name != nullptr ? name : "") + "' threw an exception.";
            RuntimeFree(name);
            wrapped = ExceptionNew(TypeInitializationException::ManagedClass(), message.c_str());
            // The class check keeps the inner exception off any other object ExceptionNew may
            // return, such as a shared fallback.
            if (wrapped != nullptr && wrapped->m_Class == TypeInitializationException::ManagedClass())
                wrapped->m_InnerException = thrown;
        }
        lock.lock();
        layout->init = thrown == nullptr ? InitState::kDone : InitState::kFailed;
        // The registry lies in native memory, which the collector does not scan, so a handle is
        // what keeps the exception alive for later accesses.
        if (wrapped != nullptr)
            layout->failure = GCHandleNew(wrapped, true);
        registry.initDone.notify_all();
    }
    else if (layout->init == InitState::kRunning && layout->initThread != std::this_thread::get_id() &&
             t_InitializerDepth == 0)
        registry.initDone.wait(lock, [layout] { return layout->init != InitState::kRunning; });
    if (layout->init == InitState::kFailed)
    {
        *failure = static_cast<Exception*>(GCHandleGetTarget(layout->failure));
        // With no stored exception to hand out, a new one without a message takes its place, so a
        // failed class still reports a failure.
        if (*failure == nullptr)
            *failure = ExceptionNew(TypeInitializationException::ManagedClass(), nullptr);
        return nullptr;
    }
    // A nested access, or one from a thread inside another initializer, can arrive here while the
    // state is still kRunning. Publishing then would let other threads pick up the block before
    // its initializer has finished.
    if (publish != nullptr && layout->init == InitState::kDone)
        publish->store(layout->data, std::memory_order_release);
    return layout->data;
}
} // namespace

void* ClassGetStaticData(ClassRecord* klass)
{
    Exception* failure = nullptr;
    void* data = StaticDataWithInitializer(klass, &failure);
    // A failure is only set once klass has passed the null check, so its name can be read here.
    if (failure != nullptr)
        detail::Log(LogLevel::kError, "The type initializer of %s failed; its statics are unusable",
                    klass->m_Name.c_str());
    return data;
}

namespace
{
// Null without a raise is still possible: it means no statics or no memory.
void* StaticDataRaising(ClassRecord* klass, std::atomic<void*>* publish)
{
    Exception* failure = nullptr;
    void* data = StaticDataWithInitializer(klass, &failure, publish);
    if (failure != nullptr)
        Raise(failure);
    return data;
}
} // namespace

void* ClassGetStaticDataChecked(ClassRecord* klass)
{
    return StaticDataRaising(klass, nullptr);
}

// `ready` stays untouched until the initializer is done, so a caller that finds it null has to
// come through here again.
void* detail::StaticDataCheckedPublishing(ClassRecord* klass, std::atomic<void*>& ready)
{
    return StaticDataRaising(klass, &ready);
}

// Reports the declared size without allocating the block or running the type initializer.
std::size_t ClassGetStaticSize(ClassRecord* klass)
{
    if (klass == nullptr)
        return 0;
    EnsureClassDescribed(klass);
    StaticsRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    const StaticLayout* layout = FindLayout(registry, klass);
    return layout != nullptr ? layout->size : 0;
}

bool FieldIsStatic(FieldRecord* field)
{
    return field != nullptr && (field->m_Flags & kFieldStatic) != 0;
}

bool FieldGetStaticValue(FieldRecord* field, void* value)
{
    const unsigned char* address = StaticAddress(field, value);
    if (address == nullptr)
        return false;
    // For a reference field the pointer itself is copied, so `value` needs room for kReferenceSize
    // bytes; for a value type it needs the element size.
    std::memcpy(value, address, TypeSize(field->m_Type));
    return true;
}

bool FieldSetStaticValue(FieldRecord* field, const void* value)
{
    unsigned char* address = StaticAddress(field, value);
    if (address == nullptr)
        return false;
    // On a first access StaticAddress has already run the type initializer, so the initializer
    // cannot overwrite this value afterwards.
    std::memcpy(address, value, TypeSize(field->m_Type));
    return true;
}

void ForEachStaticReference(StaticReferenceVisitor visit, void* userData)
{
    if (visit == nullptr)
        return;
    // Callers hold the registry lock (LockStatics) and may have stopped the world: no allocation here.
    for (auto& [klass, layout] : Registry().layouts)
    {
        // Declared, but not accessed yet: there is no block to read.
        if (layout.data == nullptr)
            continue;
        for (std::size_t offset : layout.referenceOffsets)
        {
            Object* object = nullptr;
            std::memcpy(&object, static_cast<unsigned char*>(layout.data) + offset, sizeof(object));
            if (object != nullptr)
                visit(object, userData);
        }
    }
}

// Pair with UnlockStatics on the same thread. The mutex is not recursive, so the holder must not
// read or write statics through the functions above.
void LockStatics()
{
    Registry().mutex.lock();
}

void UnlockStatics()
{
    Registry().mutex.unlock();
}

namespace detail
{
void DeclareStaticBlock(ClassRecord& klass, std::size_t size, std::size_t alignment)
{
    StaticsRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    // Creates the entry if DeclareStaticReference has not done so already; the two may come in
    // either order.
    StaticLayout& layout = registry.layouts[&klass];
    // Repeating the same size is accepted silently. When sizes differ the larger one is kept: 24
    // after 16 gives 24, and 16 after 24 returns with 24 unchanged.
    if (layout.size != 0 && layout.size != size)
    {
        Log(LogLevel::kError, "%s: static fields are described from two different structures",
            klass.m_Name.c_str());
        if (size < layout.size)
            return;
    }
    // The collector aligns every block to at least 16 bytes.
    if (alignment > 16)
        Log(LogLevel::kError, "%s: statics need %zu-byte alignment, more than the collector gives",
            klass.m_Name.c_str(), alignment);
    layout.size = size > layout.size ? size : layout.size;
}

void DeclareStaticReference(ClassRecord& klass, const TypeRecord* type, std::size_t offset)
{
    std::vector<std::size_t> offsets;
    if (IsReference(type))
        offsets.push_back(offset);
    else if (type != nullptr && !type->m_ByRef && type->m_Class != nullptr)
    {
        // An embedded structure contributes its own references, shifted to where it lies.
        EnsureClassDescribed(type->m_Class);
        // These offsets count from the start of a boxed object, so kBoxedDataOffset is taken off.
        // If that were 16, a reference at 24 in a structure placed at 32 would land at 32 + 24 -
        // 16 = 40.
        for (std::size_t inner : type->m_Class->m_ReferenceOffsets)
            offsets.push_back(offset + inner - kBoxedDataOffset);
    }
    // Returning before the map is touched avoids creating an entry for a field without references.
    if (offsets.empty())
        return;
    // Locked only now, because describing an embedded structure above may declare statics of its
    // own and take this same mutex.
    StaticsRegistry& registry = Registry();
    std::lock_guard lock(registry.mutex);
    StaticLayout& layout = registry.layouts[&klass];
    layout.referenceOffsets.insert(layout.referenceOffsets.end(), offsets.begin(), offsets.end());
}
} // namespace detail
} // namespace scripting
