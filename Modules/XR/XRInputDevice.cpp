/*
 * Turns a plug-in's calls into a feature list, lays that list out as one packed byte buffer, and
 * builds the tables through which the buffer is read by index or by usage. The definition must be
 * complete before a device is made from it: the device copies it, sizes its state from the copy
 * and builds its tables once, so later additions to the source definition do not reach it. A
 * feature index is a position in that list and means the same in the definition, the state and the
 * device. A setter that returns failure has changed nothing.
 */
#include "Modules/XR/XRInputDevice.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <xxhash.h>

#include "Runtime/Logging/LogAssert.h"

namespace
{
// The string's length when a terminator lies within kXRInputMaxStringBytes; false for null or
// none found there.
bool BoundedLength(const char* text, size_t& length)
{
    if (text == nullptr)
        return false;
    // The 128 bytes searched include the terminator: 127 characters plus the terminator pass, 128
    // characters do not. The search stops at the first terminator, so a short string is not read
    // past its end.
    const void* end = std::memchr(text, '\0', kXRInputMaxStringBytes);
    if (end == nullptr)
        return false;
    length = static_cast<size_t>(static_cast<const char*>(end) - text);
    return true;
}

// The target is assigned only after the length check, so a refused string leaves the earlier value
// in place. An empty string is accepted and clears the target.
int32_t StoreString(const char* text, std::string& target, const char* message)
{
    size_t length = 0;
    if (!BoundedLength(text, length))
    {
        ErrorString(message);
        return kXRInputResultFailure;
    }
    target.assign(text, length);
    return kXRInputResultSuccess;
}
} // namespace

// XRInputDeviceState adds these sizes up to place each feature, so changing one moves every
// feature after it. A custom feature with no size set (-1) and an unknown type both take 0 bytes:
// the feature keeps its index but has no room for a value.
uint32_t XRInputFeatureTypeSize(int32_t type, int32_t customSize)
{
    switch (type)
    {
        case kXRInputFeatureCustom:
            return customSize > 0 ? static_cast<uint32_t>(customSize) : 0;
        case kXRInputFeatureBinary:
            return 1;
        case kXRInputFeatureDiscreteState:
        case kXRInputFeatureAxis1D:
            return 4;
        case kXRInputFeatureAxis2D:
            return 8;
        case kXRInputFeatureAxis3D:
            return 12;
        case kXRInputFeatureRotation:
            return 16;
        default:
            return 0;
    }
}

// Lookups compare this value and not the names, so two names with equal hashes count as one usage.
uint32_t XRInputUsageHash(const char* bytes, size_t length)
{
    return XXH32(bytes, length, kXRInputUsageSeed);
}

// The member name is declared before hash and so is initialised first. The hash has to read the
// member, because the parameter has already been moved from.
XRInputUsage::XRInputUsage(std::string usageName)
    : name(std::move(usageName)), hash(XRInputUsageHash(name.data(), name.size()))
{
}

// ---- XRInputDeviceDefinition ----

int32_t XRInputDeviceDefinition::SetName(const char* name)
{
    return StoreString(name, deviceName,
                       "XRInput Plugin SDK: XRInputDeviceDefinition::SetName Failed. deviceName was invalid.");
}

int32_t XRInputDeviceDefinition::SetRole(uint32_t value)
{
    // The value is unsigned, so one comparison refuses everything outside 0 to 7. A caller's -1
    // arrives as 0xFFFFFFFF and is refused too, so this setter cannot put the role back to
    // kXRInputDeviceRoleNone.
    if (value > static_cast<uint32_t>(kXRInputDeviceRoleLegacyController))
    {
        ErrorString("XRInput Plugin SDK: XRInputDeviceDefinition::SetRole Failed. deviceRole was out of range. See "
                    "DurezXRInputDeviceRole.");
        return kXRInputResultFailure;
    }
    role = static_cast<int32_t>(value);
    return kXRInputResultSuccess;
}

int32_t XRInputDeviceDefinition::SetManufacturer(const char* text)
{
    return StoreString(
        text, manufacturer,
        "XRInput Plugin SDK: XRInputDeviceDefinition::SetManufacturer Failed. manufacturer was invalid.");
}

int32_t XRInputDeviceDefinition::SetSerialNumber(const char* text)
{
    return StoreString(
        text, serialNumber,
        "XRInput Plugin SDK: XRInputDeviceDefinition::SetSerialNumber Failed. serialNumber was invalid.");
}

// Of the types, just the unset one is refused. Another value outside the enum, such as 9, is
// stored and gets a slot of 0 bytes; kXRInputFeatureCustom added here keeps a customSize of -1 and
// also gets 0 bytes.
uint32_t XRInputDeviceDefinition::AddFeature(const char* name, int32_t featureType)
{
    if (featureType == kXRInputFeatureUnset)
    {
        ErrorString("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed.  featureType was out of range. "
                    "See DurezXRInputFeatureType.");
        return kXRInputFailedIndex;
    }
    size_t length = 0;
    if (!BoundedLength(name, length))
    {
        ErrorString("XRInput Plugin SDK: XRInputDeviceDefinition::AddFeature Failed. The name was invalid.");
        return kXRInputFailedIndex;
    }
    XRInputFeature feature;
    feature.name.assign(name, length);
    feature.type = featureType;
    features.push_back(std::move(feature));
    // The adding methods only append, so an index handed out earlier keeps naming the same
    // feature.
    return static_cast<uint32_t>(features.size() - 1);
}

uint32_t XRInputDeviceDefinition::AddCustomFeature(const char* name, uint32_t sizeInBytes)
{
    // Bounding the size at 128 while it is unsigned keeps the later cast to the signed customSize
    // from turning negative. A size of 0 is accepted and makes an empty slot.
    if (sizeInBytes > kXRInputMaxCustomFeatureSize)
    {
        ErrorStringMsg("XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed.  Size was too big, "
                       "max size is %i bytes.",
                       static_cast<int>(kXRInputMaxCustomFeatureSize));
        return kXRInputFailedIndex;
    }
    size_t length = 0;
    if (!BoundedLength(name, length))
    {
        ErrorString("XRInput Plugin SDK: XRInputDeviceDefinition::AddCustomFeature Failed. The name was invalid.");
        return kXRInputFailedIndex;
    }
    XRInputFeature feature;
    feature.name.assign(name, length);
    feature.type = kXRInputFeatureCustom;
    feature.customSize = static_cast<int32_t>(sizeInBytes);
    features.push_back(std::move(feature));
    return static_cast<uint32_t>(features.size() - 1);
}

uint32_t XRInputDeviceDefinition::AddFeatureWithUsage(const char* name, int32_t featureType, const char* usageName)
{
    // The feature goes in first because AddUsage needs its index. The result of AddUsage is not
    // passed on: when the usage name is refused, the feature stays without that hint and its index
    // is still returned.
    const uint32_t index = AddFeature(name, featureType);
    if (index != kXRInputFailedIndex)
        AddUsage(index, usageName);
    return index;
}

int32_t XRInputDeviceDefinition::AddUsage(uint32_t featureIndex, const char* usageName)
{
    // A usage name is held to the same bound as every other plug-in string (a null or unterminated
    // name would be read past its end).
    size_t length = 0;
    // The range test also catches kXRInputFailedIndex, so passing on the result of a refused
    // AddFeature fails here.
    if (featureIndex >= features.size() || !BoundedLength(usageName, length))
        return kXRInputResultFailure;
    features[featureIndex].usageHints.emplace_back(std::string(usageName, length));
    return kXRInputResultSuccess;
}

// ---- XRInputDeviceState ----

void XRInputDeviceState::AlignedFree::operator()(uint8_t* bytes) const
{
    ::operator delete[](bytes, std::align_val_t(16));
}

// Offsets are running sums of the sizes. A binary, an axis 2D and a rotation get offsets 0, 1 and
// 9 and a total of 25 bytes. Without padding a float may start at an odd address, which is why
// values go in and out by memcpy and not through typed pointers.
XRInputDeviceState::XRInputDeviceState(const std::vector<XRInputFeature>& features)
    : m_FeatureCount(static_cast<uint32_t>(features.size()))
{
    m_Offsets.reserve(features.size());
    uint32_t total = 0;
    for (const XRInputFeature& feature : features)
    {
        m_Offsets.push_back(total);
        total += XRInputFeatureTypeSize(feature.type, feature.customSize);
    }
    m_BufferSize = total;
    // A zero total still allocates, so the buffer is never null.
    const size_t bytes = total != 0 ? total : 1;
    // Memory from the aligned form of new has to be released by the aligned form of delete with
    // the same alignment, which is the job of AlignedFree.
    m_Buffer.reset(static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t(16))));
    std::memset(m_Buffer.get(), 0, bytes);
}

// Each typed setter ends here. The size must equal the slot's exactly, so a float fits a discrete
// state's slot (both 4 bytes) but not an axis 2D's (8). For a slot of 0 bytes, a size of 0
// succeeds even with a null value and copies nothing.
int32_t XRInputDeviceState::Write(uint32_t featureIndex, const void* value, uint32_t size)
{
    if (featureIndex >= m_FeatureCount || GetSlotSize(featureIndex) != size || (value == nullptr && size != 0))
        return kXRInputResultFailure;
    if (size != 0)
        std::memcpy(m_Buffer.get() + m_Offsets[featureIndex], value, size);
    return kXRInputResultSuccess;
}

int32_t XRInputDeviceState::SetCustomValue(uint32_t featureIndex, const uint8_t* value, uint32_t size)
{
    return Write(featureIndex, value, size);
}

// The byte is stored as given; TryGetBinary later reads any non-zero value as true.
int32_t XRInputDeviceState::SetBinaryValue(uint32_t featureIndex, const uint8_t* value)
{
    return value != nullptr ? Write(featureIndex, value, 1) : kXRInputResultFailure;
}

int32_t XRInputDeviceState::SetDiscreteStateValue(uint32_t featureIndex, const uint32_t* value)
{
    return value != nullptr ? Write(featureIndex, value, 4) : kXRInputResultFailure;
}

int32_t XRInputDeviceState::SetAxis1DValue(uint32_t featureIndex, const float* value)
{
    return value != nullptr ? Write(featureIndex, value, 4) : kXRInputResultFailure;
}

int32_t XRInputDeviceState::SetAxis2DValue(uint32_t featureIndex, const Vector2f* value)
{
    // The size handed to Write is a literal, so the build must stop if the type's own size ever
    // differs from it; the copy would otherwise take the wrong bytes.
    static_assert(sizeof(Vector2f) == 8);
    return value != nullptr ? Write(featureIndex, value, 8) : kXRInputResultFailure;
}

int32_t XRInputDeviceState::SetAxis3DValue(uint32_t featureIndex, const Vector3f* value)
{
    static_assert(sizeof(Vector3f) == 12);
    return value != nullptr ? Write(featureIndex, value, 12) : kXRInputResultFailure;
}

int32_t XRInputDeviceState::SetRotationValue(uint32_t featureIndex, const Quaternionf* value)
{
    static_assert(sizeof(Quaternionf) == 16);
    return value != nullptr ? Write(featureIndex, value, 16) : kXRInputResultFailure;
}

// ---- XRInputDevice ----

XRInputDevice::XRInputDevice(const XRInputDeviceDefinition& definition)
    : m_Definition(definition), m_State(m_Definition.features)
{
    // m_Definition is declared before m_State, so the state was laid out from the device's own
    // finished copy. The tables below depend on both.
    BuildUsageTable();
    const size_t count = std::min<size_t>(m_Definition.features.size(), m_State.GetFeatureCount());
    m_Slots.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Slots.push_back(FeatureSlot{m_Definition.features[i].type, m_State.GetOffset(i), m_State.GetSlotSize(i)});
}

void XRInputDevice::BuildUsageTable()
{
    size_t hints = 0;
    for (const XRInputFeature& feature : m_Definition.features)
        hints += feature.usageHints.size();
    // A power of two lets a mask stand in for the remainder. Five hints need 10 slots, so the size
    // goes from 8 to 16 and the mask is 15. With no hints there are still 8 empty slots, and a
    // lookup ends at its first probe.
    size_t slots = 8;
    while (slots < hints * 2)
        slots *= 2;
    m_UsageTable.assign(slots, UsageSlot{});
    m_UsageMask = static_cast<uint32_t>(slots - 1);
    // Features in order and hints in order: the first carrier of a hash takes its slot, later ones
    // find it taken and are not stored, so a lookup answers as a scan in feature order would.
    for (size_t i = 0; i < m_Definition.features.size(); ++i)
        for (const XRInputUsage& hint : m_Definition.features[i].usageHints)
        {
            // A slot taken by another hash sends the probe to the next one, wrapping at the end:
            // with mask 15, slot 15 is followed by slot 0. FindFeatureIndexByUsage must step in
            // the same way to find what is stored here.
            for (uint32_t at = hint.hash & m_UsageMask;; at = (at + 1) & m_UsageMask)
            {
                UsageSlot& slot = m_UsageTable[at];
                if (slot.feature < 0)
                {
                    slot = UsageSlot{hint.hash, static_cast<int32_t>(i)};
                    break;
                }
                if (slot.hash == hint.hash)
                    break;
            }
        }
}

int32_t XRInputDevice::GetFeatureType(uint32_t featureIndex) const
{
    // Out of range gives -1, which equals none of the usable types, so a caller's type comparison
    // simply fails.
    return featureIndex < m_Definition.features.size() ? m_Definition.features[featureIndex].type
                                                       : kXRInputFeatureUnset;
}
