"""The demo applicant's queue, profile and applicant context: the demo queue is given to the demo
applicant's accounts only (a demo account of the cloud, and the service run without a cloud).

Every job points at a made-up tenant of a real applicant-tracking domain; the fixture site server
serves those hosts from fixtures/sites/<host>/ through its proxy.
"""

import copy
import datetime

GUIDED = "The application may assist on this site; you review and submit."


def _job(job_id, url, target_url, title, company, site, **extra):
    host = target_url.split("/")[2]
    job = {
        "id": job_id,
        "url": url,
        "target_url": target_url,
        "title": title,
        "company": company,
        "site": site,
        "strategy": "ats_feed",
        "state": "scored",
        "has_resume": False,
        "has_cover_letter": False,
        "discovered_at": None,  # dated when the queue is handed out
        "posted_at": None,
        "policy": {"mode": "guided", "host": host, "reason": GUIDED},
    }
    job.update(extra)
    return job


DEMO_JOBS = [
    _job("demo-workday-1",
         "http://northwind.wd5.myworkdayjobs.com/en-US/External/job/Denver-CO/Senior-Software-Engineer_R-10231",
         "http://northwind.wd5.myworkdayjobs.com/en-US/External/job/Denver-CO/Senior-Software-Engineer_R-10231/apply",
         "Senior Software Engineer", "Northwind Traders", "Workday",
         location="Denver, CO", salary="$150,000 - $180,000", fit_score=9,
         score_reasoning="Strong match on C++ and distributed systems.",
         description="Build the order platform.", has_resume=True,
         matched_skills=["C++", "Python", "SQL"], skill_match_count=3),
    _job("demo-smartrecruiters-1",
         "http://jobs.smartrecruiters.com/Contoso/744000012345678-data-analyst",
         "http://jobs.smartrecruiters.com/Contoso/744000012345678-data-analyst/apply",
         "Data Analyst", "Contoso", "SmartRecruiters",
         location="Remote, US", fit_score=7, description="Own the weekly metrics."),
    _job("demo-greenhouse-1",
         "http://boards.greenhouse.io/fabrikam/jobs/4012345",
         "http://boards.greenhouse.io/fabrikam/jobs/4012345#app",
         "Backend Engineer", "Fabrikam", "Greenhouse",
         location="Austin, TX", fit_score=8, state="ready_to_apply", has_resume=True),
    _job("demo-oracle-1",
         "http://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/2044",
         "http://eeho.fa.us2.oraclecloud.com/hcmUI/CandidateExperience/en/sites/CX_1/job/2044/apply/email",
         "Platform Engineer", "Litware", "Oracle",
         location="Chicago, IL", state="needs_human",
         needs_human_reason="The site asks for an e-mail code.",
         needs_human_instructions="Open the application and enter the code from your inbox."),
    _job("demo-lever-1",
         "http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90",
         "http://jobs.lever.co/tailspin/5d1f0c2e-7a41-4d8e-9f3a-2b6c8e1d4a90/apply",
         "Site Reliability Engineer", "Tailspin Toys", "Lever",
         location="Remote, US", state="archived"),
]

# The demo queue's job ids: a job of them that names no account was given out by an older stand-in
# as the demo queue.
DEMO_JOB_IDS = frozenset(job["id"] for job in DEMO_JOBS)

# The full descriptions that a job's detail adds to its listing, by job id: long enough to tailor the
# résumé for (tailoring asks for a full description).
DEMO_FULL_DESCRIPTIONS = {
    "demo-greenhouse-1":
        "Fabrikam is hiring a Backend Engineer to design and run the services behind its order and billing "
        "platform. You will build APIs in Python and Go, own PostgreSQL schemas and queues, and keep "
        "deployments healthy with the on-call rotation.",
    "demo-workday-1":
        "Northwind Traders is looking for a Senior Software Engineer to build its order platform: low-latency "
        "services in C++ and Python over SQL stores, the tooling around them, and the design reviews that "
        "keep a distributed system simple to run.",
    "demo-smartrecruiters-1":
        "Contoso's analytics team needs a Data Analyst to own the weekly metrics: model the data in SQL, build "
        "the dashboards leaders read every Monday, and explain what moved and why to product and finance.",
    "demo-oracle-1":
        "Litware is hiring a Platform Engineer in Chicago to run its Kubernetes clusters and the CI/CD pipelines "
        "on top of them, automate infrastructure with Terraform, and help product teams ship safely.",
    "demo-lever-1":
        "Tailspin Toys wants a Site Reliability Engineer to keep its storefront fast during launches: own the "
        "service-level objectives, the alerting and the incident reviews, and automate the toil away.",
}

# Fit scores are whole numbers from 0 to 10; 8 and above is a high match.
HIGH_SCORE = 8


def keyword_score(job):
    """The stand-in's deterministic fit score of a job it scores: 5 to 10."""
    return 5 + len(job.get("url", "")) % 6


DEMO_PROFILE = {
    "name": "Avery Quinn",
    "location": "Denver, CO",
    "email_configured": True,
    "phone_configured": True,
    "resume_ready": True,
}

# The applicant context the answer planner reads its values from.
DEMO_CONTEXT = {
    "first_name": "Avery",
    "last_name": "Quinn",
    "full_name": "Avery Quinn",
    "email": "avery.quinn@example.com",
    "phone": "+1 303 555 0142",
    "city": "Denver",
    "state": "Colorado",
    "country": "United States",
    "postal_code": "80202",
    "address": "1200 Larimer St",
    "linkedin": "https://www.linkedin.com/in/avery-quinn-example",
    "website": "https://averyquinn.example",
    "work_authorization": "Yes",
    "sponsorship": "No",
    "salary": "165000",
    "notice_period": "Two weeks",
    "current_company": "Adventure Works",
    "current_title": "Software Engineer",
    "referral_source": "Company careers site",
}

# The skills listed on the demo résumé, for a site's skills prompt.
DEMO_SKILLS = ["Python", "Golang", "AWS"]

DEMO_HISTORY = {
    "work": [
        {"title": "Software Engineer", "company": "Adventure Works", "dates": "2021 - present",
         "start_month": "03", "start_year": "2021",
         "description": "Order routing services in C++ and Python."},
        {"title": "Junior Developer", "company": "Blue Yonder Airlines", "dates": "2018 - 2021"},
    ],
    "education": [
        {"school": "University of Colorado", "degree": "B.S. Computer Science",
         "field_of_study": "Computer Science", "dates": "2014 - 2018"},
    ],
}


def demo_jobs(now=None):
    """The demo queue, dated relative to `now` so that it stays recent: posted two weeks ago and
    found three days later, well inside the app's default age filter."""
    now = now or datetime.datetime.now(datetime.timezone.utc)
    posted = (now - datetime.timedelta(days=14)).replace(hour=9, minute=0, second=0, microsecond=0)
    jobs = copy.deepcopy(DEMO_JOBS)
    for job in jobs:
        if job["posted_at"] is None:
            job["posted_at"] = posted.date().isoformat()
        if job["discovered_at"] is None:
            job["discovered_at"] = (posted + datetime.timedelta(days=3)).strftime("%Y-%m-%dT%H:%M:%SZ")
    return jobs
