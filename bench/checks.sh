# What the whole-command benchmarks check before they time anything. Source
# it after setting `bench` to the script's name, for the messages.

# Ends the script unless every program given is built.
#   require_built BUILD_DIR PROGRAM...
require_built() {
  local build_dir=$1 program
  shift
  for program in "$@"; do
    if [ ! -x "$program" ]; then
      echo "$bench: $program is missing; build it first: cmake --build $build_dir" >&2
      exit 1
    fi
  done
}

# Ends the script unless the folder is a tmpfs, so that no disk is timed.
require_tmpfs() {
  if [ "$(stat -f -c %T "$1" 2>/dev/null)" != tmpfs ]; then
    echo "$bench: $1 is not a tmpfs; set BENCH_TMPFS to one (e.g. /dev/shm)" >&2
    exit 1
  fi
}

# Ends the script unless GNU time is there, as gnu_time, for peak memory.
gnu_time=/usr/bin/time
require_gnu_time() {
  if [ ! -x "$gnu_time" ]; then
    echo "$bench: GNU time (Debian package time) is needed" >&2
    exit 1
  fi
}
