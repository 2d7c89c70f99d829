// Panelforge in a browser: draws the played APP as the desktop does and hands presses,
// toggles and track bar moves to Panelforge, which writes them to the unit exactly as a
// desktop click would. Panelforge sends the design once ("hello"), then values as they
// change. No framework and nothing fetched from elsewhere.
'use strict';

(function () {
  const SVG = 'http://www.w3.org/2000/svg';
  const role = document.querySelector('meta[name="pf-role"]').content;
  const operator = role === 'operator';
  // The token has done its work (the cookie carries the session): it leaves the address bar
  // and the history entry. A reload of /?as=ROLE still gets in with the cookie.
  history.replaceState(null, '', '/?as=' + encodeURIComponent(role));

  const K = { button: 1, track: 2, label: 3, led: 4, text: 5, gauge: 6, graph: 7, toggle: 8 };
  const desk = document.getElementById('desk');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const statusTitle = document.getElementById('status-title');
  const statusText = document.getElementById('status-text');
  document.getElementById('badge').hidden = operator;
  document.body.classList.toggle('viewer', !operator);

  // --- colours, as the desktop's colour maths computes them ------------------------------
  function rgba(c) {
    c = c >>> 0;
    const a = ((c >>> 24) & 255) / 255;
    return 'rgba(' + ((c >>> 16) & 255) + ',' + ((c >>> 8) & 255) + ',' + (c & 255) + ',' + a.toFixed(3) + ')';
  }
  function rgbToHsl(c) {
    const r = ((c >>> 16) & 255) / 255, g = ((c >>> 8) & 255) / 255, b = (c & 255) / 255;
    const mx = Math.max(r, g, b), mn = Math.min(r, g, b);
    const o = { h: 0, s: 0, l: (mx + mn) / 2 };
    if (mx === mn) return o;
    const d = mx - mn;
    o.s = o.l <= 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    let h = mx === r ? (g - b) / d : mx === g ? (b - r) / d + 2 : (r - g) / d + 4;
    h /= 6;
    if (h < 0) h += 1;
    o.h = h;
    return o;
  }
  function hueToChannel(v1, v2, h) {
    if (h < 0) h += 1;
    if (h > 1) h -= 1;
    if (h < 1 / 6) return v1 + (v2 - v1) * 6 * h;
    if (h < 0.5) return v2;
    if (h < 2 / 3) return v1 + (v2 - v1) * (2 / 3 - h) * 6;
    return Math.min(Math.max(v1, 0), 1);
  }
  function roundEven(v) {
    const f = Math.floor(v), d = v - f;
    return d > 0.5 ? f + 1 : d < 0.5 ? f : (f % 2 === 0 ? f : f + 1);
  }
  function hslToRgb(o) {
    let r, g, b;
    if (o.s === 0) { r = g = b = Math.min(Math.max(o.l, 0), 1); } else {
      const v2 = o.l < 0.5 ? o.l * (1 + o.s) : o.l + o.s - o.l * o.s, v1 = 2 * o.l - v2;
      r = hueToChannel(v1, v2, o.h + 1 / 3); g = hueToChannel(v1, v2, o.h); b = hueToChannel(v1, v2, o.h - 1 / 3);
    }
    const byte = (x) => Math.min(Math.max(roundEven(x * 255), 0), 255);
    return ((0xFF << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b)) >>> 0;
  }
  function pressedColor(c) { const o = rgbToHsl(c); o.l *= 0.75; return hslToRgb(o); }
  function dimmedColor(c) { const o = rgbToHsl(c); o.s *= 0.7; o.l *= 0.7; return ((hslToRgb(o) & 0xFFFFFF) | (0x4F << 24)) >>> 0; }
  function contrastColor(c) {
    const d = 1 - (0.299 * ((c >>> 16) & 255) + 0.587 * ((c >>> 8) & 255) + 0.114 * (c & 255)) / 255;
    return d >= 0.5 ? 0xFFFFFFFF : 0xFF000000;
  }

  // --- SVG helpers ------------------------------------------------------------------------
  function el(name, attrs, parent) {
    const e = document.createElementNS(SVG, name);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (parent) parent.appendChild(e);
    return e;
  }
  let clipCount = 0;
  function clipTo(g, x, y, w, h) {
    const id = 'clip' + (++clipCount);
    const cp = el('clipPath', { id: id }, g);
    el('rect', { x: x, y: y, width: Math.max(w, 0), height: Math.max(h, 0) }, cp);
    return 'url(#' + id + ')';
  }
  const measure = document.createElement('canvas').getContext('2d');
  const FONT = '"DejaVu Sans", "Segoe UI", Roboto, sans-serif';
  // Word-wraps text to a width at a pixel size; a width of 0 or less does not wrap.
  function wrap(text, size, width, anywhere) {
    measure.font = size + 'px ' + FONT;
    const out = [];
    for (const para of String(text).split('\n')) {
      if (!(width > 0)) { out.push(para); continue; }
      let line = '';
      for (const word of para.split(/(\s+)/)) {
        const next = line + word;
        if (line === '' || measure.measureText(next).width <= width) { line = next; continue; }
        out.push(line.replace(/\s+$/, ''));
        line = word.replace(/^\s+/, '');
        while (anywhere && line.length > 1 && measure.measureText(line).width > width) {
          let n = line.length - 1;
          while (n > 1 && measure.measureText(line.slice(0, n)).width > width) n--;
          out.push(line.slice(0, n));
          line = line.slice(n);
        }
      }
      out.push(line);
    }
    return out;
  }
  // Lines of text; align 'middle' centres each line, top is the first line's top.
  function textLines(g, lines, x, top, size, colour, anchor) {
    const t = el('text', { 'font-size': size, fill: rgba(colour), 'text-anchor': anchor, 'font-family': FONT }, g);
    const lh = size * 1.17;
    lines.forEach((line, i) => {
      const s = el('tspan', { x: x, y: top + i * lh + size * 0.93 }, t);
      s.textContent = line;
    });
    return lines.length * lh;
  }

  // --- controls ---------------------------------------------------------------------------
  // Each control: its record (c), its group, a draw() that rebuilds its picture from c and its
  // value, and pointer handlers for the kinds a user moves.
  const controls = new Map();

  function num(v, d) { return typeof v === 'number' && isFinite(v) ? v : d; }

  function drawButton(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    const face = (k.held || k.value === true) ? pressedColor(c.bg) : c.bg;
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(face) }, g);
    if (c.text && c.fs > 0) {
      const lines = wrap(c.text, c.fs, W);
      const h = lines.length * c.fs * 1.17;
      const t = el('g', { 'clip-path': clipTo(g, 0, 0, W, H) }, g);
      textLines(t, lines, W / 2, (H - h) / 2, c.fs, c.tx, 'middle');
    }
    el('rect', { x: 0, y: 0, width: W, height: H, fill: 'none', stroke: rgba(c.ol), 'stroke-width': 2 }, g);
  }

  function lampRect(W, H) {
    const s = Math.min((W - 5) / 3, (H - 5) / 3);
    const o = s / 5 >= 5 ? 5 : s / 5;
    return { x: o, y: o, s: s };
  }
  function drawToggle(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(k.held ? pressedColor(c.bg) : c.bg) }, g);
    el('rect', { x: 0, y: 0, width: W, height: H, fill: 'none', stroke: rgba(c.ol), 'stroke-width': 2 }, g);
    if (c.text && c.fs > 0) {
      const w = W - 5, lines = wrap(c.text, c.fs, w), h = lines.length * c.fs * 1.17;
      const t = el('g', { 'clip-path': clipTo(g, 0, 0, W, H) }, g);
      textLines(t, lines, 5 + w / 2, 5 + (H - 5 - h) / 2, c.fs, c.tx, 'middle');
    }
    const L = lampRect(W, H);
    if (!(L.s > 0)) return;
    const on = k.value === true;
    el('ellipse', { cx: L.x + L.s / 2, cy: L.y + L.s / 2, rx: L.s / 2, ry: L.s / 2,
      fill: rgba(on ? c.led : dimmedColor(c.led)), stroke: rgba(c.ol), 'stroke-width': 1 }, g);
  }

  function drawLED(k) {
    const c = k.c, g = k.body;
    el('ellipse', { cx: c.w / 2, cy: c.h / 2, rx: c.w / 2, ry: c.h / 2,
      fill: rgba(k.value === true ? c.led : dimmedColor(c.led)), stroke: rgba(c.ol), 'stroke-width': 1 }, g);
  }

  function drawLabel(k) {
    const c = k.c, g = k.body;
    if (!c.text || !(c.fs > 0)) return;
    const t = el('g', { 'clip-path': clipTo(g, 0, 0, c.w, c.h) }, g);
    textLines(t, wrap(c.text, c.fs, c.w), 0, 0, c.fs, c.tx, 'start');
  }

  function drawTextBox(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(c.bg), stroke: rgba(c.ol), 'stroke-width': 1 }, g);
    const text = typeof k.value === 'string' ? k.value : c.text;
    if (!text || !(c.fs > 0)) return;
    const t = el('g', { 'clip-path': clipTo(g, 0, 0, W, H) }, g);
    textLines(t, wrap(text, c.fs, W - 6, true), 3, 1, c.fs, c.tx, 'start');
  }

  // Ticks of a vertical scale over track rect T (both sides), as the desktop walks them.
  function scaleTicks(g, c, T, len, colour) {
    if (!(c.max >= c.min) || !(c.step > 0)) return;
    let n = roundEven((c.max - c.min) / c.step);
    if (!isFinite(n) || n > 4096) return;
    if (n === 0) n = 1;
    const spacing = len / n, size = 5;
    let d = '';
    for (let i = 0, pos = T.y + T.h; i <= n; i++, pos -= spacing) {
      d += 'M' + T.x + ' ' + pos + 'h' + size + 'M' + (T.x + T.w - size) + ' ' + pos + 'h' + size;
    }
    el('path', { d: d, stroke: rgba(colour), 'stroke-width': 1, fill: 'none' }, g);
  }
  function valueToPos(c, v, len) {
    const range = c.max - c.min;
    if (!(range > 0)) return 0;
    const p = (v - c.min) / range * len;
    return p > len ? len : p;
  }
  function trackValue(k) { return typeof k.value === 'number' ? k.value : k.c.min; }
  const THUMB = 25;
  function trackRect(c) { return { x: 0.5, y: THUMB / 2 + 0.5, w: c.w - 1, h: c.h - THUMB - 1 }; }
  function thumbRect(c, v) {
    const T = trackRect(c), p = valueToPos(c, v, T.h);
    return { x: 7, y: T.y + T.h - p - THUMB / 2, w: c.w - 14, h: THUMB };
  }
  function drawTrack(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    el('rect', { x: 1, y: 1, width: Math.max(W - 2, 0), height: Math.max(H - 2, 0), fill: rgba(c.bg) }, g);
    el('rect', { x: 0, y: 0, width: W, height: H, fill: 'none', stroke: rgba(c.ol), 'stroke-width': 2 }, g);
    const T = trackRect(c);
    scaleTicks(g, c, T, T.h, c.mk);
    const R = thumbRect(c, trackValue(k));
    el('rect', { x: R.x, y: R.y, width: Math.max(R.w, 0), height: R.h, fill: rgba(c.ol), stroke: rgba(c.ol), 'stroke-width': 1 }, g);
    el('path', { d: 'M' + R.x + ' ' + (R.y + R.h / 2) + 'h' + R.w, stroke: rgba(contrastColor(c.ol)), 'stroke-width': 3 }, g);
  }

  function drawGauge(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(c.bg), stroke: rgba(c.ol), 'stroke-width': 2 }, g);
    const T = { x: 1.5, y: 1.5, w: W - 3, h: H - 3 };
    const h = valueToPos(c, typeof k.value === 'number' ? k.value : c.min, T.h) + 1;
    el('rect', { x: 3, y: H - h - 1, width: Math.max(W - 6, 0), height: h, fill: rgba(0xFFFF0000) }, g);
    scaleTicks(g, c, T, T.h, c.ol);
  }

  function drawGraph(k) {
    const c = k.c, g = k.body, W = c.w, H = c.h;
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(c.bg), stroke: rgba(c.ol), 'stroke-width': 2 }, g);
    const freq = (v) => (v <= 1 || v > 127) ? 0 : v;
    const fx = freq(c.fx), fy = freq(c.fy), pts = c.pts, ymin = c.min, ymax = c.max;
    let grid = '';
    if (fx) {
      const dx = (W - 2) / pts * fx;
      if (dx > 0 && isFinite(dx) && (W - 1) / dx <= 4096) for (let x = 1 + dx; x < W; x += dx) grid += 'M' + x + ' 1V' + (H - 1);
    }
    if (fy) {
      const dy = (H - 2) / ((ymax - ymin - 1) / fy);
      if (dy > 0 && isFinite(dy) && (H - 2) / dy <= 4096) for (let y = H - 2; y >= dy; y -= dy) grid += 'M1 ' + (y - dy) + 'H' + (W - 1);
    }
    if (grid) el('path', { d: grid, stroke: rgba(((c.mk & 0xFFFFFF) | (0x70 << 24)) >>> 0), 'stroke-width': 1, fill: 'none' }, g);
    const series = typeof k.value === 'string' ? k.value : '';
    if (pts >= 2 && ymax > ymin && series.length) {
      const n = Math.min(roundEven(pts), 128), sx = (W - 4) / (pts - 1), sy = (H - 4) / (ymax - ymin);
      const at = (i) => series.charCodeAt(i);
      const inRange = (v) => !(v > ymax || v < ymin);
      let d = '';
      for (let i = 1; i < n && i < series.length; i++) {
        const a = at(i - 1), b = at(i);
        if (!inRange(a) || !inRange(b)) continue;
        d += 'M' + ((i - 1) * sx + 2) + ' ' + (H - 2 - (a - ymin) * sy) + 'L' + (i * sx + 2) + ' ' + (H - 2 - (b - ymin) * sy);
      }
      if (d) el('path', { d: d, stroke: rgba(0xFFFF0000), 'stroke-width': 2, fill: 'none' }, g);
    }
  }

  const painters = { 1: drawButton, 2: drawTrack, 3: drawLabel, 4: drawLED, 5: drawTextBox, 6: drawGauge, 7: drawGraph, 8: drawToggle };

  function draw(k) {
    k.body.textContent = '';
    const p = painters[k.c.k];
    if (p) p(k);
    k.g.classList.toggle('stale', k.bound && !k.fresh);
  }

  // --- input ------------------------------------------------------------------------------
  let ws = null;
  function send(text) { if (ws && ws.readyState === 1) ws.send(text); }

  // Pointer position in the control's own (unrotated) coordinates.
  function local(k, e) {
    const m = k.g.getScreenCTM();
    if (!m) return { x: 0, y: 0 };
    const p = new DOMPoint(e.clientX, e.clientY).matrixTransform(m.inverse());
    return { x: p.x, y: p.y };
  }
  function posToValue(c, x) {
    const range = c.max - c.min;
    if (!(range > 0)) return 0;
    const len = trackRect(c).h;
    if (!(len > 0)) return c.min;
    let v = Math.fround(c.min + x / len * range);
    return Math.min(Math.max(v, c.min), c.max);
  }

  function attachInput(k) {
    const kind = k.c.k;
    if (!operator || !k.bound || (kind !== K.button && kind !== K.toggle && kind !== K.track)) return;
    k.g.classList.add('live');
    const g = k.g;
    g.addEventListener('pointerdown', (e) => {
      if (k.pointer !== undefined) return; // one finger per control; other controls take others
      k.pointer = e.pointerId;
      try { g.setPointerCapture(e.pointerId); } catch (_) { /* pointer already gone */ }
      e.preventDefault();
      if (kind === K.button) {
        k.held = true; draw(k); send('press ' + k.c.i + ' 1');
      } else if (kind === K.toggle) {
        k.held = true; k.value = !(k.value === true); draw(k); send('toggle ' + k.c.i + ' ' + (k.value ? 1 : 0));
      } else {
        const p = local(k, e), R = thumbRect(k.c, trackValue(k));
        k.dragging = p.x >= R.x && p.x < R.x + R.w && p.y >= R.y && p.y < R.y + R.h;
        k.held = true;
      }
    });
    g.addEventListener('pointermove', (e) => {
      if (e.pointerId !== k.pointer || kind !== K.track || !k.dragging) return;
      const p = local(k, e), c = k.c;
      const v = posToValue(c, c.h - THUMB / 2 - p.y);
      if (v !== trackValue(k)) {
        k.value = v; draw(k); send('track ' + c.i + ' ' + v + ' 0');
      }
    });
    const end = (e, cancelled) => {
      if (e.pointerId !== k.pointer) return;
      k.pointer = undefined;
      if (kind === K.button) {
        k.held = false; draw(k); send('press ' + k.c.i + ' 0');
      } else if (kind === K.toggle) {
        k.held = false; draw(k); send('toggle ' + k.c.i + ' ' + (k.value ? 1 : 0));
      } else {
        const c = k.c;
        k.held = false;
        if (k.dragging) {
          send('track ' + c.i + ' ' + trackValue(k) + ' 1');
        } else if (!cancelled) {
          // A tap beside the thumb pages by one step, as a click does on the desktop.
          const p = local(k, e), R = thumbRect(c, trackValue(k));
          let v = trackValue(k);
          if (p.y < R.y) v += c.step; else if (p.y > R.y + R.h) v -= c.step; else return;
          v = Math.fround(v);
          if (c.min <= v && v <= c.max && v !== trackValue(k)) {
            k.value = v; draw(k); send('track ' + c.i + ' ' + v + ' 1');
          }
        }
        k.dragging = false;
      }
    };
    g.addEventListener('pointerup', (e) => end(e, false));
    g.addEventListener('pointercancel', (e) => end(e, true));
  }

  // --- the design and its values -----------------------------------------------------------
  function build(hello) {
    desk.textContent = '';
    controls.clear();
    clipCount = 0;
    const W = Math.max(num(hello.w, 1), 1), H = Math.max(num(hello.h, 1), 1);
    desk.setAttribute('viewBox', '0 0 ' + W + ' ' + H);
    desk.setAttribute('width', W);
    desk.setAttribute('height', H);
    el('rect', { x: 0, y: 0, width: W, height: H, fill: rgba(num(hello.bg, 0xFFF0F0FF)) }, desk);
    document.title = (hello.app || 'Panelforge') + ' - Panelforge';
    fit();
    for (const c of hello.controls || []) {
      const x = num(c.x, 0), y = num(c.y, 0), w = Math.max(num(c.w, 0), 0), h = Math.max(num(c.h, 0), 0);
      const rec = {
        i: c.i | 0, k: c.k | 0, w: w, h: h, bg: num(c.bg, 0), ol: num(c.ol, 0), mk: num(c.mk, 0), tx: num(c.tx, 0),
        led: num(c.led, 0), text: String(c.text || ''), fs: num(c.fs, 14), min: num(c.min, 0), max: num(c.max, 255),
        step: num(c.step, 10), fx: num(c.fx, 10), fy: num(c.fy, 10), pts: num(c.pts, 10),
      };
      const rot = num(c.rot, 0);
      const g = el('g', { transform: 'translate(' + x + ' ' + y + ') rotate(' + rot + ' ' + w / 2 + ' ' + h / 2 + ')', class: 'ctl k' + rec.k }, desk);
      const k = { c: rec, g: g, body: el('g', {}, g), bound: !!c.bound, value: undefined, fresh: true, held: false };
      // A push button shows up and a toggle shows on until the unit says otherwise, as on the desktop.
      if (rec.k === K.toggle) k.value = true;
      if (rec.k === K.led) k.value = true;
      controls.set(rec.i, k);
      attachInput(k);
      draw(k);
    }
    applyValues(hello.values || []);
  }

  function applyValues(list) {
    for (const item of list) {
      if (!Array.isArray(item)) continue;
      const k = controls.get(item[0]);
      if (!k) continue;
      const fresh = item[2] !== false;
      // A control under a finger keeps what the finger set until it lets go.
      if (!k.held) k.value = item[1];
      k.fresh = fresh;
      draw(k);
    }
  }

  function markAllStale(stale) {
    desk.classList.toggle('stale-all', stale);
  }

  // --- scale to fit, aspect kept, centred; a viewport of the APP's size maps 1:1 ------------
  function fit() {
    const W = +desk.getAttribute('width') || 1, H = +desk.getAttribute('height') || 1;
    const vw = stage.clientWidth, vh = stage.clientHeight;
    const s = Math.min(vw / W, vh / H);
    desk.style.width = (W * s) + 'px';
    desk.style.height = (H * s) + 'px';
    desk.style.left = ((vw - W * s) / 2) + 'px';
    desk.style.top = ((vh - H * s) / 2) + 'px';
  }
  window.addEventListener('resize', fit);

  // --- states -----------------------------------------------------------------------------
  let playing = false, lost = false, lossText = ['COMMUNICATIONS ERROR !', 'Attempting to re-connect.'];
  let linkState = 'connecting', retryIn = 0;
  function show(kind, title, text) {
    status.className = 'overlay ' + kind;
    statusTitle.textContent = title;
    statusText.textContent = text || '';
    document.body.dataset.state = kind;
  }
  function showState() {
    if (linkState === 'connecting') return show('connecting', 'Connecting…', '');
    if (linkState === 'revoked') return show('revoked', 'This link no longer works', 'Ask for the new link.');
    if (linkState === 'down') return show('reconnecting', 'Connection to Panelforge lost', retryIn > 0 ? 'Trying again in ' + retryIn + ' s…' : 'Trying again…');
    if (!playing) return show('stopped', 'Not playing', '');
    if (lost) return show('lost', lossText[0] || '', lossText.slice(1).join(' '));
    show('playing', '', '');
  }

  // --- the connection, with backoff ---------------------------------------------------------
  let backoff = 1, retryTimer = 0, countdown = 0;
  function connect() {
    clearTimeout(retryTimer);
    clearInterval(countdown);
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    ws = new WebSocket(scheme + location.host + '/ws?as=' + encodeURIComponent(role));
    ws.onopen = () => { backoff = 1; };
    ws.onmessage = (ev) => {
      let m;
      try { m = JSON.parse(ev.data); } catch (_) { return; }
      if (!m || typeof m !== 'object') return;
      if (m.t === 'hello') {
        linkState = 'open';
        markAllStale(false);
        playing = !!m.playing; lost = !!m.lost;
        if (Array.isArray(m.lossText)) lossText = m.lossText.map(String);
        build(m);
      } else if (m.t === 'v') {
        applyValues(Array.isArray(m.v) ? m.v : []);
      } else if (m.t === 'state') {
        playing = !!m.playing; lost = !!m.lost;
        markAllStale(lost || !playing);
      }
      showState();
    };
    ws.onclose = (ev) => {
      ws = null;
      for (const k of controls.values()) { k.held = false; k.pointer = undefined; k.dragging = false; }
      if (ev.code === 4001) { linkState = 'revoked'; markAllStale(true); return showState(); }
      linkState = 'down';
      markAllStale(true);
      retryIn = backoff;
      showState();
      countdown = setInterval(() => { if (retryIn > 0) retryIn--; showState(); }, 1000);
      retryTimer = setTimeout(connect, backoff * 1000);
      backoff = Math.min(backoff * 2, 30);
    };
  }
  showState();
  fit();
  connect();
})();
