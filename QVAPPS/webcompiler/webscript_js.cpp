// The script's fixed parts. The server hands out a session in the browser's
// sessionStorage: tx_id (the next transaction number, kept as text), userttt
// (the user's secret) and con_ix (the connection). Every request that reads
// or writes values proves the session with SHA-256 over the request, the
// transaction number and the secret, and uses the number up.
#include "QVAPPS/webcompiler/webscriptparts.h"

// Holds the fixed JavaScript that webScriptText joins with a page's own lists. The display part
// must precede the Values list, which uses AUTO_VALUE while the script loads. The page's onload
// calls init, which binds the items to the drawing, starts the polling and, with graphs and the
// chart library present, the history requests. Values is the shared state: polls and writes fill
// it, and showAll passes slot i to Dyns[i]. SHA256 signs the requests; its padding needs 9 bytes
// beyond the text, so 55 bytes fill one 64-byte block and 56 take two.
const char* const kWebScriptSha256 = R"JS(// SHA-256 of the UTF-8 bytes of a text, as 64 lowercase hex digits.
function SHA256(text) {
  var K = [0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2];
  var H = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];
  var bytes = new TextEncoder().encode(String(text));
  var len = bytes.length, size = Math.ceil((len + 9) / 64) * 64;
  var m = new Uint8Array(size);
  m.set(bytes);
  m[len] = 0x80;
  var bitsHigh = Math.floor(len / 0x20000000), bitsLow = (len * 8) >>> 0;
  for (var i = 0; i < 4; i++) {
    m[size - 1 - i] = (bitsLow >>> (8 * i)) & 255;
    m[size - 5 - i] = (bitsHigh >>> (8 * i)) & 255;
  }
  function ror(x, n) { return (x >>> n) | (x << (32 - n)); }
  var w = new Array(64);
  for (var off = 0; off < size; off += 64) {
    for (var t = 0; t < 16; t++) {
      var p = off + 4 * t;
      w[t] = (m[p] << 24) | (m[p + 1] << 16) | (m[p + 2] << 8) | m[p + 3];
    }
    for (t = 16; t < 64; t++) {
      var x = w[t - 15], y = w[t - 2];
      var s0 = ror(x, 7) ^ ror(x, 18) ^ (x >>> 3), s1 = ror(y, 17) ^ ror(y, 19) ^ (y >>> 10);
      w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
    }
    var a = H[0], b = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
    for (t = 0; t < 64; t++) {
      var t1 = (h + (ror(e, 6) ^ ror(e, 11) ^ ror(e, 25)) + ((e & f) ^ (~e & g)) + K[t] + w[t]) | 0;
      var t2 = ((ror(a, 2) ^ ror(a, 13) ^ ror(a, 22)) + ((a & b) ^ (a & c) ^ (b & c))) | 0;
      h = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
    }
    H[0] = (H[0] + a) | 0; H[1] = (H[1] + b) | 0; H[2] = (H[2] + c) | 0; H[3] = (H[3] + d) | 0;
    H[4] = (H[4] + e) | 0; H[5] = (H[5] + f) | 0; H[6] = (H[6] + g) | 0; H[7] = (H[7] + h) | 0;
  }
  var hex = '';
  for (i = 0; i < 8; i++) hex += ('0000000' + (H[i] >>> 0).toString(16)).slice(-8);
  return hex;
}
)JS";

// A slot is missing when it holds no number, NaN, or anything at or below AUTO_VALUE; 0 is an
// ordinary value. showError sets plain text, but the description box takes HTML, so the PointDes
// entries must arrive escaped, as description() in webscript.cpp makes them. The box opens 10 px
// left of and above the mouse: with the drawing at 100, no scrolling and the event at 50, left
// becomes 140 px. The pointer is then over the box, whose onmouseleave can hide it again. showAll
// needs Values and Dyns to have the same order and length.
const char* const kWebScriptDisplay = R"JS(
var AUTO_VALUE = -1e+37;

function isMissing(v) { return typeof v != 'number' || isNaN(v) || v <= AUTO_VALUE; }

function showError(text) { document.getElementById('errorbox').textContent = text; }

function hidePointDes() { document.getElementById('pointdesbox').style.display = 'none'; }

// The description box near the mouse; the event comes from the drawing's
// own document, so its position is taken relative to the drawing.
function showPointDes(ix, evt) {
  var box = document.getElementById('pointdesbox');
  var r = document.getElementById('svgfile').getBoundingClientRect();
  box.innerHTML = PointDes[ix];
  box.style.left = (r.left + window.scrollX + evt.clientX - 10) + 'px';
  box.style.top = (r.top + window.scrollY + evt.clientY - 10) + 'px';
  box.style.display = 'block';
}

function showAll() {
  for (var i = 0; i < Dyns.length; i++) Dyns[i].show(Values[i]);
}
)JS";

// The child numbers used in the init functions are positions in the SVG groups, so the drawing
// functions must keep their element order. Writing is bound just when the readonly attribute is 0;
// without the attribute an item stays read-only. A bar's full height is read in init, before show
// changes it. With a range of 0 to 200 and a height of 80, the value 50 gives 20, and y moves so
// that the bar grows from its bottom; 300 is held to 80. Toggling turns 0 into 1 and anything
// else, a missing value included, into 0.
const char* const kWebScriptItems = R"JS(
// Clicks: the name shows the description; where the drawing is writable the
// value (bar graph, numeric) asks for a new one and the lamp (LED) toggles.
function bindItem(item, ix, target, onWrite) {
  item.name.style.cursor = 'pointer';
  item.name.addEventListener('click', function (evt) { showPointDes(ix, evt); });
  if (item.g.getAttribute('readonly') != '0') return;
  target.style.cursor = 'pointer';
  target.addEventListener('click', function () { onWrite(ix); });
}

function askValue(ix) {
  var text = window.prompt('Set value to:', isMissing(Values[ix]) ? '' : String(Values[ix]));
  if (text === null) return;
  var v = parseFloat(text);
  if (!isNaN(v)) writeValue(ix, v);
}

function toggleValue(ix) { writeValue(ix, Values[ix] == 0 ? 1 : 0); }

function BarItem(id) { this.id = id; this.g = null; }
BarItem.prototype.init = function (doc, ix) {
  var g = doc.getElementById(this.id);
  if (!g) return;
  var c = g.children;
  this.g = g;
  this.dp = parseInt(g.getAttribute('decimal_point'), 10) || 0;
  this.units = g.getAttribute('units') || '';
  this.minV = parseFloat(g.getAttribute('min_v'));
  this.maxV = parseFloat(g.getAttribute('max_v'));
  c[6].textContent = g.getAttribute('max_v');
  c[7].textContent = g.getAttribute('min_v');
  this.value = c[8];
  this.bar = c[9];
  this.name = c[10];
  this.base = this.bar.height.baseVal.value;
  this.bottom = this.bar.y.baseVal.value + this.base;
  bindItem(this, ix, this.value, askValue);
};
BarItem.prototype.setBar = function (h, fill) {
  this.bar.setAttribute('height', h);
  this.bar.setAttribute('y', this.bottom - h);
  this.bar.setAttribute('fill', fill);
};
BarItem.prototype.show = function (v) {
  if (!this.g) return;
  if (isMissing(v)) {
    this.value.textContent = '';
    this.setBar(this.base, '#c0c0c0');
    return;
  }
  this.value.textContent = v.toFixed(this.dp);
  // The share of the range, held to the bar; no range draws an empty bar.
  var f = this.maxV != this.minV ? (v - this.minV) / (this.maxV - this.minV) : 0;
  f = isNaN(f) ? 0 : Math.min(1, Math.max(0, f));
  this.setBar(this.base * f, '#3b3a91');
};

function LEDItem(id) { this.id = id; this.g = null; }
LEDItem.prototype.init = function (doc, ix) {
  var g = doc.getElementById(this.id);
  if (!g) return;
  this.g = g;
  this.name = g.children[1];
  this.lamp = g.children[2];
  bindItem(this, ix, this.lamp, toggleValue);
};
LEDItem.prototype.show = function (v) {
  if (!this.g) return;
  this.lamp.setAttribute('fill', isMissing(v) ? '#c0c0c0' : (v == 0 ? '#004300' : '#00e600'));
};

function NumItem(id) { this.id = id; this.g = null; }
NumItem.prototype.init = function (doc, ix) {
  var g = doc.getElementById(this.id);
  if (!g) return;
  this.g = g;
  this.dp = parseInt(g.getAttribute('decimal_point'), 10) || 0;
  this.units = g.getAttribute('units') || '';
  this.value = g.children[5].firstElementChild;
  this.name = g.children[6];
  bindItem(this, ix, g.children[5], askValue);
};
NumItem.prototype.show = function (v) {
  if (!this.g) return;
  this.value.textContent = isMissing(v) ? '' : v.toFixed(this.dp) + this.units;
};

function GraphItem(id, width, height, points) {
  this.id = id;
  this.width = width;
  this.height = height;
  this.points = points;
  this.chart = null;
}
GraphItem.prototype.create = function () {
  this.chart = new google.visualization.LineChart(document.getElementById(this.id));
};
GraphItem.prototype.draw = function (rows) {
  var n = this.points.length;
  var t = new google.visualization.DataTable();
  t.addColumn('datetime', 'Day');
  for (var p = 0; p < n; p++) t.addColumn('number', this.points[p][0]);
  for (var r = 0; r < rows.length; r++) {
    var row = [new Date(rows[r][0])];
    for (p = 0; p < n; p++) row.push(typeof rows[r][p + 1] == 'number' ? rows[r][p + 1] : null);
    t.addRow(row);
  }
  for (p = 0; p < n; p++) {
    new google.visualization.NumberFormat({suffix: this.points[p][1], fractionDigits: this.points[p][2]})
        .format(t, p + 1);
  }
  this.chart.draw(t, {legend: {position: 'none'}, width: this.width, height: this.height,
                      chartArea: {left: 60, top: 10, width: '90%', height: '90%'}});
};
)JS";

// With tx_id 7, signed stores 8 and hashes the request, 7 and the secret; without Number, adding 1
// to the text 7 would give 71. The number is used up even if the request fails. onloadend runs
// after success, failure and timeout alike, and the next poll is set 3 seconds after a reply, so
// polls do not overlap. A status of 300 or more ends the polling, while status 0, as after a
// timeout, shows an error and polls on. killsession must build its hash before it empties userttt,
// and does not advance the number.
const char* const kWebScriptStart = R"JS(
var polling = false;

// The next transaction number; sessionStorage keeps it as text, so it is
// read as a number before it grows.
function nextTx() {
  var tx = Number(sessionStorage.getItem('tx_id'));
  sessionStorage.setItem('tx_id', String(tx + 1));
  return tx;
}

function signed(request) {
  var tx = nextTx();
  return request + '&hash=' + SHA256(request + tx + sessionStorage.getItem('userttt')) + '&conix=' +
         encodeURIComponent(sessionStorage.getItem('con_ix') || '');
}

function send(url, done) {
  var x = new XMLHttpRequest();
  x.open('GET', url, true);
  x.timeout = 30000;
  x.onloadend = function () { done(x.status, x.responseText); };
  x.send();
}

function init() {
  if (!sessionStorage.getItem('tx_id') || !sessionStorage.getItem('userttt')) {
    window.location.href = './Login';
    return;
  }
  var obj = document.getElementById('svgfile');
  var doc = obj.contentDocument;
  for (var i = 0; i < Dyns.length; i++) {
    if (doc) Dyns[i].init(doc, i);
  }
  polling = Dyns.length > 0;
  pollValues();
  showAll();
  if (GraphDyns.length > 0 && window.google && google.charts) {
    google.charts.load('current', {packages: ['corechart']});
    google.charts.setOnLoadCallback(chartsLoaded);
  }
}

function pollValues() {
  send(signed('QVPointData?' + PAGE_Q), function (status, text) {
    if (status >= 300) {
      showError('ERROR: AJAX Status:' + status);
      polling = false;
      return;
    }
    if (status == 200 && text.indexOf('ERROR') >= 0) {
      showError(text);
      console.log(text);
      if (text.indexOf('ERROR:CONNECTION') >= 0) window.location.href = './Login';
      for (var i = 0; i < Values.length; i++) Values[i] = AUTO_VALUE;
    } else if (status == 200) {
      takeValues(text);
    } else {
      showError('ERROR: AJAX Status:' + status);
    }
    showAll();
    if (polling) setTimeout(pollValues, 3000);
  });
}

function takeValues(text) {
  var a;
  try {
    a = JSON.parse(text);
  } catch (e) {
    a = null;
  }
  if (!Array.isArray(a)) {
    showError('ERROR:Bad JSON Object');
    return;
  }
  for (var i = 0; i < Values.length; i++) Values[i] = typeof a[i] == 'number' ? a[i] : AUTO_VALUE;
  showError('');
}

function writeValue(ix, v) {
  Values[ix] = v;
  showAll();
  send(signed('QVSetData?' + PAGE_Q + ',' + ix + ',' + v), function (status, text) {
    if (status == 200 && text.indexOf('ERROR') >= 0) showError(text);
  });
}

function killsession() {
  var tx = Number(sessionStorage.getItem('tx_id'));
  var url = './Logout?conix=' + encodeURIComponent(sessionStorage.getItem('con_ix') || '') + '&hash=' +
            SHA256(String(tx) + sessionStorage.getItem('userttt'));
  sessionStorage.setItem('userttt', '');
  polling = false;
  send(url, function () { window.location.href = './Login'; });
}
)JS";

// Graphs are fetched one at a time in turn. With three, the second and third follow 100 ms after
// the reply before them, and the round starts again after 10 seconds; a single graph waits 10
// seconds each time. init starts this just for a non-empty GraphDyns, so the modulo has no zero
// divisor. The charts must be created before the first request, because draw uses them. The reply
// lists rows without outer brackets, which are added before parsing. Unreadable rows skip one
// drawing, but a bad status or an ERROR text clears histOn and ends the requests.
const char* const kWebScriptCharts = R"JS(
var graphIx = 0;
var histOn = false;

function chartsLoaded() {
  for (var i = 0; i < GraphDyns.length; i++) GraphDyns[i].create();
  histOn = true;
  requestHist();
}

function requestHist() {
  if (!histOn) return;
  send(signed('QVHistData?' + PAGE_Q + ',' + graphIx), function (status, text) {
    if (status != 200 || text.indexOf('ERROR') >= 0) {
      showError(status == 200 ? text : 'ERROR: AJAX Status:' + status);
      histOn = false;
      return;
    }
    var rows = null;
    try {
      rows = JSON.parse('[\n' + text + ']');
    } catch (e) {
      showError('ERROR:Bad JSON-History Object');
    }
    if (rows) GraphDyns[graphIx].draw(rows);
    graphIx = (graphIx + 1) % GraphDyns.length;
    setTimeout(requestHist, graphIx == 0 || GraphDyns.length == 1 ? 10000 : 100);
  });
}
)JS";
