// The filter-file reader on arbitrary bytes. Whatever it stores must be what the database's
// checks allow (a file may name a filter "[]", which "Add" cannot); saved and read again it
// must give the same database, and merging that file into it must add nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/host/FilterDatabase.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/MemoryFile.h"

namespace {

bool SameFilters(const FilterDatabase& a, const FilterDatabase& b)
{
    if (a.Names() != b.Names())
        return false;
    for (const std::string& name : a.Names())
        if (a.Rows(name) != b.Rows(name))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static MemoryFile input("input.pft");
    static MemoryFile saved("saved.pft");
    input.Write(data, size);

    FilterDatabase database;
    database.StoreFilter("stale", {"X=1"});
    std::vector<std::string> names;
    std::string message;
    Check(database.Read(input.Path(), false, &names, &message));

    // Listed once each, and exactly the stored names.
    std::vector<std::string> listed = names;
    std::sort(listed.begin(), listed.end());
    Check(std::adjacent_find(listed.begin(), listed.end()) == listed.end());
    Check(listed == database.Names());
    Check(database.Size() <= FilterDatabase::kMaxFilters);
    for (const std::string& name : database.Names()) {
        Check(name.empty() || FilterDatabase::CheckName(name).empty());
        const std::optional<std::vector<std::string>> rows = database.Rows(name);
        Check(rows.has_value() && FilterDatabase::CheckRows(*rows).empty());
    }

    // What Save would write (its file handling has tests of its own).
    std::string bytes;
    Check(database.FileBytes(&bytes, &message));
    Check(message.empty());
    saved.Write(bytes);

    FilterDatabase again;
    Check(again.Read(saved.Path(), false, &names, &message));
    Check(message.empty());
    Check(names == again.Names());
    Check(SameFilters(database, again));

    Check(again.Read(saved.Path(), true, &names, &message));
    Check(message.empty());
    Check(names.empty());
    Check(SameFilters(database, again));
    return 0;
}
