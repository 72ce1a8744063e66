"""Where the service keeps its data, from the environment the application launches it with."""

import os
from collections import namedtuple
from pathlib import Path


# data: CORVANE_DIR, else ~/.corvane; reviews: TAVIX_REVIEW_DIRECTORY, this copy's preparation runs
# and reviews; readonly_reviews: TAVIX_READONLY_REVIEW_DIRECTORY, reviews held by other copies;
# tailored: CORVANE_DOCS_TAILORED_DIR. (A named tuple: the dataclasses module costs more to import
# than the rest of the service's start.)
class Folders(namedtuple("Folders", "data reviews readonly_reviews tailored")):
    __slots__ = ()

    @staticmethod
    def from_environment(env=None):
        env = os.environ if env is None else env
        home = Path(env.get("HOME") or Path.home())
        data = Path(env["CORVANE_DIR"]) if env.get("CORVANE_DIR") else home / ".corvane"
        # An empty review folder means "not given": the service falls back to its own default
        # rather than writing into the working folder.
        reviews = env.get("TAVIX_REVIEW_DIRECTORY") or str(
            data / "application-reviews" / "desktop-v2" / "Tavix")
        readonly = env.get("TAVIX_READONLY_REVIEW_DIRECTORY") or str(data / "application-reviews")
        tailored = env.get("CORVANE_DOCS_TAILORED_DIR") or str(home / ".corvane" / "tailored_resumes")
        return Folders(data=data, reviews=Path(reviews), readonly_reviews=Path(readonly),
                       tailored=Path(tailored))
