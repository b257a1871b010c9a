"""What the emulator shows of the plug-in's timing: the audio channel's underruns, the emulated
time the game's ticks took, and how long the plug-in's threads kept the processor at a stretch."""
import re

PLUGIN_THREADS = ("readThread", "soundThread")
UNDERRUN = re.compile(r"sceAudio: Channel \d+ buffer underrun")
# "A -> B (ids, pc: ..., reason) +Nus": A ran N microseconds before B took over.
SWITCH = re.compile(r"Context switch: (\S+) -> (\S+) \(.*, ([^,]*)\) \+(\d+)us")
INTERRUPT_PASS_US = 50
MIX_RATE, MIX_CHUNK, BLOCK_SAMPLES = 44100, 64, 3200


def underruns(printed):
    return len(UNDERRUN.findall(printed))


def tail_underruns(rates):
    """The underruns the emulator reports where output simply ends: its mixer takes the SRC
    channel's samples in pieces of 2 * 64 * rate / 44100, and at a rate whose piece does not
    divide a block the last piece of a clip finds the queue short, once per clip."""
    return sum(1 for rate in rates if rate != MIX_RATE and BLOCK_SAMPLES % (2 * MIX_CHUNK * rate // MIX_RATE))


def tick_ms(trace):
    """Emulated milliseconds per game tick from the test game's start to its end."""
    start = next(line for line in trace if line["event"] == "start")
    end = next(line for line in trace if line["event"] == "end")
    return (end["us"] - start["us"]) / 1000.0 / max(1, end["tick"] - start["tick"])


# readThread waits for soundThread's answer to a stop (flag bits: exit, stopped) before it opens a
# clip; its next wait on the flag comes once the clip's first half is decoded.
STOP_ANSWER_WAIT = re.compile(r"sceKernelWaitEventFlag\((\d+), 20000800,")
FLAG_WAIT = re.compile(r"sceKernelWaitEventFlag\((\d+), ")


def plugin_stretches(printed, openings=None):
    """Each stretch, in microseconds, that the plug-in's threads held the processor without a
    thread of the game running or the processor idling in between; an interrupt's pass through
    the idle thread does not end a stretch (needs the emulator's log). With `openings` True only
    the stretches that end while readThread stops a clip and opens the next one (up to its first
    half), with False only the others."""
    stretches, current, opening, read_flag = [], 0, False, None
    for line in printed.splitlines():
        answer, wait = STOP_ANSWER_WAIT.search(line), FLAG_WAIT.search(line)
        if answer:
            opening, read_flag = True, answer.group(1)
        elif wait and wait.group(1) == read_flag:
            opening = False
        match = SWITCH.search(line)
        if not match:
            continue
        source, ran = match.group(1), int(match.group(4))
        if source in PLUGIN_THREADS:
            current += ran
        elif not (source.startswith("idle") and ran <= INTERRUPT_PASS_US) and current:
            if openings is None or openings == opening:
                stretches.append(current)
            current = 0
    return stretches


def refills(printed):
    """(busy, elapsed) microseconds of each activation of readThread: from its wake to its next
    wait on its event flag; busy counts only its own time (needs the emulator's log)."""
    now, started, busy, spans = 0, None, 0, []
    for line in printed.splitlines():
        match = SWITCH.search(line)
        if not match:
            continue
        source, target, reason, ran = match.group(1), match.group(2), match.group(3), int(match.group(4))
        now += ran
        if source == "readThread":
            busy += ran
            if reason == "event flag waited" and started is not None:
                spans.append((busy, now - started))
                started = None
        if target == "readThread" and started is None:
            started, busy = now, 0
    return spans
