#!/usr/bin/env bash
# scripts/setup.sh as root, as an ordinary user with sudo, and as one without: without sudo, and
# with something to install, it names what is missing and ends non-zero before running anything;
# with nothing to install it needs no sudo. The commands it runs are recording stubs, alone on PATH
# with bash and grep; the user id is the stub's.
# Usage: setup_without_sudo.sh <scripts/setup.sh>
set -u
setupsh="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/bin-sudo"
cat >"$work/bin/stub" <<'STUB'
#!/usr/bin/env bash
echo "${0##*/} $*" >>"$STUB_LOG"
case "${0##*/}" in
  id) echo "$STUB_UID" ;;
  dpkg-query) [ "${*: -1}" = "$STUB_MISSING" ] || echo "install ok installed" ;;
  locale) [ -n "$STUB_NO_LOCALE" ] || echo "de_DE.utf8" ;;
esac
exit 0
STUB
chmod +x "$work/bin/stub"
for name in id dpkg-query apt-get locale localedef; do ln -s stub "$work/bin/$name"; done
ln -s ../bin/stub "$work/bin-sudo/sudo"
ln -s "$(command -v bash)" "$work/bin/bash"
ln -s "$(command -v grep)" "$work/bin/grep"

fail=0
# NAME UID SUDO MISSING NO_LOCALE RC RUN: run with user id UID, sudo on PATH or not (yes/no), the
# package MISSING (- for none), the locale missing or not; the exit code RC, and the line RUN among
# the commands run, commas for spaces (- for no apt-get, localedef or sudo at all).
while read -r name uid sudo missing nolocale rc run; do
  path="$work/bin"
  [ "$sudo" = no ] || path="$work/bin-sudo:$path"
  [ "$missing" != - ] || missing=""
  [ "$nolocale" = yes ] || nolocale=""
  log="$work/$name.log"
  : >"$log"
  env -i PATH="$path" STUB_LOG="$log" STUB_UID="$uid" STUB_MISSING="$missing" STUB_NO_LOCALE="$nolocale" \
    "$setupsh" >"$work/$name.out" 2>"$work/$name.err" </dev/null
  got=$?
  if [ "$got" -ne "$rc" ]; then echo "$name: exit code $got, not $rc" >&2; fail=1; fi
  if [ "$run" = - ]; then
    if grep -E '^(apt-get|localedef|sudo) ' "$log" >&2; then echo "$name: the lines above were run" >&2; fail=1; fi
  elif ! grep -qF -- "${run//,/ }" "$log"; then
    echo "$name: \"${run//,/ }\" not run; commands run:" >&2
    grep -v '^dpkg-query' "$log" >&2
    fail=1
  fi
  if [ "$rc" -ne 0 ]; then
    for line in "sudo is not installed" "${missing:+Missing Debian packages: $missing}" "${nolocale:+Missing locale: de_DE.UTF-8}" \
      "Run ./scripts/setup.sh as root, or install sudo first."; do
      if [ -n "$line" ] && ! grep -qF -- "$line" "$work/$name.err"; then
        echo "$name: no \"$line\" on stderr:" >&2
        cat "$work/$name.err" >&2
        fail=1
      fi
    done
  fi
done <<TABLE
user-no-sudo-package 1000 no xdotool no 1 -
user-no-sudo-locale 1000 no - yes 1 -
user-no-sudo-both 1000 no xvfb yes 1 -
user-no-sudo-nothing 1000 no - no 0 -
user-sudo 1000 yes xdotool yes 0 sudo,apt-get,install,-y,-q,--no-install-recommends,xdotool
user-sudo-locale 1000 yes - yes 0 sudo,localedef,-i,de_DE
root 0 no xdotool no 0 apt-get,install,-y,-q,--no-install-recommends,xdotool
TABLE
exit $fail
