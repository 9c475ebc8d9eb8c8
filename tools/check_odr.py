#!/usr/bin/env python3
"""Fails when one class, struct, union or enum name (with its namespaces) is defined in two
libraries, or in a program folder and a library it links.

Two definitions of one name are a one-definition-rule violation: the linker keeps one of their
inline functions, vtables and statics for both, and no compiler or test notices (two interfaces of
one name once made the cue controls call the wrong object). The scan reads the sources: a library is
every folder under src/ with its own CMakeLists.txt (a nested one is its own library), and two files
of libraries may not define one name either; tests/,
tools/, fuzz/, bench/ and examples/ folders are programs, compared with the libraries only (their
executables are never linked with each other; tests/support is a library they share).
Anonymous namespaces, nested classes and local classes are ignored: they cannot collide across
files.

Usage: check_odr.py REPO_ROOT     (check_odr.py --self-test checks the scanner on a small tree)
"""
import os
import re
import sys

TOKEN = re.compile(r'[A-Za-z_]\w*|::|[{};<>()=:,]|\S')


def strip(text):
    """Source without comments, string and character literals, or preprocessor lines."""
    text = re.sub(r'//[^\n]*|/\*.*?\*/', ' ', text, flags=re.S)
    text = re.sub(r'R"(\w*)\(.*?\)\1"', '""', text, flags=re.S)
    text = re.sub(r'"(\\.|[^"\\\n])*"', '""', text)
    text = re.sub(r"'(\\.|[^'\\\n])*'", "''", text)
    text = re.sub(r'^[ \t]*#(?:[^\n]*\\\n)*[^\n]*', ' ', text, flags=re.M)
    return text


def definitions(path):
    """Qualified names of the types defined at namespace scope in one file."""
    with open(path, encoding='utf-8', errors='replace') as f:
        tokens = TOKEN.findall(strip(f.read()))
    found = []
    # One entry per open brace: the namespace it opens (a name, '' for an anonymous one) or None
    # for any other block.
    stack = []
    i, n = 0, len(tokens)
    pending = None  # (kind, names) waiting for its opening brace
    while i < n:
        t = tokens[i]
        if t == 'namespace' and all(s is not None for s in stack):
            j, parts = i + 1, []
            while j < n and tokens[j] not in ('{', ';', '='):
                if tokens[j] not in ('::', 'inline'):
                    parts.append(tokens[j])
                j += 1
            if j < n and tokens[j] == '{':
                pending = ('namespace', parts)
                i = j
                continue
            i = j + 1
            continue
        if t in ('class', 'struct', 'union', 'enum') and all(s is not None for s in stack):
            # Skip "enum class", "template <class T>", "friend class X", elaborated uses.
            prev = tokens[i - 1] if i else ''
            if prev in ('<', ',', 'friend', 'enum') or (prev == '(' and t != 'enum'):
                i += 1
                continue
            j = i + 1
            if t == 'enum' and j < n and tokens[j] in ('class', 'struct'):
                j += 1
            while j < n and tokens[j] in ('alignas', '[', ']', '(', ')'):
                j += 1
            if j < n and re.match(r'[A-Za-z_]\w*$', tokens[j]) and tokens[j] not in ('final',):
                name = tokens[j]
                k = j + 1
                # Template specialisations (name<...>) define no new name.
                if k < n and tokens[k] == '<':
                    i = k
                    continue
                if k < n and tokens[k] == 'final':
                    k += 1
                if k < n and tokens[k] == ':' and t != 'enum':
                    depth = 0
                    while k < n and not (tokens[k] == '{' and depth == 0) and tokens[k] != ';':
                        depth += tokens[k] == '<'
                        depth -= tokens[k] == '>'
                        k += 1
                elif k < n and tokens[k] == ':' and t == 'enum':
                    while k < n and tokens[k] not in ('{', ';'):
                        k += 1
                if k < n and tokens[k] == '{':
                    if '' not in stack:
                        found.append('::'.join([s for s in stack if s] + [name]))
                    pending = ('type', None)
                    i = k
                    continue
            i += 1
            continue
        if t == '{':
            if pending and pending[0] == 'namespace':
                names = pending[1] or ['']
                # namespace a::b { opens both; one entry keeps the brace count right.
                stack.append('::'.join(names))
            else:
                stack.append(None)
            pending = None
        elif t == '}':
            if stack:
                stack.pop()
        i += 1
    return found


def units(root):
    """(folder, is_library) for every folder with a CMakeLists.txt below the scanned roots."""
    result = []
    for top, library in (('src', True), ('tests', False), ('tools', False), ('fuzz', False), ('bench', False),
                         ('examples', False)):
        base = os.path.join(root, top)
        for d, _, files in os.walk(base):
            if 'CMakeLists.txt' in files and (d != base or top != 'src'):
                rel = os.path.relpath(d, root)
                result.append((rel, library or rel == os.path.join('tests', 'support')))
    return result


def owner(path, folders):
    """The deepest unit folder holding path."""
    best = None
    for f in folders:
        if path == f or path.startswith(f + os.sep):
            if best is None or len(f) > len(best):
                best = f
    return best


def scan(root):
    us = units(root)
    folders = [u for u, _ in us]
    library = dict(us)
    where = {}  # qualified name -> {file: unit}
    for top in ('src', 'tests', 'tools', 'fuzz', 'bench', 'examples'):
        for d, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(('.h', '.hpp', '.cpp', '.cc')):
                    continue
                path = os.path.join(d, name)
                rel = os.path.relpath(path, root)
                unit = owner(rel, folders)
                if unit is None:
                    continue
                for q in definitions(path):
                    where.setdefault(q, {})[rel] = unit
    faults = []
    for q, places in sorted(where.items()):
        # Two files of libraries (one library or two), or a library and a program.
        libs = [f for f, u in places.items() if library[u]]
        progs = [f for f, u in places.items() if not library[u]]
        if len(libs) > 1 or (libs and progs):
            faults.append('%s is defined in %s' % (q, ' and '.join(sorted(libs + progs))))
    return faults


def self_test():
    """The scanner on a tree with one real collision among look-alikes that are fine."""
    import tempfile
    files = {
        'src/a/CMakeLists.txt': '',
        'src/a/link.h': 'class ILink { virtual void Go() = 0; };\nnamespace a { struct Same {}; }\n'
                        'namespace { struct Local {}; }\ntemplate <class T> struct Box { T v; };\n',
        'src/b/CMakeLists.txt': '',
        'src/b/link.h': '// class ILink { };\nconst char* s = "struct ILink {";\nnamespace b { struct Same {}; }\n'
                        'namespace { struct Local {}; }\nclass ILink {\n public:\n  virtual void Run() = 0;\n};\n'
                        'enum class Kind { A };\ntemplate <> struct Box<int> {};\n',
        'tests/t/CMakeLists.txt': '',
        'tests/t/t.cpp': 'struct Kind2 {};\nnamespace { class ILink {}; }\nnamespace b::c { struct Same {}; }\n',
        'tests/u/CMakeLists.txt': '',
        'tests/u/u.cpp': 'struct Kind2 {};\nnamespace a { struct Same { struct Inner {}; }; }\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        got = scan(root)
    want = ['ILink is defined in src/a/link.h and src/b/link.h',
            'a::Same is defined in src/a/link.h and tests/u/u.cpp']
    if got != want:
        print('self-test: expected %r, got %r' % (want, got))
        return 1
    print('self-test: the scanner finds exactly the two collisions')
    return 0


def main():
    if sys.argv[1:] == ['--self-test']:
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    faults = scan(root)
    if faults:
        print('One name, two definitions (give each a namespace of its own):')
        for f in faults:
            print('  ' + f)
        return 1
    print('No type name is defined in two libraries')
    return 0


if __name__ == '__main__':
    sys.exit(main())
