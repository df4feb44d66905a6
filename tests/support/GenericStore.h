#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/host/PacketFilter.h"
#include "core/host/PluginHandler.h"
#include "core/store/PacketManager.h"
#include "plugin/frame/ParsedFieldRec.h"
#include "tests/support/GenericRecord.h"
#include "tests/support/StoreSetUp.h"
#include "tests/support/TempFolder.h"

namespace testsupport {

// A packet store with the generic plug-in (or another one, laid out with a description of
// its own) and a disk buffer in a folder of its own, for the store's tests.
class GenericStore {
public:
    static constexpr int kServeTimeoutMs = 10000;

    explicit GenericStore(uint16_t parsedLength, uint16_t mb, const std::string& plugin = HALYARD_PATH)
    {
        if (plugin == HALYARD_PATH) {
            EXPECT_EQ(host.Load(plugin.c_str(), ""), 1) << host.LoadErrorText();
        } else {
            // A plug-in without description of its own: lay one out beside a link to it.
            std::string link = folder.Link("Protocols/P/p.so", plugin);
            folder.Write("Protocols/P/p.plt", "Protocol_name=P\nPacket_length_raw_data=64\nPacket_length_parsed_data=64\n");
            folder.Write("Protocols/common.plt", "[Radio_Settings]\nQZ6F1C\n");
            EXPECT_EQ(host.Load(link.c_str(), ""), 1) << host.LoadErrorText();
        }
        EXPECT_TRUE(SetUpStore(store, &host, kRawLength, parsedLength, folder.Path().string() + "/", mb));
    }

    static constexpr uint16_t kRawLength = 271;

    // Adds count generic packets numbered by the store; payload byte 0 tells odd from even.
    void AddGeneric(int count, int firstCrcBad = 0)
    {
        for (int i = 0; i < count; ++i) {
            const int n = store.GetPacketCount(0) + 1;
            const uint8_t status = (firstCrcBad && n % 2 == 0) ? 0x05 : 0x85;
            auto rec = MakeGenericRecord(0, 32ull * 1000 * n, {static_cast<uint8_t>(n % 2), 0x41, 0x42}, 0xC0, status,
                                         kRawLength);
            ASSERT_EQ(store.AddPacket(rec.data(), 1, 10 + 5, 0), 1);
        }
    }

    // Asks for packet n as a view does, again and again, until it is served.
    bool Serve(int32_t n, PARSED_DATA& out, int timeoutMs = kServeTimeoutMs)
    {
        out = PARSED_DATA{};
        out.fieldBuffer = fields.data();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (store.GetPacket(n, 0, &out) == 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::string FieldText(const PARSED_DATA& packet, int32_t id) const
    {
        ParsedFieldCursor cursor(packet.fieldBuffer, std::min<int32_t>(packet.bytesUsed, store.ParsedLength()));
        while (auto field = cursor.Next())
            if (field->fieldId == id)
                return std::string(field->text);
        return "<missing>";
    }

    TempFolder folder;
    PluginHandler host;
    PacketManager store;
    std::vector<char> fields = std::vector<char>(65535);
};

// Passes the generic packets whose CRC is good.
inline PacketFilter* CrcOkFilter(uint16_t parsedLength)
{
    auto* filter = new PacketFilter(parsedLength);
    REC_FILTER condition{};
    condition.link = kFilterLinkEndLast;
    condition.fieldId = 8; // CRC
    std::strcpy(condition.values, "OK;");
    filter->AddCondition(condition);
    return filter;
}

} // namespace testsupport
