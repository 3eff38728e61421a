#!/usr/bin/env python3
"""Writes the profile benchmark's files into a directory:
source.ini       420 lines: 20 sections of 20 keys, every fifth value empty; half of the sections
                 and half of their keys already stand in the destination.
destination.ini  about 9 MB: the source's sections spread through thousands of others.
status/          the two status files install-probe reads, under a drive root.
"""
import os
import sys

out = sys.argv[1]
target_size = 9 * 1024 * 1024

with open(os.path.join(out, "source.ini"), "w", newline="\r\n") as f:
    for s in range(20):
        f.write(f"[Component{s:02d}]\n")
        for k in range(20):
            value = "" if k % 5 == 4 else f"updated value {s}.{k} for the new release"
            f.write(f"Setting{k:02d}={value}\n")

with open(os.path.join(out, "destination.ini"), "w", newline="\r\n") as f:
    written = 0
    section = 0
    while written < target_size:
        # Every 150th section is one the source also holds, with half of its keys.
        if section % 150 == 75 and section // 150 < 20:
            name = f"Component{section // 150:02d}"
            keys = [f"Setting{k:02d}" for k in range(0, 20, 2)]
        else:
            name = f"Area{section:05d}"
            keys = [f"Entry{k:02d}" for k in range(20)]
        text = f"[{name}]\n" + "".join(
            f"{key}=existing value of {name} {key}, kept as it is\n" for key in keys)
        f.write(text)
        written += len(text) + text.count("\n")
        section += 1

for path, text in (("c/windows/tulex.ini", "[INSTALL]\nInstallAborted=0\nSuccess=1\n"),
                   ("c/tuw/tulex.ini", "[INSTALL]\nSuccess=1\n")):
    full = os.path.join(out, "status", path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)
