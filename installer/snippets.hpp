// The four front-end snippets and the four patch calls that put them into the host's
// index.html and scripts.js.
#pragma once

#include <array>
#include <string>

#include "installer/insertion.hpp"

namespace installer {

// One line of text with its indentation and trailing spaces counted apart.
struct Row {
    int leading_spaces;
    const char* text;
    int trailing_spaces;
};

// The row laid out: its leading spaces, its text and its trailing spaces.
std::string layout(const Row& row);

// Snippet `index` (0 for code1 up to 3 for code4): an LF, then every row followed by an LF.
std::string snippet(std::size_t index);
constexpr std::size_t snippet_count = 4;

enum class FrontEndFile { page, script };  // index.html, scripts.js

struct PatchCall {
    Placement placement;
    FrontEndFile file;
    std::size_t snippet;  // index for snippet()
    Row anchor;
};

// In the order they run.
extern const std::array<PatchCall, 4> patch_calls;

}  // namespace installer
