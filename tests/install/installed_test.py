#!/usr/bin/env python3
"""The package as a user installs it: built with CPack from this build, clean for lintian,
extracted into an empty root with dpkg-deb. Its menu entry and metainfo validate, the entry's
Exec and Icon resolve to installed files, and the installed binary starts under Xvfb and shows
a dropped file in its bar, read over AT-SPI.

Usage: installed_test.py BUILD_DIR   (inside dbus-run-session, as the e2e tests run)"""
import configparser
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

APP_ID = os.environ["QIRT_APP_ID"]


def run(argv, **kwargs):
    result = subprocess.run(argv, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        harness.fail(f"{' '.join(argv)} failed ({result.returncode}):\n{result.stdout}{result.stderr}")
    return result.stdout + result.stderr


def build_package(build_dir: str, out: str) -> str:
    run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(build_dir, "CPackConfig.cmake")])
    debs = glob.glob(os.path.join(out, "qirt_*.deb"))
    if len(debs) != 1:
        harness.fail(f"cpack made {debs!r}")
    return debs[0]


def os_release() -> dict:
    with open("/etc/os-release", encoding="utf-8") as f:
        pairs = (line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        return {key: value.strip('"') for key, value in pairs}


def check_package(deb: str) -> None:
    # Named for the release that it was built on, in its version and its file name.
    release = "~deb" + os_release()["VERSION_ID"]
    version = run(["dpkg-deb", "-f", deb, "Version"]).strip()
    if not version.endswith(release) or f"_{version}_" not in os.path.basename(deb):
        harness.fail(f"{os.path.basename(deb)}, version {version}: not named for {release}")
    fields = run(["dpkg-deb", "-f", deb, "Depends", "Recommends", "Section", "Description"])
    for expected in ("libqt6widgets6", "libuchardet0", "fonts-ipafont-gothic", "Section: text"):
        if expected not in fields:
            harness.fail(f"the package's control has no {expected!r}:\n{fields}")
    # Errors fail; warnings are listed for whoever reads the log.
    tags = subprocess.run(["lintian", "--allow-root", deb], capture_output=True, text=True).stdout
    print("lintian: " + (tags.strip() or "no tags"), flush=True)
    if any(line.startswith("E:") for line in tags.splitlines()):
        harness.fail("lintian reports errors")


def check_entry(root: str) -> str:
    desktop = os.path.join(root, "usr/share/applications", APP_ID + ".desktop")
    metainfo = os.path.join(root, "usr/share/metainfo", APP_ID + ".metainfo.xml")
    run(["desktop-file-validate", desktop])
    run(["appstreamcli", "validate", "--no-net", metainfo])
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(desktop, encoding="utf-8")
    group = entry["Desktop Entry"]
    binary = os.path.join(root, "usr/bin", group["Exec"].split()[0])
    if not os.access(binary, os.X_OK):
        harness.fail(f"Exec={group['Exec']} is not an installed program")
    if group["Icon"] != APP_ID:
        harness.fail(f"Icon={group['Icon']}, not the application id")
    hicolor = os.path.join(root, "usr/share/icons/hicolor")
    expected = [f"{n}x{n}/apps/{APP_ID}.png" for n in (16, 32, 48, 64, 128, 256)]
    expected.append(f"scalable/apps/{APP_ID}.svg")
    missing = [icon for icon in expected if not os.path.isfile(os.path.join(hicolor, icon))]
    if missing:
        harness.fail(f"Icon={APP_ID} has no {missing!r}")
    return binary


def main() -> None:
    build_dir = sys.argv[1]
    work = tempfile.mkdtemp(prefix="qirt-install-")
    deb = build_package(build_dir, os.path.join(work, "package"))
    check_package(deb)
    root = os.path.join(work, "root")
    run(["dpkg-deb", "-x", deb, root])
    binary = check_entry(root)

    desktop = harness.Desktop()
    try:
        qirt = harness.Qirt(desktop, binary)
        path = harness.write(os.path.join(work, "installed.txt"), "読めます\nnext\n".encode())
        qirt.drop([path])
        qirt.wait_title("読めます")
        if qirt.close_by_button() != 0:
            harness.fail("the installed qirt did not end with exit code 0")
    finally:
        desktop.close()
    print(f"package: {os.path.basename(deb)}, {os.path.getsize(deb)} bytes", flush=True)
    print("PASS", flush=True)


if __name__ == "__main__":
    main()
