#pragma once

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"

namespace testsupport {

// Readies store for packets parsed by host, as the main window does after loading the
// plug-in: record layout (host's H with parsedLength P), a buffer file named from
// bufferPrefix, a cache of mb megabytes, an empty disk buffer. False when a step failed.
inline bool SetUpStore(PacketManager& store, PluginHandler* host, uint16_t rawLength, uint16_t parsedLength,
                       const std::string& bufferPrefix, uint16_t mb)
{
    store.SetPluginHandler(host);
    if (store.Init(rawLength, parsedLength) != 1)
        return false;
    store.CreateBufferFile(getpid(), bufferPrefix);
    if (store.SetCacheSize(mb) != 1)
        return false;
    store.Reset();
    return store.Disk().IsOpen();
}

// Has the store copy its newest packet into the cache, and every one before it in its block,
// and waits until its loader is done: a view that follows the newest packets then finds them
// on hand instead of meeting the loader half-way. False when it is not served.
inline bool CacheNewest(PacketManager& store)
{
    std::vector<char> fields(store.ParsedLength() + 1);
    PARSED_DATA packet{};
    packet.fieldBuffer = fields.data();
    return store.GetPacket(store.GetPacketCount(0), 1, &packet) == 1 && store.WaitForLoader(10000);
}

} // namespace testsupport
