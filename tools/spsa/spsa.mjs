#!/usr/bin/env node
// Tunes the default search's constants by play: simultaneous-perturbation stochastic approximation.
// Each iteration moves every constant by +c or -c at random, plays one pair of games from one opening
// (theta+ against theta-, colours swapped) at fixed nodes, and moves theta along the perturbation by
// the score. Workers play iterations side by side, each from the theta of the moment.
//
//   node tools/spsa/spsa.mjs --engine build/tune/tarvikchess --log spsa.log [--workers 4]
//     [--nodes 20000] [--iterations 3600] [--until 11:50] [--seed 1] [--r 0.02]
//     [--epd /work/shared/data/openings.epd] [--match /tmp/match/match.mjs]
//   node tools/spsa/spsa.mjs --log spsa.log --show     (the last theta, rounded)
//   node tools/spsa/spsa.mjs --log spsa.log --apply    (the same written into the header's values)
//
// The constants, their start values and ranges come from src/engine/search_tunables.h; the engine
// must be a tuning build (cmake -DTARVIK_TUNE=ON). Every finished iteration is one JSON line of the
// log; a run given an existing log goes on from its last theta and iteration.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '..', '..');

function parseArgs(argv) {
  const o = {
    workers: 4, nodes: 20000, iterations: 3600, seed: 1, r: 0.02, until: '', show: false, apply: false,
    epd: '/work/shared/data/openings.epd', match: '/tmp/match/match.mjs',
    header: path.join(root, 'src/engine/search_tunables.h'),
  };
  for (let i = 2; i < argv.length; i++) {
    const k = argv[i].replace(/^--/, '');
    if (k === 'show' || k === 'apply') { o[k] = true; continue; }
    const v = argv[++i];
    if (v === undefined) throw new Error(`--${k} needs a value`);
    o[k] = ['engine', 'log', 'epd', 'match', 'header', 'until'].includes(k) ? v : Number(v);
  }
  return o;
}

// Step sizes at the end of the schedule, in the constant's own units; a constant not named here
// gets a twentieth of its range.
const steps = {
  NullEvalDivisor: 20, ReverseFutilityMargin: 8, RazorBase: 40, RazorMargin: 30, FutilityBase: 15,
  FutilityPerDepth: 12, SeeQuietMargin: 6, SeeCaptureMargin: 15, HistoryPruneMargin: 400, QuiescenceDelta: 25,
  AspirationWindow: 3, BonusMax: 250, BonusQuad: 4, BonusLinear: 20, ReductionBase: 12, ReductionDivisor: 15,
  ReductionHistory: 1200,
};

function readParams(file) {
  const params = [];
  const re = /X\((\w+),\s*(-?\d+),\s*(-?\d+),\s*(-?\d+)\)/g;
  for (const m of fs.readFileSync(file, 'utf8').matchAll(re)) {
    const [, name, value, low, high] = m;
    const lo = Number(low), hi = Number(high);
    params.push({ name, start: Number(value), low: lo, high: hi, c: steps[name] ?? (hi - lo) / 20 });
  }
  if (params.length === 0) throw new Error(`no constants found in ${file}`);
  return params;
}

// A 32-bit mix of the seed and the iteration, so that each iteration's signs and opening are its own.
function hash(seed, k, salt) {
  let h = (seed * 0x9e3779b1 + k * 0x85ebca77 + salt * 0xc2b2ae3d) >>> 0;
  h ^= h >>> 16; h = Math.imul(h, 0x7feb352d) >>> 0;
  h ^= h >>> 15; h = Math.imul(h, 0x846ca68b) >>> 0;
  h ^= h >>> 16;
  return h >>> 0;
}

// The usual gain sequences: c_k = c / k^0.101 and a_k = a / (A + k)^0.602 with A a tenth of the
// planned iterations, scaled so that at the last iteration c_k is the step and a_k / c_k is r times it.
function schedule(p, k, n, r) {
  const A = 0.1 * n;
  const ck = p.c * Math.pow(n / k, 0.101);
  const ak = r * p.c * p.c * Math.pow((A + n) / (A + k), 0.602);
  return { ck, ak };
}

function clamp(x, p) { return Math.min(p.high, Math.max(p.low, x)); }

function readLog(file) {
  if (!file || !fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map(line => JSON.parse(line));
}

// Plays one pair through the match runner; resolves to W - L of theta+ (or null on a fault).
function playPair(o, plus, minus, fen, dir) {
  return new Promise(resolve => {
    const epd = path.join(dir, `${process.pid}-${Math.random().toString(36).slice(2)}.epd`);
    fs.writeFileSync(epd, fen + '\n');
    const args = [o.match, '--a', `${o.engine} --uci`, '--b', `${o.engine} --uci`, '--aopt', 'OwnBook=false',
      '--bopt', 'OwnBook=false', '--epd', epd, '--games', '2', '--conc', '1', '--nodes', String(o.nodes)];
    for (const [name, v] of Object.entries(plus)) args.push('--aopt', `${name}=${v}`);
    for (const [name, v] of Object.entries(minus)) args.push('--bopt', `${name}=${v}`);
    const child = spawn(process.execPath, args, { stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', d => { out += d; });
    child.on('close', () => {
      fs.rmSync(epd, { force: true });
      const m = out.match(/\+(\d+) =(\d+) -(\d+) of (\d+) .* faults=(\d+)/);
      if (!m || Number(m[5]) > 0 || Number(m[4]) === 0) { resolve(null); return; }
      resolve({ w: Number(m[1]), d: Number(m[2]), l: Number(m[3]) });
    });
  });
}

function untilTime(text) {
  if (!text) return Infinity;
  const [h, m] = text.split(':').map(Number);
  const now = new Date();
  const t = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate(), h, m);
  return t;
}

async function main() {
  const o = parseArgs(process.argv);
  const params = readParams(o.header);
  const log = readLog(o.log);
  const theta = {};
  for (const p of params) theta[p.name] = p.start;
  let next = 1;
  if (log.length > 0) {
    Object.assign(theta, log[log.length - 1].theta);
    next = Math.max(...log.map(e => e.k)) + 1;
  }
  if (o.show) {
    for (const p of params) console.log(`${p.name} ${Math.round(clamp(theta[p.name], p))}  (start ${p.start})`);
    return;
  }
  if (o.apply) {
    const text = fs.readFileSync(o.header, 'utf8').replace(/X\((\w+),\s*(-?\d+),/g, (whole, name, value) => {
      const p = params.find(q => q.name === name);
      return p ? whole.replace(value, String(Math.round(clamp(theta[name], p)))) : whole;
    });
    fs.writeFileSync(o.header, text);
    return;
  }
  if (!o.engine || !o.log) throw new Error('--engine and --log are needed');
  const fens = fs.readFileSync(o.epd, 'utf8').split('\n').map(l => l.trim()).filter(l => l && !l.startsWith('#'))
    .map(l => l.split(/\s+/).slice(0, 4).join(' '));
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'spsa-'));
  const deadline = untilTime(o.until);
  let games = log.reduce((s, e) => s + e.w + e.d + e.l, 0);
  let score = log.reduce((s, e) => s + e.w - e.l, 0);

  async function worker() {
    while (next <= o.iterations && Date.now() < deadline) {
      const k = next++;
      const plus = {}, minus = {}, signs = {}, sched = {};
      for (const [i, p] of params.entries()) {
        const s = hash(o.seed, k, i + 1) & 1 ? 1 : -1;
        const { ck, ak } = schedule(p, k, o.iterations, o.r);
        signs[p.name] = s;
        sched[p.name] = { ck, ak };
        plus[p.name] = Math.round(clamp(theta[p.name] + ck * s, p));
        minus[p.name] = Math.round(clamp(theta[p.name] - ck * s, p));
      }
      const fen = fens[hash(o.seed, k, 0) % fens.length];
      const r = await playPair(o, plus, minus, fen, dir);
      if (r === null) {
        fs.appendFileSync(o.log + '.faults', JSON.stringify({ k, plus, minus, fen }) + '\n');
        continue;
      }
      const result = r.w - r.l;
      for (const p of params) {
        const { ck, ak } = sched[p.name];
        theta[p.name] = clamp(theta[p.name] + (ak / ck) * result * signs[p.name], p);
      }
      games += r.w + r.d + r.l;
      score += result;
      const rounded = Object.fromEntries(Object.entries(theta).map(([n, v]) => [n, Math.round(v * 100) / 100]));
      fs.appendFileSync(o.log, JSON.stringify({ k, w: r.w, d: r.d, l: r.l, plus, minus, theta: rounded }) + '\n');
      if (k % 50 === 0) {
        process.stderr.write(`${new Date().toISOString().slice(11, 19)} iteration ${k}, ${games} games, ` +
          `theta+ net ${score}\n`);
      }
    }
  }
  await Promise.all(Array.from({ length: o.workers }, worker));
  fs.rmSync(dir, { recursive: true, force: true });
}

main().catch(e => { console.error(e.message); process.exit(1); });
