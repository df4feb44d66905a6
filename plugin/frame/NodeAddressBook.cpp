/*
 * Keeps a book of nodes keyed by one 32-bit address: records given through SetNodeAdrB may rename
 * a node, while frames given to RegisterAddresses only add nodes. Each change makes a notice for
 * queue_. Every name given to an address stays in names_, so an address that is added again gets
 * its old name back. RegisterAddresses also notes the first sighting of each address at each frame
 * position and passes those sightings to the queue with the node notices, still under the book
 * mutex. TheNodeAddressBook is the one shared instance, and RegisterPacketAddresses feeds it.
 */
#include "plugin/frame/NodeAddressBook.h"

#include <span>
#include <utility>

#include "plugin/frame/NodeText.h"
#include "plugin/frame/PluginSettings.h"
#include "plugin/frame/TextWriter.h"

namespace {

// The first byte on air of an address; 0x00 and 0xFF are broadcast or filler, never nodes.
bool Counts(uint32_t address)
{
    // Only the low byte is tested: 0x1234FF and 0x00 fail, while 0x1201 counts.
    uint8_t first = static_cast<uint8_t>(address & 0xFF);
    return first != 0x00 && first != 0xFF;
}

} // namespace

NodeAddressBook::NodeAddressBook(int maxNodes)
    : NodeBookCore(maxNodes)
{
}

int NodeAddressBook::SetNodeAdrB(const ADDR_BOOK_REC* rec)
{
    if (!HasBuffer(rec))
        return 0;
    char name[kNodeNameChars + 1];
    uint32_t address = 0;
    ReadNodeText(rec->text, name, &address);
    std::lock_guard lock(bookMutex_);
    int32_t id = -1;
    std::optional<ADDR_BOOK_PENDING_REC> notice;
    AddOrUpdateNode(name, address, true, &id, &notice);
    // With renaming allowed, a match always gives a notice, so no notice means the address was new
    // and the book was full; then nothing changed and the result is 0.
    if (!notice)
        return 0;
    queue_.PushPendingRec(*notice);
    return 1;
}

void NodeAddressBook::ClearSeen()
{
    seenFirst_.Clear();
    seenSecond_.Clear();
}

// Matches by address alone, and the first match decides. On a match *id gets the node's id and the
// result is false; with renameAllowed the name is overwritten in the node and in names_, and a
// renamed notice is made. A new node takes the next id and gets an added notice, and only then is
// the result true.
bool NodeAddressBook::AddOrUpdateNode(const char* name, uint32_t address, bool renameAllowed, int32_t* id,
                                      std::optional<ADDR_BOOK_PENDING_REC>* notice)
{
    for (size_t i = 0; i < nodes_.size(); ++i) {
        NODE_INFO& node = nodes_[i];
        if (node.address != address)
            continue;
        *id = node.id;
        if (!renameAllowed)
            return false;
        CopyNodeName(node.name, sizeof node.name, name);
        names_.StoreAddrName(address, node.name, true);
        *notice =
            AddressBookRules::MakeNotice(kNoticeNodeRenamed, static_cast<uint16_t>(i), node.id, node.name, address);
        return false;
    }
    // A full book leaves *id and *notice untouched, so callers keep -1 and see no notice.
    if (static_cast<int>(nodes_.size()) >= maxNodes_)
        return false;
    NODE_INFO node{};
    CopyNodeName(node.name, sizeof node.name, name);
    node.address = address;
    node.id = nextId_;
    nodes_.push_back(node);
    // overwrite is false, so an address that had a name before keeps its remembered name.
    names_.StoreAddrName(address, node.name, false);
    ++nextId_;
    *notice = AddressBookRules::MakeNotice(kNoticeNodeAdded, static_cast<uint16_t>(nodes_.size() - 1), node.id,
                                           node.name, address);
    // addedNodes_ counts additions ever made, not the current size, and MakeNodeName numbers
    // automatic names with it.
    ++addedNodes_;
    *id = node.id;
    return true;
}

void NodeAddressBook::MakeNodeName(uint32_t address, char* name, int size) const
{
    // A remembered name wins. Otherwise the name carries the count of additions so far: after
    // three additions the next one is "Auto-registered 3".
    if (const char* remembered = names_.Find(address))
        CopyNodeName(name, size, remembered);
    else
        TextWriter(name, static_cast<size_t>(size)).Put("Auto-registered ").Decimal(addedNodes_);
}

int NodeAddressBook::RegisterAddresses(uint32_t firstAddress, uint32_t secondAddress, int crcOk, bool autoRegister,
                                       int32_t* nodeIdsChanged, int32_t* sourceId, int32_t* destinationId)
{
    int32_t changed = 0;
    int32_t source = -1;
    int32_t destination = -1;
    AddressBookRules::Seen seen;
    ADDR_BOOK_PENDING_REC nodeNotices[2];
    size_t noticeCount = 0;
    int waiting;
    {
        std::lock_guard lock(bookMutex_);
        // Any crcOk other than 1 leaves the book and the seen lists alone and only polls the
        // queue.
        if (crcOk == 1) {
            bool firstCounts = Counts(firstAddress);
            bool secondCounts = Counts(secondAddress);
            // seenFirst_ and seenSecond_ are separate, so the same address is new once at each
            // position.
            if (firstCounts && seenFirst_.InsertSeenAddress(firstAddress))
                seen.first = firstAddress;
            if (secondCounts && seenSecond_.InsertSeenAddress(secondAddress))
                seen.second = secondAddress;
            if (autoRegister) {
                // The first address is the destination and the second is the source. Each counted
                // position gives at most one notice, because with renaming off only an addition
                // makes one; so nodeNotices needs two slots.
                const std::pair<bool, std::pair<uint32_t, int32_t*>> roles[] = {
                    {firstCounts, {firstAddress, &destination}},
                    {secondCounts, {secondAddress, &source}},
                };
                for (const auto& [counts, role] : roles) {
                    if (!counts)
                        continue;
                    char name[kNodeNameChars + 1];
                    // A name is built even for a known address, but with renaming off
                    // AddOrUpdateNode keeps the existing name.
                    MakeNodeName(role.first, name, sizeof name);
                    std::optional<ADDR_BOOK_PENDING_REC> notice;
                    if (AddOrUpdateNode(name, role.first, false, role.second, &notice))
                        changed = 1;
                    if (notice)
                        nodeNotices[noticeCount++] = *notice;
                }
            }
        }
        // Still under the book mutex, so that the notices keep the order of the book's changes.
        waiting = queue_.CheckPendingRecs(std::span(nodeNotices, noticeCount), seen);
    }
    // The out values are written after the lock is released, from locals gathered under it.
    StoreFrameOutcome(changed, source, destination, nodeIdsChanged, sourceId, destinationId);
    return waiting;
}

NodeAddressBook& TheNodeAddressBook()
{
    static NodeAddressBook book;
    return book;
}

int RegisterPacketAddresses(uint32_t firstAddress, uint32_t secondAddress, int crcOk, int32_t* nodeIdsChanged,
                            int32_t* sourceId, int32_t* destinationId)
{
    // The flag only chooses whether to register, so a relaxed load is enough and no other data
    // depends on it.
    bool autoRegister = ThePluginSettings().autoRegister.load(std::memory_order_relaxed) != 0;
    return TheNodeAddressBook().RegisterAddresses(firstAddress, secondAddress, crcOk, autoRegister, nodeIdsChanged,
                                                  sourceId, destinationId);
}
