#pragma once
// The data model of XR input: a device definition (name, manufacturer, serial number, role, the
// 64-bit device id and named features of fixed types, each tagged with usage hints), the device's
// packed state buffer, and the device made from both. Definitions are filled and states written
// by plug-ins through IDurezXRInputDeviceDefinition and IDurezXRInputDeviceState, whose operation
// order, argument types, result codes (0 success, 1 failure; an index or -1) and limits are a
// binary contract; every refusal logs its "XRInput Plugin SDK: " message and changes nothing.
//
// State layout (sent unchanged to the input system, so a wire format): the features' values in
// feature order, each at the sum of the sizes before it, without padding; a binary value takes 1
// byte, a discrete state or an axis 1D 4, an axis 2D 8, an axis 3D 12, a rotation 16, a custom
// feature its own size (0 to 128), any other type 0. The buffer is 16-byte aligned and zeroed.
//
// The device id's high 32 bits are the index of the producing subsystem in the registry, the low
// 32 bits the producer's own device id.
//
// Threads: main thread (definitions are filled in a producer's connection handling, states written
// in its update).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

enum DurezXRInputFeatureType : int32_t
{
    kXRInputFeatureUnset = -1,
    kXRInputFeatureCustom = 0,
    kXRInputFeatureBinary = 1,
    kXRInputFeatureDiscreteState = 2,
    kXRInputFeatureAxis1D = 3,
    kXRInputFeatureAxis2D = 4,
    kXRInputFeatureAxis3D = 5,
    kXRInputFeatureRotation = 6,
};

enum DurezXRInputDeviceRole : int32_t
{
    kXRInputDeviceRoleNone = -1,
    kXRInputDeviceRoleGeneric = 0,
    kXRInputDeviceRoleHeadMounted = 1,
    kXRInputDeviceRoleLeftHanded = 2,
    kXRInputDeviceRoleRightHanded = 3,
    kXRInputDeviceRoleGameController = 4,
    kXRInputDeviceRoleTrackingReference = 5,
    kXRInputDeviceRoleHardwareTracker = 6,
    kXRInputDeviceRoleLegacyController = 7,
};

inline constexpr int32_t kXRInputResultSuccess = 0;
inline constexpr int32_t kXRInputResultFailure = 1;
inline constexpr uint32_t kXRInputFailedIndex = 0xFFFFFFFFu;
// Strings are NUL-terminated within this many bytes (so at most 127 characters).
inline constexpr size_t kXRInputMaxStringBytes = 128;
inline constexpr uint32_t kXRInputMaxCustomFeatureSize = 128;
inline constexpr uint32_t kXRInputUsageSeed = 0x8F37154Bu;

// The state-buffer bytes of a feature of the type (custom: its custom size).
uint32_t XRInputFeatureTypeSize(int32_t type, int32_t customSize);

// A usage hint: the name and the xxHash32 of its bytes (seed kXRInputUsageSeed). Compared by hash.
struct XRInputUsage
{
    XRInputUsage() = default;
    explicit XRInputUsage(std::string usageName);
    std::string name;
    uint32_t hash = 0;
};
uint32_t XRInputUsageHash(const char* bytes, size_t length);

struct XRInputFeature
{
    std::string name;
    int32_t type = kXRInputFeatureUnset;
    std::vector<XRInputUsage> usageHints;
    int32_t customSize = -1;
};

// The plug-ins' view of a definition, in its slot order.
class IDurezXRInputDeviceDefinition
{
public:
    virtual int32_t SetName(const char* name) = 0;
    virtual int32_t SetRole(uint32_t role) = 0;
    virtual int32_t SetManufacturer(const char* manufacturer) = 0;
    virtual int32_t SetSerialNumber(const char* serialNumber) = 0;
    virtual uint32_t AddFeature(const char* name, int32_t featureType) = 0;
    virtual uint32_t AddCustomFeature(const char* name, uint32_t sizeInBytes) = 0;
    virtual uint32_t AddFeatureWithUsage(const char* name, int32_t featureType, const char* usageName) = 0;
    virtual int32_t AddUsage(uint32_t featureIndex, const char* usageName) = 0;

protected:
    ~IDurezXRInputDeviceDefinition() = default;
};

class XRInputDeviceDefinition : public IDurezXRInputDeviceDefinition
{
public:
    int32_t SetName(const char* name) override;
    int32_t SetRole(uint32_t role) override;
    int32_t SetManufacturer(const char* manufacturer) override;
    int32_t SetSerialNumber(const char* serialNumber) override;
    uint32_t AddFeature(const char* name, int32_t featureType) override;
    uint32_t AddCustomFeature(const char* name, uint32_t sizeInBytes) override;
    uint32_t AddFeatureWithUsage(const char* name, int32_t featureType, const char* usageName) override;
    int32_t AddUsage(uint32_t featureIndex, const char* usageName) override;
    virtual ~XRInputDeviceDefinition() = default;

    std::string deviceName;
    std::string manufacturer;
    std::string serialNumber;
    int32_t role = kXRInputDeviceRoleNone;
    uint64_t deviceId = 0;
    std::vector<XRInputFeature> features;
};

// The plug-ins' view of a state, in its slot order: each setter checks the index and the slot's
// size (not the feature's type).
class IDurezXRInputDeviceState
{
public:
    virtual int32_t SetCustomValue(uint32_t featureIndex, const uint8_t* value, uint32_t size) = 0;
    virtual int32_t SetBinaryValue(uint32_t featureIndex, const uint8_t* value) = 0;
    virtual int32_t SetDiscreteStateValue(uint32_t featureIndex, const uint32_t* value) = 0;
    virtual int32_t SetAxis1DValue(uint32_t featureIndex, const float* value) = 0;
    virtual int32_t SetAxis2DValue(uint32_t featureIndex, const Vector2f* value) = 0;
    virtual int32_t SetAxis3DValue(uint32_t featureIndex, const Vector3f* value) = 0;
    virtual int32_t SetRotationValue(uint32_t featureIndex, const Quaternionf* value) = 0;

protected:
    ~IDurezXRInputDeviceState() = default;
};

class XRInputDeviceState : public IDurezXRInputDeviceState
{
public:
    // Lays the buffer out from the features, once.
    explicit XRInputDeviceState(const std::vector<XRInputFeature>& features);
    virtual ~XRInputDeviceState() = default;
    XRInputDeviceState(const XRInputDeviceState&) = delete;
    XRInputDeviceState& operator=(const XRInputDeviceState&) = delete;

    int32_t SetCustomValue(uint32_t featureIndex, const uint8_t* value, uint32_t size) override;
    int32_t SetBinaryValue(uint32_t featureIndex, const uint8_t* value) override;
    int32_t SetDiscreteStateValue(uint32_t featureIndex, const uint32_t* value) override;
    int32_t SetAxis1DValue(uint32_t featureIndex, const float* value) override;
    int32_t SetAxis2DValue(uint32_t featureIndex, const Vector2f* value) override;
    int32_t SetAxis3DValue(uint32_t featureIndex, const Vector3f* value) override;
    int32_t SetRotationValue(uint32_t featureIndex, const Quaternionf* value) override;

    uint32_t GetFeatureCount() const { return m_FeatureCount; }
    uint32_t GetOffset(uint32_t featureIndex) const { return m_Offsets[featureIndex]; }
    // The slot's size; 0 past the features.
    uint32_t GetSlotSize(uint32_t featureIndex) const
    {
        if (featureIndex >= m_FeatureCount)
            return 0;
        const uint32_t next = featureIndex + 1 < m_FeatureCount ? m_Offsets[featureIndex + 1] : m_BufferSize;
        return next - m_Offsets[featureIndex];
    }
    const uint8_t* GetBuffer() const { return m_Buffer.get(); }
    uint32_t GetBufferSize() const { return m_BufferSize; }

private:
    int32_t Write(uint32_t featureIndex, const void* value, uint32_t size);

    struct AlignedFree
    {
        void operator()(uint8_t* bytes) const;
    };
    uint32_t m_FeatureCount = 0;
    std::vector<uint32_t> m_Offsets;
    std::unique_ptr<uint8_t[], AlignedFree> m_Buffer;
    uint32_t m_BufferSize = 0;
};

// A connected device: a deep copy of its definition and the state laid out from it.
class XRInputDevice
{
public:
    explicit XRInputDevice(const XRInputDeviceDefinition& definition);

    const XRInputDeviceDefinition& GetDefinition() const { return m_Definition; }
    uint64_t GetDeviceId() const { return m_Definition.deviceId; }
    XRInputDeviceState& GetState() { return m_State; }
    const XRInputDeviceState& GetState() const { return m_State; }

    // The first feature (in order) with a hint of the usage's hash; -1 when none (one probe of the
    // device's usage table, usually).
    int32_t FindFeatureIndexByUsage(const XRInputUsage& usage) const
    {
        // The table is at most half full, so a probe always reaches an empty slot.
        for (uint32_t at = usage.hash & m_UsageMask;; at = (at + 1) & m_UsageMask)
        {
            const UsageSlot& slot = m_UsageTable[at];
            if (slot.feature < 0)
                return -1;
            if (slot.hash == usage.hash)
                return slot.feature;
        }
    }
    // The type of feature i; -1 out of range.
    int32_t GetFeatureType(uint32_t featureIndex) const;

    // Typed reads: true and the value when the feature exists (in the definition and the state)
    // and has the read's type; otherwise false and the output untouched.
    bool TryGetBinary(uint32_t featureIndex, bool& out) const
    {
        uint8_t value = 0;
        if (!Read(featureIndex, kXRInputFeatureBinary, &value, 1))
            return false;
        out = value != 0;
        return true;
    }
    bool TryGetDiscreteState(uint32_t featureIndex, uint32_t& out) const
    {
        return Read(featureIndex, kXRInputFeatureDiscreteState, &out, sizeof out);
    }
    bool TryGetAxis1D(uint32_t featureIndex, float& out) const
    {
        return Read(featureIndex, kXRInputFeatureAxis1D, &out, sizeof out);
    }
    bool TryGetAxis2D(uint32_t featureIndex, Vector2f& out) const
    {
        return Read(featureIndex, kXRInputFeatureAxis2D, &out, sizeof out);
    }
    bool TryGetAxis3D(uint32_t featureIndex, Vector3f& out) const
    {
        return Read(featureIndex, kXRInputFeatureAxis3D, &out, sizeof out);
    }
    bool TryGetRotation(uint32_t featureIndex, Quaternionf& out) const
    {
        return Read(featureIndex, kXRInputFeatureRotation, &out, sizeof out);
    }

private:
    bool Read(uint32_t featureIndex, int32_t type, void* out, size_t size) const
    {
        if (featureIndex >= m_Slots.size())
            return false;
        const FeatureSlot& slot = m_Slots[featureIndex];
        if (slot.type != type || slot.size != size)
            return false;
        std::memcpy(out, m_State.GetBuffer() + slot.offset, size);
        return true;
    }
    void BuildUsageTable();

    XRInputDeviceDefinition m_Definition;
    XRInputDeviceState m_State;
    // Usage hash -> the first feature (in order) carrying it: an open-addressing table of a power of
    // two slots, at least twice the hints, an empty slot's feature -1. Built once with the device.
    struct UsageSlot
    {
        uint32_t hash = 0;
        int32_t feature = -1;
    };
    std::vector<UsageSlot> m_UsageTable;
    uint32_t m_UsageMask = 0;
    // Each feature's type, offset and size side by side (one entry per feature of both the
    // definition and the state), for the typed reads.
    struct FeatureSlot
    {
        int32_t type = kXRInputFeatureUnset;
        uint32_t offset = 0;
        uint32_t size = 0;
    };
    std::vector<FeatureSlot> m_Slots;
};
