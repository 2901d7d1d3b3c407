#include "installer/snippets.hpp"

#include <span>

namespace installer {
namespace {

// The strategy's entry of the host's strategy drop-down.
constexpr Row code1[] = {
    {44, R"(<option value="Drifting Lanterns">Drifting Lanterns</option>)", 0},
};

// The strategy's option menu. It opens its container and leaves it open: the repeated
// closing line of the golden-pocket container closes it.
constexpr Row code2[] = {
    {36, R"(<div id="option_menu_DL_container" class="hidden">)", 0},
    {40, R"(<select id="Drifting_Lanterns_option" name="Drifting_Lanterns_option" >)", 0},
    {44, R"(<option value="" disabled selected>Option after the third progression:</option>)", 0},
    {44, R"(<option value="DL FTW">F.T.W. Side</option>)", 0},
    {44, R"(<option value="DL NO FTW">Follow The Opposite Side</option>)", 0},
    {40, R"(</select>)", 1},
};

// The call that installs the toggle when the script starts.
constexpr Row code3[] = {
    {0, R"(toggleDriftingLanternsOptions();)", 0},
};

// The toggle. It ends inside the listener's else branch: the three repeated closing
// lines of the golden-pocket toggle close the branch, the listener call and the function.
constexpr Row code4[] = {
    {0, R"(function toggleDriftingLanternsOptions() {)", 0},
    {4, R"(var strategyDropdown = document.getElementById('option_menu_strategy');)", 0},
    {4, R"(var DLOptions = document.getElementById('option_menu_DL_container');)", 1},
    {4, R"(var DLMenu = document.getElementById('Drifting_Lanterns_option');)", 1},
    {0, "", 0},
    {4, R"(// Event listener for strategy selection)", 0},
    {4, R"(strategyDropdown.addEventListener('change', function () {)", 0},
    {8, R"(if (this.value === 'Drifting Lanterns') {)", 0},
    {12, R"(DLOptions.classList.remove('hidden');)", 1},
    {12, R"(DLMenu.setAttribute('required', 'required');)", 0},
    {8, R"(} else {)", 0},
    {12, R"(DLOptions.classList.add('hidden');)", 1},
    {12, R"(DLMenu.removeAttribute('required');)", 1},
    {12, R"(DLMenu.value = "";)", 1},
};

constexpr std::span<const Row> snippets[snippet_count] = {code1, code2, code3, code4};

}  // namespace

std::string layout(const Row& row) {
    std::string text(static_cast<std::size_t>(row.leading_spaces), ' ');
    text += row.text;
    text.append(static_cast<std::size_t>(row.trailing_spaces), ' ');
    return text;
}

std::string snippet(std::size_t index) {
    std::string text = "\n";
    for (const Row& row : snippets[index]) {
        text += layout(row);
        text += '\n';
    }
    return text;
}

const std::array<PatchCall, 4> patch_calls = {{
    // The entry goes right after "Crown Meridian" in the strategy drop-down.
    {Placement::after_line, FrontEndFile::page, 0,
     {0, R"(<option value="Crown Meridian">Crown Meridian</option>)", 1}},
    // The option menu goes after the golden-pocket container, which the anchor line's
    // next line closes.
    {Placement::after_two_lines, FrontEndFile::page, 1,
     {40,
      R"(<input type="number" id="seekYourGoldenPocket_center_input" name="seekYourGoldenPocket_center" placeholder="Your golden pocket" min="1" max="36">)",
      0}},
    // The toggle is installed where the script installs the tiles toggle.
    {Placement::after_line, FrontEndFile::script, 2, {0, R"(toggleTilesOptions();)", 0}},
    // The toggle function goes after the golden-pocket toggle, whose else branch ends
    // with the anchor.
    {Placement::after_three_lines, FrontEndFile::script, 3,
     {0, R"(seekGoldenPocketInput.value = "";)", 0}},
}};

}  // namespace installer
