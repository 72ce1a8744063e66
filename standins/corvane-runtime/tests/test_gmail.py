"""The stand-in's Gmail endpoints: the made-up inbox, the verification switch and the resolution of
activation links and codes."""

import unittest

import support


class GmailTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.service = support.Service()

    @classmethod
    def tearDownClass(cls):
        cls.service.close()

    def test_inbox_counts_its_classified_messages(self):
        status, inbox = self.service.call("GET", "/api/gmail/inbox")
        self.assertEqual(status, 200)
        self.assertEqual(inbox["summary"]["total"], len(inbox["messages"]))
        self.assertEqual(sum(inbox["summary"]["classifications"].values()), len(inbox["messages"]))
        for message in inbox["messages"]:
            for key in ("id", "company", "subject", "snippet", "body", "classification", "summary", "action", "job_url"):
                self.assertIsInstance(message[key], str, key)
            self.assertNotIn("verification", message)

    def test_resolution_needs_the_switch_and_finds_links_and_codes(self):
        workday = "https://northwind.wd5.myworkdayjobs.com/en-US/careers/login"
        self.service.call("POST", "/api/gmail/verification/settings", {"enabled": False, "recipient": "a@example.com"})
        status, _ = self.service.call("POST", "/api/gmail/verification/resolve",
                                      {"expected_url": workday, "recipient": "a@example.com"})
        self.assertEqual(status, 400)
        status, settings = self.service.call("POST", "/api/gmail/verification/settings",
                                             {"enabled": True, "recipient": "a@example.com"})
        self.assertEqual((status, settings), (200, {"verification_available": True}))
        cases = [
            ("workday link", workday, {"url": "https://northwind.wd5.myworkdayjobs.com/en-US/careers/activate/NW-ACT-4821-7F3K9Q2M"}),
            ("employer code", "https://jobs.smartrecruiters.example/Contoso/743999", {"code": "318406"}),
        ]
        for name, url, expected in cases:
            with self.subTest(name):
                status, reply = self.service.call("POST", "/api/gmail/verification/resolve",
                                                  {"expected_url": url, "recipient": "a@example.com",
                                                   "requested_after": 1.5})
                self.assertEqual(status, 200)
                self.assertTrue(reply["found"])
                for key, value in expected.items():
                    self.assertEqual(reply[key], value)
        status, reply = self.service.call("POST", "/api/gmail/verification/resolve",
                                          {"expected_url": "https://unknown.example/", "recipient": "a@example.com",
                                           "list_choices": True})
        self.assertEqual((status, reply["found"], reply["choices"]), (200, False, []))


if __name__ == "__main__":
    unittest.main()
