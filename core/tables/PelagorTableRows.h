#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/tables/PelagorTable.h"

// A protocol table whose good lines become records of type Rec, kept in file order. The
// columns are bound to row_, the current row record; every row read appends a copy of it.
template <typename Rec>
class PelagorTableRows : public PelagorTable {
public:
    int Count() const { return static_cast<int>(rows_.size()); }
    const Rec& At(int index) const { return rows_.at(static_cast<size_t>(index)); }
    const std::vector<Rec>& Rows() const { return rows_; }

protected:
    PelagorTableRows(const std::string& folder, const std::string& tableName)
        : PelagorTable(folder, tableName)
    {
    }

    // Starts a new row array and reads the table into it, at most keep rows: the reading stops
    // at a row after them (RowsBeyond). 1 when no line was rejected.
    int ReadRows(const std::string& suffix, bool showRejection = true,
                 const std::function<void(const char*)>& takeDirective = nullptr, size_t keep = SIZE_MAX)
    {
        rows_.clear();
        return ReadTable(
            suffix, showRejection,
            [this, keep] {
                if (rows_.size() >= keep)
                    return false;
                rows_.push_back(row_);
                return true;
            },
            takeDirective);
    }

    Rec row_{};
    std::vector<Rec> rows_;
};
