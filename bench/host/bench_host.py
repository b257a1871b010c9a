"""Benchmark of parlando-host playing long voiced dialogs in virtual time.

Makes a dialog of spoken lines (espeak-ng, 22050 Hz mono; as Ogg Vorbis with oggenc -q 3, as
the demo makes them, or as WAV; a few sentences spoken once and packed under one id per line),
packs it with cliphoard and plays it with parlando-host, each page advancing by itself once its
voice has ended. Three dialogs: 100 lines of Ogg, 100 lines of WAV, and one of an hour of Ogg
for memory. Every run is timed on one core (taskset -c 0) and on all of them, in the same run,
with the heard audio written (--wav) and with no output at all; the 100-line Ogg dialog also
with every output the demo asks for (trace, screens, video). The video alone (--video, an .mp4
as the README shows it) is timed for both Ogg dialogs on all cores.

Printed per run: the dialog's length in game time, for one core and for all of them the run's
wall time and the real-time factor (dialog seconds per second of run, best of ROUNDS), all
cores' time against one core's, and the peak memory (GNU time's maximum resident set).

Usage: bench_host.py BIN_FOLDER [ROUNDS]   (BIN_FOLDER holds parlando-host and cliphoard)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

SENTENCES = [
    "Good morning. The train to the capital leaves at nine, so we should not linger over breakfast.",
    "I told you already, the letter came yesterday, and nobody in the village knows who sent it.",
    "If the bridge is closed we will have to go round by the old mill road, which takes an hour longer.",
    "She said she would wait by the fountain until the bells rang noon, and then she would leave.",
    "The guild pays well for this kind of work, but they expect it done quietly and without questions.",
    "Do you remember the lighthouse keeper? He counted every ship that passed in the night.",
    "We have enough bread for two days, perhaps three if we are careful with the cheese.",
    "Hold the lantern higher, I cannot see the markings on the wall from down here.",
]
SAMPLE_RATE = 22050
TICKS_PER_SECOND = 30


def speak(folder):
    """One WAV and one Ogg clip per sentence; returns their paths by format."""
    clips = {'wav': [], 'ogg': []}
    for number, sentence in enumerate(SENTENCES):
        speech = os.path.join(folder, 'speech.wav')
        wav = os.path.join(folder, 's%d.wav' % number)
        ogg = os.path.join(folder, 's%d.ogg' % number)
        subprocess.run(['espeak-ng', '-v', 'en', '-s', '150', '-w', speech, sentence], check=True)
        subprocess.run(['sox', speech, '-r', str(SAMPLE_RATE), '-c', '1', '-b', '16', wav], check=True)
        subprocess.run(['oggenc', '-Q', '-q', '3', '-o', ogg, wav], check=True)
        clips['wav'].append(wav)
        clips['ogg'].append(ogg)
    return clips


def make_dialog(folder, bin_folder, spoken, lines, kind):
    """The memory stick, the disc and the scenario of a dialog of `lines` voiced pages."""
    clips = os.path.join(folder, 'clips')
    stick = os.path.join(folder, 'ms0', 'PSP', 'parlando', 'zero')
    disc = os.path.join(folder, 'disc0')
    for path in (clips, stick, disc):
        os.makedirs(path)
    for line in range(1, lines + 1):
        os.link(spoken[kind][line % len(spoken[kind])], os.path.join(clips, 'v%d.%s' % (line, kind)))
    subprocess.run([os.path.join(bin_folder, 'cliphoard'), clips], cwd=folder, check=True,
                   stdout=subprocess.DEVNULL)
    os.rename(os.path.join(folder, kind + '.pak'), os.path.join(stick, 'voice.pak'))
    shutil.rmtree(clips)
    with open(os.path.join(disc, 'UMD_DATA.BIN'), 'w') as umd:
        umd.write('NPJH-50311|0000000000000000|0001|G')
    scenario = os.path.join(folder, 'dialog.scenario')
    with open(scenario, 'w') as script:
        script.write('ticks 15\n')
        for line in range(1, lines + 1):
            script.write('message 0x55 "#%dvLine %d of the dialog, spoken.\\p"\nwait close 1800\nticks 10\n'
                         % (line, line))
    return os.path.join(folder, 'ms0'), disc, scenario


def run(argv, pinned):
    """Wall seconds, peak KiB and standard output of one run under GNU time."""
    prefix = ['taskset', '-c', '0'] if pinned else []
    result = subprocess.run(['/usr/bin/time', '-f', '%e %M'] + prefix + argv, check=True,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    seconds, kib = result.stderr.strip().splitlines()[-1].split()
    return float(seconds), int(kib), result.stdout


def game_seconds(stdout):
    frames = re.search(r'steps in (\d+) frames', stdout)
    if frames is None:
        raise SystemExit('parlando-host printed no frame count:\n' + stdout)
    return int(frames.group(1)) / TICKS_PER_SECOND


def measure(name, argv, rounds, pinnings=(True, False)):
    """Best wall time on one core and on all (as `pinnings` asks), taken in turn so that both
    see the same machine."""
    best, peak, dialog = {}, 0, 0.0
    for _ in range(rounds):
        for pinned in pinnings:
            seconds, kib, stdout = run(argv, pinned)
            dialog = game_seconds(stdout)
            best[pinned] = min(best.get(pinned, seconds), seconds)
            peak = max(peak, kib)
    times = {pinned: max(seconds, 0.01) for pinned, seconds in best.items()}
    parts = ['%s %6.2f s (x%5.0f)' % ('one core' if pinned else 'all cores', times[pinned], dialog / times[pinned])
             for pinned in pinnings]
    if len(times) == 2:
        parts.append('all/one %4.2f' % (times[False] / times[True]))
    print('%-32s dialog %7.1f s  %s  peak %6.1f MB' % (name, dialog, '  '.join(parts), peak / 1024), flush=True)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    bin_folder = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    host = os.path.join(bin_folder, 'parlando-host')
    scratch = tempfile.mkdtemp(prefix='host-bench-')
    try:
        spoken = speak(scratch)
        for lines, kind, label, outputs in ((100, 'ogg', '100 lines Ogg', True), (100, 'wav', '100 lines WAV', False),
                                            (540, 'ogg', 'one hour Ogg', False)):
            folder = os.path.join(scratch, label.replace(' ', '-'))
            os.makedirs(folder)
            stick, disc, scenario = make_dialog(folder, bin_folder, spoken, lines, kind)
            base = [host, '--ms', stick, '--disc', disc, '--scenario', scenario]
            wav = os.path.join(folder, 'heard.wav')
            measure(label + ', no output', base, rounds)
            measure(label + ', --wav', base + ['--wav', wav], rounds)
            if kind == 'ogg':
                measure(label + ', --video', base + ['--video', os.path.join(folder, 'dialog.mp4')], rounds, (False,))
            if outputs:
                measure(label + ', trace, frames, video', base + [
                    '--wav', wav, '--trace', os.path.join(folder, 'trace.jsonl'),
                    '--frames', os.path.join(folder, 'frames'), '--video', os.path.join(folder, 'dialog.mp4')],
                    1)
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(scratch)


if __name__ == '__main__':
    main()
