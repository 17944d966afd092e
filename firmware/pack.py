#!/usr/bin/env python3
"""Places the demo firmware's routines in its ROM and says where the bytes go.

    python3 firmware/pack.py [--write] [firmware/demo.asm]

The source is cut into blocks at its ORG lines. A block whose ORG line ends
with the comment "; placed by pack.py" may move anywhere in its own 2 KB bank
(the bank its ORG names now); every other ORG is fixed (vectors, the main
loop's page, the page-3 tables, the font pages). A block with a conditional
jump, DJNZ, MOVP or JMPP must lie wholly inside one 256-byte page, as those
reach only their own page; any other block may cross a page boundary.

Without --write it prints each block's size and the free bytes of each page;
with --write it packs the movable blocks into the gaps the fixed ones leave
(largest first, each into the gap it fills best) and rewrites their ORG lines.
The assembler then checks the result: it rejects a jump out of its page and
code written over other code.
"""
import random
import re
import sys

MARK = "; placed by pack.py"
SHORT_JUMPS = {"JC", "JNC", "JZ", "JNZ", "JT0", "JNT0", "JT1", "JNT1", "JF0", "JF1", "JTF", "JNI",
               "DJNZ"} | {f"JB{i}" for i in range(8)}
PAGE_BOUND = SHORT_JUMPS | {"MOVP", "JMPP"}
ENDS = {"RET", "RETR", "JMP", "JMPP"}


def split_operands(text):
    """Operands split at commas outside quotes."""
    items, cur, quote = [], "", None
    for ch in text:
        if quote:
            cur += ch
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
            cur += ch
        elif ch == ",":
            items.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        items.append(cur.strip())
    return items


def strip_comment(line):
    out, quote = "", None
    for ch in line:
        if quote:
            if ch == quote:
                quote = None
        elif ch in "'\"":
            quote = ch
        elif ch == ";":
            break
        out += ch
    return out


def parse(line):
    """(label, mnemonic, operand text) of a source line."""
    code = strip_comment(line).rstrip()
    label = None
    m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*):", code)
    if m:
        label = m.group(1)
        code = code[m.end():]
    elif code and not code[0].isspace():
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)\s+(EQU|SET)\b", code, re.I)
        if m:
            return m.group(1), m.group(2).upper(), ""
    parts = code.strip().split(None, 1)
    if not parts:
        return label, None, ""
    return label, parts[0].upper(), parts[1] if len(parts) > 1 else ""


def size_of(op, operands):
    if op in (None, "EQU", "SET", "END", "ORG"):
        return 0
    if op == "DB":
        n = 0
        for item in split_operands(operands):
            n += len(item) - 2 if item[:1] in "'\"" and len(item) > 3 else 1
        return n
    if op == "DW":
        return 2 * len(split_operands(operands))
    if op == "DS":
        return int(operands.strip().rstrip("hH"), 16 if operands.strip()[-1:] in "hH" else 10)
    if op in ("JMP", "CALL") or op in SHORT_JUMPS or "#" in operands:
        return 2
    return 1


def org_value(text):
    t = text.strip()
    if re.fullmatch(r"[0-9][0-9A-Fa-f]*[hH]", t):
        return int(t[:-1], 16)
    if re.fullmatch(r"[0-9]+", t):
        return int(t)
    return None


class Block:
    def __init__(self, line_no, org, movable):
        self.line_no, self.org, self.movable = line_no, org, movable
        self.size, self.one_page, self.last, self.name = 0, False, None, None


def blocks_of(lines):
    blocks, cur, where = [], None, {}
    for i, line in enumerate(lines):
        label, op, operands = parse(line)
        if label and cur is not None and op not in ("EQU", "SET"):
            where[label] = cur.org + cur.size
        if op == "ORG":
            value = org_value(operands)
            if value is None:  # LABEL+n, the label placed already
                name, _, rest = operands.partition("+")
                value = where[name.strip()] + (org_value(rest) or 0)
            cur = Block(i, value, MARK in line)
            blocks.append(cur)
            continue
        if cur is None:
            continue
        if label and cur.name is None and op not in ("EQU", "SET"):
            cur.name = label
        n = size_of(op, operands)
        if n:
            cur.size += n
            cur.last = op
        if op in PAGE_BOUND:
            cur.one_page = True
    return blocks


def fixed_map(blocks, lines):
    """Bytes written by the fixed blocks, and by ORGs relative to labels inside them."""
    used = [False] * 4096
    for b in blocks:
        if not b.movable:
            for a in range(b.org, b.org + b.size):
                used[a] = True
    return used


def pack(blocks, used):
    """Best fit, largest one-page blocks first; if that leaves a block
    without room, the same with the order shuffled a little, a few hundred
    times (seeded, so that a run gives the same layout every time)."""
    movable = [b for b in blocks if b.movable]
    order = sorted(movable, key=lambda b: (not b.one_page, -b.size))
    rng = random.Random(8050)
    for attempt in range(500):
        result = pack_in_order(order, used)
        if result:
            return result
        order = sorted(movable, key=lambda b: (not b.one_page, -b.size - rng.randint(0, 24)))
    bank_need = {0: 0, 1: 0}
    for b in movable:
        bank_need[1 if b.org >= 0x800 else 0] += b.size
    for bank in (0, 1):
        room = sum(1 for a in range(bank * 0x800, bank * 0x800 + 0x800) if not used[a])
        print(f"bank {bank}: {room} bytes of room, {bank_need[bank]} needed", file=sys.stderr)
    sys.exit("pack.py: the routines do not fit; nothing written")


def pack_in_order(order, used):
    free = used[:]
    placed = {}
    for b in order:
        bank = 0x800 if b.org >= 0x800 else 0
        best = None
        a = bank
        while a < bank + 0x800:
            if free[a]:
                a += 1
                continue
            end = a
            limit = (a | 0xFF) + 1 if b.one_page else bank + 0x800
            while end < limit and not free[end]:
                end += 1
            room = end - a
            if room >= b.size and (best is None or room < best[1]):
                best = (a, room)
            a = end if end > a else a + 1
        if best is None:
            return None
        at = best[0]
        if b.one_page and (at >> 8) & 1:
            # Odd pages fill from their end, even ones from their start, so
            # that what is left of two neighbours forms one gap across their
            # boundary, where a block without page-bound jumps still fits.
            at += best[1] - b.size
        for x in range(at, at + b.size):
            free[x] = True
        placed[b] = at
    return placed, free


def report(blocks, used_after):
    for b in sorted(blocks, key=lambda b: b.org):
        kind = "movable" if b.movable else "fixed"
        page = " one page" if b.one_page else ""
        print(f"  {b.org:04X}  {b.size:4d}  {b.name or '-':10s} {kind}{page}")
    print("free bytes by page:", " ".join(f"{p:X}:{256 - sum(used_after[p * 256:(p + 1) * 256])}"
                                          for p in range(16)))
    print("free bytes:", 4096 - sum(used_after))


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    path = args[0] if args else "firmware/demo.asm"
    lines = open(path).read().split("\n")
    blocks = blocks_of(lines)
    for b in blocks:
        if b.movable and b.last not in ENDS and b.last != "DB":
            sys.exit(f"pack.py: the block of {b.name} (line {b.line_no + 1}) runs on into what follows it")
    for b in blocks:
        if not b.movable and b.one_page and b.size and b.org >> 8 != (b.org + b.size - 1) >> 8:
            # A table read by MOVP, or a jump, past the end of its page reads
            # or jumps back to the page's start: the assembler cannot see it.
            sys.exit(f"pack.py: the block of {b.name} (line {b.line_no + 1}) runs out of its page "
                     f"by {b.org + b.size - ((b.org | 0xFF) + 1)} bytes")
    if "--write" not in sys.argv:
        used = [False] * 4096
        for b in blocks:
            for a in range(b.org, min(b.org + b.size, 4096)):
                used[a] = True
        report(blocks, used)
        return
    placed, used = pack(blocks, fixed_map(blocks, lines))
    for b, addr in placed.items():
        line = lines[b.line_no]
        lines[b.line_no] = re.sub(r"ORG\s+\S+\s*;.*$", f"ORG {addr:04X}h       {MARK}", line)
        b.org = addr
    open(path, "w").write("\n".join(lines))
    report(blocks, used)


if __name__ == "__main__":
    main()
