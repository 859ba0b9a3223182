/*
 * Builds the live web page, the nonce that marks its inline style and script, and the policy
 * header text that admits them. One PageNonce result must go to both LivePage and
 * PageSecurityPolicy for the same response, or the browser refuses the page's style and script.
 * Once loaded, the script listens on /events and passes each message to render, which reads
 * record, summary, identity and source_up and redraws from them. A renamed key in the published
 * JSON therefore has to be renamed in the script too.
 */
#include "LivePage.h"

#include <array>
#include <random>

namespace {

// NONCE marks where the nonce goes.
constexpr const char* kPage = R"PAGE(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Satlook live</title>
<style nonce="NONCE">
body{margin:0;font:15px/1.35 system-ui,sans-serif;background:#f4f5f7;color:#1d2330}
header{background:#1d3557;color:#fff;padding:10px 14px;display:flex;flex-wrap:wrap;gap:4px 16px;align-items:baseline}
header h1{font-size:17px;margin:0}
#link{font-size:13px;opacity:.85}
main{display:grid;gap:10px;padding:10px;grid-template-columns:1fr}
@media(min-width:900px){main{grid-template-columns:repeat(3,1fr)}#signals-card{grid-column:span 2}}
section{background:#fff;border-radius:8px;padding:10px 12px;box-shadow:0 1px 2px #0002;min-width:0}
h2{font-size:14px;margin:0 0 6px;color:#44506a;text-transform:uppercase;letter-spacing:.04em}
dl{display:grid;grid-template-columns:auto 1fr;gap:2px 12px;margin:0}dt{color:#5a6478}dd{margin:0;font-variant-numeric:tabular-nums}
svg{width:100%;max-width:340px;display:block;margin:auto}
.ring{fill:none;stroke:#c6ccd8}.used{fill:#2a9d8f}.unused{fill:#b0b7c6}.label{font-size:9px;text-anchor:middle;fill:#1d2330}
.bar{white-space:nowrap;display:grid;grid-template-columns:6.6em 1fr 2.2em;gap:6px;align-items:center;font-size:12px}
.track{background:#e6e9ef;height:10px;border-radius:3px;overflow:hidden}.fill{height:100%;background:#b0b7c6}.fill.on{background:#2a9d8f}
.state-clear{color:#2a7d3f}.state-jamming,.state-spoofing{color:#c0392b;font-weight:bold}
ul{margin:0;padding-left:18px}#identity{word-break:break-all}
</style></head><body>
<header><h1>Satlook live</h1><span id="fix">no data yet</span><span id="link">connecting</span></header>
<main>
<section><h2>Position</h2><dl>
<dt>Time (UTC)</dt><dd id="time">-</dd><dt>Latitude</dt><dd id="lat">-</dd><dt>Longitude</dt><dd id="lon">-</dd>
<dt>Altitude</dt><dd id="alt">-</dd><dt>Speed</dt><dd id="speed">-</dd><dt>PDOP</dt><dd id="pdop">-</dd>
<dt>Median HDOP</dt><dd id="hdop">-</dd><dt>Receiver</dt><dd id="identity">-</dd></dl></section>
<section><h2>Sky</h2><svg id="sky" viewBox="-110 -110 220 220" role="img" aria-label="sky plot"></svg></section>
<section><h2>Interference</h2><p>State: <b id="interference">-</b></p><ul id="events"></ul></section>
<section id="signals-card"><h2>Signals (dB-Hz)</h2><div id="signals"></div></section>
<section><h2>Field statistics</h2><dl>
<dt>Run</dt><dd id="run">-</dd><dt>Lines</dt><dd id="lines">-</dd><dt>Fix share</dt><dd id="fixshare">-</dd>
<dt>CEP50</dt><dd id="cep50">-</dd><dt>CEP95</dt><dd id="cep95">-</dd><dt>2DRMS</dt><dd id="drms2">-</dd>
<dt>Top-4 C/N0</dt><dd id="top4">-</dd><dt>Median used</dt><dd id="medused">-</dd>
<dt>Open sky</dt><dd id="opensky">-</dd></dl></section>
</main>
<script nonce="NONCE">
"use strict";
const $ = id => document.getElementById(id);
const put = (id, value) => { $(id).textContent = value; };
const num = (v, digits, unit) => (typeof v === "number" && isFinite(v)) ? v.toFixed(digits) + (unit || "") : "-";
const svgNs = "http://www.w3.org/2000/svg";
function svg(tag, attributes) {
  const e = document.createElementNS(svgNs, tag);
  for (const k in attributes) e.setAttribute(k, attributes[k]);
  return e;
}
function satellites(record) {
  if (Array.isArray(record.gnssSatellites))
    return record.gnssSatellites.map(s => ({ name: s.system + s.nNumber, el: s.dElevation, az: s.dAzimuth,
      snr: s.dSnr, used: !!s.bUsed,
      signals: s.signals.length ? s.signals.map(g => ({ band: g.strBand, snr: g.dSnr })) : [{ band: "", snr: s.dSnr }] }));
  return record.satellites.filter(s => s.nPrn > 0).map(s => ({ name: "G" + s.nPrn, el: s.dElevation,
    az: s.dAzimuth, snr: s.dSnr, used: !!s.bUsed, signals: [{ band: "", snr: s.dSnr }] }));
}
function drawSky(list) {
  const plot = $("sky");
  plot.replaceChildren();
  for (const r of [100, 66.7, 33.3]) plot.appendChild(svg("circle", { r: r, class: "ring" }));
  for (const [t, x, y] of [["N", 0, -102], ["E", 104, 3], ["S", 0, 109], ["W", -104, 3]]) {
    const l = svg("text", { x: x, y: y, class: "label" }); l.textContent = t; plot.appendChild(l);
  }
  for (const s of list) {
    if (!(s.el >= 0)) continue;
    const r = (90 - s.el) / 90 * 100, a = s.az * Math.PI / 180;
    const x = r * Math.sin(a), y = -r * Math.cos(a);
    const g = svg("g", { "data-satellite": s.name });
    g.appendChild(svg("circle", { cx: x.toFixed(1), cy: y.toFixed(1), r: 6, class: s.used ? "used" : "unused" }));
    const l = svg("text", { x: x.toFixed(1), y: (y - 8).toFixed(1), class: "label" });
    l.textContent = s.name;
    g.appendChild(l);
    plot.appendChild(g);
  }
}
function drawSignals(list) {
  const box = $("signals");
  box.replaceChildren();
  for (const s of list) for (const g of s.signals) {
    const row = document.createElement("div"); row.className = "bar"; row.dataset.satellite = s.name;
    const name = document.createElement("span"); name.textContent = s.name + (g.band ? " " + g.band : "");
    const track = document.createElement("div"); track.className = "track";
    const fill = document.createElement("div"); fill.className = s.used ? "fill on" : "fill";
    fill.style.width = Math.max(0, Math.min(100, g.snr / 60 * 100)) + "%";
    track.appendChild(fill);
    const value = document.createElement("span"); value.textContent = g.snr > 0 ? g.snr.toFixed(0) : "-";
    row.append(name, track, value); box.appendChild(row);
  }
}
function time(record) {
  const t = String(record.nTime).padStart(6, "0"), d = String(record.nDate).padStart(6, "0");
  return record.nDate ? "20" + d.slice(4) + "-" + d.slice(2, 4) + "-" + d.slice(0, 2) + " " + t.slice(0, 2) + ":" + t.slice(2, 4) + ":" + t.slice(4) : "-";
}
const fixNames = { 1: "no fix", 2: "2D fix", 3: "3D fix" };
function render(state) {
  put("link", state.source_up ? "receiver sending" : "receiver silent");
  put("identity", state.identity === null ? "-" : state.identity);
  const r = state.record;
  if (r) {
    put("fix", fixNames[r.nFixMode] || "no fix");
    put("time", time(r));
    put("lat", num(r.dLatitude, 6, "° ") + r.strLatHemisphere);
    put("lon", num(r.dLongitude, 6, "° ") + r.strLonHemisphere);
    put("alt", num(r.dAltitude, 1, " m"));
    put("speed", num(r.dSpeedKnots * 1.852, 1, " km/h"));
    put("pdop", num(r.dPdop, 1));
    const list = satellites(r);
    drawSky(list);
    drawSignals(list);
  }
  const s = state.summary;
  put("run", num(s.seconds, 0, " s"));
  put("lines", String(s.lines) + " (" + s.checksum_failures + " bad)");
  put("fixshare", num(s.fix_share * 100, 1, " %"));
  put("cep50", num(s.accuracy.cep50_m, 2, " m"));
  put("cep95", num(s.accuracy.cep95_m, 2, " m"));
  put("drms2", num(s.accuracy.drms2_m, 2, " m"));
  put("top4", num(s.signals.top4_cn0, 1, " dB-Hz"));
  put("medused", num(s.signals.median_used, 1));
  put("hdop", num(s.signals.median_hdop, 2));
  put("opensky", s.survey ? num(s.survey.score, 0, " %") : "no survey (--survey FILE)");
  const i = s.interference;
  put("interference", i.state);
  $("interference").className = "state-" + i.state;
  const events = $("events");
  events.replaceChildren();
  for (const e of i.events.slice(-10).reverse()) {
    const li = document.createElement("li");
    li.textContent = e.kind + " " + e.level + " from " + num(e.start_s, 0, " s") +
      (e.end_s === null ? " (open)" : " to " + num(e.end_s, 0, " s")) + (e.bands.length ? " on " + e.bands.join(", ") : "");
    events.appendChild(li);
  }
}
const source = new EventSource("/events");
source.onmessage = m => render(JSON.parse(m.data));
source.onerror = () => put("link", "reconnecting");
</script></body></html>
)PAGE";

} // namespace

// The nonce goes unescaped into quoted attributes, so it must hold no quote or markup characters.
// The base64 text from PageNonce meets this, as its alphabet is letters, digits, +, / and =.
std::string LivePage(const std::string& nonce)
{
    // A fresh copy is filled in for each call, leaving the constant with its marks. In the page's
    // sky plot the distance from the centre is (90 - elevation) / 90 * 100: a satellite at
    // elevation 30 and azimuth 90 lands at x = 66.7 and y = 0, due east on the middle ring.
    // Satellites without an elevation of at least 0 are not plotted but keep their signal bars,
    // whose full width stands for 60 dB-Hz, so 45 fills 75 %.
    std::string page = kPage;
    // The search goes on behind the inserted text, so the loop ends even if a nonce itself
    // contained the mark. It is case-sensitive: the lower-case attribute name stays, while the
    // mark in the style and script tags is replaced. The word must not appear in capitals
    // elsewhere in the page, since it would be replaced there too. The 5 is the mark's length and
    // has to change with it.
    for (auto at = page.find("NONCE"); at != std::string::npos; at = page.find("NONCE", at + nonce.size()))
        page.replace(at, 5, nonce);
    return page;
}

std::string PageSecurityPolicy(const std::string& nonce)
{
    // Everything starts out forbidden and the later directives open what the page needs: the
    // inline style and script that carry the nonce, and connections to its own origin, without
    // which the EventSource on /events would be blocked. A new inline block needs the nonce as
    // well, and style attributes in the markup would be refused; the script sets the bar widths
    // through the style object, which the policy allows.
    return "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" + nonce +
           "'; connect-src 'self'; img-src data:; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";
}

// Call this once per served page; a nonce that is reused no longer tells one response's blocks
// from another's.
std::string PageNonce()
{
    static constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::random_device random;
    std::array<unsigned char, 16> bytes;
    // The device returns a whole unsigned int and the cast keeps its low 8 bits, so 16 draws give
    // 128 bits.
    for (auto& b : bytes)
        b = static_cast<unsigned char>(random());
    std::string out;
    // Each step turns three bytes into four characters. The 16 bytes take six steps, the last with
    // a single byte, so the result has 24 characters and ends in two = signs.
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // Packs the group into 24 bits, first byte highest, with zeros for bytes past the end. The
        // bytes 1, 2 and 3 give 0x010203, whose 6-bit parts 0, 16, 8 and 3 read AQID.
        const unsigned v =
            bytes[i] << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        // Shifts bind tighter than &, so this takes the top six bits after shifting. The first two
        // characters are written for every group, since even a single byte reaches into both.
        out += kBase64[v >> 18 & 63];
        out += kBase64[v >> 12 & 63];
        // A missing byte is shown as padding, not as the A that its zero bits would give: a last
        // group of just 255 becomes /w==.
        out += i + 1 < bytes.size() ? kBase64[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kBase64[v & 63] : '=';
    }
    return out;
}
