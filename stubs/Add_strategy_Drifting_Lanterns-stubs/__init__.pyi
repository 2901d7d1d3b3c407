# Types of the Add_strategy_Drifting_Lanterns extension module.
import os as os
import sys as sys

def add_code_after_line(file_path: str, code_to_add: str, target_line: str) -> None: ...
def add_code_after_two_lines(file_path: str, code_to_add: str, target_line: str) -> None: ...
def add_code_after_three_lines(file_path: str, code_to_add: str, target_line: str) -> None: ...

code1: str
code2: str
code3: str
code4: str
base_path: str
file_path_html: str
file_path_js: str
