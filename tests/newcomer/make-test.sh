#!/bin/bash
# make test's own verdict, as .ci/run takes it: the project's Makefile in a scratch tree of its own
# whose CMake project is a few lines (and whose bootstrap does nothing), so each case costs a
# configure and no real build. A failing test, a failing build or a failing configure must end
# make test with a non-zero exit; a tree whose tests all pass with 0.
#   make-test.sh CASE      (environment: SOURCE_DIR, WORK)
# CASE: passes | test-fails | build-fails | configure-fails
set -u
case_name=$1
work=$WORK/$case_name
tree=$work/tree
rm -rf "$work"
mkdir -p "$tree/tools"
cp "$SOURCE_DIR/Makefile" "$tree/"
printf '#!/bin/sh\nexit 0\n' >"$tree/tools/bootstrap.sh"
chmod +x "$tree/tools/bootstrap.sh"

. "$(dirname "$0")/../checks.sh"

# The scratch project: two tests that pass, and what the case adds.
{
  echo 'cmake_minimum_required(VERSION 3.20)'
  echo 'project(scratch NONE)'
  echo 'enable_testing()'
  echo 'add_test(NAME passes-one COMMAND true)'
  echo 'add_test(NAME passes-two COMMAND true)'
  case $case_name in
    test-fails) echo 'add_test(NAME the-failing-one COMMAND sh -c "echo the failing test ran; exit 1")' ;;
    build-fails) echo 'add_custom_target(broken ALL COMMAND sh -c "echo the failing build step ran; exit 1")' ;;
    configure-fails) echo 'message(FATAL_ERROR "the configure fails here")' ;;
  esac
} >"$tree/CMakeLists.txt"

# As a newcomer types it, in the tree, with nothing of an outer make (CTest's own caller) passed on.
(cd "$tree" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make test JOBS=2 >"$work/out" 2>&1)
rc=$?
sed 's/^/  make test: /' "$work/out"
ran() { grep -c "^ *[0-9]*/[0-9]* Test *#[0-9]*: $1 " "$work/out"; }

case $case_name in
  passes)
    check "exit code" 0 "$rc"
    check "tests that passed" "1 1" "$(ran 'passes-one.*Passed') $(ran 'passes-two.*Passed')" ;;
  test-fails)
    check "exit code is not 0" yes "$([ "$rc" != 0 ] && echo yes || echo no)"
    check "the failing test ran and failed" 1 "$(ran 'the-failing-one.*Failed')"
    check "the others ran and passed" "1 1" "$(ran 'passes-one.*Passed') $(ran 'passes-two.*Passed')" ;;
  build-fails | configure-fails)
    check "exit code is not 0" yes "$([ "$rc" != 0 ] && echo yes || echo no)"
    said=$([ "$case_name" = build-fails ] && echo 'the failing build step ran' || echo 'the configure fails here')
    check "what failed was the case's own step" 1 "$(grep -c "$said" "$work/out")"
    check "no test ran" 0 "$(ran '.*')" ;;
esac

finish "make test: $case_name" "$work"
