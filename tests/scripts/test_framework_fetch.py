"""Where the machine has another framework release, scripts/fetch-framework.sh brings the pinned
Debian packages into the build: here from a small archive on disk that stands in for Debian's, with
packages made for the test, so that no network is needed. scripts/debian-mirror.sh finds the
archive in apt's sources."""
import email.utils
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ.get("ORVIK_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
CODENAME = subprocess.run(["bash", "-c", ". /etc/os-release && echo $VERSION_CODENAME"],
                          capture_output=True, text=True, check=True).stdout.strip()
CONFIG = "usr/lib/test-multiarch/cmake/JUCE-7.0.5/JUCEConfig.cmake"
MODULE = "usr/share/juce/modules/juce_core/juce_core.h"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Tree:
    """A copy of the scripts with a sums file of the test's, and an archive to bring from."""

    def __init__(self, top):
        self.top = top
        self.tree = os.path.join(top, "tree")
        self.archive = os.path.join(top, "archive")
        self.dest = os.path.join(top, "build", "framework-release")
        os.makedirs(os.path.join(self.tree, "scripts"))
        os.makedirs(os.path.join(self.tree, "third_party"))
        for script in ("fetch-framework.sh", "debian-mirror.sh"):
            shutil.copy(os.path.join(SOURCE, "scripts", script), os.path.join(self.tree, "scripts"))

    def make_archive(self, module_text):
        """Two packages as Debian 12's are split, the CMake package naming its files under /usr."""
        shutil.rmtree(self.archive, ignore_errors=True)
        pool = os.path.join(self.archive, "pool")
        os.makedirs(pool)
        packages = [
            ("juce-modules-source", ARCH, {CONFIG: 'set(PACKAGE_PREFIX_DIR "/usr")\n'
                                                   'set(JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE INTERNAL "")\n'
                                                   'include("/usr/lib/test-multiarch/cmake/JUCE-7.0.5/JUCEUtils.cmake")\n'}),
            ("juce-modules-source-data", "all", {MODULE: module_text}),
        ]
        stanzas, sums = [], []
        for name, arch, files in packages:
            work = os.path.join(self.top, "pkg-" + name)
            shutil.rmtree(work, ignore_errors=True)
            os.makedirs(os.path.join(work, "DEBIAN"))
            with open(os.path.join(work, "DEBIAN", "control"), "w") as f:
                f.write(f"Package: {name}\nVersion: 7.0.5+ds-1\nArchitecture: {arch}\n"
                        "Maintainer: Test <test@example.invalid>\nDescription: test package\n")
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(work, path)), exist_ok=True)
                with open(os.path.join(work, path), "w") as f:
                    f.write(text)
            deb_name = f"{name}_7.0.5+ds-1_{arch}.deb"
            deb = os.path.join(pool, deb_name)
            subprocess.run(["dpkg-deb", "--root-owner-group", "-b", work, deb], check=True, capture_output=True)
            stanzas.append(f"Package: {name}\nVersion: 7.0.5+ds-1\nArchitecture: {arch}\n"
                           f"Maintainer: Test <test@example.invalid>\nFilename: pool/{deb_name}\n"
                           f"Size: {os.path.getsize(deb)}\nSHA256: {sha256(deb)}\nDescription: test package\n")
            sums.append(f"{sha256(deb)}  {deb_name}\n")
        index_dir = os.path.join(self.archive, "dists", "bookworm", "main", f"binary-{ARCH}")
        os.makedirs(index_dir)
        index = os.path.join(index_dir, "Packages")
        with open(index, "w") as f:
            f.write("\n".join(stanzas))
        with open(os.path.join(self.archive, "dists", "bookworm", "Release"), "w") as f:
            f.write(f"Suite: bookworm\nCodename: bookworm\nArchitectures: {ARCH} all\nComponents: main\n"
                    f"Date: {email.utils.formatdate(usegmt=True)}\nSHA256:\n"
                    f" {sha256(index)} {os.path.getsize(index)} main/binary-{ARCH}/Packages\n")
        return sums

    def pin(self, sums):
        with open(os.path.join(self.tree, "third_party", "framework-packages.sha256"), "w") as f:
            f.write("# the test's packages\n" + "".join(sums))

    def fetch(self):
        env = dict(os.environ, ORVIK_DEBIAN_MIRROR=f"[trusted=yes] file:{self.archive}")
        return subprocess.run(["bash", os.path.join(self.tree, "scripts", "fetch-framework.sh"), self.dest],
                              capture_output=True, text=True, env=env, timeout=300)

    def unpacked(self, path):
        with open(os.path.join(self.dest, "root", path)) as f:
            return f.read()


class FetchFramework(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="orvik-fetch-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        self.t = Tree(self.top)

    def test_the_pinned_packages_are_unpacked_and_their_cmake_package_names_where_they_lie(self):
        self.t.pin(self.t.make_archive("first\n"))
        run = self.t.fetch()
        self.assertEqual(run.returncode, 0, run.stderr)
        unpacked_usr = os.path.join(self.t.dest, "root", "usr")
        self.assertEqual(run.stdout.strip(), os.path.dirname(os.path.join(self.t.dest, "root", CONFIG)))
        config = self.t.unpacked(CONFIG)
        self.assertNotIn('"/usr', config)
        self.assertIn(f'set(JUCE_MODULES_DIR "{unpacked_usr}/share/juce/modules"', config)
        self.assertIn(f'set(PACKAGE_PREFIX_DIR "{unpacked_usr}")', config)
        self.assertEqual(self.t.unpacked(MODULE), "first\n")
        # Unpacked once, the packages are used again without the archive.
        shutil.rmtree(self.t.archive)
        again = self.t.fetch()
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertEqual(again.stdout, run.stdout)

    def test_a_package_unlike_its_sum_is_refused_and_nothing_is_unpacked(self):
        sums = self.t.make_archive("first\n")
        wrong = sums[1]
        sums[1] = ("0" if wrong[0] != "0" else "1") + wrong[1:]
        self.t.pin(sums)
        run = self.t.fetch()
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("differs from its sum", run.stderr)
        self.assertEqual(run.stdout, "")
        self.assertFalse(os.path.exists(os.path.join(self.t.dest, "root")))

    def test_new_sums_bring_the_packages_again(self):
        self.t.pin(self.t.make_archive("first\n"))
        first = self.t.fetch()
        self.assertEqual(first.returncode, 0, first.stderr)
        self.t.pin(self.t.make_archive("second\n"))
        run = self.t.fetch()
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(self.t.unpacked(MODULE), "second\n")


class DebianMirror(unittest.TestCase):
    """The archive is the one apt's sources name for the machine's release, whichever way written."""

    CASES = [
        ("one-line, options and a comment, after other suites and source packages",
         {"sources.list": f"deb-src http://src.example/debian {CODENAME} main\n"
                          f"deb http://updates.example/debian {CODENAME}-updates main\n"
                          f"# deb http://commented.example/debian {CODENAME} main\n"
                          f"deb [arch=amd64 signed-by=/k.gpg] http://one.example/debian/ {CODENAME} main # ours\n"},
         "", "http://one.example/debian"),
        ("deb822, a disabled stanza first, two addresses and suites in the one that counts",
         {"parts/debian.sources": f"Types: deb\nURIs: http://off.example/debian\nSuites: {CODENAME}\n"
                                  "Enabled: no\nComponents: main\n\n"
                                  "# the archive\n"
                                  f"Types: deb deb-src\nURIs: http://two.example/debian http://mirror.example/debian\n"
                                  f"Suites: {CODENAME}-updates {CODENAME}\nComponents: main\n"},
         "", "http://two.example/debian"),
        ("the security suite, asked for by its ending",
         {"parts/debian.sources": f"Types: deb\nURIs: http://main.example/debian\nSuites: {CODENAME}\n\n"
                                  f"Types: deb\nURIs: http://sec.example/debian-security\n"
                                  f"Suites: {CODENAME}-security\n"},
         "-security", "http://sec.example/debian-security"),
        ("no source of the release", {"parts/other.list": "deb http://other.example/x nodistro main\n"}, "", None),
    ]

    def test_the_archive_of_the_release(self):
        for name, files, ending, expected in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as top:
                os.makedirs(os.path.join(top, "parts"))
                for path, text in files.items():
                    with open(os.path.join(top, path), "w") as f:
                        f.write(text)
                with open(os.path.join(top, "apt.conf"), "w") as f:
                    f.write(f'Dir::Etc::sourcelist "{top}/sources.list";\nDir::Etc::sourceparts "{top}/parts";\n')
                env = {k: v for k, v in os.environ.items() if k != "ORVIK_DEBIAN_MIRROR"}
                env["APT_CONFIG"] = os.path.join(top, "apt.conf")
                run = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "debian-mirror.sh")]
                                     + ([ending] if ending else []), capture_output=True, text=True, env=env)
                if expected is None:
                    self.assertNotEqual(run.returncode, 0)
                    self.assertIn("ORVIK_DEBIAN_MIRROR", run.stderr)
                else:
                    self.assertEqual((run.returncode, run.stdout.strip()), (0, expected), run.stderr)


if __name__ == "__main__":
    unittest.main()
