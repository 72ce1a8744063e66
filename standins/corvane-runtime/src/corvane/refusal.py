"""The refusal every endpoint raises: its message reaches the user unchanged under "error"."""


class BadRequest(Exception):
    """A refusal; its message reaches the user unchanged under "error"."""

    def __init__(self, message, status=400):
        super().__init__(message)
        self.status = status
