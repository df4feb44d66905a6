/*
 * Loads a protocol plugin: a shared library, a .plt description beside it, and common.plt in the
 * folder above. ReadDescription derives the description path, reads the protocol name, packet
 * lengths, page size and versions, and checks them with message boxes. It then reads the radio
 * settings and firmware list from the common table. Only after that does Load unload any earlier
 * library, load the new one and look up its entry points into exports_. Every wrapper calls an
 * entry only when it is bound. Load succeeds only when ParsePacket is bound.
 */
#include "core/host/PluginHandler.h"

#include <cstring>

#include "chips/ChipTypeRec.h"
#include "core/tables/TabPlugin.h"
#include "platform/MessageBox.h"
#include "platform/PathText.h"
#include "platform/TextFormat.h"

namespace {

constexpr const char* kLibrarySuffix = ".so";

// Decimal text to integer the way atoi reads it (leading blanks, a sign, digits up to the
// first other character; no digits: 0), kept to 16 bits.
uint16_t DecimalValue16(const char* text, uint16_t absent)
{
    // A missing tag keeps the given value, so ReadDescription leaves a field as it was.
    if (text == nullptr)
        return absent;
    const char* p = text;
    // Blanks are space and the bytes tab through CR.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    uint32_t value = 0;
    // Wraps modulo 2^32 and is then cut to 16 bits: "70000" gives 4464 and "-1" gives 65535. Text
    // with no digits gives 0, which ReadDescription treats as a missing length.
    for (; *p >= '0' && *p <= '9'; ++p)
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    return static_cast<uint16_t>(negative ? 0u - value : value);
}

} // namespace

PluginHandler::PluginHandler() = default;

PluginHandler::~PluginHandler() = default;

uint32_t PluginHandler::ChipIdFromName(const std::string& name)
{
    // Linear search, first matching row wins; 0 when no row has the name.
    for (const CHIP_TYPE_REC& row : kChipTable)
        if (name == row.name)
            return row.code;
    return 0;
}

bool PluginHandler::DescriptionPath(const std::string& pluginPath, const std::string& deviceName,
                                    std::string& descriptionPath)
{
    // Example: "plugins/ble.so" with device "dongle" becomes "plugins/ble_dongle.plt". With no
    // device it becomes "plugins/ble.plt". A path without ".so" gives false.
    const size_t suffix = pluginPath.find(kLibrarySuffix);
    if (suffix == std::string::npos)
        return false;
    descriptionPath = pluginPath;
    descriptionPath.erase(suffix, std::strlen(kLibrarySuffix));
    if (!deviceName.empty())
        descriptionPath += "_" + deviceName;
    descriptionPath += ".plt";
    return true;
}

std::string PluginHandler::CommonTablePath(const std::string& descriptionPath)
{
    // The folder that holds the description, as written, with its closing separator; empty
    // for the current folder.
    const size_t nameStart = platform::LastPathSeparator(descriptionPath);
    std::string folder = nameStart != std::string::npos ? descriptionPath.substr(0, nameStart + 1) : "";
    std::string parent;
    // Examples: "/opt/p/ble.plt" gives "/opt/common.plt"; "ble.plt" and "./ble.plt" give
    // "../common.plt"; "../ble.plt" gives "../../common.plt"; "/ble.plt" gives "/common.plt". A
    // "." part is dropped and the loop looks at the part before it.
    for (;;) {
        size_t end = folder.size();
        while (end > 0 && platform::IsPathSeparator(folder[end - 1]))
            --end;
        if (end == 0) {
            // The root is its own parent; the current folder's parent is "..".
            parent = folder.empty() ? "../" : folder;
            break;
        }
        const size_t separator = platform::LastPathSeparator(std::string_view(folder).substr(0, end));
        const size_t start = separator != std::string::npos ? separator + 1 : 0;
        const std::string_view last = std::string_view(folder).substr(start, end - start);
        if (last == ".") {
            folder.resize(start);
            continue;
        }
        // A ".." part cannot be cut off, so one more ".." is appended.
        parent = last == ".." ? folder.substr(0, end) + "/../" : folder.substr(0, start);
        break;
    }
    // The parent of a single relative folder such as "plugins/" is the current folder.
    if (parent.empty())
        return "common.plt";
    // Trailing separators are dropped, but one is kept, so a root stays "/".
    while (parent.size() > 1 && platform::IsPathSeparator(parent.back()))
        parent.pop_back();
    return platform::IsPathSeparator(parent.back()) ? "/common.plt" : parent + "/common.plt";
}

int PluginHandler::ReadDescription(const char* pluginPath, const std::string& deviceName)
{
    // A null path becomes empty, which has no ".so", so the call returns 0.
    pluginPath_ = pluginPath != nullptr ? pluginPath : "";
    std::string descriptionPath;
    if (!DescriptionPath(pluginPath_, deviceName, descriptionPath))
        return 0;

    TabPlugin description(descriptionPath);
    if (description.IsEmpty())
        return 0;
    if (const char* name = description.GetValue("Protocol_name"))
        protocolName_ = name;
    // Fields are not reset first, so a tag missing here keeps the value from an earlier
    // description.
    rawLength_ = DecimalValue16(description.GetValue("Packet_length_raw_data"), rawLength_);
    parsedLength_ = DecimalValue16(description.GetValue("Packet_length_parsed_data"), parsedLength_);
    hexPageSize_ = DecimalValue16(description.GetValue("Hex_file_page_size"), hexPageSize_);
    description.GetProtocolVersions(protocolVersions_);

    const char* path = descriptionPath.c_str();
    // A missing protocol name only warns; a zero length below refuses the plugin.
    if (protocolName_.empty())
        platform::ShowMessageBox(platform::FormatText(
            "Protocol name not found in file: %s.\nThe following tag should be present: "
            "Protocol_name", path));
    if (rawLength_ == 0) {
        platform::ShowMessageBox(platform::FormatText(
            "Length of raw data not given in file: %s\nThe following tag should be present: "
            "Packet_length_raw_data", path));
        return 0;
    }
    if (parsedLength_ == 0) {
        platform::ShowMessageBox(platform::FormatText(
            "Length of Parsed data not given in file: %s\nThe following tag should be present: "
            "Packet_length_parsed_data", path));
        return 0;
    }

    TabPlugin common(CommonTablePath(descriptionPath));
    if (common.IsEmpty())
        return 0;
    common.GetRadioSettings(radioSettings_);
    common.GetFirmwareList(firmware_);
    return 1;
}

int PluginHandler::Load(const char* pluginPath, const std::string& deviceName)
{
    // A failed description returns before the library is touched, so the earlier library and its
    // entries stay bound.
    if (ReadDescription(pluginPath, deviceName) == 0)
        return 0;
    // Nothing of an earlier library may stay bound once it is unloaded.
    exports_ = Exports{};
    library_.Unload();
    // The loader searches its own path, not the current folder, for a name without '/'.
    std::string library = platform::ToNativePath(pluginPath_);
    if (library.find('/') == std::string::npos)
        library.insert(0, "./");
    if (!library_.Load(library))
        return 0;
    BindExports();
    return exports_.parsePacket != nullptr ? 1 : 0;
}

template <typename Fn>
bool PluginHandler::Bind(Fn& entry, const char* name)
{
    // entry is overwritten either way; the result says whether the lookup gave a non-null pointer.
    entry = library_.Function<Fn>(name);
    return entry != nullptr;
}

void PluginHandler::BindExports()
{
    Exports& e = exports_;
    // Without ParsePacket, no other entry is looked up and all stay null.
    if (!Bind(e.parsePacket, "ParsePacket"))
        return;
    // The plugin gets the parsed length from the description as soon as it is bound.
    if (Bind(e.setPacketLength, "SetPacketLength"))
        e.setPacketLength(parsedLength_);
    // Looked up only when the description lists versions; otherwise SetProtocolVersion returns 0.
    if (!protocolVersions_.empty())
        Bind(e.setProtocolVersion, "SetProtocolVersion");
    // The address-book entries and SetChipType are looked up only when the plugin has
    // GetPendingRec.
    if (Bind(e.getPendingRec, "GetPendingRec")) {
        Bind(e.setAddrBookAutoRegister, "SetAddrBookAutoRegister");
        Bind(e.getNodeAdrB, "GetNodeAdrB");
        Bind(e.setNodeAdrB, "SetNodeAdrB");
        Bind(e.removeAllNodesAddrBook, "RemoveAllNodesAddrBook");
        Bind(e.removeNodeAdrB, "RemoveNodeAdrB");
        Bind(e.moveNodeDownAdrB, "MoveNodeDownAdrB");
        Bind(e.moveNodeUpAdrB, "MoveNodeUpAdrB");
        Bind(e.setChipType, "SetChipType");
        Bind(e.getFieldIndexTable, "GetFieldIndexTable");
    }
    // Looked up whatever the address-book entries gave.
    Bind(e.setBleKeys, "SetBleKeys");
    Bind(e.setBleLtkUpdateCb, "SetBleLtkUpdateCb");
}

bool PluginHandler::HasRadioSettings(const std::string& deviceName) const
{
    // Exact, case-sensitive match against the names read from the common table.
    for (const std::string& device : radioSettings_)
        if (device == deviceName)
            return true;
    return false;
}

std::string PluginHandler::GetFirmwareFile(uint16_t chipCode, int usartChoice) const
{
    // First entry matching both chip code and USART choice; "" when none does.
    for (const FW_REC& entry : firmware_)
        if (entry.chipCode == chipCode && entry.usartChoice == usartChoice)
            return entry.file;
    return "";
}

int PluginHandler::SetChipType(const std::string& chipName)
{
    // Returns 0 without calling the plugin when SupportsChip refuses the name.
    if (!SupportsChip(chipName))
        return 0;
    exports_.setChipType(static_cast<int>(ChipIdFromName(chipName)));
    return 1;
}

int PluginHandler::ParsePacket(const uint8_t* raw, PARSED_DATA* out, double clockMultiplier,
                               int capturedLength)
{
    if (exports_.parsePacket == nullptr)
        return 0;
    return exports_.parsePacket(raw, out, clockMultiplier, capturedLength);
}

void PluginHandler::SetAddrBookAutoRegister(int on)
{
    if (exports_.setAddrBookAutoRegister != nullptr)
        exports_.setAddrBookAutoRegister(on);
}

int PluginHandler::GetPendingRec(ADDR_BOOK_REC* rec)
{
    // Like the address-book wrappers below, this returns 0 when the entry is unbound. A caller
    // cannot tell that apart from a 0 returned by the plugin itself.
    return exports_.getPendingRec != nullptr ? exports_.getPendingRec(rec) : 0;
}

int PluginHandler::GetNodeAdrB(int index, ADDR_BOOK_REC* rec)
{
    return exports_.getNodeAdrB != nullptr ? exports_.getNodeAdrB(index, rec) : 0;
}

int PluginHandler::SetNodeAdrB(ADDR_BOOK_REC* rec)
{
    return exports_.setNodeAdrB != nullptr ? exports_.setNodeAdrB(rec) : 0;
}

int PluginHandler::RemoveAllNodesAddrBook()
{
    return exports_.removeAllNodesAddrBook != nullptr ? exports_.removeAllNodesAddrBook() : 0;
}

int PluginHandler::RemoveNodeAdrB(int index)
{
    return exports_.removeNodeAdrB != nullptr ? exports_.removeNodeAdrB(index) : 0;
}

int PluginHandler::MoveNodeDownAdrB(int index)
{
    return exports_.moveNodeDownAdrB != nullptr ? exports_.moveNodeDownAdrB(index) : 0;
}

int PluginHandler::MoveNodeUpAdrB(int index)
{
    return exports_.moveNodeUpAdrB != nullptr ? exports_.moveNodeUpAdrB(index) : 0;
}

int PluginHandler::SetProtocolVersion(int versionIndex)
{
    if (exports_.setProtocolVersion == nullptr)
        return 0;
    // Returns 1 once called; versionIndex is passed on unchecked against protocolVersions_.
    exports_.setProtocolVersion(versionIndex);
    return 1;
}

int PluginHandler::SetBleKeys(const uint8_t* key, int keyLength, int passKey)
{
    // Only a 16-byte key is passed on; the plugin receives the key pointer and passKey but not the
    // length.
    if (exports_.setBleKeys == nullptr || keyLength != 16)
        return 0;
    exports_.setBleKeys(key, passKey);
    return 1;
}

void PluginHandler::SetBleLtkUpdateCb(BleLtkUpdateCallback callback)
{
    if (exports_.setBleLtkUpdateCb != nullptr)
        exports_.setBleLtkUpdateCb(callback);
}

const char* const* PluginHandler::GetFieldIndexTable()
{
    // nullptr when the plugin has no such entry.
    return exports_.getFieldIndexTable != nullptr ? exports_.getFieldIndexTable() : nullptr;
}
