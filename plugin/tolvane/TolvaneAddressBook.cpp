/*
 * Keeps the plug-in's node book, where a node is found by PAN id plus short address or by extended
 * address, and fills it both from decoded MAC frames and from records given through SetNodeAdrB.
 * AddOrUpdateNode does all matching and changing. A changed node goes through NodeChanged, which
 * queues a notice and removes later duplicates, so the notices follow the order in which rows
 * changed. Names given to extended addresses outlive nodes in names_, and the seen sets record
 * first sightings that the queue may turn into address notices. Every change runs with bookMutex_
 * held.
 */
#include "plugin/tolvane/TolvaneAddressBook.h"

#include <cstring>

#include "plugin/frame/TextWriter.h"
#include "plugin/tolvane/MacFrameKinds.h"
#include "plugin/tolvane/TolvaneNodeText.h"

using tolvane::NODE_INFO;

namespace {

constexpr uint16_t kUnknown16 = MacAddressing::kUnknown16;
constexpr uint64_t kUnknown64 = MacAddressing::kUnknown64;

} // namespace

TolvaneAddressBook::TolvaneAddressBook(int maxNodes)
    : NodeBookCore(maxNodes)
{
}

int TolvaneAddressBook::SetNodeAdrB(const ADDR_BOOK_REC* rec)
{
    if (!HasBuffer(rec))
        return 0;
    const NODE_INFO given = tolvane::ReadNodeText(rec->text);
    std::lock_guard lock(bookMutex_);
    int32_t id = -1;
    Notices notices;
    // force is true, so a record given by hand overwrites the name and the known addresses of the
    // node it matches.
    AddOrUpdateNode(given.name, given.panId, given.shortAddress, given.extendedAddress, true, &id, notices);
    for (const tolvane::ADDR_BOOK_PENDING_REC& notice : notices)
        queue_.PushPendingRec(notice);
    // The result is 1 once the buffer is present, even when a full book added nothing.
    return 1;
}

void TolvaneAddressBook::ClearSeen()
{
    seenPanIds_.Clear();
    seenShortAddresses_.Clear();
    seenExtendedAddresses_.clear();
}

// Rule 1 is tried first and rule 2 only when rule 1 fails, so a node matching both counts as a
// short-address match. The first matching node decides, and *id is set even when nothing changes
// afterwards and 0 is returned.
int TolvaneAddressBook::AddOrUpdateNode(const char* name, uint16_t panId, uint16_t shortAddress,
                                        uint64_t extendedAddress, bool force, int32_t* id, Notices& notices)
{
    for (size_t i = 0; i < nodes_.size(); ++i) {
        NODE_INFO& node = nodes_[i];
        const bool byShort = shortAddress != kUnknown16 && panId == node.panId && shortAddress == node.shortAddress;
        const bool byExtended = !byShort && extendedAddress != kUnknown64 && extendedAddress == node.extendedAddress;
        if (!byShort && !byExtended)
            continue;
        *id = node.id;
        if (byExtended) {
            // Forced: the known PAN and short values replace the node's, and the name is replaced
            // and remembered for this extended address.
            if (force) {
                if (panId != kUnknown16)
                    node.panId = panId;
                if (shortAddress != kUnknown16)
                    node.shortAddress = shortAddress;
                tolvane::CopyNodeName(node.name, name);
                StoreAddrName(extendedAddress, node.name, true);
            } else {
                // Unforced, a match can only fill blanks. A node with unknown PAN and short takes
                // PAN 0x12 and short 0x34 when they are given; a node already at PAN 0x12 with
                // another short stays as it is and 0 is returned.
                if (panId == kUnknown16 || (panId == node.panId && shortAddress == node.shortAddress))
                    return 0;
                bool filled = false;
                if (node.panId == kUnknown16) {
                    node.panId = panId;
                    filled = true;
                }
                if (node.shortAddress == kUnknown16 && shortAddress != kUnknown16) {
                    node.shortAddress = shortAddress;
                    filled = true;
                }
                if (!filled)
                    return 0;
            }
        } else if (force) {
            // A forced match by short address renames the node; a known extended address given
            // with it replaces the node's and gets that name in names_.
            tolvane::CopyNodeName(node.name, name);
            if (extendedAddress != kUnknown64) {
                node.extendedAddress = extendedAddress;
                StoreAddrName(extendedAddress, node.name, true);
            }
        } else {
            // Unforced, only a node with no extended address takes one, and only a known one.
            if (extendedAddress == kUnknown64 || extendedAddress == node.extendedAddress ||
                node.extendedAddress != kUnknown64)
                return 0;
            node.extendedAddress = extendedAddress;
            // The node keeps its own name, and that is the name its address now stands for.
            StoreAddrName(extendedAddress, node.name, false);
        }
        // Every path that reaches this point has changed the node, so a notice is queued and later
        // duplicates are removed.
        NodeChanged(i, notices);
        return 1;
    }

    // A full book adds nothing and leaves *id untouched.
    if (static_cast<int>(nodes_.size()) >= maxNodes_)
        return 0;
    NODE_INFO node{};
    tolvane::CopyNodeName(node.name, name);
    node.panId = panId;
    node.shortAddress = shortAddress;
    node.extendedAddress = extendedAddress;
    node.id = nextId_++;
    nodes_.push_back(node);
    // Adding does not write names_; a node's name is remembered only when a later match stores it.
    notices.push_back(TolvaneBookRules::MakeNotice(kNoticeNodeAdded, static_cast<int>(nodes_.size() - 1), node));
    ++addedNodes_;
    *id = node.id;
    return 1;
}

// node refers to row i, and erasing rows after i does not move it, so the reference holds while
// the loop removes them. Each removal notice carries the row's index at that moment, so applying
// the notices in order removes the right rows.
void TolvaneAddressBook::NodeChanged(size_t i, Notices& notices)
{
    notices.push_back(TolvaneBookRules::MakeNotice(kNoticeNodeRenamed, static_cast<int>(i), nodes_[i]));
    const NODE_INFO& node = nodes_[i];
    for (size_t j = i + 1; j < nodes_.size();) {
        const NODE_INFO& other = nodes_[j];
        const bool sameShort =
            node.shortAddress != kUnknown16 && other.panId == node.panId && other.shortAddress == node.shortAddress;
        const bool sameExtended = node.extendedAddress != kUnknown64 && other.extendedAddress == node.extendedAddress;
        if (sameShort || sameExtended)
            RemoveDuplicateNode(j, notices); // the next node moved into place j
        else
            ++j;
    }
}

void TolvaneAddressBook::RemoveDuplicateNode(size_t i, Notices& notices)
{
    notices.push_back(TolvaneBookRules::MakeNotice(kNoticeNodeRemoved, static_cast<int>(i), nodes_[i]));
    nodes_.erase(nodes_.begin() + static_cast<std::ptrdiff_t>(i));
}

void TolvaneAddressBook::StoreAddrName(uint64_t extendedAddress, const char* name, bool overwrite)
{
    // try_emplace value-initializes a new entry; an existing one is rewritten only with overwrite.
    // The zero fill before the copy turns the unused tail into terminators, and at most
    // kNodeNameChars bytes are copied.
    auto [entry, inserted] = names_.try_emplace(extendedAddress);
    if (inserted || overwrite) {
        entry->second.fill('\0');
        std::memcpy(entry->second.data(), name, strnlen(name, tolvane::kNodeNameChars));
    }
}

void TolvaneAddressBook::AutoName(char (&name)[sizeof(NODE_INFO::name)]) const
{
    TextWriter(name, sizeof name).Put("Auto-registered ").Decimal(addedNodes_);
}

void TolvaneAddressBook::MakeNodeName(uint64_t extendedAddress, char (&name)[sizeof(NODE_INFO::name)]) const
{
    // The unknown marker is never looked up, so it cannot pick up a stored name.
    auto entry = extendedAddress != kUnknown64 ? names_.find(extendedAddress) : names_.end();
    if (entry != names_.end())
        tolvane::CopyNodeName(name, entry->second.data());
    else
        AutoName(name);
}

// Only frames with crcOk 1 are noted or registered; others only poll the queue. The destination is
// handled before the source, both for seen values and for registration, and that sets the order of
// their notices.
int TolvaneAddressBook::RegisterPacketAddresses(const MacAddressing& frame, bool autoRegister, int32_t* nodeIdsChanged,
                                                int32_t* sourceId, int32_t* destinationId)
{
    int32_t changed = 0;
    int32_t source = -1;
    int32_t destination = -1;
    TolvaneBookRules::Seen seen;
    Notices notices;
    int waiting;
    {
        std::lock_guard lock(bookMutex_);
        if (frame.crcOk == 1) {
            const std::pair<const MacAddressing::Side*, TolvaneBookRules::NewSide*> sides[] = {
                {&frame.destination, &seen.destination}, {&frame.source, &seen.source}};
            for (const auto& [side, news] : sides) {
                // The PAN and short-address sets are shared by both sides, so a PAN already
                // inserted for the destination is not reported again for the source of the same
                // frame.
                if (side->mode != 0 && seenPanIds_.InsertSeenAddress(side->panId))
                    news->panId = side->panId;
                if (side->mode == kShortAddress && seenShortAddresses_.InsertSeenAddress(side->shortAddress))
                    news->shortAddress = side->shortAddress;
                // std::set's insert reports through .second whether the value was new.
                if (side->mode == kExtendedAddress && seenExtendedAddresses_.insert(side->extendedAddress).second)
                    news->extendedAddress = side->extendedAddress;
            }
            if (autoRegister) {
                // One buffer serves every registration below; each use writes it afresh before
                // AddOrUpdateNode reads it.
                char name[sizeof(NODE_INFO::name)];
                // A node needs a key: one known by neither a short address in a PAN nor an
                // extended address would be added anew, unmatchable, every time.
                auto registerNode = [&](uint64_t extended, uint16_t panId, uint16_t shortAddress, int32_t* id) {
                    // Example: extended unknown with PAN 0x12 and short unknown is skipped, while
                    // the same with short 0x34 is registered by rule 1.
                    if (extended == kUnknown64 && (panId == kUnknown16 || shortAddress == kUnknown16))
                        return;
                    MakeNodeName(extended, name);
                    if (AddOrUpdateNode(name, panId, shortAddress, extended, false, id, notices) == 1)
                        changed = 1;
                };
                if (frame.frameType == kCommand && frame.commandId == kAssociationResponse) {
                    // The coordinator answers from its own address and gives the device, whether
                    // it addresses the device by its extended or by a short address, its short
                    // address in the coordinator's PAN.
                    if (frame.source.panId != kUnknown16) {
                        // The coordinator is keyed by its extended address and PAN only, since no
                        // short address is passed for it.
                        registerNode(frame.source.extendedAddress, frame.source.panId, kUnknown16, &source);
                        // The device gets the coordinator's PAN and its assigned short address, so
                        // a device addressed only by short address still has a key.
                        registerNode(frame.destination.extendedAddress, frame.source.panId, frame.assignedShort,
                                     &destination);
                    }
                } else {
                    const std::pair<const MacAddressing::Side*, int32_t*> roles[] = {
                        {&frame.destination, &destination}, {&frame.source, &source}};
                    for (const auto& [side, id] : roles) {
                        if (side->mode == kShortAddress && side->panId != kUnknown16 &&
                            side->shortAddress != kUnknown16) {
                            // A short-addressed side has no extended address to recall a name by,
                            // so it always gets the numbered automatic name.
                            AutoName(name);
                            if (AddOrUpdateNode(name, side->panId, side->shortAddress, kUnknown64, false, id, notices))
                                changed = 1;
                        } else if (side->mode == kExtendedAddress) {
                            // An extended-addressed side goes in without a short address, so it
                            // can match only by rule 2 or be added as new.
                            registerNode(side->extendedAddress, side->panId, kUnknown16, id);
                        }
                    }
                }
            }
        }
        // Still under the book mutex, so that the notices keep the order of the book's changes.
        waiting = queue_.CheckPendingRecs(notices, seen);
    }
    // The out values are written after the lock is released.
    StoreFrameOutcome(changed, source, destination, nodeIdsChanged, sourceId, destinationId);
    return waiting;
}

TolvaneAddressBook& TheTolvaneAddressBook()
{
    static TolvaneAddressBook book;
    return book;
}
