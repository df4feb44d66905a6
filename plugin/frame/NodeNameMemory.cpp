/*
 * Keeps address/name pairs in a vector sorted by address and finds them by binary search, so a
 * lookup takes logarithmic time while an insert shifts the later entries.
 */
#include "plugin/frame/NodeNameMemory.h"

#include <algorithm>

#include "plugin/frame/NodeText.h"

size_t NodeNameMemory::FindAddrName(uint32_t address, bool* found) const
{
    // The comparator takes the entry first and the bare address second, as lower_bound needs for
    // this mixed search.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), address,
                               [](const COMB_ADDR_AND_NODE_NAME& e, uint32_t a) { return e.address < a; });
    *found = it != entries_.end() && it->address == address;
    return static_cast<size_t>(it - entries_.begin());
}

bool NodeNameMemory::StoreAddrName(uint32_t address, const char* name, bool overwrite)
{
    bool found = false;
    size_t at = FindAddrName(address, &found);
    if (found) {
        if (overwrite)
            CopyNodeName(entries_[at].name, sizeof entries_[at].name, name);
        // The result is false even when the name was overwritten: it reports only whether an entry
        // was inserted.
        return false;
    }
    COMB_ADDR_AND_NODE_NAME entry{};
    entry.address = address;
    CopyNodeName(entry.name, sizeof entry.name, name);
    // Inserting at the lower-bound position keeps entries_ sorted for later searches.
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), entry);
    return true;
}

const char* NodeNameMemory::Find(uint32_t address) const
{
    bool found = false;
    size_t at = FindAddrName(address, &found);
    if (found)
        return entries_[at].name;
    return nullptr;
}
