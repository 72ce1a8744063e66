"""Stand-in for the Corvane local service.

A small, deterministic HTTP service on the loopback interface that answers the requests the Tavix
desktop application sends to its local service: health, cloud session, the job queue, preparation
runs and saved reviews, and the assist calls. Standard library only.
"""

VERSION = "0.1.0"
