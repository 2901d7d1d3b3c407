// The odds page: reads the fields, asks the server's JSON interface as the player types
// (a newer question cancels the older one) and draws the answers.
"use strict";

const FIELDS = ["base_unit", "balance", "goal", "max_loss", "mode", "currency", "casino", "table"];
// The grid varies the goal and the loss limit, so only the other fields ask it again.
const GRID_FIELDS = FIELDS.filter((name) => name !== "goal" && name !== "max_loss");
// The systems compared play every amount and place, on their own bet, wheel and rule.
const OWN_COMPARISON_FIELDS = ["bet", "wheel", "when_short"];
const COMPARISON_FIELDS = [...FIELDS.filter((name) => name !== "mode"), ...OWN_COMPARISON_FIELDS];
const DEBOUNCE_MS = 250;
const SVG = "http://www.w3.org/2000/svg";
// An id for this page: the server stops an older solve of the same page and question.
const PAGE_ID = (self.crypto && crypto.randomUUID) ? crypto.randomUUID() : String(Math.random()).slice(2);

const $ = (id) => document.getElementById(id);

// The amount the player changed last: a game too large to solve is flagged there.
const AMOUNTS = ["base_unit", "balance", "goal", "max_loss"];
let lastChanged = null;

function fieldValues(names) {
    const values = {page: PAGE_ID};
    if (lastChanged) values.changed = lastChanged;
    for (const name of names) values[name] = $(name).value.trim();
    return values;
}

// -- figures ----------------------------------------------------------------------------------
// Every figure and its text come from the server, written by the command line's rules; the
// page only places them.

// Keeps every k-th of evenly spaced labels so that none runs into the next: `spacing` is the
// distance between two labels, `size` a character's width.
function thinned(labels, spacing, size = 7) {
    const widest = Math.max(0, ...labels.map((text) => text.length)) * size + 8;
    const every = Math.max(1, Math.ceil(widest / Math.max(spacing, 1)));
    return labels.map((text, k) => (k % every === 0 ? text : ""));
}

// -- asking the server -------------------------------------------------------------------------

// One question in flight per route: a newer one aborts the older, whose answer is dropped.
class Asker {
    constructor(route) {
        this.route = route;
        this.controller = null;
        this.serial = 0;
    }

    cancel() {
        if (this.controller) this.controller.abort();
        this.controller = null;
    }

    // Resolves with the response for the newest question, or null for one that was replaced.
    async ask(values) {
        this.cancel();
        const serial = ++this.serial;
        const controller = new AbortController();
        this.controller = controller;
        try {
            for (;;) {
                const response = await fetch(this.route, {
                    method: "POST", body: JSON.stringify(values), signal: controller.signal,
                    headers: {"Content-Type": "application/json"},
                });
                if (serial !== this.serial) return null;
                if (response.status !== 503) return {response, current: () => serial === this.serial};
                // Every solver is taken: ask again when the server says, unless replaced meanwhile.
                const wait = 1000 * (Number(response.headers.get("Retry-After")) || 1);
                await new Promise((resolve) => setTimeout(resolve, wait));
                if (serial !== this.serial) return null;
            }
        } catch (error) {
            if (error.name === "AbortError" || serial !== this.serial) return null;
            throw error;
        }
    }
}

const gameAsker = new Asker("/api/game");
const gridAsker = new Asker("/api/grid");
const comparisonAsker = new Asker("/api/comparison");
window.addEventListener("pagehide", () => { gameAsker.cancel(); gridAsker.cancel(); comparisonAsker.cancel(); });

// The game's answer speaks for the fields of the game (and the form's other refusals); the
// comparison's for its own fields only, since it refuses amounts in the same words.
function showRefusals(refusal, owned = FIELDS) {
    const names = owned === FIELDS ? [...FIELDS, "other"] : owned;
    for (const name of names) {
        const shown = refusal && (refusal.field === name || (name === "other" && !FIELDS.includes(refusal.field)));
        $(`${name}-error`).textContent = shown ? refusal.error : "";
        if (name !== "other") $(name).toggleAttribute("aria-invalid", Boolean(shown));
    }
}

// -- one game ---------------------------------------------------------------------------------

// The first amount field left empty among `names`, while the player is between two amounts.
function emptyField(names) {
    return names.find((name) => $(name).tagName === "INPUT" && $(name).value.trim() === ""
        && ["base_unit", "balance", "goal", "max_loss"].includes(name));
}

// The figures' state, on the game's panel and on the summary that stays in view on a narrow window.
function gameState(state) {
    $("game").dataset.state = state;
    $("summary").dataset.state = state;
}

async function askGame() {
    const empty = emptyField(FIELDS);
    if (empty) {  // nothing to ask yet: no refusal while the player retypes an amount
        gameAsker.cancel();
        showRefusals(null);
        gameState("refused");
        $("game-status").textContent = `Enter the ${document.querySelector(`label[for=${empty}]`).textContent.toLowerCase()} to see the figures.`;
        return;
    }
    gameState("pending");
    const waiting = setTimeout(() => { $("game-status").textContent = "Solving…"; }, 300);
    let answer;
    try {
        answer = await gameAsker.ask(fieldValues(FIELDS));
        if (answer === null) return;
        const body = await answer.response.json();
        if (!answer.current()) return;
        if (answer.response.status === 400) {
            showRefusals(body);
            gameState("refused");
            $("game-status").textContent = "Change the field marked in red to see its figures; those below " +
                "are of the last game that could be played.";
            return;
        }
        if (!answer.response.ok) return;  // 409: a newer question replaced it
        showRefusals(null);
        showGame(body);
    } catch (error) {
        if (answer && !answer.current()) return;
        gameState("failed");
        $("game-status").textContent = `The server did not answer (${error.message}).`;
    } finally {
        clearTimeout(waiting);
    }
}

function showGame(figures) {
    const shown = figures.shown;
    $("game-status").textContent = "";
    $("game-setting").textContent = shown.setting;
    for (const end of ["goal", "loss_limit", "table_limit"]) {
        const cell = $(`chance-${end}`);
        cell.textContent = shown.chance[end];
        cell.dataset.value = figures.chance[end];
    }
    $("chance-table_limit").parentElement.hidden = figures.setting.table_max === null;
    $("expected-result").textContent = shown.expected_result;
    $("expected-staked").textContent = shown.expected_staked;
    $("expected-spins").textContent = shown.expected_spins;
    $("expected-time").textContent = shown.expected_time;
    $("summary-goal").textContent = shown.chance.goal;
    $("summary-loss").textContent = shown.chance.loss_limit;
    $("summary-result").textContent = shown.expected_result;
    shownFigures = figures;
    drawBalances($("balances-chart"), figures);
    $("game").dataset.setting = JSON.stringify(figures.setting);
    gameState("ready");
    markCurrentCell();
}

function svgElement(name, attributes, parent, text) {
    const element = document.createElementNS(SVG, name);
    for (const [key, value] of Object.entries(attributes)) element.setAttribute(key, value);
    if (text !== undefined) element.textContent = text;
    if (parent) parent.appendChild(element);
    return element;
}

// The width a chart is drawn at: its width on the page, so that its text keeps its size on
// a narrow window, within bounds.
function chartWidth(svg) {
    return Math.round(Math.min(680, Math.max(340, svg.getBoundingClientRect().width || 640)));
}

let shownFigures = null;

// The chart of a game's final balances in `svg`: the game's, and the step table's (strategy.js).
function drawBalances(svg, figures) {
    const chart = figures.chart, bars = figures.final_balances, balance = figures.setting.balance;
    const width = chartWidth(svg), height = 280, left = 48, right = 16, top = 28, bottom = 44;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    svg.replaceChildren();
    const low = chart.low, high = chart.high, target = chart.marks[2][0];
    const top_p = Math.max(...bars.map((b) => b[2]), ...chart.y_ticks.map((t) => t[0]));
    const x = (v) => left + (v - low) / (high - low || 1) * (width - left - right);
    const y = (p) => height - bottom - p / top_p * (height - top - bottom);
    svgElement("title", {}, svg, chart.title);
    for (const [p, label] of chart.y_ticks) {
        svgElement("line", {x1: left, x2: width - right, y1: y(p), y2: y(p), class: "gridline"}, svg);
        svgElement("text", {x: left - 6, y: y(p) + 4, class: "tick", "text-anchor": "end"}, svg, label);
    }
    bars.forEach(([from, to, p], k) => {
        const kind = to <= balance ? "bar bad" : from >= target ? "bar good" : "bar";
        const bar = svgElement("rect", {x: x(from), y: y(p), width: Math.max(2, x(to) - x(from) - 1),
            height: height - bottom - y(p), class: kind}, svg);
        svgElement("title", {}, bar, chart.bar_titles[k]);
    });
    let lastLabel = null;  // [x, lifted]: a label too close to the one before it goes a line higher
    for (const [value, label] of chart.marks) {
        svgElement("line", {x1: x(value), x2: x(value), y1: top, y2: height - bottom, class: "marker"}, svg);
        const lifted = lastLabel !== null && !lastLabel[1] && x(value) - lastLabel[0] < 6 * (label.length + 4);
        svgElement("text", {x: x(value), y: top - (lifted ? 18 : 6), class: "marker-label", "text-anchor": "middle"}, svg, label);
        lastLabel = [x(value), lifted];
    }
    svgElement("line", {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: "axis"}, svg);
    const xs = chart.x_ticks;
    const spacing = xs.length > 1 ? x(xs[1][0]) - x(xs[0][0]) : width;
    thinned(xs.map((t) => t[1]), spacing).forEach((label, k) => {
        if (label) svgElement("text", {x: x(xs[k][0]), y: height - bottom + 16, class: "tick x", "text-anchor": "middle"}, svg, label);
    });
    svgElement("text", {x: (left + width - right) / 2, y: height - 6, class: "axis-label", "text-anchor": "middle"},
        svg, chart.x_label);
}

// -- the grid --------------------------------------------------------------------------------

let grid = null;  // {setting, goals, losses, cells: Map "i,j" -> cell}
let lastGridQuestion = "";

async function askGrid() {
    const values = fieldValues(GRID_FIELDS);
    const question = JSON.stringify(values);
    if (question === lastGridQuestion || emptyField(GRID_FIELDS)) return;
    lastGridQuestion = question;
    const section = $("grid");
    section.dataset.state = "pending";
    $("grid-status").textContent = "Solving the grid…";
    let answer;
    try {
        answer = await gridAsker.ask(values);
        if (answer === null) return;
        if (answer.response.status === 400) {
            const refusal = await answer.response.json();
            if (!answer.current()) return;
            section.dataset.state = "refused";
            $("grid-status").textContent = `No grid: ${refusal.error}`;
            lastGridQuestion = "";
            return;
        }
        if (!answer.response.ok) return;
        await readLines(answer.response, (line) => {
            if (!answer.current()) return;
            takeGridLine(line);
        });
    } catch (error) {
        if (error.name === "AbortError" || (answer && !answer.current())) return;
        section.dataset.state = "failed";
        $("grid-status").textContent = `The server did not answer (${error.message}).`;
        lastGridQuestion = "";
    }
}

async function readLines(response, onLine) {
    const reader = response.body.getReader();
    const decoder = new TextDecoder();
    let buffer = "";
    for (;;) {
        const {value, done} = await reader.read();
        if (done) break;
        buffer += decoder.decode(value, {stream: true});
        let end;
        while ((end = buffer.indexOf("\n")) >= 0) {
            const line = buffer.slice(0, end);
            buffer = buffer.slice(end + 1);
            if (line.trim()) onLine(JSON.parse(line));
        }
    }
}

function takeGridLine(line) {
    if (line.goals) {
        grid = {setting: line.setting, goals: line.goals, losses: line.losses, shown: line.shown, cells: new Map()};
        $("grid-best").textContent = "";
        $("grid-title").textContent = line.shown.title;
        drawHeatmap();
    } else if (line.cell) {
        grid.cells.set(line.cell.join(","), line);
        drawCell(line.cell[0], line.cell[1]);
        $("grid-status").textContent = line.shown.status;
    } else if (line.done) {
        $("grid-status").textContent = line.shown.status;
        $("grid").dataset.state = "ready";
        $("grid-best").textContent = line.shown.best;
    } else if (line.cancelled) {
        $("grid-status").textContent = "";
    }
}

let HEAT = {width: 640, height: 420, left: 64, right: 16, top: 16, bottom: 70};

function heatGeometry() {
    const w = (HEAT.width - HEAT.left - HEAT.right) / grid.losses.length;
    const h = (HEAT.height - HEAT.top - HEAT.bottom) / grid.goals.length;
    // Goals grow upwards, loss limits to the right.
    return {w, h, x: (j) => HEAT.left + j * w, y: (i) => HEAT.height - HEAT.bottom - (i + 1) * h};
}

// Light to dark blue as the chance grows, through a clear mid blue so that middling
// chances do not look grey.
function heatColour(p) {
    const stops = [[239, 246, 255], [66, 146, 198], [8, 48, 107]];
    const [from, to, t] = p < 0.5 ? [stops[0], stops[1], p * 2] : [stops[1], stops[2], p * 2 - 1];
    return `rgb(${from.map((f, k) => Math.round(f + (to[k] - f) * t)).join(",")})`;
}

function drawHeatmap() {
    const svg = $("heatmap");
    const c = grid.setting.currency, shown = grid.shown;
    const width = chartWidth(svg);
    // Room on the left for the widest goal and, beside it, the axis's name.
    const left = Math.max(64, 30 + 7 * Math.max(...shown.goals.map((text) => text.length)));
    HEAT = {...HEAT, width, left, height: Math.round(Math.max(340, width * 0.66))};
    svg.setAttribute("viewBox", `0 0 ${HEAT.width} ${HEAT.height}`);
    svg.replaceChildren();
    svgElement("title", {}, svg, `Chance of reaching the goal for each goal and loss limit, ${shown.setting}`);
    const g = heatGeometry();
    svgElement("g", {id: "heat-cells"}, svg);
    thinned(shown.goals, g.h, 1.8).forEach((label, i) => {  // stacked: a label's height is what counts
        if (label) svgElement("text", {x: HEAT.left - 6, y: g.y(i) + g.h / 2 + 4, class: "tick y", "text-anchor": "end"}, svg, label);
    });
    thinned(shown.losses, g.w).forEach((label, j) => {
        if (label) svgElement("text", {x: g.x(j) + g.w / 2, y: HEAT.height - HEAT.bottom + 16, class: "tick x", "text-anchor": "middle"}, svg, label);
    });
    svgElement("text", {x: (HEAT.left + HEAT.width - HEAT.right) / 2, y: HEAT.height - HEAT.bottom + 36, class: "axis-label", "text-anchor": "middle"},
        svg, `Loss limit (${c})`);
    svgElement("text", {x: 14, y: (HEAT.top + HEAT.height - HEAT.bottom) / 2, class: "axis-label", "text-anchor": "middle",
        transform: `rotate(-90 14 ${(HEAT.top + HEAT.height - HEAT.bottom) / 2})`}, svg, `Goal (${c})`);
    // The legend: the scale of the chance.
    const legend = svgElement("g", {}, svg);
    const lx = HEAT.left, ly = HEAT.height - 18, lw = Math.min(200, HEAT.width / 3);
    for (let k = 0; k < 20; k++) {
        svgElement("rect", {x: lx + k * lw / 20, y: ly - 10, width: lw / 20 + 0.5, height: 10, fill: heatColour(k / 19)}, legend);
    }
    svgElement("text", {x: lx - 6, y: ly, class: "tick", "text-anchor": "end"}, legend, "0%");
    svgElement("text", {x: lx + lw + 6, y: ly, class: "tick"}, legend, HEAT.width < 500 ? "100%" : "100% chance of the goal");
    for (let i = 0; i < grid.goals.length; i++) for (let j = 0; j < grid.losses.length; j++) drawCell(i, j);
    svgElement("rect", {id: "current-cell", class: "current", x: 0, y: 0, width: 0, height: 0}, svg);
    markCurrentCell();
}

function drawCell(i, j) {
    const group = $("heat-cells");
    if (!group) return;
    const id = `cell-${i}-${j}`;
    const old = document.getElementById(id);
    if (old) old.remove();
    const g = heatGeometry();
    const cell = grid.cells.get(`${i},${j}`);
    const box = svgElement("g", {id, class: "heat-cell"}, group);
    let fill = "#e5e7eb", label = "…", title = `goal ${grid.shown.goals[i]}, loss limit ${grid.shown.losses[j]}: solving`, ink = "#4b5563";
    if (cell && cell.error) {
        fill = "#f3f4f6"; label = "too big"; title = cell.shown.title;
    } else if (cell) {
        fill = heatColour(cell.chance);
        label = g.w < 36 ? cell.shown.number : cell.shown.label;  // narrow cells: the number only
        ink = cell.chance > 0.4 ? "#ffffff" : "#111827";
        title = cell.shown.title;
        box.dataset.chance = cell.chance;
    }
    svgElement("rect", {x: g.x(j) + 1, y: g.y(i) + 1, width: g.w - 2, height: g.h - 2, fill}, box);
    svgElement("text", {x: g.x(j) + g.w / 2, y: g.y(i) + g.h / 2 + 4, "text-anchor": "middle", class: "cell-label", fill: ink}, box, label);
    svgElement("title", {}, box, title);
}

function nearest(values, value) {
    let best = 0;
    values.forEach((v, k) => { if (Math.abs(v - value) < Math.abs(values[best] - value)) best = k; });
    return best;
}

// Outlines the grid's cell nearest to the game whose figures are shown.
function markCurrentCell() {
    const mark = $("current-cell");
    const shown = $("game").dataset.setting;
    if (!mark || !grid || !shown) return;
    const s = JSON.parse(shown);
    const i = nearest(grid.goals, s.goal), j = nearest(grid.losses, s.max_loss);
    const g = heatGeometry();
    for (const [key, value] of Object.entries({x: g.x(j), y: g.y(i), width: g.w, height: g.h})) mark.setAttribute(key, value);
}

// -- the systems compared ----------------------------------------------------------------------

async function askComparison() {
    const section = $("comparison");
    const empty = emptyField(COMPARISON_FIELDS);
    if (empty) {
        comparisonAsker.cancel();
        section.dataset.state = "refused";
        $("comparison-status").textContent = "Enter every amount to compare the systems.";
        return;
    }
    section.dataset.state = "pending";
    let answer;
    try {
        answer = await comparisonAsker.ask(fieldValues(COMPARISON_FIELDS));
        if (answer === null) return;
        if (answer.response.status === 400) {
            const body = await answer.response.json();
            if (answer.current()) refuseComparison(body);
            return;
        }
        if (!answer.response.ok) return;
        await readLines(answer.response, (line) => {
            if (!answer.current()) return;
            if (line.progress) showProgress(line.progress);
            else if (line.rows) showComparison(line);
            else if (line.skipped) $("comparison-skipped").textContent = line.shown.skipped;  // said before any solve
            else if (line.error) refuseComparison(line);
        });
    } catch (error) {
        if (error.name === "AbortError" || (answer && !answer.current())) return;
        section.dataset.state = "failed";
        $("comparison-progress").hidden = true;
        $("comparison-status").textContent = `The server did not answer (${error.message}).`;
    }
}

function refuseComparison(refusal) {
    showRefusals(refusal, OWN_COMPARISON_FIELDS);
    $("comparison").dataset.state = "refused";
    $("comparison-progress").hidden = true;
    $("comparison-status").textContent = OWN_COMPARISON_FIELDS.includes(refusal.field)
        ? "Change the field marked in red to compare the systems."
        : `No comparison: ${refusal.error}.`;
}

// One bar for the whole comparison: the systems done, and the share of the current one's work.
function showProgress(progress) {
    const bar = $("comparison-progress");
    bar.hidden = false;
    const share = progress.total > 0 ? Math.min(progress.done, progress.total) / progress.total : 0;
    if (progress.best) {  // after every system: the best possible's own work, from the start
        bar.max = 1;
        bar.value = share;
    } else {
        bar.max = progress.systems;
        bar.value = progress.system - 1 + share;
    }
    $("comparison-status").textContent = progress.text;
}

function showComparison(figures) {
    const s = figures.setting;
    $("comparison-status").textContent = "";
    $("comparison-progress").hidden = true;
    showRefusals(null, OWN_COMPARISON_FIELDS);
    $("comparison-setting").textContent = figures.shown.setting;
    $("comparison-table").classList.toggle("no-limit", s.table_max === null);
    const body = $("comparison-table").tBodies[0];
    body.replaceChildren();
    const best = figures.best && figures.best.chance ? [figures.best] : [];
    for (const row of [...best, ...figures.rows]) {
        const tr = document.createElement("tr");
        tr.dataset.system = row.label;
        if (best.includes(row)) tr.className = "best";
        row.shown.forEach((text, i) => {
            const cell = document.createElement(i === 0 ? "th" : "td");
            if (i === 0) cell.scope = "row";
            cell.textContent = text;
            if (i === 1) cell.dataset.value = row.chance.goal;
            if (i === 3) cell.className = "limit";
            tr.appendChild(cell);
        });
        body.appendChild(tr);
    }
    $("comparison-skipped").textContent = figures.shown.skipped;
    $("comparison-edge").textContent = figures.house_edge;
    showBestPossible(figures.best, s);
    $("comparison").dataset.state = "ready";
}

// -- the best possible, heading the comparison ----------------------------------------------------

const BET_COLOURS = {even: "#1f77b4", dozen: "#ff7f0e", "six-line": "#2ca02c", corner: "#d62728",
    street: "#9467bd", split: "#8c564b", straight: "#e377c2"};

// The best possible's row is the table's first (showComparison); here each system's share of
// its chance, and its policy drawn.
function showBestPossible(best, s) {
    const svg = $("policy-chart");
    svg.replaceChildren();
    if (!best || !best.chance) {
        $("comparison-shares").textContent = best ? `${best.label}: not given (${best.reason}).` : "";
        return;
    }
    $("comparison-shares").textContent = best.chance.goal > 0
        ? `Chance of the goal as a share of the best possible: ` +
          best.shares.map((r) => `${r.label} ${r.shown}`).join(", ") + "."
        : "Nothing reaches the goal here.";
    drawPolicy(svg, best.policy, s);
}

function drawPolicy(svg, policy, s) {
    const c = s.currency;
    const width = chartWidth(svg), height = 260, left = 56, right = 16, top = 20, bottom = 44;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    if (!policy.stakes.length) return;
    const low = policy.balances[0], high = s.balance + s.goal;
    const most = Math.max(...policy.stakes);
    const x = (b) => left + (b - low) / Math.max(high - low, 1) * (width - left - right);
    const y = (stake) => height - bottom - stake / most * (height - top - bottom);
    svgElement("title", {}, svg, policy.title);
    policy.stakes.forEach((stake, i) => {
        const dot = svgElement("circle", {cx: x(policy.balances[i]), cy: y(stake), r: 2.5,
            fill: BET_COLOURS[policy.bets[i]]}, svg);
        svgElement("title", {}, dot, `at ${policy.shown_balances[i]}: ${policy.shown_stakes[i]} on ${policy.bets[i]}`);
    });
    svgElement("line", {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: "axis"}, svg);
    for (const [value, label] of [[low, policy.shown_balances[0]], [s.balance, "start"], [high, "goal"]]) {
        svgElement("text", {x: x(value), y: height - bottom + 16, class: "tick", "text-anchor": "middle"}, svg, label);
    }
    svgElement("text", {x: left - 6, y: y(most) + 4, class: "tick", "text-anchor": "end"}, svg, policy.shown_stakes[policy.stakes.indexOf(most)]);
    svgElement("text", {x: left - 6, y: y(0) + 4, class: "tick", "text-anchor": "end"}, svg, "0");
    const used = [...new Set(policy.bets)];
    used.forEach((bet, k) => {
        svgElement("circle", {cx: left + 8 + k * 84, cy: height - 10, r: 4, fill: BET_COLOURS[bet]}, svg);
        svgElement("text", {x: left + 16 + k * 84, y: height - 6, class: "tick"}, svg, bet);
    });
}

// -- typing ----------------------------------------------------------------------------------

let timer = null;

function changed(event) {
    if (event && AMOUNTS.includes(event.target.id)) lastChanged = event.target.id;
    clearTimeout(timer);
    gameState("pending");
    timer = setTimeout(() => { askGame(); askGrid(); askComparison(); }, DEBOUNCE_MS);
}

let resizing = null;
window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => {
        if (shownFigures) drawBalances($("balances-chart"), shownFigures);
        if (grid) drawHeatmap();
    }, 150);
});

$("setting").addEventListener("input", changed);
$("setting").addEventListener("submit", (event) => event.preventDefault());
askGame();
askGrid();
askComparison();
