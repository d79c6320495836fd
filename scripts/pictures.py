#!/usr/bin/python3
"""Makes the pictures of the console in the README and the user guide from what the real Windows exe
writes: each case runs miui-optimiser.exe under Wine with the tests' fake adb
beside it, types as a person would once the text that asks for it is there,
and draws what a Chinese Windows console shows of that output.

Usage: pictures.py EXE FAKE_ADB WINE WINEPREFIX OUT_DIR
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
FONT_INDEX = 1  # WenQuanYi Micro Hei Mono: Latin in one cell, Chinese in two
FONT_SIZE = 16
CELL_W, CELL_H = 8, 19
COLUMNS = 120  # the width of a Windows 10 console window, where lines wrap
PAD = 8
TITLE_H = 30
BACKGROUND = (12, 12, 12)
TEXT = (204, 204, 204)
TITLE_BACKGROUND = (255, 255, 255)
TITLE_TEXT = (0, 0, 0)

PRESS_ENTER = "如有内容，请按回车继续".encode("gbk")
PROMPT = "请输入:".encode("gbk")
CLOSING = "程序将于30s自动结束 您也可以手动关闭".encode("gbk")

ANDROID = "package android enabled\npackage com.android.phone enabled\n"
FOUR = ("package com.miui.systemAdSolution enabled\npackage com.xiaomi.ab enabled\n"
        "package com.miui.bugreport enabled\npackage com.miui.analytics enabled\n")
PHONE = "device 8a7c1d2e\nfolder\n" + ANDROID + FOUR

# name, phone, the steps (text to wait for, what is typed; None: stop there)
CASES = [
    ("first-screen", PHONE, [(PRESS_ENTER, None)]),
    ("done", PHONE, [(PRESS_ENTER, "\n"), (PROMPT, "1\n"), (CLOSING, None)]),
    ("not-started", "device 8a7c1d2e unplugged\n" + ANDROID + FOUR,
     [(PRESS_ENTER, "\n"), (PROMPT, "1\n"), (CLOSING, None)]),
    ("refused", PHONE + "protect com.miui.systemAdSolution\nprotect com.miui.analytics\n",
     [(PRESS_ENTER, "\n"), (PROMPT, "1\n"), (CLOSING, None)]),
]


def run(exe, fake_adb, wine, prefix, phone, steps):
    """The console's text: what the exe and adb wrote, with the typing echoed
    where the console echoes it."""
    folder = tempfile.mkdtemp(prefix="miui-pictures-")
    try:
        shutil.copy(exe, os.path.join(folder, "miui-optimiser.exe"))
        shutil.copy(fake_adb, os.path.join(folder, "adb.exe"))
        with open(os.path.join(folder, "phone"), "w") as f:
            f.write(phone)
        env = {"HOME": os.environ.get("HOME", "/tmp"), "WINEPREFIX": prefix,
               "WINEDEBUG": "-all", "PATH": "/usr/bin:/bin"}
        process = subprocess.Popen([wine, "miui-optimiser.exe"], cwd=folder, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        shown = b""
        for wanted, typed in steps:
            deadline = time.monotonic() + 60
            while wanted not in shown:
                if time.monotonic() > deadline:
                    raise SystemExit(f"never showed {wanted.decode('gbk')}:\n{shown.decode('gbk')}")
                ready, _, _ = select.select([process.stdout], [], [], 1)
                if ready:
                    chunk = os.read(process.stdout.fileno(), 4096)
                    if not chunk:
                        raise SystemExit("the exe ended early:\n" + shown.decode("gbk"))
                    shown += chunk
            if typed is None:
                break
            # The console echoes what is typed where the cursor is: after the
            # prompt.
            shown += typed.encode()
            process.stdin.write(typed.replace("\n", "\r\n").encode())
            process.stdin.flush()
        process.kill()
        process.wait()
        return shown.decode("gbk").replace("\r\n", "\n")
    finally:
        shutil.rmtree(folder)


def cells(character):
    """A console cell for each byte of the character's GBK form."""
    try:
        return len(character.encode("gbk"))
    except UnicodeEncodeError:
        return 2


def layout(text):
    """The text as the console's rows of (column, character), wrapped."""
    rows = [[]]
    column = 0
    for character in text:
        if character == "\n":
            rows.append([])
            column = 0
            continue
        if character == "\t":
            # To the next tab stop, every eight columns.
            column = min(column // 8 * 8 + 8, COLUMNS)
            continue
        width = cells(character)
        if column + width > COLUMNS:
            rows.append([])
            column = 0
        rows[-1].append((column, character))
        column += width
    while rows and not rows[-1]:
        rows.pop()
    return rows


def draw(text, title, path):
    font = ImageFont.truetype(FONT, FONT_SIZE, index=FONT_INDEX)
    rows = layout(text)
    used = max((column + cells(c) for row in rows for column, c in row), default=0)
    width = max(used * CELL_W, len(title) * CELL_W + 40) + 2 * PAD
    height = TITLE_H + len(rows) * CELL_H + 2 * PAD
    image = Image.new("RGB", (width, height), BACKGROUND)
    pen = ImageDraw.Draw(image)
    pen.rectangle([0, 0, width - 1, TITLE_H - 1], fill=TITLE_BACKGROUND)
    pen.text((PAD, (TITLE_H - FONT_SIZE) // 2 - 1), title, font=font, fill=TITLE_TEXT)
    for y, row in enumerate(rows):
        for column, character in row:
            pen.text((PAD + column * CELL_W, TITLE_H + PAD + y * CELL_H), character, font=font,
                     fill=TEXT)
    image.save(path, optimize=True)


def main():
    exe, fake_adb, wine, prefix, out = sys.argv[1:6]
    for name, phone, steps in CASES:
        text = run(exe, fake_adb, wine, prefix, phone, steps)
        path = os.path.join(out, f"console-{name}.png")
        draw(text, "miui-optimiser.exe", path)
        print(path)


main()
