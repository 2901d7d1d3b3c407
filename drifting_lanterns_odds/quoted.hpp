// Names quoted and comma-separated, for the messages that list what is accepted.
#pragma once

#include <string>

namespace odds {

// `"a", "b", "c"`: the name of each entry of `table`, as `name(entry)` gives it.
template <class Table, class Name>
std::string quoted(const Table& table, Name name) {
    std::string out;
    for (const auto& entry : table) {
        if (!out.empty()) out += ", ";
        out += '"';
        out += name(entry);
        out += '"';
    }
    return out;
}

}  // namespace odds
