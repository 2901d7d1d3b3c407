"""Recording stand-in for the host's live statistics window (see fakehost)."""
import fakehost

globals().update(fakehost.stand_ins(__name__))
del fakehost
