"""The refusal every endpoint raises: its message reaches the user unchanged under "error"."""


class BadRequest(Exception):
    """A refusal; its message reaches the user unchanged under "error"."""

    def __init__(self, message, status=400):
        super().__init__(message)
        self.status = status


def of_cloud_failure(failure):
    """The refusal that brings a failure of the cloud (its message and the cloud's status, if it
    answered) to the user: a session the cloud did not accept is 403, what it did not find 404, and
    every other failure 502."""
    return BadRequest(str(failure), status={401: 403, 404: 404}.get(failure.status, 502))
