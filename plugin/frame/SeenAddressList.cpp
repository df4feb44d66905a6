/*
 * Keeps addresses in a sorted vector and uses binary search both to look them up and to find where
 * to insert.
 */
#include "plugin/frame/SeenAddressList.h"

#include <algorithm>

bool SeenAddressList::InsertSeenAddress(uint32_t address)
{
    auto it = std::lower_bound(addresses_.begin(), addresses_.end(), address);
    // A duplicate is refused and leaves the list unchanged.
    if (it != addresses_.end() && *it == address)
        return false;
    addresses_.insert(it, address);
    return true;
}

bool SeenAddressList::Contains(uint32_t address) const
{
    return std::binary_search(addresses_.begin(), addresses_.end(), address);
}
