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

function fieldValues(names) {
    const values = {page: PAGE_ID};
    for (const name of names) values[name] = $(name).value.trim();
    return values;
}

// -- numbers for people --------------------------------------------------------------------

function moneyFormat(currency, digits) {
    try {
        return new Intl.NumberFormat("en", {style: "currency", currency, minimumFractionDigits: digits,
            maximumFractionDigits: digits});
    } catch (e) {  // a currency the browser does not know: the amount and its code
        const plain = new Intl.NumberFormat("en", {minimumFractionDigits: digits, maximumFractionDigits: digits});
        return {format: (x) => `${plain.format(x)} ${currency}`};
    }
}

function money(amount, currency, signed = false) {
    const text = moneyFormat(currency, 2).format(Math.abs(amount));
    if (!signed) return amount < 0 ? `−${text}` : text;
    return (amount < 0 ? "−" : "+") + text;
}

// An amount on an axis: no cents when whole.
function axisMoney(amount, currency) {
    return moneyFormat(currency, Number.isInteger(Math.round(amount * 100) / 100) ? 0 : 2).format(amount);
}

function percent(p) {
    return `${(p * 100).toFixed(2)}%`;
}

function duration(seconds) {
    seconds = Math.round(seconds);
    if (seconds < 60) return `${seconds} s`;
    const minutes = Math.floor(seconds / 60);
    if (minutes < 60) return `${minutes} min ${seconds % 60} s`;
    return `${Math.floor(minutes / 60)} h ${minutes % 60} min`;
}

function describe(setting) {
    const c = setting.currency;
    const parts = [`base unit ${axisMoney(setting.base_unit, c)}`, `balance ${axisMoney(setting.balance, c)}`];
    if ("goal" in setting) parts.push(`goal ${axisMoney(setting.goal, c)}`, `loss limit ${axisMoney(setting.max_loss, c)}`);
    if ("mode" in setting) parts.push(`${setting.mode} mode`);
    parts.push(setting.table_max === null ? "no table limit" : `table limit ${axisMoney(setting.table_max, c)} a round`);
    return parts.join(", ");
}

// Round steps (1, 2 or 5 times a power of ten) for about `count` ticks from low to high.
function ticks(low, high, count) {
    const span = high - low || 1;
    const raw = span / count;
    const power = 10 ** Math.floor(Math.log10(raw));
    const step = [1, 2, 5, 10].map((k) => k * power).find((s) => s >= raw);
    const out = [];
    for (let t = Math.ceil(low / step) * step; t <= high + step * 1e-9; t += step) out.push(Math.round(t * 1e6) / 1e6);
    return out;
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
            const response = await fetch(this.route, {
                method: "POST", body: JSON.stringify(values), signal: controller.signal,
                headers: {"Content-Type": "application/json"},
            });
            return serial === this.serial ? {response, current: () => serial === this.serial} : null;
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

async function askGame() {
    const section = $("game");
    const empty = emptyField(FIELDS);
    if (empty) {  // nothing to ask yet: no refusal while the player retypes an amount
        gameAsker.cancel();
        showRefusals(null);
        section.dataset.state = "refused";
        $("game-status").textContent = `Enter the ${document.querySelector(`label[for=${empty}]`).textContent.toLowerCase()} to see the figures.`;
        return;
    }
    section.dataset.state = "pending";
    const waiting = setTimeout(() => { $("game-status").textContent = "Solving…"; }, 300);
    let answer;
    try {
        answer = await gameAsker.ask(fieldValues(FIELDS));
        if (answer === null) return;
        const body = await answer.response.json();
        if (!answer.current()) return;
        if (answer.response.status === 400) {
            showRefusals(body);
            section.dataset.state = "refused";
            $("game-status").textContent = "Change the field marked in red to see its figures; those below " +
                "are of the last game that could be played.";
            return;
        }
        if (!answer.response.ok) return;  // 409: a newer question replaced it
        showRefusals(null);
        showGame(body);
    } catch (error) {
        if (answer && !answer.current()) return;
        section.dataset.state = "failed";
        $("game-status").textContent = `The server did not answer (${error.message}).`;
    } finally {
        clearTimeout(waiting);
    }
}

function showGame(figures) {
    const c = figures.setting.currency;
    $("game-status").textContent = "";
    $("game-setting").textContent = `Figures for ${describe(figures.setting)}.`;
    for (const end of ["goal", "loss_limit", "table_limit"]) {
        const cell = $(`chance-${end}`);
        cell.textContent = percent(figures.chance[end]);
        cell.dataset.value = figures.chance[end];
    }
    $("chance-table_limit").parentElement.hidden = figures.setting.table_max === null;
    $("expected-result").textContent = money(figures.expected_result, c, true);
    $("expected-staked").textContent = money(figures.expected_staked, c);
    $("expected-spins").textContent = figures.expected_spins.toFixed(1);
    $("expected-time").textContent =
        `${duration(figures.expected_seconds)} (${figures.seconds_per_spin} s a spin)`;
    drawBalances(figures);
    const section = $("game");
    section.dataset.setting = JSON.stringify(figures.setting);
    section.dataset.state = "ready";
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

function drawBalances(figures) {
    shownFigures = figures;
    const svg = $("balances-chart");
    const s = figures.setting, c = s.currency, bars = figures.final_balances;
    const width = chartWidth(svg), height = 280, left = 48, right = 16, top = 28, bottom = 44;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    svg.replaceChildren();
    const floor = s.balance - s.max_loss, target = s.balance + s.goal;
    const low = Math.min(bars[0][0], floor), high = Math.max(bars[bars.length - 1][1], target);
    const top_p = Math.max(...bars.map((b) => b[2]));
    const x = (v) => left + (v - low) / (high - low || 1) * (width - left - right);
    const y = (p) => height - bottom - p / top_p * (height - top - bottom);
    svgElement("title", {}, svg, `Final balances of a game with ${describe(s)}`);
    for (const p of ticks(0, top_p, 4)) {
        svgElement("line", {x1: left, x2: width - right, y1: y(p), y2: y(p), class: "gridline"}, svg);
        svgElement("text", {x: left - 6, y: y(p) + 4, class: "tick", "text-anchor": "end"}, svg, `${Math.round(p * 1000) / 10}%`);
    }
    for (const [from, to, p] of bars) {
        const kind = to <= s.balance ? "bar bad" : from >= target ? "bar good" : "bar";
        const bar = svgElement("rect", {x: x(from), y: y(p), width: Math.max(2, x(to) - x(from) - 1),
            height: height - bottom - y(p), class: kind}, svg);
        svgElement("title", {}, bar, `${axisMoney(from, c)} to ${axisMoney(to, c)}: ${percent(p)}`);
    }
    for (const [value, label] of [[floor, "loss limit"], [s.balance, "start"], [target, "goal"]]) {
        svgElement("line", {x1: x(value), x2: x(value), y1: top, y2: height - bottom, class: "marker"}, svg);
        svgElement("text", {x: x(value), y: top - 8, class: "marker-label", "text-anchor": "middle"}, svg, label);
    }
    svgElement("line", {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: "axis"}, svg);
    for (const t of ticks(low, high, Math.max(3, Math.floor(width / 110)))) {
        svgElement("text", {x: x(t), y: height - bottom + 16, class: "tick", "text-anchor": "middle"}, svg, axisMoney(t, c));
    }
    svgElement("text", {x: (left + width - right) / 2, y: height - 6, class: "axis-label", "text-anchor": "middle"},
        svg, `Balance at the end of the game (${c})`);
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
    const total = () => grid.goals.length * grid.losses.length;
    if (line.goals) {
        grid = {setting: line.setting, goals: line.goals, losses: line.losses, cells: new Map()};
        $("grid-best").textContent = "";
        $("grid-title").textContent = `Goals against loss limits, base unit ${axisMoney(line.setting.base_unit, line.setting.currency)}`;
        drawHeatmap();
    } else if (line.cell) {
        grid.cells.set(line.cell.join(","), line);
        drawCell(line.cell[0], line.cell[1]);
        $("grid-status").textContent = `Solving the grid: ${grid.cells.size} of ${total()} games…`;
    } else if (line.done) {
        $("grid-status").textContent = `${total()} games, each solved exactly.`;
        $("grid").dataset.state = "ready";
        showBest();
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
    const c = grid.setting.currency;
    const width = chartWidth(svg);
    HEAT = {...HEAT, width, height: Math.round(Math.max(340, width * 0.66))};
    svg.setAttribute("viewBox", `0 0 ${HEAT.width} ${HEAT.height}`);
    svg.replaceChildren();
    svgElement("title", {}, svg, `Chance of reaching the goal for each goal and loss limit, ${describe(grid.setting)}`);
    const g = heatGeometry();
    svgElement("g", {id: "heat-cells"}, svg);
    grid.goals.forEach((goal, i) => {
        svgElement("text", {x: HEAT.left - 6, y: g.y(i) + g.h / 2 + 4, class: "tick", "text-anchor": "end"}, svg, axisMoney(goal, c));
    });
    grid.losses.forEach((loss, j) => {
        svgElement("text", {x: g.x(j) + g.w / 2, y: HEAT.height - HEAT.bottom + 16, class: "tick", "text-anchor": "middle"}, svg, axisMoney(loss, c));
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
    const g = heatGeometry(), c = grid.setting.currency;
    const cell = grid.cells.get(`${i},${j}`);
    const where = `goal ${axisMoney(grid.goals[i], c)}, loss limit ${axisMoney(grid.losses[j], c)}`;
    const box = svgElement("g", {id, class: "heat-cell"}, group);
    let fill = "#e5e7eb", label = "…", title = `${where}: solving`, ink = "#4b5563";
    if (cell && cell.error) {
        fill = "#f3f4f6"; label = "too big"; title = `${where}: ${cell.error}`;
    } else if (cell) {
        fill = heatColour(cell.chance);
        label = `${Math.round(cell.chance * 100)}` + (g.w < 36 ? "" : "%");  // narrow cells: the number only
        ink = cell.chance > 0.4 ? "#ffffff" : "#111827";
        title = `${where}: ${percent(cell.chance)} chance, expected result ${money(cell.expected_result, c, true)} a game`;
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

function showBest() {
    let best = null;
    for (const cell of grid.cells.values()) if (!cell.error && (!best || cell.chance > best.chance)) best = cell;
    if (!best) { $("grid-best").textContent = ""; return; }
    const c = grid.setting.currency, [i, j] = best.cell;
    $("grid-best").textContent = `Highest chance on the grid: goal ${axisMoney(grid.goals[i], c)} with a loss limit of ` +
        `${axisMoney(grid.losses[j], c)}, ${percent(best.chance)}, expected result ${money(best.expected_result, c, true)} a game. ` +
        "Every cell loses money on average: the single zero gives the house its edge on every spin.";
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
    const waiting = setTimeout(() => { $("comparison-status").textContent = "Solving every system…"; }, 300);
    let answer;
    try {
        answer = await comparisonAsker.ask(fieldValues(COMPARISON_FIELDS));
        if (answer === null) return;
        const body = await answer.response.json();
        if (!answer.current()) return;
        if (answer.response.status === 400) {
            showRefusals(body, OWN_COMPARISON_FIELDS);
            section.dataset.state = "refused";
            $("comparison-status").textContent = OWN_COMPARISON_FIELDS.includes(body.field)
                ? "Change the field marked in red to compare the systems."
                : `No comparison: ${body.error}.`;
            return;
        }
        if (!answer.response.ok) return;
        showRefusals(null, OWN_COMPARISON_FIELDS);
        showComparison(body);
    } catch (error) {
        if (answer && !answer.current()) return;
        section.dataset.state = "failed";
        $("comparison-status").textContent = `The server did not answer (${error.message}).`;
    } finally {
        clearTimeout(waiting);
    }
}

function showComparison(figures) {
    const s = figures.setting, c = s.currency;
    $("comparison-status").textContent = "";
    const described = describe(s);
    $("comparison-setting").textContent = `Figures for ${described}; ${s.bet} bets on a ${s.wheel}-zero wheel; ` +
        `when the next stake cannot be placed: ${s.when_short}.`;
    $("comparison-table").classList.toggle("no-limit", s.table_max === null);
    const body = $("comparison-table").tBodies[0];
    body.replaceChildren();
    const best = figures.best && figures.best.chance ? [figures.best] : [];
    for (const row of [...best, ...figures.rows]) {
        const tr = document.createElement("tr");
        tr.dataset.system = row.label;
        if (best.includes(row)) tr.className = "best";
        const cells = [row.label, percent(row.chance.goal), percent(row.chance.loss_limit),
            percent(row.chance.table_limit), money(row.expected_result, c, true), money(row.expected_staked, c),
            row.expected_spins.toFixed(1), duration(row.expected_seconds), money(row.largest_stake, c),
            money(row.median_final_balance, c)];
        cells.forEach((text, i) => {
            const cell = document.createElement(i === 0 ? "th" : "td");
            if (i === 0) cell.scope = "row";
            cell.textContent = text;
            if (i === 1) cell.dataset.value = row.chance.goal;
            if (i === 3) cell.className = "limit";
            tr.appendChild(cell);
        });
        body.appendChild(tr);
    }
    $("comparison-skipped").textContent = figures.skipped.map((k) => `${k.label}: not compared (${k.reason}).`).join(" ");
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
          best.shares.map((r) => `${r.label} ${percent(r.share)}`).join(", ") + "."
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
    svgElement("title", {}, svg, `The best way of betting for ${describe(s)}: the stake at each balance`);
    policy.stakes.forEach((stake, i) => {
        const dot = svgElement("circle", {cx: x(policy.balances[i]), cy: y(stake), r: 2.5,
            fill: BET_COLOURS[policy.bets[i]]}, svg);
        svgElement("title", {}, dot, `at ${money(policy.balances[i], c)}: ${money(stake, c)} on ${policy.bets[i]}`);
    });
    svgElement("line", {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: "axis"}, svg);
    for (const [value, label] of [[low, axisMoney(low, c)], [s.balance, "start"], [high, "goal"]]) {
        svgElement("text", {x: x(value), y: height - bottom + 16, class: "tick", "text-anchor": "middle"}, svg, label);
    }
    svgElement("text", {x: left - 6, y: y(most) + 4, class: "tick", "text-anchor": "end"}, svg, axisMoney(most, c));
    svgElement("text", {x: left - 6, y: y(0) + 4, class: "tick", "text-anchor": "end"}, svg, axisMoney(0, c));
    const used = [...new Set(policy.bets)];
    used.forEach((bet, k) => {
        svgElement("circle", {cx: left + 8 + k * 84, cy: height - 10, r: 4, fill: BET_COLOURS[bet]}, svg);
        svgElement("text", {x: left + 16 + k * 84, y: height - 6, class: "tick"}, svg, bet);
    });
}

// -- typing ----------------------------------------------------------------------------------

let timer = null;

function changed() {
    clearTimeout(timer);
    $("game").dataset.state = "pending";
    timer = setTimeout(() => { askGame(); askGrid(); askComparison(); }, DEBOUNCE_MS);
}

let resizing = null;
window.addEventListener("resize", () => {
    clearTimeout(resizing);
    resizing = setTimeout(() => {
        if (shownFigures) drawBalances(shownFigures);
        if (grid) drawHeatmap();
    }, 150);
});

$("setting").addEventListener("input", changed);
$("setting").addEventListener("submit", (event) => event.preventDefault());
askGame();
askGrid();
askComparison();
