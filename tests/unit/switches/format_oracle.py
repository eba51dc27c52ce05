#!/usr/bin/env python3
"""Independent check of the config editors' results.

Reads a JSON list of cases, each {"format": "json" | "toml" | "yaml", "before": text,
"after": text, "edit": {...}}, parses both texts with Python's own readers (json, tomllib,
PyYAML), applies the edit to the parsed "before" and compares it with the parsed "after".
Writes a JSON list with one verdict per case: "" when they agree, else what went wrong.

Usage: format_oracle.py <cases.json> <verdicts.json>
"""

import copy
import json
import sys
import tomllib

import yaml


def string_end(text, start):
    """The index just past the string literal that opens at start."""
    j = start + 1
    while j < len(text) and text[j] != '"':
        j += 2 if text[j] == '\\' else 1
    return j + 1


def strip_jsonc(text):
    """Removes // and /* */ comments and trailing commas outside strings."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = string_end(text, i)
            out.append(text[i:j])
            i = j
        elif text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    plain = ''.join(out)
    # Trailing commas: a comma followed only by whitespace up to a closing bracket.
    result = []
    i, n = 0, len(plain)
    while i < n:
        c = plain[i]
        if c == '"':
            j = string_end(plain, i)
            result.append(plain[i:j])
            i = j
            continue
        if c == ',':
            j = i + 1
            while j < n and plain[j] in ' \t\r\n':
                j += 1
            if j < n and plain[j] in '}]':
                i += 1
                continue
        result.append(c)
        i += 1
    return ''.join(result)


class Pairs(list):
    """A JSON object as its list of pairs, in order, duplicates kept."""


def load_json(text):
    if text.startswith('\ufeff'):
        text = text[1:]
    return json.loads(strip_jsonc(text), object_pairs_hook=Pairs)


def first_index(pairs, key):
    for index, (k, _) in enumerate(pairs):
        if k == key:
            return index
    return None


def at_path(value, path):
    for key in path:
        if not isinstance(value, Pairs):
            raise KeyError(key)
        index = first_index(value, key)
        if index is None:
            raise KeyError(key)
        value = value[index][1]
    return value


def expected_json(before, edit):
    doc = copy.deepcopy(before)
    target = at_path(doc, edit['path'])
    op = edit['op']
    value = load_json(edit['valueText']) if 'valueText' in edit else None
    if op == 'insert':
        member = (edit['key'], value)
        after, before_key = edit.get('after'), edit.get('before')
        if before_key is None:
            target.append(member)
            return doc
        b = first_index(target, before_key)
        a = first_index(target, after) if after is not None else None
        if b is not None:
            target.insert(a + 1 if a is not None and a + 1 == b else b, member)
        elif a is not None:
            target.insert(a + 1, member)
        elif after is None and target:
            target.insert(0, member)
        else:
            target.append(member)
    elif op == 'remove':
        del target[first_index(target, edit['key'])]
    elif op == 'set':
        index = first_index(target, edit['key'])
        if index is None:
            target.append((edit['key'], value))
        else:
            target[index] = (edit['key'], value)
    elif op == 'append':
        target.append(value)
    elif op == 'removeAt':
        del target[edit['index']]
    return doc


def check_json(case):
    before, after = case['before'], case['after']
    if before.startswith('\ufeff') != after.startswith('\ufeff'):
        return 'the byte-order mark was not kept'
    return expected_json(load_json(before), case['edit']), load_json(after)


def expected_toml(doc, edit):
    op, name, items = edit['op'], edit.get('name'), edit.get('items')
    if op == 'enabled':
        server = doc['mcp_servers'][name]
        if not edit['enabled']:
            server['enabled'] = False
        elif 'enabled' in server:
            server['enabled'] = True
    elif op == 'disabledTools':
        server = doc['mcp_servers'][name]
        if items:
            server['disabled_tools'] = items
        else:
            server.pop('disabled_tools', None)
    elif op == 'disabledMcpTools':
        if items:
            doc.setdefault('disabled_mcp_tools', {})[name] = items
        elif 'disabled_mcp_tools' in doc:
            doc['disabled_mcp_tools'].pop(name, None)
    return doc


def expected_yaml(doc, edit):
    op, items = edit['op'], edit.get('items')
    entry = doc[edit['section']][edit['entry']]
    if op == 'enabled':
        if not edit['enabled']:
            entry['enabled'] = False
        elif 'enabled' in entry:
            entry['enabled'] = True
    elif op == 'exclude':
        tools = entry.get('tools')
        if items:
            if tools is None:
                entry['tools'] = {'exclude': items}
            else:
                tools['exclude'] = items
        elif tools is not None and 'exclude' in tools:
            del tools['exclude']
            if not tools:
                del entry['tools']
    elif op == 'flowList':
        if items or edit['key'] in entry:
            entry[edit['key']] = items
    return doc


def verdict(case):
    try:
        fmt = case['format']
        if fmt == 'json':
            checked = check_json(case)
            if isinstance(checked, str):
                return checked
            expected, actual = checked
        else:
            before, after = case['before'], case['after']
            if before.startswith('\ufeff') != after.startswith('\ufeff'):
                return 'the byte-order mark was not kept'
            if fmt == 'toml':
                # Codex reads a file that starts with a byte-order mark; tomllib does not.
                expected = expected_toml(tomllib.loads(before.removeprefix('\ufeff')), case['edit'])
                actual = tomllib.loads(after.removeprefix('\ufeff'))
            else:
                expected = expected_yaml(yaml.safe_load(before), case['edit'])
                actual = yaml.safe_load(after)
    except Exception as error:  # a text that does not parse is a finding, not a crash
        return '%s: %s' % (type(error).__name__, error)
    if expected != actual:
        return 'expected %r, got %r' % (expected, actual)
    return ''


def main():
    with open(sys.argv[1], encoding='utf-8') as f:
        cases = json.load(f)
    with open(sys.argv[2], 'w', encoding='utf-8') as f:
        json.dump([verdict(case) for case in cases], f)


if __name__ == '__main__':
    main()
