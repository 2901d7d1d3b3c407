"""The simulated host's layout: wings by role, each a package with a one-line docstring,
no import circle, and no wing reaching into another's modules."""
import ast
from pathlib import Path

import pytest

PACKAGE = Path(__file__).resolve().parents[2] / "simhost"
WINGS = ("table", "host", "analysis", "cli", "web")


def module_name(path):
    parts = path.relative_to(PACKAGE.parent).with_suffix("").parts
    return ".".join(parts[:-1] if parts[-1] == "__init__" else parts)


def imports(path):
    """The simhost modules `path` imports, as absolute names (a name imported from a package
    is counted as the package)."""
    name = module_name(path)
    package = name if path.name == "__init__.py" else name.rpartition(".")[0]
    found = set()
    for node in ast.walk(ast.parse(path.read_text())):
        if isinstance(node, ast.ImportFrom):
            if node.level:
                base = package.split(".")
                base = base[:len(base) - node.level + 1]
                target = ".".join(base + ([node.module] if node.module else []))
            else:
                target = node.module or ""
            if target.startswith("simhost"):
                found.add(target)
                if not node.module:  # from . import x: x is a module of that package
                    found.update(f"{target}.{a.name}" for a in node.names)
        elif isinstance(node, ast.Import):
            found.update(a.name for a in node.names if a.name.startswith("simhost"))
    return found


MODULES = {module_name(p): p for p in PACKAGE.rglob("*.py")}


def wing(module):
    parts = module.split(".")
    return parts[1] if len(parts) > 1 and parts[1] in WINGS else None


@pytest.mark.parametrize("name", WINGS)
def test_each_wing_is_a_package_with_a_one_line_docstring(name):
    doc = ast.get_docstring(ast.parse((PACKAGE / name / "__init__.py").read_text()))
    assert doc and "\n" not in doc.strip()


def test_no_wing_reaches_into_another_wings_modules():
    """A wing uses another only through the names its package exports."""
    reaching = [(m, t) for m, p in MODULES.items() for t in imports(p)
                if wing(m) and wing(t) and wing(m) != wing(t) and t != f"simhost.{wing(t)}"
                and t not in ("simhost.cli.commands",)]
    assert reaching == []


def test_no_import_circle_between_wings_or_modules():
    edges = {m: {t for t in imports(p) if t in MODULES and t != m} for m, p in MODULES.items()}
    wings = {}
    for m, targets in edges.items():
        for t in targets:
            if wing(m) and wing(t) and wing(m) != wing(t):
                wings.setdefault(wing(m), set()).add(wing(t))

    def circle(graph):
        state = {}

        def visit(node, trail):
            state[node] = "open"
            for nxt in graph.get(node, ()):
                if state.get(nxt) == "open":
                    return trail + [nxt]
                if nxt not in state:
                    found = visit(nxt, trail + [nxt])
                    if found:
                        return found
            state[node] = "done"
            return None
        for node in list(graph):
            if node not in state:
                found = visit(node, [node])
                if found:
                    return found
        return None
    assert circle(wings) is None
    # Within a package, its __init__ gathers the modules' names: an edge into it is no circle.
    own = {m: {t for t in ts if not (MODULES[t].name == "__init__.py" and m.startswith(t + "."))}
           for m, ts in edges.items()}
    assert circle(own) is None


def test_only_the_frontend_command_reaches_the_web_server():
    importers = sorted(m for m, p in MODULES.items() if "simhost.web" in imports(p) and wing(m) != "web")
    assert importers == ["simhost.cli.commands.frontend"]
