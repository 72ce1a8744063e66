"""A job added by its address takes its title, company, place and description from its posting page,
read through the fixture sites' proxy; a page that cannot be read leaves the job as its address."""

import http.server
import os
import socket
import threading
from pathlib import Path
from urllib.parse import urlsplit
import unittest
from unittest import mock

import support  # noqa: F401 (puts the stand-in's source on the path)
from corvane import posting

POSTING = """<!doctype html><html><head><title>Platform Engineer - Harbor Labs Careers</title>
<style>p { color: red }</style><script>var apply = "not text";</script></head>
<body><header>Harbor Labs Careers</header><main><h1>Platform Engineer</h1>
<div>Remote · R-20001</div><p><a href="/jobs/1/apply/">Apply</a></p>
<p>Run the platform: Linux, Go &amp; Python.</p><ul><li>Kubernetes</li><li>Five years</li></ul>
<form><label>Email</label><input name="email"></form></main></body></html>"""


class Proxy(http.server.BaseHTTPRequestHandler):
    """A plain-http proxy standing for the fixture sites: it answers the absolute address it is asked."""

    pages = {}

    def do_GET(self):  # noqa: N802 (the handler's own name)
        page = self.pages.get(self.path)
        if page is None:
            self.send_error(404)
            return
        status, kind, body, *headers = page
        self.send_response(status)
        self.send_header("Content-Type", kind)
        for name, value in (headers[0] if headers else {}).items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


SITES = Path(support.RUNTIME).parent.parent / "fixtures" / "sites"


class FixtureSitesProxy(http.server.BaseHTTPRequestHandler):
    """A plain-http proxy answering from the fixture job sites' folders, as their server does."""

    def do_GET(self):  # noqa: N802 (the handler's own name)
        address = urlsplit(self.path)
        file = (SITES / address.hostname / address.path.lstrip("/")).resolve()
        if file.is_dir():
            file = file / "index.html"
        if SITES.resolve() not in file.parents or not file.is_file():
            self.send_error(404)
            return
        body = file.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class FixturePostingsTest(unittest.TestCase):
    """Every family's fixture posting, added by its address or its application's, reads as what it
    says: the facts its JSON-LD, og: tags and headings carry."""

    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FixtureSitesProxy)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.env = {"TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:%d" % cls.server.server_address[1]}

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_each_familys_posting_gives_its_company_title_place_and_description(self):
        cases = [  # (address added, title, company, place, words of the description)
            ("http://job-boards.greenhouse.io/acmerobotics/jobs/4455667", "Robotics Software Engineer",
             "Acme Robotics", "Pittsburgh, PA", "motion planning"),
            ("http://boards.greenhouse.io/fabrikam/jobs/4012345#app", "Backend Engineer", "Fabrikam", "Austin, TX",
             "Fabrikam's storefront"),
            ("http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90/apply", "Site Reliability Engineer",
             "Tailspin Toys", "Remote, US", "service-level objectives"),
            ("http://northwind.wd5.myworkdayjobs.com/en-US/External/job/Denver-CO/Senior-Software-Engineer_R-10231/apply",
             "Senior Software Engineer", "Northwind Traders", "Denver, CO", "order platform"),
            ("http://tavix-test.wd5.myworkdayjobs.com/en-US/careers/job/Remote/Platform-Engineer_R-20001/apply/",
             "Platform Engineer", "Tavix Test", "Remote", "Kubernetes in production"),
            ("http://jobs.smartrecruiters.com/Contoso/744000012345678-data-analyst/apply", "Data Analyst", "Contoso",
             "Remote, US", "weekly metrics"),
            ("http://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/2044/apply/email",
             "Platform Engineer", "Litware", "Chicago, IL", "Terraform"),
            ("http://jobs.ashbyhq.com/acme-analytics/5f3c8a2e-6b1d-4c8e-9f0a-2d7e1b4c9a13/application",
             "Analytics Engineer", "Acme Analytics", "Columbus, Ohio", "dbt models"),
            ("http://tavix-test.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX/job/2/apply/email/",
             "Data Engineer", "Tavix Test", "Remote", "streaming jobs"),
            ("http://jobs.lever.co/northwind/8b2f4c1a-3e5d-4f7a-9c0b-1d2e3f4a5b6c/apply", "Senior Backend Engineer",
             "Northwind Traders", "Remote", "event streams"),
            ("http://careers.tavix-test-phenom.test/global/en/job/PH-7001/", "Customer Success Manager", "Tavix Test",
             "Chicago, Illinois", "renewals"),
            ("http://careers-acmeanalytics.icims.com/jobs/5521/senior-data-analyst/job", "Senior Data Analyst",
             "Acme Analytics", "Denver, CO", "product metrics layer"),
            # The employer in the posting's microdata where the page title names the site; the place an
            # element gives as its attribute.
            ("http://jobs.smartrecruiters.com/SonoranSystems/744000099887766-firmware-engineer", "Firmware Engineer",
             "Sonoran Systems", "Tucson, AZ, United States", "field controller"),
            # The place after its label: in a list of the posting's facts, or under a heading of its own.
            ("http://mesa.fa.us6.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/30412/apply/email",
             "Embedded Software Engineer", "Mesa Grid Works", "Tucson, AZ, United States", "battery-powered"),
            ("http://jobs.ashbyhq.com/copperline-labs/8f3c2a10-5b7e-4d21-9a44-2e6b1c0d9f35/application",
             "Embedded Firmware Engineer", "Copperline Labs", "Tucson, AZ (Hybrid)", "LoRa stacks"),
            # A tenant whose page its script draws: what it serves for search engines.
            ("http://bluecrest.wd3.myworkdayjobs.com/en-US/Bluecrest_External/job/Tucson-AZ/Embedded-Systems-Engineer_JR-2207/apply",
             "Embedded Systems Engineer", "Bluecrest", "Tucson, AZ", "solar inverters"),
            # The requisition's id beside the place is no part of it.
            ("http://northwind.wd5.myworkdayjobs.com/en-US/External/job/Boulder-CO/Platform-Engineer_R-10240/apply/",
             "Platform Engineer", "Northwind Traders", "Boulder, CO", "deployment platform"),
            # A page that names its employer only in its header, as whose careers it shows, and states
            # neither a place nor a description.
            ("http://career5.successfactors.eu/career", "Warehouse Operations Lead", "Acme Analytics", None, None),
            # The employer between the job and the platform in the page title; the place the first of
            # the posting's facts under its heading.
            ("http://jobs.smartrecruiters.com/BellhavenLogistics/744000083307251-data-platform-engineer",
             "Data Platform Engineer", "Bellhaven Logistics", "Raleigh, North Carolina, United States",
             "3,000 shippers"),
            ("http://trelawnhealth.fa.em3.oraclecloud.com/hcmUI/CandidateExperience/en/sites/TrelawnCareers/job/5507",
             "Data Platform Engineer", "Trelawn Health", "Raleigh, NC, United States", "streaming data platform"),
        ]
        for address, title, company, place, words in cases:
            with self.subTest(address):
                found = posting.read(address, self.env)
                self.assertEqual((found.get("title"), found.get("company"), found.get("location")),
                                 (title, company, place))
                if words is None:
                    self.assertNotIn("description", found)
                    continue
                self.assertIn(words, found.get("description", ""))
                # Long enough for the application to tailor a résumé for (it asks for 100 characters).
                self.assertGreaterEqual(len(found["description"]), 100)

    def test_each_card_names_the_employer_and_place_its_posting_states(self):
        cases = [  # (address added, title, company, place)
            # Boards drawn by their script from the state the page carries: a script's literal, a JSON state.
            ("http://jobs.ashbyhq.com/cindervale/2a9d5e71-c4b8-4f36-9e0a-7b3f1d6c8e52/application",
             "Platform Engineer, Data Orchestration", "Cindervale Energy", "Raleigh-Durham"),
            ("http://jobs.ashbyhq.com/marrowgate/f47b0d23-9c5e-4a18-b2f6-1d8e3a7c9b05",
             "Senior Software Engineer, Data Infrastructure", "Marrowgate", "Remote (US)"),
            ("http://job-boards.greenhouse.io/saltmarsh/jobs/8124407", "Senior Data Platform Engineer", "Saltmarsh Bio",
             "Raleigh, NC (Hybrid)"),
            # The place in the page title's words; the site's words and the requisition's number around a
            # title (the page draws its place by its script alone: none is read).
            ("http://careers-briarwood.icims.com/jobs/5127/data-platform-engineer/job", "Data Platform Engineer",
             "Briarwood Health", "Raleigh, NC"),
            ("http://career19.successfactors.com/career?career_ns=job_listing&career_job_req_id=4471",
             "Data Platform Engineer", "Larkspur Utilities", None),
            ("http://jobs.smartrecruiters.com/LumenfieldRobotics/oneclick-ui/publication/6f1d2c3a-9b7e-4e51-a2d4-5c0b8e1f7a93",
             "Data Platform Engineer", "Lumenfield Robotics", None),
            # The place among the posting's facts on one line; a page title that names the place between
            # the job and the employer, a line that names the requisition beside the place.
            ("http://jobs.ashbyhq.com/fernhollow/b71e4c09-2d3a-4f6e-8a51-90c7d2e6f4ab", "Data Platform Engineer",
             "Fernhollow Bio", "Raleigh, NC (Hybrid)"),
            ("http://careers.quillfeather-energy.test/us/en/job/QFEUS2290/Data-Platform-Engineer", "Data Platform Engineer",
             "Quillfeather Energy", "Raleigh, North Carolina, United States"),
        ]
        for address, title, company, place in cases:
            with self.subTest(address):
                found = posting.read(address, self.env)
                self.assertEqual((found.get("title"), found.get("company"), found.get("location")),
                                 (title, company, place))

    def test_a_job_added_by_its_application_address_can_be_tailored(self):
        routes, _, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        address = "http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90/apply"
        with mock.patch.dict(os.environ, self.env):
            added = routes.add_job({"url": address})["job"]
        self.assertEqual((added["url"], added["title"], added["company"], added["location"]),
                         (address, "Site Reliability Engineer", "Tailspin Toys", "Remote, US"))
        self.assertIn("incident reviews", routes.job_detail({"url": address})["job"]["full_description"])


class PageReadingTest(unittest.TestCase):
    """Pages without JSON-LD, as some tenants of each family serve them: the page title, og: tags,
    headings and the elements the family names as the place."""

    def test_what_each_kind_of_page_says_without_json_ld(self):
        cases = [
            ("a board page whose title names the job and the employer, its place in a named element",
             '<title>Job Application for Field Robotics Technician at Brightline Robotics</title>'
             '<div class="job__header"><h1>Field Robotics Technician</h1><div class="job__location">Toledo, OH</div></div>'
             '<div class="job__description"><p>Service the fleet across northern Ohio.</p></div>',
             {"title": "Field Robotics Technician", "company": "Brightline Robotics", "location": "Toledo, OH",
              "description": "Service the fleet across northern Ohio."}),
            ("a page title that names the employer first, its heading an h2",
             '<title>Brightline - Support Engineer</title><div class="posting-headline"><h2>Support Engineer</h2>'
             '<div class="posting-categories"><div class="posting-category location">Akron, OH</div></div></div>'
             '<div class="section"><div>Answer the hard tickets.</div></div>',
             {"title": "Support Engineer", "company": "Brightline", "location": "Akron, OH",
              "description": "Support Engineer\nAnswer the hard tickets."}),
            ("a page drawn by its script: its og: tags",
             '<head><title>Workday</title><meta property="og:title" content="Payroll Specialist">'
             '<meta property="og:site_name" content="Buckeye Mutual">'
             '<meta property="og:description" content="Run payroll for 4,000 people."></head><body><div id="root"></div>',
             {"title": "Payroll Specialist", "company": "Buckeye Mutual", "description": "Run payroll for 4,000 people."}),
            ("a page title that names the site as careers at the employer",
             '<title>Welding Inspector in Dayton, OH | Careers at Miami Valley Steel</title>'
             '<h1 class="iCIMS_Header">Welding Inspector</h1><div class="iCIMS_JobContent"><p>Inspect every seam.</p></div>',
             {"title": "Welding Inspector", "company": "Miami Valley Steel", "location": "Dayton, OH",
              "description": "Inspect every seam."}),
            ("a damaged JSON-LD block beside a good one",
             '<script type="application/ld+json">{"@type": "JobPosting", </script>'
             '<script type="application/ld+json">{"@graph": [{"@type": "Organization", "name": "x"},'
             ' {"@type": "JobPosting", "title": "Welder", "hiringOrganization": "Lake Erie Works",'
             ' "jobLocation": [{"address": {"addressLocality": "Sandusky", "addressRegion": "OH"}},'
             ' {"address": {"addressLocality": "Lorain", "addressRegion": "OH"}}], "description": "Weld &lt;b&gt;hulls&lt;/b&gt;."}]}'
             '</script><h1>Welder (2nd shift)</h1>',
             {"title": "Welder", "company": "Lake Erie Works", "location": "Sandusky, OH; Lorain, OH",
              "description": "Weld hulls."}),
        ]
        for name, page, expected in cases:
            with self.subTest(name):
                self.assertEqual(posting.parse(page), expected)

    def test_the_employer_and_the_place_as_a_person_reads_them(self):
        posting_text = '<div class="description"><p>Keep the members\' ledgers.</p></div>'
        cases = [  # (what the page does, the page, its address, the (company, location) read)
            ("a page title that names the site, og:site_name the employer",
             '<title>Rio Grande Credit Union Teller | SmartRecruiters</title>'
             '<meta property="og:site_name" content="Rio Grande Credit Union"><h1>Teller</h1>',
             "https://jobs.smartrecruiters.com/RioGrande/1-teller", ("Rio Grande Credit Union", None)),
            ("a page title that names the job, the employer and the site, in that order",
             '<title>Teller | Rio Grande Credit Union | SmartRecruiters</title><h1>Teller</h1>',
             "https://jobs.smartrecruiters.com/RioGrande/1-teller", ("Rio Grande Credit Union", None)),
            ("a page title that names the site and nothing else names the employer",
             '<title>Teller | SmartRecruiters</title><h1>Teller</h1>',
             "https://jobs.smartrecruiters.com/RioGrande/1-teller", ("SmartRecruiters", None)),
            ("the employer's own site, named in its title",
             '<title>Teller - Riogrande Careers</title><h1>Teller</h1>', "https://careers.riogrande.test/jobs/1",
             ("Riogrande", None)),
            ("microdata: the hiring organisation's name and the job's address",
             '<div itemscope itemtype="https://schema.org/JobPosting"><h1 itemprop="title">Teller</h1>'
             '<span itemprop="hiringOrganization" itemscope><span itemprop="name">Rio Grande Credit Union</span></span>'
             '<span itemprop="jobLocation" itemscope><meta itemprop="addressLocality" content="Las Cruces">'
             '<meta itemprop="addressRegion" content="NM"></span></div>', None,
             ("Rio Grande Credit Union", "Las Cruces, NM")),
            ("an element named as the company, beside the title", '<h1 class="app-title">Teller</h1>'
             '<span class="company-name">at Rio Grande Credit Union</span>', None, ("Rio Grande Credit Union", None)),
            ("a location element with its label inside it, after an empty location field of a search form",
             '<form><div class="location"><input name="q"></div></form><h1>Teller</h1>'
             '<div data-automation-id="locations"><dl><dt>locations</dt><dd>Las Cruces, NM</dd></dl></div>', None,
             (None, "Las Cruces, NM")),
            ("a hook naming the place among other words, and a place filter before it",
             '<select class="location-filter"><option>All locations</option></select><h1>Teller</h1>'
             '<li data-ph-at-id="job-location-text">Las Cruces, New Mexico, United States</li>', None,
             (None, "Las Cruces, New Mexico, United States")),
            ("a place after its label in a line of its own",
             '<h1>Teller</h1><p>Location: Las Cruces, NM</p>', None, (None, "Las Cruces, NM")),
            ("a place written by the codes of its country and region",
             '<h1>Teller</h1><dl><dt>Location</dt><dd>US-NM-Las Cruces</dd></dl>', None, (None, "Las Cruces, NM")),
            ("the place as the first of the facts listed under the heading, the others not places",
             '<h1>Teller</h1><ul class="job-meta"><li><span class="job-meta__pin">Las Cruces, NM, United States</span>'
             '</li><li>Posting Dates: 12/01/2026</li><li>Job Id: 5507</li></ul>', None,
             (None, "Las Cruces, NM, United States")),
            ("a place written town and state by name under the heading",
             '<h1>Teller</h1><div class="subtitle"><div>Las Cruces, New Mexico</div><div>Full-time</div></div>',
             None, (None, "Las Cruces, New Mexico")),
            ("the place among the posting's facts on a line, after its team",
             '<h1>Teller</h1><div>Member Services · Las Cruces, NM (Hybrid) · Full time</div>', None,
             (None, "Las Cruces, NM (Hybrid)")),
            ("the requisition's id after its label beside the place",
             '<h1>Teller</h1><li class="job-location">Las Cruces, New Mexico, United States · Job ID RG2290</li>', None,
             (None, "Las Cruces, New Mexico, United States")),
            ("a line under the heading that only looks like a place: the team, not a town",
             '<h1>Teller</h1><p>Member Services, Branch Operations</p>', None, (None, None)),
            ("a header line that names the site beside its word for careers, not a place",
             '<div class="ph-header">Rio Grande Credit Union · Careers</div><h1>Teller</h1>', None,
             ("Rio Grande Credit Union", None)),
        ]
        for name, page, url, (company, place) in cases:
            with self.subTest(name):
                found = posting.parse(page + posting_text, url)
                self.assertEqual((found.get("company"), found.get("location")), (company, place))
                self.assertIn("Keep the members' ledgers.", found.get("description", ""))

    def test_a_cookie_or_consent_notice_is_no_part_of_the_posting(self):
        posting_page = ('<h1>Teller</h1><div>Member Services \u00b7 Las Cruces, NM (Hybrid) \u00b7 Full time</div>'
                        '<div class="description"><p>Keep the members\' ledgers.</p></div>')
        cases = [  # (how the page draws its notice, the page)
            ("a region named as the cookie consent, after the posting",
             posting_page + '<div id="cookie-consent" role="region" aria-label="Cookie consent"><p>This site uses '
             'cookies to improve your experience.</p><button>Accept all</button></div>'),
            ("a bar whose class names it, before the heading, its links a line of dots",
             '<div class="cookie-banner"><p>Rio Grande Credit Union uses cookies</p><p>Cookies \u00b7 Privacy \u00b7 '
             'Accept all</p></div>' + posting_page),
            ("a dialog named by its accessible name, with a label of its own",
             '<div role="dialog" aria-label="Privacy preferences"><p>Location: we keep your region to show '
             'local jobs.</p></div>' + posting_page),
            ("a consent hook of the page's script",
             posting_page + '<section data-testid="gdpr-bar"><h2>Your choices</h2><p>We and our partners store data.'
             '</p></section>'),
        ]
        for name, page in cases:
            with self.subTest(name):
                found = posting.parse(page, "https://careers.riogrande.test/jobs/1")
                self.assertEqual((found.get("title"), found.get("location")), ("Teller", "Las Cruces, NM (Hybrid)"))
                self.assertNotIn("company", found)
                description = found.get("description", "")
                self.assertIn("Keep the members' ledgers.", description)
                for words in ("cookies", "Accept all", "region", "partners", "Your choices"):
                    self.assertNotIn(words, description)

    def test_the_application_under_the_posting_is_no_part_of_its_text(self):
        posting_page = ('<h1>Teller</h1>'
                        '<div class="description"><h2>What you will do</h2><p>Keep the members\' ledgers.</p></div>')
        cases = [  # (how the page opens its application, the page)
            ("a heading and its note over the form",
             '<div class="application--header"><h2 class="section-header">Apply for this job</h2>'
             '<div class="required-note">* indicates a required field</div></div><form><label>Name</label></form>'),
            ("a heading of another level and wording", '<h3>Submit your application</h3><p>Required fields are marked.</p>'),
        ]
        for name, application in cases:
            with self.subTest(name):
                description = posting.parse(posting_page + application).get("description", "")
                self.assertEqual(description, "What you will do\nKeep the members' ledgers.")

    def test_the_posting_in_the_state_a_pages_script_draws_it_from(self):
        loading = '<title>Jobs</title><div id="root">Loading\u2026</div>'
        cases = [  # (what the page carries, the page, what is read)
            ("a script's literal: bare keys, single quotes, a value that is code among them",
             loading + "<script>const F = (x) => x; window.__BOARD = {org: 'rio', orgName: 'Rio Grande Credit Union',"
             " title: 'Teller', fields: [{kind: 'text', label: F('Name')}, {label: 'Location', kind: 'location'}],"
             " location: 'Las Cruces, NM', description: \"<p>Keep the members' ledgers and \\u2018balance\\u2019 "
             "the vault.</p>\", delay: [300, 900],};</script>",
             {"title": "Teller", "company": "Rio Grande Credit Union", "location": "Las Cruces, NM",
              "description": "Keep the members' ledgers and \u2018balance\u2019 the vault."}),
            ("a JSON state: the employer beside the posting, its facts named in snake case",
             loading + '<script>window.__remixContext = {"state": {"loaderData": {"route": {"jobPost": {"id": 8,'
             ' "title": "Teller", "company_name": "Rio Grande Credit Union", "job_post_location": "Las Cruces, NM"}},'
             ' "root": {"organization": {"name": "Elsewhere"}}}}};</script>',
             {"title": "Teller", "company": "Rio Grande Credit Union", "location": "Las Cruces, NM",
              "description": "Loading\u2026"}),
            ("a JSON data block, the employer in the object the posting lies in, the place an address",
             loading + '<script id="__NEXT_DATA__" type="application/json">{"props": {"pageProps": {'
             '"organization": {"name": "Rio Grande Credit Union"}, "posting": {"jobTitle": "Teller", "jobLocation":'
             ' {"address": {"addressLocality": "Las Cruces", "addressRegion": "NM"}}}}}}</script>',
             {"title": "Teller", "company": "Rio Grande Credit Union", "location": "Las Cruces, NM",
              "description": "Loading\u2026"}),
            ("a state that names no place: none is made up",
             loading + "<script>window.__BOARD = {orgName: 'Rio Grande Credit Union', title: 'Teller'};</script>",
             {"title": "Teller", "company": "Rio Grande Credit Union", "description": "Loading\u2026"}),
            ("the page's own heading and place before its state's",
             "<script>var job = {title: 'Old Title', location: 'Elsewhere, TX'};</script><h1>Teller</h1>"
             "<p>Location: Las Cruces, NM</p>",
             {"title": "Teller", "location": "Las Cruces, NM", "description": "Location: Las Cruces, NM"}),
            ("a script's data that is no posting, and one cut off",
             loading + "<script>window.nav = {title: 'Home', items: [1, 2]}; var cut = {title: 'Teller', location: "
             "'Las</script>",
             {"description": "Loading\u2026"}),
        ]
        for name, page, expected in cases:
            with self.subTest(name):
                self.assertEqual(posting.parse(page, "https://jobs.board.test/rio/1"), expected)

    def test_the_job_and_its_place_in_a_page_titles_words(self):
        cases = [  # (the page, what is read)
            ('<title>Teller in Las Cruces, NM | Careers at Rio Grande Credit Union</title>',
             {"title": "Teller", "company": "Rio Grande Credit Union", "location": "Las Cruces, NM"}),
            ('<title>Engineer in Training | Rio Grande Power</title>',
             {"title": "Engineer in Training", "company": "Rio Grande Power"}),
            ('<title>Career Opportunities: Teller (4471)</title><div class="globalHeader"><span class="companyName">'
             'Rio Grande Credit Union</span> <span>Career Opportunities</span></div>',
             {"title": "Teller", "company": "Rio Grande Credit Union"}),
            ('<title>Apply: Teller | Rio Grande Credit Union</title>', {"title": "Teller", "company": "Rio Grande Credit Union"}),
            ('<title>Teller (R-10240) - Rio Grande Credit Union</title>',
             {"title": "Teller", "company": "Rio Grande Credit Union"}),
            ('<title>Welder (2nd shift) - Lake Erie Works</title>', {"title": "Welder (2nd shift)", "company": "Lake Erie Works"}),
            ('<title>Teller - Las Cruces | Rio Grande Credit Union</title><h1>Teller</h1>',
             {"title": "Teller", "company": "Rio Grande Credit Union"}),
            ('<title>Jobs</title>', {}),
        ]
        for page, expected in cases:
            with self.subTest(page):
                found = posting.parse(page + '<div id="root"></div>')
                found.pop("description", None)
                self.assertEqual(found, expected)

    def test_json_ld_as_pages_write_it(self):
        cases = [
            ("names written with HTML character references",
             '<script type="application/ld+json">{"@type": "JobPosting", "title": "R&amp;D Technician &#8211; Sensors",'
             ' "hiringOrganization": {"@type": "Organization", "name": "Hocking &amp; Sons"},'
             ' "jobLocation": {"address": {"addressLocality": "Athens", "addressRegion": "OH"}},'
             ' "description": "Calibrate the line."}</script>',
             {"title": "R&D Technician \u2013 Sensors", "company": "Hocking & Sons", "location": "Athens, OH",
              "description": "Calibrate the line."}),
            ("a description with its line breaks and tabs left in the string",
             '<script type="application/ld+json">{"@type": "JobPosting", "title": "Line Cook",'
             ' "hiringOrganization": "Short North Diner", "description": "Cook breakfast.\n\tClean the grill."}'
             '</script>',
             {"title": "Line Cook", "company": "Short North Diner", "description": "Cook breakfast.\nClean the grill."}),
            ("a block nested deeper than it can be read, beside the page's heading",
             '<script type="application/ld+json">' + '{"@graph": [' * 5000 + '{}' + ']}' * 5000 + '</script>'
             '<h1>Forklift Operator</h1><p>Move pallets.</p>',
             {"title": "Forklift Operator", "description": "Move pallets."}),
        ]
        for name, page, expected in cases:
            with self.subTest(name):
                self.assertEqual(posting.parse(page), expected)

    def test_an_application_address_names_its_posting(self):
        cases = [
            ("http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042/apply/applyManually",
             "http://acme.wd5.myworkdayjobs.com/en-US/External/job/Austin-TX/Software-Engineer_R-10042"),
            ("https://jobs.lever.co/acme/1f2e/apply?lever-source=LinkedIn", "https://jobs.lever.co/acme/1f2e"),
            ("https://jobs.ashbyhq.com/acme/9a8b/application", "https://jobs.ashbyhq.com/acme/9a8b"),
            ("http://jobs.example-careers.test/apply/fill-application.html", None),
            ("https://boards.greenhouse.io/acme/jobs/1", None),
        ]
        for address, expected in cases:
            with self.subTest(address):
                self.assertEqual(posting.posting_address(address), expected)


class PostingTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Proxy)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.env = {"TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:%d" % cls.server.server_address[1]}
        Proxy.pages = {
            "http://careers.harbor.test/jobs/1": (200, "text/html; charset=utf-8", POSTING.encode()),
            "http://careers.harbor.test/feed": (200, "application/json", b"{}"),
            "http://careers.harbor.test/huge": (200, "text/html", b"<p>" + b"x" * (posting.MAX_BYTES + 10)),
        }

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def test_a_posting_page_gives_title_company_place_and_description(self):
        self.assertEqual(posting.read("http://careers.harbor.test/jobs/1", self.env), {
            "title": "Platform Engineer",
            "company": "Harbor Labs",
            "location": "Remote",
            "description": "Run the platform: Linux, Go & Python.\nKubernetes\nFive years",
        })

    def test_a_page_drawn_by_its_script_gives_its_title_and_summary(self):
        page = ('<html><head><meta name="description" content="Acme is hiring a Release Engineer.">'
                "<title>Release Engineer - Acme Analytics</title></head>"
                "<body><script>draw()</script></body></html>")
        self.assertEqual(posting.parse(page), {"title": "Release Engineer", "company": "Acme Analytics",
                                               "description": "Acme is hiring a Release Engineer."})

    def test_what_cannot_be_read_reads_as_nothing(self):
        cases = [
            ("no proxy named", "http://careers.harbor.test/jobs/1", {}),
            ("a missing page", "http://careers.harbor.test/jobs/2", self.env),
            ("not a page", "http://careers.harbor.test/feed", self.env),
            ("a page over the size limit", "http://careers.harbor.test/huge", self.env),
            ("a proxy that is not there", "http://careers.harbor.test/jobs/1",
             {"TAVIX_FIXTURE_SITES_PROXY": "http://127.0.0.1:9"}),
        ]
        for name, url, env in cases:
            with self.subTest(name):
                self.assertEqual(posting.read(url, env), {})

    def test_a_posting_is_read_through_the_proxy_only(self):
        # A loopback listener that a direct fetch would reach; the proxy itself never forwards to it.
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        elsewhere = "ftp://127.0.0.1:%d/jobs/1" % listener.getsockname()[1]
        Proxy.pages["http://careers.harbor.test/moved"] = (302, "text/html", b"", {"Location": elsewhere})
        cases = [
            ("an address that no_proxy names", "http://careers.harbor.test/jobs/1", {"no_proxy": "*"}, "Platform Engineer"),
            ("a redirect to another scheme", "http://careers.harbor.test/moved", {}, None),
        ]
        for name, url, environment, title in cases:
            with self.subTest(name), mock.patch.dict(os.environ, environment):
                self.assertEqual(posting.read(url, self.env).get("title"), title)
                listener.setblocking(False)
                with self.assertRaises(BlockingIOError, msg="the page was fetched directly"):
                    listener.accept()[0].close()

    def test_an_added_job_takes_its_posting_and_a_refresh_reads_one_added_before(self):
        routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        with mock.patch.dict(os.environ, self.env):
            added = routes.add_job({"url": "http://careers.harbor.test/jobs/1"})["job"]
        self.assertEqual((added["title"], added["company"], added["location"]),
                         ("Platform Engineer", "Harbor Labs", "Remote"))
        self.assertIn("Kubernetes", added["full_description"])

        with mock.patch.dict(os.environ, {"TAVIX_FIXTURE_SITES_PROXY": ""}):
            unread = routes.add_job({"url": "http://careers.harbor.test/jobs/1?ref=x"})["job"]
        self.assertNotIn("title", unread)
        Proxy.pages["http://careers.harbor.test/jobs/1?ref=x"] = Proxy.pages["http://careers.harbor.test/jobs/1"]
        with mock.patch.dict(os.environ, self.env):
            detail = routes.job_detail({"url": "http://careers.harbor.test/jobs/1?ref=x"})["job"]
        self.assertEqual(detail["title"], "Platform Engineer")
        stored = [j for j in store.jobs() if j["url"].endswith("?ref=x")][0]
        self.assertIn("Kubernetes", stored["description"])

    def test_a_detail_reads_again_the_posting_of_a_job_that_holds_only_a_line_of_it(self):
        # Added when its page said one line (a posting still being written); the job keeps that line
        # until a detail reads the page again.
        address = "http://careers.harbor.test/jobs/early"
        line = page("Platform Engineer", "Run the platform.")
        full = page("Platform Engineer", "Run the platform that every team at Harbor Labs ships on: Linux hosts, "
                                         "Go and Python services, Kubernetes clusters and the on-call rota.")
        cases = [  # (what the page serves at the detail, the text the detail gives)
            ("the page now says it all", (200, "text/html; charset=utf-8", full.encode()),
             "Run the platform that every team at Harbor Labs ships on: Linux hosts, Go and Python services, "
             "Kubernetes clusters and the on-call rota."),
            ("the page is gone", (404, "text/html", b"")),
            ("the page says even less", (200, "text/html; charset=utf-8", page("Platform Engineer", "Run it.").encode())),
        ]
        for name, served, *said in cases:
            with self.subTest(name):
                routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
                self.addCleanup(folder.cleanup)
                Proxy.pages[address] = (200, "text/html; charset=utf-8", line.encode())
                with mock.patch.dict(os.environ, self.env):
                    added = routes.add_job({"url": address})["job"]
                    self.assertEqual(added["full_description"], "Run the platform.")
                    Proxy.pages[address] = served
                    detail = routes.job_detail({"url": address})["job"]
                expected = said[0] if said else "Run the platform."
                self.assertEqual(detail["full_description"], expected)
                # The queue keeps what the detail read: the next detail and the list show it.
                self.assertEqual([(j["description"], j["title"]) for j in store.jobs() if j["url"] == address],
                                 [(expected, "Platform Engineer")])

    def test_a_detail_reads_again_the_employer_and_place_of_a_job_added_without_them(self):
        # Added when its page named neither (the job took its site's host and no place); a detail
        # reads the page again and the queue keeps what it names.
        address = "http://careers.harbor.test/jobs/unnamed"
        text = ("Run the platform that every team ships on: Linux hosts, Go and Python services, Kubernetes "
                "clusters and the on-call rota.")
        bare = "<html><head><title>Platform Engineer</title></head><body><h1>Platform Engineer</h1><p>%s</p>" % text
        named = ('<html><head><title>Platform Engineer - Harbor Labs Careers</title></head><body><h1>Platform Engineer'
                 '</h1><p>Location: Las Cruces, NM</p><p>%s</p>' % text)
        routes, store, folder = support.in_process(clock=lambda: 1_800_000_000)
        self.addCleanup(folder.cleanup)
        Proxy.pages[address] = (200, "text/html; charset=utf-8", bare.encode())
        with mock.patch.dict(os.environ, self.env):
            added = routes.add_job({"url": address})["job"]
            self.assertEqual((added["company"], added.get("location")), ("careers.harbor.test", None))
            Proxy.pages[address] = (200, "text/html; charset=utf-8", named.encode())
            detail = routes.job_detail({"url": address})["job"]
        self.assertEqual((detail["company"], detail["location"]), ("Harbor Labs", "Las Cruces, NM"))
        self.assertEqual([(j["company"], j["location"]) for j in store.jobs() if j["url"] == address],
                         [("Harbor Labs", "Las Cruces, NM")])


def page(title, text):
    """A posting page of Harbor Labs whose description is `text`."""
    return ("<!doctype html><html><head><title>%s - Harbor Labs Careers</title></head>"
            "<body><main><h1>%s</h1><p>%s</p></main></body></html>" % (title, title, text))


if __name__ == "__main__":
    unittest.main()
