#!/usr/bin/env python3
"""Plays the program through python-chess, over the xboard protocol and over UCI alike.

For each protocol: games against a partner at a clock with increment (some from Chess960 start
positions), an analysis with three lines, analyses of a mated and a stalemated position, and a
configure of every option the program offers. Counts the warnings chess.engine logs (apart from
its note rejecting "feature sigterm=0"), illegal moves, moves lost on time and moves that never
came; prints the figures and exits non-zero on any fault.

python-chess need not be installed: --python-chess names its source directory.

    tools/client_games.py --program build/release/tarvikchess --games 30
"""

import argparse
import asyncio
import logging
import os
import random
import shutil
import sys
import tempfile
import time

SKIP = 77  # the status CTest reads as a skipped test

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def default_python_chess():
    # The shared tools beside the checkout, or beside the folder of worktrees.
    for up in ("..", os.path.join("..", "..")):
        path = os.path.normpath(os.path.join(REPO, up, "shared", "tools", "python-chess"))
        if os.path.isdir(path):
            return path
    return os.path.normpath(os.path.join(REPO, "..", "shared", "tools", "python-chess"))


def parse_args():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(REPO, "build", "release", "tarvikchess"))
    parser.add_argument("--games", type=int, default=30, help="games per protocol")
    parser.add_argument("--base", type=float, default=2.0, help="seconds on each clock")
    parser.add_argument("--inc", type=float, default=0.05, help="seconds added per move")
    parser.add_argument("--partner", default="auto",
                        help="a UCI engine to play against, 'self', or 'auto' (stockfish if found)")
    parser.add_argument("--partner-elo", type=int, default=1500)
    parser.add_argument("--concurrency", type=int, default=4)
    parser.add_argument("--analysis-seconds", type=float, default=0.5)
    parser.add_argument("--analysis-depth", type=int, default=10, help="of the three-line analysis")
    parser.add_argument("--python-chess", default=os.environ.get("TARVIK_PYTHON_CHESS", default_python_chess()))
    parser.add_argument("--max-plies", type=int, default=400, help="a longer game is a draw")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--verbose", action="store_true")
    return parser.parse_args()


args = parse_args()
sys.path.insert(0, args.python_chess)
try:
    import chess
    import chess.engine
except ImportError:
    print(f"python-chess not found in {args.python_chess}: skipped")
    sys.exit(SKIP)


class Tally:
    def __init__(self):
        self.counts = {}
        self.notes = []

    def add(self, protocol, what, note=None):
        key = (protocol, what)
        self.counts[key] = self.counts.get(key, 0) + 1
        if note is not None and len(self.notes) < 40:
            self.notes.append(f"{protocol}: {what}: {note}")

    def get(self, protocol, what):
        return self.counts.get((protocol, what), 0)


tally = Tally()


class WarningCounter(logging.Handler):
    """Counts what chess.engine logs at warning level and above, but for the rejected sigterm."""

    def emit(self, record):
        text = record.getMessage()
        if "Rejecting feature sigterm=0" in text:
            return
        protocol = "xboard" if "XBoard" in text else "uci" if "Uci" in text else "?"
        tally.add(protocol, "warnings", text[:300])


logging.getLogger("chess.engine").addHandler(WarningCounter(level=logging.WARNING))


def program_command(protocol):
    return [args.program, "--xboard" if protocol == "xboard" else "--uci"]


def program_environment():
    # The settings and books of the source tree, unless the caller names others.
    environment = dict(os.environ)
    environment.setdefault("TARVIKCHESS_PKGDATADIR", os.path.join(REPO, "data"))
    return environment


async def open_program(protocol, workdir):
    popen = chess.engine.popen_xboard if protocol == "xboard" else chess.engine.popen_uci
    _, engine = await popen(program_command(protocol), cwd=workdir, env=program_environment())
    return engine


async def open_partner(workdir):
    if args.partner == "self":
        _, engine = await chess.engine.popen_uci(program_command("uci"), cwd=workdir,
                                                 env=program_environment())
        return engine
    _, engine = await chess.engine.popen_uci([args.partner], cwd=workdir)
    if "UCI_LimitStrength" in engine.options:
        elo = engine.options.get("UCI_Elo")
        value = args.partner_elo if elo is None else max(elo.min or 0, min(elo.max or 99999, args.partner_elo))
        await engine.configure({"UCI_LimitStrength": True, "UCI_Elo": value})
    return engine


async def close(engine):
    try:
        await asyncio.wait_for(engine.quit(), 10)
    except Exception:
        pass


def start_board(game_number, rng):
    # Every third game from a Chess960 start position, the others from the usual one.
    if game_number % 3 == 2:
        return chess.Board.from_chess960_pos(rng.randrange(960))
    return chess.Board()


async def play_game(protocol, game_number, rng):
    """One game; the program has White in even games. Faults are tallied; returns the result."""
    board = start_board(game_number, rng)
    program_white = game_number % 2 == 0
    workdir = tempfile.mkdtemp(prefix="tarvik_client_")
    program = partner = None
    try:
        program = await open_program(protocol, workdir)
        partner = await open_partner(workdir)
        clocks = {chess.WHITE: args.base, chess.BLACK: args.base}
        while not board.is_game_over(claim_draw=True) and board.ply() < args.max_plies:
            ours = board.turn == (chess.WHITE if program_white else chess.BLACK)
            engine = program if ours else partner
            limit = chess.engine.Limit(white_clock=clocks[chess.WHITE], black_clock=clocks[chess.BLACK],
                                       white_inc=args.inc, black_inc=args.inc)
            started = time.monotonic()
            try:
                result = await asyncio.wait_for(engine.play(board, limit, game=game_number),
                                                clocks[board.turn] + 5)
            except asyncio.TimeoutError:
                if ours:
                    tally.add(protocol, "timeouts", f"game {game_number}, no move at {board.fen()}")
                return "*"
            except chess.engine.EngineError as error:
                if ours:
                    tally.add(protocol, "illegal moves", f"game {game_number}: {error} at {board.fen()}")
                return "*"
            used = time.monotonic() - started
            if ours and used > clocks[board.turn]:
                tally.add(protocol, "lost on time",
                          f"game {game_number}: {used:.3f} s with {clocks[board.turn]:.3f} s left")
                return "0-1" if board.turn == chess.WHITE else "1-0"
            clocks[board.turn] = max(0.0, clocks[board.turn] - used) + args.inc
            if result.move is None or result.move not in board.legal_moves:
                if ours:
                    tally.add(protocol, "illegal moves", f"game {game_number}: {result.move} at {board.fen()}")
                return "*"
            board.push(result.move)
            if ours:
                tally.add(protocol, "moves")
        outcome = board.outcome(claim_draw=True)
        return outcome.result() if outcome is not None else "1/2-1/2"
    except chess.engine.EngineTerminatedError as error:
        tally.add(protocol, "crashes", f"game {game_number}: {error}")
        return "*"
    finally:
        for engine in (program, partner):
            if engine is not None:
                await close(engine)
        shutil.rmtree(workdir, ignore_errors=True)


def check(protocol, condition, what, note):
    if not condition:
        tally.add(protocol, what, note)


async def with_program(protocol, fault, body):
    """Runs body(engine) on a fresh program in a working directory of its own; a timeout or an
    engine error is tallied as `fault`."""
    workdir = tempfile.mkdtemp(prefix="tarvik_client_")
    engine = await open_program(protocol, workdir)
    try:
        await body(engine)
    except (asyncio.TimeoutError, chess.engine.EngineError) as error:
        tally.add(protocol, fault, repr(error))
    finally:
        await close(engine)
        shutil.rmtree(workdir, ignore_errors=True)


async def analyse_checks(protocol, engine):
    """Three lines in a book position, then a mated and a stalemated position, each with a score."""
    limit = chess.engine.Limit(time=args.analysis_seconds)
    wait = args.analysis_seconds + 20
    board = chess.Board()
    board.push_san("e4")
    # To a depth, so that the three lines come from one whole iteration.
    lines_limit = chess.engine.Limit(depth=args.analysis_depth, time=wait - 5)
    if protocol == "uci":
        infos = await asyncio.wait_for(engine.analyse(board, lines_limit, multipv=3), wait)
    else:
        # The xboard protocol has no line count of its own: the program offers it as an option.
        await engine.configure({"Lines": 3})
        infos = [await asyncio.wait_for(engine.analyse(board, lines_limit), wait)]
        await engine.configure({"Lines": 1})
    moves = {info["pv"][0] for info in infos if info.get("pv")}
    check(protocol, len(moves) == len(infos) and all("score" in info for info in infos),
          "analysis faults", f"three lines: {infos}")
    check(protocol, all(info.get("depth", 0) > 1 for info in infos), "analysis faults",
          f"a book position is searched, not answered from the book: {infos}")
    finished = [("mated", "k7/1Q6/1K6/8/8/8/8/8 b - - 0 1", chess.engine.Mate(0)),
                ("stalemated", "k7/8/1QK5/8/8/8/8/8 b - - 0 1", chess.engine.Cp(0))]
    for name, fen, score in finished:
        info = await asyncio.wait_for(engine.analyse(chess.Board(fen), limit), wait)
        check(protocol, "score" in info and info["score"].relative == score, "analysis faults",
              f"{name}: {info}")


def other_value(option):
    """A value of the option other than its default, in its range; None for a button."""
    if option.type == "check":
        return not option.default
    if option.type == "spin":
        default = int(option.default or 0)
        if option.name.lower() in ("hash", "memory"):
            return 8 if default != 8 else 16  # a size any machine gives
        high = option.max if option.max is not None else default + 1
        return default + 1 if default + 1 <= high else default - 1
    if option.type == "combo" and option.var:
        others = [choice for choice in option.var if choice != option.default]
        return others[0] if others else option.default
    if option.type == "button":
        return None
    return option.default


async def configure_checks(protocol, engine):
    """Sets every option to another value and back, then plays a move."""
    for name, option in engine.options.items():
        if option.is_managed() or option.type in ("string", "file", "path"):
            continue  # the client sets these itself, or they name files
        for value in (other_value(option), option.default):
            if option.type == "button" and value is not None:
                continue
            await asyncio.wait_for(engine.configure({name: value}), 10)
        await asyncio.wait_for(engine.ping(), 10)
        tally.add(protocol, "options set")
    result = await asyncio.wait_for(engine.play(chess.Board(), chess.engine.Limit(time=0.2)), 15)
    check(protocol, result.move in chess.Board().legal_moves, "illegal moves",
          f"after configuring: {result.move}")


async def main():
    if args.partner == "auto":
        args.partner = shutil.which("stockfish") or ("/usr/games/stockfish" if os.access(
            "/usr/games/stockfish", os.X_OK) else "self")
    if not os.access(args.program, os.X_OK):
        print(f"{args.program}: no such program")
        return 2
    rng = random.Random(args.seed)
    gate = asyncio.Semaphore(max(1, args.concurrency))
    results = {}

    async def game(protocol, number):
        async with gate:
            result = await play_game(protocol, number, rng)
            results.setdefault(protocol, []).append((number, result))
            if args.verbose:
                print(f"{protocol} game {number}: {result}", flush=True)

    started = time.monotonic()
    for protocol in ("xboard", "uci"):
        await with_program(protocol, "option faults", lambda engine: configure_checks(protocol, engine))
        await with_program(protocol, "analysis faults", lambda engine: analyse_checks(protocol, engine))
    await asyncio.gather(*(game(protocol, number) for protocol in ("xboard", "uci")
                           for number in range(args.games)))
    elapsed = time.monotonic() - started

    faults = ("warnings", "illegal moves", "lost on time", "timeouts", "crashes", "analysis faults",
              "option faults")
    partner = "itself over UCI" if args.partner == "self" else f"{args.partner} at Elo {args.partner_elo}"
    print(f"{args.games} games per protocol at {args.base:g} s + {args.inc:g} s against {partner}, "
          f"{elapsed:.0f} s")
    total = 0
    for protocol in ("xboard", "uci"):
        played = sorted(results.get(protocol, []))
        score = sum(1.0 if (r == "1-0") == (n % 2 == 0) and r in ("1-0", "0-1") else
                    0.5 if r == "1/2-1/2" else 0.0 for n, r in played)
        line = f"{protocol:6}: {len(played)} games, score {score:g}, {tally.get(protocol, 'moves')} moves, " \
               f"{tally.get(protocol, 'options set')} options set"
        for what in faults:
            line += f", {tally.get(protocol, what)} {what}"
            total += tally.get(protocol, what)
        print(line)
    total += tally.get("?", "warnings")
    for note in tally.notes:
        print("  " + note)
    return 1 if total else 0


sys.exit(asyncio.run(main()))
