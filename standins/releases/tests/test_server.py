import json
import os
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

SERVER = os.path.join(os.path.dirname(__file__), "..", "server.py")


class ReleaseStandinTest(unittest.TestCase):
    def start(self, *args):
        process = subprocess.Popen([sys.executable, SERVER, *args], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
        self.addCleanup(process.wait)
        self.addCleanup(process.terminate)
        line = process.stdout.readline()
        self.assertTrue(line.startswith("LISTENING "), line)
        return f"http://127.0.0.1:{line.split()[1]}"

    def test_serves_the_manifest_with_a_site_link(self):
        base = self.start("--build", "7", "--version", "2.4.0", "--minimum", "3")
        with urllib.request.urlopen(base + "/downloads/linux/latest.json") as reply:
            document = json.load(reply)
        self.assertEqual(document["build"], 7)
        self.assertEqual(document["minimum_supported_build"], 3)
        self.assertEqual(document["download_url"], "https://tavix.app/Tavix-2.4.0-build7.deb")
        self.assertEqual(set(document), {"version", "build", "notes", "minimum_supported_build", "download_url"})

    def test_other_paths_and_broken_manifest(self):
        base = self.start("--build", "7", "--broken")
        with self.assertRaises(urllib.error.HTTPError) as missing:
            urllib.request.urlopen(base + "/downloads/mac/latest.json")
        self.assertEqual(missing.exception.code, 404)
        with urllib.request.urlopen(base + "/downloads/linux/latest.json") as reply:
            with self.assertRaises(json.JSONDecodeError):
                json.loads(reply.read())


if __name__ == "__main__":
    unittest.main()
