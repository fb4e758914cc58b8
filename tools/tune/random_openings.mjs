#!/usr/bin/env node
// Varied start positions for the tuner's self-play games: each position of an EPD file followed by
// 2 to 4 random legal plies, kept when the game goes on and the material stays within two pawns,
// each position once. The same seed gives the same file.
//
//   node tools/tune/random_openings.mjs OPENINGS.epd COUNT [SEED] > openings_rand.epd
//
// It needs the chess.js package, which the match runner installs: run it with NODE_PATH set to the
// runner's node_modules (for example NODE_PATH=/tmp/match/node_modules).
import fs from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const { Chess } = require('chess.js');

const [input, countText, seedText] = process.argv.slice(2);
const count = Number(countText);
if (!input || !Number.isInteger(count) || count < 1) {
  process.stderr.write('usage: random_openings.mjs OPENINGS.epd COUNT [SEED]\n');
  process.exit(2);
}

let state = (Number(seedText) >>> 0) || 1;
function random(n) {  // xorshift32, uniform enough for picking among a few dozen moves
  state ^= state << 13; state >>>= 0;
  state ^= state >>> 17;
  state ^= state << 5; state >>>= 0;
  return state % n;
}

const Value = { p: 100, n: 300, b: 300, r: 500, q: 900, k: 0 };
function balance(chess) {
  let sum = 0;
  for (const row of chess.board()) {
    for (const man of row) if (man) sum += (man.color === 'w' ? 1 : -1) * Value[man.type];
  }
  return sum;
}

const starts = fs.readFileSync(input, 'utf8').split('\n')
  .map((line) => line.trim()).filter((line) => line !== '' && !line.startsWith('#'))
  .map((line) => line.split(' ').slice(0, 4).join(' '));
if (starts.length === 0) {
  process.stderr.write(`random_openings.mjs: no positions in ${input}\n`);
  process.exit(1);
}

const seen = new Set();
const out = [];
for (let tries = 0; out.length < count && tries < 100 * count; tries++) {
  const chess = new Chess(`${starts[tries % starts.length]} 0 1`);
  const plies = 2 + random(3);
  let ok = true;
  for (let i = 0; ok && i < plies; i++) {
    const moves = chess.moves();
    if (moves.length === 0) ok = false;
    else chess.move(moves[random(moves.length)]);
  }
  if (!ok || chess.isGameOver() || Math.abs(balance(chess)) > 200) continue;
  const epd = chess.fen().split(' ').slice(0, 4).join(' ');
  if (seen.has(epd)) continue;
  seen.add(epd);
  out.push(epd);
}
process.stdout.write(out.map((line) => `${line}\n`).join(''));
if (out.length < count) process.stderr.write(`random_openings.mjs: only ${out.length} positions\n`);
