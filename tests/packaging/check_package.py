#!/usr/bin/env python3
"""Checks a release package against what it promises: the files it holds and
their texts, and the README's "Download and install" section that tells people
about it.

  check_package.py zip ZIP README.md LICENSE FTL.TXT FILE...
      FILE... are the files the zip must hold below its top folder, and nothing else.
  check_package.py deb-readme README.md DEB...
      the README names exactly these packages, and every installed path it
      names is in one of them.
"""
import hashlib
import os
import re
import subprocess
import sys
import zipfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def readme_section(readme, subsection):
    """The text of '### subsection' inside '## Download and install'."""
    text = open(readme, encoding="utf-8").read()
    match = re.search(r"^## Download and install\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not match:
        sys.exit(f"{readme}: no '## Download and install' section")
    part = re.search(rf"^### {re.escape(subsection)}\n(.*?)(?=^### |\Z)", match.group(1), re.M | re.S)
    if not part:
        sys.exit(f"{readme}: no '### {subsection}' in 'Download and install'")
    return part.group(1)


def code_spans(text):
    return re.findall(r"`([^`\n]+)`", text)


def windows_text(data, name):
    check(b"\n" not in data.replace(b"\r\n", b""), f"{name}: has line ends without carriage return")
    return data.decode("utf-8")


def check_zip(zip_path, readme, license_path, ftl_path, expected):
    name = os.path.basename(zip_path)
    top = name[: -len(".zip")]
    with zipfile.ZipFile(zip_path) as archive:
        files = {i.filename for i in archive.infolist() if not i.is_dir()}
        outside = sorted(f for f in files if not f.startswith(top + "/"))
        check(not outside, f"files outside the top folder {top}/: {outside}")
        held = {f[len(top) + 1 :] for f in files if f.startswith(top + "/")}
        check(held == set(expected), f"zip holds {sorted(held)}, expected {sorted(expected)}")
        check(not any(f.lower().endswith("dbghelp.dll") for f in files), "the zip ships a dbghelp.dll")

        def text(member):
            return windows_text(archive.read(f"{top}/{member}"), member)

        readme_txt = text("README.txt")
        version = re.search(r"-(\d+\.\d+\.\d+)-win32$", top).group(1)
        check(f"Quillor {version} for Windows" in readme_txt, "README.txt does not name its version")
        for member in held:
            check(member.replace("/", "\\") in readme_txt, f"README.txt does not mention {member}")
        flat = " ".join(readme_txt.split())
        for promise in ("get-dbghelp.cmd", "HKEY_CURRENT_USER\\Software\\Corvane\\Ironvale\\Quillor",
                        "Call stack:", "Fault address:", "Portions of this software are copyright"):
            check(promise in flat, f"README.txt does not say {promise!r}")
        with open(license_path, encoding="utf-8") as f:
            check(text("LICENSE.txt") == f.read().replace("\n", "\r\n"), "LICENSE.txt is not the project's LICENSE")
        with open(ftl_path, encoding="utf-8") as f:
            check(text("FreeType-License.txt") == f.read().replace("\n", "\r\n"),
                  "FreeType-License.txt is not FreeType's FTL.TXT")
        for script in (m for m in held if m.endswith(".cmd")):
            text(script)

    with open(zip_path + ".sha256", encoding="ascii") as f:
        digest, listed = f.read().split()
    with open(zip_path, "rb") as f:
        check(digest == hashlib.sha256(f.read()).hexdigest(), "the .sha256 file does not match the zip")
    check(listed == name, f"the .sha256 file names {listed}, not {name}")

    # The README tells of exactly this zip and of what is in it.
    section = readme_section(readme, "Windows")
    spans = code_spans(section)
    named_zips = {s for s in spans if re.fullmatch(r"Quillor-.*-win32\.zip", s)}
    check(named_zips == {name}, f"README names {sorted(named_zips)}, the build makes {name}")
    for member in held:
        check(member.replace("/", "\\") in spans, f"README's Windows part does not name {member}")
    # Debugging information is named for the builds that write it beside the programs.
    with_pdb = any(m.endswith(".pdb") for m in held)
    for span in spans:
        if span.endswith(".pdb") and not with_pdb:
            continue
        if re.fullmatch(r"[\w\\.-]+\.(exe|cmd|txt|pdb|dll)", span) and span.lower() != "dbghelp.dll":
            path = span.replace("\\", "/")
            check(path in held or any(m.endswith("/" + path) for m in held),
                  f"README's Windows part names {span}, which the zip lacks")


def check_deb_readme(readme, debs):
    paths = set()
    for deb in debs:
        listing = subprocess.run(["dpkg-deb", "--contents", deb], check=True, capture_output=True, text=True).stdout
        paths |= {line.split()[5].lstrip(".").rstrip("/") for line in listing.splitlines()}
    section = readme_section(readme, "Debian and Ubuntu")
    spans = code_spans(section)
    names = {os.path.basename(deb) for deb in debs}
    named = {m for s in spans for m in re.findall(r"(?<![\w-])(?:lib)?quillor[\w-]*_[^\s/]*\.deb", s)}
    check(named == names, f"README names {sorted(named)}, the build makes {sorted(names)}")
    for span in spans:
        for path in re.findall(r"(?<![\w.])/usr/[^\s`]+", span):
            check(path.rstrip("/") in paths, f"README names {path}, which the packages lack")
        for module in re.findall(r"pkg-config [^`]*?--libs ([\w-]+)", span):
            check(any(p.endswith(f"/pkgconfig/{module}.pc") for p in paths), f"no pkg-config module {module} in the packages")
        for package in re.findall(r"find_package\((\w+)", span):
            check(any(p.endswith(f"/{package}Config.cmake") for p in paths), f"no CMake package {package} in the packages")


def main(argv):
    if len(argv) >= 6 and argv[1] == "zip":
        check_zip(argv[2], argv[3], argv[4], argv[5], argv[6:])
    elif len(argv) >= 4 and argv[1] == "deb-readme":
        check_deb_readme(argv[2], argv[3:])
    else:
        sys.exit(__doc__)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
