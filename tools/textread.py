#!/usr/bin/env python3
# How well a text recogniser reads the texts of the front ends and of the editor: every screen
# is driven headless to its text, photographed, scaled four times, read by tesseract and
# compared with the text the screen writes; the figure is the share of characters read right.
#
#   tools/textread.py [--bin build/bin] [--data build/data] [--keep DIR] [--show] [SCREEN...]
#
# Needs tesseract (Debian package tesseract-ocr) and Python 3 alone; slow, so not in the suite.
# The share of a screen is 1 - (edit distance of read and written text) / (characters written),
# runs of blanks and line ends counted as one blank, curly quotes as straight ones, a
# letter-spaced word as its word (blanks_as_one). --keep
# writes the pages read to DIR, --show prints what was read; SCREEN words pick the screens
# whose names contain them. docs/FONTS.md has the figures.
# SPDX-License-Identifier: GPL-2.0-or-later
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

# One run of a program: the program, its arguments, its input script, a high-score file to
# start with (name and bytes) or None, and the screens
# photographed on the way: (name, program time in ms, areas read, the text written there).
# The areas (x0, y0, x1, y1[, flag...]), read one after the other, leave out the figures,
# portraits and blocks drawn beside the texts; a flag 'up' turns text that reads upwards, and
# SHADOW_0 names the colour of a drop shadow drawn under a text of another colour, which the
# eye tells apart from the text (page_for_reading). The scripts use the games' default keys.
WHOLE = [(0, 0, 319, 199)]
SHADOW_0 = ('shadow', (0, 0, 0))  # a shadow in colour 0, black in every palette drawn under it
CREDITS_1 = ('Tavro Quellin Original idea, programming, design, music, level design, '
             'administration Brisa Mondrel Level design, graphics, testing')
CREDITS_2 = ('Kester Vayle Level design, graphics, testing Odra Fennick Level design, '
             'graphics, testing')
# Beside the portraits: the first contributor right of portrait 1, the second's name right of
# it and the role below it.
CONTRIBUTOR_AREAS = [(90, 44, 319, 80), (89, 115, 226, 127), (0, 128, 226, 140)]
CREDITS_HEAD = [(0, 0, 155, 49), (156, 0, 319, 40)]
HIGH_SCORES = ('HIGH SCORES ' + ' '.join(f'{i + 1} - Quadramount {s}' for i, s in enumerate(
    [75000, 60000, 50000, 40000, 35000, 30000, 25000, 20000, 15000, 10000])) +
    ' Press any key to return...')
KEYS = "KEY SELECTION PAGE Press Left Z Press Right X Press Up ' Press Down / Press Jump"
PASSWORD = 'START WITH PASSWORD! Enter level password: BREVAN'
ENTER_NAME = 'NEW HIGH SCORE! Enter your name: Rufo'
MENU = ('(1) Start game (2) Start with password (3) Instructions (4) Choose keys (6) Credits '
        '(7) High scores (Q) Quit to DOS')
# Through the options page: instructions, keys (photographed before the last key, as the page
# leaves at once after it), credits, high scores, and last the password page, as any password
# starts a game.
FRONT = ('500 type x\n3000 type 3\n6000 type x\n9000 type x\n12000 type x\n15000 type x\n'
         '18000 type x\n21000 type x\n24000 type 4\n27000 down 44\n27100 up 44\n'
         '28000 down 45\n28100 up 45\n29000 down 40\n29100 up 40\n30000 down 53\n'
         '30100 up 53\n31000 down 57\n31100 up 57\n34000 type 6\n37500 type x\n'
         '40500 type x\n43500 type x\n46000 type 7\n49500 type x\n52000 type 2\n'
         '55000 type BREVAN\n')
# A game ended at once: Esc and Y, the game-over page, then a name for the high-score table
# (the table's scores are below zero, so that a game of no points enters it).
GAME_OVER = ('500 type x\n3000 type 1\n9000 down 1\n9100 up 1\n10000 type y\n'
             '14000 type x\n17000 type Rufo\n')
LOW_TABLE = bytes(b for i in range(10) for b in bytes([6]) + b'Tester'.ljust(20, b'\0')) + \
    b''.join(struct.pack('<i', -10 - i) for i in range(10))


def instructions(game, times, pages):
    return [(f'{game} instructions {n}', t, WHOLE, text) for n, (t, text) in
            enumerate(zip(times, pages), 1)]


INSTRUCTIONS_TIMES = [5500, 8500, 11500, 14500, 17500]
RUFO2_PAGES = [
    'INSTRUCTIONS The year is 3028. The place is Brev, a planet unknown to man, in a galaxy '
    'unknown to man. Brev is a peaceful planet, inhabited by creatures with a striking '
    'resemblance to human beings. Press any key for next page...',
    'One of the inhabitants of Brev is Rufo, who just wants to get on with life unhindered. He '
    'collects ambrel, a green rock. Last year, his ambrel rocks exploded (he exposed them to '
    'sunlight) and bits went everywhere. Now the same thing has happened again. You take on '
    'the role of Rufo, who must collect all his ambrel. Unfortunately for him, the guards of '
    'Brev, called Kelthars, are not willing to help him (again). Press any key for next '
    'page...',
    'In fact, approaching a Kelthar is the last thing that Rufo would want to do now, since it '
    'is his ambrel that is making a mess of the clean and tidy Brevan way of life for a second '
    'time. Watch out for Kelthars, and remember to collect energy capsules (marked E) since '
    'you die without energy (watch the purple bar at the bottom of the screen). Press any key '
    'for next page...',
    'Collect bonuses (boxes marked B) for extra points. Energy capsules have interesting side- '
    'effects: they freeze Kelthars and give you a teleport facility. Press F2 to set a teleport '
    'destination, then F3 will let you jump back at any time! You get another life every 20000 '
    'points. Press any key for next page...',
    "The default keys are as follows:- Z - Left X - Right ' - Up / - Down Space - Jump F1 - "
    'Map F2 - Set teleport F3 - Teleport P - Pause Esc - Quit Press any key for next page...',
]
RUFO1_PAGES = [
    'INSTRUCTIONS The year is 3027. The place is Brev, a planet unknown to man, in a galaxy '
    'unknown to man. Brev is a peaceful planet, inhabited by creatures with a striking '
    'resemblance to human beings, but with purple hair, etc. Press any key for next page...',
    'One of the inhabitants of Brev is Rufo, who just wants to get on with life unhindered. He '
    'collects ambrel, a green rock. Unfortunately, his ambrel rocks have exploded (he exposed '
    'them to sunlight) and bits have gone everywhere. You take on the role of Rufo, who must '
    'collect all his ambrel. Unfortunately for him, the guards of Brev, called Kelthars, are '
    'not willing to help him. Press any key for next page...',
    'In fact, approaching a Kelthar is the last thing that Rufo would want to do, since it is '
    'his ambrel that is making a mess of the clean and tidy Brevan way of life. Watch out for '
    'Kelthars, and remember to collect energy capsules (marked E) since you die without energy '
    '(watch the purple bar at the bottom of the screen). Press any key for next page...',
    'Collect bonuses (boxes marked B) for extra points. Energy capsules have interesting side- '
    'effects (good and bad)... Watch out for the bottom of the screen. You die if you drop '
    'down it... You get another life every 20000 points. Press any key for next page...',
    "The default keys are as follows:- Z - Left X - Right ' - Up / - Down Space - Jump P - "
    'Pause Esc - Quit Press any key for next page...',
]
LEGEND_AREAS = [(80, 0, 319, 150), (0, 170, 319, 199)]  # beside the blocks, then the last line
LEGEND = ('Rufo (YOU) Kelthar Spikes (kill) Ambrel (200 pts) Energy capsule (100 pts) Bonus '
          '(50 pts) Press any key for options page...')

def last_level_by_the_bot(game, level):
    """A game's last level played by the player bot, to its level complete page and the
    completed page: a procedure giving the script up to the first Enter the bot sends after
    the level, one Enter later, the time of that first Enter and the energy left."""
    return lambda here, bindir: by_the_bot(game, level, here, bindir)


def by_the_bot(game, level, here, bindir):
    out = subprocess.run([os.path.join(bindir, 'playbot'), game, str(level), '0', 'bot.input'],
                         cwd=here, check=True, capture_output=True, text=True)
    energy = int(out.stdout.split('energy left ')[1].split(',')[0])
    lines = [l for l in open(os.path.join(here, 'bot.input')).read().splitlines()
             if l[:1].isdigit()]
    end = next(int(float(l.split()[0])) for l in lines if l.split()[1:] == ['down', '28'])
    kept = [l for l in lines if float(l.split()[0]) < end]
    kept += [f'{end + 3000:.0f} down 28', f'{end + 3100:.0f} up 28']
    return '\n'.join(kept) + '\n', end, energy


def last_level_shots(game, level, completed):
    """The screens after the last level: a procedure of the end time and the energy left."""
    def shots(end, energy):
        bonus = 20 * energy
        return [
            (f'{game} level complete', end + 1000, [(34, 40, 286, 75), (34, 76, 286, 150)],
             f'Level {level} completed! Energy bonus - {bonus:04d} Level bonus - 1000 '
             f'Total bonus - {1000 + bonus:04d}'),
            (f'{game} game completed', end + 8000,
             [(4, 30, 44, 160, 'up'), (46, 30, 286, 140), (0, 170, 319, 190)],
             'WELL DONE! ' + completed + ' Press any key to continue...'),
        ]
    return shots


RUFO1_COMPLETED = (
    "You have completed part 1 of Rufo's Kelthar Adventure. You are a true expert at this "
    'game. Watch out for the other parts of this adventure in which you help Rufo recover the '
    "rest of his ambrel. Part 2, Rufo's Kelthar Adventure II, takes Rufo through five huge "
    'levels that scroll in every direction!')
RUFO2_COMPLETED = (
    'You hero! You have completed the game! Well done for sticking at it and finishing. You '
    'must have found it hard, but you persevered and did it. Enough of my complementing... '
    'but you did do well! If you have not played part 1 yet, look out for Rufo\'s Kelthar '
    'Adventure and the parts of the story to come!')


RUNS = [
    ('rufo2', [], '', None, [
        # A banner is held for two seconds once revealed; photographed in the middle of that
        # time, not when the wipe has begun to clear it from both ends.
        ('rufo2 title 1', 1500, [(16, 60, 303, 110)], 'QUADRAMOUNT'),
        ('rufo2 title 2', 4500, [(16, 60, 303, 110)], 'PRESENTS'),
        ('rufo2 title 3', 9500, [(16, 0, 303, 160)], "Rufo's Kelthar ADVENTURE II"),
        ('rufo2 title 4', 15500, [(16, 60, 303, 110)], 'Programming: Tavro Quellin'),
        ('rufo2 title 5', 30000, [(16, 60, 303, 110)], 'Enjoy yourself !!!'),
    ]),
    ('rufo2', [], FRONT, None, [
        ('rufo2 options', 2500, [(60, 0, 260, 16), (86, 25, 239, 149, SHADOW_0)],
         'O P T I O N S ' + MENU),
    ] + instructions('rufo2', INSTRUCTIONS_TIMES, RUFO2_PAGES) + [
        ('rufo2 legend', 20500, LEGEND_AREAS, LEGEND),
        ('rufo2 keys', 30900, WHOLE, KEYS),
        ('rufo2 password', 57000, WHOLE, PASSWORD),
        ('rufo2 credits 1', 37000, CREDITS_HEAD + CONTRIBUTOR_AREAS,
         "CREDITS Rufo's Kelthar Adventure II is brought to you by the following people:- " +
         CREDITS_1),
        ('rufo2 credits 2', 40000, CREDITS_HEAD + CONTRIBUTOR_AREAS,
         "CREDITS Rufo's Kelthar Adventure II is brought to you by the following people:- " +
         CREDITS_2),
        ('rufo2 high scores', 49000, WHOLE, HIGH_SCORES),
    ]),
    ('rufo2', [], GAME_OVER, ('HISCORE.RK2', LOW_TABLE), [
        ('rufo2 level start', 4500, WHOLE, 'Prepare for level 1'),
        ('rufo2 game over', 12000, WHOLE, 'GAME OVER'),
        ('rufo2 high score entry', 19000, WHOLE, ENTER_NAME),
    ]),
    ('rufo1', [], '', None, [
        ('rufo1 title 1', 2000, [(100, 0, 319, 36), (165, 40, 319, 72)], 'Quadramount presents'),
        ('rufo1 title 2', 5000, WHOLE, "Rufo's Kelthar ADVENTURE (Part 1)"),
    ]),
    ('rufo1', [], FRONT, None, [
        ('rufo1 options', 2500, [(60, 0, 260, 145)], 'O P T I O N S ' + MENU),
    ] + instructions('rufo1', INSTRUCTIONS_TIMES, RUFO1_PAGES) + [
        ('rufo1 legend', 20500, LEGEND_AREAS, LEGEND),
        ('rufo1 keys', 30900, [(32, 16, 287, 159)], KEYS),
        ('rufo1 password', 57000, [(32, 16, 287, 159)], PASSWORD),
        ('rufo1 credits 1', 37000, CREDITS_HEAD + CONTRIBUTOR_AREAS,
         "CREDITS Rufo's Kelthar Adventure is brought to you by the following people:- " +
         CREDITS_1),
        ('rufo1 credits 2', 40000, CREDITS_HEAD + CONTRIBUTOR_AREAS,
         "CREDITS Rufo's Kelthar Adventure is brought to you by the following people:- " +
         CREDITS_2),
        ('rufo1 credits 3', 43000, CREDITS_HEAD + [(0, 60, 319, 140)],
         "CREDITS Rufo's Kelthar Adventure is brought to you by the following people:- "
         'Lumen Harrowby Some level design Sabel Drucet Help with theoretical graphics '
         'Ivo Marrask Document verification'),
        ('rufo1 high scores', 49000, [(32, 16, 287, 36), (32, 37, 287, 159), (0, 176, 319, 199)],
         HIGH_SCORES),
    ]),
    ('rufo1', [], GAME_OVER, ('HISCORE.RF1', LOW_TABLE), [
        ('rufo1 game over', 12000, WHOLE, 'GAME OVER'),
        ('rufo1 high score entry', 19000, [(32, 16, 287, 159)], ENTER_NAME),
    ]),
    ('rufo2', ['--start-level=5'], last_level_by_the_bot('rufo2', 5), None,
     last_level_shots('rufo2', 5, RUFO2_COMPLETED)),
    ('rufo1', ['--start-level=20'], last_level_by_the_bot('rufo1', 20), None,
     last_level_shots('rufo1', 20, RUFO1_COMPLETED)),
    ('mapedit', [], '3000 type 1\n7000 type 2\n9000 mouse 40 40\n9500 button down\n'
     '9600 button up\n14000 down 1\n14100 up 1\n18000 type q\n22000 type 2\n'
     '26000 type 1\n29000 type 1\n29500 down 28\n29600 up 28\n', None, [
        ('mapedit main menu', 2500, WHOLE, 'MAIN MENU (1) Blocks (2) Maps (Q) Quit'),
        ('mapedit blocks menu', 6500, WHOLE, 'BLOCKS MENU (1) Clear block file (2) Edit block '
         '(3) Clear one block (4) Copy block (Q) Quit'),
        ('mapedit block editor', 12000, [(150, 90, 319, 199)],
         'Available commands:- S - Save and exit Esc - Just exit C - Change colour '
         'F - Fill block R - Reflect in Y'),
        ('mapedit maps menu', 25000, WHOLE, 'MAPS MENU (1) Edit map (Q) Quit'),
        ('mapedit map number', 29400, WHOLE, 'Enter number of map to edit (0-999) >1'),
        ('mapedit map editor', 35000, [(0, 176, 319, 199)],
         'Esc - Quit, S - Save & quit, C - Choose'),
    ]),
]


def read_png(path):
    """The pixels of an 8-bit PNG (indexed, grey or true colour) as rows of (r, g, b)."""
    data = open(path, 'rb').read()
    pos, idat, palette = 8, b'', None
    while pos < len(data):
        n, = struct.unpack('>I', data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or colour not in (0, 2, 3, 6):
        sys.exit(f'{path}: an 8-bit PNG wanted')
    bpp = {0: 1, 2: 3, 3: 1, 6: 4}[colour]
    raw, stride = zlib.decompress(idat), width * bpp
    prev, rows, p = bytearray(stride), [], 0
    for _ in range(height):
        kind, line = raw[p], bytearray(raw[p + 1:p + 1 + stride])
        p += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b, c = prev[x], (prev[x - bpp] if x >= bpp else 0)
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    if colour == 3:
        return [[palette[v] for v in r] for r in rows]
    if colour == 0:
        return [[(v, v, v) for v in r] for r in rows]
    return [[tuple(r[bpp * x:bpp * x + 3]) for x in range(width)] for r in rows]


def page_for_reading(pixels, area, scale=4):
    """The area (x0, y0, x1, y1[, 'up']) as a grey picture, dark text on white, scaled by
    scale with bilinear interpolation (as a picture is shown enlarged, not as blocks of
    pixels). A pixel's ink is how far its colour lies from the ground of its row: the
    commonest colour of the twelve pixels at either end of the row in the area (the black
    page, a bar of a ramp, a frame's fill), summed over the three channels and stretched so
    that the strongest is black. Text that reads upwards ('up') is turned a quarter turn clockwise first.
    A shadow's colour (SHADOW_0) counts as ground: the eye sees the text in its own colour with a
    black rim beside it, where the ink of a grey picture would join the two into strokes twice
    as thick."""
    x0, y0, x1, y1 = area[:4]
    shadow = [f[1] for f in area[4:] if isinstance(f, tuple) and f[0] == 'shadow']
    ink = []
    for row in pixels[y0:y1 + 1]:
        part = row[x0:x1 + 1]
        counts = {}
        for p in part[:12] + part[-12:]:
            counts[p] = counts.get(p, 0) + 1
        ground = max(counts, key=counts.get)
        ink.append([0 if p in shadow else sum(abs(c - g) for c, g in zip(p, ground))
                    for p in part])
    if 'up' in area[4:]:
        ink = [list(r) for r in zip(*ink[::-1])]
    top = max(max(r) for r in ink) or 1
    h, w = len(ink), len(ink[0])

    def taps(n, size):  # the two source pixels of output pixel n and the weight of the second
        f = min(max((n + 0.5) / scale - 0.5, 0.0), size - 1.0)
        i = int(f)
        return i, min(i + 1, size - 1), f - i

    columns = [taps(x, w) for x in range(w * scale)]
    margin = 16  # a white border, so that no text touches the edge of the page
    width = w * scale + 2 * margin
    page = bytearray(b'\xff' * (width * (h * scale + 2 * margin)))
    for y in range(h * scale):
        ya, yb, ty = taps(y, h)
        ra, rb = ink[ya], ink[yb]
        row = [ra[i] + (ra[j] - ra[i]) * t + ((rb[i] + (rb[j] - rb[i]) * t) -
                                               (ra[i] + (ra[j] - ra[i]) * t)) * ty
               for i, j, t in columns]
        start = (y + margin) * width + margin
        page[start:start + w * scale] = bytes(255 - int(v * 255 / top) for v in row)
    return width, h * scale + 2 * margin, bytes(page)


def edit_distance(a, b):
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def blanks_as_one(text):
    """The text with its runs of blanks as one blank, curly quotes as straight ones, and a
    letter-spaced word (three or more single letters one blank apart, as "O P T I O N S") as
    the word it spells: its blanks are spacing, which the eye and the recogniser read as one
    word, not characters that can be read right or wrong."""
    for curly, straight in (('\u2018', "'"), ('\u2019', "'"), ('\u201c', '"'), ('\u201d', '"')):
        text = text.replace(curly, straight)
    words, run = [], []
    for word in text.split() + ['']:
        if len(word) == 1 and word.isalpha():
            run.append(word)
            continue
        words += [''.join(run)] if len(run) >= 3 else run
        run = []
        words.append(word)
    return ' '.join(w for w in words if w)


def run_program(program, args, script, hiscore, shots, bindir, datadir, workdir):
    """Runs the program in a copy of its data and photographs the screens; gives the folder
    and the screens (a script made by a procedure gives the screens by a procedure too)."""
    game = 'rufo2' if program == 'rufo2' else 'rufo1'
    here = os.path.join(workdir, 'run')
    shutil.rmtree(here, ignore_errors=True)
    shutil.copytree(os.path.join(datadir, game), here)
    if callable(script):
        script, *facts = script(here, bindir)
        shots = shots(*facts)
    if hiscore:
        with open(os.path.join(here, hiscore[0]), 'wb') as f:
            f.write(hiscore[1])
    with open(os.path.join(here, 'input.txt'), 'w') as f:
        f.write(script)
    cmd = [os.path.join(bindir, program), '--headless', '--input=input.txt',
           f'--quit-at={max(s[1] for s in shots) + 100}'] + args
    for name, at, _, _ in shots:
        cmd.append(f'--screenshot={at}:{name.replace(" ", "_")}.png')
    subprocess.run(cmd, cwd=here, check=True, stdout=subprocess.DEVNULL)
    return here, shots


def main():
    ap = argparse.ArgumentParser(description='Reads the texts of the screens with tesseract.')
    ap.add_argument('--bin', default='build/bin')
    ap.add_argument('--data', default='build/data')
    ap.add_argument('--keep', help='write the pages read into this directory')
    ap.add_argument('--show', action='store_true', help='print what was read')
    ap.add_argument('screens', nargs='*', help='only the screens whose names contain these')
    a = ap.parse_args()
    a.bin, a.data = os.path.abspath(a.bin), os.path.abspath(a.data)
    if not shutil.which('tesseract'):
        sys.exit('textread: tesseract is missing (apt-get install tesseract-ocr)')
    if a.keep:
        os.makedirs(a.keep, exist_ok=True)
    total_chars = total_errors = 0
    with tempfile.TemporaryDirectory() as work:
        for program, args, script, hiscore, shots in RUNS:
            if callable(shots):
                names = [s[0] for s in shots(0, 0)]
            else:
                names = [s[0] for s in shots]
            if a.screens and not any(w in n for n in names for w in a.screens):
                continue
            here, shots = run_program(program, args, script, hiscore, shots, a.bin, a.data, work)
            shots = [s for s in shots if not a.screens or any(w in s[0] for w in a.screens)]
            for name, _, areas, text in shots:
                stem = name.replace(' ', '_')
                pixels = read_png(os.path.join(here, stem + '.png'))
                read = []
                for n, area in enumerate(areas):
                    w, h, page = page_for_reading(pixels, area)
                    pgm = os.path.join(a.keep or work, f'{stem}_{n + 1}.pgm')
                    with open(pgm, 'wb') as f:
                        f.write(b'P5 %d %d 255\n' % (w, h) + page)
                    read.append(subprocess.run(['tesseract', pgm, '-', '--psm', '6'], check=True,
                                               capture_output=True, text=True).stdout)
                want, got = blanks_as_one(text), blanks_as_one(' '.join(read))
                errors = min(edit_distance(want, got), len(want))
                total_chars += len(want)
                total_errors += errors
                print(f'{name:24} {100 * (len(want) - errors) / len(want):6.1f} %  '
                      f'({errors} of {len(want)} characters wrong)')
                if a.show:
                    print(f'    read: {got}')
    if total_chars:
        print(f'{"all screens":24} {100 * (total_chars - total_errors) / total_chars:6.1f} %  '
              f'({total_errors} of {total_chars} characters wrong)')


if __name__ == '__main__':
    main()
