#!/usr/bin/env python3
"""The layout, by includes: no file includes a header of a layer above its
own, and nothing below the windows includes Qt. Layers, lowest first: base;
cpu; dasm and plotter (side by side: neither includes the other); debug; the
windows (ui/, ui/paper/, ui/debugger/) and the tools. Prints one line per
fault and "N passed, M failed" at the end; exits 1 on any fault."""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
LAYERS = [('base/', 0), ('cpu/', 1), ('dasm/', 2), ('plotter/', 2), ('debug/', 3), ('ui/', 4), ('tools/', 4)]
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def layer_of(path):
    for prefix, layer in LAYERS:
        if path.startswith(prefix):
            return prefix, layer
    return None, None


def main():
    headers = {}  # a header's name -> the folders that hold one
    sources = []
    for prefix, _ in LAYERS:
        for folder, _, files in os.walk(os.path.join(ROOT, prefix)):
            if 'node_modules' in folder:
                continue
            for name in files:
                if name.endswith(('.h', '.cpp')):
                    path = os.path.relpath(os.path.join(folder, name), ROOT)
                    sources.append(path)
                    if name.endswith('.h'):
                        headers.setdefault(name, []).append(path)
    checked = faults = 0
    for path in sorted(sources):
        prefix, layer = layer_of(path)
        with open(os.path.join(ROOT, path), encoding='utf-8') as f:
            text = f.read()
        for bracket, name in INCLUDE.findall(text):
            checked += 1
            if bracket == '<':
                if layer < 4 and (name.startswith('Q') or name.startswith('qt')):
                    print(f'{path}: includes <{name}>: no Qt below the windows')
                    faults += 1
                continue
            found = headers.get(os.path.basename(name), [])
            if not found:
                continue  # generated or a test's own
            # The header of that name nearest the includer: its own folder first.
            target = next((h for h in found if os.path.dirname(h) == os.path.dirname(path)), found[0])
            target_prefix, target_layer = layer_of(target)
            if target_layer > layer or (target_layer == layer and layer == 2 and target_prefix != prefix):
                print(f'{path}: includes {target}, a layer above or beside its own')
                faults += 1
    print(f'{checked - faults} passed, {faults} failed')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
