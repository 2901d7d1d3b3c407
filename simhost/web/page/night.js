// The odds page's night: how long the game of the fields lasts at the table's pace, and
// where a night of several such games ends. Uses odds.js's helpers (loaded before it).
"use strict";

const NIGHT_FIELDS = [...FIELDS, "games"];
const nightAsker = new Asker("/api/night");
window.addEventListener("pagehide", () => nightAsker.cancel());

function showGamesRefusal(refusal) {
    const shown = refusal && refusal.field === "games";
    $("games-error").textContent = shown ? refusal.error : "";
    $("games").toggleAttribute("aria-invalid", Boolean(shown));
}

async function askNight() {
    const section = $("night");
    const empty = emptyField(FIELDS) || ($("games").value.trim() === "" ? "games" : null);
    if (empty) {
        nightAsker.cancel();
        section.dataset.state = "refused";
        $("night-status").textContent = "Enter every amount and the number of games to see the night.";
        return;
    }
    section.dataset.state = "pending";
    const waiting = setTimeout(() => { $("night-status").textContent = "Solving…"; }, 300);
    let answer;
    try {
        answer = await nightAsker.ask(fieldValues(NIGHT_FIELDS));
        if (answer === null) return;
        const body = await answer.response.json();
        if (!answer.current()) return;
        if (answer.response.status === 400) {
            showGamesRefusal(body);
            section.dataset.state = "refused";
            $("night-status").textContent = body.field === "games"
                ? "Change the number of games to see the night." : `No night: ${body.error}.`;
            return;
        }
        if (!answer.response.ok) return;  // 409: a newer question replaced it
        showGamesRefusal(null);
        showNight(body);
    } catch (error) {
        if (answer && !answer.current()) return;
        section.dataset.state = "failed";
        $("night-status").textContent = `The server did not answer (${error.message}).`;
    } finally {
        clearTimeout(waiting);
    }
}

let shownNight = null;

// Every text comes from the server, in the command line's words.
function showNight(figures) {
    const shown = figures.shown;
    $("night-status").textContent = shown.status;
    $("night-length").textContent = shown.length;
    $("night-ahead").textContent = shown.ahead;
    $("night-ahead").dataset.value = figures.night.chance_ahead;
    $("night-behind").textContent = shown.behind;
    $("night-expected").textContent = shown.expected;
    for (const key of ["p5", "median", "p95"]) $(`night-${key}`).textContent = shown[key];
    drawNight(figures);
    $("night").dataset.state = "ready";
}

function drawNight(figures) {
    shownNight = figures;
    const svg = $("night-chart");
    const n = figures.night, bars = n.results, shown = figures.shown;
    const width = chartWidth(svg), height = 280, left = 48, right = 16, top = 28, bottom = 44;
    svg.setAttribute("viewBox", `0 0 ${width} ${height}`);
    svg.replaceChildren();
    const low = Math.min(bars[0][0], 0), high = Math.max(bars[bars.length - 1][1], 0);
    const top_p = Math.max(...bars.map((b) => b[2]));
    const x = (v) => left + (v - low) / (high - low || 1) * (width - left - right);
    const y = (p) => height - bottom - p / top_p * (height - top - bottom);
    svgElement("title", {}, svg, shown.title);
    for (const [p, label] of shown.y_ticks) {
        svgElement("line", {x1: left, x2: width - right, y1: y(p), y2: y(p), class: "gridline"}, svg);
        svgElement("text", {x: left - 6, y: y(p) + 4, class: "tick", "text-anchor": "end"}, svg, label);
    }
    bars.forEach(([from, to, p], i) => {
        const kind = to <= 0 ? "bar bad" : from >= 0 ? "bar good" : "bar";
        const bar = svgElement("rect", {x: x(from), y: y(p), width: Math.max(2, x(to) - x(from) - 1),
            height: height - bottom - y(p), class: kind}, svg);
        svgElement("title", {}, bar, shown.bar_titles[i]);
    });
    for (const [value, label] of [[n.p5, "5th"], [n.median, "median"], [n.p95, "95th"]]) {
        svgElement("line", {x1: x(value), x2: x(value), y1: top, y2: height - bottom, class: "marker"}, svg);
        svgElement("text", {x: x(value), y: top - 8, class: "marker-label", "text-anchor": "middle"}, svg, label);
    }
    svgElement("line", {x1: left, x2: width - right, y1: height - bottom, y2: height - bottom, class: "axis"}, svg);
    // Only as many amounts as fit the chart's width, spread evenly.
    const room = Math.max(2, Math.floor(width / 110));
    const step = Math.ceil(shown.x_ticks.length / room);
    shown.x_ticks.filter((_, i) => i % step === 0).forEach(([t, label]) => {
        svgElement("text", {x: x(t), y: height - bottom + 16, class: "tick", "text-anchor": "middle"}, svg, label);
    });
    svgElement("text", {x: (left + width - right) / 2, y: height - 6, class: "axis-label", "text-anchor": "middle"},
        svg, shown.x_label);
}

let nightTimer = null;

function nightChanged() {
    clearTimeout(nightTimer);
    $("night").dataset.state = "pending";
    nightTimer = setTimeout(askNight, DEBOUNCE_MS);
}

window.addEventListener("resize", () => { if (shownNight) setTimeout(() => drawNight(shownNight), 150); });
$("setting").addEventListener("input", nightChanged);
$("games").addEventListener("input", nightChanged);
askNight();
