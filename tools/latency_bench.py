#!/usr/bin/env python3
"""Answer latency of the engine over the real binary in --uci mode.

For busy positions (capture chains that make a search's first iteration long) it sends
`go movetime 300`, `go nodes 1000`, `go depth 1` and `go infinite` followed by `stop` after 0.3 s,
and prints a table of the time from `go` to `bestmove` against each line's limit. An answer more
than 50 ms past its limit is marked LATE; the exit status is 1 when one is.

  tools/latency_bench.py [--binary build/release/tarvikchess] [--classic both|on|off]
                         [--epd FILE --count N] [--repeat N]
"""
import argparse
import os
import queue
import subprocess
import sys
import threading
import time

BUSY = [
    ("busy pawn chains", "2k4r/1N3b2/2pnrbQ1/4pp2/ppPpPPpp/PP1P2PP/3B1R1R/1qn2KNB w - - 13 161"),
    ("promotion tangle", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1"),
    ("open middlegame", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"),
    ("many pieces", "r1b1k2r/pp1n1ppp/2pbpn2/q2p4/2PP4/2NBPN2/PPQ2PPP/R1B1K2R w KQkq - 4 9"),
    ("queens and rooks", "1r2r1k1/3q1ppp/p1pb4/1p1p4/3P1Q2/1PNR2P1/P4P1P/4R1K1 w - - 0 24"),
]

# (the go line, the limit in seconds, whether "stop" is sent at the limit)
LINES = [
    ("go movetime 300", 0.300, False),
    ("go nodes 1000", 0.0, False),
    ("go depth 1", 0.0, False),
    ("go infinite, stop at 0.3 s", 0.300, True),
]

SLACK = 0.050


class Engine:
    def __init__(self, binary):
        self.proc = subprocess.Popen([binary, "--uci"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, text=True, bufsize=1)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put((time.monotonic(), line.rstrip("\n")))
        self.lines.put((time.monotonic(), None))

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def wait_for(self, prefix, timeout=60.0):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError(prefix)
            stamp, line = self.lines.get(timeout=left)
            if line is None:
                raise EOFError("the engine ended")
            if line.startswith(prefix):
                return stamp, line

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()


def read_epd(path, count):
    positions = []
    with open(path) as f:
        for raw in f:
            fields = raw.split()
            if len(fields) >= 4:
                positions.append((f"epd {len(positions) + 1}", " ".join(fields[:4]) + " 0 1"))
            if len(positions) >= count:
                break
    return positions


def measure(engine, fen, go, limit, send_stop):
    engine.send("position fen " + fen)
    engine.send("isready")
    engine.wait_for("readyok")
    start = time.monotonic()
    engine.send("go infinite" if send_stop else go)
    if send_stop:
        time.sleep(max(0.0, start + limit - time.monotonic()))
        engine.send("stop")
    stamp, answer = engine.wait_for("bestmove")
    return stamp - start, answer.split()[1]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "release", "tarvikchess"))
    parser.add_argument("--classic", choices=["both", "on", "off"], default="both")
    parser.add_argument("--epd", help="more positions from an EPD file")
    parser.add_argument("--count", type=int, default=20, help="positions read from --epd")
    parser.add_argument("--repeat", type=int, default=1, help="runs of each line (the worst is shown)")
    args = parser.parse_args()

    positions = list(BUSY)
    if args.epd:
        positions += read_epd(args.epd, args.count)
    modes = {"both": ["false", "true"], "on": ["true"], "off": ["false"]}[args.classic]

    late = 0
    print(f"{'search':8} {'position':18} {'line':28} {'limit ms':>8} {'answer ms':>9} {'over ms':>8}  move")
    for classic in modes:
        engine = Engine(args.binary)
        engine.send("uci")
        engine.wait_for("uciok")
        engine.send("setoption name OwnBook value false")
        engine.send(f"setoption name Classic Search value {classic}")
        for name, fen in positions:
            for go, limit, send_stop in LINES:
                worst, move = 0.0, ""
                for _ in range(args.repeat):
                    seconds, move = measure(engine, fen, go, limit, send_stop)
                    worst = max(worst, seconds)
                over = worst - limit
                mark = "  LATE" if over > SLACK else ""
                late += over > SLACK
                search = "classic" if classic == "true" else "default"
                print(f"{search:8} {name[:18]:18} {go:28} {limit * 1000:8.0f} {worst * 1000:9.1f} "
                      f"{over * 1000:8.1f}  {move}{mark}", flush=True)
        engine.close()
    print(f"{late} answer(s) more than {SLACK * 1000:.0f} ms past the limit")
    return 1 if late else 0


if __name__ == "__main__":
    sys.exit(main())
