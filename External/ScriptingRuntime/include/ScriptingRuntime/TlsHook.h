#pragma once

// The runtime's TLS hook: the slot where the engine leaves the address of its TLS function table
// when it starts, for the class library's secure streams to read. The runtime keeps the address and
// never reads the table: its layout belongs to the engine. Safe on any thread; the first table
// installed stays (a later install of another table is refused).

namespace scripting
{
// True when the slot was empty or already held this table; false for null or another table.
bool InstallTlsHook(const void* table);
// The installed table; null before any install.
const void* GetTlsHook();
} // namespace scripting
