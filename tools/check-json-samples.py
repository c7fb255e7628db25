#!/usr/bin/env python3
"""Checks JSON documents that quillorc printed in the tests against the
schemas in docs/schemas: each file SCHEMA.*.json in SAMPLES against
SCHEMA.schema.json, and the order of every object's keys against the order
of the schema's properties (the documents promise a stable order).

    tools/check-json-samples.py SCHEMAS SAMPLES
"""
import json
import os
import sys

import jsonschema


def resolve(schema, root):
    while isinstance(schema, dict) and "$ref" in schema:
        ref = schema["$ref"]
        if not ref.startswith("#/"):
            raise ValueError("only local references: " + ref)
        target = root
        for part in ref[2:].split("/"):
            target = target[part]
        schema = target
    return schema


def order_problems(instance, schema, root, where):
    """Keys out of the schema's order, in instance and everything under it."""
    schema = resolve(schema, root)
    if not isinstance(schema, dict):
        return []
    problems = []
    for keyword in ("oneOf", "anyOf", "allOf"):
        for branch in schema.get(keyword, []):
            branch_schema = {**resolve(branch, root), "$defs": root.get("$defs", {})}
            if jsonschema.Draft202012Validator(branch_schema).is_valid(instance):
                problems += order_problems(instance, branch, root, where)
    if isinstance(instance, dict) and "properties" in schema:
        order = list(schema["properties"])
        known = [key for key in instance if key in schema["properties"]]
        if known != sorted(known, key=order.index):
            problems.append("%s: keys %s, not in the order %s" % (where, known, order))
        for key, value in instance.items():
            if key in schema["properties"]:
                problems += order_problems(value, schema["properties"][key], root, where + "." + key)
    if isinstance(instance, list) and "items" in schema:
        for i, item in enumerate(instance):
            problems += order_problems(item, schema["items"], root, "%s[%d]" % (where, i))
    return problems


def main():
    schemas_dir, samples_dir = sys.argv[1], sys.argv[2]
    schemas = {}
    for name in os.listdir(schemas_dir):
        if name.endswith(".schema.json"):
            with open(os.path.join(schemas_dir, name), encoding="utf-8") as f:
                schema = json.load(f)
            jsonschema.Draft202012Validator.check_schema(schema)
            schemas[name[:-len(".schema.json")]] = schema
    counts = {name: 0 for name in schemas}
    failures = 0
    samples = sorted(os.listdir(samples_dir)) if os.path.isdir(samples_dir) else []
    for sample in samples:
        kind = sample.split(".")[0]
        path = os.path.join(samples_dir, sample)
        if kind not in schemas:
            print("%s: no schema %s.schema.json" % (path, kind))
            failures += 1
            continue
        with open(path, encoding="utf-8") as f:
            document = json.load(f)
        schema = schemas[kind]
        errors = sorted(jsonschema.Draft202012Validator(schema).iter_errors(document), key=str)
        for error in errors[:5]:
            print("%s: %s at %s" % (path, error.message, "/".join(str(p) for p in error.absolute_path)))
        problems = order_problems(document, schema, schema, kind)
        for problem in problems[:5]:
            print("%s: %s" % (path, problem))
        failures += 1 if errors or problems else 0
        counts[kind] += 1
    print("checked: " + ", ".join("%s %d" % (name, count) for name, count in sorted(counts.items())))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
