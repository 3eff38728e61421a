#!/usr/bin/env python3
"""Prints the README example marked `<!-- example: NAME -->` (the fenced block after the mark).
Usage: readme_example.py README NAME"""
import re
import sys

readme, name = sys.argv[1], sys.argv[2]
with open(readme, encoding="utf-8") as f:
    found = re.search(r"<!-- example: " + re.escape(name) + r" -->\n```[a-z]*\n(.*?)```", f.read(),
                      re.S)
if not found:
    sys.exit(f"readme_example: no example {name} in {readme}")
sys.stdout.write(found.group(1))
