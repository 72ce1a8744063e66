"""The company directory, the catalog of postings behind discovery, and the pipeline runs.

Everything here is made up and the same on every run: a directory of companies whose careers pages
are tenants of the applicant-tracking hosts that the fixture site server answers, a few hundred
postings at those companies, and background runs that last a few seconds of the store's clock and
then take effect: discovery adds the postings that match the target roles, scored by the
applicant's skills; tailoring gives the job a résumé; tracking reads nothing.
"""

import datetime
import time

from . import demo, resume_history

RUN_SECONDS = 4  # how long a pipeline run stays "running"
ACTIONS = ("discover", "daily-discover", "tailor-job", "track")
MATCHING_MODE = "title"

_NAMES = ["Acme Analytics", "Blue Harbor", "Cobalt Labs", "Driftwood Health", "Elm Street Bank",
          "Fernway Logistics", "Granite Robotics", "Helix Genomics", "Ironleaf Games", "Juniper Energy",
          "Kestrel Aerospace", "Lumen Learning", "Maple Payments", "Northwind Traders", "Orchard Foods",
          "Pinecrest Media", "Quarry Security", "Redwood Cloud", "Summit Insurance", "Tailspin Toys",
          "Umber Retail", "Vantage Maps", "Willow Travel", "Xylo Audio", "Yardley Motors", "Zephyr Wind",
          "Aster Biotech", "Birch Legal", "Cedar Devices", "Dune Mobility", "Ember Fintech", "Fjord Data",
          "Glacier Storage", "Harbor Freight Lines", "Indigo Design", "Jade Semiconductors"]
_INDUSTRIES = ["Software", "Health care", "Finance", "Logistics", "Energy", "Media", "Retail", "Hardware"]
_ROLES = [
    ("Software Engineer", ["C++", "Python", "SQL"]),
    ("Backend Engineer", ["Go", "Python", "PostgreSQL"]),
    ("Data Analyst", ["SQL", "Python", "Tableau"]),
    ("Data Scientist", ["Python", "Statistics", "SQL"]),
    ("Frontend Engineer", ["TypeScript", "React", "CSS"]),
    ("Site Reliability Engineer", ["Kubernetes", "Linux", "Go"]),
    ("Product Manager", ["Roadmaps", "Analytics", "SQL"]),
    ("Product Designer", ["Figma", "Prototyping", "Research"]),
    ("Machine Learning Engineer", ["Python", "PyTorch", "C++"]),
]
_CITIES = ["Denver, CO", "Austin, TX", "Remote, US", "Chicago, IL", "Seattle, WA", "New York, NY"]
_HOSTS = [  # (ats, careers page, posting address) on hosts the fixture site server answers
    ("greenhouse", "http://boards.greenhouse.io/{slug}", "http://boards.greenhouse.io/{slug}/jobs/{number}"),
    ("lever", "http://jobs.lever.co/{slug}", "http://jobs.lever.co/{slug}/{number}"),
    ("ashby", "http://jobs.ashbyhq.com/{slug}", "http://jobs.ashbyhq.com/{slug}/{number}"),
    ("smartrecruiters", "http://jobs.smartrecruiters.com/{slug}", "http://jobs.smartrecruiters.com/{slug}/{number}"),
]
_SKILLS = sorted({skill for _, skills in _ROLES for skill in skills})


def _slug(name):
    return "".join(c if c.isalnum() else "-" for c in name.lower()).strip("-")


def companies():
    """The directory's companies in rank order."""
    listed = []
    for rank, name in enumerate(_NAMES, start=1):
        slug = _slug(name)
        ats, careers, _ = _HOSTS[rank % len(_HOSTS)]
        collections = [tag for tag, every in (("us-h1b-sponsor", 2), ("yc", 5), ("fortune500", 7),
                                              ("bigtech", 11), ("mag7", 13)) if rank % every == 0]
        company = {"slug": slug, "name": name, "rank": rank,
                   "tagline": "%s for teams that ship." % _INDUSTRIES[rank % len(_INDUSTRIES)],
                   "industries": [_INDUSTRIES[rank % len(_INDUSTRIES)]], "collections": collections,
                   "ats": ats, "has_job_count": rank % 9 != 0, "job_count": 4 + rank % 9,
                   "is_greenhouse": ats == "greenhouse", "is_featured": rank <= 8,
                   "careers_url": careers.format(slug=slug)}
        if rank % 4:
            company["hq_country"] = "United States"
        listed.append(company)
    return listed


def directory(now):
    listed = companies()
    return {"companies": listed,
            "summary": {"shown": len(listed), "catalog_total": len(listed),
                        "greenhouse": sum(1 for c in listed if c["is_greenhouse"]),
                        "h1b_sponsors": sum(1 for c in listed if "us-h1b-sponsor" in c["collections"]),
                        "yc_companies": sum(1 for c in listed if "yc" in c["collections"]),
                        "open_jobs": sum(c["job_count"] for c in listed)},
            "updated_at": _stamp(now)}


def postings(now):
    """The catalog behind discovery: every company's open roles, posted in the last three weeks."""
    found = []
    for company in companies():
        rank = company["rank"]
        _, _, address = _HOSTS[rank % len(_HOSTS)]
        for index in range(company["job_count"]):
            title, skills = _ROLES[(rank + index) % len(_ROLES)]
            number = 4000000 + rank * 1000 + index
            url = address.format(slug=company["slug"], number=number)
            posted = datetime.datetime.fromtimestamp(now, datetime.timezone.utc) - datetime.timedelta(days=(rank + index) % 21)
            found.append(demo._job("discovered-%s-%d" % (company["slug"], index), url, url, title, company["name"],
                                   company["ats"].capitalize(), strategy="discover", state="discovered",
                                   location=_CITIES[(rank + index) % len(_CITIES)],
                                   description="%s at %s, working with %s." % (title, company["name"], ", ".join(skills)),
                                   skills=skills, posted_at=posted.date().isoformat(),
                                   discovered_at=_stamp(now)))
    return found


def applicant_skills(applicant):
    """The applicant's skills: those its résumé lists, then the catalog skills its title and work
    history name as words (PostgreSQL names no SQL)."""
    text = " ".join([applicant.context.get("current_title", "")] +
                    [entry.get("description", "") + " " + entry.get("title", "")
                     for entry in applicant.history.get("work", [])])
    return list(applicant.skills) + resume_history.matched_skills(_SKILLS, {"description": text})


def score(job, skills):
    """A fit score from 0 to 10: five for the role, plus the skills of the applicant's that the
    posting matches (resume_history.matched_skills)."""
    shared = resume_history.matched_skills(skills, job)
    return min(10, 5 + 2 * len(shared)), shared


def matching(now, roles, slugs=None, limit=None):
    """The postings whose title holds one of the roles (every posting without roles), at the given
    companies when slugs are given."""
    wanted = [r.lower() for r in roles if r.strip()]
    names = None if not slugs else {c["name"] for c in companies() if c["slug"] in slugs}
    found = [job for job in postings(now)
             if (names is None or job["company"] in names)
             and (not wanted or any(role in job["title"].lower() or job["title"].lower() in role for role in wanted))]
    return found[:limit] if limit else found


def _stamp(now):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(now))


class Pipeline:
    """The one background run of the service at a time, and the daily discovery's state."""

    def __init__(self, clock):
        self.clock = clock
        self.run = None
        self.target_roles = ["Software Engineer", "Data Analyst"]
        self.last_completed_at = None
        self.last_result = None
        self.next_pid = 41000

    def start(self, action, options):
        if self.run and self.run["state"] == "running":
            return None
        self.next_pid += 1
        now = self.clock()
        self.run = {"state": "running", "action": action, "pid": self.next_pid, "started_at": _stamp(now),
                    "log_path": "/tmp/corvane-%s-%d.log" % (action, self.next_pid), "_started": now,
                    "_options": options}
        if options.get("scope_label") is not None:
            self.run["scope_label"] = options["scope_label"]
        if options.get("company_slugs") is not None:
            self.run["company_count"] = len(options["company_slugs"])
        elif action in ("discover", "daily-discover"):
            self.run["company_count"] = len(_NAMES)
        if options.get("job_url") is not None:
            self.run["job_url"] = options["job_url"]
        return self.public()

    def due(self):
        """The running run when its time is up (the caller applies it and calls finish)."""
        run = self.run
        return run if run and run["state"] == "running" and self.clock() - run["_started"] >= RUN_SECONDS else None

    def finish(self, run, ok):
        """Ends `run`, if it is still the current run (another may have ended it and started the next)."""
        if run is not self.run or run["state"] != "running":
            return
        now = self.clock()
        self.run.update(state="completed" if ok else "failed", finished_at=_stamp(now), exit_code=0 if ok else 1)

    def public(self):
        if not self.run:
            return {"state": "idle"}
        return {key: value for key, value in self.run.items() if not key.startswith("_")}

    def status(self):
        status = {"target": 50, "priority": ["us-h1b-sponsor"], "countries": ["US"], "posted_within_days": 14,
                  "scan_all": False, "matching_mode": MATCHING_MODE, "target_roles": list(self.target_roles),
                  "schedule": ["06:00", "18:00"],
                  "scheduler": {"owner": "corvane", "installed": True, "enabled": True, "schedule": ["06:00", "18:00"],
                                "next_run": _stamp(self._next_run()), "timezone": "UTC"}}
        if self.last_completed_at:
            status["last_completed_at"] = self.last_completed_at
            status["last_result"] = self.last_result
        return status

    def _next_run(self):
        now = self.clock()
        day = now - now % 86400
        for hour in (6, 18, 30):
            if day + hour * 3600 > now:
                return day + hour * 3600
        return now
