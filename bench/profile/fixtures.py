"""The profile benchmark's files.

source(path)                  420 lines: 20 sections of 20 keys, every fifth value empty; half of
                              the sections and half of their keys stand in every destination
                              large enough to hold them.
destination(path, size)       about size bytes: the source's sections spread through others of
                              20 keys each, CRLF line endings.
PATHOLOGICAL                  name -> (what, writer(directory) -> (source, destination)): files
                              that hold what makes naive code slow (repeated keys, thousands of
                              sections, thousands of keys in one section).
profile_calls(source)          the profile calls profile-merge makes for that source.
status(directory)             the two status files install-probe reads, under a drive root.
"""
import os


def source(path):
    with open(path, "w", newline="\r\n") as f:
        for s in range(20):
            f.write(f"[Component{s:02d}]\n")
            for k in range(20):
                value = "" if k % 5 == 4 else f"updated value {s}.{k} for the new release"
                f.write(f"Setting{k:02d}={value}\n")


def profile_calls(path):
    """One section list, a key list per section, a read and a write per key (plain files: no
    repeated or empty names)."""
    with open(path) as f:
        lines = [line.strip() for line in f]
    sections = sum(1 for line in lines if line.startswith("["))
    keys = sum(1 for line in lines if "=" in line and not line.startswith("["))
    return 1 + sections + 2 * keys


def destination(path, size):
    chunk = []
    written = 0
    section = 0
    with open(path, "w", newline="\r\n") as f:
        while written < size:
            # Every 150th section is one the source also holds, with half of its keys.
            if section % 150 == 75 and section // 150 < 20:
                name = f"Component{section // 150:02d}"
                keys = [f"Setting{k:02d}" for k in range(0, 20, 2)]
            else:
                name = f"Area{section:06d}"
                keys = [f"Entry{k:02d}" for k in range(20)]
            text = f"[{name}]\n" + "".join(
                f"{key}=existing value of {name} {key}, kept as it is\n" for key in keys)
            # Small files stop at the size; larger ones at the next section boundary after it.
            if written + len(text) + text.count("\n") > size and size < 100_000:
                text = text[: max(0, (size - written) * 9 // 10)]
                text = text[: text.rfind("\n") + 1] or f"[{name}]\n"
            chunk.append(text)
            written += len(text) + text.count("\n")
            section += 1
            if len(chunk) >= 1000:
                f.write("".join(chunk))
                chunk.clear()
        f.write("".join(chunk))


def _write(path, text):
    with open(path, "w", newline="") as f:
        f.write(text)


def _repeated_in_destination(d):
    src, dst = os.path.join(d, "source.ini"), os.path.join(d, "destination.ini")
    _write(src, "[Repeated]\nk=1\n")
    _write(dst, "[Before]\nother=1\n[Repeated]\n" + "k=0\n" * 100_000 + "[After]\nother=2\n")
    return src, dst


def _repeated_in_source(d):
    src, dst = os.path.join(d, "source.ini"), os.path.join(d, "destination.ini")
    _write(src, "[Repeated]\n" + "k=1\n" * 200_000)
    _write(dst, "[Repeated]\nk=0\n")
    return src, dst


def _many_sections(d):
    src, dst = os.path.join(d, "source.ini"), os.path.join(d, "destination.ini")
    _write(dst, "".join(f"[Section{s:05d}]\nkey=old value {s}\n" for s in range(20_000)))
    # Every tenth section of the destination, and as many new ones.
    _write(src, "".join(f"[Section{s:05d}]\nkey=new value {s}\n" for s in range(0, 40_000, 20)))
    return src, dst


def _many_keys(d):
    src, dst = os.path.join(d, "source.ini"), os.path.join(d, "destination.ini")
    _write(dst, "[Big]\n" + "".join(f"key{k:05d}=old value {k}\n" for k in range(50_000)))
    _write(src, "[Big]\n" + "".join(
        f"key{k:05d}=" + ("" if k % 5 == 0 else f"new value {k}") + "\n"
        for k in range(0, 100_000, 50)))
    return src, dst


PATHOLOGICAL = {
    "repeated-key-destination": ("one key 100,000 times in the destination's section, one key "
                                 "merged into it", _repeated_in_destination),
    "repeated-key-source": ("a source holding one key 200,000 times", _repeated_in_source),
    "many-sections": ("20,000 sections of one key; 2,000 sections merged, half of them new",
                      _many_sections),
    "many-keys": ("one section of 50,000 keys; 2,000 keys merged, half of them new, every fifth "
                  "removed", _many_keys),
}


def status(directory):
    for path, text in (("c/windows/tulex.ini", "[INSTALL]\nInstallAborted=0\nSuccess=1\n"),
                       ("c/tuw/tulex.ini", "[INSTALL]\nSuccess=1\n")):
        full = os.path.join(directory, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        _write(full, text)
