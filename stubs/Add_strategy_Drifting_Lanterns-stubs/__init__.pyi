# Types of the Add_strategy_Drifting_Lanterns extension module.
import os as os
import sys as sys
from typing import TypeAlias

_Path: TypeAlias = str | bytes | os.PathLike[str] | os.PathLike[bytes]

# Each reports a failure by a printed line and returns None; none of them raises but for
# a call that does not bind (TypeError), an interrupt or an exit.
def add_code_after_line(file_path: _Path, code_to_add: str, target_line: str) -> None: ...
def add_code_after_two_lines(file_path: _Path, code_to_add: str, target_line: str) -> None: ...
def add_code_after_three_lines(file_path: _Path, code_to_add: str, target_line: str) -> None: ...

code1: str
code2: str
code3: str
code4: str
base_path: str
file_path_html: str
file_path_js: str
