#!/bin/sh
# as-normal-user.sh PROGRAM [ARG...]: runs PROGRAM as the unprivileged user
# nobody, when started as root, for tests that must pass both as root and as
# a normal user. Exits 77 (a skipped test) with a message when not root (the
# ordinary run is already a normal user's) or when nobody cannot run PROGRAM.
if [ "$(id -u)" != 0 ]; then
  echo "skipped: not root; the ordinary run is a normal user's"
  exit 77
fi
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
if ! as_nobody test -x "$1"; then
  echo "skipped: the user nobody cannot run $1 (setpriv missing, or a directory on its way is closed)"
  exit 77
fi
exec setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=/nonexistent "$@"
