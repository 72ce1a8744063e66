"""The test résumés that tests/resumes/make writes with the tools people write résumés with, and
what each one says: its applicant's jobs, school and skills. Both stand-ins' tests read them."""

import os

FOLDER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "resumes")

CONTENT_TYPES = {".pdf": "application/pdf",
                 ".docx": "application/vnd.openxmlformats-officedocument.wordprocessingml.document"}

# file name -> (the tool that wrote it, what the résumé says)
RESUMES = {
    "harper-libreoffice.pdf": ("LibreOffice Writer's PDF export: subset fonts with character maps, each "
                               "run placed on its own, a table row's cells on one baseline, the place after the employer", {
        "name": "Dana Harper", "contact": "Columbus, OH 43215 · dana.harper@example.net · (614) 555-0148",
        "work": [
            {"title": "Senior Data Analyst", "company": "Buckeye Freight Systems", "location": "Columbus, OH",
             "dates": "March 2021 - Present", "start_month": "03", "start_year": "2021",
             "description": "Built the weekly demand forecast in Python and SQL for 40 depots. "
                            "Cut the month-end reporting from three days to four hours."},
            {"title": "Data Analyst", "company": "Scioto Health Partners", "dates": "June 2017 - February 2021",
             "start_month": "06", "start_year": "2017", "end_year": "2021", "end_month": "02",
             "description": "Kept the claims dashboards in Tableau current for the finance team."}],
        "education": [
            {"school": "The Ohio State University", "degree": "Bachelor of Science in Statistics",
             "field_of_study": "Statistics", "dates": "2017", "end_date": "2017"}],
        "skills": ["Python", "SQL", "Tableau", "Forecasting"]}),
    "okafor-word.docx": ("a word processor's DOCX: runs split by formatting, list bullets as numbering, a "
                         "one-line \"Skills: …\"", {
        "name": "Chidi Okafor", "contact": "Pittsburgh, PA · chidi.okafor@example.com · 412-555-0190",
        "work": [
            {"title": "Backend Developer", "company": "Allegheny Transit Labs", "location": "Pittsburgh, PA",
             "dates": "03/2021 - now",
             "start_month": "03", "start_year": "2021",
             "description": "Moved the fare service from cron jobs to a Kafka queue. "
                            "Wrote the Go services behind the rider app's trip planner."},
            {"title": "Software Engineer", "company": "Three Rivers Bank", "location": "Pittsburgh, PA",
             "dates": "08/2018 - 02/2021",
             "start_month": "08", "start_year": "2018", "end_year": "2021", "end_month": "02",
             "description": "Maintained the Java payment gateway and its PostgreSQL schema."}],
        "education": [
            {"school": "Carnegie Mellon University", "degree": "Master of Science in Software Engineering",
             "field_of_study": "Software Engineering", "dates": "2018", "end_date": "2018"}],
        "skills": ["Go", "Java", "Kafka", "PostgreSQL", "Docker"]}),
    "lindqvist-latex.pdf": ("pdfLaTeX: fonts in compressed object streams, words apart by kerning, "
                            "\"2017--2021\" as an en dash, a bitmap bullet, a job's town on a line of its "
                            "own, \"Remote\"", {
        "name": "Ingrid Lindqvist", "contact": "Duluth, MN 55802 ingrid.lindqvist@example.org 218-555-0123",
        "work": [
            {"title": "Mechanical Engineer", "company": "North Shore Turbines", "location": "Duluth, MN",
             "dates": "2021 - Present",
             "start_year": "2021",
             "description": "Designed the blade test rig and its data acquisition in MATLAB. "
                            "Led the fatigue study that certified the 3 MW rotor."},
            {"title": "Design Engineer", "company": "Iron Range Fabrication", "location": "Remote",
             "dates": "2017 - 2021",
             "start_year": "2017", "end_year": "2021",
             "description": "Drew the conveyor frames in SolidWorks for the taconite plants."}],
        "education": [
            {"school": "University of Minnesota Duluth", "degree": "B.S. Mechanical Engineering",
             "field_of_study": "Mechanical Engineering", "dates": "2017", "end_date": "2017"}],
        "skills": ["SolidWorks", "MATLAB", "Finite element analysis", "GD&T"]}),
    "ferreira-enscript.pdf": ("enscript and ps2pdf in a proportional font: each job \"Company -- Title\" above "
                              "\"Town, ST | Mar 2019 - Present\", a blank line between jobs, \"School -- B.S. Field, 2015\"", {
        "name": "OSWALDO FERREIRA-LUND", "contact": "Portland, ME 04101 | (207) 555-0193 | oswaldo.lund@example.com",
        "work": [
            {"title": "Staff Data Engineer", "company": "Casco Bay Logistics", "location": "Portland, ME",
             "dates": "Mar 2019 - Present", "start_month": "03", "start_year": "2019",
             "description": "Kept the warehouse models in dbt tested. Built the freight event pipeline in Python and Kafka."},
            {"title": "Data Analyst", "company": "Penobscot Health", "location": "Bangor, ME",
             "dates": "Jun 2015 - Feb 2019", "start_month": "06", "start_year": "2015", "end_year": "2019",
             "end_month": "02", "description": "Wrote the claims reports in SQL."}],
        "education": [
            {"school": "University of Maine", "degree": "B.S. Mathematics", "field_of_study": "Mathematics",
             "dates": "2015", "end_date": "2015"}],
        "skills": ["Python", "SQL", "Kafka", "dbt", "Airflow"]}),
    "brennan-enscript.pdf": ("enscript and ghostscript's ps2pdf: a monospaced plain-text page, headings "
                             "in capitals, \"Jan 2019 to Present\", a town under the job or after its employer", {
        "name": "MORGAN BRENNAN", "contact": "Dayton, OH 45402 | morgan.brennan@example.com | 937-555-0172",
        "work": [
            {"title": "Registered Nurse", "company": "Miami Valley Medical Center", "location": "Dayton, OH",
             "dates": "Jan 2019 - Present",
             "start_month": "01", "start_year": "2019",
             "description": "Charge nurse for a 24-bed cardiac step-down unit. "
                            "Trained new graduates on the telemetry monitors."},
            {"title": "Staff Nurse", "company": "Kettering Family Clinic", "location": "Kettering, OH",
             "dates": "Aug 2015 - Dec 2018",
             "start_month": "08", "start_year": "2015", "end_year": "2018", "end_month": "12",
             "description": "Ran the clinic\u2019s vaccination days."}],
        "education": [
            {"school": "Wright State University", "degree": "BSN Nursing", "field_of_study": "Nursing",
             "dates": "2015", "end_date": "2015"}],
        "skills": ["Patient assessment", "Telemetry", "Epic EHR", "Wound care"]}),
    "reyes-word-table.docx": ("a word processor's DOCX laid out in table rows: the employer or the title in one "
                              "cell and the dates in the next, the other name on the line below, bullets "
                              "without marks", {
        "name": "Lucia Reyes", "contact": "Nashville, TN 37203 · lucia.reyes@example.com · (615) 555-0134",
        "work": [
            {"title": "Operations Manager", "company": "Cumberland Logistics", "location": "Nashville, TN",
             "dates": "May 2020 - Present",
             "start_month": "05", "start_year": "2020",
             "description": "Ran the night shift of a 300,000 sq ft cross-dock. "
                            "Cut mis-picks by a third with a slotting plan."},
            {"title": "Inventory Analyst", "company": "Music Row Distribution", "location": "Nashville, TN",
             "dates": "Sept 2016 - April 2020",
             "start_month": "09", "start_year": "2016", "end_year": "2020", "end_month": "04",
             "description": "Kept the cycle counts for two warehouses."}],
        "education": [
            {"school": "Belmont University", "degree": "Bachelor of Science in Supply Chain Management",
             "field_of_study": "Supply Chain Management", "dates": "2016", "end_date": "2016"}],
        "skills": ["Warehouse management systems", "Inventory planning", "Excel"]}),
}
# The word processor's own PDF of the DOCX says the same, with a symbol font's bullets.
RESUMES["okafor-word.pdf"] = ("LibreOffice Writer's PDF of the DOCX: symbol-font bullets, a space glyph "
                              "whose code is a space", RESUMES["okafor-word.docx"][1])


def resume_bytes(name):
    with open(os.path.join(FOLDER, name), "rb") as file:
        return file.read()


def content_type(name):
    return CONTENT_TYPES[os.path.splitext(name)[1]]
