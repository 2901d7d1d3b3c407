import sys

from .cli import PROG, main

sys.exit(main(prog=PROG))
