# Sourced by every bash of a traced run (as BASH_ENV): a command that no folder on PATH holds is
# added to NOT_FOUND_LOG for the package check, then reported as bash itself reports it.
command_not_found_handle() {
  printf '%s\n' "$1" >>"$NOT_FOUND_LOG"
  printf 'bash: %s: command not found\n' "$1" >&2
  return 127
}
