#!/usr/bin/env python3
"""Checks JSON files against a JSON Schema (draft 2020-12).

    check-json-schema.py SCHEMA FILE...          each FILE is one JSON document
    check-json-schema.py --lines SCHEMA FILE...  each line of each FILE is one document ("-": stdin)

Prints every violation with the file, the line and the JSON path; exit status 1 when there was
any, 2 when a file or the schema cannot be read.
"""
import json
import sys

try:
    import jsonschema
except ImportError:
    sys.exit("check-json-schema.py: the Python module jsonschema is missing (Debian: python3-jsonschema)")


def path_of(error):
    return "$" + "".join(f"[{p}]" if isinstance(p, int) else f".{p}" for p in error.absolute_path)


def main(argv):
    lines = argv[:1] == ["--lines"]
    if lines:
        argv = argv[1:]
    if len(argv) < 2:
        sys.exit(__doc__)
    try:
        with open(argv[0], encoding="utf-8") as f:
            schema = json.load(f)
        jsonschema.Draft202012Validator.check_schema(schema)
    except (OSError, ValueError, jsonschema.SchemaError) as e:
        print(f"{argv[0]}: {e}", file=sys.stderr)
        return 2
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0
    documents = 0
    for name in argv[1:]:
        try:
            text = sys.stdin.read() if name == "-" else open(name, encoding="utf-8").read()
        except OSError as e:
            print(f"{name}: {e}", file=sys.stderr)
            return 2
        chunks = [(n + 1, l) for n, l in enumerate(text.splitlines()) if l.strip()] if lines else [(1, text)]
        for line, chunk in chunks:
            try:
                doc = json.loads(chunk)
            except ValueError as e:
                print(f"{name}:{line}: not JSON: {e}")
                failures += 1
                continue
            documents += 1
            for error in sorted(validator.iter_errors(doc), key=lambda e: list(e.absolute_path)):
                print(f"{name}:{line}: {path_of(error)}: {error.message}")
                failures += 1
    if failures == 0:
        print(f"{documents} documents valid")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
