"""Where the machine has another framework release, scripts/fetch-framework.sh brings the pinned
Debian packages into the build: here from small archives on disk that stand in for Debian's, with
packages made for the test, so that no network is needed. scripts/debian-mirror.sh finds the
archive in apt's sources; scripts/install-deps.sh takes a distribution's package of the release;
configure judges the framework it finds before any of it runs."""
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
OTHER_MODULE = "usr/share/juce/modules/juce_core/text/juce_String.cpp"


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Tree:
    """A copy of the scripts with a sums file of the test's, and archives to bring from."""

    def __init__(self, top):
        self.top = top
        self.tree = os.path.join(top, "tree")
        self.archive = os.path.join(top, "archive")
        self.dest = os.path.join(top, "build", "framework-release")
        os.makedirs(os.path.join(self.tree, "scripts"))
        os.makedirs(os.path.join(self.tree, "third_party"))
        for script in ("fetch-framework.sh", "debian-mirror.sh"):
            shutil.copy(os.path.join(SOURCE, "scripts", script), os.path.join(self.tree, "scripts"))

    def make_archive(self, module_text, archive=None, holding=True, arch=ARCH):
        """Two packages as Debian 12's are split, the CMake package naming its files under /usr; an
        archive not `holding` them serves Debian 12's suite without them, as the main archive will
        once the release has moved to the archive of old releases. Its index names translations of
        the descriptions, as Debian's does, which it lacks, as a local mirror made without them."""
        archive = archive or self.archive
        shutil.rmtree(archive, ignore_errors=True)
        pool = os.path.join(archive, "pool")
        os.makedirs(pool)
        packages = [
            ("juce-modules-source", arch, {CONFIG: 'set(PACKAGE_PREFIX_DIR "/usr")\n'
                                                   'set(JUCE_MODULES_DIR "/usr/share/juce/modules" CACHE INTERNAL "")\n'
                                                   'include("/usr/lib/test-multiarch/cmake/JUCE-7.0.5/JUCEUtils.cmake")\n'
                                                   '# ' + module_text}),
            ("juce-modules-source-data", "all", {MODULE: module_text, OTHER_MODULE: "other\n"}),
        ]
        stanzas, sums = [], []
        for name, package_arch, files in packages:
            work = os.path.join(self.top, "pkg-" + name)
            shutil.rmtree(work, ignore_errors=True)
            os.makedirs(os.path.join(work, "DEBIAN"))
            with open(os.path.join(work, "DEBIAN", "control"), "w") as f:
                f.write(f"Package: {name}\nVersion: 7.0.5+ds-1\nArchitecture: {package_arch}\n"
                        "Maintainer: Test <test@example.invalid>\nDescription: test package\n")
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(work, path)), exist_ok=True)
                with open(os.path.join(work, path), "w") as f:
                    f.write(text)
            deb_name = f"{name}_7.0.5+ds-1_{package_arch}.deb"
            deb = os.path.join(pool, deb_name)
            subprocess.run(["dpkg-deb", "--root-owner-group", "-b", work, deb], check=True, capture_output=True)
            stanzas.append(f"Package: {name}\nVersion: 7.0.5+ds-1\nArchitecture: {package_arch}\n"
                           f"Maintainer: Test <test@example.invalid>\nFilename: pool/{deb_name}\n"
                           f"Size: {os.path.getsize(deb)}\nSHA256: {sha256(deb)}\nDescription: test package\n")
            sums.append(f"{sha256(deb)}  {deb_name}\n")
        index_dir = os.path.join(archive, "dists", "bookworm", "main", f"binary-{ARCH}")
        os.makedirs(index_dir)
        index = os.path.join(index_dir, "Packages")
        with open(index, "w") as f:
            f.write("\n".join(stanzas) if holding else "")
        with open(os.path.join(archive, "dists", "bookworm", "Release"), "w") as f:
            f.write(f"Suite: bookworm\nCodename: bookworm\nArchitectures: {ARCH} all\nComponents: main\n"
                    f"Date: {email.utils.formatdate(usegmt=True)}\nSHA256:\n"
                    f" {sha256(index)} {os.path.getsize(index)} main/binary-{ARCH}/Packages\n"
                    f" {hashlib.sha256(b'Package: x').hexdigest()} 10 main/i18n/Translation-en\n")
        return sums

    def pin(self, sums):
        with open(os.path.join(self.tree, "third_party", "framework-packages.sha256"), "w") as f:
            f.write("# the test's packages\n" + "".join(sums))

    def fetch(self, *archives):
        """From the archives on disk given (a folder of package files where named .../pool), with
        apt set as a stock Debian's, which reads the English translations (a container's often
        reads none)."""
        entries = [a if a.endswith("pool") else "[trusted=yes] file:" + a for a in archives or [self.archive]]
        apt_conf = os.path.join(self.top, "apt.conf")
        if not os.path.exists(apt_conf):
            os.makedirs(os.path.join(self.top, "apt.conf.d"))
            with open(apt_conf, "w") as f:
                f.write('Dir::Etc::Parts "%s/apt.conf.d";\nAcquire::Languages { "en"; };\n' % self.top)
        env = dict(os.environ, ORVIK_DEBIAN_ARCHIVES=" ".join(entries), APT_CONFIG=apt_conf)
        return subprocess.run(["bash", os.path.join(self.tree, "scripts", "fetch-framework.sh"), self.dest],
                              capture_output=True, text=True, env=env, timeout=300)

    def path(self, unpacked):
        return os.path.join(self.dest, "root", unpacked)

    def unpacked(self, path):
        with open(self.path(path)) as f:
            return f.read()


def other_arch():
    return "s390x" if ARCH != "s390x" else "amd64"


class FetchFramework(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="orvik-fetch-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        self.t = Tree(self.top)

    def test_the_pinned_packages_are_unpacked_and_their_cmake_package_names_where_they_lie(self):
        self.t.pin(self.t.make_archive("first\n"))
        run = self.t.fetch()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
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
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(again.stdout, run.stdout)

    def test_new_sums_bring_the_packages_again(self):
        self.t.pin(self.t.make_archive("first\n"))
        first = self.t.fetch()
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.t.pin(self.t.make_archive("second\n"))
        run = self.t.fetch()
        self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
        self.assertEqual(self.t.unpacked(MODULE), "second\n")

    def test_the_archives_are_tried_in_order_until_one_serves_the_pinned_packages(self):
        # (case, the archives as (name, what each holds), whether the packages come, from which,
        #  and phrases of the message: what happened at each, and what to do)
        unreachable = "Either let scripts/fetch-framework.sh reach a Debian archive"
        cases = [
            ("the main archive no longer holds them, the old releases' does",
             [("main", "lacking"), ("old", "holding")], "old", ["bringing", "from [trusted=yes] file:%(old)s"]),
            ("the main archive no longer serves Debian 12 at all",
             [("main", "no suite"), ("old", "holding")], "old", []),
            ("the first holds them: the next is not asked", [("main", "holding"), ("old", "unlike")], "main", []),
            ("every archive reached lacks them",
             [("main", "lacking"), ("old", "lacking")], None,
             ["%(main)s: reached; its bookworm holds no juce-modules-source=7.0.5+ds-1",
              "none holds them any more", "ORVIK_DEBIAN_ARCHIVES"]),
            ("none could be reached", [("main", "no suite")], None,
             ["%(main)s: its index of bookworm could not be read", unreachable]),
            ("one lacks them, the other could not be read", [("main", "lacking"), ("old", "no suite")], None,
             [unreachable]),
            ("the one reached served other files than the pinned, each named on a line",
             [("main", "unlike")], None,
             ["served packages unlike their pins", "(not used):\n    juce-modules-source_7.0.5+ds-1_",
              "\n    juce-modules-source-data_7.0.5+ds-1_all.deb has SHA-256 ",
              "Name an archive or folder that holds Debian's own"]),
            ("no network: a folder of the two files, brought by hand", [("main", "no suite"), ("folder", "holding")],
             "folder", []),
            ("a folder without them: the two files it must hold, and another revision's road",
             [("folder", "lacking")], None,
             ["a folder without juce-modules-source_",
              "must hold these two files, as Debian 12's archive serves them: juce-modules-source_7.0.5+ds-1_%s.deb "
              "juce-modules-source-data_7.0.5+ds-1_all.deb" % ARCH,
              "install that package on the machine instead"]),
        ]
        for case, archives, source, phrases in cases:
            with self.subTest(case):
                shutil.rmtree(self.t.dest, ignore_errors=True)
                paths, pins = {}, None
                for name, holds in archives:
                    paths[name] = os.path.join(self.top, name)
                    shutil.rmtree(paths[name], ignore_errors=True)
                    if holds == "no suite" or (name == "folder" and holds == "lacking"):
                        os.makedirs(os.path.join(paths[name], "pool"))
                        continue
                    sums = self.t.make_archive("from %s\n" % name if holds != "unlike" else "rebuilt\n",
                                               paths[name], holding=holds != "lacking")
                    if holds == "holding":
                        pins = sums
                self.t.pin(pins or self.t.make_archive("the pinned\n", os.path.join(self.top, "pinned")))
                run = self.t.fetch(*[os.path.join(paths[name], "pool") if name == "folder" else paths[name]
                                     for name, _ in archives])
                said = run.stdout + run.stderr
                if source:
                    self.assertEqual(run.returncode, 0, said)
                    self.assertEqual(self.t.unpacked(MODULE), "from %s\n" % source)
                else:
                    self.assertEqual(run.returncode, 1, said)
                    self.assertFalse(os.path.exists(os.path.join(self.t.dest, "root")))
                    if unreachable not in phrases:
                        self.assertNotIn(unreachable, said)
                for phrase in phrases:
                    self.assertIn(phrase % paths, said)

    def test_an_architecture_debian_12_builds_no_package_for_is_named(self):
        self.t.pin(self.t.make_archive("first\n", arch=other_arch()))
        run = self.t.fetch()
        self.assertEqual(run.returncode, 1)
        self.assertIn("Debian 12 builds the framework's packages for %s, not for this machine's %s"
                      % (other_arch(), ARCH), run.stdout)

    def test_a_damaged_unpacked_folder_is_named_with_its_remedy(self):
        def flip(path):
            with open(path, "r+b") as f:
                first = f.read(1)
                f.seek(0)
                f.write(bytes([first[0] ^ 1]))
        cases = [
            ("a byte flipped in a module file", lambda: flip(self.t.path(OTHER_MODULE)), OTHER_MODULE + ": changed"),
            ("a module file gone", lambda: os.remove(self.t.path(MODULE)), MODULE + ": gone"),
            ("a byte flipped in the CMake package", lambda: flip(self.t.path(CONFIG)), CONFIG + ": changed"),
        ]
        self.t.pin(self.t.make_archive("first\n"))
        self.assertEqual(self.t.fetch().returncode, 0)
        pristine = os.path.join(self.top, "pristine")
        shutil.copytree(self.t.dest, pristine, symlinks=True)
        for case, damage, named in cases:
            with self.subTest(case):
                shutil.rmtree(self.t.dest)
                shutil.copytree(pristine, self.t.dest, symlinks=True)
                damage()
                run = self.t.fetch()
                self.assertEqual(run.returncode, 2, run.stdout + run.stderr)
                self.assertIn("is damaged", run.stdout)
                self.assertIn("  " + named, run.stdout)
                self.assertIn("Remove the folder (%s) and configure again" % self.t.dest, run.stdout)
                self.assertNotIn("reach a Debian archive", run.stdout)
        # The remedy mends it.
        shutil.rmtree(self.t.dest)
        self.assertEqual(self.t.fetch().returncode, 0)


class InstallDeps(unittest.TestCase):
    """scripts/install-deps.sh takes the distribution's framework package of the pinned release
    whatever its packaging revision (configure judges it by its files), as the archive's lists say
    once they are read."""

    CASES = [
        # (installed, the archive's candidate, whether apt's lists are read yet, installed by the script)
        ("", "7.0.5+ds-1", True, True),         # Debian 12
        ("", "7.0.5+ds-1", False, True),        # a fresh Debian 12 container: its lists are empty
        ("", "7.0.5+ds-2", True, True),         # Ubuntu 24.04
        ("7.0.5+ds-2", "7.0.5+ds-2", True, False),
        ("", "1:7.0.5-3", True, True),
        ("", "8.0.6+ds-1", True, False),        # Debian 13: Debian 12's packages are brought by configure
        ("", "8.0.6+ds-1", False, False),
        ("", "7.0.50-1", True, False),
        ("", "(none)", True, False),
    ]

    def test_the_framework_package_of_the_release_whatever_its_revision(self):
        for installed, candidate, lists_read, wanted in self.CASES:
            with self.subTest(installed=installed, candidate=candidate, lists_read=lists_read), \
                    tempfile.TemporaryDirectory() as bin_dir:
                lists = os.path.join(bin_dir, "lists-read")
                if lists_read:
                    open(lists, "w").close()
                tools = {
                    # Every other package is installed; the framework's as the case says.
                    "dpkg-query": 'for a; do p="$a"; done\n'
                                  'if [ "$p" = juce-modules-source ]; then\n'
                                  '  [ -n "$INSTALLED" ] || exit 1\n'
                                  '  case "$*" in *Status*) echo "install ok installed";; *) echo "$INSTALLED";; esac\n'
                                  'else echo "install ok installed"; fi\n',
                    # Apt knows no package until its lists are read.
                    "apt-cache": '[ -e "$LISTS" ] || exit 0\n'
                                 'echo "juce-modules-source:"; echo "  Installed: (none)"; echo "  Candidate: $CANDIDATE"\n',
                    "apt-get": 'case " $* " in *" update "*) touch "$LISTS";; *) echo "apt-get $*";; esac\n',
                    "sudo": 'exec "$@"\n',
                    "npm": "exit 0\n",
                }
                for name, body in tools.items():
                    with open(os.path.join(bin_dir, name), "w") as f:
                        f.write("#!/bin/bash\n" + body)
                    os.chmod(os.path.join(bin_dir, name), 0o755)
                env = {k: v for k, v in os.environ.items() if k != "ORVIK_APT_SIMULATE"}
                env.update(PATH=bin_dir + ":" + os.environ["PATH"], INSTALLED=installed, CANDIDATE=candidate,
                           LISTS=lists)
                run = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "install-deps.sh")],
                                     capture_output=True, text=True, env=env, timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual("Installing: juce-modules-source" in run.stdout, wanted, run.stdout)


class ConfigureRoad(unittest.TestCase):
    """Configure judges the framework it finds before any of it runs, and can be told to take
    Debian 12's packages instead: here against a made-up 7.0.5 whose functions leave a mark when
    they run and whose modules folder holds none of the pinned files."""

    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="orvik-road-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        self.marks = os.path.join(self.top, "marks")
        package = os.path.join(self.top, "juce", "lib", "cmake", "JUCE-7.0.5")
        os.makedirs(package)
        os.makedirs(os.path.join(self.top, "juce", "modules"))
        with open(os.path.join(package, "JUCEConfigVersion.cmake"), "w") as f:
            f.write('set(PACKAGE_VERSION "7.0.5")\n'
                    'if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)\n'
                    '    set(PACKAGE_VERSION_EXACT TRUE)\n    set(PACKAGE_VERSION_COMPATIBLE TRUE)\nendif()\n')
        with open(os.path.join(package, "JUCEConfig.cmake"), "w") as f:
            f.write(f'file(APPEND "{self.marks}" "package read\\n")\n'
                    f'set(JUCE_MODULES_DIR "{self.top}/juce/modules" CACHE INTERNAL "")\n'
                    + "".join(f'function({name})\n    file(APPEND "{self.marks}" "{name} ran\\n")\nendfunction()\n'
                              for name in ("juce_set_vst2_sdk_path", "juce_add_plugin", "juce_add_binary_data")))
        self.package = package
        self.build = os.path.join(self.top, "build")

    def configure(self, *options, archives=None):
        env = dict(os.environ, ORVIK_DEBIAN_ARCHIVES=archives or os.path.join(self.top, "no-packages"))
        os.makedirs(env["ORVIK_DEBIAN_ARCHIVES"], exist_ok=True)
        return subprocess.run(["cmake", "-S", SOURCE, "-B", self.build, "-DJUCE_DIR=" + self.package, *options],
                              capture_output=True, text=True, env=env, timeout=300)

    def marks_left(self):
        if not os.path.exists(self.marks):
            return []
        with open(self.marks) as f:
            return f.read().splitlines()

    def test_a_framework_unlike_its_pins_is_refused_before_any_of_it_runs_and_the_way_out_named(self):
        run = self.configure()
        said = " ".join((run.stdout + run.stderr).split())
        self.assertNotEqual(run.returncode, 0, said)
        self.assertEqual(self.marks_left(), ["package read"])
        self.assertFalse(os.path.exists(os.path.join(self.build, "fonts")), "the fonts were brought first")
        self.assertIn("is not the one KW-ORVIK2 is made against", said)
        self.assertIn("juce_events/timers/juce_Timer.cpp (changed by", said)
        self.assertIn("configure again with -DORVIK_FETCH_FRAMEWORK=ON", said)

    def test_the_option_takes_debian_12s_packages_in_place_of_the_one_found(self):
        run = self.configure("-DORVIK_FETCH_FRAMEWORK=ON")
        said = " ".join((run.stdout + run.stderr).split())
        self.assertNotEqual(run.returncode, 0, said)
        self.assertIn("ORVIK_FETCH_FRAMEWORK is on: Debian 12's packages of 7.0.5 are used", said)
        self.assertIn("a folder without juce-modules-source", said)
        self.assertEqual(self.marks_left(), [])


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
        ("the release in several files, another party's repository among them: the first",
         {"sources.list": f"deb http://one.example/debian {CODENAME} main\n",
          "parts/docker.list": f"deb https://other.example/linux/debian {CODENAME} stable\n",
          "parts/more.sources": f"Types: deb\nURIs: http://more.example/x\nSuites: {CODENAME}\n"},
         "", "http://one.example/debian"),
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
