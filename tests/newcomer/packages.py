#!/usr/bin/env python3
"""The bootstrap's package list against what is really called: every program and file that CMake
found (its cache), that a test starts or is handed (CTest's own list of tests), and that a traced
run of make run executed, must come from a package the bootstrap installs, from a package those
depend on, or from Debian's required set, which every Debian machine has. A program that was
called but found nowhere fails too. Each entry's probe (what shows the bootstrap that its package
is installed) must be there and belong to that package.

    packages.py BOOTSTRAP SOURCE_DIR BUILD_DIR CTEST TRACE_DIR

TRACE_DIR holds `strace -ff -z -e trace=execve` files (NAME.PID: the programs each process of run
NAME executed) and NAME.not-found files, one command name a line, that bash's
command_not_found_handle wrote during those runs.
"""
import collections
import json
import os
import re
import shutil
import subprocess
import sys

bootstrap, source_dir, build_dir, ctest, trace_dir = sys.argv[1:6]
own_trees = [os.path.realpath(source_dir) + '/', os.path.realpath(build_dir) + '/']
failures = []


def fail(text):
    failures.append(text)
    print('FAIL: ' + text)


def output(command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True).stdout


# ---- The installed packages: what each depends on, what it provides, which are required ----
def package_names(field):
    """'a (>= 1) | b:any, c' -> {'a', 'b', 'c'}"""
    return {re.split(r'[\s:(]', alt.strip())[0]
            for group in field.split(',') for alt in group.split('|') if alt.strip()}


depends = collections.defaultdict(set)
providers = collections.defaultdict(set)
required = set()
for line in output(['dpkg-query', '-W', '-f',
                    '${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}\t${Depends}\n']).splitlines():
    name, status, essential, priority, provides, pre_depends, plain_depends = line.split('\t')
    if not status.startswith('ii'):
        continue
    depends[name] |= package_names(pre_depends) | package_names(plain_depends)
    for virtual in package_names(provides):
        providers[virtual].add(name)
    if essential == 'yes' or priority == 'required':
        required.add(name)


def closure(roots):
    """The installed packages that installing ROOTS brings: each, its providers and, in turn, what
    they depend on (every alternative that is installed)."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        for package in ({name} if name in depends else set()) | providers.get(name, set()):
            if package not in seen:
                seen.add(package)
                todo.extend(depends[package])
    return seen


entries = [line.split() for line in output(['sh', bootstrap, '--list']).splitlines() if line.strip()]
listed = closure(package for package, _ in entries)
everywhere = closure(required)


# ---- Which package owns a path ----------------------------------------------------------------
def merged(path):
    """The same file under Debian's merged /usr: /usr/bin/sh is /bin/sh."""
    for short in ('/bin/', '/sbin/', '/lib/', '/lib64/'):
        if path.startswith('/usr' + short):
            return path[4:]
        if path.startswith(short):
            return '/usr' + path
    return None


def candidates(path):
    """The path, the same under merged /usr, and each step of the symbolic links it leads through
    (/usr/bin/wine -> /etc/alternatives/wine -> /usr/bin/wine-stable)."""
    found, step = [], path
    for _ in range(16):
        for name in (step, merged(step)):
            if name and name not in found:
                found.append(name)
        if not os.path.islink(step):
            break
        step = os.path.normpath(os.path.join(os.path.dirname(step), os.readlink(step)))
    return found


def owners(paths):
    """{path: the packages dpkg says own it} for the paths that some package owns."""
    result = {}
    if not paths:
        return result
    run = subprocess.run(['dpkg-query', '-S', *sorted(paths)], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
    for line in run.stdout.splitlines():
        if line.startswith('diversion by '):
            continue
        packages, _, path = line.partition(': ')
        result[path] = {p.strip().split(':')[0] for p in packages.split(',')}
    return result


def packages_of(paths):
    """{path: (its packages, how they were found)}: by the path itself or a link on its way, else,
    for a program installed outside Debian's packages (a Python of pyenv's, say), by its name in
    Debian's own folders, where a fresh machine would find it."""
    steps = {path: candidates(path) for path in paths}
    owned = owners({step for chain in steps.values() for step in chain})
    result, unowned = {}, []
    for path, chain in steps.items():
        hit = next((owned[step] for step in chain if step in owned), None)
        if hit:
            result[path] = (hit, '')
        else:
            unowned.append(path)
    debian_folders = ('/usr/bin/', '/bin/', '/usr/sbin/', '/sbin/')
    by_name = {path: [folder + os.path.basename(path) for folder in debian_folders] for path in unowned}
    owned = owners({name for names in by_name.values() for name in names})
    for path, names in by_name.items():
        hit = next((owned[name] for name in names if name in owned), None)
        result[path] = (hit, ' (not from a package here; found by its name)') if hit else (None, '')
    return result


# ---- What is called -------------------------------------------------------------------------
called = collections.defaultdict(set)  # absolute path -> where it is called from
not_found = collections.defaultdict(set)  # command name or cache key -> what was seen


def ours(path):
    real = os.path.realpath(path)
    return path.startswith('/proc/') or any(real.startswith(tree) for tree in own_trees)


# CMake's cache: every program and file a find_program, find_file, find_library or
# find_package found, and the interpreters find_package(Python3) found. The cache keeps an
# entry after its find_program is gone: only names the CMake files still use count (for
# find_package's GTest_DIR and _Python3_EXECUTABLE, the package's name).
cmake_words = set()
for folder, subfolders, files in os.walk(source_dir):
    subfolders[:] = [f for f in subfolders if f not in ('node_modules', '.git')
                     and os.path.realpath(os.path.join(folder, f)) + '/' != own_trees[1]]
    for file in files:
        if file == 'CMakeLists.txt' or file.endswith('.cmake'):
            with open(os.path.join(folder, file), encoding='utf-8') as text:
                cmake_words |= set(re.findall(r'[A-Za-z0-9_]+', text.read()))


def in_use(key):
    return key.startswith('CMAKE_') or key in cmake_words or re.sub(r'^_|_(DIR|EXECUTABLE)$', '', key) in cmake_words


with open(os.path.join(build_dir, 'CMakeCache.txt'), encoding='utf-8') as cache:
    for line in cache:
        match = re.match(r'([A-Za-z0-9_.+-]+):(FILEPATH|PATH|INTERNAL)=(.*)$', line.rstrip('\n'))
        if not match:
            continue
        key, kind, value = match.groups()
        if kind == 'INTERNAL' and not key.endswith('_EXECUTABLE') or kind == 'PATH' and not key.endswith('_DIR'):
            continue
        if not in_use(key):
            continue
        if value.endswith('-NOTFOUND'):
            if not key.startswith('CMAKE_'):  # CMake's own optional tools are not ours to call
                not_found[key].add('CMake found nothing for it')
        elif value.startswith('/') and not ours(value):
            called[value].add('CMake found it as ' + key)

# CTest: the program each test starts, and every program it is handed by path.
tests = json.loads(output([ctest, '--test-dir', build_dir, '--show-only=json-v1']))['tests']
for test in tests:
    command = test.get('command') or []
    for index, argument in enumerate(command):
        executable = os.path.isfile(argument) and os.access(argument, os.X_OK)
        if (index == 0 or argument.startswith('/') and executable) and not ours(argument):
            called[argument].add('test ' + test['name'])

# The traced runs: each program executed, and each command bash found nowhere on PATH.
execve = re.compile(r'^execve(?:at)?\((?:[^,]+, )?"((?:[^"\\]|\\.)*)".*\) = 0$')
traces = sorted(os.listdir(trace_dir)) if os.path.isdir(trace_dir) else []
if not any(re.search(r'\.\d+$', name) for name in traces):
    fail('no traced run in ' + trace_dir)
for name in traces:
    run_name = 'the traced run ' + re.sub(r'\.(\d+|not-found)$', '', name)
    with open(os.path.join(trace_dir, name), encoding='utf-8', errors='replace') as trace:
        for line in trace:
            if name.endswith('.not-found'):
                if line.strip():
                    not_found[line.strip()].add('called by ' + run_name + ', found nowhere on PATH')
                continue
            match = execve.match(line.rstrip('\n'))
            if match and match.group(1).startswith('/') and not ours(match.group(1)):
                called[match.group(1)].add(run_name)

# ---- The verdicts ---------------------------------------------------------------------------
for name, where in sorted(not_found.items()):
    fail(f'{name}: {"; ".join(sorted(where))}; install the package that provides it and add that '
         'package to tools/bootstrap.sh')

packages = packages_of(called)
for path in sorted(called):
    found, how = packages[path]
    where = ', '.join(sorted(called[path]))
    if not found:
        fail(f'{path}: called by {where}, but no Debian package provides it')
    elif found & (listed | everywhere):
        print(f'ok: {path} ({", ".join(sorted(found))}{how})')
    else:
        fail(f'{path} ({", ".join(sorted(found))}{how}): called by {where}, but no package in '
             f'tools/bootstrap.sh brings it; add {sorted(found)[0]} there')

# Each probe of the list, where installed, belongs to its package: else the bootstrap would
# take the package for installed whenever that other program is.
probes = []
for package, probe in entries:
    path = probe if probe.startswith('/') else shutil.which(probe)
    if not path or not os.path.exists(path):
        fail(f'{package}: its probe {probe} is not installed, so every run would install it again')
    else:
        probes.append((package, path))
owned = packages_of({path for _, path in probes})
for package, path in probes:
    found = owned[path][0]
    if not found or not found & closure([package]):
        fail(f'{package}: its probe {path} belongs to {", ".join(sorted(found or ["no package"]))}')

if failures:
    print(f'{len(failures)} problem(s) with the bootstrap\'s package list')
    sys.exit(1)
print(f'every program called comes from the bootstrap\'s list ({len(called)} programs and files)')
