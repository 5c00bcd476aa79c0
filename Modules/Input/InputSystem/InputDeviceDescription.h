#pragma once
// A device's description as a platform backend gives it, and its JSON text: one compact object with
// the string members "interface", "type", "product", "manufacturer", "serial" and "version" in this
// order, then "capabilities" when the device has any (itself a JSON text, kept as a string). Texts
// are escaped as JSON requires; bytes that are not UTF-8 are written as U+FFFD.
//
// Plain functions, any thread.

#include <string>

struct InputDeviceDescription
{
    std::string interfaceName;
    std::string type;
    std::string product;
    std::string manufacturer;
    std::string serial;
    std::string version;
    std::string capabilities; // empty: no member
};

std::string WriteDeviceDescriptionJSON(const InputDeviceDescription& description);
