#!/usr/bin/env python3
"""The plug-in in PPSSPPHeadless: each case makes a memory stick and a disc for the test game,
runs the emulator with the interpreter, and judges what it printed, the files the plug-in left
and the audio it dumped, against parlando-host's run of the same stick and scenario.

Usage: stage.py WORK_DIR   (the programs and inputs come from the environment, see ENVIRONMENT)
Ends with "N passed, M failed"; status 1 when a case failed.
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import media
import timing

ENVIRONMENT = ("PPSSPP", "PARLANDO_HOST", "PPSSPP_SCENARIO", "CLIPHOARD", "TEST_GAME_ZERO", "TEST_GAME_AO",
               "TEST_BOOT", "TEST_GAME_ZERO_RELOCATABLE", "TEST_GAME_AO_RELOCATABLE", "TEST_GAME_ZERO_ALTERED",
               "PARLANDO_PRX", "PLUGIN_INI", "PLUGIN_LINE", "FIXTURES")
GAMES = {
    "zero": {"disc": "NPJH-50311", "sites": [0, 1, 2, 3, 4, 5, 6, 7, 9]},
    "ao": {"disc": "NPJH-50473", "sites": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]},
}
OPCODE_JAL = 3
NOP_AFTER = (3, 4)        # sites whose delay slot the patcher clears
SILENCED = 8              # ao's own voice: a no-op with DisableOriginalVoice on
GAME_IMAGE_END = 0x08A44000  # above every site: where the plug-in's hook entries lie
COMPARED_EVENTS = ("message open", "command", "page end", "page switch", "message close", "buttons",
                   "auto press", "sound", "own voice")
# The banner shown, and gone after its 120 ticks: two screenshots of one run.
BANNER_TICKS = (10, 135)
BANNER_RUN = "ticks 140\n"
SCREEN_WIDTH, SCREEN_HEIGHT = 480, 272
DESKTOP_GAP, DUMP_GAP = 2000, 22050  # frames of silence between two clips
# In sample units: the emulator's own ATRAC library against FFmpeg's decode on the desktop
# (measured: below 1); a wrong or cut clip is off by thousands.
LOSSY_RMS_LIMIT = 8.0
WATCHED_SITE = 9          # patched last: the boot module times the patching by it
THREAD_WAITING, THREAD_DORMANT = 4, 16  # the emulator's thread states

env = {name: os.path.abspath(os.environ[name]) for name in ENVIRONMENT}
results = []


class Failure(Exception):
    pass


def check(holds, why):
    if not holds:
        raise Failure(why)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


def make_stick(path, game, pack=None, folder=None, settings=None, plugin=True, loader_path=None):
    home = os.path.join(path, "PSP", "parlando")
    os.makedirs(os.path.join(home, game))
    if pack:
        shutil.copyfile(pack, os.path.join(home, game, "voice.pak"))
    if folder:
        os.makedirs(os.path.join(home, game, folder))
    if settings is not None:
        with open(os.path.join(home, "parlando.ini"), "w") as out:
            out.write(settings)
    if plugin:
        plugins = os.path.join(path, "PSP", "PLUGINS", "parlando")
        os.makedirs(plugins)
        shutil.copyfile(env["PLUGIN_INI"], os.path.join(plugins, "plugin.ini"))
        shutil.copyfile(env["PARLANDO_PRX"], os.path.join(plugins, "parlando.prx"))
    if loader_path:
        placed = os.path.join(path, *loader_path.split(":", 1)[1].strip("/").split("/"))
        os.makedirs(os.path.dirname(placed), exist_ok=True)
        shutil.copyfile(env["PARLANDO_PRX"], placed)


def plugin_line_path():
    """The module's path in the release's line for the custom firmwares' game plug-in list."""
    with open(env["PLUGIN_LINE"]) as f:
        path, enabled = f.read().split()
    check(enabled == "1", "the plug-in line does not switch the plug-in on")
    return path


def elf_symbol(elf, wanted):
    with open(elf, "rb") as f:
        data = f.read()
    shoff, = struct.unpack_from("<I", data, 32)
    shentsize, shnum = struct.unpack_from("<HH", data, 46)
    sections = [struct.unpack_from("<IIIIIIIIII", data, shoff + k * shentsize) for k in range(shnum)]
    for _, kind, _, _, offset, size, link, _, _, entsize in sections:
        if kind != 2:
            continue
        names = sections[link][4]
        for at in range(offset, offset + size, entsize):
            name, value = struct.unpack_from("<II", data, at)
            if data[names + name:data.index(b"\0", names + name)].decode() == wanted:
                return value
    raise Failure("no symbol %s in %s" % (wanted, elf))


class Loader:
    """The boot module's plan: start the plug-in with its path (else with nothing), then load
    the relocatable game `game_prx`, or without one look at the plug-in's threads at two moments
    and stop it."""

    def __init__(self, with_path, game_prx=None, first_look_ms=0, stop_after_ms=0):
        self.with_path, self.game_prx = with_path, game_prx
        self.first_look_ms, self.stop_after_ms = first_look_ms, stop_after_ms

    def plan(self, path):
        watched = elf_symbol(self.game_prx[:-4] + ".elf", "gameSiteRoutine%d" % WATCHED_SITE) + 8 if self.game_prx else 0
        return struct.pack("<5I", int(self.with_path), int(bool(self.game_prx)), self.first_look_ms, self.stop_after_ms,
                           watched) + plugin_line_path().encode().ljust(64, b"\0")


def make_pack(work, clips):
    """A pack of the given clip files, each renamed v<id>.<ext>: {id: path}."""
    folder = os.path.join(work, "clips")
    os.makedirs(folder)
    for voice, source in clips.items():
        shutil.copyfile(source, os.path.join(folder, "v%d.%s" % (voice, source.rsplit(".", 1)[1])))
    made = run([env["CLIPHOARD"], folder], cwd=work)
    check(made.returncode == 0, "cliphoard: " + made.stdout.strip())
    packs = glob.glob(os.path.join(work, "*.pak"))
    check(len(packs) == 1, "cliphoard made %d packs" % len(packs))
    return packs[0]


class Run:
    """The same stick contents and scenario in the emulator and in parlando-host."""

    def __init__(self, work, game, scenario, screenshot_ticks=(), log=False, cpu="-i", loader=None, **stick):
        self.work = work
        os.makedirs(work)
        script = os.path.join(work, "scenario.txt")
        with open(script, "w") as out:
            out.write(scenario)
        compiled = os.path.join(work, "scenario.bin")
        made = run([env["PPSSPP_SCENARIO"], script, compiled] + [str(tick) for tick in screenshot_ticks])
        check(made.returncode == 0, made.stdout.strip())
        self.iso = os.path.join(work, game + ".iso")
        eboot = env["TEST_GAME_ZERO" if game == "zero" else "TEST_GAME_AO"]
        boot = []
        if loader:
            eboot = env["TEST_BOOT"]
            plan = os.path.join(work, "boot-plan.bin")
            with open(plan, "wb") as out:
                out.write(loader.plan(plugin_line_path()))
            boot = [loader.game_prx or eboot, plan]
        made = run([sys.executable, os.path.join(os.path.dirname(__file__), "make_disc.py"), GAMES[game]["disc"],
                    eboot, compiled, self.iso] + boot)
        check(made.returncode == 0, made.stdout + made.stderr)
        self.stick = os.path.join(work, "ms")
        if loader:
            make_stick(self.stick, game, plugin=False, loader_path=plugin_line_path(), **stick)
        else:
            make_stick(self.stick, game, **stick)
        self.host_stick = os.path.join(work, "host-ms")
        make_stick(self.host_stick, game, plugin=False, **stick)
        self.shots = {tick: os.path.join(work, "screen-%d.png" % tick) for tick in screenshot_ticks}
        command = [env["PPSSPP"], "--memstick=" + self.stick, "--graphics=software", "--timeout=120", cpu,
                   "--screenshot-save=" + os.path.join(work, "screen.png")]
        if log:
            command += ["-l"] if log is True else ["-l", "--loglevel=%d" % log]
        printed, errors = self.emulate(command + [self.iso])
        self.printed = printed + errors
        with open(os.path.join(work, "emulator.txt"), "w") as out:
            out.write(self.printed)
        self.trace = media.trace_lines(printed)
        if loader and not loader.game_prx:
            check(any(line["event"] == "end" for line in self.trace),
                  "the boot module did not come to its end: " + last_lines(self.printed))
            return
        self.host_trace_file = os.path.join(work, "host-trace.jsonl")
        self.host_wav = os.path.join(work, "host.wav")
        self.frames = os.path.join(work, "host-frames")
        command = [env["PARLANDO_HOST"], "--ms", self.host_stick, "--disc", self.iso, "--scenario", script,
                   "--trace", self.host_trace_file, "--wav", self.host_wav, "--frames", self.frames]
        for tick in screenshot_ticks:
            command += ["--frame-at", str(tick)]
        hosted = run(command)
        check(hosted.returncode == 0, "parlando-host: " + hosted.stdout.strip().splitlines()[-1])
        with open(self.host_trace_file) as f:
            self.host_trace = media.trace_lines(f.read())

    def event(self, name):
        found = [line for line in self.trace if line["event"] == name]
        check(len(found) == 1, "%d '%s' lines: %s" % (len(found), name, last_lines(self.printed)))
        return found[0]

    def settings_written(self):
        return os.path.exists(os.path.join(self.stick, "PSP", "parlando", "parlando.ini"))

    def emulate(self, command):
        """The emulator's standard output and error. It saves every screenshot to the same file and
        says so on a line of its own (line-buffered here): the file is then moved to its tick's name
        and the test game, which waits for that, is told to go on."""
        pending = sorted(self.shots)
        with tempfile.TemporaryFile("w+") as errors:
            process = subprocess.Popen(["stdbuf", "-oL"] + command, stdout=subprocess.PIPE, stderr=errors, text=True,
                                       env=dict(os.environ, PPSSPP_DUMP_AUDIO="1"))
            printed = []
            for line in process.stdout:
                printed.append(line)
                if line.startswith("Screenshot saved to: ") and pending:
                    tick = pending.pop(0)
                    os.replace(line[len("Screenshot saved to: "):].strip(), self.shots[tick])
                    open(os.path.join(self.stick, "SHOT%d" % tick), "w").close()
            process.wait()
            errors.seek(0)
            return "".join(printed), errors.read()

    def settings(self, stick):
        with open(os.path.join(stick, "PSP", "parlando", "parlando.ini"), "rb") as f:
            return f.read()

    def dumped_audio(self):
        dumps = glob.glob(os.path.join(self.stick, "PSP", "AUDIO", "*.wav"))
        check(len(dumps) == 1, "%d audio dumps" % len(dumps))
        return media.read_wav(dumps[0])[1]


def last_lines(text, count=6):
    return " | ".join(text.strip().splitlines()[-count:])


def site_words(trace):
    return {line["site"]: (line["word"] & 0xFFFFFFFF, line["next"] & 0xFFFFFFFF)
            for line in trace if line["event"] == "site"}


def original_words(elf, addresses):
    """The words at these addresses in the game's file, as it was linked."""
    with open(elf, "rb") as f:
        data = f.read()
    phoff, = struct.unpack_from("<I", data, 28)
    phentsize, phnum = struct.unpack_from("<HH", data, 42)
    for k in range(phnum):
        kind, offset, vaddr, _, filesz = struct.unpack_from("<IIIII", data, phoff + k * phentsize)
        if kind == 1:
            return {a: struct.unpack_from("<II", data, offset + a - vaddr) for a in addresses}
    raise Failure("no load segment in " + elf)


def compared(trace):
    return [(line["tick"], line["event"], line.get("sound"), line.get("volume"), line.get("held"),
             line.get("pressed"), line.get("number"), line.get("command"))
            for line in trace if line["event"] in COMPARED_EVENTS]


def case(name):
    def register(body):
        def runner(work):
            started = time.monotonic()
            note = ""
            try:
                note = body(os.path.join(work, name.replace(" ", "-"))) or ""
                why = None
            except Failure as failure:
                why = str(failure)
            results.append((name, why, time.monotonic() - started, note))
        runner.case_name = name
        CASES.append(runner)
        return body
    return register


CASES = []
SHORT_RUN = "ticks 20\n"


def start_up_case(game):
    @case("start-up " + game)
    def body(work):
        settings = "Volume = 250\nAutoPlay = 1\nPPSSPP = 1\n"
        r = Run(work, game, SHORT_RUN, log=True, folder="wav", settings=settings)
        for bad in ("Unknown syscall", "unresolved import", "Unimplemented HLE", "SIGSEGV", "Unable to load plugin"):
            check(bad not in r.printed, "the emulator printed '%s'" % bad)
        check("Loaded plugin: 'parlando.prx'" in r.printed, "the plug-in was not loaded")
        check(r.settings(r.stick) == r.settings(r.host_stick), "the settings file differs from the desktop's")
        words = site_words(r.trace)
        check(sorted(words) == GAMES[game]["sites"], "sites reported: %s" % sorted(words))
        for site, (word, after) in words.items():
            if site == SILENCED:
                check(word == 0, "site 8 holds 0x%08x" % word)
                continue
            target = (word & 0x03FFFFFF) << 2
            check(word >> 26 == OPCODE_JAL and target >= GAME_IMAGE_END,
                  "site %d holds 0x%08x, no call into the plug-in" % (site, word))
            if site in NOP_AFTER:
                check(after == 0, "the word after site %d holds 0x%08x" % (site, after))
        check(len({w for s, (w, _) in words.items() if s != SILENCED}) == len(words) - (SILENCED in words),
              "two sites call the same entry")
    return body


for game in GAMES:
    start_up_case(game)


@case("idle without clips")
def idle(work):
    r = Run(work, "zero", SHORT_RUN)
    addresses = {line["site"]: line["address"] for line in r.trace if line["event"] == "site"}
    linked = original_words(env["TEST_GAME_ZERO"], addresses.values())
    for site, (word, after) in site_words(r.trace).items():
        check((word, after) == linked[addresses[site]], "site %d was changed on an idle start" % site)
    check(not os.path.exists(os.path.join(r.stick, "PSP", "parlando", "parlando.ini")), "a settings file was written")


def banner_case(name, settings):
    @case(name)
    def body(work):
        r = Run(work, "zero", BANNER_RUN, screenshot_ticks=BANNER_TICKS, folder="wav", settings=settings)
        for tick in BANNER_TICKS:
            check(os.path.exists(r.shots[tick]), "no screenshot at tick %d: %s" % (tick, last_lines(r.printed)))
            width, height, emulated = media.read_png(r.shots[tick])
            _, _, desktop = media.read_png(os.path.join(r.frames, "frame-%06d.png" % tick))
            check(height == SCREEN_HEIGHT and width >= SCREEN_WIDTH, "screenshot of %dx%d" % (width, height))
            differing = sum(1 for y in range(SCREEN_HEIGHT) for x in range(SCREEN_WIDTH)
                            if tuple(c >> 3 for c in emulated[y][x]) != tuple(c >> 3 for c in desktop[y][x]))
            check(differing == 0, "%d pixels differ from the desktop's frame at tick %d" % (differing, tick))
    return body


banner_case("banner", None)
banner_case("banner drawn the emulator's way", "PPSSPP = 1\n")


def check_patched_by_loader(r, game):
    """Every site calls into the plug-in, which lies below the relocated game; returns the note."""
    plugin = r.event("plugin started")
    base = r.event("game loaded")["base"]
    check(plugin["result"] >= 0 and plugin["base"] + plugin["size"] <= base,
          "the plug-in (%s) does not lie below the game at 0x%08x" % (plugin, base))
    words = site_words(r.trace)
    check(sorted(words) == GAMES[game]["sites"], "sites reported: %s" % sorted(words))
    for site, (word, _) in words.items():
        if site == SILENCED:
            check(word == 0, "site 8 holds 0x%08x" % word)
            continue
        target = (word & 0x03FFFFFF) << 2
        check(word >> 26 == OPCODE_JAL and plugin["base"] <= target < plugin["base"] + plugin["size"],
              "site %d holds 0x%08x, no call into the plug-in" % (site, word))
    return "; patched %.1f ms after the game's load at 0x%08x" % (
        r.event("patched after load")["microseconds"] / 1000, base)


def scenario_case(name, game, clips, rates, lossy, loader_game=None):
    @case(name)
    def body(work):
        os.makedirs(work)
        pack = make_pack(work, clips)
        lines = ["ticks 15"]
        for k, voice in enumerate(clips):
            code = (0x55, 0x5C, 0x5D)[k % 3]
            lines += ['message 0x%X "#%dvLine %d, voiced.\\pAnd its second page.\\p"' % (code, voice, k),
                      "wait close", "ticks 45"]
        lines.append("ticks 60")
        loader = Loader(True, env[loader_game]) if loader_game else None
        r = Run(os.path.join(work, "run"), game, "\n".join(lines) + "\n", log=True, loader=loader, pack=pack)
        patched = check_patched_by_loader(r, game) if loader else ""
        events = compared(r.trace)
        check(events == compared(r.host_trace), "the trace differs from the desktop's")
        presses = sum(1 for e in events if e[1] == "auto press")
        check(presses == 2 * len(clips), "%d automatic presses for %d voiced messages" % (presses, len(clips)))
        return compare_heard(r, rates, lossy) + patched
    return body


def compare_heard(r, rates, lossy):
    """The clips the emulator played against the desktop's, through the model of the emulator's
    mixer: exactly, or within LOSSY_RMS_LIMIT where the two decode differently."""
    # The desktop hears only what the channel played; the emulator's dump runs on in real time,
    # with exact silence inside a decoded clip too, so its clips are told apart by longer gaps.
    desktop = media.sounding_runs(media.read_wav(r.host_wav)[1], DESKTOP_GAP)
    heard = media.sounding_runs(r.dumped_audio(), DUMP_GAP)
    # Where each clip went into the emulator's queue, from the run's log.
    positions = media.queue_positions(r.printed)
    check(len(desktop) == len(rates) and len(heard) == len(rates) and len(positions) == len(rates),
          "clips heard: %d in the emulator (%d started), %d on the desktop" % (len(heard), len(positions), len(desktop)))
    errors = []
    for k, (expected, got, rate, queued) in enumerate(zip(desktop, heard, rates, positions)):
        # The mixer's last frame of a clip leans on the silence after it.
        length = len(media.as_mixed(expected, rate))
        mixed = media.as_mixed(expected + [(0, 0)] * media.MIX_CHUNK, rate, queued)[:length]
        if not lossy:
            differing = media.differing_frames(mixed, got)
            check(differing == 0, "clip %d: %d frames differ from the desktop's" % (k, differing))
            continue
        shift, error = media.best_alignment(mixed, got)
        check(error <= LOSSY_RMS_LIMIT, "clip %d: error %.1f after a shift of %d frames" % (k, error, shift))
        errors.append("%.1f at %+d" % (error, shift))
    return ": rms error, shift: " + ", ".join(errors) if errors else ""


TICK_LIMIT = 0.01  # a game tick may take this much longer while clips play than with none


def timed_dialog(voices):
    """A dialog whose lines each stay open a fixed number of ticks, voiced or not, so that the run's
    length in ticks does not depend on the clips."""
    lines = ["ticks 15"]
    for k, voice in enumerate(voices):
        lines += ['message 0x55 "#%dvLine %d.\\p"' % (voice, k), "ticks 75", "close", "ticks 5"]
    return "\n".join(lines) + "\n"


def timing_case(name, cpu, clips, voices, rates):
    """Clips at several rates against the same dialog with no clip: the emulator reports no
    underrun beyond the ends of output, the game's ticks take no longer, and every clip is heard
    as on the desktop."""
    @case(name)
    def body(work):
        os.makedirs(work)
        pack = make_pack(work, clips)
        scenario = timed_dialog(voices)
        played = Run(os.path.join(work, "played"), "zero", scenario, log=True, cpu=cpu, pack=pack, settings="AutoPlay = 0\n")
        silent = Run(os.path.join(work, "silent"), "zero", timed_dialog([voice + 1000 for voice in voices]), log=2,
                     cpu=cpu, pack=pack, settings="AutoPlay = 0\n")
        underruns = timing.underruns(played.printed) - timing.tail_underruns(rates)
        with_clips, without = timing.tick_ms(played.trace), timing.tick_ms(silent.trace)
        figures = "%d underruns while clips played; %.2f ms a tick with clips, %.2f without; the plug-in held the " \
                  "processor %.1f ms at most, %.1f ms while opening a clip" % (
                      max(0, underruns), with_clips, without, max(timing.plugin_stretches(played.printed), default=0) / 1000,
                      max(timing.plugin_stretches(played.printed, openings=True), default=0) / 1000)
        check(underruns <= 0 and with_clips <= without * (1 + TICK_LIMIT), figures)
        compare_heard(played, rates, lossy=False)
        return ": " + figures
    return body


@case("loader: a game with an altered site stays as linked")
def altered_site(work):
    r = Run(work, "zero", SHORT_RUN, loader=Loader(True, env["TEST_GAME_ZERO_ALTERED"]), folder="wav")
    r.event("not patched")
    base = r.event("game loaded")["base"]
    addresses = {line["site"]: line["address"] - base for line in r.trace if line["event"] == "site"}
    linked = original_words(env["TEST_GAME_ZERO_ALTERED"][:-4] + ".elf", addresses.values())

    def relocated(word):
        return word if word >> 26 not in (2, 3) else (word & 0xFC000000) | ((word + (base >> 2)) & 0x03FFFFFF)
    for site, words in site_words(r.trace).items():
        expected = tuple(relocated(w) for w in linked[addresses[site]])
        check(words == expected, "site %d holds %s, linked %s" % (site, words, expected))
    check(not r.settings_written(), "a settings file was written")


def check_stopped_wait(r, waiting_at_first_look):
    looks = {line["moment"]: line for line in r.trace if line["event"] == "threads"}
    check(looks["first look"]["waitThread"] == THREAD_WAITING, "first look: %s" % looks["first look"])
    check(looks["before stop"]["waitThread"] == (THREAD_WAITING if waiting_at_first_look else THREAD_DORMANT),
          "before the stop: %s" % looks["before stop"])
    check(all(look["readThread"] == 0 for look in looks.values()), "the engine was started: %s" % looks)
    stopped = r.event("plugin stopped")
    check(stopped["result"] == 0 and stopped["microseconds"] < 20000, "the stop: %s" % stopped)
    check(looks["after stop"]["waitThread"] == 0, "after the stop: %s" % looks["after stop"])
    check(not r.settings_written(), "a settings file was written")
    return "; stopped in %.1f ms" % (stopped["microseconds"] / 1000)


@case("loader: its path and no game gives up after the bound")
def path_without_game(work):
    r = Run(work, "zero", SHORT_RUN, loader=Loader(True, first_look_ms=1000, stop_after_ms=61000), folder="wav")
    return check_stopped_wait(r, False)


@case("loader: length 0 and no game module leaves itself unpatched")
def nothing_without_game(work):
    r = Run(work, "zero", SHORT_RUN, loader=Loader(False, first_look_ms=200, stop_after_ms=300), folder="wav")
    return check_stopped_wait(r, True)


def fixture(*parts):
    return os.path.join(env["FIXTURES"], *parts)


def main():
    work = sys.argv[1]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    tones = os.path.join(work, "tones")
    os.makedirs(tones)
    for name, rate, channels, seconds, freq in (("mono22050", 22050, 1, 1.2, 440), ("stereo44100", 44100, 2, 0.8, 660)):
        made = run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16",
                    os.path.join(tones, name + ".wav"), "synth", str(seconds), "sine", str(freq), "vol", "0.5"])
        check(made.returncode == 0, made.stderr)
    scenario_case("wav pack", "zero", {1001: os.path.join(tones, "mono22050.wav"),
                                       1002: os.path.join(tones, "stereo44100.wav")}, (22050, 44100), lossy=False)
    # Tremor runs inside the module on both, so Ogg is heard exactly as on the desktop.
    scenario_case("ogg pack", "ao", {2001: fixture("ogg", "stereo_44100_long.ogg"),
                                     2002: fixture("ogg", "mono_22050.ogg")}, (44100, 22050), lossy=False)
    scenario_case("atrac pack", "zero", {3001: fixture("at3", "at3_stereo_440L_880R.at3"),
                                         3002: fixture("at3", "at3p_stereo_1000L_1500R.at3"),
                                         3003: fixture("at3", "at3p_mono_speech.at3")}, (44100,) * 3, lossy=True)
    voices = {}
    for voice, (rate, channels) in enumerate(((44100, 2), (48000, 2), (22050, 1)), 4001):
        wav = os.path.join(tones, "noise%d_%d.wav" % (rate, channels))
        made = run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", wav, "synth", "2", "pinknoise",
                    "vol", "0.5"])
        check(made.returncode == 0, made.stderr)
        made = run(["oggenc", "-Q", "-q", "4", "-o", wav[:-3] + "ogg", wav])
        check(made.returncode == 0, made.stderr)
        voices[voice] = (wav[:-3] + "ogg", rate)
    # The 22050 Hz clip three times in a row: the third plays across the end of the emulator's
    # queue ring (131072 frames after the channel's reservation at that rate).
    lines = [4001, 4002, 4003, 4003, 4003]
    for cpu, core in (("-i", "interpreter"), ("-j", "jit")):
        timing_case("ogg timing, " + core, cpu, {v: path for v, (path, _) in voices.items()}, lines,
                    [voices[v][1] for v in lines])
    scenario_case("loader: wav pack in zero, relocated", "zero", {1001: os.path.join(tones, "mono22050.wav"),
                                                               1002: os.path.join(tones, "stereo44100.wav")},
                  (22050, 44100), lossy=False, loader_game="TEST_GAME_ZERO_RELOCATABLE")
    scenario_case("loader: wav pack in ao, relocated", "ao", {2001: os.path.join(tones, "stereo44100.wav"),
                                                           2002: os.path.join(tones, "mono22050.wav")},
                  (44100, 22050), lossy=False, loader_game="TEST_GAME_AO_RELOCATABLE")
    for runner in CASES:
        runner(work)
    for name, why, seconds, note in results:
        print(("ok   " if why is None else "FAIL ") + name + " (%.1f s)" % seconds + (note if why is None else ": " + why))
    failed = sum(1 for _, why, _, _ in results if why is not None)
    print("%d passed, %d failed" % (len(results) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
