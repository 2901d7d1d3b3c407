// Each strategy's option menu is shown only while that strategy is selected; a shown
// menu must be filled in before the form can be saved.

function toggleTilesOptions() {
    var strategyDropdown = document.getElementById('option_menu_strategy');
    var tilesOptions = document.getElementById('option_menu_tiles_container');
    var tilesMenu = document.getElementById('tiles_option');

    strategyDropdown.addEventListener('change', function () {
        if (this.value === 'Tiles') {
            tilesOptions.classList.remove('hidden');
            tilesMenu.setAttribute('required', 'required');
        } else {
            tilesOptions.classList.add('hidden');
            tilesMenu.removeAttribute('required');
            tilesMenu.value = "";
        }
    });
}

function toggleSeekGoldenPocketOptions() {
    var strategyDropdown = document.getElementById('option_menu_strategy');
    var seekGoldenPocketOptions = document.getElementById('seekYourGoldenPocket_container');
    var seekGoldenPocketInput = document.getElementById('seekYourGoldenPocket_center_input');

    strategyDropdown.addEventListener('change', function () {
        if (this.value === 'Seek Your Golden Pocket') {
            seekGoldenPocketOptions.classList.remove('hidden');
            seekGoldenPocketInput.setAttribute('required', 'required');
        } else {
            seekGoldenPocketOptions.classList.add('hidden');
            seekGoldenPocketInput.removeAttribute('required');
            seekGoldenPocketInput.value = "";
        }
    });
}

function toggleDriftingLanternsOptions() {
    var strategyDropdown = document.getElementById('option_menu_strategy');
    var DLOptions = document.getElementById('option_menu_DL_container'); 
    var DLMenu = document.getElementById('Drifting_Lanterns_option'); 

    // Event listener for strategy selection
    strategyDropdown.addEventListener('change', function () {
        if (this.value === 'Drifting Lanterns') {
            DLOptions.classList.remove('hidden'); 
            DLMenu.setAttribute('required', 'required');
        } else {
            DLOptions.classList.add('hidden'); 
            DLMenu.removeAttribute('required'); 
            DLMenu.value = ""; 
        }
    });
}

toggleTilesOptions();
toggleDriftingLanternsOptions();
toggleSeekGoldenPocketOptions();
