/*
 * Gives the queue this plug-in's notice rules: it builds notices from nodes, keeps an index of the
 * addresses that waiting notices carry, drops a frame's new values that are already carried, and
 * turns what remains into address notices.
 */
#include "plugin/tolvane/TolvaneBookRules.h"

#include "plugin/tolvane/TolvaneNodeText.h"

namespace {

// A value that is the unknown marker (broadcast) is no new address to announce.
template <typename T>
std::optional<T> Announced(std::optional<T> value, T unknown)
{
    // Example: a PAN equal to kUnknown16 becomes empty, so a broadcast value is never announced.
    return value && *value != unknown ? value : std::nullopt;
}

TolvaneBookRules::NewSide Announced(const TolvaneBookRules::NewSide& side)
{
    return {Announced(side.panId, MacAddressing::kUnknown16), Announced(side.shortAddress, MacAddressing::kUnknown16),
            Announced(side.extendedAddress, MacAddressing::kUnknown64)};
}

template <typename T>
void ClearValue(std::optional<T>& value, const CountedKeys& carried)
{
    if (value && carried.Contains(*value))
        value.reset();
}

void ClearSide(TolvaneBookRules::NewSide& side, const TolvaneBookRules::Carried& carried)
{
    ClearValue(side.panId, carried.panIds);
    ClearValue(side.shortAddress, carried.shortAddresses);
    ClearValue(side.extendedAddress, carried.extendedAddresses);
}

} // namespace

// Removed notices carry only kind, index and id. Address-seen notices carry addresses with id 0
// and no name. All others carry addresses and the name. Fields left unset stay zero from
// value-initialization.
tolvane::ADDR_BOOK_PENDING_REC TolvaneBookRules::MakeNotice(int32_t kind, int index, const tolvane::NODE_INFO& node)
{
    tolvane::ADDR_BOOK_PENDING_REC notice{};
    notice.type = kind;
    notice.index = static_cast<int16_t>(index);
    notice.id = kind == kNoticeAddressSeen ? 0 : node.id;
    if (kind != kNoticeNodeRemoved) {
        notice.node.panId = node.panId;
        notice.node.shortAddress = node.shortAddress;
        notice.node.extendedAddress = node.extendedAddress;
    }
    if (kind != kNoticeNodeRemoved && kind != kNoticeAddressSeen)
        tolvane::CopyNodeName(notice.node.name, node.name);
    return notice;
}

void TolvaneBookRules::Carry(Carried& carried, const Pending& notice)
{
    // All three fields are added, unknown markers included; Drop removes the same three, which
    // keeps the index in step with the queued notices.
    carried.panIds.Add(notice.node.panId);
    carried.shortAddresses.Add(notice.node.shortAddress);
    carried.extendedAddresses.Add(notice.node.extendedAddress);
}

void TolvaneBookRules::Drop(Carried& carried, const Pending& notice)
{
    carried.panIds.Remove(notice.node.panId);
    carried.shortAddresses.Remove(notice.node.shortAddress);
    carried.extendedAddresses.Remove(notice.node.extendedAddress);
}

// Both sides lose any value that a waiting notice already holds, so a value already on its way is
// not announced twice.
void TolvaneBookRules::ClearCarried(Seen& seen, const Carried& carried)
{
    ClearSide(seen.destination, carried);
    ClearSide(seen.source, carried);
}

bool TolvaneBookRules::QueueNewAddressRecs(const Seen& seen, std::deque<Pending>& notices)
{
    bool queued = false;
    // Unknown markers are filtered out after ClearCarried has run. A side left with nothing makes
    // no notice, and each other side makes one, destination first, so a frame adds at most two.
    for (const NewSide& side : {Announced(seen.destination), Announced(seen.source)}) {
        if (!side.Any())
            continue;
        tolvane::NODE_INFO node{};
        // Parts that were not new go back into the notice as the unknown markers.
        node.panId = side.panId.value_or(MacAddressing::kUnknown16);
        node.shortAddress = side.shortAddress.value_or(MacAddressing::kUnknown16);
        node.extendedAddress = side.extendedAddress.value_or(MacAddressing::kUnknown64);
        notices.push_back(MakeNotice(kNoticeAddressSeen, 0, node));
        queued = true;
    }
    return queued;
}

void TolvaneBookRules::FormatNode(char* text, const Node& node)
{
    tolvane::FormatNodeText(text, node);
}

void TolvaneBookRules::FormatNotice(char* text, const Pending& notice)
{
    // A notice is formatted from the node copy it carries, which for a removed notice is all
    // zeros.
    tolvane::FormatNodeText(text, notice.node);
}
