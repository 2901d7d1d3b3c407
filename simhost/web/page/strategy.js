// The odds page's step-table editor: a player's own progression, its bets picked on a drawn
// layout, solved by the server as it is edited (its figures in the server's words, a mistake
// shown beside its step), and shared as its JSON form: a file `--strategy` reads as is, and
// the page's address. Uses odds.js's helpers (loaded before it). Nothing a table holds is
// ever written as markup: every text goes in through textContent.
"use strict";

// Its names stay its own: the page's other scripts share the global scope.
(() => {
    const OWN_FIELDS = FIELDS.filter((name) => name !== "mode");  // a step table plays no mode
    const strategyAsker = new Asker("/api/strategy");
    window.addEventListener("pagehide", () => strategyAsker.cancel());

    // Bets picked pocket by pocket, and how many pockets each covers.
    const PICKED_SIZES = {straight: 1, split: 2, street: 3, corner: 4, "six-line": 6};
    const REDS = new Set([1, 3, 5, 7, 9, 12, 14, 16, 18, 19, 21, 23, 25, 27, 30, 32, 34, 36]);
    const ZEROS = {single: ["0"], double: ["0", "00"], triple: ["0", "00", "000"]};
    const LINK_KEY = "#strategy=";
    const MOST_LINK = 16384;  // characters of a strategy in the address: the server reads 64 KiB a question
    const MOST_FILE = 65536;  // bytes of an opened file

    let stepTable = firstStepTable();
    let current = 0;  // the index of the step new bets go on
    let picked = [];  // the pockets picked so far of a bet of several
    let refusal = null;  // the server's last refusal of the table, kept across redrawing the steps

    function firstStepTable() {
        return {name: "My strategy", wheel: "single", rule: "none", when_short: "stop",
            steps: [{bets: [{bet: "red", stake: 1}], up: 1, even: 1, down: 1}]};
    }

    const isObject = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

    // A parsed strategy the editor can show: its shape checked here, every value left as given
    // for the server's check, which names the step and the field of a mistake.
    function editable(data) {
        if (!isObject(data)) throw new Error("it is not a JSON object");
        if (!Array.isArray(data.steps) || data.steps.length === 0) throw new Error("it has no list of steps");
        const copy = JSON.parse(JSON.stringify(data));
        copy.steps.forEach((step, i) => {
            if (!isObject(step)) throw new Error(`step ${i + 1} is not an object`);
            if (step.bets === undefined) step.bets = [];
            if (!Array.isArray(step.bets) || !step.bets.every(isObject)) throw new Error(`step ${i + 1}'s bets are not a list of objects`);
        });
        return copy;
    }

    // -- the address, a file ------------------------------------------------------------------------

    function encoded(data) {
        let binary = "";
        for (const byte of new TextEncoder().encode(JSON.stringify(data))) binary += String.fromCharCode(byte);
        return btoa(binary).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    }

    function decoded(text) {
        if (text.length > MOST_LINK) throw new Error(`it is ${text.length} characters long, more than the ${MOST_LINK} a link's strategy may be`);
        if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error("it is not base64url text");
        let binary;
        try {
            binary = atob(text.replace(/-/g, "+").replace(/_/g, "/"));
        } catch (error) {
            throw new Error("it is not base64url text");
        }
        const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
        let json;
        try {
            json = new TextDecoder("utf-8", {fatal: true}).decode(bytes);
            return editable(JSON.parse(json));
        } catch (error) {
            throw new Error(json === undefined ? "it is not UTF-8 text" : error instanceof SyntaxError ? "it is not JSON" : error.message);
        }
    }

    function shareNote(text, bad = false) {
        $("share-status").textContent = text;
        $("share-status").classList.toggle("refusal", bad);
    }

    // The address follows the table, so that a link to the page reopens it.
    function keepInLink() {
        const text = encoded(stepTable);
        const address = location.pathname + location.search;
        if (text.length > MOST_LINK) {
            history.replaceState(null, "", address);
            shareNote("This table is too large for a link: download it to share it.", true);
            return;
        }
        history.replaceState(null, "", `${address}${LINK_KEY}${text}`);
    }

    function openLink() {
        if (!location.hash.startsWith(LINK_KEY)) return;
        try {
            const unit = take(decoded(location.hash.slice(LINK_KEY.length)));
            shareNote(`Opened the step table of the link.${unit}`);
        } catch (error) {
            shareNote(`The link's step table could not be opened (${error.message}).`, true);
        }
    }

    // A table that carries its base unit plays it, as the command line plays a file's: the
    // form's base unit becomes it, and every answer of the page follows. One that is not a
    // positive number is left for the server's check to name.
    function take(data) {
        stepTable = data;
        current = 0;
        picked = [];
        refusal = null;
        if (!ownUnit(data)) return "";
        $("base_unit").value = String(data.base_unit);
        $("base_unit").dispatchEvent(new Event("input", {bubbles: true}));
        return ` Its base unit, ${data.base_unit}, is the form's now.`;
    }

    const ownUnit = (data) => typeof data.base_unit === "number" && Number.isFinite(data.base_unit) && data.base_unit > 0;

    // Then the table follows the form's base unit, so that its file and link carry the one played.
    function unitTyped() {
        const text = $("base_unit").value.trim();
        if (!ownUnit(stepTable) || !/^\d+(\.\d+)?$/.test(text) || !(Number(text) > 0)) return;
        stepTable.base_unit = Number(text);
        keepInLink();
    }

    function fileName(name) {
        const slug = String(name).toLowerCase().replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
        return `${slug || "strategy"}.json`;
    }

    function download() {
        const file = new Blob([JSON.stringify(stepTable, null, 2) + "\n"], {type: "application/json"});
        const link = document.createElement("a");
        link.href = URL.createObjectURL(file);
        link.download = fileName(stepTable.name);
        document.body.appendChild(link);
        link.click();
        link.remove();
        setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    }

    async function upload(event) {
        const file = event.target.files[0];
        event.target.value = "";
        if (!file) return;
        if (file.size > MOST_FILE) {
            shareNote(`${file.name} is ${file.size} bytes, more than the ${MOST_FILE} a strategy file may be.`, true);
            return;
        }
        let unit;
        try {
            unit = take(editable(JSON.parse(await file.text())));
        } catch (error) {
            shareNote(`${file.name} could not be opened (${error instanceof SyntaxError ? "it is not JSON" : error.message}).`, true);
            return;
        }
        shareNote(`Opened ${file.name}.${unit}`);
        edited();
    }

    async function copyLink() {
        try {
            await navigator.clipboard.writeText(location.href);
            shareNote("The link is copied: it opens the page with this table.");
        } catch (error) {
            shareNote("Copy the page's address: it opens the page with this table.");
        }
    }

    // -- the layout ---------------------------------------------------------------------------------

    const CELL = 40;  // a number's box; the layout is drawn in these units and scaled to the panel
    const LINE = 13;  // the distance between the lines of a box's label, for its 12-unit text

    // The zeros first, as the engine names pockets.
    function pocketKey(pocket) {
        return {"00": 0.25, "000": 0.5}[pocket] ?? Number(pocket);
    }

    function sortedPockets(pockets) {
        return [...pockets].sort((a, b) => pocketKey(a) - pocketKey(b));
    }

    function numbers(test) {
        return Array.from({length: 36}, (_, k) => k + 1).filter(test);
    }

    // The boxes outside the numbers: their bet and, for dozens and columns, their pockets.
    function outsideBoxes(wheel) {
        const right = CELL * 13, below = CELL * 3;
        const boxes = [0, 1, 2].map((d) => ({bet: "dozen", pockets: numbers((n) => Math.ceil(n / 12) === d + 1),
            label: ["1st 12", "2nd 12", "3rd 12"][d], x: CELL * (1 + 4 * d), y: below, w: CELL * 4, h: CELL * 0.8}));
        [3, 2, 1].forEach((column, row) => boxes.push({bet: "column", pockets: numbers((n) => (n - 1) % 3 === column - 1),
            label: "2 to 1", name: `${["1st", "2nd", "3rd"][column - 1]} column (2 to 1)`, x: right, y: row * CELL, w: CELL,
            h: CELL}));
        const evens = [["low", "1 to 18"], ["even", "Even"], ["red", "Red"], ["black", "Black"], ["odd", "Odd"], ["high", "19 to 36"]];
        evens.forEach(([bet, label], k) => boxes.push({bet, label, x: CELL * (1 + 2 * k), y: below + CELL * 0.8,
            w: CELL * 2, h: CELL * 0.8}));
        // The top line fills the corner under the zeros, beside both rows of boxes; its name,
        // too long for one line in a number's width, stands on two.
        if (wheel !== "triple") {
            const zeros = ZEROS[wheel].join("-");
            boxes.push({bet: "top-line", label: `${zeros}-1-2-3`, lines: [`${zeros}-`, "1-2-3"], x: 0, y: below,
                w: CELL, h: CELL * 1.6});
        }
        return boxes;
    }

    function sameList(a, b) {
        return a.length === b.length && a.every((value, k) => String(value) === String(b[k]));
    }

    const WIDE = CELL * 14, DEEP = CELL * 4.6;  // the layout lying down, zero on the left
    const UPRIGHT_BELOW = 480;  // pixels of room under which the layout stands up, zero on top

    let turned = null;  // a box of the layout lying down, as drawn: (x, y, width, height) -> the same

    function drawLayout() {
        const svg = $("layout");
        const wheel = ZEROS[stepTable.wheel] ? stepTable.wheel : "single";
        // On a narrow window the layout stands up, as a phone shows it, so that a number stays
        // large enough to tap: drawn lying down and turned a quarter, its labels kept upright.
        const upright = svg.parentElement.getBoundingClientRect().width < UPRIGHT_BELOW;
        svg.classList.toggle("upright", upright);
        svg.setAttribute("viewBox", upright ? `0 0 ${DEEP + 2} ${WIDE + 2}` : `0 0 ${WIDE + 2} ${DEEP + 2}`);
        const focused = svg.contains(document.activeElement);  // drawn anew, the player stays on it
        svg.replaceChildren();
        const bets = Array.isArray(stepTable.steps[current].bets) ? stepTable.steps[current].bets : [];
        const chosen = new Set(bets.flatMap((b) => (Array.isArray(b.pockets) ? b.pockets.map(String) : [])));
        turned = (across, down, wide, deep) => (upright ? [DEEP - down - deep, across, deep, wide] : [across, down, wide, deep]);
        const cell = (across, down, wide, deep, key, label, colour, onPick, on, lines = null) => {
            const [x, y, w, h] = turned(across, down, wide, deep);
            const box = pressable(svgElement("g", {class: `pick ${colour}${on ? " chosen" : ""}`}, svg), key, label, on, onPick);
            svgElement("rect", {x: x + 1, y: y + 1, width: w - 2, height: h - 2, rx: 3}, box);
            const [cx, cy] = [x + w / 2, y + h / 2];
            if (lines) {  // a label on its lines, centred in its box
                const text = svgElement("text", {"text-anchor": "middle"}, box);
                lines.forEach((line, k) => svgElement("tspan", {x: cx, y: cy + 5 + (k - (lines.length - 1) / 2) * LINE}, text, line));
            } else {
                svgElement("text", {x: cx, y: cy + 5, "text-anchor": "middle",
                    ...(h > 1.5 * w && label.length > 3 ? {transform: `rotate(-90 ${cx} ${cy})`} : {})}, box, label);
            }
            return box;
        };
        const zeros = ZEROS[wheel];
        zeros.forEach((zero, k) => {
            const h = CELL * 3 / zeros.length, pocket = pocketValue(zero);
            const box = cell(0, zeroTop(zeros, k), CELL, h, zero, zero, "green", () => pickPocket(pocket), chosen.has(zero));
            box.dataset.pocket = zero;
            box.classList.toggle("picked", picked.includes(pocket));
        });
        for (let n = 1; n <= 36; n++) {
            const box = cell(CELL * (1 + Math.floor((n - 1) / 3)), CELL * (2 - (n - 1) % 3), CELL, CELL, String(n), String(n),
                REDS.has(n) ? "red" : "black", () => pickPocket(n), chosen.has(String(n)));
            box.dataset.pocket = String(n);
            box.classList.toggle("picked", picked.includes(n));
        }
        for (const outside of outsideBoxes(wheel)) {
            const on = bets.some((b) => b.bet === outside.bet
                && (!outside.pockets || sameList(sortedPockets(b.pockets || []), outside.pockets)));
            const key = outside.pockets ? `${outside.bet} ${outside.pockets[0]}` : outside.bet;
            const box = cell(outside.x, outside.y, outside.w, outside.h, key, outside.label, "outside", () => pickBox(outside), on,
                outside.lines);
            box.dataset.bet = outside.bet;
            if (outside.name) box.setAttribute("aria-label", outside.name);  // the three columns read alike
        }
        if ($("bet-kind").value === "layout") {
            for (const edge of [...zeroEdges(wheel), ...edges()]) {
                const [x, y, w, h] = turned(edge.x - EDGE / 2, edge.y - EDGE / 2, edge.w || EDGE, edge.h || EDGE);
                const label = `${edge.bet} ${edge.pockets.join(", ")}`;
                const on = bets.some((b) => b.bet === edge.bet && sameList(sortedPockets(b.pockets || []), edge.pockets));
                const zone = pressable(svgElement("rect", {x, y, width: w, height: h, class: `edge${on ? " chosen" : ""}`}, svg),
                    label, label, on, () => { picked = []; placeBet(edge.bet, edge.pockets); });
                svgElement("title", {}, zone, label);
                zone.dataset.edge = edge.pockets.join(",");
            }
        }
        const stop = layoutPart(layoutStop) || layoutParts()[0];
        rove(stop);
        if (focused) stop.focus({preventScroll: true});
    }

    // A box or a line of the layout that takes a click, and Enter or Space once focused, named
    // for a screen reader by its bet; its key finds it again on the layout drawn anew.
    function pressable(element, key, label, on, onPick) {
        for (const [name, value] of Object.entries({tabindex: -1, role: "button", "aria-label": label,
            "aria-pressed": String(Boolean(on)), "data-key": key})) element.setAttribute(name, value);
        element.addEventListener("click", onPick);
        // On each box, not on the layout: Chromium makes an SVG element with a focus listener a stop of Tab.
        element.addEventListener("focus", () => rove(element));
        element.addEventListener("keydown", (event) => {
            if (event.key === "Enter" || event.key === " ") { event.preventDefault(); onPick(); }
        });
        return element;
    }

    // The layout is one stop of Tab: the box or line focused last, at first the first zero. From
    // it the arrow keys move to the neighbour as drawn, lying down or standing up; Home and End
    // to the first and the last pocket.
    let layoutStop = null;  // its key
    let lastMove = null;  // the arrow's last move: the opposite arrow goes back where it came from

    const layoutParts = () => [...$("layout").querySelectorAll("[data-key]")];
    const layoutPart = (key) => layoutParts().find((part) => part.dataset.key === key);

    function rove(part) {
        for (const other of $("layout").querySelectorAll('[tabindex="0"]')) other.tabIndex = -1;
        part.tabIndex = 0;
        layoutStop = part.dataset.key;
    }

    const ARROWS = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1]};
    const OPPOSITE = {ArrowLeft: "ArrowRight", ArrowRight: "ArrowLeft", ArrowUp: "ArrowDown", ArrowDown: "ArrowUp"};

    // The neighbour of a box or a line in an arrow's direction, from the boxes as drawn: one
    // that reaches past it (its middle and its far side ahead: a line on a box's own side is
    // not past it) and faces it (their spans across the direction overlap), the nearest by the
    // gap between them, then by how far its middle is off the line of travel.
    function neighbour(from, arrow) {
        const [dx, dy] = ARROWS[arrow], ahead = dx || dy;
        const drawn = (part) => (part.tagName === "rect" ? part : part.querySelector("rect")).getBBox();
        const along = (box) => (dx ? [box.x, box.x + box.width] : [box.y, box.y + box.height]);
        const across = (box) => (dx ? [box.y, box.y + box.height] : [box.x, box.x + box.width]);
        const middle = ([low, high]) => (low + high) / 2;
        const back = lastMove && lastMove.to === from.dataset.key && lastMove.arrow === OPPOSITE[arrow] ? lastMove.from : null;
        const a = drawn(from);
        let best = null, least = Infinity;
        for (const part of layoutParts()) {
            const b = drawn(part);
            const far = ahead > 0 ? along(b)[1] - along(a)[1] : along(a)[0] - along(b)[0];
            if (part === from || ahead * (middle(along(b)) - middle(along(a))) < 0.5 || far < 0.5) continue;
            if (Math.min(across(a)[1], across(b)[1]) <= Math.max(across(a)[0], across(b)[0])) continue;
            const gap = Math.max(0, ahead > 0 ? along(b)[0] - along(a)[1] : along(a)[0] - along(b)[1]);
            const distance = part.dataset.key === back ? -1 : gap + Math.abs(middle(across(b)) - middle(across(a)));
            if (distance < least) [best, least] = [part, distance];
        }
        return best;
    }

    function layoutKey(event) {
        const from = event.target.closest("[data-key]");
        if (!from || event.altKey || event.metaKey || event.shiftKey) return;
        let to;
        if (ARROWS[event.key]) to = neighbour(from, event.key);
        else if (event.key === "Home") to = layoutParts()[0];  // the zeros are drawn first
        else if (event.key === "End") to = layoutPart("36");
        else return;
        event.preventDefault();  // the page does not scroll under the arrows
        if (!to) return;
        lastMove = ARROWS[event.key] ? {from: from.dataset.key, to: to.dataset.key, arrow: event.key} : null;
        to.focus();
    }

    const EDGE = 12;  // the depth of a line or a corner between numbers that takes a click

    const pocketValue = (name) => (name === "0" ? 0 : name);  // "00" and "000" are named
    // The zeros stand beside the first row, 0 by the 1 (as the layout's bets pair them), each
    // as tall as its share of the row.
    const zeroTop = (zeros, k) => CELL * 3 - (k + 1) * CELL * 3 / zeros.length;

    // The bets of the zeros, where their pockets meet on the drawing as on the layout: a
    // split on the line between a zero and a number of the first row, or between two zeros;
    // a street where a zero and two numbers, or two zeros and a number, meet (where four
    // meet, no bet); on three zeros, their own street on their outer edge.
    function zeroEdges(wheel) {
        const zeros = ZEROS[wheel], tall = CELL * 3 / zeros.length, found = [];
        const rowTop = (n) => CELL * (3 - n);  // 1 at the bottom, 3 at the top
        const ranges = [...zeros.map((zero, k) => [pocketValue(zero), zeroTop(zeros, k), tall]),
            ...[1, 2, 3].map((n) => [n, rowTop(n), CELL])];
        // A split's line stops short of its ends: by a street's half at a meeting, by a line's
        // inset at the layout's edge.
        const inset = (y) => (y > 0 && y < CELL * 3 ? EDGE / 2 : EDGE);
        zeros.forEach((zero, k) => {
            const top = zeroTop(zeros, k);
            for (const n of [1, 2, 3]) {
                const from = Math.max(top, rowTop(n)), to = Math.min(top + tall, rowTop(n) + CELL);
                if (to - from < 1) continue;
                found.push({bet: "split", pockets: [pocketValue(zero), n], x: CELL, y: from + inset(from) + EDGE / 2,
                    h: to - from - inset(from) - inset(to)});
            }
            if (k > 0) {
                found.push({bet: "split", pockets: [zeros[k - 1], zero].map(pocketValue), x: EDGE * 1.5, y: top + tall,
                    w: CELL - 2 * EDGE});
            }
        });
        const parts = new Set([...zeros.map((_, k) => zeroTop(zeros, k)), CELL, CELL * 2].filter((y) => y > 0));
        for (const y of parts) {
            const met = ranges.filter(([, top, height]) => top <= y + 0.5 && top + height >= y - 0.5).map(([pocket]) => pocket);
            if (met.length === 3) found.push({bet: "street", pockets: met, x: CELL, y});
        }
        if (zeros.length === 3) {
            found.push({bet: "street", pockets: [0, "00", "000"], x: EDGE * 1.5, y: CELL * 3, w: CELL - 2 * EDGE});
        }
        return found.map((edge) => ({...edge, pockets: sortedPockets(edge.pockets)}));
    }

    // The bets on a line or a corner between numbers, as a layout takes them: a split on the
    // line between two numbers, a corner where four meet, a street on the outer edge of its
    // three numbers, a six-line where two streets meet on it.
    function edges() {
        const at = (n) => [CELL * (1 + Math.floor((n - 1) / 3)), CELL * (2 - (n - 1) % 3)];  // a number's box
        const found = [];
        for (let n = 1; n <= 36; n++) {
            const [x, y] = at(n);
            const inside = CELL - 2 * EDGE;
            if (n % 3 !== 0) found.push({bet: "split", pockets: [n, n + 1], x: x + EDGE * 1.5, y, w: inside});
            if (n <= 33) {
                found.push({bet: "split", pockets: [n, n + 3], x: x + CELL, y: y + EDGE * 1.5, h: inside});
                if (n % 3 !== 0) found.push({bet: "corner", pockets: [n, n + 1, n + 3, n + 4], x: x + CELL, y});
            }
            if (n % 3 === 1) {
                found.push({bet: "street", pockets: [n, n + 1, n + 2], x: x + EDGE * 1.5, y: y + CELL, w: inside});
                if (n <= 31) found.push({bet: "six-line", pockets: [n, n + 1, n + 2, n + 3, n + 4, n + 5], x: x + CELL, y: y + CELL});
            }
        }
        return found;
    }

    function stakeToPlace() {
        const text = $("bet-stake").value.trim();
        return /^\d+$/.test(text) ? Number(text) : text;  // anything else is the server's to refuse
    }

    function placeBet(bet, pockets) {
        const step = stepTable.steps[current];
        step.bets.push(pockets ? {bet, pockets, stake: stakeToPlace()} : {bet, stake: stakeToPlace()});
        $("pick-hint").textContent = "";
        edited();
    }

    function pickBox(box) {
        picked = [];
        placeBet(box.bet, box.pockets);
    }

    function pickPocket(pocket) {
        const kind = $("bet-kind").value;
        const number = Number(pocket);
        if (kind === "layout") {
            placeBet("straight", [pocket]);
            return;
        }
        if (kind === "dozen" || kind === "column") {
            if (typeof pocket !== "number" || pocket === 0) {
                $("pick-hint").textContent = `A ${kind} holds no zero: click one of its numbers or its box.`;
                return;
            }
            const pockets = kind === "dozen" ? numbers((n) => Math.ceil(n / 12) === Math.ceil(number / 12))
                : numbers((n) => n % 3 === number % 3);
            placeBet(kind, pockets);
            return;
        }
        const size = PICKED_SIZES[kind];
        picked = picked.includes(pocket) ? picked.filter((p) => p !== pocket) : [...picked, pocket];
        if (picked.length === size) {
            const pockets = sortedPockets(picked);
            picked = [];
            placeBet(kind, pockets);
            return;
        }
        $("pick-hint").textContent = picked.length
            ? `A ${kind} covers ${size} pockets: ${picked.length} picked (${sortedPockets(picked).join(", ")}).`
            : "";
        drawLayout();
    }

    // -- the steps ----------------------------------------------------------------------------------

    function element(name, attributes = {}, parent = null, text = undefined) {
        const made = document.createElement(name);
        for (const [key, value] of Object.entries(attributes)) made.setAttribute(key, value);
        if (text !== undefined) made.textContent = text;
        if (parent) parent.appendChild(made);
        return made;
    }

    function betText(bet) {
        const pockets = Array.isArray(bet.pockets) ? sortedPockets(bet.pockets) : [];
        const shown = pockets.length > 6 ? `${pockets[0]}, ${pockets[1]} … ${pockets[pockets.length - 1]}` : pockets.join(", ");
        return shown ? `${bet.bet} ${shown}` : String(bet.bet);
    }

    // A select of the steps a spin may lead to; a value no step has is shown as it is, for the
    // server's refusal to name.
    function stepSelect(id, value, count, onChange) {
        const select = element("select", {id});
        for (let k = 1; k <= count; k++) element("option", {value: String(k)}, select, `step ${k}`);
        const shown = value === undefined ? "" : JSON.stringify(value);  // a step's number reads as itself
        if (![...select.options].some((option) => option.value === shown)) {
            element("option", {value: shown}, select, value === undefined ? "(not set)" : shown);
        }
        select.value = shown;
        select.addEventListener("change", () => { onChange(Number(select.value)); edited(); });
        return select;
    }

    function drawSteps() {
        const list = $("steps");
        list.replaceChildren();
        const count = stepTable.steps.length;
        stepTable.steps.forEach((step, i) => {
            const number = i + 1;
            const item = element("li", {class: `step${i === current ? " current" : ""}`, "data-step": String(number)}, list);
            const head = element("div", {class: "step-head"}, item);
            element("h3", {}, head, `Step ${number}${number === 1 ? " (every game starts here)" : ""}`);
            const here = element("button", {type: "button", class: "bet-here", "aria-pressed": String(i === current)}, head,
                i === current ? "Bets go here" : "Bet on this step");
            here.addEventListener("click", () => { current = i; picked = []; redraw(); });
            const remove = element("button", {type: "button", class: "remove-step"}, head, "Remove step");
            remove.disabled = count === 1;
            remove.addEventListener("click", () => removeStep(i));
            const bets = element("ul", {class: "bets"}, item);
            if (step.bets.length === 0) element("li", {class: "hint"}, bets, "No bets: sits the spin out.");
            step.bets.forEach((bet, j) => {
                const row = element("li", {}, bets);
                element("span", {class: "bet-name"}, row, betText(bet));
                const label = element("label", {}, row, "stake ");
                const stake = element("input", {type: "number", min: "1", step: "1", inputmode: "numeric",
                    "aria-label": `step ${number}, ${betText(bet)}: stake in base units`, class: "stake"}, label);
                stake.value = String(bet.stake ?? 1);
                stake.addEventListener("input", () => {
                    const text = stake.value.trim();
                    bet.stake = /^\d+$/.test(text) ? Number(text) : text;
                    edited({steps: false});
                });
                const drop = element("button", {type: "button", class: "remove-bet",
                    "aria-label": `remove ${betText(bet)} from step ${number}`}, row, "✕");
                drop.addEventListener("click", () => { step.bets.splice(j, 1); edited(); });
            });
            const moves = element("div", {class: "moves"}, item);
            const outcomes = step.bets.length ? [["up", "After a spin up"], ["even", "even"], ["down", "down"]]
                : [["even", "Then"]];
            for (const [outcome, words] of outcomes) {
                const id = `step-${number}-${outcome}`;
                const label = element("label", {for: id}, moves, words);
                label.appendChild(stepSelect(id, step[outcome], count, (value) => { step[outcome] = value; }));
            }
            element("p", {class: "refusal", id: `step-${number}-error`, "aria-live": "polite"}, item);
        });
        $("picking").textContent = `Click the layout, or tab to it, move to a box or a line with the arrow keys and press Enter, to place a bet on step ${current + 1}.`;
    }

    function removeStep(index) {
        stepTable.steps.splice(index, 1);
        const gone = index + 1;
        for (const step of stepTable.steps) {
            for (const outcome of ["up", "even", "down"]) {
                if (!Number.isInteger(step[outcome])) continue;
                if (step[outcome] === gone) step[outcome] = 1;
                else if (step[outcome] > gone) step[outcome] -= 1;
            }
        }
        current = Math.min(current, stepTable.steps.length - 1);
        picked = [];
        edited();
    }

    function addStep() {
        stepTable.steps.push({bets: [], up: 1, even: 1, down: 1});
        current = stepTable.steps.length - 1;
        picked = [];
        edited();
    }

    function drawTableFields() {
        $("strategy-name").value = typeof stepTable.name === "string" ? stepTable.name : "";
        for (const name of ["wheel", "rule", "when_short"]) {
            const select = $(`strategy-${name}`);
            const value = String(stepTable[name] ?? select.options[0].value);
            if (![...select.options].some((option) => option.value === value)) {
                element("option", {value}, select, value);  // the server's check names what is wrong with it
            }
            select.value = value;
        }
    }

    function showTableRefusal() {
        $("strategy-error").textContent = refusal && !refusal.step ? refusal.error : "";
        document.querySelectorAll("#steps .step").forEach((item) => item.removeAttribute("aria-invalid"));
        if (refusal && refusal.step) {
            const error = $(`step-${refusal.step}-error`);
            if (error) {
                error.textContent = refusal.error;
                error.parentElement.setAttribute("aria-invalid", "true");
            } else {
                $("strategy-error").textContent = refusal.error;
            }
        }
    }

    function redraw() {
        const focused = document.activeElement && document.activeElement.id;  // kept where the player was
        if (!picked.length) $("pick-hint").textContent = "";
        drawTableFields();
        drawSteps();
        drawLayout();
        showTableRefusal();
        if (focused && $(focused) && document.activeElement !== $(focused)) $(focused).focus();
    }

    // -- asking the server ----------------------------------------------------------------------------

    let strategyTimer = null;

    function edited({steps = true} = {}) {
        if (steps) redraw();
        keepInLink();
        askSoon();
    }

    function askSoon() {
        clearTimeout(strategyTimer);
        $("strategy").dataset.state = "pending";
        strategyTimer = setTimeout(askStrategy, DEBOUNCE_MS);
    }

    async function askStrategy() {
        const section = $("strategy");
        const empty = emptyField(OWN_FIELDS);
        if (empty) {
            strategyAsker.cancel();
            section.dataset.state = "refused";
            $("strategy-status").textContent = "Enter every amount to see the step table's figures.";
            return;
        }
        section.dataset.state = "pending";
        const waiting = setTimeout(() => { $("strategy-status").textContent = "Solving…"; }, 300);
        let answer;
        try {
            answer = await strategyAsker.ask({...fieldValues(OWN_FIELDS), strategy: stepTable});
            if (answer === null) return;
            const body = await answer.response.json();
            if (!answer.current()) return;
            if (answer.response.status === 400) {
                refusal = body.field === "strategy" ? body : null;
                showTableRefusal();
                section.dataset.state = "refused";
                $("strategy-status").textContent = body.field === "strategy"
                    ? "Mend the step table where it is marked to see its figures."
                    : `No figures: ${body.error}.`;
                return;
            }
            if (!answer.response.ok) return;  // 409: a newer question replaced it
            refusal = null;
            showTableRefusal();
            showOwnFigures(body);
        } catch (error) {
            if (answer && !answer.current()) return;
            section.dataset.state = "failed";
            $("strategy-status").textContent = `The server did not answer (${error.message}).`;
        } finally {
            clearTimeout(waiting);
        }
    }

    let ownFigures = null;  // the figures shown, their chart redrawn to a new width

    // Every text comes from the server, in the command line's words.
    function showOwnFigures(figures) {
        const shown = figures.shown;
        $("strategy-status").textContent = "";
        $("strategy-setting").textContent = shown.setting;
        for (const end of ["goal", "loss_limit", "table_limit"]) {
            const cell = $(`own-chance-${end}`);
            cell.textContent = shown.chance[end];
            cell.dataset.value = figures.chance[end];
        }
        $("own-chance-table_limit").parentElement.hidden = figures.setting.table_max === null;
        $("own-expected-result").textContent = shown.expected_result;
        $("own-expected-staked").textContent = shown.expected_staked;
        $("own-expected-spins").textContent = shown.expected_spins;
        $("own-expected-time").textContent = shown.expected_time;
        ownFigures = figures;
        drawBalances($("own-balances-chart"), figures);
        $("strategy").dataset.asked = JSON.stringify(figures.strategy);
        $("strategy").dataset.state = "ready";
    }

    // -- wiring -------------------------------------------------------------------------------------

    $("strategy-name").addEventListener("input", () => { stepTable.name = $("strategy-name").value; edited({steps: false}); });
    for (const name of ["wheel", "rule", "when_short"]) {
        $(`strategy-${name}`).addEventListener("change", () => { stepTable[name] = $(`strategy-${name}`).value; picked = []; edited(); });
    }
    $("layout").addEventListener("keydown", layoutKey);
    $("bet-kind").addEventListener("change", () => { picked = []; $("pick-hint").textContent = ""; drawLayout(); });
    $("add-step").addEventListener("click", addStep);
    $("download-strategy").addEventListener("click", download);
    $("upload-strategy").addEventListener("change", upload);
    $("copy-link").addEventListener("click", copyLink);
    $("setting").addEventListener("input", askSoon);
    $("base_unit").addEventListener("input", unitTyped);
    let turning = null;
    window.addEventListener("resize", () => {
        clearTimeout(turning);
        turning = setTimeout(() => { drawLayout(); if (ownFigures) drawBalances($("own-balances-chart"), ownFigures); }, 150);
    });
    window.addEventListener("hashchange", () => { openLink(); edited(); });
    openLink();
    redraw();
    askStrategy();
})();
