// earcut on the outlines geometry_bench uses: regular polygons and stars with
// radii alternating 1 and 0.6 (clockwise, radius 1000, growing past
// 5,000 corners as there), 10 to 100,000 corners (EARCUT_SIZES: a list of
// sizes, e.g. "1000,10000").
'use strict';
// earcut is an ES module; its folder comes in as EARCUT_DIR.
const path = require('path');
const { pathToFileURL } = require('url');

function regular(n, r, inner) {
  const pts = [];
  for (let i = 0; i < n; ++i) {
    const v = (-2 * Math.PI * i) / n, rr = inner > 0 && i % 2 ? r * inner : r;
    pts.push(rr * Math.cos(v), rr * Math.sin(v));
  }
  return pts;
}

function time(pts) {
  let runs = 0, spent = 0;
  earcut(pts);  // warm up
  while (spent < 300 || runs < 3) {
    const t0 = process.hrtime.bigint();
    earcut(pts);
    spent += Number(process.hrtime.bigint() - t0) / 1e6;
    ++runs;
    if (spent > 20000) break;
  }
  return spent / runs;
}

let earcut;
const sizes = process.env.EARCUT_SIZES ? process.env.EARCUT_SIZES.split(',').map(Number) : [10, 100, 1000, 10000, 100000];
import(pathToFileURL(path.join(process.env.EARCUT_DIR, 'src', 'earcut.js')).href).then((m) => {
  earcut = m.default;
  for (const [name, inner] of [['Regular', 0], ['StarAlternating', 0.6]]) {
    for (const n of sizes) {
      const r = 1000 * Math.max(1, n / 5000);
      console.log(`earcut ${name}/${n}\t${time(regular(n, r, inner)).toFixed(3)} ms`);
    }
  }
});
